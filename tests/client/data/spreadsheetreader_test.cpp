// The quick order's file reader: an .xls written by the program's own writer and an .xlsx made
// here read back cell by cell; files that are no spreadsheets refused with a clear text.
#include "client/data/spreadsheetreader.h"
#include "client/data/xlswriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

// Both writers must reproduce these rows exactly. The rows are compared as strings, so 4, 2.5 and
// 10000 must come back as written here, with no added decimal point or exponent. The empty list is
// row 4, which neither file fills; the reader has to keep that gap as an empty row rather than
// drop it.
const QList<QStringList> kExpected = {
    {QStringLiteral("Stok Kodu"), QStringLiteral("Miktar")},
    {QStringLiteral("BRK-10001"), QStringLiteral("4")},
    {QStringLiteral("ŞAFT-ğ12"), QStringLiteral("2.5")},
    {},
    {QStringLiteral("FLT-2002"), QStringLiteral("10000")},
};

// A cell whose text parses as a double goes in as a number and the rest as text, so BRK-10001
// stays text while 10000 becomes numeric. The empty row writes no cell at all.
void WriteXls(const QString& path) {
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet("Liste");
    for (int r = 0; r < kExpected.size(); ++r) {
        for (int c = 0; c < kExpected[r].size(); ++c) {
            bool number = false;
            double value = kExpected[r][c].toDouble(&number);
            if (number) {
                sheet.SetNumber(r, c, value);
            } else {
                sheet.SetText(r, c, kExpected[r][c].toStdString());
            }
        }
    }
    // A fatal assertion in a void helper only returns from the helper; the test then goes on and
    // its ReadSpreadsheet check fails on the missing file.
    ASSERT_TRUE(book.Save(path.toStdString()));
}

void AddMember(zip_t* z, const char* name, const std::string& text) {
    // zip_source_buffer gets 0 for freeing, so libzip does not take ownership of the bytes. This
    // heap copy is what keeps them valid until zip_close runs at the end of WriteXlsx.
    auto* copy = new std::string(text);
    zip_source_t* src = zip_source_buffer(z, copy->data(), copy->size(), 0);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_OVERWRITE), 0);
    // libzip reads the buffer when the archive is closed; it is freed by the test's end.
    static std::vector<std::unique_ptr<std::string>> keep;
    // Each call adds one copy, and the static vector owns all of them for the rest of the test
    // program.
    keep.emplace_back(copy);
}

// A workbook as spreadsheet programs write it: shared strings (one in rich-text runs), an inline
// string, numbers, and the sheet found through the workbook's relationships.
void WriteXlsx(const QString& path) {
    int err = 0;
    // ZIP_TRUNCATE empties any archive already at the path, so each run starts from a fresh file.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The sheet is named only here and is reached through r:id rId7, so the reader has to follow
    // the relationship to find the sheet's member.
    AddMember(z, "xl/workbook.xml",
              R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
              R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
              R"(<sheets><sheet name="Liste" sheetId="1" r:id="rId7"/></sheets></workbook>)");
    // The Target is relative to the xl folder, so it resolves to xl/worksheets/liste.xml, which is
    // added below.
    AddMember(z, "xl/_rels/workbook.xml.rels",
              R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
              R"(<Relationship Id="rId7" Target="worksheets/liste.xml" Type="worksheet"/></Relationships>)");
    // Entry 2 is split into two rich-text runs, which the reader must join into BRK-10001 to match
    // kExpected.
    AddMember(
        z, "xl/sharedStrings.xml",
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        R"(<si><t>Stok Kodu</t></si><si><t>Miktar</t></si><si><r><t>BRK-</t></r><r><t>10001</t></r></si></sst>)");
    // Cells appear as t=s (an index into the shared strings), inlineStr, str, and untyped numbers.
    // Row 4 is left out entirely, so the reader must insert an empty row for it.
    AddMember(
        z, "xl/worksheets/liste.xml",
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
        R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>4</v></c></row>)"
        R"(<row r="3"><c r="A3" t="inlineStr"><is><t>ŞAFT-ğ12</t></is></c><c r="B3"><v>2.5</v></c></row>)"
        R"(<row r="5"><c r="A5" t="str"><v>FLT-2002</v></c><c r="B5"><v>10000</v></c></row>)"
        R"(</sheetData></worksheet>)");
    // zip_close is where the archive is written and the buffers kept by AddMember are read. Any
    // non-zero result means the file is unusable.
    ASSERT_EQ(zip_close(z), 0);
}

// Both files go through the same reader and must give exactly the same rows. SCOPED_TRACE labels
// any mismatch with the file name.
TEST(SpreadsheetReader, ReadsTheFirstSheetOfXlsAndXlsx) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        void (*write)(const QString&);
    } cases[] = {{"liste.xls", WriteXls}, {"liste.xlsx", WriteXlsx}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        c.write(path);
        QList<QStringList> rows;
        QString error;
        // On failure the reader's error text is printed, so a refused file shows why.
        ASSERT_TRUE(ReadSpreadsheet(path, rows, error)) << error.toStdString();
        EXPECT_EQ(rows, kExpected);
    }
}

// Four inputs, all refused: a text file named .xlsx, the same bytes named .xls, an .xlsx that does
// not exist, and an .ods that is never created. Each must return false and set a non-empty error.
TEST(SpreadsheetReader, RefusesWhatIsNoSpreadsheet) {
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("metin.xlsx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Stok Kodu;Miktar\n");
    text.close();
    // The copy gives the .xls case the same non-spreadsheet contents.
    QFile::copy(text.fileName(), dir.filePath(QStringLiteral("metin.xls")));
    for (const char* name : {"metin.xlsx", "metin.xls", "yok.xlsx", "liste.ods"}) {
        SCOPED_TRACE(name);
        QList<QStringList> rows;
        QString error;
        EXPECT_FALSE(ReadSpreadsheet(dir.filePath(QString::fromLatin1(name)), rows, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
