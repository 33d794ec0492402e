/*
 * Checks the quick-order logic that turns pasted or CSV text into order lines and then gives each
 * line a state. YapistirmaHucreleri or CsvHucreleri splits the text into cells, and HizliSatirlar
 * turns those cells into HizliSatir rows using the given separators. DurumBul then combines one
 * row with the server's match count and the dealer's pick into a SatirDurumu, which DurumMetni
 * words and Gonderilir judges. Each shape of input is one table row, so a new case needs no new
 * test body.
 */
#include "orders/hizlisiparislogic.h"

#include <gtest/gtest.h>

namespace {

// The cases read comma as the decimal mark and dot as the grouping mark: "5,00" gives 5 and
// "1.000" gives 1000.
const NumberSeparators kTurkish{U',', U'.'};

// Braced in the field order satir, kod, miktarMetni, miktar, miktarGecerli that the test body
// reads; gecerli defaults to true, so only bad-quantity rows spell out false.
HizliSatir Satir(int satir, const char* kod, const char* miktarMetni, int miktar, bool gecerli = true) {
    return {satir, QString::fromUtf8(kod), QString::fromUtf8(miktarMetni), miktar, gecerli};
}

// name becomes the gtest case name through the lambda at the end of the suite, so it must stay
// letters and digits only.
struct PasteCase {
    const char* name;
    const char* text;
    QList<HizliSatir> expected;
};

class PasteParsing : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteParsing, GivesTheLines) {
    const PasteCase& c = GetParam();
    QList<HizliSatir> got = HizliSatirlar(YapistirmaHucreleri(QString::fromUtf8(c.text)), kTurkish);
    ASSERT_EQ(got.size(), c.expected.size());
    // Fields are compared one by one, with QString turned into std::string, so a failure names the
    // field and prints readable text.
    for (qsizetype i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].satir, c.expected[i].satir);
        EXPECT_EQ(got[i].kod.toStdString(), c.expected[i].kod.toStdString());
        EXPECT_EQ(got[i].miktarMetni.toStdString(), c.expected[i].miktarMetni.toStdString());
        EXPECT_EQ(got[i].miktar, c.expected[i].miktar);
        EXPECT_EQ(got[i].miktarGecerli, c.expected[i].miktarGecerli);
    }
}

