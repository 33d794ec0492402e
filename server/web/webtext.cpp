/*
 * Decodes query strings and form bodies and escapes text for HTML, as free functions with no
 * shared state. ParseQuery splits a query on "&" and passes each name and value through
 * PercentDecode, and one failing part fails the whole query. TargetQuery cuts the query out of a
 * request target so it can go to ParseQuery. FieldValue then looks a name up in the resulting
 * pairs. HtmlEscape, Trim and Utf8Length work on single strings.
 */
#include "server/web/webtext.h"

#include "common/codec.h"
#include "common/utf8.h"

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Two characters must follow the "%": "a%4" has size 3, and at i = 1, i + 2 = 3 is not
            // below 3, so the text is refused.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            int hi = HexValue(text[i + 1]);
            int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            // For example, "%4a" gives hi = 4 and lo = 10, so the byte is 4 * 16 + 10 = 74.
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two hex digits; the loop's ++i then moves past the second one.
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    // Checked only after the whole text is decoded, so a multi-byte character written as several
    // escapes, such as "%C3%A7", is judged as a whole.
    if (!IsValidUtf8(out)) {
        return std::nullopt;
    }
    // Runs on the decoded bytes, so "%00" or "%1B" is refused too. The cast to unsigned char lets
    // the bytes of multi-byte characters (0x80 and above) pass.
    for (char c : out) {
        auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F) {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<FormFields> ParseQuery(std::string_view query, bool plusIsSpace) {
    FormFields fields;
    size_t start = 0;
    // The "<=" visits the part after a trailing "&". An empty query runs once: end = 0, the empty
    // part is skipped, start becomes 1 and the loop ends with no fields.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) {
            end = query.size();
        }
        // "a&&b" gives an empty middle part, which is skipped.
        std::string_view part = query.substr(start, end - start);
        if (!part.empty()) {
            size_t eq = part.find('=');
            // When there is no "=", eq is npos and substr(0, npos) takes the whole part as the
            // name.
            std::optional<std::string> name = PercentDecode(part.substr(0, eq), plusIsSpace);
            // Only the first "=" splits the part, so "a=b=c" has the value "b=c".
            std::optional<std::string> value = eq == std::string_view::npos
                                                   ? std::string()
                                                   : PercentDecode(part.substr(eq + 1), plusIsSpace);
            // A single undecodable name or value makes the whole query fail; no partial list is
            // returned.
            if (!name || !value) {
                return std::nullopt;
            }
            fields.emplace_back(std::move(*name), std::move(*value));
        }
        start = end + 1;
    }
    return fields;
}

std::optional<std::string> FieldValue(const FormFields& fields, std::string_view name) {
    for (const auto& [n, v] : fields) {
        if (n == name) {
            // When a name appears more than once, the first value wins.
            return v;
        }
    }
    return std::nullopt;
}

std::string_view TargetQuery(std::string_view target) {
    size_t q = target.find('?');
    // Everything after the first "?"; a target with no "?" gives an empty view.
    return q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    // Reserves an eighth more than the input as room for the longer references.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Trim(std::string_view text) {
    // Only blank, tab, carriage return and line feed count; text made only of these becomes empty.
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) {
        return {};
    }
    size_t e = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(b, e - b + 1));
}

// Counts every byte that is not a continuation byte (10xxxxxx): "ç" is two bytes and counts 1. The
// count is right only for valid UTF-8.
std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}
