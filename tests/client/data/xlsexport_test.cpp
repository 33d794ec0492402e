/*
 * Exports a data grid to .xls and reads the file back with Python's xlrd in a child process,
 * comparing each cell's kind and value, and the column widths, as JSON. The fixture loads three
 * records into a ClientDataSet and binds them to a DataGrid with fixed column definitions. It also
 * replaces the save dialog with a chooser that records what it was asked and returns the answer
 * each test sets. The tests cover filters, sort order, expanded groups with footers, a round trip
 * through an office converter, the suggested file name, cancelling, write failures, and the xls
 * writer's long strings, large workbooks and UTF-16 conversion.
 */
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/data/xlswriter.h"
#include "tests/client/data/data_testutil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Debian's interpreter, which has python3-xlrd (another python3 may come first on the PATH).
const char* kPython = "/usr/bin/python3";

// Reads every sheet back with xlrd: per cell [kind, value]; dates as [y, m, d, h, mi, s].
const char* kReadScript = R"(
import sys, json, xlrd
full = sys.argv[2] == "full"
book = xlrd.open_workbook(sys.argv[1], formatting_info=full)
out = []
for sh in book.sheets():
    rows = []
    limit = sh.nrows if full else min(sh.nrows, 3)
    for r in list(range(limit)) + ([sh.nrows - 1] if not full and sh.nrows > 3 else []):
        row = []
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_DATE:
                row.append(["date", list(xlrd.xldate_as_tuple(cell.value, book.datemode))])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                row.append(["number", cell.value])
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                row.append(["text", cell.value])
            else:
                row.append(["empty", None])
        rows.append(row)
    widths = []
    if full:
        widths = [sh.colinfo_map[c].width if c in sh.colinfo_map else 0 for c in range(sh.ncols)]
    out.append({"name": sh.name, "nrows": sh.nrows, "rows": rows, "widths": widths})
print(json.dumps(out))
)";

// Both checks are needed: the interpreter file must exist and "import xlrd" must succeed.
// QProcess::execute returns the exit code, so a missing module gives non-zero and the fixture
// skips.
bool XlrdAvailable() {
    return QFile::exists(QString::fromLatin1(kPython)) &&
           QProcess::execute(QString::fromLatin1(kPython),
                             {QStringLiteral("-c"), QStringLiteral("import xlrd")}) == 0;
}

// Passes the file path and either "full" or "summary" to the script. Summary reads only the first
// three rows plus the last one, skips formatting info and leaves widths empty, so the 65,536-row
// sheet is not read in full. Output that is not JSON yields an empty array, which later size
// checks catch.
QJsonArray ReadBack(const QString& path, bool full = true) {
    QProcess python;
    python.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QString::fromUtf8(kReadScript), path,
                                                full ? QStringLiteral("full") : QStringLiteral("summary")});
    // waitForFinished counts milliseconds, so the child gets five minutes.
    EXPECT_TRUE(python.waitForFinished(300000));
    QByteArray err = python.readAllStandardError();
    // The child's stderr is attached so an xlrd traceback shows in the failure.
    EXPECT_EQ(python.exitCode(), 0) << err.toStdString();
    QJsonDocument doc = QJsonDocument::fromJson(python.readAllStandardOutput());
    return doc.array();
}

// These builders make the same [kind, value] pairs the script prints, so expectations compare
// directly with the parsed JSON.
QJsonArray Text(const char* utf8) {
    return QJsonArray{QStringLiteral("text"), QString::fromUtf8(utf8)};
}
QJsonArray Number(double v) {
    return QJsonArray{QStringLiteral("number"), v};
}
// The grid's Date fields carry no time, so hour, minute and second are expected to be zero.
QJsonArray Date(int y, int m, int d) {
    return QJsonArray{QStringLiteral("date"), QJsonArray{y, m, d, 0, 0, 0}};
}
QJsonArray Empty() {
    return QJsonArray{QStringLiteral("empty"), QJsonValue()};
}

