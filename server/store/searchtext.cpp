/*
 * Folds catalogue text into search keys and builds the strings the search index and SQL patterns
 * use. FoldSearchText decodes UTF-8 one code point at a time, collapses blanks, upper-cases ASCII
 * and maps kPlainLetters' letters to plain ASCII, re-encoding any other character unchanged.
 * CompactOfFolded then keeps only letters, digits and non-ASCII bytes. StockSearchText and
 * StockKeys combine the folded and compact forms per item without duplicates, and FoldedLetters
 * gives the same letter table for translate(). The remaining helpers escape text for LIKE, FTS5
 * phrases and prefix range scans.
 */
#include "server/store/searchtext.h"

#include <algorithm>

namespace {

// Decodes one UTF-8 code point at `pos`; an invalid sequence reads as U+FFFD and one byte.
char32_t Decode(std::string_view s, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // The lead byte gives the length: 110xxxxx two, 1110xxxx three, 11110xxx four; a stray
    // continuation byte or 0xF8 and above gives 0 and reads as invalid.
    int len = (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || pos + static_cast<std::size_t>(len) > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits (5, 4 or 3). For "é", C3 A9: 0xC3 & 0x1F = 3,
    // then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = b0 & (0xFF >> (len + 1));
    for (int i = 1; i < len; ++i) {
        unsigned char b = byte(pos + static_cast<std::size_t>(i));
        if ((b >> 6) != 0x2) {
            // Only one byte is consumed, so the next byte is decoded afresh and may start a valid
            // character.
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += static_cast<std::size_t>(len);
    return cp;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The Turkish letters and the usual Latin accents with their plain upper-case letters.
struct PlainLetter {
    char32_t letter;
    char plain;
};
constexpr PlainLetter kPlainLetters[] = {
    {U'ğ', 'G'}, {U'Ğ', 'G'}, {U'ü', 'U'}, {U'Ü', 'U'}, {U'û', 'U'}, {U'Û', 'U'}, {U'ú', 'U'},
    {U'ù', 'U'}, {U'ş', 'S'}, {U'Ş', 'S'}, {U'ö', 'O'}, {U'Ö', 'O'}, {U'ó', 'O'}, {U'ò', 'O'},
    {U'ô', 'O'}, {U'ç', 'C'}, {U'Ç', 'C'}, {U'ı', 'I'}, {U'İ', 'I'}, {U'î', 'I'}, {U'Î', 'I'},
    {U'í', 'I'}, {U'ì', 'I'}, {U'ï', 'I'}, {U'â', 'A'}, {U'Â', 'A'}, {U'á', 'A'}, {U'à', 'A'},
    {U'ä', 'A'}, {U'Ä', 'A'}, {U'é', 'E'}, {U'è', 'E'}, {U'ê', 'E'}, {U'ë', 'E'}, {U'ñ', 'N'}};

// The plain upper-case letter for a letter of kPlainLetters; 0 for others.
char Plain(char32_t cp) {
    // A linear scan of a 35-entry table, reached only for non-ASCII characters.
    for (const PlainLetter& p : kPlainLetters) {
        if (p.letter == cp) {
            return p.plain;
        }
    }
    return 0;
}

bool IsBlank(char32_t cp) {
    return cp == U' ' || cp == U'\t' || cp == U'\r' || cp == U'\n' || cp == U'\f' || cp == U'\v' ||
           cp == 0xA0;
}

} // namespace

std::string FoldSearchText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingBlank = false;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = Decode(text, pos);
        if (IsBlank(cp)) {
            // Blanks only set a flag, and a single ' ' is written before the next visible
            // character; with `out` still empty the flag stays off, so "  a \t b  " folds to "A
            // B".
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) {
            out += ' ';
            pendingBlank = false;
        }
        if (cp < 0x80) {
            // Most of a catalogue's text: no table to look through.
            out += static_cast<char>(cp >= U'a' && cp <= U'z' ? cp - U'a' + U'A' : cp);
        } else if (char p = Plain(cp)) {
            out += p;
        } else {
            Encode(cp, out);
        }
    }
    return out;
}

FoldLetters FoldedLetters() {
    FoldLetters out;
    // `from` holds multi-byte UTF-8 letters while `to` holds one byte each, so the two line up by
    // character, not by byte: 26 ASCII letters, then the 35 table letters.
    for (char c = 'a'; c <= 'z'; ++c) {
        out.from += c;
        out.to += static_cast<char>(c - 'a' + 'A');
    }
    for (const PlainLetter& p : kPlainLetters) {
        Encode(p.letter, out.from);
        out.to += p.plain;
    }
    return out;
}

namespace {

// CompactKey of a text FoldSearchText has already folded.
std::string CompactOfFolded(std::string_view folded) {
    std::string out;
    out.reserve(folded.size());
    for (char c : folded) {
        // Every byte of a multi-byte UTF-8 character is at least 0x80, so an unfolded non-ASCII
        // character is kept whole; "AB-12/C" becomes "AB12C".
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (static_cast<unsigned char>(c) >= 0x80)) {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string CompactKey(std::string_view text) {
    return CompactOfFolded(FoldSearchText(text));
}

std::string StockSearchText(const std::vector<std::string_view>& words,
                            const std::vector<std::string_view>& codes) {
    std::string out;
    // A part given twice (an OEM number that is also the OEM list's first, a compact form equal
    // to another code's) is indexed once: a search word holds no blank, so it matches within
    // one part and finds the same items either way, and the index is built from a shorter text.
    std::vector<std::string> parts;
    // Empty parts are skipped and parts join with " | ": words {"Fren balatası"} and codes
    // {"AB-12"} give "FREN BALATASI | AB-12 | AB12".
    auto add = [&](std::string part) {
        if (part.empty() || std::find(parts.begin(), parts.end(), part) != parts.end()) {
            return;
        }
        if (!out.empty()) {
            out += " | ";
        }
        out += part;
        parts.push_back(std::move(part));
    };
    for (std::string_view w : words) {
        add(FoldSearchText(w));
    }
    for (std::string_view c : codes) {
        std::string folded = FoldSearchText(c);
        std::string compact = CompactOfFolded(folded);
        add(std::move(folded));
        add(std::move(compact));
    }
    return out;
}

std::vector<std::string> StockKeys(const std::vector<std::string_view>& codes) {
    std::vector<std::string> keys;
    auto add = [&](std::string key) {
        if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(std::move(key));
        }
    };
    for (std::string_view c : codes) {
        std::string folded = FoldSearchText(c);
        std::string compact = CompactOfFolded(folded);
        add(std::move(folded));
        add(std::move(compact));
    }
    return keys;
}

std::size_t CharCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // An invalid byte counts as one character, as Decode consumes it alone.
        Decode(text, pos);
        ++n;
    }
    return n;
}

std::string ContainsPattern(std::string_view text) {
    std::string out = "%";
    for (char c : text) {
        // Works byte by byte; the escaped characters are ASCII, so multi-byte characters pass
        // unchanged: "50%_a" becomes "%50\%\_a%".
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '%';
    return out;
}

std::string FtsPhrase(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string PrefixUpperBound(std::string_view prefix) {
    std::string upper(prefix);
    // Increments the last byte, dropping trailing 0xFF bytes first as a carry: "AB" gives "AC",
    // "A\xFF" gives "B"; an empty or all-0xFF prefix gives empty, meaning no upper bound.
    while (!upper.empty()) {
        auto last = static_cast<unsigned char>(upper.back());
        if (last < 0xFF) {
            upper.back() = static_cast<char>(last + 1);
            return upper;
        }
        upper.pop_back();
    }
    return upper;
}
