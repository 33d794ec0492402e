#include "common/lineamounts.h"

#include "common/numbers.h"

LineAmounts TutarHesapla(double price, long long quantity, double taxRate, double d1, double d2, double d3,
                         double d4) {
    LineAmounts a;
    a.gross = price * static_cast<double>(quantity);
    double n = a.gross;
    for (double d : {d1, d2, d3, d4}) {
        if (d > 0) {
            n = n - n * d / 100;
        }
    }
    a.net = n;
    a.discount = a.gross - n;
    a.netRounded = IkiHaneYuvarla(n);
    a.netUnit = quantity == 0 ? 0.0 : IkiHaneYuvarla(a.netRounded / static_cast<double>(quantity));
    a.taxIncludedUnit = IkiHaneYuvarla(a.netUnit * (1 + taxRate / 100));
    a.total = IkiHaneYuvarla(a.taxIncludedUnit * static_cast<double>(quantity));
    return a;
}

LineFigures LineFiguresOf(double price, long long quantity, double taxRate, double d1, double d2, double d3,
                          double d4) {
    const LineAmounts a = TutarHesapla(price, quantity, taxRate, d1, d2, d3, d4);
    LineFigures f;
    f.gross = IkiHaneYuvarla(a.gross);
    f.netUnit = a.netUnit;
    f.net = IkiHaneYuvarla(a.netUnit * static_cast<double>(quantity));
    f.discount = IkiHaneYuvarla(f.gross - f.net);
    f.taxIncludedUnit = a.taxIncludedUnit;
    // The tax is the net amount times the rate, brought to two decimals once, as the invoice has
    // it: 20 % of 4.311,36 is 862,27. (The rounded tax-inclusive unit price times the quantity,
    // less the net, would give 862,26 for six pieces at 718,56: the unit's rounding, six times.)
    // The tax-inclusive amount is the net plus that tax, so an order's tax is the sum of its
    // lines' tax on every screen.
    f.tax = IkiHaneYuvarla(f.net * taxRate / 100);
    f.taxIncluded = IkiHaneYuvarla(f.net + f.tax);
    return f;
}
