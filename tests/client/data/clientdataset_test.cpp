/*
 * Tests ClientDataSet and its helpers on in-memory packets: loading and copying replace columns
 * and rows, typed reads convert or throw, navigation and Locate move the cursor, edits last only
 * through Post, and deferred resets are merged into one. It also checks number display formats and
 * that FormatNumber agrees with FormatAmount on many random values. Further cases cover
 * SayiFormatla, KayitVarmi and SecimVarmi on closed, empty and ticked baskets.
 */
#include "client/data/clientdataset.h"
#include "client/data/datasetutils.h"
#include "common/error.h"
#include "common/numbers.h"
#include "tests/client/data/data_testutil.h"

#include <QDate>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// One row per SEC text: SIRANO numbers the rows from 1 and STOKADI is "FILTRE n", so {"0","1"}
// gives (1, 0, FILTRE 1) and (2, 1, FILTRE 2).
DataPacket Basket(const std::vector<std::string>& secValues) {
    std::vector<std::vector<std::string>> rows;
    int n = 1;
    for (const auto& sec : secValues) {
        rows.push_back({std::to_string(n), sec, "FILTRE " + std::to_string(n)});
        ++n;
    }
    return MakePacket(
        {{"SIRANO", FieldType::Integer}, {"SEC", FieldType::Integer}, {"STOKADI", FieldType::String, 50}},
        rows);
}

TEST(ClientDataSet, LoadReplacesColumnsAndRowsAndOpensOnFirstRecord) {
    ClientDataSet ds;
    EXPECT_FALSE(ds.Active());
    ds.LoadPacket(MakePacket({{"A", FieldType::Integer}}, {{"1"}, {"2"}, {"3"}}));
    // The cursor is moved off the first record so that RecNo being 1 afterwards shows the reload
    // resets it.
    ds.Next();
    ds.LoadPacket(
        MakePacket({{"ADI", FieldType::String}, {"FIYAT", FieldType::Float}}, {{"Şanzıman", "12.5"}}));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.RecNo(), 1);
    // Name lookup ignores case ("adi" finds ADI), and the old column A is gone.
    EXPECT_EQ(ds.FieldIndex(QStringLiteral("a")), -1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("adi")).AsString(), QStringLiteral("Şanzıman"));
    EXPECT_DOUBLE_EQ(ds.Fields(1).AsFloat(), 12.5);
    // An unknown name throws rather than giving an empty field.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("YOK")), Error);
}

TEST(ClientDataSet, CopyFromReaderTakesTheReadersColumns) {
    auto reader = std::make_shared<DataPacket>(
        MakePacket({{"CARINO", FieldType::Integer}, {"TARIH", FieldType::Date}, {"NOT", FieldType::String}},
                   {{"120", "2024-03-05", ""}, {"121", "", "acil"}}));
    ClientDataSet ds;
    ds.LoadPacket(MakePacket({{"X", FieldType::Float}}, {{"1"}}));
    // The X column already loaded is discarded.
    ds.CopyFromReader(*reader);
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.FieldName(1), QStringLiteral("TARIH"));
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.Value(0, 1).toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(ds.DisplayText(0, 1), QStringLiteral("05.03.2024"));
    // An empty packet string reads as null in both string and date columns.
    EXPECT_TRUE(ds.IsNull(0, 2));
    EXPECT_TRUE(ds.IsNull(1, 1));
    EXPECT_EQ(ds.AsString(1, 2), QStringLiteral("acil"));
}

TEST(ClientDataSet, TypedReadsConvert) {
    ClientDataSet ds;
    ds.LoadPacket(MakePacket({{"I", FieldType::Integer},
                              {"F", FieldType::Float},
                              {"S", FieldType::String},
                              {"B", FieldType::Boolean},
                              {"T", FieldType::String}},
                             {{"7", "2.5", "42", "1", "abc"}, {"", "", "", "", ""}}));
    EXPECT_EQ(ds.AsInteger(0, 1), 3); // 2.5 rounds half away from zero
    EXPECT_DOUBLE_EQ(ds.AsFloat(0, 0), 7.0);
    EXPECT_EQ(ds.AsInteger(0, 2), 42);
    EXPECT_TRUE(ds.AsBoolean(0, 3));
    // Floats are shown with the decimal comma.
    EXPECT_EQ(ds.AsString(0, 1), QStringLiteral("2,5"));
    // Non-numeric text throws ConvertError instead of reading as 0.
    EXPECT_THROW(ds.AsInteger(0, 4), ConvertError);
    // Nulls read as 0, false and "".
    EXPECT_TRUE(ds.IsNull(1, 0));
    EXPECT_EQ(ds.AsInteger(1, 0), 0);
    EXPECT_EQ(ds.AsString(1, 2), QString());
    EXPECT_FALSE(ds.AsBoolean(1, 3));
}

