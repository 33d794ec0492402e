// A stand-in program for the shell tests: writes the parameter string it was started with (the
// command line after its own name, as a browser or a setup program receives it) and the window
// state it was asked for into the file that ZUBRA_SHELL_TARGET_OUT names, then ends.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/wintext.h"

#include <cstdio>
#include <string>

int main() {
    const wchar_t* line = GetCommandLineW();
    // Skip the program name, quoted or not, and the blanks after it.
    if (*line == L'"') {
        ++line;
        while (*line != 0 && *line != L'"') {
            ++line;
        }
        if (*line == L'"') {
            ++line;
        }
    } else {
        while (*line != 0 && *line != L' ' && *line != L'\t') {
            ++line;
        }
    }
    while (*line == L' ' || *line == L'\t') {
        ++line;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : -1;

    const wchar_t* out = _wgetenv(L"ZUBRA_SHELL_TARGET_OUT");
    if (out == nullptr) {
        return 2;
    }
    // Written to a side file and renamed, so the test never reads a half-written answer.
    const std::wstring partial = std::wstring(out) + L".part";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (file == nullptr) {
        return 3;
    }
    std::fprintf(file, "%d\n%s", show, platform::Narrow(line).c_str());
    std::fclose(file);
    return MoveFileExW(partial.c_str(), out, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
