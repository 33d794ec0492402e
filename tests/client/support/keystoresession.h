#pragma once

// A real key store for the tests of the remembered password: a private session bus
// (dbus-daemon) with GNOME's Secret Service (gnome-keyring-daemon) on it, its keyring unlocked
// in a temporary home. Start it before EnsureApplication(): the process then talks to this bus
// only. Both daemons end with the object.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class KeyStoreSession {
public:
    KeyStoreSession();
    ~KeyStoreSession();
    KeyStoreSession(const KeyStoreSession&) = delete;
    KeyStoreSession& operator=(const KeyStoreSession&) = delete;

    // Whether the store answers; otherwise Error() says why.
    bool Ready() const { return ready_; }
    QString Error() const { return error_; }

private:
    QTemporaryDir home_;
    QProcess bus_;
    QProcess keyring_;
    bool ready_ = false;
    QString error_;
};
