/*
 * Exports a DataGrid to an xls workbook in the form the grid shows it. ExcelKaydet calls
 * ExportGridToExcel, which builds a proposed name, asks either the replaceable chooser or a
 * QFileDialog for a path, adjusts it with XlsFileName and hands it to WriteGridToXls. That
 * function first flattens the model's groups or plain records into an ordered list of lines. It
 * then writes each line as data cells, a group caption or a summary row, and starts a new sheet
 * with a repeated header row whenever the row limit is reached. The only shared state is the
 * function-local chooser that SetSaveFileChooser replaces.
 */
#include "client/data/gridexport.h"

#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/xlswriter.h"
#include "client/dosyabildirimi.h"
#include "client/messages.h"
#include "platform/identity.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QtDebug>

#include <string>

namespace {

// The chooser lives in a function-local static, created on first use. SetSaveFileChooser writes it
// and ExportGridToExcel reads it; while it is an empty std::function, the QFileDialog path is used
// instead.
SaveFileChooser& Chooser() {
    static SaveFileChooser chooser;
    return chooser;
}

QString DialogChooser(QWidget* parent, const QString& filter, const QString& proposed) {
    QFileDialog dialog(parent, QString(), ExcelKayitKlasoru(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposed);
    // Cancelling, or accepting with no file selected, both give an empty string, which is the
    // caller's only signal for "nothing chosen".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().front();
}

std::string Utf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // The length is passed explicitly, so the copy takes exactly the UTF-8 bytes of the text and
    // does not stop at an embedded zero byte.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Excel measures columns in 1/256 of the width of a zero of its default font (about 7 px).
int ExcelWidth(int pixels) {
    // For example, 75 px gives (70 * 256) / 7 + 128 = 2688. Any width of 5 px or less gives 128
    // and is raised to the floor of 256.
    return std::max(256, (pixels - 5) * 256 / 7 + 256 / 2);
}

bool HasAmountFormat(const ClientDataSet& ds, int field) {
    FieldType type = ds.FieldTypeAt(field);
    // A float field gets the amount style when it is of Currency type or carries any display
    // format; summaries use the same test.
    return type == FieldType::Currency || !ds.DisplayFormat(field).isEmpty();
}

// Writes one data cell as the grid shows it.
void WriteCell(xls::Sheet& sheet, int row, int col, const DataGrid& grid, int record, int column) {
    // `column` indexes the model's columns, while `col` is the sheet column. With no dataset, the
    // cell is left empty.
    const GridColumn& c = grid.Model()->Columns()[static_cast<size_t>(column)];
    const ClientDataSet* ds = grid.Model()->DataSet();
    if (!ds) {
        return;
    }
    switch (c.kind) {
    case CellKind::Tick:
        // A tick cell becomes the number 1 only when the grid text is exactly "1"; any other text,
        // including empty, writes 0.
        sheet.SetNumber(row, col, grid.CellText(record, column) == QLatin1String("1") ? 1 : 0);
        return;
    case CellKind::StockStatus:
    case CellKind::Depo2:
    case CellKind::PictureIcon:
    case CellKind::YesNo:
    case CellKind::Drawn:
    case CellKind::Image: {
        // Icon, picture and drawn kinds have no numeric form, so the grid's own text is written;
        // empty text leaves the cell blank, and only Drawn wraps.
        QString text = grid.CellText(record, column);
        if (!text.isEmpty()) {
            sheet.SetText(row, col, Utf8(text),
                          c.kind == CellKind::Drawn ? xls::CellStyle::Wrapped : xls::CellStyle::General);
        }
        return;
    }
    default:
        break;
    }
    // A column not bound to a field can only be exported as its displayed text.
    if (c.fieldIndex < 0) {
        QString text = grid.CellText(record, column);
        if (!text.isEmpty()) {
            sheet.SetText(row, col, Utf8(text));
        }
        return;
    }
    // A null value stays an empty cell rather than being written as 0 or as a zero date.
    if (ds->IsNull(record, c.fieldIndex)) {
        return;
    }
    switch (ds->FieldTypeAt(c.fieldIndex)) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        // Numbers, and dates taken through AsFloat under a date style, are written as numbers so
        // the sheet can compute with them instead of holding text.
        sheet.SetNumber(row, col, static_cast<double>(ds->AsInteger(record, c.fieldIndex)));
        return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        sheet.SetNumber(row, col, ds->AsFloat(record, c.fieldIndex),
                        HasAmountFormat(*ds, c.fieldIndex) ? xls::CellStyle::Amount
                                                           : xls::CellStyle::General);
        return;
    case FieldType::Date:
        sheet.SetNumber(row, col, ds->AsFloat(record, c.fieldIndex), xls::CellStyle::Date);
        return;
    case FieldType::DateTime:
        sheet.SetNumber(row, col, ds->AsFloat(record, c.fieldIndex), xls::CellStyle::DateTime);
        return;
    case FieldType::Time:
        sheet.SetNumber(row, col, ds->AsFloat(record, c.fieldIndex), xls::CellStyle::Time);
        return;
    default: {
        // Any other field type falls back to the grid's text; only the WrappedText kind keeps
        // wrapping in the sheet.
        QString text = grid.CellText(record, column);
        if (!text.isEmpty()) {
            sheet.SetText(row, col, Utf8(text),
                          c.kind == CellKind::WrappedText ? xls::CellStyle::Wrapped
                                                          : xls::CellStyle::General);
        }
        return;
    }
    }
}

void WriteSummaryRow(xls::Sheet& sheet, int row, const DataGrid& grid, const std::vector<int>& columns,
                     const std::vector<int>& records, bool groupFooter) {
    const ClientDataSet* ds = grid.Model()->DataSet();
    // Sheet column i matches columns[i]. A Count summary needs no field, but any other kind is
    // skipped for a column without one. Count is never given the amount style.
    for (size_t i = 0; i < columns.size(); ++i) {
        const GridColumn& c = grid.Model()->Columns()[static_cast<size_t>(columns[i])];
        std::optional<SummaryKind> kind = groupFooter ? c.groupFooter : c.footer;
        if (!kind || !ds || (*kind != SummaryKind::Count && c.fieldIndex < 0)) {
            continue;
        }
        SummaryResult s = Summarise(*ds, c.fieldIndex, *kind, records);
        bool amount = *kind != SummaryKind::Count && HasAmountFormat(*ds, c.fieldIndex);
        sheet.SetNumber(row, static_cast<int>(i), s.value,
                        amount ? xls::CellStyle::Amount : xls::CellStyle::General);
    }
}

} // namespace

