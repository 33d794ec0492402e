// The Windows side of the computer identity: the NetBIOS computer name, the logged-on user,
// Winsock 1.1 host-name resolution, the WMI disk-drive query, NetBIOS adapter status and the
// shell's known folders. Links ws2_32, netapi32, ole32, oleaut32, wbemuuid, shell32 and uuid.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef _WINSOCK_DEPRECATED_NO_WARNINGS
#define _WINSOCK_DEPRECATED_NO_WARNINGS
#endif
#include <windows.h>
#include <winsock2.h>

#include <knownfolders.h>
#include <lmcons.h>
#include <nb30.h>
#include <shlobj.h>
#include <wbemidl.h>

#include "platform/identity.h"
#include "platform/identity_platform.h"
#include "platform/wintext.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

using platform::Narrow;

void Check(HRESULT result, const char* what) {
    if (FAILED(result)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s failed (0x%08lX)", what, static_cast<unsigned long>(result));
        throw std::runtime_error(text);
    }
}

// Balances CoInitializeEx on every way out; a thread already initialised in another mode is
// used as it is and left so.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

private:
    T* p_ = nullptr;
};

// A BSTR owned for its scope.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {
        if (value_ == nullptr) {
            throw std::runtime_error("SysAllocString failed");
        }
    }
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    operator BSTR() const { return value_; }

private:
    BSTR value_;
};

} // namespace

namespace platform {

std::wstring DiskSerialQuery(int drive) {
    // WQL string literals take backslashes doubled: the device \\.\PHYSICALDRIVE0 is written
    // \\\\.\\PHYSICALDRIVE0 inside the query.
    return LR"(SELECT SerialNumber FROM Win32_DiskDrive WHERE DeviceID="\\\\.\\PHYSICALDRIVE)" +
           std::to_wstring(drive) + L"\"";
}

std::string WmiDiskSerial(int drive) {
    ComScope com;
    ComPtr<IWbemLocator> locator;
    Check(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                           reinterpret_cast<void**>(locator.Out())),
          "WbemLocator");
    ComPtr<IWbemServices> services;
    Check(locator->ConnectServer(Bstr(L"\\\\localhost\\root\\CIMV2"), nullptr, nullptr, nullptr, 0, nullptr,
                                 nullptr, services.Out()),
          "ConnectServer");
    Check(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                            RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
          "CoSetProxyBlanket");
    ComPtr<IEnumWbemClassObject> objects;
    Check(services->ExecQuery(Bstr(L"WQL"), Bstr(DiskSerialQuery(drive).c_str()),
                              WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, objects.Out()),
          "ExecQuery");
    std::string serial;
    for (;;) {
        ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        HRESULT next = objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, object.Out(), &returned);
        Check(next, "Next");
        if (returned == 0 || next == WBEM_S_FALSE) {
            break;
        }
        VARIANT value;
        VariantInit(&value);
        Check(object->Get(L"SerialNumber", 0, &value, nullptr, nullptr), "Get SerialNumber");
        serial = value.vt == VT_BSTR ? Narrow(value.bstrVal) : std::string();
        VariantClear(&value);
    }
    return serial;
}

} // namespace platform

namespace {

std::vector<int> NetbiosAdapters() {
    LANA_ENUM lanas{};
    NCB ncb{};
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<UCHAR*>(&lanas);
    ncb.ncb_length = sizeof lanas;
    std::vector<int> numbers;
    if (Netbios(&ncb) != NRC_GOODRET) {
        return numbers;
    }
    for (UCHAR i = 0; i < lanas.length; ++i) {
        numbers.push_back(lanas.lana[i]);
    }
    return numbers;
}

// Resets the adapter, then asks its status with the remote name "*" padded with blanks.
std::optional<HardwareAddress> NetbiosAdapterStatus(int lana) {
    NCB ncb{};
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = static_cast<UCHAR>(lana);
    Netbios(&ncb);

    UCHAR status[60] = {};
    ncb = NCB{};
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = static_cast<UCHAR>(lana);
    std::memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
    ncb.ncb_buffer = status;
    ncb.ncb_length = sizeof status;
    UCHAR result = Netbios(&ncb);
    if (result != NRC_GOODRET && result != NRC_BUFLEN) {
        return std::nullopt;
    }
    HardwareAddress address{};
    std::memcpy(address.data(), status, address.size());
    return address;
}

// A known folder of the current user as the shell names it ("" when it cannot).
std::string KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::string folder = SUCCEEDED(result) ? Narrow(path) : std::string();
    CoTaskMemFree(path); // allocated even when the call fails
    return folder;
}

} // namespace

IdentitySource SystemIdentitySource() {
    IdentitySource source;
    source.diskSerial = [] { return platform::WmiDiskSerial(0); };
    source.adapters = NetbiosAdapters;
    source.adapterStatus = NetbiosAdapterStatus;
    return source;
}

namespace platform {

std::string ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) {
        return {};
    }
    return Narrow(name, static_cast<int>(size));
}

std::string UserName() {
    // Room for the longest user name, so a name over 15 characters is returned whole.
    wchar_t name[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size)) {
        return {};
    }
    return Narrow(name);
}

std::string LocalIpv4() {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        return "127.0.0.1";
    }
    std::string result;
    char host[256] = {};
    if (gethostname(host, sizeof host) == 0) {
        if (hostent* entry = gethostbyname(host);
            entry != nullptr && entry->h_addrtype == AF_INET && entry->h_addr_list[0] != nullptr) {
            in_addr address{};
            std::memcpy(&address, entry->h_addr_list[0], sizeof address);
            result = inet_ntoa(address);
        }
    }
    WSACleanup();
    // An unresolvable host name gives the loopback address.
    return result.empty() ? std::string("127.0.0.1") : result;
}

std::string RoamingAppDataFolder() {
    return KnownFolder(FOLDERID_RoamingAppData);
}

std::string LocalAppDataFolder() {
    return KnownFolder(FOLDERID_LocalAppData);
}

std::string DocumentsFolder() {
    return KnownFolder(FOLDERID_Documents);
}

std::string FileSystemRoot() {
    wchar_t current[MAX_PATH] = {};
    DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    if (length >= 2 && length < MAX_PATH && current[1] == L':') {
        return Narrow(current, 2) + "\\";
    }
    return "\\";
}

void CreateFolder(const std::string& path) {
    CreateDirectoryW(Widen(path).c_str(), nullptr);
}

} // namespace platform
