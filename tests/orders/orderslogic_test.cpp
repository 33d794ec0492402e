/*
 * Checks the plain order helpers. SepetToplamHesapla sums ticked lines into SepetToplamlari, and
 * ToplamMetni writes a total with the given separators. SatirSilAciklamasi joins a code and a
 * name, and SiparisOzeti lays out the three-line summary.
 */
#include "orders/orderslogic.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

const NumberSeparators kTurkish{U',', U'.'};

TEST(SepetToplamHesapla, TickedLinesOnly) {
    // Each entry is tick, amount, discount, tax, and only tick 1 counts: net 150,25 − 10 = 140,25
    // and grand total 140,25 + 27,05 = 167,30.
    const SepetToplamlari t = SepetToplamHesapla({
        {1, 100, 10, 18},
        {1, 50.25, 0, 9.05},
        {0, 999, 99, 99},
    });
    EXPECT_DOUBLE_EQ(t.toplam, 150.25);
    EXPECT_DOUBLE_EQ(t.indirim, 10);
    EXPECT_DOUBLE_EQ(t.netTutar, 140.25);
    EXPECT_DOUBLE_EQ(t.vergi, 27.05);
    EXPECT_DOUBLE_EQ(t.genelToplam, 167.3);
    EXPECT_EQ(ToplamMetni(t.genelToplam, kTurkish), QStringLiteral("167,30"));
}

TEST(SepetToplamHesapla, RunningSumRoundedAfterEveryLine) {
    // Each 0,004 rounds to 0 before it is added, so the sum stays 0 instead of 0,008.
    const SepetToplamlari t = SepetToplamHesapla({{1, 0.004, 0, 0}, {1, 0.004, 0, 0}});
    EXPECT_EQ(t.toplam, 0);
    EXPECT_EQ(ToplamMetni(t.toplam, kTurkish), QStringLiteral("0,00"));
}

TEST(SepetToplamHesapla, NothingTickedGivesZeros) {
    // Tick 2 counts no more than tick 0: only 1 means ticked.
    const SepetToplamlari t = SepetToplamHesapla({{0, 10, 1, 2}, {2, 10, 1, 2}});
    for (double v : {t.toplam, t.indirim, t.netTutar, t.vergi, t.genelToplam}) {
        EXPECT_EQ(v, 0);
        EXPECT_EQ(ToplamMetni(v, kTurkish), QStringLiteral("0,00"));
    }
}

TEST(SatirSilAciklamasi, CodeDashDescription) {
    EXPECT_EQ(SatirSilAciklamasi(QStringLiteral("A-1"), QStringLiteral("FILTRE")),
              QStringLiteral("A-1-FILTRE"));
}

TEST(SiparisOzeti, ThreeLinesValuesInColumnTwelve) {
    const QString ozet = SiparisOzeti(QStringLiteral("Ayşe Demir"), QStringLiteral("Öz Oto Yedek"),
                                      QStringLiteral("1.234,50"));
    const QStringList lines = ozet.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Kullanıcı: Ayşe Demir"));
    EXPECT_EQ(lines[1], QStringLiteral("Cari     : Öz Oto Yedek"));
    EXPECT_EQ(lines[2], QStringLiteral("Tutar    : 1.234,50"));
    for (const QString& line : lines) {
        // The colon sits at index 9 and the value starts at index 11 on every line, so the values
        // line up.
        EXPECT_EQ(line.indexOf(u':'), 9);
        EXPECT_NE(line.at(11), u' ');
    }
}

} // namespace
