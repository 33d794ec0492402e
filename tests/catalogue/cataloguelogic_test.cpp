/*
 * Tests for the catalogue's pure helper functions: search-key filtering and upper-casing, the
 * search length threshold, price text, stock grid layout, row captions, discount and quantity
 * rules, picture decoder choice and the picture address. Each test feeds fixed inputs to one
 * function and compares exact results. The layout tests share one column list from StokSutunlari
 * and find columns by name with Index. The price text tests use kTurkish.
 */
#include "catalogue/cataloguelogic.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A separator pair under which 1234.5 prints as "1.234,50", as the price text tests below expect.
const NumberSeparators kTurkish{U',', U'.'};

// Lower-case dotless ı maps to upper-case I, while plain i stays lower-case. Digits, space and
// hyphen pass through unchanged.
TEST(AraeditTusFiltresi, TurkishLettersBecomePlainLetters) {
    const struct {
        char16_t typed, becomes;
    } cases[] = {{u'ğ', u'g'}, {u'ü', u'u'}, {u'ş', u's'}, {u'ö', u'o'}, {u'ç', u'c'}, {u'ı', u'I'},
                 {u'Ğ', u'G'}, {u'Ü', u'U'}, {u'Ş', u'S'}, {u'İ', u'I'}, {u'Ö', u'O'}, {u'Ç', u'C'},
                 {u'a', u'a'}, {u'i', u'i'}, {u'5', u'5'}, {u' ', u' '}, {u'-', u'-'}};
    for (const auto& c : cases) {
        // Streaming the typed character labels which case failed.
        EXPECT_EQ(AraeditTusFiltresi(QChar(c.typed)), QChar(c.becomes))
            << QString(QChar(c.typed)).toStdString();
    }
}

TEST(AraeditMetni, UpperCaseWithoutTurkishLetters) {
    // The Turkish letters are mapped and the whole text is upper-cased, so "fıltre" becomes
    // "FILTRE".
    EXPECT_EQ(AraeditMetni(QStringLiteral("şğü fıltre")), QStringLiteral("SGU FILTRE"));
    // Both İ and the plain i end as I.
    EXPECT_EQ(AraeditMetni(QStringLiteral("İçi")), QStringLiteral("ICI"));
    EXPECT_EQ(AraeditMetni(QStringLiteral(" a-1")), QStringLiteral(" A-1"));
}

// Outer spaces are trimmed before counting, so "  AB  " counts 2. Inner spaces still count, so "A
// B" reaches 3.
TEST(AramaYeterli, ThreeCharactersAfterTrimming) {
    EXPECT_FALSE(AramaYeterli(QStringLiteral("AB")));
    EXPECT_FALSE(AramaYeterli(QStringLiteral("  AB  ")));
    EXPECT_FALSE(AramaYeterli(QString()));
    EXPECT_TRUE(AramaYeterli(QStringLiteral(" ABC")));
    EXPECT_TRUE(AramaYeterli(QStringLiteral("A B")));
}

TEST(FiyatBilgisiMetni, ThreeLinesWithoutCampaignPrice) {
    // A campaign price of 0 adds no line. Each line, including the last, ends in CRLF.
    EXPECT_EQ(FiyatBilgisiMetni(1234.5, 0, 1000, 1200, kTurkish),
              QStringLiteral("Liste Fiyatı: 1.234,50\r\nNetFiyat: 1.000,00\r\nKDV li Fiyat: 1.200,00\r\n"));
}

TEST(FiyatBilgisiMetni, FourLinesWithCampaignPrice) {
    // A campaign price of 12.5 adds a "Kampanyalı Fiyat" line right after the list price.
    const QString text = FiyatBilgisiMetni(15, 12.5, 10, 12, kTurkish);
    EXPECT_EQ(text, QStringLiteral("Liste Fiyatı: 15,00\r\nKampanyalı Fiyat: 12,50\r\nNetFiyat: 10,00\r\n"
                                   "KDV li Fiyat: 12,00\r\n"));
    // SkipEmptyParts drops the empty piece after the trailing CRLF, leaving exactly the four
    // lines.
    EXPECT_EQ(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 4);
    // A negative campaign price counts as none.
    EXPECT_EQ(FiyatBilgisiMetni(15, -1, 10, 12, kTurkish).count(QStringLiteral("\r\n")), 3);
}

