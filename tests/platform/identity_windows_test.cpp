// The Windows answers of the identity routines, as far as the system answers them. Run under
// Wine by scripts/windows-check.sh. Where Wine answers with a fixed value of its own (its disk
// serial) the tests name it; elsewhere they check the form of the answer and compare it with a
// second source of the system (environment variables, the IP helper's adapter list).

#ifndef NOMINMAX
#define NOMINMAX
#endif
// Winsock before windows.h, which would bring the old winsock.h otherwise.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>
#include <objbase.h>

#include "platform/identity.h"
#include "platform/identity_platform.h"
#include "tests/platform/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A path from the program's UTF-8 text (std::filesystem reads narrow text in the ANSI code page).
fs::path Utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The hardware addresses of the system's adapters as the IP helper reports them.
std::set<std::string> IpHelperAddresses() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer(size);
    auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    std::set<std::string> addresses;
    if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, list, &size) != NO_ERROR) {
        return addresses;
    }
    for (auto* adapter = list; adapter != nullptr; adapter = adapter->Next) {
        if (adapter->PhysicalAddressLength == 6) {
            HardwareAddress address{};
            std::copy_n(adapter->PhysicalAddress, 6, address.begin());
            addresses.insert(FormatHardwareAddress(address));
        }
    }
    return addresses;
}

const std::regex kAddressForm("([0-9A-F]{2}-){5}[0-9A-F]{2}");

} // namespace

TEST(IdentityWindowsTest, NamesMatchTheEnvironment) {
    // Windows sets COMPUTERNAME and USERNAME for every process; Wine does too.
    const std::string computer = BilgisayarAdiAl();
    EXPECT_FALSE(computer.empty());
    EXPECT_LE(computer.size(), 15u) << "a NetBIOS name has at most 15 characters";
    EXPECT_EQ(Lower(computer), Lower(Environment("COMPUTERNAME")));
    const std::string user = KullaniciAdiAl();
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(Lower(user), Lower(Environment("USERNAME")));
}

TEST(IdentityWindowsTest, LocalAddressIsDottedIpv4) {
    const std::string ip = IcIpAl();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(ip, parts, std::regex(R"((\d+)\.(\d+)\.(\d+)\.(\d+))"))) << ip;
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_LE(std::stoi(parts[i].str()), 255) << ip;
    }
}

TEST(IdentityWindowsTest, DiskSerialQueryText) {
    // The identity recorded at the server for every dealer comes from exactly this query.
    EXPECT_EQ(platform::DiskSerialQuery(0),
              LR"(SELECT SerialNumber FROM Win32_DiskDrive WHERE DeviceID="\\\\.\\PHYSICALDRIVE0")");
}

TEST(IdentityWindowsTest, DiskSerialFromTheManagementService) {
    std::string serial;
    try {
        serial = DiskSeriNoAl();
    } catch (const std::exception& error) {
        // A system without the management service: the identity falls back to the adapter.
        ASSERT_FALSE(UnderWine()) << "Wine answers the disk query: " << error.what();
        EXPECT_EQ(BilgisayarIdAl(), RemoveBlanks(TrimBlanks(MacAdresiAl())));
        return;
    }
    EXPECT_EQ(serial, UpperCaseAscii(serial)) << "the serial comes upper-cased";
    if (UnderWine()) {
        EXPECT_EQ(serial, "WINEHDISK");
        // Wine reports two drives; the query's device path selects the first one alone, and a
        // drive that does not exist returns no object, which is an empty serial, not an error.
        EXPECT_EQ(platform::WmiDiskSerial(1), "WINEHDISK");
        EXPECT_EQ(platform::WmiDiskSerial(9), "");
    }
    const std::string trimmed = RemoveBlanks(TrimBlanks(serial));
    EXPECT_EQ(BilgisayarIdAl(), trimmed.empty() ? RemoveBlanks(TrimBlanks(MacAdresiAl())) : trimmed);
}