// Row numbers count the pasted lines, header and blank lines included, so HeaderRowSkipped starts
// at 2 and the blank-line case gives 2 and 5. A bad quantity keeps its text, reads as 0 and is
// marked invalid instead of rounded: 0, 20000, "2,5" and "-3" are refused while 10000 is kept. A
// missing quantity gives 1 with empty text.
INSTANTIATE_TEST_SUITE_P(
    QuickOrder, PasteParsing,
    ::testing::Values(
        PasteCase{"TabsAsExcelCopies",
                  "BRK-1001\t4\r\nFLT-2002\t10\r\n",
                  {Satir(1, "BRK-1001", "4", 4), Satir(2, "FLT-2002", "10", 10)}},
        PasteCase{"Semicolons",
                  "BRK-1001;4\nFLT-2002;1",
                  {Satir(1, "BRK-1001", "4", 4), Satir(2, "FLT-2002", "1", 1)}},
        PasteCase{"BlanksLastWordIsTheQuantity",
                  "BRK-1001   3\n8200 123 456 2",
                  {Satir(1, "BRK-1001", "3", 3), Satir(2, "8200 123 456", "2", 2)}},
        PasteCase{"HeaderRowSkipped", "Stok Kodu\tMiktar\nBRK-1001\t2", {Satir(2, "BRK-1001", "2", 2)}},
        PasteCase{"HeaderWithTurkishLettersNamesTheColumns",
                  "Miktarı;Açıklama;Parça Kodu\n3;FREN BALATASI;BRK-1001\n7;YAĞ FİLTRESİ;FLT-2002",
                  {Satir(2, "BRK-1001", "3", 3), Satir(3, "FLT-2002", "7", 7)}},
        PasteCase{"BlankLinesSkippedNumbersKept",
                  "\nBRK-1001\t1\n\n   \nFLT-2002\t2\n",
                  {Satir(2, "BRK-1001", "1", 1), Satir(5, "FLT-2002", "2", 2)}},
        PasteCase{"TurkishLettersInCodesKept", "ŞAFT-ğ12\t5", {Satir(1, "ŞAFT-ğ12", "5", 5)}},
        PasteCase{"NoQuantityOrdersOne",
                  "BRK-1001\nFLT-2002\t\t",
                  {Satir(1, "BRK-1001", "", 1), Satir(2, "FLT-2002", "", 1)}},
        PasteCase{"MiddleCellsIgnored", "BRK-1001\tFREN BALATASI\t6", {Satir(1, "BRK-1001", "6", 6)}},
        PasteCase{
            "WholeNumbersAsSpreadsheetsWriteThem",
            "A-1\t5,00\nA-2\t1.000\nA-3\t10000",
            {Satir(1, "A-1", "5,00", 5), Satir(2, "A-2", "1.000", 1000), Satir(3, "A-3", "10000", 10000)}},
        PasteCase{"BadQuantitiesMarkedNotGuessed",
                  "A-1\t0\nA-2\tabc\nA-3\t20000\nA-4\t2,5\nA-5\t-3",
                  {Satir(1, "A-1", "0", 0, false), Satir(2, "A-2", "abc", 0, false),
                   Satir(3, "A-3", "20000", 0, false), Satir(4, "A-4", "2,5", 0, false),
                   Satir(5, "A-5", "-3", 0, false)}},
        PasteCase{"FirstRowWithDigitsIsNoHeader", "KOD-1\tabc", {Satir(1, "KOD-1", "abc", 0, false)}},
        PasteCase{"NothingPasted", "\n \n\t\n", {}}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

// The CSV path takes the file's own separator (comma, semicolon or tab) and its quotes: a doubled
// quote is one quote, and a comma inside quotes stays in the code.
TEST(QuickOrderCsv, SeparatorAndQuotesOfTheFile) {
    struct Case {
        const char* text;
        QList<HizliSatir> expected;
    } cases[] = {
        {"Kod,Miktar\n\"BRK-1001\",\"4\"\n\"A \"\"B\"\", C\",2\n",
         {Satir(2, "BRK-1001", "4", 4), Satir(3, "A \"B\", C", "2", 2)}},
        {"KOD;MIKTAR\r\nBRK-1001;1.000\r\n", {Satir(2, "BRK-1001", "1.000", 1000)}},
        {"BRK-1001\t3\n", {Satir(1, "BRK-1001", "3", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HizliSatirlar(CsvHucreleri(QString::fromUtf8(c.text)), kTurkish), c.expected);
    }
}

// A line's state from the server's matches: a code found by its OEM number is one match like
// any other; a code two items share waits for the dealer's pick.
TEST(QuickOrderState, FromMatchesAndQuantity) {
    // secilen 0 means nothing picked yet: the same two matches give BirdenFazla with 0 and Bulundu
    // with 57. A bad quantity wins over any match count.
    struct Case {
        HizliSatir satir;
        int eslesme;
        std::int32_t secilen;
        SatirDurumu durum;
        const char* metin;
    } cases[] = {
        {Satir(1, "BRK-1001", "2", 2), 1, 0, SatirDurumu::Bulundu, "Bulundu"},
        {Satir(2, "34116761244", "1", 1), 1, 0, SatirDurumu::Bulundu, "Bulundu"},
        {Satir(3, "YOK-999", "1", 1), 0, 0, SatirDurumu::Bulunamadi, "Bulunamadı"},
        {Satir(4, "8200-123", "1", 1), 2, 0, SatirDurumu::BirdenFazla, "Birden Fazla Ürün: Seçiniz"},
        {Satir(5, "8200-123", "1", 1), 2, 57, SatirDurumu::Bulundu, "Bulundu"},
        {Satir(6, "BRK-1001", "0", 0, false), 1, 0, SatirDurumu::HataliMiktar, "Hatalı Miktar"},
        {Satir(7, "YOK-999", "abc", 0, false), 0, 0, SatirDurumu::HataliMiktar, "Hatalı Miktar"},
        {Satir(8, "", "3", 3), 0, 0, SatirDurumu::Bulunamadi, "Bulunamadı"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.satir.satir);
        SatirDurumu d = DurumBul(c.satir, c.eslesme, c.secilen);
        EXPECT_EQ(d, c.durum);
        EXPECT_EQ(DurumMetni(d), QString::fromUtf8(c.metin));
        // Only Bulundu lines are sent, checked here against every state in the table.
        EXPECT_EQ(Gonderilir(d), c.durum == SatirDurumu::Bulundu);
    }
}

// The second sentence is left out when every line was added.
TEST(QuickOrderState, ResultText) {
    EXPECT_EQ(EklemeSonucMetni(197, 3), QStringLiteral("197 satır sepete eklendi. 3 satır eklenmedi."));
    EXPECT_EQ(EklemeSonucMetni(2, 0), QStringLiteral("2 satır sepete eklendi."));
}

} // namespace
