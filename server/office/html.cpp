/*
 * Implements the Html writer, which appends everything to one output string and returns itself so
 * calls can be chained. Text and attribute values are escaped with HtmlEscape, and numbers are
 * written as decimal digits. Element is Open, Text and Close in turn, and Safe appends sanitized
 * markup without further escaping.
 */
#include "server/office/html.h"

#include "server/web/webtext.h"

Html& Html::Text(std::string_view text) {
    out_ += HtmlEscape(text);
    return *this;
}

Html& Html::Number(long long value) {
    out_ += std::to_string(value);
    return *this;
}

Html& Html::Open(const char* tag, std::initializer_list<Attr> attrs) {
    out_ += '<';
    out_ += tag;
    for (const Attr& a : attrs) {
        // kNoFlag drops the attribute entirely and kFlag writes only its name, so {"selected",
        // kFlag} gives " selected".
        if (a.value == kNoFlag) {
            continue;
        }
        out_ += ' ';
        out_ += a.name;
        if (a.value != kFlag) {
            out_ += "=\"";
            out_ += HtmlEscape(a.value);
            out_ += '"';
        }
    }
    out_ += '>';
    return *this;
}

Html& Html::Close(const char* tag) {
    out_ += "</";
    out_ += tag;
    out_ += '>';
    return *this;
}

Html& Html::Element(const char* tag, std::string_view text, std::initializer_list<Attr> attrs) {
    Open(tag, attrs);
    Text(text);
    return Close(tag);
}

Html& Html::Void(const char* tag, std::initializer_list<Attr> attrs) {
    return Open(tag, attrs);
}

Html& Html::Safe(const SafeHtml& html) {
    out_ += html.Markup();
    return *this;
}
