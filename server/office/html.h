#pragma once

// The one small writer every page of the back office is written with. Markup comes only from the
// program's own string literals; every other text (names, request fields, titles, numbers) goes
// through HtmlEscape, the one escape function of the server's pages, in element text and in
// attribute values alike. The only way around it is SafeHtml, which only the notice line's
// sanitizer makes.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// HTML that the notice sanitizer has made safe (allowed tags only, every text escaped).
class SafeHtml {
public:
    const std::string& Markup() const { return markup_; }

private:
    friend SafeHtml SanitizeNoticeHtml(std::string_view html);
    explicit SafeHtml(std::string markup) : markup_(std::move(markup)) {}
    std::string markup_;
};

// One attribute: its name is the program's own, its value is escaped.
struct Attr {
    const char* name;
    std::string value;
};

class Html {
public:
    // Markup of the program's own: a string literal, so no text from outside can reach here.
    template <std::size_t N> Html& Raw(const char (&markup)[N]) {
        out_.append(markup, N - 1);
        return *this;
    }
    // Text, escaped.
    Html& Text(std::string_view text);
    Html& Number(long long value);
    // <tag name="value" ...>, values escaped; an attribute whose value is kFlag stands alone
    // (checked, selected, required), one whose value is kNoFlag is left out.
    Html& Open(const char* tag, std::initializer_list<Attr> attrs = {});
    Html& Close(const char* tag);
    // <tag ...>text</tag>
    Html& Element(const char* tag, std::string_view text, std::initializer_list<Attr> attrs = {});
    // <tag ...> without a closing tag (input, img, br).
    Html& Void(const char* tag, std::initializer_list<Attr> attrs);
    Html& Safe(const SafeHtml& html);
    // What another writer wrote (its texts were escaped there).
    Html& Append(const Html& other) {
        out_ += other.out_;
        return *this;
    }

    const std::string& Str() const { return out_; }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// The value of an attribute that stands alone, and of one left out.
inline const std::string kFlag = "\x01";
inline const std::string kNoFlag = "\x02";
// A boolean attribute (checked, selected): there when `on`, left out otherwise.
inline const std::string& Flag(bool on) {
    return on ? kFlag : kNoFlag;
}
