#pragma once

// Starting a document, a web address or a program through the Windows shell with the "open"
// verb: the saved receipts and reports (the PDF viewer), the downloaded setup with "/silent",
// the card payment page (Chrome with the page's address). Windows only; on other systems the
// client hands these to the desktop (client/shell.cpp).

#ifdef _WIN32

#include <string>

enum class ShellWindow { Normal, Maximised };

// Asks the shell to open `target` (UTF-8) with the "open" verb, without a working folder:
// a program receives `parameters` as its one parameter string, exactly as given; the window
// opens normal or maximised; `owner` (an HWND, or nullptr) owns any window the shell shows, and
// the started program may then take the foreground in front of it.
// Returns whether the shell started something (false for a missing file, for example).
bool ShellOpen(const std::string& target, const std::string& parameters = {},
               ShellWindow window = ShellWindow::Normal, void* owner = nullptr);

#endif
