// The Linux side of the computer identity: host and user names from the C library, the disk
// serial from sysfs and udev's database, adapter addresses from /sys/class/net, folders after
// the XDG base-directory and user-dirs conventions.

#include "platform/identity.h"
#include "platform/identity_platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The first line of a small text file, without its line end ("" when it cannot be read).
std::string ReadFirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (in) {
        std::getline(in, line);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '\0')) {
        line.pop_back();
    }
    return line;
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool IsBlankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) {
        return home;
    }
    passwd entry{};
    passwd* result = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr) {
        return result->pw_dir;
    }
    return {};
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string XdgFolder(const char* variable, const char* homeRelative) {
    std::string value = Env(variable);
    if (!value.empty() && value.front() == '/') {
        return value;
    }
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + homeRelative;
}

// Natural order of block device names: "sda" < "sdb" < "sdaa", "nvme0n1" < "nvme1n1".
bool NaturalLess(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

bool IsVirtualBlockDevice(const std::string& name, const fs::path& entry) {
    static const char* const kVirtualPrefixes[] = {"loop", "ram", "zram", "dm-", "md",
                                                   "sr",   "fd",  "nbd",  "zd"};
    for (const char* prefix : kVirtualPrefixes) {
        if (name.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    std::error_code error;
    fs::path real = fs::canonical(entry, error);
    if (error || real.string().find("/devices/virtual/") != std::string::npos) {
        return true;
    }
    return !fs::exists(entry / "device", error);
}

// The serial of one disk: udev's ID_SERIAL_SHORT, else the serial files of sysfs, else the
// unit serial number page (VPD page 0x80) of a SCSI or SATA disk.
std::string BlockDeviceSerial(const fs::path& entry) {
    std::string dev = ReadFirstLine(entry / "dev");
    if (!dev.empty()) {
        std::ifstream udev("/run/udev/data/b" + dev);
        std::string line;
        while (std::getline(udev, line)) {
            if (line.rfind("E:ID_SERIAL_SHORT=", 0) == 0) {
                std::string serial = line.substr(18);
                if (!IsBlankText(serial)) {
                    return serial;
                }
            }
        }
    }
    for (const char* file : {"device/serial", "serial"}) {
        std::string serial = ReadFirstLine(entry / file);
        if (!IsBlankText(serial)) {
            return serial;
        }
    }
    std::string page = ReadWholeFile(entry / "device/vpd_pg80");
    if (page.size() > 4) {
        std::size_t length = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
        std::string serial = page.substr(4, std::min(length, page.size() - 4));
        std::erase_if(serial, [](char c) { return c == '\0'; });
        if (!IsBlankText(serial)) {
            return serial;
        }
    }
    return {};
}

std::string FirstDiskSerial() {
    struct Disk {
        bool external = false; // removable media or attached over USB
        std::string name;
    };
    std::vector<Disk> disks;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
        std::string name = entry.path().filename().string();
        if (IsVirtualBlockDevice(name, entry.path())) {
            continue;
        }
        std::error_code ignored;
        const std::string real = fs::canonical(entry.path(), ignored).string();
        const bool external =
            ReadFirstLine(entry.path() / "removable") == "1" || real.find("/usb") != std::string::npos;
        disks.push_back({external, std::move(name)});
    }
    // The machine's own first disk: internal disks before plugged-in ones, so a memory stick
    // does not change the identity; then the natural order of their names.
    std::sort(disks.begin(), disks.end(), [](const Disk& a, const Disk& b) {
        if (a.external != b.external) {
            return !a.external;
        }
        return NaturalLess(a.name, b.name);
    });
    // Its serial may be empty; the identity then falls back to the adapter address.
    return disks.empty() ? std::string() : BlockDeviceSerial(fs::path("/sys/block") / disks.front().name);
}

struct NetAdapter {
    int index = 0;
    bool physical = false;
    std::string name;
};

// Network adapters with a six-byte hardware address, loopback left out: the physical ones
// (backed by a device) first, then virtual ones, each group in the kernel's ifindex order.
// Virtual adapters (bridges, tunnels, container links) often get a new random address at every
// boot, so they come last.
std::vector<NetAdapter> NetAdapters() {
    std::vector<NetAdapter> adapters;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/net", error)) {
        const fs::path path = entry.path();
        if (ReadFirstLine(path / "addr_len") != "6") {
            continue;
        }
        std::string flags = ReadFirstLine(path / "flags");
        if (ReadFirstLine(path / "type") == "772" ||
            (!flags.empty() && (std::strtoul(flags.c_str(), nullptr, 16) & IFF_LOOPBACK) != 0)) {
            continue;
        }
        NetAdapter adapter;
        adapter.name = path.filename().string();
        adapter.index = std::atoi(ReadFirstLine(path / "ifindex").c_str());
        adapter.physical = fs::exists(path / "device", error);
        adapters.push_back(std::move(adapter));
    }
    std::sort(adapters.begin(), adapters.end(), [](const NetAdapter& a, const NetAdapter& b) {
        if (a.physical != b.physical) {
            return a.physical;
        }
        return a.index < b.index;
    });
    return adapters;
}

std::optional<HardwareAddress> ParseHardwareAddress(const std::string& text) {
    HardwareAddress address{};
    unsigned values[6];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2], &values[3],
                    &values[4], &values[5], &tail) != 6) {
        return std::nullopt;
    }
    for (int i = 0; i < 6; ++i) {
        address[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(values[i]);
    }
    return address;
}

