#pragma once

// Small helpers the platform tests share on Linux and Windows alike.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

// Sets an environment variable of this process (an empty value unsets it on Windows).
inline void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

inline void UnsetEnvironment(const char* name) {
#ifdef _WIN32
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

// A new, empty folder under the system's temporary folder, named after the stem and the clock.
inline std::filesystem::path FreshTempFolder(const std::string& stem) {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path folder = std::filesystem::temp_directory_path() / (stem + std::to_string(ticks));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
