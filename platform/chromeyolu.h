#pragma once

// Finding the Chrome browser that opens the distributor's card payment page. The payment page
// is opened in Chrome only: where no Chrome (on Linux also no Chromium) is found, the client
// takes no payment. The places are looked at in a fixed order and the first file that exists
// wins; the existence check is injectable, so the rules are tested over made-up file systems
// of both operating systems.

#include <functional>
#include <string>
#include <vector>

// Whether a file exists at the path (UTF-8).
using FileExists = std::function<bool(const std::string& path)>;

enum class BrowserSystem { Windows, Linux };

// The places where Chrome may be, in the order they are looked at. On Windows the four
// program-folder installs, then the per-user install below "C:\Users\<user name>" (left out
// when the user name is unknown); on Linux the usual Chrome and Chromium programs.
std::vector<std::string> ChromeAdaylari(BrowserSystem system, const std::string& userName);

// The first of ChromeAdaylari that exists; "" when none does.
std::string ChromeYoluBul(BrowserSystem system, const std::string& userName, const FileExists& exists);

// Whether a regular file (or a link to one) exists at the path.
bool DosyaVar(const std::string& path);

// ChromeYoluBul for this computer: its operating system, the logged-on user (KullaniciAdiAl)
// and its real file system.
std::string ChromeYolu();
