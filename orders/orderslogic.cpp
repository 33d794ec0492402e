/*
 * Computes the basket totals and the texts built around them. SepetToplamHesapla sums the ticked
 * lines, and the net and grand totals are derived from those sums. ToplamMetni formats an amount,
 * with or without given separators. SiparisOzeti builds the three-line order summary, and Baslik
 * pads each of its captions.
 */
#include "orders/orderslogic.h"

SepetToplamlari SepetToplamHesapla(const std::vector<SepetSatirTutari>& satirlar) {
    SepetToplamlari t;
    for (const SepetSatirTutari& s : satirlar) {
        // Only lines with SEC equal to 1 count; 0 and any other value are skipped.
        if (s.sec != 1) {
            continue;
        }
        // Each running sum is rounded after every addition, not once at the end.
        t.toplam = IkiHaneYuvarla(t.toplam + s.tutar);
        t.indirim = IkiHaneYuvarla(t.indirim + s.indirimTutar);
        t.vergi = IkiHaneYuvarla(t.vergi + s.vergiTutari);
    }
    t.netTutar = IkiHaneYuvarla(t.toplam - t.indirim);
    t.genelToplam = IkiHaneYuvarla(t.vergi + t.netTutar);
    return t;
}

QString ToplamMetni(double value, const NumberSeparators& separators) {
    return QString::fromStdString(FormatAmount(value, separators));
}

QString ToplamMetni(double value) {
    return ToplamMetni(value, DefaultSeparators());
}

QString SatirSilAciklamasi(const QString& barkod, const QString& stokAdi) {
    return barkod + u'-' + stokAdi;
}

namespace {

QString Baslik(const QString& caption) {
    // "Cari     : ": the name padded so that the colon and its blank end at column eleven.
    return caption.leftJustified(kOzetBaslikGenisligi - 2) + QStringLiteral(": ");
}

} // namespace

QString SiparisOzeti(const QString& kullaniciAdi, const QString& cariAdi, const QString& toplam) {
    const QString crlf = QStringLiteral("\r\n");
    return Baslik(QStringLiteral("Kullanıcı")) + kullaniciAdi + crlf + Baslik(QStringLiteral("Cari")) +
           cariAdi + crlf + Baslik(QStringLiteral("Tutar")) + toplam;
}
