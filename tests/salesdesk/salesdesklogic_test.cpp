/*
 * Table-driven tests of the sales desk's pure helpers: search-text cleanup, button captions,
 * report file names, the seller name, building a report request, accepting downloaded report bytes
 * and formatting the customer details panel. Each test walks an array of cases and streams the
 * input after each check, so a failure names its case. Dates are compared as day numbers through
 * Gun.
 */
#include "salesdesk/salesdesklogic.h"

#include "common/dates.h"

#include <gtest/gtest.h>

namespace {

// With these separators the details test expects 12345.675 to read "12.345,68": a dot groups the
// thousands and a comma comes before the decimals.
const NumberSeparators kTurkish{U',', U'.'};

// Converts a QDate to the day number that RaporIstegiAl is expected to put in tarih1 and tarih2;
// the last check of that test pins 1899-12-31 as day 1.
double Gun(const QDate& d) {
    return DayNumber({d.year(), d.month(), d.day()});
}

// Only the ends are trimmed, so an inner double blank survives. An all-blank input becomes empty.
// Only the dotless ı changes: capital İ and the other Turkish letters stay as typed.
TEST(AramaMetni, DotlessIBecomesIAndBlanksGo) {
    struct Case {
        const char* girilen;
        const char* gonderilen;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"  ÖZTÜRK  ", "ÖZTÜRK"},
        {"ıSTANBUL", "iSTANBUL"},
        {"KILIÇ ışık", "KILIÇ işik"},
        {"İZMİR", "İZMİR"},
        {"A  B", "A  B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AramaMetni(QString::fromUtf8(c.girilen)), QString::fromUtf8(c.gonderilen)) << c.girilen;
    }
}

// Below one the basket caption is empty, while the status caption still prints the number,
// negative ones too: -1 gives "" and "-1".
TEST(DurumTuslari, BasketCaptionIsEmptyBelowOneTheOthersShowZero) {
    struct Case {
        std::int32_t sayi;
        const char* sepet;
        const char* durum;
    };
    const Case cases[] = {{-1, "", "-1"}, {0, "", "0"}, {1, "1", "1"}, {27, "27", "27"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SepetTusuBasligi(c.sayi), QString::fromLatin1(c.sepet)) << c.sayi;
        EXPECT_EQ(DurumTusuBasligi(c.sayi), QString::fromLatin1(c.durum)) << c.sayi;
    }
    // The buttons pass their position to the status list.
    for (std::int32_t i = 0; i < 7; ++i) {
        // Numbering starts at one, so the button at index i carries i + 1.
        EXPECT_EQ(kDurumTuslari[i].numara, i + 1);
    }
}

// The name is the folder, then "rapor", then raporno + carino, then ".pdf". Pairs with the same
// sum share a file: 6 + 120 and 7 + 119 both give rapor126.pdf. The sum 6 + 2147483647 =
// 2147483653 is past the int32 range, so it must be formed in a wider type.
TEST(RaporDosyasi, NamedByTheSumOfReportAndCustomer) {
    struct Case {
        std::int32_t raporno, carino;
        const char* dosya;
    };
    const Case cases[] = {
        {6, 120, "/belgeler/rapor126.pdf"}, // "Cari Özeti Göster" of customer 120
        {6, 0, "/belgeler/rapor6.pdf"},     // the bulk receivables, always
        {7, 119, "/belgeler/rapor126.pdf"}, // another report, the same sum: the same file
        {7, 1, "/belgeler/rapor8.pdf"},
        {6, 2147483647, "/belgeler/rapor2147483653.pdf"}, // no overflow of the sum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RaporDosyasi(QStringLiteral("/belgeler"), c.raporno, c.carino),
                  QString::fromLatin1(c.dosya))
            << c.raporno << " " << c.carino;
    }
}

// Only type 1 gets the given name; every other type, 0 included, gets ".".
TEST(SaticiAdi, OwnNameForTypeOneElseADot) {
    struct Case {
        int tip;
        const char* beklenen;
    };
    const Case cases[] = {{1, "TEMSILCI1"}, {2, "."}, {3, "."}, {4, "."}, {0, "."}};
    for (const Case& c : cases) {
        EXPECT_EQ(SaticiAdi(c.tip, QStringLiteral("TEMSILCI1")), QString::fromLatin1(c.beklenen)) << c.tip;
    }
}

