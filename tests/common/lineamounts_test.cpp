#include "common/lineamounts.h"

#include <gtest/gtest.h>

namespace {

TEST(TutarHesapla, CascadedDiscountsThenRoundedUnitTimesQuantity) {
    LineAmounts a = TutarHesapla(100, 2, 20, 10, 5, 0, 0);
    EXPECT_DOUBLE_EQ(a.gross, 200);
    EXPECT_DOUBLE_EQ(a.netRounded, 171);
    EXPECT_DOUBLE_EQ(a.discount, 29);
    EXPECT_DOUBLE_EQ(a.netUnit, 85.5);
    EXPECT_DOUBLE_EQ(a.taxIncludedUnit, 102.6);
    EXPECT_DOUBLE_EQ(a.total, 205.2);
}

TEST(TutarHesapla, TotalIsRoundedUnitTimesQuantityNotTheLineAmount) {
    LineAmounts a = TutarHesapla(10.01, 3, 18, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(a.netRounded, 30.03);
    EXPECT_DOUBLE_EQ(a.netUnit, 10.01);
    EXPECT_DOUBLE_EQ(a.taxIncludedUnit, 11.81);
    EXPECT_DOUBLE_EQ(a.total, 35.43);
}

TEST(TutarHesapla, ZeroQuantityGivesZeroEverywhere) {
    LineAmounts a = TutarHesapla(50, 0, 20, 10, 0, 0, 0);
    EXPECT_EQ(a.total, 0);
    EXPECT_EQ(a.netUnit, 0);
    EXPECT_EQ(a.discount, 0);
}

} // namespace
