#pragma once

// The notice line's simple HTML as the client's strip shows it: the tags B, STRONG, I, U, S,
// STRIKE, BIG, SMALL, SUB, SUP, FONT (FACE, SIZE, COLOR, BGCOLOR), A (HREF) and IMG (SRC, WIDTH,
// HEIGHT, HSPACE, VSPACE) are kept, with links and pictures on http and https addresses only;
// everything else (other tags, attributes, comments, scripts) is shown as escaped text.

#include "server/office/html.h"

#include <string_view>

SafeHtml SanitizeNoticeHtml(std::string_view html);

// True for an address that starts with "http://" or "https://" (any case) and holds no blank,
// quote, angle bracket, backslash or control character.
bool IsHttpAddress(std::string_view address);
