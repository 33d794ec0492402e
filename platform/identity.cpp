#include "platform/identity.h"

#include "platform/identity_platform.h"

#include <cstdio>
#include <cstdlib>

namespace {

const std::string kZeroAddress = "00-00-00-00-00-00";

bool IsTrimmed(char c) {
    // Like the classic Trim: blanks and control characters at either end.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Trim(const std::string& text) {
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

// Upper-cases ASCII letters; disk serials are ASCII, other bytes (UTF-8) stay as they are.
std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == platform::kPathSeparator)) {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string FormatHardwareAddress(const HardwareAddress& address) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    return text;
}

std::string DiskSeriNoHesapla(const IdentitySource& source) {
    return source.diskSerial ? UpperAscii(source.diskSerial()) : std::string();
}

std::string MacAdresiHesapla(const IdentitySource& source) {
    std::string text;
    if (!source.adapters || !source.adapterStatus) {
        return text;
    }
    for (int adapter : source.adapters()) {
        if (auto status = source.adapterStatus(adapter)) {
            text = FormatHardwareAddress(*status);
        }
        if (text != kZeroAddress) {
            break;
        }
    }
    return text;
}

std::string BilgisayarIdHesapla(const IdentitySource& source) {
    std::string id;
    try {
        id = Trim(DiskSeriNoHesapla(source));
    } catch (...) {
        id.clear();
    }
    if (id.empty()) {
        try {
            id = Trim(MacAdresiHesapla(source));
        } catch (...) {
            id.clear();
        }
    }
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
