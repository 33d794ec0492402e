/*
 * Turns raw system facts into the identity strings and prepares the program's folders. The public
 * getters either hand over platform:: answers or run the Hesapla rules over SystemIdentitySource.
 * The identity tries the disk serial first and then the adapter address, treating an exception
 * from either as an empty answer.
 */
#include "platform/identity.h"

#include "platform/identity_platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The adapter walk goes on only while its text equals this.
const std::string kZeroAddress = "00-00-00-00-00-00";

std::string WithoutTrailingSeparator(std::string path) {
    // At least one character stays, so "/" stays a root while "/home/u//" becomes "/home/u".
    while (path.size() > 1 && (path.back() == '/' || path.back() == platform::kPathSeparator)) {
        path.pop_back();
    }
    return path;
}

bool IsTrimmed(char c) {
    // Like the classic Trim: blanks and control characters at either end.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string TrimBlanks(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTrimmed(text[begin])) {
        ++begin;
    }
    while (end > begin && IsTrimmed(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string RemoveBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

std::string UpperCaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool SearchesNextAdapter(const std::string& addressText) {
    return addressText == kZeroAddress;
}

std::string FormatHardwareAddress(const HardwareAddress& address) {
    // Seventeen characters plus the terminating zero.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    return text;
}

std::string DiskSeriNoHesapla(const IdentitySource& source) {
    return source.diskSerial ? UpperCaseAscii(source.diskSerial()) : std::string();
}

std::string MacAdresiHesapla(const IdentitySource& source) {
    std::string text;
    if (!source.adapters || !source.adapterStatus) {
        return text;
    }
    // The text carries over between adapters: for adapters 0 and 1, where 0 answers all zeros and
    // 1 fails, the result is "00-00-00-00-00-00".
    for (int adapter : source.adapters()) {
        if (auto status = source.adapterStatus(adapter)) {
            text = FormatHardwareAddress(*status);
        }
        if (!SearchesNextAdapter(text)) {
            break;
        }
    }
    return text;
}

std::string BilgisayarIdHesapla(const IdentitySource& source) {
    std::string id;
    try {
        // An empty serial after trimming counts the same as a failed query and falls through to
        // the adapter address.
        id = TrimBlanks(DiskSeriNoHesapla(source));
    } catch (...) {
        id.clear();
    }
    if (id.empty()) {
        try {
            id = TrimBlanks(MacAdresiHesapla(source));
        } catch (...) {
            id.clear();
        }
    }
    // For example, " ab 12 " is upper-cased to " AB 12 ", trimmed to "AB 12", then becomes "AB12".
    return RemoveBlanks(std::move(id));
}

std::string AyarKlasoruHazirla(const std::string& roamingBase) {
    std::string base = WithoutTrailingSeparator(roamingBase);
    std::string folder;
    if (base.empty()) {
        folder = platform::FileSystemRoot() + kAyarKlasoruAdi;
    } else if (base.back() == platform::kPathSeparator || base.back() == '/') {
        folder = base + kAyarKlasoruAdi; // the root itself
    } else {
        folder = base + platform::kPathSeparator + kAyarKlasoruAdi;
    }
    platform::CreateFolder(folder);
    return folder;
}

std::string BilgisayarAdiAl() {
    return platform::ComputerName();
}

std::string KullaniciAdiAl() {
    return platform::UserName();
}

std::string IcIpAl() {
    return platform::LocalIpv4();
}

std::string DiskSeriNoAl() {
    return DiskSeriNoHesapla(SystemIdentitySource());
}

std::string MacAdresiAl() {
    return MacAdresiHesapla(SystemIdentitySource());
}

std::string BilgisayarIdAl() {
    // A non-empty value is returned exactly as set, without the trimming or blank removal the
    // computed identity gets.
    if (const char* overridden = std::getenv(kComputerIdVariable);
        overridden != nullptr && *overridden != 0) {
        return overridden;
    }
    return BilgisayarIdHesapla(SystemIdentitySource());
}

std::string AyarKlasoruAl() {
    return AyarKlasoruHazirla(platform::RoamingAppDataFolder());
}

std::string BelgelerKlasoruAl() {
    return WithoutTrailingSeparator(platform::DocumentsFolder());
}

std::string YerelAyarKlasoruAl() {
    return WithoutTrailingSeparator(platform::LocalAppDataFolder());
}
