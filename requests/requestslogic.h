#pragma once

// The plain rules of the request and mail windows: the comma-text form of a message, the
// required fields of a password-change request, and the subject and message check of a mail.

#include <QString>
#include <QStringList>

#include <array>

// The lines a multi-line edit holds for its text: split at line breaks; a last line left
// empty by a closing line break is no line of its own ("a\n" holds one line, "\n" one empty
// line, "" none).
QStringList MemoSatirlari(const QString& text);

// The lines joined by commas. A line that holds a blank, a control character, a comma or a
// double quote is enclosed in double quotes with each double quote inside doubled; other lines
// are written as they are. A single empty line gives "" (two double quotes).
QString VirgulluMetin(const QStringList& satirlar);

// A required field of the password-change request and its warning.
struct ZorunluAlan {
    const char* ad;    // the edit's name
    const char* uyari; // the warning when it is blank after trimming
};
// In the order they are checked.
extern const std::array<ZorunluAlan, 9> kZorunluAlanlar;

// The index in kZorunluAlanlar of the first required field whose text (given in the same order)
// is blank after trimming; -1 when all are filled.
int IlkBosAlan(const std::array<QString, 9>& degerler);

// What a mail lacks: the subject is checked first.
enum class MailEksigi { Yok, Baslik, Konu };
MailEksigi MailKontrol(const QString& baslik, const QString& konu);
