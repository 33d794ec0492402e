/*
 * Checks two-decimal rounding, amount formatting with locale separators, and amount reading that
 * accepts either separator where the meaning is clear.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace {

// Comma as the decimal separator and dot as the thousands separator.
const NumberSeparators kTurkish{U',', U'.'};

struct RoundCase {
    double in;
    double out;
};

class RoundTest : public ::testing::TestWithParam<RoundCase> {};

// Rounding works on the decimal text rather than the binary value, halves going away from zero. So
// 1.005 becomes 1.01 and -0.125 becomes -0.13, while 1e-9 becomes 0.
TEST_P(RoundTest, HalvesAwayFromZeroOnTheDecimalText) {
    EXPECT_EQ(IkiHaneYuvarla(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTest,
                         ::testing::Values(RoundCase{1.005, 1.01}, RoundCase{2.675, 2.68},
                                           RoundCase{-0.125, -0.13}, RoundCase{0.004, 0},
                                           RoundCase{0.005, 0.01}, RoundCase{-0.004, 0},
                                           RoundCase{102.6, 102.6}, RoundCase{1e-9, 0},
                                           RoundCase{123456789.125, 123456789.13},
                                           RoundCase{150.25, 150.25}));

TEST(FormatAmount, GroupsThousandsWithTheLocaleSeparators) {
    EXPECT_EQ(FormatAmount(1234567.891, kTurkish), "1.234.567,89");
    EXPECT_EQ(FormatAmount(0, kTurkish), "0,00");
    EXPECT_EQ(FormatAmount(-1234.5, kTurkish), "-1.234,50");
    // A value that rounds to zero is shown without a minus sign.
    EXPECT_EQ(FormatAmount(-0.001, kTurkish), "0,00");
    // Here the third argument pads the integer part to two digits: 5 becomes "05,00".
    EXPECT_EQ(FormatAmount(5, kTurkish, 2), "05,00");
    EXPECT_EQ(FormatAmount(1234.5, NumberSeparators{U'.', U','}), "1,234.50");
}

TEST(FormatGeneral, ShortestTextWithoutGroups) {
    EXPECT_EQ(FormatGeneral(2.5, kTurkish), "2,5");
    // No grouping is applied: 1500 stays "1500".
    EXPECT_EQ(FormatGeneral(1500, kTurkish), "1500");
}

const NumberSeparators kEnglish{U'.', U','};

struct ParseCase {
    const char* text;
    std::optional<double> turkish; // read with ',' decimal and '.' thousands
    std::optional<double> english; // read with '.' decimal and ',' thousands
};

class ParseAmountTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAmountTest, ReadsWhatTheUserMeantOrRefuses) {
    const ParseCase& c = GetParam();
    // Each text is read once with each separator set. The expected optional says whether reading
    // must succeed at all.
    for (auto [separators, expected] : {std::pair{kTurkish, c.turkish}, std::pair{kEnglish, c.english}}) {
        double v = -999;
        bool read = ParseAmount(c.text, separators, v);
        ASSERT_EQ(read, expected.has_value()) << '"' << c.text << '"';
        if (read) {
            EXPECT_DOUBLE_EQ(v, *expected) << '"' << c.text << '"';
        }
    }
}

// A lone separator followed by exactly three digits is read as a thousands group in the locale
// that uses it that way ("1.234" is 1234 in Turkish and 1.234 in English). Otherwise it is read as
// a decimal point: "12.5", "0.125" and "1234.567" read the same in both. Trailing or doubled
// separators, a decimal before a group, spaces inside and a percent sign are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAmountTest,
    ::testing::Values(ParseCase{"12,5", 12.5, 12.5}, ParseCase{"12.5", 12.5, 12.5},
                      ParseCase{"1.234,56", 1234.56, 1234.56}, ParseCase{"1,234.56", 1234.56, 1234.56},
                      ParseCase{"1.234", 1234, 1.234}, ParseCase{"1,234", 1.234, 1234},
                      ParseCase{"12,50", 12.5, 12.5}, ParseCase{"1.2.3", {}, {}}, ParseCase{"abc", {}, {}},
                      ParseCase{"", {}, {}}, ParseCase{" -12,5 ", -12.5, -12.5},
                      ParseCase{"1500", 1500, 1500}, ParseCase{"1.234.567", 1234567, 1234567},
                      ParseCase{"1.234.567,8", 1234567.8, 1234567.8}, ParseCase{"0.125", 0.125, 0.125},
                      ParseCase{",5", 0.5, 0.5}, ParseCase{"12,", {}, {}}, ParseCase{"1,2.5", {}, {}},
                      ParseCase{"1.234,5.6", {}, {}}, ParseCase{"12..5", {}, {}}, ParseCase{"-", {}, {}},
                      ParseCase{"1 234", {}, {}}, ParseCase{"12,5%", {}, {}},
                      ParseCase{"1234.567", 1234.567, 1234.567}));

} // namespace