std::string FirstInterfaceIpv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return {};
    }
    std::string result;
    for (ifaddrs* it = list; it != nullptr && result.empty(); it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET ||
            (it->ifa_flags & IFF_LOOPBACK) != 0 || (it->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        sockaddr_in address{};
        std::memcpy(&address, it->ifa_addr, sizeof address);
        if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr) {
            result = text;
        }
    }
    freeifaddrs(list);
    return result;
}

} // namespace

IdentitySource SystemIdentitySource() {
    IdentitySource source;
    source.diskSerial = FirstDiskSerial;
    // Adapter numbers are positions in the list read once per enumeration.
    auto adapters = std::make_shared<std::vector<NetAdapter>>();
    source.adapters = [adapters] {
        *adapters = NetAdapters();
        std::vector<int> numbers;
        for (std::size_t i = 0; i < adapters->size(); ++i) {
            numbers.push_back(static_cast<int>(i));
        }
        return numbers;
    };
    source.adapterStatus = [adapters](int number) -> std::optional<HardwareAddress> {
        if (number < 0 || static_cast<std::size_t>(number) >= adapters->size()) {
            return std::nullopt;
        }
        const auto& adapter = (*adapters)[static_cast<std::size_t>(number)];
        return ParseHardwareAddress(ReadFirstLine(fs::path("/sys/class/net") / adapter.name / "address"));
    };
    return source;
}

namespace platform {

std::string ComputerName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string UserName() {
    passwd entry{};
    passwd* result = nullptr;
    std::string buffer(16384, '\0');
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_name != nullptr) {
        return result->pw_name;
    }
    std::string name = Env("USER");
    return name.empty() ? Env("LOGNAME") : name;
}

std::string LocalIpv4() {
    std::string host = ComputerName();
    if (!host.empty()) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
            std::string result;
            for (addrinfo* it = list; it != nullptr && result.empty(); it = it->ai_next) {
                if (it->ai_family != AF_INET || it->ai_addr == nullptr) {
                    continue;
                }
                sockaddr_in address{};
                std::memcpy(&address, it->ai_addr, sizeof address);
                char text[INET_ADDRSTRLEN] = {};
                if (inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr) {
                    result = text;
                }
            }
            freeaddrinfo(list);
            if (!result.empty()) {
                return result;
            }
        }
    }
    // An unresolvable host name: the first address of an active adapter, else the loopback.
    std::string fallback = FirstInterfaceIpv4();
    return fallback.empty() ? std::string("127.0.0.1") : fallback;
}

std::string RoamingAppDataFolder() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string LocalAppDataFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string DocumentsFolder() {
    const std::string home = HomeFolder();
    const std::string config = RoamingAppDataFolder();
    if (!config.empty()) {
        // user-dirs.dirs lines look like: XDG_DOCUMENTS_DIR="$HOME/Belgeler"
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            const std::string key = "XDG_DOCUMENTS_DIR=";
            if (line.rfind(key, 0) != 0) {
                continue;
            }
            std::string value = line.substr(key.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            if (value.rfind("$HOME", 0) == 0) {
                value = home + value.substr(5);
            }
            // A documents folder set to the home folder itself means "not configured".
            if (!value.empty() && value.front() == '/' && value != home && value != home + "/") {
                return value;
            }
        }
    }
    return home.empty() ? std::string() : home + "/Documents";
}

std::string FileSystemRoot() {
    return "/";
}

void CreateFolder(const std::string& path) {
    std::error_code ignored;
    fs::create_directories(path, ignored);
}

} // namespace platform
