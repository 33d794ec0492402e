/*
 * Checks day numbers counted from 30 December 1899, with the fraction as the time of day, and the
 * strict date and time texts.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

namespace {

TEST(Dates, DayNumbersCountFrom30December1899) {
    EXPECT_EQ(DayNumber({1899, 12, 30}), 0);
    EXPECT_EQ(DayNumber({1900, 1, 1}), 2);
    EXPECT_EQ(DayNumber({2026, 12, 12}), 46368);
    // 0.75 of a day is 18:00; DateText drops the fraction.
    EXPECT_EQ(DateText(46368.75), "2026-12-12");
    EXPECT_EQ(TimeText(46368.75), "18:00:00");
    EXPECT_EQ(DateTimeText(46368.5), "2026-12-12T12:00:00");
}

TEST(Dates, TextsRoundTripAndMalformedTextsAreRefused) {
    double d = 0;
    ASSERT_TRUE(ParseDateTimeText("2024-02-29T23:59:59", d));
    EXPECT_EQ(DateTimeText(d), "2024-02-29T23:59:59");
    // 2023 is not a leap year. Texts must be zero-padded and must join date and time with 'T'.
    EXPECT_FALSE(ParseDateText("2023-02-29", d));
    EXPECT_FALSE(ParseDateText("2023-2-1", d));
    EXPECT_FALSE(ParseTimeText("24:00:00", d));
    EXPECT_FALSE(ParseDateTimeText("2024-02-29 10:00:00", d));
}

} // namespace