// The stock grid's columns that matter to the layout, in display order, visible as at start
// for a customer of type 3.
std::vector<SutunDurumu> StokSutunlari() {
    // Each entry is name (alan), weight (agirlik), then start visibility (gorunur), as the tests
    // read them. The visible start weights sum to 20, of which Fiyat Bilgisi holds 2.
    return {
        {QStringLiteral("DURUM"), 1, true},
        {QStringLiteral("DEPO2"), 1, true},
        {QStringLiteral("OEM1"), 2, false},
        {QStringLiteral("OEM2"), 2, false},
        {QStringLiteral("OEM3"), 2, false},
        {QStringLiteral("BARKOD"), 2, true},
        {QStringLiteral("ADI"), 3, true},
        {QStringLiteral("OEM4"), 2, false},
        {QStringLiteral("RESIM"), 1, true},
        {QStringLiteral("MARKA"), 2, true},
        {QStringLiteral("MODEL"), 2, true},
        {QStringLiteral("OZELKOD"), 2, true},
        {QStringLiteral("LISTEFIYAT1"), 2, false},
        {QStringLiteral("KAMPFIYAT"), 2, false},
        {QStringLiteral("FIYAT"), 2, false},
        {QStringLiteral("Y"), 1, true},
        {QStringLiteral("K"), 1, true},
        {QStringLiteral("INDIRIMYAZI"), 2, true},
        {QStringLiteral("NETFIYAT"), 2, false},
        {QStringLiteral("KDVDAHIL"), 3, false},
        {QStringLiteral("Fiyat Bilgisi"), 2, true},
    };
}

// Returns -1 for an unknown name. Callers cast the result straight to size_t, so every name they
// pass must be in the list.
int Index(const std::vector<SutunDurumu>& s, const char* field) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].alan == QLatin1String(field)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// 1152 pixels is still narrow and 1153 is wide. Wide rows are 60 high and narrow rows 100. The
// four price columns show only when wide, Fiyat Bilgisi shows only when narrow, and FIYAT stays
// hidden in both.
TEST(StokSutunlariniHesapla, WideFrom1153PixelsNarrowAt1152) {
    const auto s = StokSutunlari();
    const struct {
        int window;
        bool wide;
        int rowHeight;
    } cases[] = {{1152, false, 100}, {1153, true, 60}, {800, false, 100}, {1920, true, 60}};
    for (const auto& c : cases) {
        const StokYerlesimi y = StokSutunlariniHesapla(s, c.window, 1000);
        EXPECT_EQ(y.genis, c.wide) << c.window;
        EXPECT_EQ(y.satirYuksekligi, c.rowHeight) << c.window;
        for (const char* price : {"KDVDAHIL", "NETFIYAT", "KAMPFIYAT", "LISTEFIYAT1"}) {
            EXPECT_EQ(y.gorunur[static_cast<size_t>(Index(s, price))], c.wide) << c.window << price;
        }
        EXPECT_EQ(y.gorunur[static_cast<size_t>(Index(s, "Fiyat Bilgisi"))], !c.wide) << c.window;
        EXPECT_FALSE(y.gorunur[static_cast<size_t>(Index(s, "FIYAT"))]);
    }
}

// In the wide layout Fiyat Bilgisi (weight 2) drops out and the four prices (weights 3+2+2+2) come
// in, giving 15 columns of weight 27. The unit 66 matches (1830 - 30) / 27 in integer division,
// using the same 30 reserve the narrow test takes off. So ADI with weight 3 gets 198.
TEST(StokSutunlariniHesapla, WideWeightRuleSpreadsTheGridWidth) {
    const auto s = StokSutunlari();
    const StokYerlesimi y = StokSutunlariniHesapla(s, 1920, 1830);
    int visible = 0;
    int weights = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (y.gorunur[i]) {
            ++visible;
            weights += s[i].agirlik;
            EXPECT_EQ(y.genislik[i], s[i].agirlik * 66) << s[i].alan.toStdString();
        } else {
            EXPECT_EQ(y.genislik[i], 0);
        }
    }
    EXPECT_EQ(visible, 15);
    EXPECT_EQ(weights, 27);
    EXPECT_EQ(y.genislik[static_cast<size_t>(Index(s, "ADI"))], 198);
}

TEST(StokSutunlariniHesapla, NarrowFixesOemAndPriceInformationWidths) {
    auto s = StokSutunlari();
    s[static_cast<size_t>(Index(s, "OEM1"))].gorunur = true;
    const StokYerlesimi y = StokSutunlariniHesapla(s, 1024, 1000);
    // Visible: 12 start columns without the four prices (weights 18), OEM1 and Fiyat Bilgisi;
    // the two fixed widths come off first, so that every column fits the grid.
    const int unit = (1000 - 30 - 80 - 150) / 18;
    EXPECT_EQ(y.genislik[static_cast<size_t>(Index(s, "ADI"))], 3 * unit);
    EXPECT_EQ(y.genislik[static_cast<size_t>(Index(s, "OEM1"))], 80);
    EXPECT_EQ(y.genislik[static_cast<size_t>(Index(s, "Fiyat Bilgisi"))], 150);
    // Hidden columns get width 0, whatever their weight.
    EXPECT_EQ(y.genislik[static_cast<size_t>(Index(s, "OEM2"))], 0);
    int total = 0;
    for (int width : y.genislik) {
        total += width;
    }
    EXPECT_LE(total, 1000 - 30);
}

