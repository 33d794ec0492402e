#pragma once

// The amounts of one basket line, computed the same way by the line-entry dialog and by the
// server's basket: gross, cascaded discounts, net unit price, tax-inclusive unit price and total.
struct LineAmounts {
    double gross = 0;           // G = P x Q
    double net = 0;             // N after the discounts, not rounded
    double discount = 0;        // G - N, not rounded (what the dialog shows as the discount amount)
    double netRounded = 0;      // N2 = IkiHaneYuvarla(N)
    double netUnit = 0;         // U = IkiHaneYuvarla(N2 / Q), 0 when Q is 0
    double taxIncludedUnit = 0; // IkiHaneYuvarla(U x (1 + rate / 100))
    double total = 0;           // IkiHaneYuvarla(taxIncludedUnit x Q)
};

// P unit price, Q whole quantity, rate tax rate in percent, d1..d4 discount rates in percent
// applied one after the other (rates of 0 or below are skipped).
LineAmounts TutarHesapla(double price, long long quantity, double taxRate, double d1, double d2, double d3,
                         double d4);
