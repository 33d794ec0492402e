#pragma once

#include <string>

// Separators of the user's locale, used wherever the program prints amounts.
struct NumberSeparators {
    char32_t decimal = U',';
    char32_t thousands = U'.';
};

// Process-wide separators; the client sets them from the system locale at start-up.
NumberSeparators DefaultSeparators();
void SetDefaultSeparators(const NumberSeparators& separators);

// The value brought to two decimals, halves away from zero, decided on the decimal text of
// the value as it prints with 15 significant digits (1.005 -> 1.01, 2.675 -> 2.68,
// -0.125 -> -0.13, 0.004 -> 0). Independent of the locale.
double IkiHaneYuvarla(double value);

// Formats with thousands groups and exactly two decimals: "#,###,##0.00"
// (minIntegerDigits 1) or "#,###,##00.00" (minIntegerDigits 2). Rounds like IkiHaneYuvarla.
std::string FormatAmount(double value, const NumberSeparators& separators, int minIntegerDigits = 1);
std::string FormatAmount(double value);

// The shortest text that reads back as the value ("%g" with up to 15 significant digits),
// the locale's decimal separator, no thousands groups: 2.5 -> "2,5", 1500 -> "1500".
std::string FormatGeneral(double value, const NumberSeparators& separators);
std::string FormatGeneral(double value);

// Reads an amount as users type it, with '.' or ',' whatever the locale: a separator followed
// by one or two digits is the decimal separator ("12,5" and "12.5" are twelve and a half); a
// thousands separator stands only between groups of three digits ("1.234,56", "1,234.56",
// "1.234.567"); with two kinds, the last is the decimal one. A lone separator before three
// digits ("1.234") means what the locale's separators say it means. Returns false for
// anything else ("1.2.3", "12,", text), so a number is never read ten times too large.
bool ParseAmount(const std::string& text, const NumberSeparators& separators, double& value);
