#include "common/lineamounts.h"

#include "common/numbers.h"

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

struct FiguresCase {
    double price;
    long long quantity;
    double taxRate;
    double d1, d2;
    double discount; // what the dialog and the basket line both show
    double net;
    double taxIncluded;
};

class LineFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

// The discount is the gross less the rounded net unit price times the quantity, so that the
// net amount is the net unit price times the quantity and gross - discount + tax is the total.
// (The rates' own discount, G - N, differs by the net unit price's rounding: 10,01 x 7 less
// 10 % is 7,01 by the rates and 7,00 on the line.)
TEST_P(LineFiguresTest, DiscountNetAndTaxAddUpToTheTotal) {
    const FiguresCase& c = GetParam();
    const LineFigures f = LineFiguresOf(c.price, c.quantity, c.taxRate, c.d1, c.d2, 0, 0);
    EXPECT_DOUBLE_EQ(f.discount, c.discount);
    EXPECT_DOUBLE_EQ(f.net, c.net);
    EXPECT_DOUBLE_EQ(f.taxIncluded, c.taxIncluded);
    EXPECT_DOUBLE_EQ(f.net, IkiHaneYuvarla(f.netUnit * static_cast<double>(c.quantity)));
    EXPECT_DOUBLE_EQ(IkiHaneYuvarla(f.gross - f.discount + f.tax), f.taxIncluded);
    const LineAmounts a = TutarHesapla(c.price, c.quantity, c.taxRate, c.d1, c.d2, 0, 0);
    EXPECT_DOUBLE_EQ(f.taxIncludedUnit, a.taxIncludedUnit);
    EXPECT_DOUBLE_EQ(f.taxIncluded, a.total);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFiguresTest,
                         ::testing::Values(FiguresCase{100, 2, 20, 10, 5, 29, 171, 205.2},
                                           FiguresCase{10.01, 7, 20, 10, 0, 7, 63.07, 75.67},
                                           FiguresCase{10.01, 3, 20, 25, 5, 8.64, 21.39, 25.68},
                                           FiguresCase{1198.5, 3, 20, 20, 10, 1006.74, 2588.76, 3106.5},
                                           FiguresCase{10.01, 3, 18, 0, 0, 0, 30.03, 35.43},
                                           FiguresCase{50, 0, 20, 10, 0, 0, 0, 0}));

} // namespace
