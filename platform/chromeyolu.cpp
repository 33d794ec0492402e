/*
 * Lists the places Chrome may be installed on Windows or Linux and returns the first that the
 * given existence check accepts. ChromeYolu ties this to the running system, the logged-on user
 * and DosyaVar.
 */
#include "platform/chromeyolu.h"

#include "platform/identity.h"

#include <filesystem>
#include <system_error>

std::vector<std::string> ChromeAdaylari(BrowserSystem system, const std::string& userName) {
    if (system == BrowserSystem::Windows) {
        // Order matters because the first existing file wins: if the third path and the per-user
        // path both exist, the third is returned.
        std::vector<std::string> paths = {
            "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe",
            "C:\\Program Files (x86)\\Google\\Application\\chrome.exe",
            "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
            "C:\\Program Files\\Google\\Chrome\\chrome.exe",
        };
        // An empty name would give the path "C:\Users\\AppData\...", so it is left out.
        if (!userName.empty()) {
            paths.push_back("C:\\Users\\" + userName +
                            "\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe");
        }
        return paths;
    }
    return {
        "/usr/bin/google-chrome-stable", "/usr/bin/google-chrome",
        "/opt/google/chrome/chrome",     "/usr/bin/chromium",
        "/usr/bin/chromium-browser",     "/snap/bin/chromium",
    };
}

std::string ChromeYoluBul(BrowserSystem system, const std::string& userName, const FileExists& exists) {
    for (const std::string& path : ChromeAdaylari(system, userName)) {
        if (exists(path)) {
            return path;
        }
    }
    return {};
}

bool DosyaVar(const std::string& path) {
    // UTF-8 on every system (Windows paths would otherwise be read in the ANSI code page).
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
    // With the error_code overload, a missing or unreadable path gives false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

std::string ChromeYolu() {
#ifdef _WIN32
    // Every non-Windows build searches the Linux list.
    constexpr BrowserSystem system = BrowserSystem::Windows;
#else
    constexpr BrowserSystem system = BrowserSystem::Linux;
#endif
    return ChromeYoluBul(system, KullaniciAdiAl(), DosyaVar);
}