// Columns in grid order. SIRANO has no caption and is hidden-fixed, so it never reaches the
// export. STOKADI gets 3 where the others get 1, which is what makes its exported width the larger
// one in CellsReadBackByXlrd.
const GridColumnDef kColumns[] = {
    {"Seç", "SEC", ColumnShow::VisibleFixed, 1, CellKind::Tick},
    {"Sipariş Tarihi", "TARIH", ColumnShow::Visible, 1, CellKind::Date},
    {nullptr, "SIRANO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Stok Açıklama", "STOKADI", ColumnShow::Visible, 3, CellKind::WrappedText},
    {"Miktar", "MIKTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Adet", "ADET", ColumnShow::Visible, 1, CellKind::Number},
    {"Veren", "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {"Durum", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
};

class XlsExportTest : public ::testing::Test {
protected:
    // The fixture holds widgets, so the application must exist before it is built.
    static void SetUpTestSuite() { DataTestApp(); }
    void SetUp() override {
        DataTestApp();
        // The skip comes before anything is loaded. On a machine without xlrd every test of this
        // fixture is skipped, including those that never call ReadBack.
        if (!XlrdAvailable()) {
            GTEST_SKIP() << "python3-xlrd is not installed";
        }
        ASSERT_TRUE(dir.isValid());
        // Two records are complete. The third has an empty date, quantity and count, which the
        // export must write as empty cells. DURUM codes 1, 2 and 5 come out as status texts, and
        // the Turkish letters exercise the text encoding.
        ds.LoadPacket(
            MakePacket({{"SIRANO", FieldType::Integer},
                        {"SEC", FieldType::Integer},
                        {"TARIH", FieldType::Date},
                        {"STOKADI", FieldType::String},
                        {"MIKTAR", FieldType::Float},
                        {"ADET", FieldType::Integer},
                        {"VEREN", FieldType::String},
                        {"DURUM", FieldType::Integer}},
                       {{"1", "1", "2024-02-29", "YAĞ FİLTRESİ ŞÇÖÜĞİı", "1234.5", "3", "Ayşe", "1"},
                        {"2", "0", "2023-12-31", "BUJİ", "0.25", "12", "Ömer", "2"},
                        {"3", "1", "", "KAYIŞ", "", "", "Ayşe", "5"}}));
        SayiFormatla(ds);
        grid.SetColumns(kColumns);
        grid.SetDataSet(&ds);
        // A fixed 1000 by 300 size gives the widths computed next a known base, so the width check
        // can compare the exported widths with the grid's own.
        grid.resize(1000, 300);
        grid.ApplyWeightWidths();
        // The chooser stands in for the save dialog: it records the filter and the proposed name,
        // counts its calls and returns answer. An empty answer acts as a cancelled dialog.
        SetSaveFileChooser([this](QWidget*, const QString& filter, const QString& name) {
            askedFilter = filter;
            proposed = name;
            ++asked;
            return answer;
        });
    }
    // An empty chooser is installed so no later test calls this lambda, which captures a fixture
    // that no longer exists.
    void TearDown() override { SetSaveFileChooser({}); }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    ClientDataSet ds;
    DataGrid grid;
    // The path the fake dialog returns; each test sets it before exporting.
    QString answer;
    QString askedFilter;
    QString proposed;
    // The number of times the dialog was shown.
    int asked = 0;
};

TEST_F(XlsExportTest, CellsReadBackByXlrd) {
    // With VEREN hidden, six columns are exported.
    grid.SetColumnVisible(grid.ColumnByField(QStringLiteral("VEREN")), false);
    // The answer ends in .xlsx, yet the file written is sepet.xls and no .xlsx appears, so the
    // export replaces the extension.
    answer = Path("sepet.xlsx");
    QString written = ExportGridToExcel(grid);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedFilter, QStringLiteral("Excel (*.xls*)"));
    EXPECT_EQ(written, Path("sepet.xls"));
    EXPECT_TRUE(QFile::exists(Path("sepet.xls")));
    EXPECT_FALSE(QFile::exists(Path("sepet.xlsx")));

    QJsonArray sheets = ReadBack(written);
    ASSERT_EQ(sheets.size(), 1);
    QJsonArray rows = sheets[0].toObject()[QStringLiteral("rows")].toArray();
    // Seç ticks come back as the numbers 1 and 0, and DURUM codes as status texts. KAYIŞ's empty
    // date, quantity and count are empty cells, not zeros.
    QJsonArray expected = {
        QJsonArray{Text("Seç"), Text("Sipariş Tarihi"), Text("Stok Açıklama"), Text("Miktar"), Text("Adet"),
                   Text("Durum")},
        QJsonArray{Number(1), Date(2024, 2, 29), Text("YAĞ FİLTRESİ ŞÇÖÜĞİı"), Number(1234.5), Number(3),
                   Text("Var")},
        QJsonArray{Number(0), Date(2023, 12, 31), Text("BUJİ"), Number(0.25), Number(12),
                   Text("Telefon Açınız")},
        QJsonArray{Number(1), Empty(), Text("KAYIŞ"), Empty(), Empty(), Text("Tedarik Sürecinde")},
    };
    EXPECT_EQ(rows, expected) << QJsonDocument(rows).toJson().toStdString();

    // Column widths follow the grid's (Excel counts 1/256 of a digit's width, about 7 pixels).
    QJsonArray widths = sheets[0].toObject()[QStringLiteral("widths")].toArray();
    // There are six widths for the six visible columns, because VEREN is hidden and SIRANO is
    // never shown.
    ASSERT_EQ(widths.size(), 6);
    int descriptionPixels = grid.ColumnWidth(grid.ColumnByField(QStringLiteral("STOKADI")));
    // Width units are converted at 256 per digit and about 7 pixels per digit. For example, 8192
    // units give 8192 / 256 × 7 = 224 pixels; the 14-pixel margin allows two digits of rounding.
    EXPECT_NEAR(widths[2].toDouble() / 256.0 * 7.0, descriptionPixels, 14.0);
    EXPECT_GT(widths[2].toDouble(), widths[0].toDouble());
}

