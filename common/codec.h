#pragma once

#include <string>
#include <string_view>

// Encodes a text for a URL query value: printable ASCII (0x21..0x7E) is kept as it is, a "%"
// followed by two hexadecimal digits is kept with them, every other byte of the UTF-8 text
// becomes "%" and two upper-case hexadecimal digits.
std::string UrlKodla(std::string_view text);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int HexValue(char c);

// Decodes hexadecimal text two characters per byte; a last single character is one digit.
// Throws ConvertError on a character that is not hexadecimal.
std::string HexCoz(std::string_view hex);

// Upper-case hexadecimal text of the bytes, two digits per byte.
std::string HexKodla(std::string_view bytes);

// Standard base64 without line breaks.
std::string Base64Encode(std::string_view bytes);
// Throws ConvertError on malformed input.
std::string Base64Decode(std::string_view text);
