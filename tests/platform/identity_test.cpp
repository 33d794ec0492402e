/*
 * Tests the platform-independent identity rules through a scripted source, and also the
 * environment override, the settings-folder preparation and the login record's copy. FakeSource
 * hands out an IdentitySource whose callbacks read its fields, so each case sets a disk answer and
 * a list of adapter answers. The callbacks record in asked which adapters the rules queried. The
 * rule tests compare trimming, the disk serial, the computer identity and the adapter address with
 * tables of expected answers. The record test sets every field and checks that Kopyala carries
 * each one across.
 */
#include "platform/identity.h"
#include "remote/records.h"
#include "tests/platform/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A scripted identity source: a disk answer and a list of adapter answers in order.
struct FakeSource {
    // Returned by the disk callback unless diskThrows is set; in that case the callback throws
    // std::runtime_error instead.
    std::string serial;
    bool diskThrows = false;
    // One answer per adapter, in order; an empty optional is a failed status query for that
    // adapter.
    std::vector<std::optional<HardwareAddress>> adapters;
    // Every adapter number passed to adapterStatus, in call order, across all sources made from
    // this object.
    std::vector<int> asked;

    // The callbacks capture this, so the FakeSource must outlive the returned source and every
    // call made on it.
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
            // Maps the number back to its index, so number 3 reads adapters[0]; at() throws for a
            // number the list never handed out.
            return adapters.at(static_cast<std::size_t>(number - 3));
        };
        return source;
    }
};

// An all-zero address, which the adapter rules pass over while another adapter is left to ask.
const HardwareAddress kZero{};
const HardwareAddress kFirst{0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
const HardwareAddress kSecond{0x00, 0x50, 0x56, 0xc0, 0x00, 0x08};

} // namespace

// The rule tables below run on every system the program is built for: in the Linux build and,
// cross-compiled, under Windows (scripts/windows-check.sh), with the same cases.

