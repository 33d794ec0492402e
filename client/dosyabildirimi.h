#pragma once

// Saying where a saved file went: after "Excel Kaydet", and after a PDF ("PDF Al", the reports)
// has been written to the documents folder and handed to the desktop's viewer, which may be
// missing.

#include <QString>

// The information "Dosya kaydedildi:" with the file's path.
void DosyaKaydedildi(const QString& path);

// Opens the PDF with the desktop, then says where it is; when no program opened it, says that
// too (a warning), so the file is never left without a word.
void PdfKaydedildi(const QString& path);

// The texts, for the tests.
QString DosyaKaydedildiMetni(const QString& path);
QString PdfKaydedildiMetni(const QString& path, bool acildi);
