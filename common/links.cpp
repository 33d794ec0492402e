/*
 * Decides which link targets may be opened, and empties the rest out of notice HTML.
 * WithWebLinksOnly scans for href attributes and reads each value, quoted or bare. It decodes the
 * value's character references as a browser would, and keeps the value only when IsWebLink accepts
 * the decoded form. All other HTML is copied unchanged. The scan searches a lower-cased copy of
 * the same length, so positions found there index the original text.
 */
#include "common/links.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// An attribute value as a browser reads it: character references decoded (numbers, and the
// named ones of plain HTML), so that "&#102;ile:" is seen as "file:".
std::string DecodeReferences(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        // A reference is recognised only when a ";" follows within ten characters; otherwise the
        // "&" is copied and the rest is read as plain text.
        size_t semi = value.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += value[i];
            continue;
        }
        std::string name = Lower(value.substr(i + 1, semi - i - 1));
        unsigned long code = 0;
        bool known = true;
        if (name.starts_with("#x") && name.size() > 2) {
            code = std::strtoul(name.c_str() + 2, nullptr, 16);
        } else if (name.starts_with('#') && name.size() > 1) {
            code = std::strtoul(name.c_str() + 1, nullptr, 10);
        } else if (name == "amp") {
            code = '&';
        } else if (name == "lt") {
            code = '<';
        } else if (name == "gt") {
            code = '>';
        } else if (name == "quot") {
            code = '"';
        } else if (name == "apos") {
            code = '\'';
        } else {
            known = false;
        }
        if (!known) {
            out += value[i];
            continue;
        }
        // Anything beyond plain ASCII stands for itself only in a web address's later parts.
        out += code > 0 && code < 0x80 ? static_cast<char>(code) : '?';
        // Jumping to the ";" consumes the whole reference, so "&#102;" contributes one character.
        i = semi;
    }
    return out;
}

} // namespace

bool IsWebLink(std::string_view target) {
    // Blanks are trimmed only for this check; the caller keeps and opens its own, untrimmed text.
    while (!target.empty() && IsBlank(target.front())) {
        target.remove_prefix(1);
    }
    while (!target.empty() && IsBlank(target.back())) {
        target.remove_suffix(1);
    }
    for (char c : target) {
        auto u = static_cast<unsigned char>(c);
        // A control character, DEL or backslash anywhere rejects the whole target, even after an
        // accepted scheme.
        if (u < 0x20 || u == 0x7F || c == '\\') {
            return false;
        }
    }
    std::string lower = Lower(target.substr(0, 8));
    constexpr std::array<std::string_view, 3> kSchemes{"http://", "https://", "mailto:"};
    for (std::string_view scheme : kSchemes) {
        if (lower.starts_with(scheme) && target.size() > scheme.size()) {
            return true;
        }
    }
    return false;
}

std::string WithWebLinksOnly(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    const std::string lower = Lower(html);
    size_t pos = 0;
    while (pos < html.size()) {
        // Searching the lowered copy matches "HREF" too; tolower maps byte to byte, so both
        // strings have the same length.
        size_t at = lower.find("href", pos);
        if (at == std::string::npos) {
            break;
        }
        // An attribute name: "href" after a blank, then "=" (blanks allowed around it).
        size_t eq = at + 4;
        while (eq < html.size() && IsBlank(html[eq])) {
            ++eq;
        }
        // A longer name such as "data-href", or "href" without "=", is copied through and the scan
        // moves past it, so it is never treated as a link.
        if ((at > 0 && !IsBlank(html[at - 1])) || eq >= html.size() || html[eq] != '=') {
            out.append(html.substr(pos, at + 4 - pos));
            pos = at + 4;
            continue;
        }
        size_t start = eq + 1;
        while (start < html.size() && IsBlank(html[start])) {
            ++start;
        }
        size_t end = start;
        std::string_view value;
        if (start < html.size() && (html[start] == '"' || html[start] == '\'')) {
            size_t close = html.find(html[start], start + 1);
            // An unclosed quote makes the value run to the end of the HTML, and all of it is
            // replaced.
            end = close == std::string_view::npos ? html.size() : close + 1;
            value =
                html.substr(start + 1, (close == std::string_view::npos ? html.size() : close) - start - 1);
        } else {
            while (end < html.size() && !IsBlank(html[end]) && html[end] != '>') {
                ++end;
            }
            value = html.substr(start, end - start);
        }
        // Everything up to the value, including "href=", is copied; a refused value is replaced
        // together with its quotes, so href='file:x' becomes href="".
        out.append(html.substr(pos, start - pos));
        if (IsWebLink(DecodeReferences(value))) {
            out.append(html.substr(start, end - start));
        } else {
            out.append("\"\"");
        }
        pos = end;
    }
    if (pos < html.size()) {
        out.append(html.substr(pos));
    }
    return out;
}
