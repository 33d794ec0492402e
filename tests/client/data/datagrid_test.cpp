/*
 * Exercises DataGrid against the basket column table and the four-row packet from BasketPacket.
 * Each fixture test creates the shared app, sets the columns, sizes the grid, loads the packet
 * into a ClientDataSet, runs SayiFormatla on it and only then attaches the dataset. Results are
 * read through the grid's own queries, such as CellText, FooterText and ShownRecords. Where input
 * handling matters, the test shows the grid and drives it with QTest mouse and key events. Record
 * indices are the packet rows 0 to 3, whose SIRANO values are 11 to 14.
 */
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridheader.h"
#include "tests/client/data/data_testutil.h"

#include <QBuffer>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The basket grid's columns, shortened.
const GridColumnDef kBasketColumns[] = {
    {"Seç", "SEC", ColumnShow::VisibleFixed, 1, CellKind::Tick},
    {"Sipariş Tarihi", "VERILISTARIHI", ColumnShow::Visible, 1, CellKind::Date},
    {nullptr, "SIRANO", ColumnShow::HiddenFixed, 0, CellKind::Number},
    {"Sipariş No", "SIPARISNO", ColumnShow::Hidden, 0, CellKind::Number},
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::WrappedText},
    {"Stok Açıklama", "STOKADI", ColumnShow::Visible, 3, CellKind::WrappedText},
    {"Miktar", "MIKTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Net Tutar", "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Veren", "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {"Durum", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
    {"Fiyat Bilgisi", nullptr, ColumnShow::HiddenFixed, 2, CellKind::Drawn},
};

// These rows supply the worked numbers the tests check: MIKTAR 2, 4, 1, 3 (sum 10), NETTUTAR
// 100.5, 50, 1200, 10.25 (sum 1360.75), VEREN Ayşe, Mehmet, Ayşe, Ömer and DURUM 1, 0, 3, 1. The
// packet's column order differs from kBasketColumns, so the expected texts hold only if cells are
// matched by field name rather than by position.
DataPacket BasketPacket() {
    return MakePacket({{"SIRANO", FieldType::Integer},
                       {"SEC", FieldType::Integer},
                       {"VERILISTARIHI", FieldType::Date},
                       {"SIPARISNO", FieldType::Integer},
                       {"BARKOD", FieldType::String},
                       {"STOKADI", FieldType::String},
                       {"MIKTAR", FieldType::Float},
                       {"NETTUTAR", FieldType::Float},
                       {"VEREN", FieldType::String},
                       {"DURUM", FieldType::Integer}},
                      {{"11", "1", "2024-01-05", "501", "A-1", "FİLTRE", "2", "100.5", "Ayşe", "1"},
                       {"12", "0", "2024-01-06", "502", "B-2", "BUJİ", "4", "50", "Mehmet", "0"},
                       {"13", "1", "2024-01-07", "503", "C-3", "YAĞ", "1", "1200", "Ayşe", "3"},
                       {"14", "0", "2024-01-07", "504", "D-4", "KAYIŞ", "3", "10.25", "Ömer", "1"}});
}

class DataGridTest : public ::testing::Test {
protected:
    // The application must exist before the first widget is created. The dataset is loaded and
    // passed through SayiFormatla before SetDataSet, so the grid first sees the data in that
    // state.
    void SetUp() override {
        DataTestApp();
        grid = std::make_unique<DataGrid>();
        grid->SetColumns(kBasketColumns);
        grid->resize(900, 400);
        ds.LoadPacket(BasketPacket());
        SayiFormatla(ds);
        grid->SetDataSet(&ds);
    }
    // Maps a field name to its grid column index, so the tests do not depend on positions in
    // kBasketColumns.
    int Col(const char* field) const { return grid->ColumnByField(QString::fromUtf8(field)); }

    // ds is declared before grid, so it is destroyed after the grid that points to it, because
    // members are destroyed in reverse order.
    ClientDataSet ds;
    std::unique_ptr<DataGrid> grid;
};

