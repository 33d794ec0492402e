// The Linux answers of the identity routines: the system's own names and address, and the
// folders after the XDG conventions.

#include "platform/identity.h"
#include "tests/platform/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Checks the Linux answers of the identity routines: the system queries give answers of the right
// form, and the settings and documents folders follow XDG_CONFIG_HOME. Each folder test points
// that variable at a fresh temporary folder and writes what it needs there. At the end it unsets
// the variable and removes the folder.
TEST(IdentityLinuxTest, SystemRoutinesAnswer) {
    const std::string ip = IcIpAl();
    EXPECT_EQ(std::count(ip.begin(), ip.end(), '.'), 3) << ip;
    EXPECT_FALSE(BilgisayarAdiAl().empty());
    const std::string mac = MacAdresiAl();
    // An empty address is allowed, as on a system where no adapter answers; otherwise six
    // two-digit groups and five separators make 17 characters.
    EXPECT_TRUE(mac.empty() || mac.size() == 17) << mac;
    EXPECT_FALSE(BelgelerKlasoruAl().empty());
    EXPECT_NE(BelgelerKlasoruAl().back(), '/');
}

TEST(IdentityLinuxTest, SettingsFolderFollowsXdgConfigHome) {
    const fs::path base = FreshTempFolder("zubra-xdg-");
    SetEnvironment("XDG_CONFIG_HOME", base.c_str());
    EXPECT_EQ(AyarKlasoruAl(), (base / "zubragroup").string());
    EXPECT_TRUE(fs::is_directory(base / "zubragroup"));
    UnsetEnvironment("XDG_CONFIG_HOME");
    fs::remove_all(base);
}

TEST(IdentityLinuxTest, DocumentsFolderFollowsUserDirs) {
    const fs::path base = FreshTempFolder("zubra-userdirs-");
    std::ofstream(base / "user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Masaustu\"\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n";
    SetEnvironment("XDG_CONFIG_HOME", base.c_str());
    // The expected folders are built from HOME, so without it the checks are skipped.
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(BelgelerKlasoruAl(), home + "/Belgeler");
    }
    // Opening the file again truncates it. An entry naming only $HOME/ is not taken, and the
    // answer falls back to home plus /Documents.
    std::ofstream(base / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
    if (!home.empty()) {
        EXPECT_EQ(BelgelerKlasoruAl(), home + "/Documents");
    }
    UnsetEnvironment("XDG_CONFIG_HOME");
    fs::remove_all(base);
}