// Filtering VEREN to Ayşe keeps records 1 and 3. The ascending STOKADI sort puts KAYIŞ first, so
// the sheet holds the header and these two rows in that order.
TEST_F(XlsExportTest, OnlyTheFilteredRowsInSortOrder) {
    grid.SetColumnFilter(grid.ColumnByField(QStringLiteral("VEREN")), {QStringLiteral("Ayşe")});
    grid.SetSortingEnabled(true);
    grid.SortByColumn(grid.ColumnByField(QStringLiteral("STOKADI")), Qt::AscendingOrder);
    // With no extension given, the export appends .xls.
    answer = Path("liste");
    QString written = ExportGridToExcel(grid);
    EXPECT_EQ(written, Path("liste.xls"));
    QJsonArray rows = ReadBack(written)[0].toObject()[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    // Column 2 is Stok Açıklama here, because all seven visible columns are exported.
    EXPECT_EQ(rows[1].toArray()[2].toArray(), Text("KAYIŞ"));
    EXPECT_EQ(rows[2].toArray()[2].toArray(), Text("YAĞ FİLTRESİ ŞÇÖÜĞİı"));
}

// Groups are collapsed in the grid, yet the export writes every record. Each group gets its
// caption, its rows and a sum footer, and the grid footer comes last.
TEST_F(XlsExportTest, GroupsExpandedWithFooters) {
    int miktar = grid.ColumnByField(QStringLiteral("MIKTAR"));
    grid.SetGroupSummary(miktar, SummaryKind::Sum);
    grid.SetFooterSummary(grid.ColumnByField(QStringLiteral("TARIH")), SummaryKind::Count);
    grid.SetFooterSummary(miktar, SummaryKind::Sum);
    grid.GroupByColumn(grid.ColumnByField(QStringLiteral("VEREN")));
    grid.CollapseAllGroups();
    answer = Path("gruplu.xls");
    QString written = ExportGridToExcel(grid);
    QJsonArray rows = ReadBack(written)[0].toObject()[QStringLiteral("rows")].toArray();
    // Header, group Ayşe (caption, 2 rows, footer), group Ömer (caption, 1 row, footer), grid footer.
    ASSERT_EQ(rows.size(), 1 + 4 + 3 + 1);
    EXPECT_EQ(rows[1].toArray()[0].toArray(), Text("Veren: Ayşe"));
    EXPECT_EQ(rows[2].toArray()[2].toArray(), Text("YAĞ FİLTRESİ ŞÇÖÜĞİı"));
    // Ayşe's footer: MIKTAR sums 1234.5 with KAYIŞ's empty value, giving 1234.5 in column 3.
    EXPECT_EQ(rows[4].toArray()[3].toArray(), Number(1234.5));
    EXPECT_EQ(rows[5].toArray()[0].toArray(), Text("Veren: Ömer"));
    EXPECT_EQ(rows[7].toArray()[3].toArray(), Number(0.25));
    // In the grid footer, the TARIH count is 3 even though KAYIŞ has no date, so the count is of
    // rows. MIKTAR sums to 1234.5 + 0.25 = 1234.75.
    EXPECT_EQ(rows[8].toArray()[1].toArray(), Number(3));
    EXPECT_EQ(rows[8].toArray()[3].toArray(), Number(1234.75));
}

// An office converter found on the PATH turns the export into CSV, which is read back as text as a
// check from a second reader. The test skips when neither executable name is found.
TEST_F(XlsExportTest, LibreOfficeReadsTheExport) {
    QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) {
        office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    }
    if (office.isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed";
    }
    answer = Path("ofis");
    QString written = ExportGridToExcel(grid);
    ASSERT_FALSE(written.isEmpty());
    QProcess convert;
    convert.start(office,
                  {QStringLiteral("--headless"),
                   QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profil")),
                   QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                   QStringLiteral("--outdir"), dir.filePath(QStringLiteral("csv")), written});
    ASSERT_TRUE(convert.waitForFinished(300000));
    // The converter names its output after the input, so ofis.xls becomes csv/ofis.csv. If that
    // file is missing, the converter's stderr is printed.
    QFile csv(dir.filePath(QStringLiteral("csv/ofis.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    QString text = QString::fromUtf8(csv.readAll());
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header plus three records; SkipEmptyParts drops blank lines.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("Seç,Sipariş Tarihi,Stok Açıklama,Miktar,Adet,Veren,Durum")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("YAĞ FİLTRESİ ŞÇÖÜĞİı"))) << lines[1].toStdString();
    // The date and amount are checked as displayed text. The amount may use either separator
    // style, depending on the converter's locale.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("29.02.2024"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("1,234.50")) ||
                lines[1].contains(QStringLiteral("1.234,50")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("Tedarik Sürecinde")));
}

