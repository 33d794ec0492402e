#pragma once

// Qt's own texts in Turkish: the file dialogs ("Farklı Kaydet", "Konum:", "İptal"), the
// standard buttons and the edit menus of text fields come from Qt, in English unless its
// Turkish translations (Debian's qt6-translations-l10n: qtbase_tr.qm) are loaded.

#include <QStringList>

class QCoreApplication;

// The folders searched for qtbase_tr.qm: "translations" beside the program (an installed
// Windows copy carries them there), then Qt's own translations folder.
QStringList QtCeviriKlasorleri();

// Loads qtbase_tr into the application, whatever the system's language: the program speaks
// Turkish. Returns false (and the texts stay Qt's English) when no folder holds it.
bool QtTurkceYukle(QCoreApplication& app);
