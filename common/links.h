#pragma once

// Which link targets the program hands to the desktop: web addresses and mail addresses only.
// The shell's "open" verb would start a program for a file path, a share, or a scheme such as
// "file:", "ms-settings:" or "javascript:"; the server serves no such link and the client opens
// none, whatever reaches it.

#include <string>
#include <string_view>

// True for an address that starts with "http://", "https://" or "mailto:" (letters in any case,
// blanks around ignored) and holds no control character or backslash.
bool IsWebLink(std::string_view target);

// The HTML of a notice with every href that is no web link emptied (href=""), so that the link
// reads as text and opens nothing.
std::string WithWebLinksOnly(std::string_view html);
