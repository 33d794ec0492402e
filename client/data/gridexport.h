#pragma once

#include <QDate>
#include <QString>

#include <functional>

class DataGrid;
class QWidget;

// Export of a grid to an Excel 97-2003 file, as the grid shows it: the visible columns in
// display order with their captions as the first row, the filtered and sorted rows, groups
// expanded with their footers, and the grid footer; numbers as numbers, dates as dates.

// The save dialog's filter, "Excel|*.xls*" in the dialog's own notation.
QString ExcelFileFilter();

// The folder the save dialog opens in: the user's documents folder (the home folder when it
// does not exist), not the program's working folder.
QString ExcelKayitKlasoru();

// The name the save dialog proposes: the page's title and the day, "Sepet-2026-12-13.xls"
// (letters that no file name may hold become "-"; no title gives "Zubra").
QString OnerilenExcelAdi(const QString& sayfa, const QDate& gun);

// Asks for the file name to save to (a save dialog in ExcelKayitKlasoru, proposing `proposed`,
// a full path); returns an empty text when the user cancels. Tests replace it to answer
// without a dialog.
using SaveFileChooser =
    std::function<QString(QWidget* parent, const QString& filter, const QString& proposed)>;
void SetSaveFileChooser(SaveFileChooser chooser); // an empty chooser restores the file dialog

// Writes the grid to the file; false with the reason ("Dosya kaydedilemedi: <path>") when it
// cannot be written.
bool WriteGridToXls(const DataGrid& grid, const QString& path, QString* error = nullptr);

// Asks for a name (proposing OnerilenExcelAdi of the page `sayfa` and today), gives it the
// extension ".xls" (replacing any other, or appended) and writes the grid there. Returns the
// path written; empty when cancelled (nothing is written) or when writing failed (then `error`
// says why).
QString ExportGridToExcel(const DataGrid& grid, QWidget* parent = nullptr, QString* error = nullptr,
                          const QString& sayfa = QString());

// "Excel Kaydet" of a page or window: the export above, then the word where the file went, or
// the error when it could not be written; nothing when cancelled.
void ExcelKaydet(const DataGrid& grid, QWidget* parent, const QString& sayfa);
