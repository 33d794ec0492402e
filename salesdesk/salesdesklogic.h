#pragma once

// Plain rules of the sales representative's customer selection, tested without widgets: the
// search text, the captions of the status buttons, the three PDF reports with the values each
// sends and the file each is written to, the representative name a report is made for, the
// report bytes that may be written, and the texts of the customer details panel.

#include "common/numbers.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The text of the search box as it is sent: every dotless "ı" made an "i", blanks trimmed at
// both ends.
QString AramaMetni(const QString& girilen);

// The caption of the basket button: empty for a count below 1, else the count.
QString SepetTusuBasligi(std::int32_t sayi);
// The caption of the other six status buttons: the count, "0" included.
QString DurumTusuBasligi(std::int32_t sayi);

// The seven status buttons: the number each passes to CariSepetVer is its position, 1 to 7.
struct DurumTusu {
    const char* ad;    // objectName: sepettus, alinditus, ...
    const char* ipucu; // the hint
    std::int32_t numara;
};
inline constexpr DurumTusu kDurumTuslari[] = {
    {"sepettus", "Sipariş sepetinde \nstok olan carileri listeler.", 1},
    {"alinditus", "Yeni Alınan \nSiparişleri Listeler", 2},
    {"onaylanditus", "Onaylanan Siparişler", 3},
    {"goruldutus", "Görülen Siparişler", 4},
    {"parcalihazirlandi", "Eksik Hazırlanan siparişler", 5},
    {"hazirlanditus", "Hazırlanan Siparişler", 6},
    {"sevktus", "Sevk Edilen Siparişler", 7},
};

// ---- Reports ----

// The three reports of the customer list's popup menu.
enum class Rapor {
    CariOzeti,       // C1, "Cari Özeti Göster"
    CariAlisSatis,   // CariAlSatTablosuSatcl1, "Cari Alış Satış Tablosu (Satıcılı)"
    CariTopluAlacak, // CariTopluAlacakVadeleri1, "Cari Toplu Alacak Vadeleri"
};

// What a report needs before it is asked for.
struct RaporTanimi {
    std::int32_t raporno = 0;
    bool satirGerekir = false; // a focused row with CARINO above 0
    bool ikiTarih = false;     // the date dialog asks for two dates, else for one
};
RaporTanimi RaporTanimiAl(Rapor rapor);

// The focused customer row, as far as the reports read it.
struct OdakliCari {
    std::int32_t carino = 0;
    QString saticisi; // SATICISI
};

// The values of one RaporGetir call.
struct RaporIstegi {
    std::int32_t raporno = 0;
    std::int32_t carino = 0;
    QString saticiadi;
    double tarih1 = 0;
    double tarih2 = 0;
};

// The representative name of the bulk report: the user's own name (FADI) for customer type 1,
// "." for everyone else.
QString SaticiAdi(int musteriTipi, const QString& kullaniciAdi);

// The call a report makes; nothing when it needs a focused customer and there is none, or its
// CARINO is not above 0. `ikinci` is used only by the report with two dates; a report with one
// date sends the first date twice. Dates go as whole day numbers.
std::optional<RaporIstegi> RaporIstegiAl(Rapor rapor, const std::optional<OdakliCari>& odakli,
                                         int musteriTipi, const QString& kullaniciAdi, const QDate& birinci,
                                         const QDate& ikinci);

// The report file: the folder, "/rapor", the sum of report number and customer number, ".pdf".
// Report 6 of customer 120 is rapor126.pdf; two reports whose sums agree share a file.
QString RaporDosyasi(const QString& klasor, std::int32_t raporno, std::int32_t carino);

// The bytes of a report stream to be written: copied in blocks of 1024 bytes until a read
// yields fewer; nothing when the size is 0 or the copied bytes differ from it.
std::optional<QByteArray> RaporBaytlari(const std::string& akis, std::int64_t boy);

// ---- Customer details ----

// The customer columns the details panel shows, as texts of the row.
struct CariAyrinti {
    QString carikod, cariadi, yetkili, ozelkod, anagrup, altgrup;
    QString adres1, adres2, ilce, il;
    QString tel1, tel2, fax1, fax2, gsm;
    QString vergidairesi, vergino, email;
    double tlbakiye = 0;
    QString durum;
    QString indirim, vade;
};

// The values of the panel's labels.
struct CariAyrintiMetinleri {
    QString carikod, cariadi, yetkili, ozelkod, anagrup, altgrup;
    QString adres;   // ADRES1, on the next line ADRES2, then ILCE + "/" + IL
    QString telefon; // TEL1 and TEL2
    QString fax;     // FAX1 and FAX2
    QString gsm;
    QString vergi; // VERGIDAIRESI + "/" + VERGINO
    QString email;
    QString bakiye; // TLBAKIYE "#,###,##0.00", a blank, DURUM
    QString indirim, vade;
};
CariAyrintiMetinleri CariAyrintiMetinleriAl(const CariAyrinti& c, const NumberSeparators& separators);
