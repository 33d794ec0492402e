#include "common/numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

NumberSeparators g_separators;
std::mutex g_separatorsMutex;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The absolute value as a whole number of hundredths, rounded half away from zero on the
// 15-significant-digit decimal text of the value.
std::uint64_t Hundredths(double magnitude) {
    if (magnitude == 0.0) {
        return 0;
    }
    std::array<char, 64> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, 14);
    // d.dddddddddddddde[+-]XX
    std::string text(buf.data(), res.ptr);
    std::string digits;
    digits += text[0];
    digits.append(text, 2, 14);
    int exponent = std::atoi(text.c_str() + text.find('e') + 1);
    int keep = exponent + 3; // digits before the third decimal
    if (keep < 0) {
        return 0;
    }
    if (keep > 17) {
        keep = 17; // beyond any double we round; keeps the arithmetic in 64 bits
    }
    std::uint64_t n = 0;
    for (int i = 0; i < keep; ++i) {
        n = n * 10 + (i < 15 ? static_cast<std::uint64_t>(digits[static_cast<size_t>(i)] - '0') : 0);
    }
    if (keep < 15 && digits[static_cast<size_t>(keep)] >= '5') {
        ++n;
    }
    return n;
}

} // namespace

NumberSeparators DefaultSeparators() {
    std::lock_guard lock(g_separatorsMutex);
    return g_separators;
}

void SetDefaultSeparators(const NumberSeparators& separators) {
    std::lock_guard lock(g_separatorsMutex);
    g_separators = separators;
}

double IkiHaneYuvarla(double value) {
    if (!std::isfinite(value) || value == 0.0) {
        return value == 0.0 ? 0.0 : value;
    }
    std::uint64_t n = Hundredths(std::fabs(value));
    if (n == 0) {
        return 0.0;
    }
    std::string text = std::to_string(n) + "e-2";
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return value < 0 ? -result : result;
}

std::string FormatAmount(double value, const NumberSeparators& separators, int minIntegerDigits) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    }
    std::uint64_t n = Hundredths(std::fabs(value));
    std::string whole = std::to_string(n / 100);
    while (static_cast<int>(whole.size()) < minIntegerDigits) {
        whole.insert(whole.begin(), '0');
    }
    std::string out;
    if (value < 0 && n != 0) {
        out += '-';
    }
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            AppendUtf8(out, separators.thousands);
        }
        out += whole[i];
    }
    AppendUtf8(out, separators.decimal);
    unsigned cents = static_cast<unsigned>(n % 100);
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
    return out;
}

std::string FormatAmount(double value) {
    return FormatAmount(value, DefaultSeparators());
}

std::string FormatGeneral(double value, const NumberSeparators& separators) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, 15);
    std::string out;
    for (const char* p = buf.data(); p != res.ptr; ++p) {
        if (*p == '.') {
            AppendUtf8(out, separators.decimal);
        } else {
            out += *p;
        }
    }
    return out;
}

std::string FormatGeneral(double value) {
    return FormatGeneral(value, DefaultSeparators());
}

bool ParseAmount(const std::string& text, const NumberSeparators& separators, double& value) {
    std::string dec;
    AppendUtf8(dec, separators.decimal);
    std::string thou;
    AppendUtf8(thou, separators.thousands);
    std::string plain;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    size_t end = text.size();
    while (end > i && text[end - 1] == ' ') {
        --end;
    }
    bool seenDecimal = false;
    while (i < end) {
        if (text.compare(i, dec.size(), dec) == 0 && !seenDecimal) {
            plain += '.';
            seenDecimal = true;
            i += dec.size();
        } else if (!seenDecimal && text.compare(i, thou.size(), thou) == 0) {
            i += thou.size();
        } else {
            char c = text[i];
            if (!((c >= '0' && c <= '9') || ((c == '-' || c == '+') && plain.empty()))) {
                return false;
            }
            if (c != '+') {
                plain += c;
            }
            ++i;
        }
    }
    if (plain.empty() || plain == "-" || plain == ".") {
        return false;
    }
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return res.ec == std::errc() && res.ptr == plain.data() + plain.size();
}