TEST(OnerilenExcelAdiTest, PageAndDay) {
    const QDate gun(2026, 12, 13);
    const struct {
        const char* sayfa;
        const char* ad;
    } cases[] = {{"Sepet", "Sepet-2026-12-13.xls"},
                 {"Sipariş Ayrıntısı", "Sipariş Ayrıntısı-2026-12-13.xls"},
                 {"  Cari\tEkstre ", "Cari Ekstre-2026-12-13.xls"},
                 {"A/B:C*?\"<>|\\D", "A-B-C-------D-2026-12-13.xls"},
                 {"", "Zubra-2026-12-13.xls"}};
    for (const auto& c : cases) {
        EXPECT_EQ(OnerilenExcelAdi(QString::fromUtf8(c.sayfa), gun), QString::fromUtf8(c.ad)) << c.sayfa;
    }
}

// With an empty answer the dialog counts as cancelled. Only the name it was offered is checked:
// the ExcelKayitKlasoru folder joined with today's suggested name.
TEST_F(XlsExportTest, TheDialogIsOfferedTheProposedNameInTheDocumentsFolder) {
    answer.clear();
    ExportGridToExcel(grid, nullptr, nullptr, QStringLiteral("Fatura"));
    EXPECT_EQ(
        proposed,
        QDir(ExcelKayitKlasoru()).filePath(OnerilenExcelAdi(QStringLiteral("Fatura"), QDate::currentDate())));
}

