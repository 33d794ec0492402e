/*
 * Checks the order-history rules case by case. Each case feeds plain numbers or typed texts
 * through the calculation and formatting helpers and compares the result with the text a page
 * would show. kTurkish is passed to every call, so results don't depend on the machine's locale.
 * Order totals go through SiparisToplamHesapla and then ToplamMetinleri, and prices go through the
 * field readers, FiyatHesapla and FiyatSonucMetni. The visibility tests map an opener and a
 * customer type to flags, and no test shares state with another.
 */
#include "account/historylogic.h"

#include <gtest/gtest.h>

namespace {

// The first separator is the decimal comma and the second the thousands dot, matching expected
// texts such as 3.221,92; built once and only read.
const NumberSeparators kTurkish{U',', U'.'};

TEST(SiparisToplamHesapla, WorkedExamples) {
    struct Case {
        const char* what;
        // Each line is given as amount, discount and tax in that order, as the first case shows:
        // 100+50 make the sum 150, 10+5 the discount 15 and 18+9 the tax 27; a line given two
        // values has no tax.
        std::vector<SiparisSatiri> satirlar;
        const char *toplam, *indirim, *net, *vergi, *genel;
    };
    // The second case sums the lines' own tax, 360 + 242,38 + 39,96 = 642,34, where 20 % of the
    // net 3.021,92 would be 604,38; the grand total is net plus tax, 3.021,92 + 642,34 = 3.664,26.
    // Rounding comes after each line: two lines of 0,004 give 0,00 although their exact sum 0,008
    // would round to 0,01, and two of 0,005 each round up to 0,01 for 0,02. Only the grand total
    // is padded to two integer digits (00,00, 02,00).
    const Case cases[] = {
        {"two lines, the sum of their tax",
         {{100, 10, 18}, {50, 5, 9}},
         "150,00",
         "15,00",
         "135,00",
         "27,00",
         "162,00"},
        {"the lines' own tax, not a flat 20 % of the net (604,38)",
         {{2000, 200, 360}, {1211.92, 0, 242.38}, {10, 0, 39.96}},
         "3.221,92",
         "200,00",
         "3.021,92",
         "642,34",
         "3.664,26"},
        {"no lines: zeros, two integer digits in the grand total",
         {},
         "0,00",
         "0,00",
         "0,00",
         "0,00",
         "00,00"},
        {"running sums rounded after every line",
         {{0.004, 0}, {0.004, 0}},
         "0,00",
         "0,00",
         "0,00",
         "0,00",
         "00,00"},
        {"halves of a cent away from zero",
         {{0.005, 0}, {0.005, 0}},
         "0,02",
         "0,00",
         "0,02",
         "0,00",
         "00,02"},
        {"running tax sum rounded after every line",
         {{1, 0, 0.004}, {1, 0, 0.004}},
         "2,00",
         "0,00",
         "2,00",
         "0,00",
         "02,00"},
        {"thousands",
         {{12345.675, 1000, 2269.14}},
         "12.345,68",
         "1.000,00",
         "11.345,68",
         "2.269,14",
         "13.614,82"},
    };
    // The totals are turned into text before comparing, so rounding, grouping and padding are
    // checked together with the arithmetic; c.what names the failing case.
    for (const Case& c : cases) {
        const SiparisToplamMetinleri m = ToplamMetinleri(SiparisToplamHesapla(c.satirlar), kTurkish);
        EXPECT_EQ(m.toplam, QString::fromUtf8(c.toplam)) << c.what;
        EXPECT_EQ(m.indirim, QString::fromUtf8(c.indirim)) << c.what;
        EXPECT_EQ(m.net, QString::fromUtf8(c.net)) << c.what;
        EXPECT_EQ(m.vergi, QString::fromUtf8(c.vergi)) << c.what;
        EXPECT_EQ(m.genel, QString::fromUtf8(c.genel)) << c.what;
    }
}

// Checks the raw doubles behind the first case, so a failure above can be told apart as arithmetic
// or formatting; EXPECT_DOUBLE_EQ allows a few units of last-place error.
TEST(SiparisToplamHesapla, NumbersOfTheWorkedExample) {
    const SiparisToplamlari t = SiparisToplamHesapla({{100, 10, 18}, {50, 5, 9}});
    EXPECT_DOUBLE_EQ(t.toplam, 150);
    EXPECT_DOUBLE_EQ(t.indirim, 15);
    EXPECT_DOUBLE_EQ(t.net, 135);
    EXPECT_DOUBLE_EQ(t.vergi, 27);
    EXPECT_DOUBLE_EQ(t.genel, 162);
}

TEST(AlaninNotu, SellerNoteUnderTheSeparatorOnlyWhenItHoldsText) {
    struct Case {
        const char *bizim, *satici, *expected;
    };
    // Our note is kept as is, and the seller's note goes under the dash line and a Satıcı Notu
    // heading only when it has a character other than spaces or tabs. The seller text keeps its
    // own leading and trailing spaces, an empty note of ours gives no newline before the dash
    // line, and CRLF in either text becomes LF.
    const Case cases[] = {
        {"Siparişiniz hazırlandı.", "", "Siparişiniz hazırlandı."},
        {"Siparişiniz hazırlandı.", "   \t ", "Siparişiniz hazırlandı."},
        {"Siparişiniz hazırlandı.", " Fiyat teyidi alındı ",
         "Siparişiniz hazırlandı.\n----------------------\nSatıcı Notu:\n Fiyat teyidi alındı "},
        {"", "Not", "----------------------\nSatıcı Notu:\nNot"},
        {"Birinci\r\nİkinci\r\n", "Not\r\nDevamı",
         "Birinci\nİkinci\n----------------------\nSatıcı Notu:\nNot\nDevamı"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlaninNotu(QString::fromUtf8(c.bizim), QString::fromUtf8(c.satici)),
                  QString::fromUtf8(c.expected))
            << c.satici;
    }
    // The dash line in the expected texts has to have this same length of 22.
    EXPECT_EQ(QString::fromLatin1(kSaticiNotuAyraci).size(), 22);
}

TEST(FiyatHesapla, NetAndTaxInclusiveAsTyped) {
    struct Case {
        const char *fiyat, *iskonto, *net, *kdvDahil;
    };
    // Texts are read as typed: a trailing TL and group dots are accepted. Net is the price less
    // the percentage discount and the tax-inclusive price adds 20 %: 1.234,56 less 12,5 % is
    // 1.080,24, times 1,2 is 1.296,288, shown as 1.296,29. An unreadable price counts as 0, an
    // unreadable or negative discount as none, and a discount above 100 % gives zero for both.
    // Results below 10 are padded to two integer digits (07,50).
    const Case cases[] = {
        {"100", "10", "90,00", "108,00"},
        {"100,00 TL", "10,00 TL", "90,00", "108,00"},
        {"100", "0", "100,00", "120,00"},
        {"7,5", "0", "07,50", "09,00"},
        {"1.234,56 TL", "12,5", "1.080,24", "1.296,29"},
        {"abc", "10", "00,00", "00,00"},
        {"100", "x", "100,00", "120,00"},
        {"100", "150", "00,00", "00,00"},
        {"100", "-5", "100,00", "120,00"},
    };
    for (const Case& c : cases) {
        const double fiyat = ParaAlaniDegeri(QString::fromUtf8(c.fiyat), kTurkish);
        const double iskonto = IskontoAlaniDegeri(QString::fromUtf8(c.iskonto), kTurkish);
        const FiyatSonucu s = FiyatHesapla(fiyat, iskonto);
        EXPECT_EQ(FiyatSonucMetni(s.net, kTurkish), QString::fromUtf8(c.net)) << c.fiyat << " " << c.iskonto;
        EXPECT_EQ(FiyatSonucMetni(s.kdvDahil, kTurkish), QString::fromUtf8(c.kdvDahil))
            << c.fiyat << " " << c.iskonto;
    }
}

// The field text carries two decimals, group dots, a minus sign for negatives and a TL suffix, and
// reading it back gives the same number.
TEST(ParaAlani, ShowsTwoDecimalsAndTl) {
    EXPECT_EQ(ParaAlaniMetni(1234.5, kTurkish), QStringLiteral("1.234,50 TL"));
    EXPECT_EQ(ParaAlaniMetni(0, kTurkish), QStringLiteral("0,00 TL"));
    EXPECT_EQ(ParaAlaniMetni(-3, kTurkish), QStringLiteral("-3,00 TL"));
    EXPECT_DOUBLE_EQ(ParaAlaniDegeri(ParaAlaniMetni(1234.5, kTurkish), kTurkish), 1234.5);
    // Typed with the other separator, as users do.
    EXPECT_DOUBLE_EQ(ParaAlaniDegeri(QStringLiteral("12.5"), kTurkish), 12.5);
    // A text read ten times too large is refused rather than guessed.
    EXPECT_DOUBLE_EQ(ParaAlaniDegeri(QStringLiteral("1.2.3"), kTurkish), 0);
}

TEST(YeniBakiyeOku, WholeNumbersFromOneToAThousand) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // Whole numbers from 1 to 1000 are accepted, with a group dot or surrounding spaces. An empty
    // or non-numeric text falls back to 1 instead of being refused, while 0, negatives, values
    // above 1000 and a decimal comma give nullopt.
    const Case cases[] = {
        {"1", 1},
        {"7", 7},
        {"1000", 1000},
        {"1.000", 1000},
        {" 12 ", 12},
        {"", 1},
        {"abc", 1},
        {"0", std::nullopt},
        {"-3", std::nullopt},
        {"1001", std::nullopt},
        {"2,5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(YeniBakiyeOku(QString::fromUtf8(c.text), kTurkish), c.expected) << c.text;
    }
}

// No group dot and no trailing zeros: 1500 stays 1500, and 2,5 keeps its single decimal.
TEST(SadeSayi, ShortestPlainText) {
    EXPECT_EQ(SadeSayi(2.5, kTurkish), QStringLiteral("2,5"));
    EXPECT_EQ(SadeSayi(1500, kTurkish), QStringLiteral("1500"));
    EXPECT_EQ(SadeSayi(0, kTurkish), QStringLiteral("0"));
}

TEST(GunNumarasi, WholeDaysSinceTheEpochOfTheWire) {
    // Day 0 is 30 December 1899, so 1 January 1970 is day 25569; the 2024 leap day checks that 29
    // February is counted.
    EXPECT_EQ(GunNumarasi(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(GunNumarasi(QDate(1970, 1, 1)), 25569);
    EXPECT_EQ(GunNumarasi(QDate(2024, 2, 29)), 45351);
}

TEST(BakiyeGorunumuAl, EachOpenerForEachCustomerType) {
    struct Case {
        BakiyeAcilisi acilis;
        int tip;
        // Initialised in declaration order, so the names listed here must follow BakiyeGorunumu's
        // field order.
        BakiyeGorunumu expected; // ilkFiyat, fiyatDegistir, eldeki, alinanVerilen, durum, kapat
    };
    using A = BakiyeAcilisi;
    // Read down the table: only customer type 2 gets ilkFiyat and fiyatDegistir, type 3 gets none
    // of the first five flags, and type 4 gets only durum. alinanVerilen is off in every
    // OncekiSiparisler row, and kapat is on for every opener but Sayfa. SatisMasasi is listed only
    // for types 1 and 2.
    const Case cases[] = {
        {A::Sayfa, 1, {false, false, true, true, true, false}},
        {A::Sayfa, 2, {true, true, true, true, true, false}},
        {A::Sayfa, 3, {false, false, false, false, false, false}},
        {A::Sayfa, 4, {false, false, false, false, true, false}},
        {A::OncekiSiparisler, 1, {false, false, true, false, true, true}},
        {A::OncekiSiparisler, 2, {true, true, true, false, true, true}},
        {A::OncekiSiparisler, 3, {false, false, false, false, false, true}},
        {A::OncekiSiparisler, 4, {false, false, false, false, true, true}},
        {A::SatisMasasi, 1, {false, false, true, true, true, true}},
        {A::SatisMasasi, 2, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        const BakiyeGorunumu g = BakiyeGorunumuAl(c.acilis, c.tip);
        // The opener is printed as its underlying integer, so a failing row shows as opener/type.
        const std::string what = std::to_string(static_cast<int>(c.acilis)) + "/" + std::to_string(c.tip);
        EXPECT_EQ(g.ilkFiyat, c.expected.ilkFiyat) << what;
        EXPECT_EQ(g.fiyatDegistir, c.expected.fiyatDegistir) << what;
        EXPECT_EQ(g.eldeki, c.expected.eldeki) << what;
        EXPECT_EQ(g.alinanVerilen, c.expected.alinanVerilen) << what;
        EXPECT_EQ(g.durum, c.expected.durum) << what;
        EXPECT_EQ(g.kapat, c.expected.kapat) << what;
    }
}

TEST(TumSiparisGorunumuAl, EldekiForRepresentativesNoDurumForTypeThree) {
    // eldeki is expected only for types 1 and 2, durum for every type but 3, and ElimizdeGorunur
    // for every type but 0.
    for (int tip : {0, 1, 2, 3, 4}) {
        const TumSiparisGorunumu g = TumSiparisGorunumuAl(tip);
        EXPECT_EQ(g.eldeki, tip == 1 || tip == 2) << tip;
        EXPECT_EQ(g.durum, tip != 3) << tip;
        EXPECT_EQ(ElimizdeGorunur(tip), tip != 0) << tip;
    }
    // The width boundary is exclusive: 1152 is not wide, 1153 is.
    EXPECT_FALSE(GenisEkran(1152));
    EXPECT_TRUE(GenisEkran(1153));
}

} // namespace