TEST(IdentityRulesTest, TextRules) {
    // Each input with the expected result of each of the three text routines.
    struct Case {
        std::string input;
        std::string trimmed;
        std::string withoutBlanks;
        std::string upper;
    };
    // Only ' ' counts as a blank for RemoveBlanks: tabs, line ends and the trailing NUL stay,
    // while TrimBlanks strips them from both ends. The two-byte sequence between a and b is kept
    // by all three routines. UpperCaseAscii changes only ASCII letters, so 'ışık' becomes 'ışıK'.
    const Case cases[] = {
        {"", "", "", ""},
        {"   ", "", "", "   "},
        {"  ws 0a1b\t c2d ", "ws 0a1b\t c2d", "ws0a1b\tc2d", "  WS 0A1B\t C2D "},
        {"\t\r\nWD-WCC4E1\n\0"s, "WD-WCC4E1", "\t\r\nWD-WCC4E1\n\0"s, "\t\r\nWD-WCC4E1\n\0"s},
        {" a\xC2\xA0"
         "b ",
         "a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b",
         " A\xC2\xA0"
         "B "},
        {"ışık 9", "ışık 9", "ışık9", "ışıK 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(TrimBlanks(c.input), c.trimmed);
        EXPECT_EQ(RemoveBlanks(c.input), c.withoutBlanks);
        EXPECT_EQ(UpperCaseAscii(c.input), c.upper);
    }
    // Only the all-zero form asks for the next adapter; an empty answer and any other address do
    // not.
    EXPECT_TRUE(SearchesNextAdapter("00-00-00-00-00-00"));
    EXPECT_FALSE(SearchesNextAdapter(""));
    EXPECT_FALSE(SearchesNextAdapter("00-00-00-00-00-01"));
}

TEST(IdentityRulesTest, ComputerIdentityCases) {
    // An empty optional, used as an adapter whose status query fails.
    const std::optional<HardwareAddress> failed;
    const std::optional<std::string> queryFails;
    struct Case {
        const char* name;
        std::optional<std::string> disk; // nothing: the disk query throws
        std::vector<std::optional<HardwareAddress>> adapters;
        std::string diskSerial; // DiskSeriNoHesapla (throwing queries aside)
        std::string identity;
        // How many adapter status queries the two calls below make together.
        std::size_t adaptersAsked;
    };
    // A serial that is empty after trimming and removing spaces gives way to the adapter address.
    // For '   ', the serial trims to '', so the rule queries kZero, passes it over and returns
    // kFirst after 2 queries. When the first adapter's query fails, the identity is empty.
    const Case cases[] = {
        {"serial upper-cased, trimmed, blanks removed",
         " wd-wcc 4e1 ",
         {kFirst},
         " WD-WCC 4E1 ",
         "WD-WCC4E1",
         0},
        {"inner tabs are no blanks", "  ws 0a1b\t c2d ", {kFirst}, "  WS 0A1B\t C2D ", "WS0A1B\tC2D", 0},
        {"line ends around the serial", "\tz1x2\r\n", {kFirst}, "\tZ1X2\r\n", "Z1X2", 0},
        {"blank serial falls back to the adapter", "   ", {kZero, kFirst}, "   ", "0A-1B-2C-3D-4E-5F", 2},
        {"empty serial falls back to the adapter", "", {kSecond}, "", "00-50-56-C0-00-08", 1},
        {"failing disk query falls back to the adapter",
         queryFails,
         {kZero, kFirst},
         "",
         "0A-1B-2C-3D-4E-5F",
         2},
        {"neither source answers", "", {failed, kFirst}, "", "", 1},
        {"failing query and no adapter", queryFails, {}, "", "", 0},
        {"only all-zero adapters", "", {kZero, kZero}, "", "00-00-00-00-00-00", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource fake;
        // diskThrows is set, so the serial below is never returned for a throwing case.
        fake.diskThrows = !c.disk.has_value();
        fake.serial = c.disk.value_or("SERIAL");
        fake.adapters = c.adapters;
        if (c.disk) {
            // The disk serial comes upper-cased but neither trimmed nor stripped of spaces; that
            // happens only for the identity.
            EXPECT_EQ(DiskSeriNoHesapla(fake.Make()), c.diskSerial);
        } else {
            // A throwing disk query propagates from DiskSeriNoHesapla, while BilgisayarIdHesapla
            // below still answers from the adapters.
            EXPECT_THROW(DiskSeriNoHesapla(fake.Make()), std::runtime_error);
        }
        EXPECT_EQ(BilgisayarIdHesapla(fake.Make()), c.identity);
        // asked gathers the queries of both calls, so the count also requires that
        // DiskSeriNoHesapla queries no adapter.
        EXPECT_EQ(fake.asked.size(), c.adaptersAsked)
            << "adapters are asked only when the disk gives nothing";
    }
}

TEST(IdentityRulesTest, AdapterAddressCases) {
    const std::optional<HardwareAddress> failed;
    struct Case {
        const char* name;
        std::vector<std::optional<HardwareAddress>> adapters;
        std::string expected;
        std::size_t asked;
    };
    // The first nonzero address wins. A failed first adapter gives an empty answer at once, but a
    // failure after an all-zero one is passed over, and with only zeros the all-zero text comes
    // back. Bytes print as two upper-case hex digits joined by '-', so 0x0b is 0B and 1 is 01.
    const Case cases[] = {
        {"first adapter", {kFirst, kSecond}, "0A-1B-2C-3D-4E-5F", 1},
        {"all-zero adapter skipped", {kZero, kSecond}, "00-50-56-C0-00-08", 2},
        {"first adapter fails", {failed, kFirst}, "", 1},
        {"failure after zeros keeps zeros and goes on", {kZero, failed, kFirst}, "0A-1B-2C-3D-4E-5F", 3},
        {"only zeros", {kZero, kZero}, "00-00-00-00-00-00", 2},
        {"no adapters", {}, "", 0},
        {"high bytes as two upper-case digits",
         {HardwareAddress{0xff, 0xa0, 0x0b, 1, 0x10, 0xee}},
         "FF-A0-0B-01-10-EE",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSource fake;
        fake.adapters = c.adapters;
        EXPECT_EQ(MacAdresiHesapla(fake.Make()), c.expected);
        // Counting the queries catches a search that goes on past the adapter that answered.
        EXPECT_EQ(fake.asked.size(), c.asked);
    }
}

// A non-empty value of kComputerIdVariable replaces the computed identity word for word.
TEST(IdentityTest, EnvironmentOverridesComputerId) {
    SetEnvironment(kComputerIdVariable, "DEMO-PC-1");
    EXPECT_EQ(BilgisayarIdAl(), "DEMO-PC-1");
    // An empty value is no override, so the computed identity comes back instead.
    SetEnvironment(kComputerIdVariable, "");
    EXPECT_NE(BilgisayarIdAl(), "DEMO-PC-1");
    UnsetEnvironment(kComputerIdVariable);
}

TEST(IdentityTest, SettingsFolderCreatedOnFirstUseAndReused) {
    const fs::path base = FreshTempFolder("zubra-identity-");

    // A trailing separator on the base does not change the result: both calls give
    // base/zubragroup.
    const std::string folder = AyarKlasoruHazirla(base.string() + "/");
    EXPECT_EQ(folder, (base / "zubragroup").string());
    ASSERT_TRUE(fs::is_directory(folder));
    // A file in the folder shows whether the second call leaves an existing folder's contents in
    // place.
    std::ofstream(fs::path(folder) / "ayar.ini") << "[kullanici]\n";

    EXPECT_EQ(AyarKlasoruHazirla(base.string()), folder);
    EXPECT_TRUE(fs::exists(fs::path(folder) / "ayar.ini")) << "an existing folder is reused as it is";
    fs::remove_all(base);
}

TEST(LoginRecordTest, FreshRecordAndCopy) {
    // A new record starts with MusteriTipi and Version at 1 and CARINO at 0.
    TSonucBilgisi fresh;
    EXPECT_EQ(fresh.MusteriTipi(), 1);
    EXPECT_EQ(fresh.Version(), 1);
    EXPECT_EQ(fresh.CARINO(), 0);
    EXPECT_FALSE(fresh.Varmi());
    EXPECT_TRUE(fresh.ADI().empty());

    // Every field gets a value other than its default, with Turkish letters in several texts.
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
    // The records must differ before copying, so the equality below comes from Kopyala.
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