// A cancel returns an empty path, and the temporary directory stays free of files.
TEST_F(XlsExportTest, NothingWrittenWhenCancelled) {
    answer.clear();
    EXPECT_EQ(ExportGridToExcel(grid), QString());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(XlsExportTest, UnwritablePathReportsAnError) {
    // The folders yok/klasor do not exist, so the write fails. The result is empty and the error
    // starts with the program's own prefix.
    answer = dir.filePath(QStringLiteral("yok/klasor/dosya"));
    QString error;
    EXPECT_EQ(ExportGridToExcel(grid, nullptr, &error), QString());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Dosya kaydedilemedi: "))) << "in the program's words";
}

TEST_F(XlsExportTest, LongTextsSpanContinueRecords) {
    // Shared strings longer than one record (8224 bytes) are split with CONTINUE records.
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet("Uzun");
    // 3000 characters alternating a and ğ, much longer than any of the other strings.
    std::string longText;
    for (int i = 0; i < 3000; ++i) {
        longText += (i % 2) ? "ğ" : "a";
    }
    std::vector<std::string> texts;
    // Each text differs by its number and by 0 to 36 trailing x's, so string lengths vary and the
    // record splits fall at different points in the table.
    for (int i = 0; i < 400; ++i) {
        texts.push_back("Satır " + std::to_string(i) + " İıŞş" +
                        std::string(static_cast<size_t>(i % 37), 'x'));
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        sheet.SetText(static_cast<int>(i), 0, texts[i]);
        // Row 7 holds the long text in column 1; in every other row, column 1 repeats column 0.
        sheet.SetText(static_cast<int>(i), 1, i == 7 ? longText : texts[i]); // repeated strings are shared
    }
    QString path = Path("uzun.xls");
    ASSERT_TRUE(book.Save(QFile::encodeName(path).toStdString()));
    QJsonArray rows = ReadBack(path)[0].toObject()[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 400);
    // Column 0 is checked in every 13th row, from 0 through 390; the long text and the last row's
    // column 1 are checked below.
    for (int i = 0; i < 400; i += 13) {
        EXPECT_EQ(rows[i].toArray()[0].toArray(), Text(texts[static_cast<size_t>(i)].c_str())) << i;
    }
    EXPECT_EQ(rows[7].toArray()[1].toArray(), Text(longText.c_str()));
    EXPECT_EQ(rows[399].toArray()[1].toArray(), Text(texts[399].c_str()));
}

TEST_F(XlsExportTest, LargeWorkbookUsesMoreSheetsAndExtraFatSectors) {
    // Over 7 MB the compound file needs DIFAT sectors; over 65,536 rows a second sheet.
    xls::Workbook book;
    for (int s = 0; s < 2; ++s) {
        xls::Sheet& sheet = book.AddSheet("Sayfa" + std::to_string(s + 1));
        // The first sheet is filled to xls::kMaxRows, which the read-back expects as 65,536 rows,
        // and the second gets 1000 rows. Each of the eight cells per row holds r × 10 + c + s ×
        // 0.5, so a value tells its sheet, row and column.
        int rows = s == 0 ? xls::kMaxRows : 1000;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 8; ++c) {
                sheet.SetNumber(r, c, r * 10.0 + c + s * 0.5);
            }
        }
    }
    std::string bytes = book.Serialize();
    // 109 × 128 × 512 = 7,143,424 bytes: the header's 109 FAT slots, times 128 entries per
    // 512-byte FAT sector, times 512-byte sectors. The workbook must exceed this so that DIFAT
    // sectors are written.
    ASSERT_GT(bytes.size(), 109u * 128u * 512u);
    QString path = Path("buyuk.xls");
    ASSERT_TRUE(book.Save(QFile::encodeName(path).toStdString()));
    // In summary mode only rows 0 to 2 and the last row are read, so first[3] is row 65,535.
    QJsonArray sheets = ReadBack(path, false);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("nrows")].toInt(), 65536);
    QJsonArray first = sheets[0].toObject()[QStringLiteral("rows")].toArray();
    // Sheet 1, row 65,535, column 7: 65535 × 10 + 7 = 655357.
    EXPECT_EQ(first[3].toArray()[7].toArray(), Number(655357));
    QJsonArray second = sheets[1].toObject()[QStringLiteral("rows")].toArray();
    // Sheet 2, row 1, column 2: 10 + 2 + 0.5 = 12.5.
    EXPECT_EQ(second[1].toArray()[2].toArray(), Number(12.5));
}

// Valid UTF-8 converts unchanged, and a four-byte sequence becomes a surrogate pair. An invalid
// byte, and a lead byte cut off at the end, each become one U+FFFD.
TEST(XlsWriter, Utf16Conversion) {
    EXPECT_EQ(xls::Utf16("Açık ğ"), std::u16string(u"Açık ğ"));
    EXPECT_EQ(xls::Utf16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
    EXPECT_EQ(xls::Utf16("a\xFF"
                         "b"),
              std::u16string(u"a\uFFFDb"));
    EXPECT_EQ(xls::Utf16("\xC3"), std::u16string(u"\uFFFD"));
}

} // namespace
