#pragma once

// The remembered password in the desktop's credential store (the Secret Service or KWallet on
// Linux, the Credential Manager on Windows), never in a file of our own. The store answers
// later, through the event loop: the caller goes on meanwhile and nothing waits in a loop of
// its own.

#include <QString>

#include <functional>

class QObject;

// What the store answered.
enum class KeyStoreStatus {
    Ok,          // done (for a read: the password was there)
    NotFound,    // the store works but holds no password for us
    Unreachable, // no store on this desktop, or it refused
};

struct KeyStoreRead {
    KeyStoreStatus status = KeyStoreStatus::Unreachable;
    QString password;
};

// The one remembered password of this user of the computer. `done` runs on the calling
// (user-interface) thread once the store answered, unless `context` is gone by then; the
// store's work itself goes on without a context. Forgetting a password that is not there
// counts as done.
void RememberedPasswordRead(QObject* context, std::function<void(const KeyStoreRead&)> done);
void RememberedPasswordWrite(const QString& password, QObject* context = nullptr,
                             std::function<void(KeyStoreStatus)> done = {});
void RememberedPasswordForget(QObject* context = nullptr, std::function<void(KeyStoreStatus)> done = {});

// The service and key under which the password is kept, for a look with the desktop's tools.
inline constexpr const char* kKeyStoreService = "Zubra Group B2B";
inline constexpr const char* kKeyStoreKey = "ayar.ini/kullanici/sifre";
