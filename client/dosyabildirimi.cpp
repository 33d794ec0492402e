/*
 * Builds the saved-file messages and shows them with one OK button; for a PDF, whether the shell
 * could open the file decides both the wording and whether the box is information or a warning.
 */
#include "client/dosyabildirimi.h"

#include "client/messages.h"
#include "client/shell.h"

#include <QDir>

QString DosyaKaydedildiMetni(const QString& path) {
    return QStringLiteral("Dosya kaydedildi:\n") + QDir::toNativeSeparators(path);
}

QString PdfKaydedildiMetni(const QString& path, bool acildi) {
    QString text = QStringLiteral("PDF kaydedildi:\n") + QDir::toNativeSeparators(path);
    if (!acildi) {
        text += QStringLiteral("\nBu bilgisayarda PDF dosyalarını açacak bir program bulunamadı.");
    }
    return text;
}

void DosyaKaydedildi(const QString& path) {
    MesajGoster(DosyaKaydedildiMetni(path), mtBilgi, {MsgButton::OK});
}

void PdfKaydedildi(const QString& path) {
    // The file is opened before the message, so the box can already say whether a viewer took it.
    const bool acildi = ShellAc(path);
    MesajGoster(PdfKaydedildiMetni(path, acildi), acildi ? mtBilgi : mtUyari, {MsgButton::OK});
}
