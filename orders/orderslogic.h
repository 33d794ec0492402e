#pragma once

// Plain rules of the basket page and the order confirmation, tested without widgets: the
// totals of the ticked lines, the description of a deleted line and the order summary.

#include "common/numbers.h"

#include <QString>

#include <vector>

// The amounts of one basket line that the totals read.
struct SepetSatirTutari {
    long long sec = 0;       // SEC: 1 ticked
    double tutar = 0;        // TUTAR
    double indirimTutar = 0; // INDIRIMTUTAR
    double vergiTutari = 0;  // VERGITUTARI
};

// The five totals of the basket page.
struct SepetToplamlari {
    double toplam = 0;      // T, "Toplam:"
    double indirim = 0;     // I, "İndirim Toplam:"
    double netTutar = 0;    // N = T - I, "Ara Toplam:"
    double vergi = 0;       // V, "Vergi:"
    double genelToplam = 0; // G = V + N, "Genel Toplam:"
};

// SepetToplamYaz's sums over the ticked lines, each running sum brought to two decimals after
// every line; N and G rounded too.
SepetToplamlari SepetToplamHesapla(const std::vector<SepetSatirTutari>& satirlar);

// A total as the basket page writes it: "#,###,##0.00".
QString ToplamMetni(double value, const NumberSeparators& separators);
QString ToplamMetni(double value);

// The description sent with a deleted basket line: BARKOD, "-", STOKADI.
QString SatirSilAciklamasi(const QString& barkod, const QString& stokAdi);

// The summary of the order dialog: three lines (CR LF between them) whose captions are padded
// to eleven characters, so that the user, the customer and the total start in column twelve
// in a fixed-pitch font.
inline constexpr int kOzetBaslikGenisligi = 11;
QString SiparisOzeti(const QString& kullaniciAdi, const QString& cariAdi, const QString& toplam);
