/*
 * Checks how the program finds a Chrome or Chromium executable. ChromeAdaylari gives the places to
 * look for a system and user name. ChromeYoluBul asks an injected exists-check about each place in
 * order and returns the first that exists, or empty text when none does. The tests hand in a set
 * of paths as a made-up file system, so no real install is needed, while DosyaVar, the real check,
 * is tested on a temporary folder.
 */
#include "platform/chromeyolu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

// The Windows places in the order they are tried; only the last one depends on the user name.
const std::string kX86 = "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe";
const std::string kX86Short = "C:\\Program Files (x86)\\Google\\Application\\chrome.exe";
const std::string kProgram = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
const std::string kProgramShort = "C:\\Program Files\\Google\\Chrome\\chrome.exe";
const std::string kUser = "C:\\Users\\Ayşe\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe";

struct Case {
    const char* name;
    BrowserSystem system;
    std::set<std::string> files; // the made-up file system
    std::string expected;
};

} // namespace

TEST(ChromeYoluTest, FirstExistingPlaceWinsOnBothSystems) {
    // The Linux order these cases show: google-chrome-stable before google-chrome, google-chrome
    // before chromium, and /usr/bin/chromium before the snap copy. Paths of the other system never
    // match.
    const Case cases[] = {
        {"windows: nothing installed", BrowserSystem::Windows, {}, ""},
        {"windows: every place",
         BrowserSystem::Windows,
         {kX86, kX86Short, kProgram, kProgramShort, kUser},
         kX86},
        {"windows: second place", BrowserSystem::Windows, {kX86Short, kProgram, kUser}, kX86Short},
        {"windows: 64-bit install", BrowserSystem::Windows, {kProgram, kProgramShort}, kProgram},
        {"windows: fourth place", BrowserSystem::Windows, {kProgramShort, kUser}, kProgramShort},
        {"windows: only the user's own copy", BrowserSystem::Windows, {kUser}, kUser},
        {"windows: another user's copy does not count",
         BrowserSystem::Windows,
         {"C:\\Users\\Mehmet\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe"},
         ""},
        {"windows: other browsers do not count",
         BrowserSystem::Windows,
         {"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "/usr/bin/google-chrome"},
         ""},
        {"linux: nothing installed", BrowserSystem::Linux, {}, ""},
        {"linux: chrome package",
         BrowserSystem::Linux,
         {"/usr/bin/google-chrome", "/usr/bin/chromium"},
         "/usr/bin/google-chrome"},
        {"linux: stable before the plain name",
         BrowserSystem::Linux,
         {"/usr/bin/google-chrome", "/usr/bin/google-chrome-stable"},
         "/usr/bin/google-chrome-stable"},
        {"linux: chrome without a link in /usr/bin",
         BrowserSystem::Linux,
         {"/opt/google/chrome/chrome"},
         "/opt/google/chrome/chrome"},
        {"linux: debian chromium",
         BrowserSystem::Linux,
         {"/usr/bin/chromium", "/snap/bin/chromium"},
         "/usr/bin/chromium"},
        {"linux: ubuntu chromium",
         BrowserSystem::Linux,
         {"/usr/bin/chromium-browser"},
         "/usr/bin/chromium-browser"},
        {"linux: snap", BrowserSystem::Linux, {"/snap/bin/chromium"}, "/snap/bin/chromium"},
        {"linux: firefox only", BrowserSystem::Linux, {"/usr/bin/firefox"}, ""},
        {"linux: windows paths mean nothing", BrowserSystem::Linux, {kX86, kUser}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // The lambda records each path asked about, so the test can see where the look-up stopped;
        // the user name given here must match the one in kUser.
        const std::string found = ChromeYoluBul(c.system, "Ayşe", [&](const std::string& path) {
            asked.push_back(path);
            return c.files.count(path) > 0;
        });
        EXPECT_EQ(found, c.expected) << c.name;
        // The look-up stops at the first place that exists.
        if (!c.expected.empty()) {
            EXPECT_EQ(asked.back(), c.expected) << c.name;
        }
    }
}

TEST(ChromeYoluTest, WindowsPlacesInOrderWithTheUsersFolderLast) {
    EXPECT_EQ(ChromeAdaylari(BrowserSystem::Windows, "Ayşe"),
              (std::vector<std::string>{kX86, kX86Short, kProgram, kProgramShort, kUser}));
    // Without a user name there is no user folder to look in.
    EXPECT_EQ(ChromeAdaylari(BrowserSystem::Windows, ""),
              (std::vector<std::string>{kX86, kX86Short, kProgram, kProgramShort}));
}

// The path as the UTF-8 text the program passes around (never the ANSI code page of Windows).
std::string Utf8(const std::filesystem::path& path) {
    // u8string holds char8_t, which std::string does not take directly, so the bytes are copied
    // over one by one.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

TEST(ChromeYoluTest, DosyaVarSeesFilesNotFolders) {
    // The folder name carries the gtest random seed of the run.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("chromeyolu_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Non-ASCII names check that the UTF-8 path reaches the file system intact.
    std::filesystem::create_directories(folder / u8"klasör");
    const std::filesystem::path file = folder / u8"tarayıcı";
    // The temporary stream is closed at the end of this statement, so the file exists on disk
    // before the checks.
    std::ofstream(file) << "#!/bin/sh\n";

    EXPECT_TRUE(DosyaVar(Utf8(file)));
    EXPECT_FALSE(DosyaVar(Utf8(folder / u8"klasör")));
    EXPECT_FALSE(DosyaVar(Utf8(folder / "yok")));
    EXPECT_FALSE(DosyaVar(""));
#ifndef _WIN32
    // Wine cannot make symbolic links; on Linux a link to a program counts, as /usr/bin/chromium
    // often is.
    const std::filesystem::path link = folder / u8"bağlantı";
    // The link points at the file made above.
    std::filesystem::create_symlink(file, link);
    EXPECT_TRUE(DosyaVar(Utf8(link)));
#endif
    // EXPECT failures do not leave the test, so a failed check still reaches this cleanup.
    std::filesystem::remove_all(folder);
}
