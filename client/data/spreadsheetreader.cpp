/*
 * Reads the first worksheet of an .xls or .xlsx file into a list of rows of cell texts.
 * ReadSpreadsheet checks that the file exists and picks a reader by the lower-cased suffix.
 * ReadXls asks FreeXL for every cell inside the sheet's dimensions. ReadXlsx opens the archive,
 * loads the shared-string list, finds the first sheet's member through FirstSheet and scans its
 * <c> elements, using CellReference to place each one. Both readers format numbers through Number
 * and store every text through SetCell, which grows the list on demand, so the output is shaped
 * only by the positions of the non-empty cells.
 */
#include "client/data/spreadsheetreader.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

QString Number(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return QString::fromLatin1(buf);
}

void SetCell(QList<QStringList>& rows, int row, int column, const QString& text) {
    // Empty texts are never stored, so blank trailing cells and blank trailing rows do not extend
    // the list, and a sheet with no text yields no rows at all.
    if (text.isEmpty() || row < 0 || column < 0) {
        return;
    }
    // Rows skipped on the way stay as empty lists, so a text at row 3 of an empty list first
    // creates rows 0 to 2 with no cells.
    while (rows.size() <= row) {
        rows.append(QStringList());
    }
    QStringList& cells = rows[row];
    while (cells.size() <= column) {
        cells.append(QString());
    }
    cells[column] = text;
}

bool ReadXls(const QString& path, QList<QStringList>& rows, QString& error) {
    const void* handle = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = freexl_open(file.constData(), &handle);
    // The closer is created before rc is checked so that every later return, including the error
    // return, releases a handle that was opened; the lambda ignores a null handle.
    std::unique_ptr<const void, void (*)(const void*)> closer(handle, [](const void* h) {
        if (h != nullptr) {
            freexl_close(h);
        }
    });
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (rc != FREEXL_OK || freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK) {
        error = QStringLiteral("Dosya bir Excel (.xls) dosyası değil ya da bozuk.");
        return false;
    }
    // A cell whose value cannot be read is skipped and stays empty rather than failing the whole
    // sheet.
    for (unsigned int r = 0; r < rowCount; ++r) {
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                continue;
            }
            QString text;
            switch (value.type) {
            case FREEXL_CELL_INT:
                text = QString::number(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = Number(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // Date and time cells are taken as the text FreeXL gives for them; integer and double
            // cells are formatted here.
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(value.value.text_value);
                break;
            default:
                break;
            }
            SetCell(rows, static_cast<int>(r), static_cast<int>(c), text);
        }
    }
    return true;
}

// One member of the zip archive; empty when it is not there.
QByteArray ZipMember(zip_t* archive, const char* name, bool& found) {
    found = false;
    zip_stat_t st;
    // A member without a known size is treated as absent, because its size is needed to allocate
    // the buffer in one piece.
    if (zip_stat(archive, name, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        return {};
    }
    zip_file_t* f = zip_fopen(archive, name, 0);
    if (f == nullptr) {
        return {};
    }
    QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
    zip_int64_t n = zip_fread(f, bytes.data(), st.size);
    zip_fclose(f);
    // found is true only for a complete read; after a short read the buffer is still returned,
    // with zero padding, so callers must check found and not the bytes.
    found = n == static_cast<zip_int64_t>(st.size);
    return bytes;
}

// The text of the element the reader stands on, with the texts of all <t> elements inside it
// (a shared string or an inline string, plain or in rich-text runs).
QString ElementText(QXmlStreamReader& xml) {
    QString text;
    const QString end = xml.name().toString();
    // Reading stops at the end tag named like the element the reader started on, which collects
    // every <t> inside it, including those in several rich-text runs.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("t")) {
            text += xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == end) {
            break;
        }
    }
    return text;
}

// "BC12" -> column 54 (from 0), row 11 (from 0).
bool CellReference(const QString& ref, int& row, int& column) {
    column = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        // Letters count in base 26 with A as 1, and lower case is accepted: for "BC", B gives 2,
        // then C gives 2 * 26 + 3 = 55, and the decrement below gives 54.
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    --column;
    // A reference with no letters, no number or row 0 is refused, and its cell is dropped by
    // ReadXlsx.
    return ok && i > 0 && row >= 0 && column >= 0;
}