QString ExcelKayitKlasoru() {
    const QString belgeler = QString::fromStdString(BelgelerKlasoruAl());
    // A dialog pointed at a missing folder would fall back to the working folder.
    return !belgeler.isEmpty() && QDir(belgeler).exists() ? belgeler : QDir::homePath();
}

QString ExcelFileFilter() {
    return QStringLiteral("Excel (*.xls*)");
}

void SetSaveFileChooser(SaveFileChooser chooser) {
    Chooser() = std::move(chooser);
}

bool WriteGridToXls(const DataGrid& grid, const QString& path, QString* error) {
    // Columns beyond the sheet's column limit are dropped, not wrapped onto another sheet.
    std::vector<int> columns = grid.VisibleColumns();
    if (columns.size() > static_cast<size_t>(xls::kMaxColumns)) {
        columns.resize(static_cast<size_t>(xls::kMaxColumns));
    }
    const GridModel* model = grid.Model();

    // The rows in order: -1 stands for a group caption, -2 a group footer, -3 the grid footer.
    struct Line {
        int record;
        int group;
    };
    std::vector<Line> lines;
    // Grouped lines follow the pattern caption, records, optional footer for each group. For
    // example, groups of 3 and 2 records with group footers and a visible grid footer give 5 + 4 +
    // 1 = 10 lines on sheet rows 1 to 10.
    bool grouped = model->GroupColumn() >= 0;
    if (grouped) {
        bool groupFooters = model->HasGroupFooter();
        for (size_t g = 0; g < model->Groups().size(); ++g) {
            lines.push_back({-1, static_cast<int>(g)});
            for (int r : model->Groups()[g].records) {
                lines.push_back({r, static_cast<int>(g)});
            }
            if (groupFooters) {
                lines.push_back({-2, static_cast<int>(g)});
            }
        }
    } else {
        for (int r : model->Records()) {
            lines.push_back({r, -1});
        }
    }
    if (grid.FooterVisible()) {
        lines.push_back({-3, -1});
    }

    xls::Workbook book;
    xls::Sheet* sheet = nullptr;
    int row = 0;
    // Each sheet is named by its position, gets the column widths and a header row, and resets
    // `row` to 1, so data on a later sheet starts under its own header.
    auto newSheet = [&]() {
        sheet = &book.AddSheet("Sayfa" + std::to_string(book.SheetCount() + 1));
        for (size_t i = 0; i < columns.size(); ++i) {
            sheet->SetColumnWidth(static_cast<int>(i), ExcelWidth(grid.ColumnWidth(columns[i])));
            sheet->SetText(0, static_cast<int>(i), Utf8(grid.ColumnCaption(columns[i])),
                           xls::CellStyle::Header);
        }
        row = 1;
    };
    newSheet();
    for (const Line& line : lines) {
        if (row >= xls::kMaxRows) {
            newSheet(); // a worksheet holds 65,536 rows; the rest goes on to the next one
        }
        if (line.record >= 0) {
            for (size_t i = 0; i < columns.size(); ++i) {
                WriteCell(*sheet, row, static_cast<int>(i), grid, line.record, columns[i]);
            }
        } else if (line.record == -1) {
            // A group caption fills only the first column, in header style.
            sheet->SetText(row, 0, Utf8(model->GroupCaption(line.group)), xls::CellStyle::Header);
        } else if (line.record == -2) {
            WriteSummaryRow(*sheet, row, grid, columns,
                            model->Groups()[static_cast<size_t>(line.group)].records, true);
        } else {
            WriteSummaryRow(*sheet, row, grid, columns, model->Records(), false);
        }
        ++row;
    }
    std::string reason;
    // encodeName converts the path into the local 8-bit encoding used for file names, because the
    // writer takes a std::string path.
    if (!book.Save(QFile::encodeName(path).toStdString(), &reason)) {
        // The writer's own (English) reason is for the log; the user reads the program's words.
        qWarning().noquote() << QString::fromStdString(reason);
        if (error) {
            *error = QStringLiteral("Dosya kaydedilemedi: ") + QDir::toNativeSeparators(path);
        }
        return false;
    }
    return true;
}

