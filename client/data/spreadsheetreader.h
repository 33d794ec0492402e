#pragma once

// Reading the first worksheet of a spreadsheet file as rows of cell texts: Excel 97-2003 (.xls)
// through FreeXL, Excel 2007 and later (.xlsx) through libzip and Qt's XML reader. Numbers come
// as their shortest text ("5", "2.5"), dates as "YYYY-MM-DD". QtCore only.

#include <QList>
#include <QString>
#include <QStringList>

// The rows of the first worksheet, each as many cells as its last non-empty one. False with a
// Turkish error text (for the user) when the file cannot be read or is no such spreadsheet.
bool ReadSpreadsheet(const QString& path, QList<QStringList>& rows, QString& error);
