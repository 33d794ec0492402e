// The plain rules of the notices: targets, badge captions, paging, keys, banners, notice text.

#include "common/codec.h"
#include "notices/duyurusayfasi.h"
#include "notices/noticeslogic.h"
#include "remote/records.h"

#include <gtest/gtest.h>

namespace {

// Only an exactly equal text selects the campaign or new target. Blanks around it, an undotted I,
// or lower case make it a stock search. Only text that is empty after trimming gives Hicbiri.
TEST(HedefBulTest, ComparedExactlyBlanksOnlyForTheBlankTest) {
    struct Case {
        QString arama;
        HedefTuru hedef;
    };
    const Case cases[] = {
        {QStringLiteral("#KAMPANYA#"), HedefTuru::Kampanya},
        {QStringLiteral("#YENİ#"), HedefTuru::Yeni},
        // Not blank after trimming, but not equal either: a stock search, blanks included.
        {QStringLiteral(" #KAMPANYA# "), HedefTuru::Arama},
        {QStringLiteral("#YENI#"), HedefTuru::Arama},
        {QStringLiteral("#kampanya#"), HedefTuru::Arama},
        {QStringLiteral("FREN BALATASI"), HedefTuru::Arama},
        {QString(), HedefTuru::Hicbiri},
        {QStringLiteral("   "), HedefTuru::Hicbiri},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HedefBul(c.arama), c.hedef) << c.arama.toStdString();
    }
}

TEST(BalonBasliklariTest, OneRowGivesTheFiveCaptions) {
    // The first separator is the decimal one: the cases below turn 2.5 into "2,5" with {',', '.'}
    // and "2.5" with {'.', ','}.
    const BalonBasliklari b = BalonBasliklariYap(3, 12, 5, 2, 1500, NumberSeparators{U',', U'.'});
    EXPECT_EQ(b.sepet, QStringLiteral("3=Sepet"));
    EXPECT_EQ(b.yeniler, QStringLiteral("12=Yeni Stoklar"));
    EXPECT_EQ(b.kampanyali, QStringLiteral("5=Kampanyalı"));
    EXPECT_EQ(b.duyuru, QStringLiteral("2=Duyurular"));
    EXPECT_EQ(b.bakiyeler, QStringLiteral("1500=Bakiyeler"));
}

TEST(BalonBasliklariTest, BalanceInGeneralFormWithTheDecimalSeparator) {
    struct Case {
        double value;
        NumberSeparators separators;
        QString text;
    };
    const Case cases[] = {
        {2.5, {U',', U'.'}, QStringLiteral("2,5")},
        {2.5, {U'.', U','}, QStringLiteral("2.5")},
        {1234567.25, {U',', U'.'}, QStringLiteral("1234567,25")},
        {0, {U',', U'.'}, QStringLiteral("0")},
        {0.1 + 0.2, {U',', U'.'}, QStringLiteral("0,3")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GenelSayi(c.value, c.separators), c.text) << c.value;
    }
    // This is the caption the count step writes when the count is 0, as in the blank-notice widget
    // test.
    EXPECT_EQ(DuyuruBasligi(0), QStringLiteral("0=Duyurular"));
}

TEST(ReklamSayfalamaTest, ArrowsStopAtTheEnds) {
    struct Case {
        int sirasi;
        int adet;
        int onceki;
        int sonraki;
    };
    // OncekiSira never goes below 1. SonrakiSira never goes past the count, and when the position
    // is already past it (3 of 2) it returns 3 unchanged, neither 4 nor 2.
    const Case cases[] = {
        {1, 3, 1, 2}, {2, 3, 1, 3}, {3, 3, 2, 3},
        {1, 1, 1, 1}, {3, 2, 2, 3}, // the count shrank on the server: no paging past the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OncekiSira(c.sirasi), c.onceki) << c.sirasi << "/" << c.adet;
        EXPECT_EQ(SonrakiSira(c.sirasi, c.adet), c.sonraki) << c.sirasi << "/" << c.adet;
    }
    EXPECT_EQ(KonumMetni(1, 3), QStringLiteral("1 / 3"));
    EXPECT_EQ(KonumMetni(3, 3), QStringLiteral("3 / 3"));
}

