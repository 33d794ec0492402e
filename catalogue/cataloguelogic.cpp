/*
 * Rules of the catalogue pages and the line-entry dialog, free of widgets: search-box key
 * filtering, price-information text, the stock grid's width layout, line-entry captions, discount
 * tests, quantity reading and the choice of picture decoder. Each function depends only on its
 * arguments and a few constant tables, so none needs a call before it. The short FiyatBilgisiMetni
 * overload passes DefaultSeparators() to the full one. StokSutunlariniHesapla works in two passes:
 * it first decides visibility and adds up widths and weights, then hands out the widths.
 */
#include "catalogue/cataloguelogic.h"

#include "client/data/gridlogic.h"

#include <QStringList>

#include <algorithm>

QChar AraeditTusFiltresi(QChar typed) {
    switch (typed.unicode()) {
    case u'ğ':
        return u'g';
    case u'ü':
        return u'u';
    case u'ş':
        return u's';
    case u'ö':
        return u'o';
    case u'ç':
        return u'c';
    // Dotless ı goes straight to capital 'I', while the other small letters become small ASCII
    // letters.
    case u'ı':
        return u'I';
    case u'Ğ':
        return u'G';
    case u'Ü':
        return u'U';
    case u'Ş':
        return u'S';
    case u'İ':
        return u'I';
    case u'Ö':
        return u'O';
    case u'Ç':
        return u'C';
    default:
        return typed;
    }
}

QString AraeditMetni(const QString& text) {
    QString filtered = text;
    for (QChar& c : filtered) {
        c = AraeditTusFiltresi(c);
    }
    // Upper case without a locale: 'i' becomes 'I', never the dotted capital.
    return filtered.toUpper();
}

bool AramaYeterli(const QString& text) {
    // Only the trimmed length counts, so " ab " has two characters and is not enough.
    return text.trimmed().size() >= kEnAzAramaHarfi;
}

namespace {

QString Tutar(double value, const NumberSeparators& separators) {
    return QString::fromStdString(FormatAmount(value, separators));
}

} // namespace

QString FiyatBilgisiMetni(double listeFiyat, double kampFiyat, double netFiyat, double kdvDahil,
                          const NumberSeparators& separators) {
    // Every line ends with CR LF, including the last, so the cell text always ends with a line
    // break.
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Liste Fiyatı: ") + Tutar(listeFiyat, separators) + crlf;
    // A zero or negative campaign price leaves its line out, so the text has three lines or four.
    if (kampFiyat > 0) {
        text += QStringLiteral("Kampanyalı Fiyat: ") + Tutar(kampFiyat, separators) + crlf;
    }
    text += QStringLiteral("NetFiyat: ") + Tutar(netFiyat, separators) + crlf;
    text += QStringLiteral("KDV li Fiyat: ") + Tutar(kdvDahil, separators) + crlf;
    return text;
}

QString FiyatBilgisiMetni(double listeFiyat, double kampFiyat, double netFiyat, double kdvDahil) {
    return FiyatBilgisiMetni(listeFiyat, kampFiyat, netFiyat, kdvDahil, DefaultSeparators());
}

StokYerlesimi StokSutunlariniHesapla(const std::vector<SutunDurumu>& sutunlar, int pencereGenisligi,
                                     int gridGenisligi, bool kampanyaGizli) {
    static const QStringList fiyatSutunlari = {QStringLiteral("KDVDAHIL"), QStringLiteral("NETFIYAT"),
                                               QStringLiteral("KAMPFIYAT"), QStringLiteral("LISTEFIYAT1")};
    static const QStringList oemSutunlari = {QStringLiteral("OEM1"), QStringLiteral("OEM2"),
                                             QStringLiteral("OEM3")};
    const QString fiyatBilgisi = QString::fromUtf8(kFiyatBilgisiSutunu);

    StokYerlesimi y;
    y.genis = GenisYerlesim(pencereGenisligi);
    y.satirYuksekligi = y.genis ? 60 : 100;
    y.gorunur.resize(sutunlar.size());
    // Widths start at zero, so hidden columns keep 0 because the second pass skips them.
    y.genislik.assign(sutunlar.size(), 0);

    // Narrow: the OEM columns and "Fiyat Bilgisi" have fixed widths; the weights share what
    // is left, so that the price information stays inside the grid rather than running off
    // its right edge with its amounts cut.
    auto sabitGenislik = [&](const QString& alan) {
        if (y.genis) {
            return 0;
        }
        if (oemSutunlari.contains(alan)) {
            return 80;
        }
        return alan == fiyatBilgisi ? 150 : 0;
    };
    int toplam = 0;
    int sabit = 0;
    // First pass: fix each column's visibility, add fixed widths to sabit and the weights of the
    // other visible columns to toplam.
    for (size_t i = 0; i < sutunlar.size(); ++i) {
        const SutunDurumu& s = sutunlar[i];
        bool gorunur = s.gorunur;
        if (fiyatSutunlari.contains(s.alan)) {
            // Price columns ignore their own gorunur flag; the layout alone decides them.
            gorunur = y.genis && !(kampanyaGizli && s.alan == QLatin1String("KAMPFIYAT"));
        } else if (s.alan == fiyatBilgisi) {
            gorunur = !y.genis;
        }
        y.gorunur[i] = gorunur;
        if (!gorunur) {
            continue;
        }
        if (const int genislik = sabitGenislik(s.alan); genislik > 0) {
            sabit += genislik;
        } else {
            toplam += s.agirlik;
        }
    }
    // With no weighted column the unit is 0, which avoids a division by zero, and it never goes
    // below 0. Example, narrow: grid 1000, OEM1..OEM3 (240) and "Fiyat Bilgisi" (150) give sabit
    // 390; weights summing to 10 give (1000 - 30 - 390) / 10 = 58 per weight.
    const int birim = toplam > 0 ? std::max(0, (gridGenisligi - 30 - sabit) / toplam) : 0;
    for (size_t i = 0; i < sutunlar.size(); ++i) {
        if (!y.gorunur[i]) {
            continue;
        }
        const int genislik = sabitGenislik(sutunlar[i].alan);
        // Integer division leaves the remainder of the width unassigned.
        y.genislik[i] = genislik > 0 ? genislik : sutunlar[i].agirlik * birim;
    }
    return y;
}

