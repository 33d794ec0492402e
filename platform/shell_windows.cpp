// The shell's "open" verb through ShellExecuteW. Links shell32 and ole32.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/shell.h"
#include "platform/wintext.h"

bool ShellOpen(const std::string& target, const std::string& parameters, ShellWindow window, void* owner) {
    // The shell may hand the target to an extension that needs the component object system on
    // this thread; a thread already initialised in another mode is used as it is.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring file = platform::Widen(target);
    // A window asked for on behalf of our own (the card payment page) comes in front of it:
    // Windows lets a started program take the foreground only when the starter allows it.
    if (owner != nullptr) {
        AllowSetForegroundWindow(ASFW_ANY);
    }
    const std::wstring arguments = platform::Widen(parameters);
    HINSTANCE started = ShellExecuteW(static_cast<HWND>(owner), L"open", file.c_str(),
                                      arguments.empty() ? nullptr : arguments.c_str(), nullptr,
                                      window == ShellWindow::Maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    // Values above 32 mean success; smaller ones are error codes.
    return reinterpret_cast<INT_PTR>(started) > 32;
}
