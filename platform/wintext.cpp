/*
 * Converts text between UTF-8 and the UTF-16 of the Windows API. Each direction calls the system
 * converter twice: once with no buffer to measure the result, then again to fill a string of that
 * size.
 */
#include "platform/wintext.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

std::string Narrow(const wchar_t* text, int length) {
    if (text == nullptr) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    // With length -1 the measured size counts the terminating zero, which is written too: L"ab"
    // gives size 3, "ab\0", trimmed here to "ab".
    if (length < 0 && !result.empty() && result.back() == '\0') {
        result.pop_back();
    }
    return result;
}

std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // The explicit byte count means no terminator is counted, so nothing is trimmed.
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

} // namespace platform