// The path of the first worksheet, from the workbook and its relationships.
QString FirstSheet(zip_t* archive) {
    bool found = false;
    QByteArray workbook = ZipMember(archive, "xl/workbook.xml", found);
    QString id;
    // The loop stops at the first <sheet> that has an id attribute; xml.name() is the local name,
    // so a prefixed r:id matches too.
    for (QXmlStreamReader xml(workbook); found && !xml.atEnd() && id.isEmpty();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == QLatin1String("id")) {
                    id = a.value().toString();
                }
            }
        }
    }
    QByteArray rels = ZipMember(archive, "xl/_rels/workbook.xml.rels", found);
    for (QXmlStreamReader xml(rels); found && !id.isEmpty() && !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship") &&
            xml.attributes().value(QLatin1String("Id")) == id) {
            QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // An absolute target such as "/xl/worksheets/a.xml" loses its slash; a relative one
            // such as "worksheets/a.xml" is resolved against "xl/".
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    // Used whenever the workbook, its sheet id or the matching relationship cannot be found.
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

bool ReadXlsx(const QString& path, QList<QStringList>& rows, QString& error) {
    const QString notXlsx = QStringLiteral("Dosya bir Excel (.xlsx) dosyası değil ya da bozuk.");
    int zipError = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &zipError);
    if (archive == nullptr) {
        error = notXlsx;
        return false;
    }
    // zip_discard closes the archive without writing anything back, since it was opened read-only.
    std::unique_ptr<zip_t, void (*)(zip_t*)> closer(archive, [](zip_t* a) { zip_discard(a); });

    QStringList shared;
    bool found = false;
    // A workbook without shared strings leaves the list empty; every "s" cell then reads as empty
    // text.
    QByteArray strings = ZipMember(archive, "xl/sharedStrings.xml", found);
    for (QXmlStreamReader xml(strings); found && !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
            shared << ElementText(xml);
        }
    }
    QByteArray sheet = ZipMember(archive, FirstSheet(archive).toUtf8().constData(), found);
    if (!found) {
        error = notXlsx;
        return false;
    }
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("c")) {
            continue;
        }
        int row = 0, column = 0;
        // A cell without a valid "r" attribute is still read to its end tag, so the reader stays
        // in step, but it is not stored.
        const bool placed = CellReference(xml.attributes().value(QLatin1String("r")).toString(), row, column);
        const QString type = xml.attributes().value(QLatin1String("t")).toString();
        QString value, inlineText;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
                inlineText = ElementText(xml);
            } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                break;
            }
        }
        QString text;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = value.toInt(&ok);
            // A shared-string index that is not a number or lies outside the list gives an empty
            // cell instead of failing.
            text = ok && i >= 0 && i < shared.size() ? shared[i] : QString();
        } else if (type == QLatin1String("inlineStr")) {
            text = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("b") || type == QLatin1String("e")) {
            // Formula strings, booleans and errors keep their raw <v> text, so a true boolean
            // reads as "1".
            text = value;
        } else {
            bool ok = false;
            const double d = value.toDouble(&ok);
            // Numeric cells, typed "n" or untyped, are reformatted through Number; a value that is
            // not a number is kept as it stands.
            text = ok ? Number(d) : value;
        }
        if (placed) {
            SetCell(rows, row, column, text);
        }
    }
    // A malformed sheet fails the whole read, but rows placed before the error stay in the list.
    if (xml.hasError()) {
        error = notXlsx;
        return false;
    }
    return true;
}

} // namespace

bool ReadSpreadsheet(const QString& path, QList<QStringList>& rows, QString& error) {
    // Cleared first so that a missing file or an unknown suffix returns with no rows.
    rows.clear();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("Dosya bulunamadı: ") + path;
        return false;
    }
    // The suffix is lower-cased above, so "DATA.XLS" is read as .xls; any other suffix is refused
    // with an error text.
    if (suffix == QLatin1String("xls")) {
        return ReadXls(path, rows, error);
    }
    if (suffix == QLatin1String("xlsx")) {
        return ReadXlsx(path, rows, error);
    }
    error = QStringLiteral("Yalnızca .csv, .xls ve .xlsx dosyaları okunur.");
    return false;
}