// kBasketColumns has 11 entries. The visible list leaves out SIRANO (2), SIPARISNO (3) and Fiyat
// Bilgisi (10). Fiyat Bilgisi has no field, so it can only be found by caption.
TEST_F(DataGridTest, ColumnsFromTheTable) {
    EXPECT_EQ(grid->ColumnCount(), 11);
    EXPECT_EQ(grid->ColumnCaption(Col("SIRANO")), QStringLiteral("SIRANO")); // no caption: field name
    EXPECT_TRUE(grid->ColumnVisible(Col("SEC")));
    EXPECT_FALSE(grid->ColumnVisible(Col("SIPARISNO")));
    EXPECT_EQ(grid->VisibleColumns(), (std::vector<int>{0, 1, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(grid->ColumnByCaption(QStringLiteral("Fiyat Bilgisi")), 10);
}

TEST_F(DataGridTest, ChooserListsOnlyOfferedColumns) {
    // Hidden-and-fixed (SIRANO, Fiyat Bilgisi) and visible-and-fixed (Seç) are not offered.
    EXPECT_EQ(
        grid->ChooserCaptions(),
        (QStringList{QStringLiteral("Sipariş Tarihi"), QStringLiteral("Sipariş No"), QStringLiteral("Barkod"),
                     QStringLiteral("Stok Açıklama"), QStringLiteral("Miktar"), QStringLiteral("Net Tutar"),
                     QStringLiteral("Veren"), QStringLiteral("Durum")}));
    // A customer-type rule: "Durum" hidden and no longer offered.
    grid->SetColumnVisible(Col("DURUM"), false);
    // Being offered is separate from being visible. The rule both hides the column and withdraws
    // it from the chooser.
    grid->SetColumnOffered(Col("DURUM"), false);
    EXPECT_FALSE(grid->ChooserCaptions().contains(QStringLiteral("Durum")));
}

// The tick column shows the raw 0 or 1 text and a check state, yet the model marks it neither
// editable nor user-checkable. A change posted through the dataset must reach the grid without a
// reload.
TEST_F(DataGridTest, TickColumnReadsZeroOrOne) {
    int sec = Col("SEC");
    QStringList ticks;
    for (int r : grid->ShownRecords()) {
        ticks << grid->CellText(r, sec);
    }
    EXPECT_EQ(ticks, (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
                                  QStringLiteral("0")}));
    QModelIndex first = grid->Model()->IndexOfRecord(0, sec);
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(first.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(first.flags() & Qt::ItemIsUserCheckable);
    // A posted change of the tick shows at once.
    ds.Locate(QStringLiteral("SIRANO"), 12);
    ds.Edit();
    ds.FieldByName(QStringLiteral("SEC")).SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(grid->CellText(1, sec), QStringLiteral("1"));
}

TEST_F(DataGridTest, IconCellsDescribeThemselves) {
    // Record 2 has DURUM 3, whose tooltip word is "Yolda". Record 1 has DURUM 0, whose text is
    // "Yok".
    QModelIndex index = grid->Model()->IndexOfRecord(2, Col("DURUM"));
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), QStringLiteral("Yolda"));
    EXPECT_EQ(grid->CellText(1, Col("DURUM")), QStringLiteral("Yok"));
}

TEST_F(DataGridTest, FooterCountSumAverage) {
    // The footer stays hidden until at least one column has a summary.
    EXPECT_FALSE(grid->FooterVisible());
    grid->SetFooterSummary(Col("VERILISTARIHI"), SummaryKind::Count);
    grid->SetFooterSummary(Col("MIKTAR"), SummaryKind::Sum);
    grid->SetFooterSummary(Col("NETTUTAR"), SummaryKind::Average);
    EXPECT_TRUE(grid->FooterVisible());
    EXPECT_EQ(grid->FooterText(Col("VERILISTARIHI")), QStringLiteral("4"));
    // The sum is 2 + 4 + 1 + 3 = 10, shown with two decimals and a decimal comma.
    EXPECT_EQ(grid->FooterText(Col("MIKTAR")), QStringLiteral("10,00"));
    EXPECT_EQ(grid->FooterText(Col("NETTUTAR")), QStringLiteral("340,19")); // 1360.75 / 4
    // A column without a summary gets an empty footer text.
    EXPECT_EQ(grid->FooterText(Col("BARKOD")), QString());
    // The footer follows a filter.
    grid->SetColumnFilter(Col("VEREN"), {QStringLiteral("Ayşe")});
    // Filtering on Ayşe leaves records 0 and 2, so the count is 2 and the average is (100.5 +
    // 1200) / 2 = 650.25.
    EXPECT_EQ(grid->FooterText(Col("VERILISTARIHI")), QStringLiteral("2"));
    EXPECT_EQ(grid->FooterText(Col("NETTUTAR")), QStringLiteral("650,25"));
}

TEST_F(DataGridTest, HeaderFilterAndClearingIt) {
    int veren = Col("VEREN");
    // Each distinct VEREN value appears once, in sorted order.
    EXPECT_EQ(grid->FilterValues(veren),
              (QStringList{QStringLiteral("Ayşe"), QStringLiteral("Mehmet"), QStringLiteral("Ömer")}));
    grid->SetColumnFilter(veren, {QStringLiteral("Ayşe"), QStringLiteral("Ömer")});
    EXPECT_TRUE(grid->IsFiltered());
    // Mehmet's record 1 is dropped.
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{0, 2, 3}));
    // Another column's value list only offers what the first filter left.
    grid->SetColumnFilter(Col("DURUM"), {QStringLiteral("Var")});
    // "Var" is DURUM 1. Of records 0, 2 and 3, record 2 has DURUM 3, which leaves 0 and 3.
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{0, 3}));
    // DURUM's list is built from the rows the other filters leave (records 0, 2, 3 with DURUM 1,
    // 3, 1), ignoring its own filter, so "Yolda" is still offered.
    EXPECT_EQ(grid->FilterValues(Col("DURUM")),
              (QStringList{QStringLiteral("Var"), QStringLiteral("Yolda")}));
    // A reload keeps the filters; clearing them in code shows every row again.
    ds.LoadPacket(BasketPacket());
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{0, 3}));
    // Only ClearFilters removes the filters that survived the reload.
    grid->ClearFilters();
    EXPECT_FALSE(grid->IsFiltered());
    EXPECT_EQ(grid->ShownRecordCount(), 4);
}

