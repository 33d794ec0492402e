/*
 * Loads Qt's Turkish qtbase translation from the first of the QtCeviriKlasorleri folders that
 * holds it: the folder beside the program first, then Qt's own translations folder. When no folder
 * holds it, it logs the folders it searched and returns false.
 */
#include "client/qtturkce.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

QStringList QtCeviriKlasorleri() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool QtTurkceYukle(QCoreApplication& app) {
    const QLocale turkce(QLocale::Turkish, QLocale::Turkey);
    for (const QString& klasor : QtCeviriKlasorleri()) {
        // Each translator is parented to the application and deleted at once when this folder
        // lacks the file. The first successful load stops the search.
        auto* ceviri = new QTranslator(&app);
        if (ceviri->load(turkce, QStringLiteral("qtbase"), QStringLiteral("_"), klasor)) {
            QCoreApplication::installTranslator(ceviri);
            return true;
        }
        delete ceviri;
    }
    qWarning().noquote() << QStringLiteral("Qt'nin Türkçe metinleri (qtbase_tr.qm) bulunamadı:")
                         << QtCeviriKlasorleri().join(QStringLiteral(", "));
    return false;
}
