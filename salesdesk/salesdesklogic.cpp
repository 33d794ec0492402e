/*
 * Plain rules of the customer selection, free of widgets. They build the search text, the button
 * captions, the report calls with their day-number dates, the report file name, the checked report
 * bytes, and the formatted texts of the details panel.
 */
#include "salesdesk/salesdesklogic.h"

#include "common/dates.h"

#include <algorithm>

QString AramaMetni(const QString& girilen) {
    QString metin = girilen;
    // U+0131, the dotless i, becomes a plain "i" before trimming.
    metin.replace(QChar(0x0131), QLatin1Char('i'));
    return metin.trimmed();
}

QString SepetTusuBasligi(std::int32_t sayi) {
    // Zero and negative counts leave the basket button without a caption.
    return sayi < 1 ? QString() : QString::number(sayi);
}

QString DurumTusuBasligi(std::int32_t sayi) {
    return QString::number(sayi);
}

RaporTanimi RaporTanimiAl(Rapor rapor) {
    switch (rapor) {
    case Rapor::CariOzeti:
        return {6, true, false};
    case Rapor::CariAlisSatis:
        return {7, true, true};
    case Rapor::CariTopluAlacak:
        return {6, false, false};
    }
    // Reached only for a value outside the enum; a report number of 0 and no needs then follow.
    return {};
}

QString SaticiAdi(int musteriTipi, const QString& kullaniciAdi) {
    return musteriTipi == 1 ? kullaniciAdi : QStringLiteral(".");
}

namespace {

double GunNumarasi(const QDate& date) {
    return DayNumber({date.year(), date.month(), date.day()});
}

} // namespace

std::optional<RaporIstegi> RaporIstegiAl(Rapor rapor, const std::optional<OdakliCari>& odakli,
                                         int musteriTipi, const QString& kullaniciAdi, const QDate& birinci,
                                         const QDate& ikinci) {
    const RaporTanimi tanim = RaporTanimiAl(rapor);
    RaporIstegi istek;
    istek.raporno = tanim.raporno;
    if (tanim.satirGerekir) {
        if (!odakli || odakli->carino <= 0) {
            return std::nullopt;
        }
        istek.carino = odakli->carino;
        istek.saticiadi = odakli->saticisi;
    } else {
        istek.carino = 0;
        istek.saticiadi = SaticiAdi(musteriTipi, kullaniciAdi);
    }
    // For CariOzeti with one date, 1 March goes as tarih1 and again as tarih2; only CariAlisSatis
    // sends ikinci.
    istek.tarih1 = GunNumarasi(birinci);
    istek.tarih2 = GunNumarasi(tanim.ikiTarih ? ikinci : birinci);
    return istek;
}

QString RaporDosyasi(const QString& klasor, std::int32_t raporno, std::int32_t carino) {
    // The sum is taken wide, so that no customer number can overflow it.
    const std::int64_t toplam = std::int64_t{raporno} + std::int64_t{carino};
    // Report 7 for customer 2147483647 gives rapor2147483654.pdf rather than a wrapped negative
    // number.
    return klasor + QStringLiteral("/rapor") + QString::number(toplam) + QStringLiteral(".pdf");
}

std::optional<QByteArray> RaporBaytlari(const std::string& akis, std::int64_t boy) {
    if (boy == 0) {
        return std::nullopt;
    }
    constexpr std::size_t kBlok = 1024;
    QByteArray kopya;
    kopya.reserve(static_cast<qsizetype>(akis.size()));
    std::size_t konum = 0;
    for (;;) {
        // For a stream of 2500 bytes the reads are 1024, 1024 and 452, and 452 ends the loop. For
        // exactly 2048 the third read is 0 bytes. An empty stream stops at once.
        const std::size_t okunan = std::min(kBlok, akis.size() - konum);
        kopya.append(akis.data() + konum, static_cast<qsizetype>(okunan));
        konum += okunan;
        if (okunan < kBlok) {
            break;
        }
    }
    // The size the server reported must equal the copied length; an empty stream with a nonzero
    // size gives nothing.
    if (kopya.size() != boy) {
        return std::nullopt;
    }
    return kopya;
}

namespace {

// Two values of one label ("TEL1 and TEL2"): the ones that hold text, joined by " - ".
QString Ikili(const QString& a, const QString& b) {
    const QString x = a.trimmed(), y = b.trimmed();
    if (x.isEmpty() || y.isEmpty()) {
        // One blank value gives the other alone ("212 555" and "" give "212 555"); both blank give
        // an empty text.
        return x + y;
    }
    return x + QStringLiteral(" - ") + y;
}

} // namespace

CariAyrintiMetinleri CariAyrintiMetinleriAl(const CariAyrinti& c, const NumberSeparators& separators) {
    CariAyrintiMetinleri m;
    m.carikod = c.carikod;
    m.cariadi = c.cariadi;
    m.yetkili = c.yetkili;
    m.ozelkod = c.ozelkod;
    m.anagrup = c.anagrup;
    m.altgrup = c.altgrup;
    // The line breaks and "/" stay even when parts are blank, so an empty address shows as two
    // empty lines and "/".
    m.adres = c.adres1 + u'\n' + c.adres2 + u'\n' + c.ilce + u'/' + c.il;
    m.telefon = Ikili(c.tel1, c.tel2);
    m.fax = Ikili(c.fax1, c.fax2);
    m.gsm = c.gsm;
    m.vergi = c.vergidairesi + u'/' + c.vergino;
    m.email = c.email;
    // The balance uses the given separators, so the panel follows whatever DefaultSeparators
    // returns.
    m.bakiye = QString::fromStdString(FormatAmount(c.tlbakiye, separators)) + u' ' + c.durum;
    m.indirim = c.indirim;
    m.vade = c.vade;
    return m;
}