// Only Left and Right page; every other key, Escape and Return included, closes the window.
TEST(ReklamTusuTest, ArrowsPageEveryOtherKeyCloses) {
    EXPECT_EQ(ReklamTusuBul(Qt::Key_Left), ReklamTusu::Onceki);
    EXPECT_EQ(ReklamTusuBul(Qt::Key_Right), ReklamTusu::Sonraki);
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_A, Qt::Key_Up, Qt::Key_Down, Qt::Key_Space,
                    Qt::Key_Shift}) {
        EXPECT_EQ(ReklamTusuBul(key), ReklamTusu::Kapat) << key;
    }
}

TEST(BannerKarariTest, SizeCompletenessAndTheSmallBottomPicture) {
    struct Case {
        const char* name;
        BannerYeri yer;
        std::int64_t size;
        std::string bytes;
        BannerKarari karar;
    };
    // Size 0 is empty (Bos) for every place. Any mismatch between the announced size and the byte
    // count, more or fewer bytes, is incomplete (Eksik). Only the bottom place (Alt) treats 10
    // bytes as small (Kucuk); 11 bytes, or a 10-byte header, is shown.
    const Case cases[] = {
        {"top strip of size 0", BannerYeri::Ust, 0, "", BannerKarari::Bos},
        {"bottom strip of size 0", BannerYeri::Alt, 0, "", BannerKarari::Bos},
        {"header of size 0", BannerYeri::Baslik, 0, "", BannerKarari::Bos},
        {"fewer bytes than the size", BannerYeri::Baslik, 100, std::string(99, 'x'), BannerKarari::Eksik},
        {"more bytes than the size", BannerYeri::Ust, 5, std::string(6, 'x'), BannerKarari::Eksik},
        {"bottom picture of 10 bytes", BannerYeri::Alt, 10, std::string(10, 'x'), BannerKarari::Kucuk},
        {"bottom picture of 11 bytes", BannerYeri::Alt, 11, std::string(11, 'x'), BannerKarari::Goster},
        {"small header picture", BannerYeri::Baslik, 10, std::string(10, 'x'), BannerKarari::Goster},
        {"block-sized picture", BannerYeri::Ust, 2048, std::string(2048, 'x'), BannerKarari::Goster},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BannerKarariVer(c.yer, c.size, c.bytes), c.karar) << c.name;
    }
    // 48 + 40 = 88, the same panel height the widget test expects for a 48-pixel bottom picture.
    EXPECT_EQ(AltPanelYuksekligi(48), 88);
}

TEST(KayanYaziTest, BlankTextGivesNoItem) {
    // Tabs count as blanks, and blanks around real markup do not stop it from becoming an item.
    EXPECT_FALSE(KayanYaziVar(QString()));
    EXPECT_FALSE(KayanYaziVar(QStringLiteral("  \t ")));
    EXPECT_TRUE(KayanYaziVar(QStringLiteral(" <B>Duyuru</B> ")));
}

TEST(DuyuruSatirlariTest, RowsWithoutOrWithASpoiltPictureAreKept) {
    auto ekran = [](const std::string& resim, const std::string& baslik, const std::string& arama) {
        auto e = std::make_shared<TAcilisEkran>();
        e->SetResim(resim);
        e->SetBaslik(baslik);
        e->SetArama(arama);
        return e;
    };
    TAcilisEkranlariki liste;
    liste.SetEkranlar(
        {ekran("4A46", "Bir", "#KAMPANYA#"), ekran("", "İki", "#YENİ#"), ekran("ZZ", "Üç", " FREN ")});
    // The pictures arrive as hexadecimal text and are converted to bytes. Text that is not
    // hexadecimal, like "ZZ", gives an empty picture, but the row is still kept with its title and
    // untrimmed target.
    const std::vector<DuyuruSatiri> satirlar = DuyuruSatirlari(liste);
    ASSERT_EQ(satirlar.size(), 3u);
    EXPECT_EQ(satirlar[0].resim, "JF");
    EXPECT_TRUE(satirlar[1].resim.empty());
    EXPECT_EQ(satirlar[1].baslik, QStringLiteral("İki"));
    EXPECT_EQ(satirlar[1].arama, QStringLiteral("#YENİ#"));
    EXPECT_TRUE(satirlar[2].resim.empty()) << "a picture that is no hexadecimal text is left out";
    EXPECT_EQ(satirlar[2].arama, QStringLiteral(" FREN "));
    // An empty list gives no rows.
    EXPECT_TRUE(DuyuruSatirlari(TAcilisEkranlariki{}).empty());
}

} // namespace
