#pragma once

// Computer identity and the program's local folders: who and where this computer is, as the
// login record carries it and the login call sends it. Plain C++ (no Qt), so the server's
// demo seed can register the local computer with exactly the identity the client sends.
//
// All results are UTF-8 text. The operating-system lookups live in identity_linux.cpp and
// identity_windows.cpp; the rules that turn their answers into the identity string are written
// once here, over an injectable source, so they can be exercised without real disks or
// network adapters.
//
// Demo and test override: when the environment variable ZUBRA_COMPUTER_ID is set and not
// empty, BilgisayarIdAl returns its value unchanged instead of asking the system. The client's
// command-line option "--identity ID" sets that variable at start-up.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The computer's name ("" when the system cannot tell).
std::string BilgisayarAdiAl();
// The logged-on operating-system user's name ("" when the system cannot tell).
std::string KullaniciAdiAl();
// The computer's local IPv4 address in dotted form: the first address its own host name
// resolves to; "127.0.0.1" when there is none.
std::string IcIpAl();
// The upper-cased serial number of the first physical disk drive ("" when there is none).
std::string DiskSeriNoAl();
// The hardware address of the first network adapter that reports one other than all zeros, as
// six upper-case hex pairs joined by "-" ("" when the first adapter cannot be asked).
std::string MacAdresiAl();
// The computer identity sent at login: the disk serial without blanks, else the adapter address.
std::string BilgisayarIdAl();
// The per-user roaming application-data folder of the program ("<roaming>/zubragroup"),
// created when missing. No trailing separator.
std::string AyarKlasoruAl();
// The user's documents folder, no trailing separator.
std::string BelgelerKlasoruAl();
// The per-user local (non-roaming) application-data folder, no trailing separator; the update
// download is saved here.
std::string YerelAyarKlasoruAl();

// Name of the environment variable that overrides the computer identity.
inline constexpr const char* kComputerIdVariable = "ZUBRA_COMPUTER_ID";

// The name of the program's folder inside the roaming application-data folder.
inline constexpr const char* kAyarKlasoruAdi = "zubragroup";

using HardwareAddress = std::array<std::uint8_t, 6>;

// Where the identity rules get their raw facts from. Each function may throw; the rules treat
// an error of the disk query as "no serial" and an error of the adapter enumeration as "no
// address".
struct IdentitySource {
    // The raw serial of the first physical disk, as the system reports it (any case, blanks).
    std::function<std::string()> diskSerial;
    // The adapter numbers in the order the system reports them.
    std::function<std::vector<int>()> adapters;
    // The hardware address of one adapter, or nothing when its status request fails.
    std::function<std::optional<HardwareAddress>(int adapter)> adapterStatus;
};

// The identity source of the running system.
IdentitySource SystemIdentitySource();

// "0a-1b-..." rules of MacAdresiAl over a source: walk the adapters in order; a failed status
// request leaves the text as it was; go on only while the text is "00-00-00-00-00-00".
std::string MacAdresiHesapla(const IdentitySource& source);
// DiskSeriNoAl over a source: the serial upper-cased.
std::string DiskSeriNoHesapla(const IdentitySource& source);
// BilgisayarIdAl over a source (without the environment override): the trimmed disk serial,
// else the trimmed adapter address, then every blank removed.
std::string BilgisayarIdHesapla(const IdentitySource& source);
// AyarKlasoruAl over a given roaming folder: "<base>/zubragroup", created when missing. An
// empty base puts the folder directly under the root of the file system.
std::string AyarKlasoruHazirla(const std::string& roamingBase);

// The rule parts of the identity, each on its own so one table of cases checks them on every
// system the program is built for.
//
// Leading and trailing blanks and control characters removed, as the classic Trim does.
std::string TrimBlanks(const std::string& text);
// Every space character removed (tabs and other characters stay).
std::string RemoveBlanks(std::string text);
// ASCII letters upper-cased; other bytes (UTF-8 sequences) stay as they are.
std::string UpperCaseAscii(std::string text);
// Whether the adapter walk asks the next adapter after one whose answer left this text:
// only while the text is "00-00-00-00-00-00" (an empty text, left by a failed first request,
// ends the walk).
bool SearchesNextAdapter(const std::string& addressText);

// Six bytes as "XX-XX-XX-XX-XX-XX".
std::string FormatHardwareAddress(const HardwareAddress& address);