TEST_F(DataGridTest, FilterButtonOpensTheValueList) {
    grid->show();
    GridHeader* header = grid->Header();
    int veren = Col("VEREN");
    QRect button = header->FilterButtonRect(veren);
    ASSERT_FALSE(button.isEmpty());
    // The click goes to the centre of the VEREN filter button in the header viewport. The popup is
    // then found as a child of the grid by its object name.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
    auto* popup = grid->findChild<FilterPopup*>(QStringLiteral("filterPopup"));
    ASSERT_NE(popup, nullptr);
    // No filter is set yet, so all three distinct VEREN values start ticked.
    EXPECT_TRUE(popup->AllTicked());
    EXPECT_EQ(popup->Ticked().size(), 3);
    popup->close();
    // SEC is visible and fixed, yet it still has a filter button.
    EXPECT_TRUE(header->FilterButtonRect(Col("SEC")).isValid());
    EXPECT_TRUE(header->FilterButtonRect(10).isEmpty()); // drawn column, hidden
}

TEST_F(DataGridTest, GroupingWithGroupFooters) {
    // The summaries are set before grouping, and each group's footer uses them.
    grid->SetGroupSummary(Col("NETTUTAR"), SummaryKind::Sum);
    grid->SetGroupSummary(Col("VERILISTARIHI"), SummaryKind::Count);
    grid->GroupByColumn(Col("VEREN"));
    // Groups follow the sorted VEREN values: Ayşe, Mehmet, Ömer.
    ASSERT_EQ(grid->GroupCount(), 3);
    EXPECT_EQ(grid->GroupText(0), QStringLiteral("Ayşe"));
    EXPECT_EQ(grid->GroupText(2), QStringLiteral("Ömer"));
    EXPECT_EQ(grid->GroupRecordCount(0), 2);
    // Ayşe's records 0 and 2 give 100.5 + 1200 = 1300.5, shown with a dot as thousands separator.
    EXPECT_EQ(grid->GroupFooterText(0, Col("NETTUTAR")), QStringLiteral("1.300,50"));
    EXPECT_EQ(grid->GroupFooterText(0, Col("VERILISTARIHI")), QStringLiteral("2"));
    EXPECT_EQ(grid->GroupFooterText(1, Col("NETTUTAR")), QStringLiteral("50,00"));
    // Each group: its records and one footer row.
    GridModel* model = grid->Model();
    // In the model each group is a top-level row. Its records are children, followed by one footer
    // row, so Ayşe has 2 + 1 = 3 child rows, with the footer at child 2.
    QModelIndex ayse = model->index(0, 0);
    EXPECT_EQ(model->rowCount(ayse), 3);
    EXPECT_EQ(model->RowTypeAt(model->index(2, 0, ayse)), GridModel::RowType::GroupFooter);
    EXPECT_EQ(model->index(2, Col("NETTUTAR"), ayse).data().toString(), QStringLiteral("1.300,50"));
    // Collapsed and expanded in code; the shown records are all rows, groups expanded.
    EXPECT_FALSE(grid->GroupExpanded(0));
    grid->ExpandAllGroups();
    EXPECT_TRUE(grid->GroupExpanded(1));
    grid->CollapseAllGroups();
    EXPECT_FALSE(grid->GroupExpanded(1));
    grid->SetGroupExpanded(2, true);
    EXPECT_TRUE(grid->GroupExpanded(2));
    // A refilter keeps the expanded groups open.
    grid->SetColumnFilter(Col("DURUM"), {QStringLiteral("Var"), QStringLiteral("Yok")});
    EXPECT_EQ(grid->GroupCount(), 3);
    EXPECT_TRUE(grid->GroupExpanded(2));
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{0, 1, 3}));
    // A column of -1 removes the grouping.
    grid->GroupByColumn(-1);
    EXPECT_EQ(grid->GroupCount(), 0);
}

