#pragma once

#include <chrono>
#include <string>

// Dates travel as day numbers counted from 30 December 1899, the fraction being the time of day.
struct CivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
};

// Days from 1970-01-01 (proleptic Gregorian), after Howard Hinnant's algorithms. Here rather
// than out of line, so that readers of many dates (the answer scanner) have it inline.
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The day that day numbers count from, in days from 1970-01-01.
constexpr long long kDayNumberEpoch = DaysFromCivil(1899, 12, 30);

inline double DayNumber(const CivilDate& date) {
    return static_cast<double>(
        DaysFromCivil(date.year, static_cast<unsigned>(date.month), static_cast<unsigned>(date.day)) -
        kDayNumberEpoch);
}
CivilDate DateOfDayNumber(double dayNumber);

// "YYYY-MM-DD" <-> day number; "HH:MM:SS" <-> fraction of a day; "YYYY-MM-DDTHH:MM:SS" <-> day number.
// The parse functions return false on malformed text.
std::string DateText(double dayNumber);
std::string TimeText(double dayNumber);
std::string DateTimeText(double dayNumber);
bool ParseDateText(const std::string& text, double& dayNumber);
bool ParseTimeText(const std::string& text, double& dayNumber);
bool ParseDateTimeText(const std::string& text, double& dayNumber);

// A moment as the server's local time, "YYYY-MM-DDTHH:MM:SS" (its first ten characters are the
// date); without an argument the current moment.
std::string
LocalDateTimeText(std::chrono::system_clock::time_point moment = std::chrono::system_clock::now());