TEST(StokSutunlariniHesapla, CampaignPriceStaysHiddenWhenTheCustomerMayNotSeeIt) {
    const auto s = StokSutunlari();
    // With the fourth argument true, KAMPFIYAT stays hidden even in the wide layout, while the
    // other prices still show.
    const StokYerlesimi y = StokSutunlariniHesapla(s, 1920, 1830, true);
    EXPECT_FALSE(y.gorunur[static_cast<size_t>(Index(s, "KAMPFIYAT"))]);
    EXPECT_TRUE(y.gorunur[static_cast<size_t>(Index(s, "LISTEFIYAT1"))]);
}

// The Sepet source always gets the plain captions without the discount text, even with a campaign
// flag. The Kampanyali source always gets campaign captions, even with flag 0. The other two
// sources switch on any nonzero flag, such as 1 or 2. The spacing around % differs by source and
// is pinned exactly.
TEST(SatirBasliklariniSec, CaptionsBySourceAndCampaignFlag) {
    const QString yazi = QStringLiteral("10+5");
    const struct {
        GirisKaynagi kaynak;
        long long k;
        const char* fiyat;
        const char* indirim;
    } cases[] = {
        {GirisKaynagi::StokListesi, 0, "Fiyat:", "İndirim: %10+5"},
        {GirisKaynagi::StokListesi, 1, "Kampanyalı Fiyat:", "Kampanyalı 10+5"},
        {GirisKaynagi::YeniStoklar, 0, "Fiyat:", "İndirim:  % 10+5"},
        {GirisKaynagi::YeniStoklar, 2, "Kampanyalı Fiyat:", "Kampanyalı 10+5"},
        {GirisKaynagi::Kampanyali, 0, "Kampanyalı Fiyat:", "Kampanyalı 10+5"},
        {GirisKaynagi::Sepet, 1, "Fiyat:", "İndirim:"},
    };
    for (const auto& c : cases) {
        const SatirBasliklari b = SatirBasliklariniSec(c.kaynak, c.k, yazi);
        EXPECT_EQ(b.fiyat, QString::fromUtf8(c.fiyat));
        EXPECT_EQ(b.indirim, QString::fromUtf8(c.indirim));
    }
}

// Rates 1 alone, or 0.5 and 0.5, sum to exactly 1 and do not count. Adding 0.01 makes 1.01, which
// does.
TEST(IndirimVarmi, SumOfRatesAboveOne) {
    EXPECT_FALSE(IndirimVarmi(0, 0, 0, 0));
    EXPECT_FALSE(IndirimVarmi(1, 0, 0, 0));
    EXPECT_FALSE(IndirimVarmi(0.5, 0.5, 0, 0));
    EXPECT_TRUE(IndirimVarmi(0.5, 0.5, 0, 0.01));
    EXPECT_TRUE(IndirimVarmi(10, 5, 0, 0));
}

TEST(AdetOku, WholeNumbersElseOne) {
    // Only a whole number is read, and 0 passes through unchanged. Text, an empty string or a
    // decimal like "2,5" falls back to 1.
    EXPECT_EQ(AdetOku(QStringLiteral("2")), 2);
    EXPECT_EQ(AdetOku(QStringLiteral("0")), 0);
    EXPECT_EQ(AdetOku(QStringLiteral("abc")), 1);
    EXPECT_EQ(AdetOku(QString()), 1);
    EXPECT_EQ(AdetOku(QStringLiteral("2,5")), 1);
    // AdetSinirla clamps into the range 1 to 10000.
    EXPECT_EQ(AdetSinirla(0), 1);
    EXPECT_EQ(AdetSinirla(20000), 10000);
    EXPECT_EQ(AdetSinirla(7), 7);
}

// The match ignores case and accepts jpg as a JPEG alias. A type carrying parameters after a
// semicolon is not recognised. GIF has no decoder.
TEST(ResimBicimiSec, DecoderByContentType) {
    const struct {
        const char* type;
        ResimBicimi bicim;
    } cases[] = {
        {"image/jpeg", ResimBicimi::Jpeg},
        {"image/jpg", ResimBicimi::Jpeg},
        {"image/JPEG", ResimBicimi::Jpeg},
        {"image/PNG", ResimBicimi::Png},
        {"image/png", ResimBicimi::Png},
        {"image/bmp", ResimBicimi::Bmp},
        {"image/jpeg; charset=binary", ResimBicimi::Yok},
        {"image/gif", ResimBicimi::Yok},
        {"text/html", ResimBicimi::Yok},
        {"", ResimBicimi::Yok},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResimBicimiSec(QString::fromLatin1(c.type)), c.bicim) << c.type;
    }
}

TEST(WebResimAdresi, SiteThenPicturePageThenNumber) {
    // The site text is used as given, ending in a slash, followed by resimgoster.ashx?id= and the
    // number.
    EXPECT_EQ(WebResimAdresi(QStringLiteral("http://example.com/"), 4711),
              QStringLiteral("http://example.com/resimgoster.ashx?id=4711"));
}

} // namespace