SatirBasliklari SatirBasliklariniSec(GirisKaynagi kaynak, long long k, const QString& indirimYazi) {
    const QString kampanyaliFiyat = QStringLiteral("Kampanyalı Fiyat:");
    const QString kampanyali = QStringLiteral("Kampanyalı ") + indirimYazi;
    switch (kaynak) {
    // StokListesi and YeniStoklar differ only in the spacing of the plain discount caption; any k
    // above 0 gives the campaign captions.
    case GirisKaynagi::StokListesi:
        if (k > 0) {
            return {kampanyaliFiyat, kampanyali};
        }
        return {QStringLiteral("Fiyat:"), QStringLiteral("İndirim: %") + indirimYazi};
    case GirisKaynagi::YeniStoklar:
        if (k > 0) {
            return {kampanyaliFiyat, kampanyali};
        }
        return {QStringLiteral("Fiyat:"), QStringLiteral("İndirim:  % ") + indirimYazi};
    case GirisKaynagi::Kampanyali:
        return {kampanyaliFiyat, kampanyali};
    case GirisKaynagi::Sepet:
        // Sepet, like any value not matched above, gets the plain captions without the rate text.
        break;
    }
    return {QStringLiteral("Fiyat:"), QStringLiteral("İndirim:")};
}

QString OranYazisi(double d1, double d2, double d3, double d4) {
    QStringList oranlar;
    for (double d : {d1, d2, d3, d4}) {
        // Rates of 0 or below are dropped, so four zero rates give an empty string.
        if (d > 0) {
            oranlar << QString::fromStdString(FormatGeneral(d, NumberSeparators{U',', U'.'}));
        }
    }
    return oranlar.join(u'+');
}

bool IndirimVarmi(double d1, double d2, double d3, double d4) {
    // The test is on the sum, so a single rate of 1 is not a discount, while 0.5 and 0.6 together
    // are.
    return d1 + d2 + d3 + d4 > 1;
}

double KdvCikar(double fiyat) {
    // Example: 120 with tax gives 100.
    return fiyat / kKdvCikarBoleni;
}

long long AdetOku(const QString& text) {
    bool ok = false;
    const long long adet = text.trimmed().toLongLong(&ok);
    // Empty or non-numeric text reads as 1, but "0" and negatives pass as parsed and are left for
    // AdetSinirla.
    return ok ? adet : 1;
}

int AdetSinirla(long long adet) {
    // Clamping in long long before narrowing keeps huge quantities from overflowing int; 0 becomes
    // 1 and 20000 becomes 10000.
    return static_cast<int>(std::clamp<long long>(adet, kEnAzAdet, kEnCokAdet));
}

ResimBicimi ResimBicimiSec(const QString& contentType) {
    // mid(6) drops six characters whatever they are; "image/JPEG" gives "jpeg", and a shorter
    // string gives an empty rest and so Yok.
    const QString rest = contentType.mid(6).toLower();
    if (rest == QLatin1String("jpeg") || rest == QLatin1String("jpg")) {
        return ResimBicimi::Jpeg;
    }
    if (rest == QLatin1String("bmp")) {
        return ResimBicimi::Bmp;
    }
    if (rest == QLatin1String("png")) {
        return ResimBicimi::Png;
    }
    return ResimBicimi::Yok;
}

const char* ResimBicimiAdi(ResimBicimi bicim) {
    switch (bicim) {
    case ResimBicimi::Jpeg:
        return "JPEG";
    case ResimBicimi::Bmp:
        return "BMP";
    case ResimBicimi::Png:
        return "PNG";
    case ResimBicimi::Yok:
        break;
    }
    return nullptr;
}

// No separator is inserted, so the site address must end with its own slash.
QString WebResimAdresi(const QString& webAdresi, int stokno) {
    return webAdresi + QStringLiteral("resimgoster.ashx?id=") + QString::number(stokno);
}