TEST_F(DataGridTest, WeightWidthRule) {
    // Visible weights: 1 + 1 + 2 + 3 + 1 + 1 + 1 + 1 = 11; (900 - 30) / 11 = 79.
    grid->ApplyWeightWidths(900);
    // STOKADI has weight 3, so its width is 3 × 79 = 237. BARKOD has weight 2, so its width is
    // 158.
    EXPECT_EQ(grid->ColumnWidth(Col("STOKADI")), 237);
    EXPECT_EQ(grid->ColumnWidth(Col("BARKOD")), 158);
    EXPECT_EQ(grid->ColumnWidth(Col("SEC")), 79);
    grid->resize(1830, 400);
    // Without an argument, the grid's current width is used: (1830 − 30) / 11 = 163 per weight
    // unit.
    grid->ApplyWeightWidths();
    EXPECT_EQ(grid->ColumnWidth(Col("STOKADI")), 3 * ((1830 - 30) / 11));
    // An explicit width replaces the weight-derived one.
    grid->SetColumnWidth(Col("BARKOD"), 80);
    EXPECT_EQ(grid->ColumnWidth(Col("BARKOD")), 80);
}

// This test uses its own grid with the stock list columns and no dataset, so only the column
// definitions drive the widths.
TEST(DataGridWidths, StockListWideLayoutOfCustomerType3) {
    DataTestApp();
    // The stock list's columns; the wide layout shows the four price columns and hides "Fiyat Bilgisi".
    static const GridColumnDef kStock[] = {
        {"Depo1", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
        {"Depo2", "DEPO2", ColumnShow::Visible, 1, CellKind::Depo2},
        {"Oem1", "OEM1", ColumnShow::Hidden, 2, CellKind::WrappedText},
        {"Oem2", "OEM2", ColumnShow::Hidden, 2, CellKind::WrappedText},
        {"Oem3", "OEM3", ColumnShow::Hidden, 2, CellKind::WrappedText},
        {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::WrappedText},
        {"Açıklama", "ADI", ColumnShow::Visible, 3, CellKind::WrappedText},
        {"Oem4", "OEM4", ColumnShow::Hidden, 2, CellKind::WrappedText},
        {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
        {"Finish Kod", "FINISHKOD", ColumnShow::Hidden, 2, CellKind::Text},
        {"Üretici Kod", "URETICIKODU", ColumnShow::Hidden, 2, CellKind::Text},
        {"Resim", "RESIM", ColumnShow::Visible, 1, CellKind::PictureIcon},
        {nullptr, "BARKOD_BARKODNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
        {"Diğer Adı", "DIGERADI", ColumnShow::Hidden, 3, CellKind::Text},
        {nullptr, "DPKOD", ColumnShow::HiddenFixed, 2, CellKind::Text},
        {"Oem No", "OEMNO", ColumnShow::Hidden, 2, CellKind::Text},
        {"Birim", "BIRIM", ColumnShow::Hidden, 1, CellKind::Text},
        {"Marka", "MARKA", ColumnShow::Visible, 2, CellKind::Text},
        {"Model", "MODEL", ColumnShow::Visible, 2, CellKind::Text},
        {"Ana Grup", "ANAGRUP", ColumnShow::Hidden, 2, CellKind::Text},
        {"Özel Kod", "OZELKOD", ColumnShow::Visible, 2, CellKind::Text},
        {nullptr, "KALAN", ColumnShow::HiddenFixed, 1, CellKind::Number},
        {nullptr, "PKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
        {nullptr, "KDV", ColumnShow::Hidden, 1, CellKind::Number},
        {nullptr, "ALINANSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
        {nullptr, "VERILENSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
        {"Liste Fiyatı", "LISTEFIYAT1", ColumnShow::Visible, 2, CellKind::Amount},
        {"Kampanyalı Fiyat", "KAMPFIYAT", ColumnShow::Visible, 2, CellKind::Amount},
        {"Liste Fiyatı", "FIYAT", ColumnShow::Hidden, 2, CellKind::Amount},
        {"Yeni", "Y", ColumnShow::Visible, 1, CellKind::YesNo},
        {"Kampanyalı", "K", ColumnShow::Visible, 1, CellKind::YesNo},
        {"İndirim Oran", "INDIRIMYAZI", ColumnShow::Visible, 2, CellKind::CentredText},
        {"Net Fiyatı", "NETFIYAT", ColumnShow::Visible, 2, CellKind::Amount},
        {"KDV Dahil Fiyat", "KDVDAHIL", ColumnShow::Visible, 3, CellKind::Amount},
        {"Fiyat Bilgisi", nullptr, ColumnShow::Hidden, 2, CellKind::Drawn},
    };
    DataGrid stock;
    stock.SetColumns(kStock);
    std::vector<int> visible = stock.VisibleColumns();
    // 15 of the 35 definitions are Visible.
    ASSERT_EQ(visible.size(), 15u);
    int weights = 0;
    for (int c : visible) {
        weights += stock.ColumnWeight(c);
    }
    EXPECT_EQ(weights, 27);
    // (1830 − 30) / 27 = 66.67, truncated to 66. Açıklama and KDVDAHIL have weight 3 (198 each),
    // and DURUM has weight 1 (66).
    stock.ApplyWeightWidths(1830);
    EXPECT_EQ(stock.ColumnWidth(stock.ColumnByCaption(QStringLiteral("Açıklama"))), 198);
    EXPECT_EQ(stock.ColumnWidth(stock.ColumnByField(QStringLiteral("DURUM"))), 66);
    EXPECT_EQ(stock.ColumnWidth(stock.ColumnByField(QStringLiteral("KDVDAHIL"))), 198);
    // The seven HiddenFixed entries (STOK_STOKNO, BARKOD_BARKODNO, DPKOD, KALAN, PKOD,
    // ALINANSIPARIS, VERILENSIPARIS) are the ones left out.
    EXPECT_EQ(stock.ChooserCaptions().size(), 28); // 35 columns less the 7 not customisable
}

TEST_F(DataGridTest, EveryIconIsOurOwn24PixelArtwork) {
    const char* names[] = {"durum0",   "durum1",   "durum2", "durum3", "durum4", "durum5",
                           "depo_var", "depo_yok", "resim",  "evet",   "hayir"};
    // Each icon loaded through GridIcon must be 24 by 24 with more than 40 pixels of non-zero
    // alpha, so an empty or failed load fails the test.
    for (const char* name : names) {
        QImage icon = GridIcon(QStringLiteral(":/icons/grid/%1.svg").arg(QString::fromLatin1(name)));
        ASSERT_EQ(icon.size(), QSize(24, 24)) << name;
        int painted = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                painted += qAlpha(icon.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(painted, 40) << name;
    }
}

TEST_F(DataGridTest, BestFitFitsTheContent) {
    // The column is first narrowed to 5 pixels. BestFit must then widen it to at least the width
    // of "KAYIŞ" while keeping it at or under 600.
    grid->SetColumnWidth(Col("STOKADI"), 5);
    grid->BestFit();
    int width = grid->ColumnWidth(Col("STOKADI"));
    QFontMetrics metrics(grid->View()->font());
    EXPECT_GE(width, metrics.horizontalAdvance(QStringLiteral("KAYIŞ")));
    EXPECT_LE(width, 600);
}

TEST_F(DataGridTest, HooksHandOverFocusedRowAndColumnAndSkipAnEmptyGrid) {
    grid->show();
    int calls = 0;
    int gotRecord = -1;
    int gotColumn = -1;
    grid->SetDoubleClickHook([&](int record, int column) {
        ++calls;
        gotRecord = record;
        gotColumn = column;
    });
    // With row select off, the test can check which column the clicked cell made the focused one.
    grid->SetRowSelect(false);
    QModelIndex cell = grid->Model()->IndexOfRecord(2, Col("SEC"));
    QRect rect = grid->View()->visualRect(cell);
    // The single click focuses record 2. The double-click then fires the hook exactly once, with
    // that record and the SEC column.
    QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(grid->View()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotRecord, 2);
    EXPECT_EQ(gotColumn, Col("SEC"));
    EXPECT_EQ(grid->FocusedColumnField(), QStringLiteral("SEC"));
    EXPECT_EQ(ds.RecordIndex(), 2); // the dataset follows the focused row
    EXPECT_EQ(ds.FieldByName(QStringLiteral("SIRANO")).AsInteger(), 13);

    int popups = 0;
    grid->SetPopupHook([&](int, int, const QPoint&) { ++popups; });
    // After EmptyDataSet no record is focused. A double-click and a context menu at a point in the
    // viewport must then reach neither hook, so calls stays 1 and popups stays 0.
    ds.EmptyDataSet();
    EXPECT_EQ(grid->FocusedRecord(), -1);
    QTest::mouseDClick(grid->View()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(20, 10), QPoint(20, 10));
    QCoreApplication::sendEvent(grid->View()->viewport(), &menuEvent);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(popups, 0);
}

TEST_F(DataGridTest, DetachShowsNothingAndAttachRebuildsOnceAfterTheBatch) {
    QSignalSpy rebuilt(grid->Model(), &GridModel::Rebuilt);
    // While disabled, detached and inside an update batch, the grid shows no records and no focus.
    grid->setEnabled(false);
    grid->Detach();
    grid->BeginUpdate();
    EXPECT_EQ(grid->ShownRecordCount(), 0);
    EXPECT_EQ(grid->FocusedRecord(), -1);
    int before = static_cast<int>(rebuilt.count());
    // The worker refills the dataset with notifications suspended.
    ds.DisableControls();
    ds.LoadPacket(MakePacket({{"SEC", FieldType::Integer}, {"VEREN", FieldType::String}}, {{"0", "Zeynep"}}));
    SayiFormatla(ds);
    ds.EnableControls();
    // Neither EnableControls nor Attach rebuilds the model.
    EXPECT_EQ(rebuilt.count(), before);
    grid->Attach();
    EXPECT_EQ(rebuilt.count(), before);
    grid->EndUpdate();
    grid->setEnabled(true);
    // EndUpdate rebuilds the model exactly once for the whole batch.
    EXPECT_EQ(rebuilt.count(), before + 1);
    EXPECT_EQ(grid->ShownRecordCount(), 1);
    EXPECT_EQ(grid->CellText(0, Col("VEREN")), QStringLiteral("Zeynep"));
    EXPECT_EQ(grid->CellText(0, Col("BARKOD")), QString()); // a column the packet lacks shows nothing
    // After the rebuild, the first record is focused.
    EXPECT_EQ(grid->FocusedRecord(), 0);
}

TEST_F(DataGridTest, IncrementalSearchByTypingInTheFocusedColumn) {
    grid->show();
    grid->SetFocusedRecord(0);
    grid->SetFocusedColumn(Col("STOKADI"));
    // "ka" is matched against the focused STOKADI column, ignoring case, starting from record 0.
    // KAYIŞ at record 3 is the first match.
    QTest::keyClicks(grid->View(), QStringLiteral("ka"));
    EXPECT_EQ(grid->FocusedRecord(), 3);
    EXPECT_EQ(grid->SearchText(), QStringLiteral("ka"));
    // "kaz" matches nothing, so the focus and the search text stay at the last match.
    QTest::keyClick(grid->View(), Qt::Key_Z);
    EXPECT_EQ(grid->FocusedRecord(), 3);
    EXPECT_EQ(grid->SearchText(), QStringLiteral("ka"));
    QTest::keyClick(grid->View(), Qt::Key_Escape);
    EXPECT_EQ(grid->SearchText(), QString());
    // A search made in code returns true on a match. YAĞ is record 2.
    EXPECT_TRUE(grid->IncrementalSearch(QStringLiteral("yağ")));
    EXPECT_EQ(grid->FocusedRecord(), 2);
    grid->SetIncrementalSearch(false);
    // With search switched off, "b", which would match BUJİ at record 1, leaves the focus on
    // record 2.
    QTest::keyClicks(grid->View(), QStringLiteral("b"));
    EXPECT_EQ(grid->FocusedRecord(), 2);
}

TEST_F(DataGridTest, SortingByHeaderClickOnlyWhenEnabled) {
    grid->show();
    int miktar = Col("MIKTAR");
    // The point is 5 pixels inside the MIKTAR header section.
    QPoint inHeader(grid->Header()->sectionViewportPosition(miktar) + 5, 5);
    grid->SetSortingEnabled(false); // as the account statement has it
    QTest::mouseClick(grid->Header()->viewport(), Qt::LeftButton, {}, inHeader);
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{0, 1, 2, 3}));
    grid->SetSortingEnabled(true);
    QTest::mouseClick(grid->Header()->viewport(), Qt::LeftButton, {}, inHeader);
    // Ascending MIKTAR values 1, 2, 3, 4 give records 2, 0, 3, 1. The second click reverses the
    // order.
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{2, 0, 3, 1}));
    QTest::mouseClick(grid->Header()->viewport(), Qt::LeftButton, {}, inHeader);
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{1, 3, 0, 2}));
    grid->SetSortingEnabled(false);
    // Switching sorting off returns the rows to record order.
    EXPECT_EQ(grid->ShownRecords(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(DataGridTest, LookAndDrawnCells) {
    grid->SetRowHeight(60);
    grid->SetHeaderHeight(40);
    grid->SetEvenRowsGrey(false);
    // Column 10 (Fiyat Bilgisi, HiddenFixed) is made visible so the painter callback draws it. The
    // callback records each cell's DrawnCellState.
    grid->SetColumnVisible(10, true);
    grid->ApplyWeightWidths();
    std::vector<DrawnCellState> drawn;
    grid->SetCellPainter(10, [&](QPainter& painter, const QRect& rect, const DrawnCellState& state) {
        drawn.push_back(state);
        painter.drawText(rect, QStringLiteral("x"));
    });
    grid->show();
    // Focusing record 1 makes it the selected row.
    grid->SetFocusedRecord(1);
    QImage image(grid->size(), QImage::Format_ARGB32);
    grid->render(&image);
    EXPECT_EQ(grid->Header()->height(), 40);
    EXPECT_EQ(grid->View()->visualRect(grid->Model()->IndexOfRecord(0, 1)).height(), 60);
    ASSERT_GE(drawn.size(), 4u);
    for (const DrawnCellState& s : drawn) {
        bool even = s.record % 2 == 0;
        EXPECT_EQ(s.greyRow, !even) << s.record; // even rows white, odd grey here
        EXPECT_EQ(s.selected, s.record == 1);
        // The selected row is light blue, grey rows are light grey and the others are white.
        QColor expected =
            s.selected ? QColor(210, 240, 249) : (s.greyRow ? QColor(239, 239, 239) : QColor(Qt::white));
        EXPECT_EQ(s.background, expected);
    }
    // The header cell is red.
    QPoint headerPoint(grid->Header()->sectionViewportPosition(1) + 3, 3);
    // The header point is mapped into grid coordinates because the image is rendered from the
    // whole grid.
    EXPECT_EQ(QColor(image.pixel(grid->Header()->mapTo(grid.get(), headerPoint))), QColor(255, 0, 0));
}

TEST_F(DataGridTest, PictureCellShowsTheBytesAsImage) {
    static const GridColumnDef kAnnouncement[] = {
        {nullptr, "RESIM", ColumnShow::Visible, 1, CellKind::Image},
        {nullptr, "BASLIK", ColumnShow::Hidden, 1, CellKind::Text},
    };
    // A solid blue 32 by 16 picture is stored as PNG bytes in a Blob column. The test then checks
    // that the centre of the rendered cell is blue.
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    DataPacket packet({{"RESIM", FieldType::Blob}, {"BASLIK", FieldType::String}});
    packet.AppendRow();
    // The explicit length keeps the whole byte array even if it contains zero bytes.
    packet.SetString(0, 0, std::string_view(png.constData(), static_cast<size_t>(png.size())));
    packet.AppendRow(); // an announcement without a picture still gets a row
    ClientDataSet pictures;
    pictures.LoadPacket(std::move(packet));
    DataGrid announcements;
    announcements.SetColumns(kAnnouncement);
    announcements.SetHeaderVisible(false);
    announcements.SetRowHeight(100);
    announcements.SetDataSet(&pictures);
    announcements.resize(300, 250);
    announcements.SetColumnWidth(0, 200);
    announcements.show();
    QImage image(announcements.size(), QImage::Format_ARGB32);
    announcements.render(&image);
    QRect cell = announcements.View()->visualRect(announcements.Model()->IndexOfRecord(0, 0));
    // visualRect is in viewport coordinates, so the point is mapped to the grid widget before
    // reading the rendered image.
    QPoint centre = announcements.View()->viewport()->mapTo(&announcements, cell.center());
    EXPECT_EQ(QColor(image.pixel(centre)), QColor(0, 0, 255));
    // The second record has a null picture and still counts as a shown row.
    EXPECT_EQ(announcements.ShownRecordCount(), 2);
}

} // namespace
