/*
 * Sanitizes notice HTML against a whitelist. The text is scanned for '<', and each candidate is
 * parsed as a tag. Only tags in the allowed table are written back, rebuilt with just their listed
 * attributes whose values pass a check for that attribute. Text between kept tags is escaped
 * except for well-formed character references. A stack of open tags keeps closing tags matched and
 * balanced. IsHttpAddress is the check applied to href and src.
 */
#include "server/office/noticehtml.h"

#include "server/web/webtext.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

// isVoid marks tags such as img that never go on the open stack, so no closing tag is ever written
// for them.
struct AllowedTag {
    const char* name;
    std::initializer_list<const char*> attributes;
    bool isVoid;
};
const AllowedTag kTags[] = {
    {"b", {}, false},
    {"strong", {}, false},
    {"i", {}, false},
    {"u", {}, false},
    {"s", {}, false},
    {"strike", {}, false},
    {"big", {}, false},
    {"small", {}, false},
    {"sub", {}, false},
    {"sup", {}, false},
    {"font", {"face", "size", "color", "bgcolor"}, false},
    {"a", {"href"}, false},
    {"img", {"src", "width", "height", "hspace", "vspace"}, true},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

const AllowedTag* FindTag(const std::string& name) {
    for (const AllowedTag& t : kTags) {
        if (name == t.name) {
            return &t;
        }
    }
    return nullptr;
}

bool OnlyOf(std::string_view value, std::string_view allowed) {
    // The value must be non-empty, at most 64 characters, and made only of letters, digits or the
    // given extra characters. For example, "#ff0000" passes for color, and "50%" passes for width.
    return !value.empty() && value.size() <= 64 && std::all_of(value.begin(), value.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || allowed.find(c) != std::string_view::npos;
    });
}

// Whether an allowed attribute's value may be kept.
bool ValueAllowed(const std::string& attribute, std::string_view value) {
    if (attribute == "href" || attribute == "src") {
        return IsHttpAddress(value);
    }
    if (attribute == "color" || attribute == "bgcolor") {
        return OnlyOf(value, "#");
    }
    if (attribute == "face") {
        return OnlyOf(value, " ,-_");
    }
    return OnlyOf(value, "+-%"); // size, width, height, hspace, vspace
}

// A character reference ("&amp;", "&#39;", "&#x1F;") at `pos`: its length, 0 when there is none.
std::size_t ReferenceLength(std::string_view text, std::size_t pos) {
    // The ';' must come 2 to 10 characters after the '&'. For "&amp;" at pos 0, end is 4, so the
    // length returned is 5. "&;" gives end - pos of 1 and is refused.
    std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos || end - pos < 2 || end - pos > 10) {
        return 0;
    }
    std::string_view body = text.substr(pos + 1, end - pos - 1);
    bool ok = false;
    // body has at least one character here because end - pos is at least 2. Numeric references
    // need at least one digit after '#' or '#x'; named ones must be letters and digits only.
    if (body[0] == '#') {
        std::string_view digits = body.substr(1);
        bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
        if (hex) {
            digits = digits.substr(1);
        }
        ok = !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
            return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                       : std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    } else {
        ok = std::all_of(body.begin(), body.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    }
    return ok ? end - pos + 1 : 0;
}

// Text between tags: escaped, except well-formed character references, which stay as they are.
void AppendText(std::string& out, std::string_view text) {
    std::size_t start = 0;
    // A valid reference is copied unchanged after the text before it has been escaped. pos is then
    // set to the reference's last character, so the next search starts just after it. A lone '&'
    // is skipped here and escaped with the rest of the run.
    for (std::size_t pos = text.find('&'); pos != std::string_view::npos; pos = text.find('&', pos + 1)) {
        std::size_t length = ReferenceLength(text, pos);
        if (length == 0) {
            continue;
        }
        out += HtmlEscape(text.substr(start, pos - start));
        out += text.substr(pos, length);
        start = pos + length;
        pos = start - 1;
    }
    out += HtmlEscape(text.substr(start));
}

struct ParsedTag {
    bool closing = false;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::size_t end = 0; // just after '>'
};

