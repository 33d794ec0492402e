/*
 * Converts between day numbers and civil dates, and between day numbers and fixed-width text. In a
 * day number the whole part counts days from the epoch and the fraction is the time of day.
 * DateOfDayNumber reverses the header's DaysFromCivil using the same epoch offset. The parsers
 * accept only exact lengths and in-range fields, and leave the output untouched when they fail.
 * LocalDateTimeText formats a clock moment separately, in local time.
 */
#include "common/dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

CivilDate CivilFromDays(long long z) {
    // 719468 moves the count to start from 1 March of year 0, so each 146097-day era of 400 years
    // begins in March and a leap day falls at the end of each year; the negative branch makes the
    // division round down.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so values 10 and 11 are January and February of the following
    // civil year, hence the year's +1 when m <= 2.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool ValidDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years are limited to 1..9999 so they fit four digits; February gains a day only in leap
    // years.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) {
        return false;
    }
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

CivilDate DateOfDayNumber(double dayNumber) {
    // floor removes the time of day and moves negative numbers to the earlier day, so -0.5 is the
    // day before the epoch.
    return CivilFromDays(static_cast<long long>(std::floor(dayNumber)) + kDayNumberEpoch);
}

std::string DateText(double dayNumber) {
    CivilDate d = DateOfDayNumber(dayNumber);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string TimeText(double dayNumber) {
    double fraction = dayNumber - std::floor(dayNumber);
    // 0.999999 of a day rounds to 86400 seconds, which is clamped so the text never reads
    // 24:00:00.
    long long seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds = 86399;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

std::string DateTimeText(double dayNumber) {
    double fraction = dayNumber - std::floor(dayNumber);
    double whole = std::floor(dayNumber);
    // Rather than clamping, a time that rounds up to midnight moves to the next day at 00:00:00:
    // 1.999999 gives day 2 at 00:00:00.
    if (std::llround(fraction * 86400.0) >= 86400) {
        whole += 1;
        fraction = 0;
    }
    return DateText(whole) + "T" + TimeText(fraction);
}

bool ParseDateText(const std::string& text, double& dayNumber) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The trailing %c catches any extra character, so only exactly three conversions pass; the
    // fixed length rejects unpadded fields.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
        !ValidDate(y, m, d)) {
        return false;
    }
    dayNumber = DayNumber({y, m, d});
    return true;
}

bool ParseTimeText(const std::string& text, double& dayNumber) {
    int h = 0, mi = 0, s = 0;
    char tail = 0;
    if (text.size() != 8 || std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3 || h < 0 ||
        h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        return false;
    }
    // Seconds over 86400 give the fraction of a day: 12:00:00 becomes 0.5.
    dayNumber = (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

bool ParseDateTimeText(const std::string& text, double& dayNumber) {
    if (text.size() != 19 || text[10] != 'T') {
        return false;
    }
    double date = 0, time = 0;
    if (!ParseDateText(text.substr(0, 10), date) || !ParseTimeText(text.substr(11), time)) {
        return false;
    }
    dayNumber = date + time;
    return true;
}

std::string LocalDateTimeText(std::chrono::system_clock::time_point moment) {
    std::time_t t = std::chrono::system_clock::to_time_t(moment);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t); // the Windows run-time's thread-safe form, arguments swapped
#else
    localtime_r(&t, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}