TEST(ClientDataSet, NavigationAndLocate) {
    ClientDataSet ds;
    ds.LoadPacket(Basket({"0", "0", "1", "0"}));
    int seen = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++seen;
    }
    EXPECT_EQ(seen, 4);
    // Once the loop reaches Eof, RecNo stays on the last record, 4.
    EXPECT_EQ(ds.RecNo(), 4);
    // RecordIndex is 0-based while RecNo is 1-based: SIRANO 3 is index 2.
    EXPECT_TRUE(ds.Locate(QStringLiteral("SIRANO"), 3));
    EXPECT_EQ(ds.RecordIndex(), 2);
    EXPECT_TRUE(ds.Locate(QStringLiteral("STOKADI"), QStringLiteral("FILTRE 2")));
    EXPECT_EQ(ds.RecordIndex(), 1);
    // A failed Locate leaves the cursor where it was.
    EXPECT_FALSE(ds.Locate(QStringLiteral("SIRANO"), 99));
    EXPECT_EQ(ds.RecordIndex(), 1);

    ClientDataSet empty;
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecNo(), 0);
}

TEST(ClientDataSet, EditPostAndCancel) {
    ClientDataSet ds;
    ds.LoadPacket(Basket({"0", "0"}));
    QSignalSpy changed(&ds, &ClientDataSet::RowChanged);
    Field sec = ds.FieldByName(QStringLiteral("SEC"));
    // Writing outside the edit state throws.
    EXPECT_THROW(sec.SetAsInteger(1), Error); // not in edit state
    ds.Next();
    ds.Edit();
    sec.SetAsInteger(1);
    ds.FieldByName(QStringLiteral("STOKADI")).SetAsString(QStringLiteral("YAĞ FİLTRESİ"));
    ds.Post();
    // One Post gives one RowChanged, although two fields changed.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ds.AsInteger(1, 1), 1);
    EXPECT_EQ(ds.AsString(1, 2), QStringLiteral("YAĞ FİLTRESİ"));

    ds.Edit();
    sec.SetAsInteger(0);
    sec.Clear();
    ds.FieldByName(QStringLiteral("STOKADI")).SetAsString(QStringLiteral("x"));
    // Cancel discards the integer write, the Clear and the string write alike, and sends no
    // RowChanged.
    ds.Cancel();
    EXPECT_EQ(ds.AsInteger(1, 1), 1);
    EXPECT_EQ(ds.AsString(1, 2), QStringLiteral("YAĞ FİLTRESİ"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ClientDataSet, DisabledControlsSendOneResetAtTheEnd) {
    ClientDataSet ds;
    QSignalSpy resets(&ds, &ClientDataSet::DataReset);
    ds.DisableControls();
    ds.LoadPacket(Basket({"0"}));
    SayiFormatla(ds);
    ds.LoadPacket(Basket({"0", "1"}));
    // While controls are disabled, neither the loads nor SayiFormatla send DataReset; enabling
    // sends exactly one.
    EXPECT_EQ(resets.count(), 0);
    ds.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    ds.EnableControls(); // unbalanced: ignored
    EXPECT_EQ(resets.count(), 1);
}

TEST(ClientDataSet, DisplayFormats) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    // "0" forces a digit and "#" does not, "," groups by thousands, and the output uses "."
    // grouping with a "," decimal: "#,###,##00.00" forces two integer digits (3.25 gives "03,25"),
    // "#,##0" rounds 1234.5 to "1.235", and an empty format gives the plain "2,5".
    const Case cases[] = {
        {1234567.891, "#,###,##0.00", "1.234.567,89"},
        {0.5, "#,###,##0.00", "0,50"},
        {-1234.5, "#,###,##0.00", "-1.234,50"},
        {3.25, "#,###,##00.00", "03,25"},
        {1234.5, "0.000", "1234,500"},
        {1234.5, "#,##0", "1.235"},
        {2.5, "", "2,5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.text))
            << c.value << " " << c.format;
    }
}

TEST(ClientDataSet, AmountFormatAgreesWithFormatAmountEverywhere) {
    // The grid's fast amount text must equal the shared FormatAmount, halves and big values included.
    std::mt19937_64 random(7);
    // The fixed values include halves at the rounding digit, values that round to zero with either
    // sign, and the smallest negative subnormal.
    std::vector<double> values = {0.005,  1.005, 2.675,          -0.125, 0.004,
                                  -0.004, 1e10,  9999999999.995, 1e15,   -5e-324};
    for (int i = 0; i < 200000; ++i) {
        // The exponent is 0 to 13 minus 3, so magnitude runs from 0.001 to 1e10.
        double magnitude = std::pow(10.0, static_cast<double>(random() % 14) - 3);
        // A draw of 1234567 with magnitude 10 gives 1234.567 * 10 / 1000 = 12.34567; results range
        // from 0 to twice the magnitude.
        double v = static_cast<double>(random() % 2000001) / 1000.0 * magnitude / 1000.0;
        values.push_back(random() % 2 ? v : -v);
        // Rounds to three decimals and adds 0.005, which lands exactly on a half cent when the
        // third decimal is 0 (12.34 gives 12.345); in all, 400010 values are checked.
        values.push_back(std::round(v * 1000.0) / 1000.0 + 0.005);
    }
    const QString format = QStringLiteral("#,###,##0.00");
    for (double v : values) {
        // ASSERT stops at the first mismatch and reports that value.
        ASSERT_EQ(FormatNumber(v, format).toStdString(), FormatAmount(v, DefaultSeparators())) << v;
    }
}

TEST(DataSetUtils, SayiFormatlaFormatsOnlyFloatFields) {
    ClientDataSet ds;
    ds.LoadPacket(MakePacket({{"ADET", FieldType::Integer},
                              {"TUTAR", FieldType::Currency},
                              {"FIYAT", FieldType::Float},
                              {"ORAN", FieldType::Bcd},
                              {"KDVDAHIL", FieldType::Float}},
                             {{"1200", "1500.5", "1234.5", "18", "99"}}));
    SayiFormatla(ds);
    // Only Float columns get the amount format; Integer, Currency and Bcd keep an empty one.
    EXPECT_EQ(ds.DisplayFormat(0), QString());
    EXPECT_EQ(ds.DisplayFormat(1), QString());
    EXPECT_EQ(ds.DisplayFormat(2), QStringLiteral("#,###,##0.00"));
    EXPECT_EQ(ds.DisplayFormat(3), QString());
    EXPECT_EQ(ds.DisplayFormat(4), QStringLiteral("#,###,##0.00"));
    // An integer is shown without grouping: 1200, not 1.200.
    EXPECT_EQ(ds.DisplayText(0, 0), QStringLiteral("1200"));
    EXPECT_EQ(ds.DisplayText(0, 2), QStringLiteral("1.234,50"));
    EXPECT_EQ(ds.DisplayText(0, 4), QStringLiteral("99,00"));
}

TEST(DataSetUtils, KayitVarmi) {
    ClientDataSet ds;
    // KayitVarmi is false when the dataset was never loaded, has no rows, or has been closed.
    EXPECT_FALSE(KayitVarmi(ds));
    ds.LoadPacket(Basket({}));
    EXPECT_FALSE(KayitVarmi(ds));
    ds.LoadPacket(Basket({"0"}));
    EXPECT_TRUE(KayitVarmi(ds));
    ds.Close();
    EXPECT_FALSE(KayitVarmi(ds));
}

TEST(DataSetUtils, SecimVarmi) {
    struct Case {
        const char* name;
        std::vector<std::string> sec;
        bool loaded;
        bool expected;
        // The cursor index that SecimVarmi is expected to leave.
        int currentAfter;
    };
    const Case cases[] = {
        {"closed", {}, false, false, 0},
        {"empty", {}, true, false, 0},
        {"none ticked", {"0", "0", "0"}, true, false, 2},
        {"one ticked", {"0", "0", "1", "0"}, true, true, 2},
        {"first ticked", {"1", "1"}, true, true, 0},
        {"two is not one", {"2", "0"}, true, false, 1},
    };
    for (const Case& c : cases) {
        ClientDataSet ds;
        if (c.loaded) {
            ds.LoadPacket(Basket(c.sec));
            // Starting on the last row shows where SecimVarmi moves the cursor: to the first row
            // whose SEC is exactly 1 (index 2 in "one ticked", 0 in "first ticked"); a SEC of 2
            // does not count.
            ds.Last();
        }
        EXPECT_EQ(SecimVarmi(ds), c.expected) << c.name;
        EXPECT_EQ(ds.RecordIndex(), c.currentAfter) << c.name;
        // When a non-empty basket has no tick, the scan ends at Eof with the cursor still on the
        // last row.
        if (!c.expected && !c.sec.empty()) {
            EXPECT_TRUE(ds.Eof()) << c.name;
        }
    }
}

} // namespace
