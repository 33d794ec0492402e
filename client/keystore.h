#pragma once

// The remembered password in the desktop's credential store (the Secret Service or KWallet on
// Linux, the Credential Manager on Windows), never in a file of our own. Each call waits for
// the store's answer with a bound, so a store that does not answer cannot hang the login.

#include <QString>

// What the store answered.
enum class KeyStoreStatus {
    Ok,          // done (for a read: the password was there)
    NotFound,    // the store works but holds no password for us
    Unreachable, // no store on this desktop, or it refused or did not answer
};

struct KeyStoreRead {
    KeyStoreStatus status = KeyStoreStatus::Unreachable;
    QString password;
};

// The one remembered password of this user of the computer.
KeyStoreRead RememberedPasswordRead();
KeyStoreStatus RememberedPasswordWrite(const QString& password);
// Forgetting a password that is not there counts as done.
KeyStoreStatus RememberedPasswordForget();

// The service and key under which the password is kept, for a look with the desktop's tools.
inline constexpr const char* kKeyStoreService = "Zubra Group B2B";
inline constexpr const char* kKeyStoreKey = "ayar.ini/kullanici/sifre";
