#include "platform/identity.h"
#include "remote/records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// A scripted identity source: a disk answer and a list of adapter answers in order.
struct FakeSource {
    std::string serial;
    bool diskThrows = false;
    std::vector<std::optional<HardwareAddress>> adapters;
    std::vector<int> asked;

    IdentitySource Make() {
        IdentitySource source;
        source.diskSerial = [this] {
            if (diskThrows) {
                throw std::runtime_error("no management service");
            }
            return serial;
        };
        source.adapters = [this] {
            std::vector<int> numbers;
            for (std::size_t i = 0; i < adapters.size(); ++i) {
                numbers.push_back(static_cast<int>(i) + 3); // adapter numbers need not start at 0
            }
            return numbers;
        };
        source.adapterStatus = [this](int number) {
            asked.push_back(number);
            return adapters.at(static_cast<std::size_t>(number - 3));
        };
        return source;
    }
};

const HardwareAddress kZero{};
const HardwareAddress kFirst{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
const HardwareAddress kSecond{0x00, 0x50, 0x56, 0xc0, 0x00, 0x08};

} // namespace

TEST(IdentityTest, DiskSerialIsUpperCasedTrimmedAndWithoutBlanks) {
    FakeSource fake;
    fake.serial = "  ws 0a1b\t c2d ";
    fake.adapters = {kFirst};
    EXPECT_EQ(DiskSeriNoHesapla(fake.Make()), "  WS 0A1B\t C2D ");
    // Inner tabs are not blanks; only the space is removed inside the value.
    EXPECT_EQ(BilgisayarIdHesapla(fake.Make()), "WS0A1B\tC2D");
    EXPECT_TRUE(fake.asked.empty()) << "a disk serial makes the adapters unnecessary";

    fake.serial = " wd-wcc 4e1 ";
    EXPECT_EQ(BilgisayarIdHesapla(fake.Make()), "WD-WCC4E1");
}

