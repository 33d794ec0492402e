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
// net amount is the net unit price times the quantity; the tax is the net times the rate, to
// two decimals, as the invoice has it; and gross - discount + tax is the total.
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
    EXPECT_DOUBLE_EQ(f.tax, IkiHaneYuvarla(f.net * c.taxRate / 100));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineFiguresTest,
                         ::testing::Values(FiguresCase{100, 2, 20, 10, 5, 29, 171, 205.2},
                                           FiguresCase{10.01, 7, 20, 10, 0, 7, 63.07, 75.68},
                                           FiguresCase{10.01, 3, 20, 25, 5, 8.64, 21.39, 25.67},
                                           FiguresCase{1198.5, 3, 20, 20, 10, 1006.74, 2588.76, 3106.51},
                                           FiguresCase{10.01, 3, 18, 0, 0, 0, 30.03, 35.44},
                                           FiguresCase{50, 0, 20, 10, 0, 0, 0, 0}));

// The tax of a line is its net amount times its rate, brought to two decimals once: never the
// rounded tax-inclusive unit price times the quantity less the net, which loses a cent per few
// pieces (six pieces at 718,56 are 4.311,36 net, whose 20 % is 862,27, not 862,26).
TEST(LineFiguresTax, IsTheNetTimesTheRateRoundedOnce) {
    const struct {
        double price;
        long long quantity;
        double taxRate;
        double net, tax, taxIncluded;
    } cases[] = {
        {718.56, 6, 20, 4311.36, 862.27, 5173.63}, // the unit way: 862,272 -> 862,27 x 6 less net = 862,26
        {10.01, 3, 18, 30.03, 5.41, 35.44},        // 5,4054
        {0.05, 7, 20, 0.35, 0.07, 0.42},
        {1.125, 1, 20, 1.13, 0.23, 1.36}, // the net is rounded first (1,125 -> 1,13)
        {33.33, 3, 8, 99.99, 8, 107.99},  // 7,9992; the unit way gives 8,01
        {12.5, 4, 1, 50, 0.5, 50.5},      // the unit way gives 0,52
        {100, 1, 0, 100, 0, 100},
    };
    for (const auto& c : cases) {
        const LineFigures f = LineFiguresOf(c.price, c.quantity, c.taxRate, 0, 0, 0, 0);
        EXPECT_DOUBLE_EQ(f.net, c.net) << c.price << " x " << c.quantity;
        EXPECT_DOUBLE_EQ(f.tax, c.tax) << c.price << " x " << c.quantity;
        EXPECT_DOUBLE_EQ(f.taxIncluded, c.taxIncluded) << c.price << " x " << c.quantity;
    }
}

} // namespace
