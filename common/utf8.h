#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// One character of a UTF-8 text: its code point and how many bytes it takes.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 1;
};

// Decodes the character that starts at text[pos] (pos < text.size()). Nothing when the bytes
// there are no valid UTF-8: a stray continuation byte, a sequence cut short, an overlong form,
// a surrogate or a code point past U+10FFFF.
std::optional<Utf8Char> DecodeUtf8At(std::string_view text, std::size_t pos);

// True when the whole text is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// The text with each byte that does not start a valid sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// The text with each dotted capital I ("İ") made a plain "I". The program's login fields type
// "i" as "İ" (the Turkish upper case), while users recorded before that typed it as "I": two
// names or passwords that are equal after this mapping are the same to the login.
std::string NoktaliIKatla(std::string_view text);
