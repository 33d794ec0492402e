#pragma once

// The amounts of one basket line, computed the same way by the line-entry dialog and by the
// server's basket: gross, cascaded discounts, net unit price, tax-inclusive unit price and total.
struct LineAmounts {
    double gross = 0;           // G = P x Q
    double net = 0;             // N after the discounts, not rounded
    double discount = 0;        // G - N, not rounded: the rates' discount before any rounding (a
                                // stored line shows LineFigures::discount instead)
    double netRounded = 0;      // N2 = IkiHaneYuvarla(N)
    double netUnit = 0;         // U = IkiHaneYuvarla(N2 / Q), 0 when Q is 0
    double taxIncludedUnit = 0; // IkiHaneYuvarla(U x (1 + rate / 100))
    double total = 0;           // IkiHaneYuvarla(taxIncludedUnit x Q)
};

// P unit price, Q whole quantity, rate tax rate in percent, d1..d4 discount rates in percent
// applied one after the other (rates of 0 or below are skipped).
LineAmounts TutarHesapla(double price, long long quantity, double taxRate, double d1, double d2, double d3,
                         double d4);

// The figures of a basket or order line as every screen shows them: the line-entry dialog
// before the line is stored, and the basket, orders and invoices after. The net amount is the
// rounded net unit price times the quantity, the discount the gross less that net, and the tax
// what the tax-inclusive total adds to the net; so gross - discount + tax is the total, and the
// net amount is the net unit price times the quantity, as a dealer checks them.
struct LineFigures {
    double gross = 0;           // TUTAR
    double discount = 0;        // INDIRIMTUTAR, and the dialog's discount amount
    double netUnit = 0;         // NETBIRIMFIYAT
    double net = 0;             // NETTUTAR
    double tax = 0;             // VERGITUTARI
    double taxIncludedUnit = 0; // the dialog's tax-inclusive unit price
    double taxIncluded = 0;     // KDVLITUTAR, and the dialog's total
};
LineFigures LineFiguresOf(double price, long long quantity, double taxRate, double d1, double d2, double d3,
                          double d4);