// The summary gives report 6 with the focused customer and the first date twice. The
// purchase/sales table gives report 7 with both dates. The bulk receivables give report 6 with
// customer 0 and the seller name for the type, focused row or not. Without a focused row, or with
// a CARINO of 0, no request is made.
TEST(RaporIstegiAl, TheValuesOfEachReport) {
    const QDate birinci(2026, 3, 1), ikinci(2026, 3, 31);
    const OdakliCari cari{120, QStringLiteral("MURAT KAYA")};
    struct Case {
        const char* what;
        Rapor rapor;
        std::optional<OdakliCari> odakli;
        int tip;
        bool verilir;
        std::int32_t raporno, carino;
        const char* saticiadi;
        QDate tarih2;
    };
    const Case cases[] = {
        {"summary: the focused customer, its representative, one date twice", Rapor::CariOzeti, cari, 2, true,
         6, 120, "MURAT KAYA", birinci},
        {"purchase/sales table: both dates", Rapor::CariAlisSatis, cari, 2, true, 7, 120, "MURAT KAYA",
         ikinci},
        {"bulk for type 1: no customer, his own name", Rapor::CariTopluAlacak, cari, 1, true, 6, 0,
         "TEMSILCI1", birinci},
        {"bulk for type 2: a dot", Rapor::CariTopluAlacak, std::nullopt, 2, true, 6, 0, ".", birinci},
        {"summary without a focused row", Rapor::CariOzeti, std::nullopt, 2, false, 0, 0, "", birinci},
        {"table of a row without a positive CARINO", Rapor::CariAlisSatis, OdakliCari{0, QStringLiteral("X")},
         2, false, 0, 0, "", birinci},
    };
    for (const Case& c : cases) {
        const auto istek =
            RaporIstegiAl(c.rapor, c.odakli, c.tip, QStringLiteral("TEMSILCI1"), birinci, ikinci);
        // Asserted rather than expected, because the checks below dereference the optional.
        ASSERT_EQ(istek.has_value(), c.verilir) << c.what;
        if (!istek) {
            continue;
        }
        EXPECT_EQ(istek->raporno, c.raporno) << c.what;
        EXPECT_EQ(istek->carino, c.carino) << c.what;
        EXPECT_EQ(istek->saticiadi, QString::fromLatin1(c.saticiadi)) << c.what;
        EXPECT_EQ(istek->tarih1, Gun(birinci)) << c.what;
        EXPECT_EQ(istek->tarih2, Gun(c.tarih2)) << c.what;
    }
    // Anchors the day count itself, which the comparisons above would miss if both sides shared a
    // wrong epoch.
    EXPECT_EQ(Gun(QDate(1899, 12, 31)), 1);
}

// Bytes are accepted only when the size is positive and the stream length matches it exactly; one
// byte short or one byte over gives nothing.
TEST(RaporBaytlari, WrittenOnlyWhenAllBytesCame) {
    // 2048 + 17 = 2065 bytes: two whole 1024-byte blocks and a rest of 17.
    const std::string uzun(2048 + 17, 'x');
    struct Case {
        const char* what;
        std::string akis;
        std::int64_t boy;
        bool yazilir;
    };
    const Case cases[] = {
        {"size 0: no report", "", 0, false},
        {"size 0 with bytes: no report", "%PDF-", 0, false},
        {"all bytes", "%PDF-1.4", 8, true},
        {"exactly one block", std::string(1024, 'y'), 1024, true},
        {"several blocks and a rest", uzun, static_cast<std::int64_t>(uzun.size()), true},
        {"fewer bytes than the size", "%PDF-1.4", 9, false},
        {"more bytes than the size", "%PDF-1.4", 7, false},
    };
    for (const Case& c : cases) {
        const auto bytes = RaporBaytlari(c.akis, c.boy);
        ASSERT_EQ(bytes.has_value(), c.yazilir) << c.what;
        if (bytes) {
            EXPECT_EQ(bytes->toStdString(), c.akis) << c.what;
        }
    }
}

// The address joins adres1, adres2 and "ilce/il" with newlines. The phones are joined with " - "
// and the tax office and number with "/". The balance is rounded to two decimals, grouped, and
// followed by the durum letter: 12345.675 becomes "12.345,68 B".
TEST(CariAyrintiMetinleri, TheDetailsPanel) {
    CariAyrinti c;
    c.carikod = QStringLiteral("120.01.001");
    c.cariadi = QStringLiteral("ÖZTÜRK OTO");
    c.adres1 = QStringLiteral("Sanayi Sitesi 4. Blok");
    c.adres2 = QStringLiteral("No: 12");
    c.ilce = QStringLiteral("BAĞCILAR");
    c.il = QStringLiteral("İSTANBUL");
    c.tel1 = QStringLiteral("0212 555 01 01");
    c.tel2 = QStringLiteral("0212 555 01 02");
    c.fax1 = QStringLiteral("0212 555 01 03");
    c.vergidairesi = QStringLiteral("GÜNEŞLİ");
    c.vergino = QStringLiteral("1234567890");
    c.tlbakiye = 12345.675;
    c.durum = QStringLiteral("B");
    const CariAyrintiMetinleri m = CariAyrintiMetinleriAl(c, kTurkish);
    EXPECT_EQ(m.carikod, c.carikod);
    EXPECT_EQ(m.cariadi, c.cariadi);
    EXPECT_EQ(m.adres, QStringLiteral("Sanayi Sitesi 4. Blok\nNo: 12\nBAĞCILAR/İSTANBUL"));
    EXPECT_EQ(m.telefon, QStringLiteral("0212 555 01 01 - 0212 555 01 02"));
    EXPECT_EQ(m.fax, QStringLiteral("0212 555 01 03"));
    EXPECT_EQ(m.vergi, QStringLiteral("GÜNEŞLİ/1234567890"));
    EXPECT_EQ(m.bakiye, QStringLiteral("12.345,68 B"));

    // A small negative balance keeps its sign and leading zero: -0.5 gives "-0,50 A".
    c.tlbakiye = -0.5;
    c.durum = QStringLiteral("A");
    EXPECT_EQ(CariAyrintiMetinleriAl(c, kTurkish).bakiye, QStringLiteral("-0,50 A"));
}

} // namespace
