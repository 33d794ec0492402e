#pragma once

// The remember-me settings file "ayar.ini" of the login dialog: section "kullanici" with the
// keys "isim", "sifre" and "hatırla" (the key written in UTF-8 letters). A classic INI file,
// read and written here by hand so the key keeps its Turkish letter and the file keeps any
// other section a user put into it. The file is readable by its owner only. It never keeps a
// password: the remembered one lives in the desktop's key store (client/keystore.h); "sifre"
// is read only to move a password that an earlier version wrote there in plain text.

#include <QString>

#include <optional>

// What the file remembers.
struct AyarBilgisi {
    QString isim;
    QString sifre; // read only: a plain password left by an earlier version; written blank
    bool hatirla = true;
};

// The settings file: AyarKlasoruAl() + "/ayar.ini".
QString AyarDosyasiYolu();

// Reads the file. Nothing when the file does not exist. A missing "hatırla" counts as true, a
// value that is no whole number too; missing names and passwords are empty.
std::optional<AyarBilgisi> AyarDosyasiOku(const QString& path);

// Writes the three keys into section "kullanici", creating the file (owner read and write
// only) or replacing the keys of an existing one; other sections and keys stay. "sifre" is
// always written blank, whatever `ayar.sifre` holds. Returns false when the file cannot be
// written.
bool AyarDosyasiYaz(const QString& path, const AyarBilgisi& ayar);

inline constexpr const char* kAyarBolumu = "kullanici";
inline constexpr const char* kAyarIsim = "isim";
inline constexpr const char* kAyarSifre = "sifre";
inline constexpr const char* kAyarHatirla = "hatırla";