TEST(IdentityTest, AdapterAddressCases) {
    const std::optional<HardwareAddress> failed;
    struct Case {
        const char* name;
        std::vector<std::optional<HardwareAddress>> adapters;
        std::string expected;
        std::size_t asked;
    };
    const Case cases[] = {
        {"first adapter", {kFirst, kSecond}, "0A-1B-2C-3D-4E-5F", 1},
        {"all-zero adapter skipped", {kZero, kSecond}, "00-50-56-C0-00-08", 2},
        {"first adapter fails", {failed, kFirst}, "", 1},
        {"failure after zeros keeps zeros and goes on", {kZero, failed, kFirst}, "0A-1B-2C-3D-4E-5F", 3},
        {"only zeros", {kZero, kZero}, "00-00-00-00-00-00", 2},
        {"no adapters", {}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource fake;
        fake.adapters = c.adapters;
        EXPECT_EQ(MacAdresiHesapla(fake.Make()), c.expected);
        EXPECT_EQ(fake.asked.size(), c.asked);
    }
}

TEST(IdentityTest, EmptyOrFailingDiskFallsBackToAdapter) {
    for (bool throws : {false, true}) {
        FakeSource fake;
        fake.serial = throws ? "SERIAL" : "   ";
        fake.diskThrows = throws;
        fake.adapters = {kZero, kFirst};
        EXPECT_EQ(BilgisayarIdHesapla(fake.Make()), "0A-1B-2C-3D-4E-5F");
    }
    FakeSource none;
    none.adapters = {std::nullopt};
    EXPECT_EQ(BilgisayarIdHesapla(none.Make()), "");
}

TEST(IdentityTest, EnvironmentOverridesComputerId) {
    ::setenv(kComputerIdVariable, "DEMO-PC-1", 1);
    EXPECT_EQ(BilgisayarIdAl(), "DEMO-PC-1");
    ::setenv(kComputerIdVariable, "", 1);
    EXPECT_NE(BilgisayarIdAl(), "DEMO-PC-1");
    ::unsetenv(kComputerIdVariable);
}

TEST(IdentityTest, SettingsFolderCreatedOnFirstUseAndReused) {
    const fs::path base = fs::temp_directory_path() / ("zubra-identity-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);

    const std::string folder = AyarKlasoruHazirla(base.string() + "/");
    EXPECT_EQ(folder, (base / "zubragroup").string());
    ASSERT_TRUE(fs::is_directory(folder));
    std::ofstream(fs::path(folder) / "ayar.ini") << "[kullanici]\n";

    EXPECT_EQ(AyarKlasoruHazirla(base.string()), folder);
    EXPECT_TRUE(fs::exists(fs::path(folder) / "ayar.ini")) << "an existing folder is reused as it is";

    ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    EXPECT_EQ(AyarKlasoruAl(), folder);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(base);
}

TEST(IdentityTest, SystemRoutinesAnswer) {
    const std::string ip = IcIpAl();
    EXPECT_EQ(std::count(ip.begin(), ip.end(), '.'), 3) << ip;
    EXPECT_FALSE(BilgisayarAdiAl().empty());
    const std::string mac = MacAdresiAl();
    EXPECT_TRUE(mac.empty() || mac.size() == 17) << mac;
    EXPECT_FALSE(BelgelerKlasoruAl().empty());
    EXPECT_NE(BelgelerKlasoruAl().back(), '/');
}

TEST(IdentityTest, DocumentsFolderFollowsUserDirs) {
    const fs::path base = fs::temp_directory_path() / ("zubra-userdirs-" + std::to_string(::getpid()));
    fs::create_directories(base);
    std::ofstream(base / "user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Masaustu\"\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n";
    ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(BelgelerKlasoruAl(), home + "/Belgeler");
    }
    std::ofstream(base / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
    if (!home.empty()) {
        EXPECT_EQ(BelgelerKlasoruAl(), home + "/Documents");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(base);
}

TEST(LoginRecordTest, FreshRecordAndCopy) {
    TSonucBilgisi fresh;
    EXPECT_EQ(fresh.MusteriTipi(), 1);
    EXPECT_EQ(fresh.Version(), 1);
    EXPECT_EQ(fresh.CARINO(), 0);
    EXPECT_FALSE(fresh.Varmi());
    EXPECT_TRUE(fresh.ADI().empty());

    TSonucBilgisi source;
    source.SetBILGISAYARID("ID");
    source.SetSaticiMail("satici@ornek.com");
    source.SetSirano(11);
    source.SetCariAdi("Öztürk Oto");
    source.SetSIFRE("ŞİFRE");
    source.SetSaticiNo(12);
    source.SetCARINO(13);
    source.SetAKTIF(1);
    source.SetKullanicimail("k@ornek.com");
    source.SetADI("ALİ");
    source.SetSaticiTelefon("0212");
    source.Setcarikod("120.01");
    source.SetVarmi(true);
    source.SetSaticiAdi("Veli");
    source.SetBilgiSayarAdi("PC");
    source.SetDisip("127.0.0.1");
    source.SetIcip("10.0.0.2");
    source.SetBilgisayarKullanici("ali");
    source.SetMusteriTipi(3);
    source.SetVersion(4);

    TSonucBilgisi copy;
    ASSERT_FALSE(copy == source);
    copy.Kopyala(source);
    EXPECT_TRUE(copy == source);
    // Field by field, so a field left out of both the copy and the comparison is still caught.
    EXPECT_EQ(copy.BILGISAYARID(), "ID");
    EXPECT_EQ(copy.SaticiMail(), "satici@ornek.com");
    EXPECT_EQ(copy.Sirano(), 11);
    EXPECT_EQ(copy.CariAdi(), "Öztürk Oto");
    EXPECT_EQ(copy.SIFRE(), "ŞİFRE");
    EXPECT_EQ(copy.SaticiNo(), 12);
    EXPECT_EQ(copy.CARINO(), 13);
    EXPECT_EQ(copy.AKTIF(), 1);
    EXPECT_EQ(copy.Kullanicimail(), "k@ornek.com");
    EXPECT_EQ(copy.ADI(), "ALİ");
    EXPECT_EQ(copy.SaticiTelefon(), "0212");
    EXPECT_EQ(copy.carikod(), "120.01");
    EXPECT_TRUE(copy.Varmi());
    EXPECT_EQ(copy.SaticiAdi(), "Veli");
    EXPECT_EQ(copy.BilgiSayarAdi(), "PC");
    EXPECT_EQ(copy.Disip(), "127.0.0.1");
    EXPECT_EQ(copy.Icip(), "10.0.0.2");
    EXPECT_EQ(copy.BilgisayarKullanici(), "ali");
    EXPECT_EQ(copy.MusteriTipi(), 3);
    EXPECT_EQ(copy.Version(), 4);
}
