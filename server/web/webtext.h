#pragma once

// Text handling of the web host's pages: decoding query strings and form bodies, and escaping
// what a page echoes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-decodes one query or form value: "%XX" becomes the byte, "+" a blank when
// `plusIsSpace` (form bodies; the client's addresses keep "+" as it is). Nothing when a "%" is not
// followed by two hexadecimal digits, when the result is no valid UTF-8, or when it holds a
// control character other than tab, carriage return and line feed.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// "a=1&b=2" into its pairs, in order, names and values decoded; a part without "=" is a name
// with an empty value, empty parts are skipped. Nothing when any part is malformed.
std::optional<FormFields> ParseQuery(std::string_view query, bool plusIsSpace);

// The first value of `name`, or nothing.
std::optional<std::string> FieldValue(const FormFields& fields, std::string_view name);

// The query of a request target ("" when it has none).
std::string_view TargetQuery(std::string_view target);

// & < > " ' as character references, so a value can stand in text and in quoted attributes.
std::string HtmlEscape(std::string_view text);

// Blanks, tabs and line breaks cut from both ends.
std::string Trim(std::string_view text);

// Number of characters (code points) of valid UTF-8 text.
std::size_t Utf8Length(std::string_view text);