// A tag starting at `pos` ('<'); nothing when the text there is no tag.
std::optional<ParsedTag> ParseTag(std::string_view text, std::size_t pos) {
    // The name is the letters and digits right after '<' or '</'. Slashes count as blanks, so
    // "<br/>" and "<img ... />" parse. Reaching the end of the text before '>', or an unclosed
    // quote, gives nothing.
    ParsedTag tag;
    std::size_t i = pos + 1;
    if (i < text.size() && text[i] == '/') {
        tag.closing = true;
        ++i;
    }
    std::size_t nameStart = i;
    while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i == nameStart) {
        return std::nullopt;
    }
    tag.name = Lower(text.substr(nameStart, i - nameStart));
    auto blank = [&](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/'; };
    while (true) {
        while (i < text.size() && blank(text[i])) {
            ++i;
        }
        if (i >= text.size()) {
            return std::nullopt;
        }
        if (text[i] == '>') {
            tag.end = i + 1;
            return tag;
        }
        std::size_t attrStart = i;
        // A name stops at a blank, '=' or '>'. A name with no '=' keeps an empty value. An empty
        // name, such as from a stray '=', is read past but not stored.
        while (i < text.size() && !blank(text[i]) && text[i] != '=' && text[i] != '>') {
            ++i;
        }
        std::string attribute = Lower(text.substr(attrStart, i - attrStart));
        std::string value;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i < text.size() && text[i] == '=') {
            ++i;
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
                ++i;
            }
            if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                char quote = text[i];
                std::size_t close = text.find(quote, i + 1);
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                value = std::string(text.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                std::size_t valueStart = i;
                // An unquoted value runs until a blank or '>', so a slash also ends it.
                while (i < text.size() && !blank(text[i]) && text[i] != '>') {
                    ++i;
                }
                value = std::string(text.substr(valueStart, i - valueStart));
            }
        }
        if (!attribute.empty()) {
            tag.attributes.emplace_back(attribute, value);
        }
    }
}

} // namespace

bool IsHttpAddress(std::string_view address) {
    std::string lower = Lower(address.substr(0, 8));
    if (!lower.starts_with("http://") && !lower.starts_with("https://")) {
        return false;
    }
    return address.size() <= 2000 && std::none_of(address.begin(), address.end(), [](char c) {
               auto u = static_cast<unsigned char>(c);
               return u < 0x21 || u == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' ||
                      c == '`';
           });
}

SafeHtml SanitizeNoticeHtml(std::string_view html) {
    std::string out;
    std::vector<std::string> open;
    std::size_t textStart = 0;
    std::size_t pos = html.find('<');
    while (pos != std::string_view::npos) {
        std::optional<ParsedTag> tag = ParseTag(html, pos);
        const AllowedTag* allowed = tag ? FindTag(tag->name) : nullptr;
        // A '<' that is not an allowed tag is not consumed. The search resumes after it and
        // textStart stays put, so its characters are escaped with the next text run.
        if (!allowed) {
            pos = html.find('<', pos + 1);
            continue;
        }
        AppendText(out, html.substr(textStart, pos - textStart));
        if (tag->closing) {
            // A closing tag is matched against the innermost open tag of the same name; a closing
            // tag with no match is dropped.
            auto it = std::find(open.rbegin(), open.rend(), tag->name);
            if (it != open.rend()) {
                // Closes the tags opened inside it too, so the nesting stays sound.
                std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
                while (open.size() > keep) {
                    out += "</" + open.back() + ">";
                    open.pop_back();
                }
            }
        } else {
            // The tag is rebuilt from its lowercased name. Attributes not listed for the tag, or
            // whose values fail ValueAllowed, are dropped. Kept values are escaped and
            // double-quoted.
            out += "<" + tag->name;
            for (const auto& [attribute, value] : tag->attributes) {
                bool known = std::any_of(allowed->attributes.begin(), allowed->attributes.end(),
                                         [&](const char* a) { return attribute == a; });
                if (known && ValueAllowed(attribute, value)) {
                    out += " " + attribute + "=\"" + HtmlEscape(value) + "\"";
                }
            }
            // Every kept link gets rel="noopener noreferrer", whether or not its href survived.
            if (tag->name == "a") {
                out += " rel=\"noopener noreferrer\"";
            }
            out += ">";
            if (!allowed->isVoid) {
                open.push_back(tag->name);
            }
        }
        // Text resumes after the tag's '>' in every case, so a dropped closing tag leaves nothing
        // behind.
        textStart = tag->end;
        pos = html.find('<', textStart);
    }
    AppendText(out, html.substr(textStart));
    // Tags still open at the end are closed innermost first, so the returned markup is balanced.
    while (!open.empty()) {
        out += "</" + open.back() + ">";
        open.pop_back();
    }
    return SafeHtml(std::move(out));
}
