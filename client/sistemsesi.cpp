/*
 * Maps each message kind to a desktop sound and plays it. On Windows it calls MessageBeep with the
 * matching message-box icon. Elsewhere it starts the sound-theme player detached with the theme
 * name, and falls back to the application's beep. MasaustuSesAdi is the mapping both paths check
 * first, so a kind without a theme name plays nothing on either platform.
 */
#include "client/sistemsesi.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

const char* MasaustuSesAdi(SystemSound sound) {
    switch (sound) {
    case SystemSound::Asterisk:
        return "dialog-information";
    case SystemSound::Exclamation:
        return "dialog-warning";
    case SystemSound::CriticalStop:
        return "dialog-error";
    case SystemSound::Question:
        return "window-question";
    case SystemSound::None:
        break;
    }
    return nullptr;
}

namespace {

#ifdef Q_OS_WIN
unsigned BeepOf(SystemSound sound) {
    switch (sound) {
    case SystemSound::Asterisk:
        return MB_ICONASTERISK;
    case SystemSound::Exclamation:
        return MB_ICONEXCLAMATION;
    case SystemSound::CriticalStop:
        return MB_ICONHAND;
    case SystemSound::Question:
        return MB_ICONQUESTION;
    case SystemSound::None:
        break;
    }
    return MB_OK;
}
#else
// The player of the desktop's sound theme, looked up once; empty when the desktop has none.
const QString& Player() {
    // The function-local static is initialised once and thread-safely, so the path search runs
    // only on the first call.
    static const QString player = QStandardPaths::findExecutable(QStringLiteral("canberra-gtk-play"));
    return player;
}
#endif

} // namespace

void MasaustuSesiCal(SystemSound sound) {
    const char* name = MasaustuSesAdi(sound);
    // Only a widget application plays a sound; under a core application or none at all, the call
    // returns silently, as it does for None.
    if (name == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
#ifdef Q_OS_WIN
    MessageBeep(BeepOf(sound));
#else
    // startDetached returns without waiting for the sound to finish; when the player is missing or
    // fails to start, the plain beep is used instead.
    if (!Player().isEmpty() &&
        QProcess::startDetached(Player(), {QStringLiteral("-i"), QString::fromLatin1(name),
                                           QStringLiteral("-d"), QStringLiteral("Zubra Group B2B")})) {
        return;
    }
    QApplication::beep();
#endif
}
