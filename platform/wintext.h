#pragma once

// UTF-8 text of the program to and from the UTF-16 text of the Windows API (Windows only).

#include <string>

namespace platform {

// UTF-16 to UTF-8; `length` -1 reads up to the terminating zero. nullptr gives "".
std::string Narrow(const wchar_t* text, int length = -1);
// UTF-8 to UTF-16.
std::wstring Widen(const std::string& text);

} // namespace platform
