/*
 * Pure arithmetic and text rules of the account-history windows, with no widget state. They cover
 * the order totals, the note text, the price and balance dialog values, the report day numbers and
 * the column flags per customer type.
 */
#include "account/historylogic.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

SiparisToplamlari SiparisToplamHesapla(const std::vector<SiparisSatiri>& satirlar) {
    SiparisToplamlari t;
    for (const SiparisSatiri& s : satirlar) {
        // Each sum is rounded to two decimals at every line, not only at the end.
        t.toplam = IkiHaneYuvarla(t.toplam + s.tutar);
        t.indirim = IkiHaneYuvarla(t.indirim + s.indirimTutar);
        t.vergi = IkiHaneYuvarla(t.vergi + s.vergiTutari);
    }
    t.net = IkiHaneYuvarla(t.toplam - t.indirim);
    t.genel = IkiHaneYuvarla(t.net + t.vergi);
    return t;
}

SiparisToplamMetinleri ToplamMetinleri(const SiparisToplamlari& t, const NumberSeparators& separators) {
    auto text = [&](double value, int digits) {
        return QString::fromStdString(FormatAmount(value, separators, digits));
    };
    return {text(t.toplam, 1), text(t.indirim, 1), text(t.net, 1), text(t.vergi, 1), text(t.genel, 2)};
}

SiparisToplamMetinleri ToplamMetinleri(const SiparisToplamlari& t) {
    return ToplamMetinleri(t, DefaultSeparators());
}

QString AlaninNotu(const QString& bizimMesaj, const QString& saticiNotu) {
    QString text = bizimMesaj;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A seller's note of only blanks leaves just the distributor's note, with CR LF converted.
    if (saticiNotu.trimmed().isEmpty()) {
        return text;
    }
    QString note = saticiNotu;
    note.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    if (!text.isEmpty()) {
        // A note that ends with a line break has its last line already closed.
        lines << (text.endsWith(u'\n') ? text.chopped(1) : text);
    }
    lines << QString::fromLatin1(kSaticiNotuAyraci) << QStringLiteral("Satıcı Notu:") << note;
    return lines.join(u'\n');
}

FiyatSonucu FiyatHesapla(double fiyat, double iskonto) {
    FiyatSonucu s;
    // For a price of 200 at rate 15 the net is 200 - 15 x 200 / 100 = 170 and kdvDahil is 204. A
    // zero or negative rate keeps 200.
    s.net = iskonto > 0 ? fiyat - iskonto * fiyat / 100 : fiyat;
    s.kdvDahil = s.net * kVergiCarpani;
    return s;
}

QString FiyatSonucMetni(double value, const NumberSeparators& separators) {
    return QString::fromStdString(FormatAmount(value, separators, 2));
}

QString ParaAlaniMetni(double value, const NumberSeparators& separators) {
    return QString::fromStdString(FormatAmount(value, separators, 1)) + QStringLiteral(" TL");
}

double ParaAlaniDegeri(const QString& text, const NumberSeparators& separators) {
    QString plain = text.trimmed();
    if (plain.endsWith(QStringLiteral("TL"), Qt::CaseInsensitive)) {
        plain.chop(2);
    }
    double value = 0;
    // "1.234,50 TL" loses its trailing "TL" and its blanks before parsing. A parse failure or an
    // infinite or NaN result gives 0.
    if (!ParseAmount(plain.trimmed().toStdString(), separators, value) || !std::isfinite(value)) {
        return 0;
    }
    return value;
}

double IskontoAlaniDegeri(const QString& text, const NumberSeparators& separators) {
    // "150" gives 100 and "-5" gives 0.
    return std::clamp(ParaAlaniDegeri(text, separators), 0.0, kEnBuyukIskonto);
}

std::optional<int> YeniBakiyeOku(const QString& text, const NumberSeparators& separators) {
    double value = 0;
    if (!ParseAmount(text.trimmed().toStdString(), separators, value)) {
        return kEnKucukBakiye;
    }
    // "abc" has already given 1 above; "2,5", "0" and "1001" give nothing.
    if (value != std::floor(value) || value < kEnKucukBakiye || value > kEnBuyukBakiye) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

QString SadeSayi(double value, const NumberSeparators& separators) {
    return QString::fromStdString(FormatGeneral(value, separators));
}

double GunNumarasi(const QDate& date) {
    // 1 January 1900 is 2.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

BakiyeGorunumu BakiyeGorunumuAl(BakiyeAcilisi acilis, int musteriTipi) {
    const bool temsilci = musteriTipi == 1 || musteriTipi == 2;
    BakiyeGorunumu g;
    // Only type 2 sees the first price and the price-change item, whatever the opener.
    g.ilkFiyat = musteriTipi == 2;
    g.fiyatDegistir = musteriTipi == 2;
    switch (acilis) {
    case BakiyeAcilisi::Sayfa:
        g.eldeki = temsilci;
        g.alinanVerilen = temsilci;
        // Type 3 never sees DURUM on the page. Outside the cases below, alinanVerilen keeps false
        // and kapat keeps true.
        g.durum = musteriTipi != 3;
        g.kapat = false;
        break;
    case BakiyeAcilisi::OncekiSiparisler:
        g.eldeki = temsilci;
        g.durum = musteriTipi != 3;
        break;
    case BakiyeAcilisi::SatisMasasi:
        // From the sales desk, ELDEKI and the taken/given columns show for every type, while DURUM
        // and "Kapat" keep their defaults.
        g.eldeki = true;
        g.alinanVerilen = true;
        break;
    }
    return g;
}

bool ElimizdeGorunur(int musteriTipi) {
    return musteriTipi != 0;
}

TumSiparisGorunumu TumSiparisGorunumuAl(int musteriTipi) {
    TumSiparisGorunumu g;
    g.eldeki = musteriTipi == 1 || musteriTipi == 2;
    g.durum = musteriTipi != 3;
    return g;
}

bool GenisEkran(int ekranGenisligi) {
    // A width of exactly 1152 counts as narrow.
    return ekranGenisligi > 1152;
}

QString TekrarSiparisMetni(int eklenen, const QStringList& eklenemeyenler) {
    QString text = QStringLiteral("%1 satır bugünkü fiyatlarla sepete eklendi.").arg(eklenen);
    if (!eklenemeyenler.isEmpty()) {
        text += QStringLiteral("\n\nArtık satılmadığı için eklenemeyen satırlar:\n") +
                eklenemeyenler.join(QLatin1Char('\n'));
    }
    return text;
}
