#pragma once

// The operating-system side of identity.h, implemented once per system
// (identity_linux.cpp, identity_windows.cpp).

#include <string>

namespace platform {

// The path separator of the system's folders.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

std::string ComputerName();
std::string UserName();
// The first IPv4 address of the own host name; "127.0.0.1" when none can be found.
std::string LocalIpv4();
// The roaming application-data folder ("" when the system cannot name it).
std::string RoamingAppDataFolder();
// The local application-data folder ("" when the system cannot name it).
std::string LocalAppDataFolder();
// The documents folder ("" when the system cannot name it).
std::string DocumentsFolder();
// The folder where a path without a drive or root starts ("/" here, "C:\" on Windows).
std::string FileSystemRoot();
// Creates one folder (its parents too where the system needs them); errors are ignored.
void CreateFolder(const std::string& path);

#ifdef _WIN32
// The management query for the serial number of the physical drive with the given number
// (DiskSeriNoAl asks drive 0).
std::wstring DiskSerialQuery(int drive);
// Runs that query on "\\localhost\root\CIMV2" with the component object system initialised
// for the calling thread (and released again): the SerialNumber of the last returned object,
// upper-cased by the caller; "" when no object is returned. Throws std::runtime_error on errors.
std::string WmiDiskSerial(int drive);
#endif

} // namespace platform