QString OnerilenExcelAdi(const QString& sayfa, const QDate& gun) {
    // simplified() trims the title and collapses inner whitespace; each character forbidden in a
    // file name, or any control character, is replaced in place by "-". For example, "a/b" becomes
    // "a-b".
    QString ad = sayfa.simplified();
    // Letters that a file name may not hold on Windows or Linux.
    for (QChar& c : ad) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 0x20) {
            c = u'-';
        }
    }
    if (ad.isEmpty()) {
        ad = QStringLiteral("Zubra");
    }
    return ad + u'-' + gun.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xls");
}

QString ExportGridToExcel(const DataGrid& grid, QWidget* parent, QString* error, const QString& sayfa) {
    const SaveFileChooser& chooser = Chooser();
    const QString proposed =
        QDir(ExcelKayitKlasoru()).filePath(OnerilenExcelAdi(sayfa, QDate::currentDate()));
    // An installed chooser wins over the dialog. The path returned is the adjusted XlsFileName
    // result, which can differ from what was chosen.
    QString chosen = chooser ? chooser(parent, ExcelFileFilter(), proposed)
                             : DialogChooser(parent, ExcelFileFilter(), proposed);
    if (chosen.isEmpty()) {
        return {};
    }
    QString path = XlsFileName(chosen);
    if (!WriteGridToXls(grid, path, error)) {
        return {};
    }
    return path;
}

void ExcelKaydet(const DataGrid& grid, QWidget* parent, const QString& sayfa) {
    QString error;
    const QString path = ExportGridToExcel(grid, parent, &error, sayfa);
    // A cancel leaves `error` empty, so neither the saved notice nor a message is shown.
    if (!path.isEmpty()) {
        DosyaKaydedildi(path);
    } else if (!error.isEmpty()) {
        MesajGoster(error, mtHata, {MsgButton::OK});
    }
}