TEST(IdentityWindowsTest, DiskSerialOnAnyThread) {
    // The query initialises and releases the component object system on the calling thread, so
    // it answers the same on a fresh thread, again on the same thread, and on a thread that is
    // already initialised for the multithreaded apartment.
    std::string first;
    try {
        first = DiskSeriNoAl();
    } catch (const std::exception&) {
        GTEST_SKIP() << "no management service on this system";
    }
    EXPECT_EQ(DiskSeriNoAl(), first);
    std::string onThread;
    std::string onMultithreaded;
    std::thread([&] { onThread = DiskSeriNoAl(); }).join();
    std::thread([&] {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        onMultithreaded = DiskSeriNoAl();
        if (SUCCEEDED(com)) {
            CoUninitialize();
        }
    }).join();
    EXPECT_EQ(onThread, first);
    EXPECT_EQ(onMultithreaded, first);
}

TEST(IdentityWindowsTest, AdapterAddressFromNetbiosStatus) {
    const std::string mac = MacAdresiAl();
    if (mac.empty()) {
        // No NetBIOS adapter answered: the rule gives an empty address.
        ASSERT_FALSE(UnderWine()) << "Wine answers the adapter status";
        return;
    }
    EXPECT_TRUE(std::regex_match(mac, kAddressForm)) << mac;
    EXPECT_NE(mac, "00-00-00-00-00-00");
    const auto known = IpHelperAddresses();
    if (!known.empty()) {
        EXPECT_TRUE(known.count(mac) == 1) << mac << " is the address of one of the system's adapters";
    }
}

TEST(IdentityWindowsTest, KnownFolders) {
    // The shell's known folders, compared with the variables Windows sets from the same profile.
    const std::string documents = BelgelerKlasoruAl();
    const std::string local = YerelAyarKlasoruAl();
    for (const std::string& folder : {documents, local}) {
        SCOPED_TRACE(folder);
        ASSERT_GE(folder.size(), 4u);
        EXPECT_EQ(folder.substr(1, 2), ":\\") << "an absolute path with a drive";
        EXPECT_NE(folder.back(), '\\');
        EXPECT_TRUE(fs::is_directory(Utf8Path(folder)));
    }
    EXPECT_EQ(Lower(local), Lower(Environment("LOCALAPPDATA")));
    EXPECT_EQ(Lower(platform::RoamingAppDataFolder()), Lower(Environment("APPDATA")));
    if (UnderWine()) {
        EXPECT_EQ(Lower(documents), Lower(Environment("USERPROFILE") + "\\Documents"));
    }
}

TEST(IdentityWindowsTest, SettingsFolderInRoamingAppData) {
    const std::string folder = AyarKlasoruAl();
    EXPECT_EQ(Lower(folder), Lower(Environment("APPDATA") + "\\zubragroup"));
    EXPECT_TRUE(fs::is_directory(Utf8Path(folder)));
    EXPECT_EQ(AyarKlasoruAl(), folder) << "an existing folder is reused";
}

TEST(IdentityWindowsTest, SettingsFolderUnderNonAsciiBase) {
    // A user profile with Turkish letters and a blank in its name.
    const fs::path temp = FreshTempFolder("zubra-klasor-");
    const std::string base = Utf8Text(temp) + "\\Kullanıcı Şükrü";
    fs::create_directories(Utf8Path(base));
    const std::string folder = AyarKlasoruHazirla(base);
    EXPECT_EQ(folder, base + "\\zubragroup");
    EXPECT_TRUE(fs::is_directory(Utf8Path(folder)));
    fs::remove_all(temp);
}

TEST(IdentityWindowsTest, SettingsFolderWithoutRoamingFolderGoesToTheDriveRoot) {
    // When the system cannot name the roaming folder: "zubragroup" under the root of the
    // current drive.
    const fs::path before = fs::current_path();
    const fs::path temp = FreshTempFolder("zubra-root-");
    fs::current_path(temp);
    const std::string drive = temp.string().substr(0, 2);
    const std::string folder = AyarKlasoruHazirla("");
    fs::current_path(before);
    EXPECT_EQ(folder, drive + "\\zubragroup");
    std::error_code ignored;
    fs::remove(Utf8Path(folder), ignored);
    fs::remove_all(temp);
}
