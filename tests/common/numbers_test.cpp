#include "common/numbers.h"

#include <gtest/gtest.h>

namespace {

const NumberSeparators kTurkish{U',', U'.'};

struct RoundCase {
    double in;
    double out;
};

class RoundTest : public ::testing::TestWithParam<RoundCase> {};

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
    EXPECT_EQ(FormatAmount(-0.001, kTurkish), "0,00");
    EXPECT_EQ(FormatAmount(5, kTurkish, 2), "05,00");
    EXPECT_EQ(FormatAmount(1234.5, NumberSeparators{U'.', U','}), "1,234.50");
}

TEST(FormatGeneral, ShortestTextWithoutGroups) {
    EXPECT_EQ(FormatGeneral(2.5, kTurkish), "2,5");
    EXPECT_EQ(FormatGeneral(1500, kTurkish), "1500");
}

TEST(ParseAmount, ReadsGroupedAndPlainNumbersAndRefusesText) {
    double v = 0;
    ASSERT_TRUE(ParseAmount("1.234,56", kTurkish, v));
    EXPECT_DOUBLE_EQ(v, 1234.56);
    ASSERT_TRUE(ParseAmount(" -12,5 ", kTurkish, v));
    EXPECT_DOUBLE_EQ(v, -12.5);
    EXPECT_FALSE(ParseAmount("abc", kTurkish, v));
    EXPECT_FALSE(ParseAmount("", kTurkish, v));
}

} // namespace
