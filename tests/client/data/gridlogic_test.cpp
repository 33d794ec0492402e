/*
 * Checks the grid helper functions without any widget: column widths from weights, cell texts and
 * icons, summaries, filters, sorting, incremental search, grouping and the export file name. Most
 * tests share the dataset from Lines(), five rows where row 3 has a null MARKA and MIKTAR and row
 * 2 a null ADET. They pass the full record list from AllOf.
 */
#include "client/data/clientdataset.h"
#include "client/data/datasetutils.h"
#include "client/data/gridlogic.h"
#include "tests/client/data/data_testutil.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Returns record indices 0 to RecordCount − 1 in order, the unfiltered row list the helpers take.
std::vector<int> AllOf(const ClientDataSet& ds) {
    std::vector<int> all(static_cast<size_t>(ds.RecordCount()));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

ClientDataSet* Lines() {
    // The lambda runs once, so the load and SayiFormatla happen only for the first caller. The
    // dataset is never freed and is shared by every test that calls Lines().
    static ClientDataSet* ds = [] {
        auto* d = new ClientDataSet;
        d->LoadPacket(MakePacket({{"MARKA", FieldType::String},
                                  {"MIKTAR", FieldType::Float},
                                  {"DURUM", FieldType::Integer},
                                  {"ADET", FieldType::Integer}},
                                 {{"BOSCH", "2", "1", "5"},
                                  {"Şahin", "1.5", "0", "1"},
                                  {"BOSCH", "10", "3", ""},
                                  {"", "", "1", "2"},
                                  {"Çelik", "4.25", "5", "3"}}));
        SayiFormatla(*d);
        return d;
    }();
    return ds;
}

TEST(WidthRule, TheStockListExample) {
    // A grid 1830 pixels wide, 15 visible columns whose weights sum to 27: unit 66.
    std::vector<int> weights = {1, 1, 2, 3, 1, 2, 2, 2, 1, 1, 2, 2, 2, 2, 3};
    ASSERT_EQ(weights.size(), 15u);
    ASSERT_EQ(std::accumulate(weights.begin(), weights.end(), 0), 27);
    EXPECT_EQ(WeightUnit(1830, 27), 66);
    std::vector<int> widths = WeightedWidths(1830, weights);
    EXPECT_EQ(widths[3], 198); // "Açıklama", weight 3
    EXPECT_EQ(widths[0], 66);
}

TEST(WidthRule, TruncatesAndGuardsEmptyInput) {
    struct Case {
        int width;
        int sum;
        int unit;
    };
    // Each case expects (width − 30) / sum, truncated, with 0 when the sum is 0 or the width is 30
    // or less. For example 970 / 7 = 138, and 31 wide with sum 2 gives 1 / 2 = 0.
    const Case cases[] = {{1830, 27, 66}, {1000, 7, 138}, {29, 3, 0}, {500, 0, 0}, {30, 1, 0}, {31, 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(WeightUnit(c.width, c.sum), c.unit) << c.width << "/" << c.sum;
    }
    // An empty weight list gives no widths.
    EXPECT_TRUE(WeightedWidths(800, {}).empty());
}

TEST(CellTexts, IconKindsGiveTheirWords) {
    ClientDataSet ds;
    ds.LoadPacket(MakePacket({{"DURUM", FieldType::Integer},
                              {"DEPO2", FieldType::String},
                              {"RESIM", FieldType::Integer},
                              {"Y", FieldType::Integer}},
                             {{"0", "VAR", "1", "1"},
                              {"2", "YOK", "0", "0"},
                              {"4", "", "", ""},
                              {"5", "VAR", "1", "1"},
                              {"9", "YOK", "0", "0"}}));
    // DURUM values 0, 2, 4, 5 and 9, in row order. Value 9 has no word, so its text is empty.
    const char* status[] = {"Yok", "Telefon Açınız", "Özel Sipariş", "Tedarik Sürecinde", ""};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(CellText(ds, r, 0, CellKind::StockStatus), QString::fromUtf8(status[r])) << r;
    }
    EXPECT_EQ(StockStatusText(1), QStringLiteral("Var"));
    EXPECT_EQ(StockStatusText(3), QStringLiteral("Yolda"));
    EXPECT_EQ(CellText(ds, 0, 1, CellKind::Depo2), QStringLiteral("VAR"));
    EXPECT_EQ(CellText(ds, 0, 2, CellKind::PictureIcon), QStringLiteral("Var"));
    EXPECT_EQ(CellText(ds, 1, 2, CellKind::PictureIcon), QStringLiteral("Yok"));
    EXPECT_EQ(CellText(ds, 0, 3, CellKind::YesNo), QStringLiteral("Evet"));
    EXPECT_EQ(CellText(ds, 1, 3, CellKind::YesNo), QStringLiteral("Hayır"));
    EXPECT_EQ(CellText(ds, 0, 3, CellKind::Tick), QStringLiteral("1"));
    // Row 2 has a null Y, which reads as an unticked "0".
    EXPECT_EQ(CellText(ds, 2, 3, CellKind::Tick), QStringLiteral("0"));

    EXPECT_EQ(CellIconPath(CellKind::StockStatus, ds, 1, 0), QStringLiteral(":/icons/grid/durum2.svg"));
    // Row 4 holds DURUM 9, which has no icon.
    EXPECT_EQ(CellIconPath(CellKind::StockStatus, ds, 4, 0), QString());
    EXPECT_EQ(CellIconPath(CellKind::Depo2, ds, 1, 1), QStringLiteral(":/icons/grid/depo_yok.svg"));
    // RESIM 0 gives no picture icon.
    EXPECT_EQ(CellIconPath(CellKind::PictureIcon, ds, 1, 2), QString());
    EXPECT_EQ(CellIconPath(CellKind::YesNo, ds, 1, 3), QStringLiteral(":/icons/grid/hayir.svg"));
}

TEST(Summaries, CountSumAverageFormattedLikeTheColumn) {
    const ClientDataSet& ds = *Lines();
    std::vector<int> all = AllOf(ds);
    SummaryResult count = Summarise(ds, 1, SummaryKind::Count, all);
    // The count includes row 3, whose MIKTAR is null.
    EXPECT_EQ(count.count, 5);
    EXPECT_EQ(SummaryText(count, ds, 1), QStringLiteral("5"));
    SummaryResult sum = Summarise(ds, 1, SummaryKind::Sum, all);
    EXPECT_DOUBLE_EQ(sum.value, 17.75);
    EXPECT_EQ(SummaryText(sum, ds, 1), QStringLiteral("17,75"));
    SummaryResult avg = Summarise(ds, 1, SummaryKind::Average, all); // the null row does not count
    // The sum of 17.75 is divided by the 4 non-null values, giving 4.4375, shown as "4,44".
    EXPECT_DOUBLE_EQ(avg.value, 17.75 / 4);
    EXPECT_EQ(SummaryText(avg, ds, 1), QStringLiteral("4,44"));
    SummaryResult intSum = Summarise(ds, 3, SummaryKind::Sum, all);
    // The integer column sums to 5 + 1 + 2 + 3 = 11 and is shown without decimals.
    EXPECT_EQ(SummaryText(intSum, ds, 3), QStringLiteral("11"));
    SummaryResult none = Summarise(ds, 1, SummaryKind::Average, {});
    // With no records, the average text is a formatted zero.
    EXPECT_EQ(SummaryText(none, ds, 1), QStringLiteral("0,00"));
}

TEST(Filters, ValueListIsDistinctSortedWithEmpty) {
    const ClientDataSet& ds = *Lines();
    // The empty value comes first. Texts follow in alphabetic order, amounts in numeric order (so
    // "10,00" is last), and stock statuses by code 0, 1, 3, 5 rather than by word.
    EXPECT_EQ(FilterValueList(ds, 0, CellKind::Text, AllOf(ds)),
              (QStringList{EmptyFilterValue(), QStringLiteral("BOSCH"), QStringLiteral("Çelik"),
                           QStringLiteral("Şahin")}));
    EXPECT_EQ(FilterValueList(ds, 1, CellKind::Amount, AllOf(ds)),
              (QStringList{EmptyFilterValue(), QStringLiteral("1,50"), QStringLiteral("2,00"),
                           QStringLiteral("4,25"), QStringLiteral("10,00")}));
    EXPECT_EQ(FilterValueList(ds, 2, CellKind::StockStatus, AllOf(ds)),
              (QStringList{QStringLiteral("Yok"), QStringLiteral("Var"), QStringLiteral("Yolda"),
                           QStringLiteral("Tedarik Sürecinde")}));
}

TEST(Filters, KeepOnlyTickedValuesInEveryFilter) {
    const ClientDataSet& ds = *Lines();
    std::vector<ColumnFilter> filters = {{0, CellKind::Text, {QStringLiteral("BOSCH"), EmptyFilterValue()}}};
    // BOSCH or an empty MARKA keeps rows 0, 2 and 3.
    EXPECT_EQ(ApplyFilters(ds, filters, AllOf(ds)), (std::vector<int>{0, 2, 3}));
    filters.push_back({2, CellKind::StockStatus, {QStringLiteral("Var")}});
    // The filters combine, so DURUM "Var" (1) also drops row 2, which has DURUM 3.
    EXPECT_EQ(ApplyFilters(ds, filters, AllOf(ds)), (std::vector<int>{0, 3}));
    EXPECT_EQ(ApplyFilters(ds, {}, AllOf(ds)), AllOf(ds));
}

TEST(Sorting, NumbersByValueTextsIgnoringCase) {
    const ClientDataSet& ds = *Lines();
    std::vector<int> rows = AllOf(ds);
    SortRecords(ds, 1, true, rows);
    // The null MIKTAR of row 3 sorts first, then 1.5 (row 1), 2 (row 0), 4.25 (row 4) and 10 (row
    // 2). Descending is the exact reverse.
    EXPECT_EQ(rows, (std::vector<int>{3, 1, 0, 4, 2}));
    SortRecords(ds, 1, false, rows);
    EXPECT_EQ(rows, (std::vector<int>{2, 4, 0, 1, 3}));
}

TEST(IncrementalSearch, FindsFromTheStartRowAndWraps) {
    const ClientDataSet& ds = *Lines();
    std::vector<int> rows = AllOf(ds);
    EXPECT_EQ(FindIncremental(ds, 0, CellKind::Text, rows, 0, QStringLiteral("bo")), 0);
    // The search starts at the given row, so from row 1 the next BOSCH is row 2.
    EXPECT_EQ(FindIncremental(ds, 0, CellKind::Text, rows, 1, QStringLiteral("bo")), 2);
    // From row 3, rows 3 and 4 do not match, so the search wraps round to row 0. Case is ignored.
    EXPECT_EQ(FindIncremental(ds, 0, CellKind::Text, rows, 3, QStringLiteral("BOS")), 0);
    EXPECT_EQ(FindIncremental(ds, 0, CellKind::Text, rows, 0, QStringLiteral("ç")), 4);
    // Amounts are matched against their formatted text, so "4,2" finds "4,25".
    EXPECT_EQ(FindIncremental(ds, 1, CellKind::Amount, rows, 0, QStringLiteral("4,2")), 4);
    EXPECT_EQ(FindIncremental(ds, 0, CellKind::Text, rows, 0, QStringLiteral("xyz")), -1);
}

TEST(Grouping, GroupsInValueOrderKeepingRowOrder) {
    const ClientDataSet& ds = *Lines();
    // The records are given in reverse order. Groups come in DURUM code order (0, 1, 3, 5), and
    // each group keeps its records in input order, so "Var" holds 3 and then 0.
    std::vector<RecordGroup> groups = GroupRecords(ds, 2, CellKind::StockStatus, {4, 3, 2, 1, 0});
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].text, QStringLiteral("Yok"));
    EXPECT_EQ(groups[1].text, QStringLiteral("Var"));
    EXPECT_EQ(groups[1].records, (std::vector<int>{3, 0}));
    EXPECT_EQ(groups[3].text, QStringLiteral("Tedarik Sürecinde"));
}

TEST(ExportFileName, GetsTheXlsExtension) {
    struct Case {
        const char* chosen;
        const char* expected;
    };
    // Only the last path part's extension is replaced. A dotted directory such as v1.2 is left
    // alone, and a name that starts with a dot gets ".xls" appended.
    const Case cases[] = {
        {"/tmp/sepet.xlsx", "/tmp/sepet.xls"},      {"/tmp/sepet", "/tmp/sepet.xls"},
        {"/tmp/sepet.xls", "/tmp/sepet.xls"},       {"/tmp/sepet.csv", "/tmp/sepet.xls"},
        {"/tmp/v1.2/sepet", "/tmp/v1.2/sepet.xls"}, {"C:\\Belgeler\\liste.txt", "C:\\Belgeler\\liste.xls"},
        {"/tmp/.gizli", "/tmp/.gizli.xls"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XlsFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.expected)) << c.chosen;
    }
}

} // namespace
