/*
 * Decodes UTF-8 one character at a time and builds validation, repair and dotted-I folding on top
 * of that. IsValidUtf8 and SanitizeUtf8 step through the text by the length DecodeUtf8At returns.
 * NoktaliIKatla works on raw bytes and never decodes.
 */
#include "common/utf8.h"

std::optional<Utf8Char> DecodeUtf8At(std::string_view text, std::size_t pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        return Utf8Char{c, 1};
    }
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx give two, three and four bytes. A continuation
    // byte (10xxxxxx) or F8..FF gives 0 and is refused.
    std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Given the precondition pos < text.size(), the subtraction cannot wrap.
    if (length == 0 || text.size() - pos < length) {
        return std::nullopt;
    }
    // The mask keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F keeps five bits for two bytes,
    // 0x0F four for three, and 0x07 three for four.
    char32_t code = c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        auto cc = static_cast<unsigned char>(text[pos + k]);
        if ((cc & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (cc & 0x3F);
    }
    // Each entry is the smallest code point that needs that many bytes. C0 80 decodes to 0, which
    // is below 0x80, so this overlong form is refused.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Char{code, length};
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto ch = DecodeUtf8At(text, i);
        if (!ch) {
            return false;
        }
        i += ch->length;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        if (auto ch = DecodeUtf8At(text, i)) {
            out.append(text.substr(i, ch->length));
            i += ch->length;
        } else {
            // One U+FFFD per bad byte, then scanning resumes at the next byte. E2 82 'a' gives two
            // U+FFFD and then 'a', because 82 alone is a stray continuation byte.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string NoktaliIKatla(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+0130 is the two bytes C4 B0.
        if (static_cast<unsigned char>(text[i]) == 0xC4 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xB0) {
            out += 'I';
            // The pair C4 B0 becomes the single byte 'I', so the result can be shorter than the
            // input. A C4 not followed by B0 is copied unchanged, and so is any invalid byte.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
