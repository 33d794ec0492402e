// The shell's "open" verb on Windows (under Wine in scripts/windows-check.sh): a program started
// with a parameter string, normal or maximised, from a path with blanks and Turkish letters.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/shell.h"
#include "platform/wintext.h"
#include "tests/platform/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// shell_target.exe, built beside this test program.
fs::path TargetProgram() {
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    return fs::path(own).parent_path() / L"shell_target.exe";
}

std::string Utf8Text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

struct Started {
    int show = -1;
    std::string parameters;
};

// Waits (up to a minute) for the stand-in program to report how it was started.
std::optional<Started> WaitForReport(const fs::path& report) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(report)) {
            std::ifstream in(report, std::ios::binary);
            Started started;
            in >> started.show;
            in.get();
            std::ostringstream rest;
            rest << in.rdbuf();
            started.parameters = rest.str();
            return started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

class ShellWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = FreshTempFolder("zubra-shell-");
        report_ = folder_ / "started.txt";
        SetEnvironment("ZUBRA_SHELL_TARGET_OUT", report_.string().c_str());
    }
    void TearDown() override {
        UnsetEnvironment("ZUBRA_SHELL_TARGET_OUT");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    fs::path report_;
};

} // namespace

TEST_F(ShellWindowsTest, ProgramGetsItsParameterString) {
    ASSERT_TRUE(fs::exists(TargetProgram())) << TargetProgram().string();
    struct Case {
        const char* name;
        std::string parameters;
        ShellWindow window;
        int show;
    };
    const Case cases[] = {
        // The card payment page: Chrome, maximised, with the page's address as its one parameter.
        {"payment page address",
         "https://b2b.example.com/dodivakart.html?carino=57&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50",
         ShellWindow::Maximised, SW_SHOWMAXIMIZED},
        // The downloaded setup program, started silently in a normal window.
        {"setup", "/silent", ShellWindow::Normal, SW_SHOWNORMAL},
        {"no parameters", "", ShellWindow::Normal, SW_SHOWNORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(report_);
        ASSERT_TRUE(ShellOpen(Utf8Text(TargetProgram()), c.parameters, c.window));
        const auto started = WaitForReport(report_);
        ASSERT_TRUE(started.has_value()) << "the program did not start";
        EXPECT_EQ(started->parameters, c.parameters);
        EXPECT_EQ(started->show, c.show);
    }
}

TEST_F(ShellWindowsTest, ProgramUnderFolderWithBlanksAndTurkishLetters) {
    // Like "C:\Program Files (x86)\Google\Chrome\Application\chrome.exe" under a user's profile.
    const fs::path folder = folder_ / fs::path(u8"Program Files (x86)") / fs::path(u8"Şükrü Öz");
    fs::create_directories(folder);
    fs::copy_file(TargetProgram(), folder / "chrome.exe");
    ASSERT_TRUE(
        ShellOpen(Utf8Text(folder / "chrome.exe"), "https://b2b.example.com/", ShellWindow::Maximised));
    const auto started = WaitForReport(report_);
    ASSERT_TRUE(started.has_value()) << "the program did not start";
    EXPECT_EQ(started->parameters, "https://b2b.example.com/");
}

TEST_F(ShellWindowsTest, MissingFileIsRefused) {
    EXPECT_FALSE(ShellOpen(Utf8Text(folder_ / "yok.exe"), "/silent"));
    EXPECT_FALSE(ShellOpen(Utf8Text(folder_ / "sanalposodeme12.pdf")));
    EXPECT_FALSE(fs::exists(report_));
}
