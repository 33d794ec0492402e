#include "remote/answerscan.h"

#include "common/codec.h"
#include "common/dates.h"
#include "common/error.h"
#include "remote/datapacket.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Thrown inside the scanner when the text leaves the plain form; never leaves this file.
struct NotPlain {};

[[noreturn]] void GiveUp() {
    throw NotPlain{};
}

#if defined(__SSE2__)
// Whether the bytes of a 16-byte chunk of string under `limit` (a bit per byte) are ASCII or
// two-byte UTF-8 characters (a lead byte C2..DF, then a continuation byte 80..BF), as the
// letters of Turkish text are. `carry` is 1 when the chunk before ended in a lead byte, and is
// set for the chunk after. False for anything else: a longer character, an overlong lead (C0,
// C1), a continuation byte without its lead or a lead without its continuation byte.
[[gnu::always_inline]] inline bool TwoByteUtf8(__m128i bytes, unsigned limit, unsigned& carry) {
    // Signed bytes: 80..BF are -128..-65, C2..DF are -62..-33.
    auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & limit;
    auto continuation =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)))) & limit;
    auto lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
                    _mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32))))) &
                limit;
    unsigned expected = (lead << 1) | carry;
    carry = expected >> 16;
    return (continuation | lead) == high && continuation == (expected & 0xFFFF);
}
#endif

// The end of a run of string that StringStop found; when the run holds more than ASCII and
// two-byte characters, simdjson's UTF-8 check of the whole run.
[[gnu::always_inline]] inline const char* CheckedStop(const char* start, const char* stop, bool checkWhole) {
    if (checkWhole && !simdjson::validate_utf8(start, static_cast<size_t>(stop - start))) {
        GiveUp();
    }
    return stop;
}

// The first byte at or after `p` that ends the plain run of a JSON string: a quote, a
// backslash or a control character (which JSON does not allow unescaped); `end` if none.
// Gives up unless the run is valid UTF-8: the scanner checks every other byte of the text
// against the ASCII of the JSON it expects, so the text as a whole is then valid UTF-8 too,
// with no pass of its own over it. Runs of ASCII and two-byte characters are checked as they
// are scanned; a run with anything else is checked whole once its end is found.
[[gnu::always_inline]] inline const char* StringStop(const char* p, const char* end) {
    const char* start = p;
    bool checkWhole = false;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    unsigned carry = 0;
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                         _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        // The bytes before the first stop, or all sixteen.
        unsigned limit = mask != 0 ? (mask & (0U - mask)) - 1 : 0xFFFF;
        // Every chunk, without a branch on whether it holds letters beyond ASCII: texts mix
        // both so that such a branch is mispredicted often, and costs more than the check.
        checkWhole |= !TwoByteUtf8(bytes, limit, carry);
        if (mask != 0) {
            return CheckedStop(start, p + __builtin_ctz(mask), checkWhole);
        }
        p += 16;
    }
    // A lead byte at the end of the last chunk: its character goes on in the bytes below.
    checkWhole = checkWhole || carry != 0;
#endif
    for (; p < end; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) {
            break;
        }
        checkWhole = checkWhole || c >= 0x80;
    }
    return CheckedStop(start, p, checkWhole);
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// One comparison for the bytes above the space, which is nearly every byte the scanner asks
// about: a text the encoder wrote has no blanks between its tokens.
[[gnu::always_inline]] inline bool IsBlank(char c) {
    auto b = static_cast<unsigned char>(c);
    return b <= ' ' && (b == ' ' || b == '\n' || b == '\r' || b == '\t');
}

bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

constexpr std::array<std::uint64_t, 9> kWholePowersOfTen = {1,      10,      100,      1000,     10000,
                                                            100000, 1000000, 10000000, 100000000};

// The bytes of x that are no decimal digit keep a bit set; the digits become zero. A byte is
// a digit when its high nibble is 3 and its low nibble below 10.
[[gnu::always_inline]] inline std::uint64_t NonDigitBytes(std::uint64_t x) {
    return ((x & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL) |
           (((x & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL);
}

// The number that the first n (1 to 8) bytes of `chunk`, eight bytes of text read little-endian,
// write in decimal digits, without a branch per digit.
[[gnu::always_inline]] inline std::uint64_t DigitsValue(std::uint64_t chunk, int n) {
    // The n digits to the top bytes, zeros before them, then pairs, fours, eights.
    std::uint64_t v = (chunk & 0x0F0F0F0F0F0F0F0FULL) << (8 * (8 - n));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    return (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
}

// The decimal digits at q, read eight at a time without a branch per digit while at least
// eight bytes are left before `end`: adds them to `value` (which wraps past 19 digits; the
// callers look at the count first) and returns the position after them.
[[gnu::always_inline]] inline const char* ReadDigits(const char* q, const char* end, std::uint64_t& value) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - q >= 8) {
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, q, 8);
            std::uint64_t notDigits = NonDigitBytes(chunk);
            int n = notDigits == 0 ? 8 : __builtin_ctzll(notDigits) / 8;
            if (n > 0) {
                value = value * kWholePowersOfTen[static_cast<size_t>(n)] + DigitsValue(chunk, n);
                q += n;
            }
            if (n < 8) {
                return q;
            }
        }
    }
    while (IsDigit(*q)) {
        value = value * 10 + static_cast<std::uint64_t>(*q++ - '0');
    }
    return q;
}

// The eight bytes at p as a number, the first byte lowest.
[[gnu::always_inline]] inline std::uint64_t EightBytes(const char* p) {
    std::uint64_t x = 0;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        x = __builtin_bswap64(x);
    }
    return x;
}

// In each byte, the two-digit number that starts at that byte of x (its digits' low nibbles).
[[gnu::always_inline]] inline std::uint64_t DigitPairs(std::uint64_t x) {
    std::uint64_t v = x & 0x0F0F0F0F0F0F0F0FULL;
    return v * 10 + (v >> 8); // at most 15 * 10 + 15 in a byte: nothing carries
}

// "YYYY-MM-DD" at t (ten bytes) as its numbers, its digits and dashes checked eight bytes at
// once; false for any other characters.
[[gnu::always_inline]] inline bool DateFields(const char* t, int& y, int& m, int& d) {
    std::uint64_t head = EightBytes(t);     // YYYY-MM-
    std::uint64_t tail = EightBytes(t + 2); // YY-MM-DD
    if ((NonDigitBytes(head) & 0x00FFFF00FFFFFFFFULL) != 0 ||
        (head & 0xFF0000FF00000000ULL) != 0x2D00002D00000000ULL ||
        (NonDigitBytes(tail) & 0xFFFF000000000000ULL) != 0) {
        return false;
    }
    std::uint64_t pairs = DigitPairs(head);
    y = static_cast<int>((pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF));
    m = static_cast<int>((pairs >> 40) & 0xFF);
    d = static_cast<int>((DigitPairs(tail) >> 48) & 0xFF);
    return true;
}

// "HH:MM:SS" at t (eight bytes) as its numbers, as DateFields reads a date.
[[gnu::always_inline]] inline bool TimeFields(const char* t, int& h, int& m, int& s) {
    std::uint64_t x = EightBytes(t);
    if ((NonDigitBytes(x) & 0xFFFF00FFFF00FFFFULL) != 0 ||
        (x & 0x0000FF0000FF0000ULL) != 0x00003A00003A0000ULL) {
        return false;
    }
    std::uint64_t pairs = DigitPairs(x);
    h = static_cast<int>(pairs & 0xFF);
    m = static_cast<int>((pairs >> 24) & 0xFF);
    s = static_cast<int>((pairs >> 48) & 0xFF);
    return true;
}

[[gnu::always_inline]] inline bool DateDigits(std::string_view t, double& out) {
    int y = 0, m = 0, d = 0;
    if (t.size() != 10 || !DateFields(t.data(), y, m, d) || m < 1 || m > 12 || d < 1) {
        return false;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) {
        return false;
    }
    out = DayNumber({y, m, d});
    return true;
}

[[gnu::always_inline]] inline bool TimeDigits(std::string_view t, double& out) {
    int h = 0, mi = 0, s = 0;
    if (t.size() != 8 || !TimeFields(t.data(), h, mi, s) || h > 23 || mi > 59 || s > 59) {
        return false;
    }
    out = (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

[[gnu::always_inline]] inline bool DateTimeDigits(std::string_view t, double& out) {
    double date = 0, time = 0;
    if (t.size() != 19 || t[10] != 'T' || !DateDigits(t.substr(0, 10), date) ||
        !TimeDigits(t.substr(11), time)) {
        return false;
    }
    out = date + time;
    return true;
}

// Walks the text of one answer, a std::string whose terminating NUL stops every loop: no JSON
// token holds a NUL, so the scanner gives up there. Each Read/Expect either consumes exactly
// the JSON it names or gives up, so that the scanner accepts nothing a strict JSON parser would
// refuse. The hot functions take the position as a reference to the caller's local, which the
// compiler then keeps in a register.
class Scanner {
public:
    explicit Scanner(const std::string& text) : begin_(text.data()), end_(text.data() + text.size()) {}

    const char* Begin() const { return begin_; }
    const char* End() const { return end_; }

    static void Blanks(const char*& p) {
        while (IsBlank(*p)) {
            ++p;
        }
    }
    static char Peek(const char*& p) {
        Blanks(p);
        return *p;
    }
    // Inline where the text has no blank, which is how the encoder writes it; the rest out of
    // line, so that the callers keep their position in a register.
    [[gnu::always_inline]] static void Expect(const char*& p, char c) {
        if (*p == c) [[likely]] {
            ++p;
        } else {
            p = ExpectAfterBlanks(p, c);
        }
    }
    static bool Take(const char*& p, char c) {
        if (Peek(p) != c) {
            return false;
        }
        ++p;
        return true;
    }
    // Nothing but blanks is left.
    bool AtEnd(const char*& p) const {
        Blanks(p);
        return p == end_;
    }
    // "key": with the key as it stands (no escapes).
    static void ExpectKey(const char*& p, std::string_view key) {
        Expect(p, '"');
        for (char c : key) {
            if (*p != c) {
                GiveUp();
            }
            ++p;
        }
        // The closing quote right after the key: a blank there would be inside the string.
        if (*p != '"') {
            GiveUp();
        }
        ++p;
        Expect(p, ':');
    }
    // A word of JSON (null, true, false) after its first letter has been checked; compared
    // letter by letter, so that the terminating NUL stops it.
    static void ExpectRest(const char*& p, std::string_view word) {
        for (char c : word.substr(1)) {
            if (*++p != c) {
                GiveUp();
            }
        }
        ++p;
    }
    static bool ReadBool(const char*& p) {
        char c = Peek(p);
        if (c == 't') {
            ExpectRest(p, "true");
            return true;
        }
        if (c == 'f') {
            ExpectRest(p, "false");
            return false;
        }
        GiveUp();
    }
    // null, or false for any other value (nothing consumed).
    static bool TakeNull(const char*& p) {
        if (Peek(p) != 'n') {
            return false;
        }
        ExpectRest(p, "null");
        return true;
    }

    // A JSON integer of up to 18 digits, which a parse tree holds as a signed 64-bit integer.
    [[gnu::always_inline]] std::int64_t ReadWhole(const char*& p) const {
        Blanks(p);
        bool negative = *p == '-';
        const char* digits = p + (negative ? 1 : 0);
        std::uint64_t v = 0;
        const char* q = ReadDigits(digits, end_, v);
        size_t count = static_cast<size_t>(q - digits);
        if (count == 0 || count > 18 || (count > 1 && *digits == '0') || *q == '.' || *q == 'e' ||
            *q == 'E') {
            GiveUp();
        }
        p = q;
        return negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    }

    // A JSON number as the double a parse tree gives for it: an integer converted, a number
    // with a fraction or an exponent correctly rounded. Integers of more than 18 digits, -0
    // and exponents of more than four digits are left to the tree reader.
    [[gnu::always_inline]] double ReadReal(const char*& p) const {
        Blanks(p);
        double shortDecimal = 0;
        if (ReadShortDecimal(p, shortDecimal)) {
            return shortDecimal;
        }
        const char* start = p;
        bool negative = *p == '-';
        const char* intDigits = p + (negative ? 1 : 0);
        std::uint64_t m = 0;
        const char* q = ReadDigits(intDigits, end_, m);
        size_t count = static_cast<size_t>(q - intDigits);
        if (count == 0 || (count > 1 && *intDigits == '0')) {
            GiveUp();
        }
        if (*q != '.' && *q != 'e' && *q != 'E') {
            if (count > 18 || (negative && m == 0)) {
                GiveUp();
            }
            p = q;
            double d = static_cast<double>(m);
            return negative ? -d : d;
        }
        int exponent = 0;
        if (*q == '.') {
            const char* fraction = ++q;
            q = ReadDigits(fraction, end_, m);
            if (q == fraction) {
                GiveUp();
            }
            exponent = -static_cast<int>(q - fraction);
            count += static_cast<size_t>(q - fraction);
        }
        if (*q == 'e' || *q == 'E') {
            ++q;
            bool negativeExponent = *q == '-';
            if (*q == '+' || *q == '-') {
                ++q;
            }
            const char* expDigits = q;
            int e = 0;
            while (IsDigit(*q) && q - expDigits < 4) {
                e = e * 10 + (*q++ - '0');
            }
            if (q == expDigits || IsDigit(*q)) {
                GiveUp();
            }
            exponent += negativeExponent ? -e : e;
        }
        p = q;
        // Exact when the digits and the power of ten are both exact doubles (one rounding).
        if (count <= 19 && m <= (std::uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
            double d = static_cast<double>(m);
            d = exponent < 0 ? d / kPowersOfTen[static_cast<size_t>(-exponent)]
                             : d * kPowersOfTen[static_cast<size_t>(exponent)];
            return negative ? -d : d;
        }
        double d = 0;
        auto res = std::from_chars(start, q, d);
        if (res.ec != std::errc() || res.ptr != q) {
            GiveUp();
        }
        return d;
    }

    // The common form of a number cell, [-]digits[.digits] of at most 15 bytes with at most
    // eight digits on either side of the point, read as ReadReal reads it. The 16 bytes at p
    // are looked at once, so that the end of the number, which the next cell waits for, is
    // known without reading it digit group by digit group; the digits are added up after.
    // False, with nothing consumed, for any other form (ReadReal then reads it its own way) or
    // too near the end of the text.
    [[gnu::always_inline]] bool ReadShortDecimal(const char*& p, double& out) const {
#if defined(__SSE2__)
        if constexpr (std::endian::native == std::endian::little) {
            // 16 bytes to look at, and eight from the start of each group of digits within them.
            if (end_ - p < 32) {
                return false;
            }
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            auto digits = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                                _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)))));
            auto points = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
            // 'e' and 'E' alike.
            auto exponents = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'))));
            // The bits above the 16 bytes are no digits, so that every run of digits ends.
            unsigned notDigits = ~digits;
            bool negative = *p == '-';
            unsigned whole = negative ? 1 : 0;
            auto wholeDigits = static_cast<unsigned>(__builtin_ctz(notDigits >> whole));
            if (wholeDigits == 0 || wholeDigits > 8 || (wholeDigits > 1 && p[whole] == '0')) {
                return false;
            }
            unsigned end = whole + wholeDigits;
            unsigned fractionDigits = 0;
            if ((points >> end) & 1) {
                fractionDigits = static_cast<unsigned>(__builtin_ctz(notDigits >> (end + 1)));
                if (fractionDigits == 0 || fractionDigits > 8) {
                    return false;
                }
                end += 1 + fractionDigits;
            }
            // The byte after the number must be among the 16, and no exponent.
            if (end >= 16 || ((exponents >> end) & 1) != 0) {
                return false;
            }
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, p + whole, 8);
            std::uint64_t m = DigitsValue(chunk, static_cast<int>(wholeDigits));
            double d = 0;
            if (fractionDigits == 0) {
                if (negative && m == 0) {
                    return false; // -0, which ReadReal leaves to the tree reader
                }
                d = static_cast<double>(m);
            } else {
                std::memcpy(&chunk, p + whole + wholeDigits + 1, 8);
                m = m * kWholePowersOfTen[fractionDigits] +
                    DigitsValue(chunk, static_cast<int>(fractionDigits));
                // As ReadReal's exact case: at most 14 digits in all and a power of ten up to
                // 1e8 are exact doubles, and the quotient is rounded once.
                d = static_cast<double>(m) / kPowersOfTen[fractionDigits];
            }
            out = negative ? -d : d;
            p += end;
            return true;
        }
#endif
        (void)p;
        (void)out;
        return false;
    }

    // A JSON string, unescaped; the view lives until the next string with escapes is read.
    [[gnu::always_inline]] std::string_view ReadString(const char*& p) {
        Expect(p, '"');
        const char* start = p;
        const char* stop = StringStop(p, end_);
        if (*stop == '"' && stop != end_) {
            p = stop + 1;
            return {start, static_cast<size_t>(stop - start)};
        }
        scratch_.assign(start, stop);
        p = stop;
        for (;;) {
            if (p == end_) {
                GiveUp();
            }
            if (*p == '"') {
                ++p;
                return scratch_;
            }
            if (*p != '\\') {
                GiveUp(); // a control character
            }
            Unescape(p);
            stop = StringStop(p, end_);
            scratch_.append(p, stop);
            p = stop;
        }
    }

private:
    [[gnu::noinline]] static const char* ExpectAfterBlanks(const char* p, char c) {
        Blanks(p);
        if (*p != c) {
            GiveUp();
        }
        return p + 1;
    }

    // One escape sequence at a backslash, appended to scratch_. Surrogates are left to the
    // tree reader.
    void Unescape(const char*& p) {
        char c = *++p;
        ++p;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            scratch_ += c;
            return;
        case 'b':
            scratch_ += '\b';
            return;
        case 'f':
            scratch_ += '\f';
            return;
        case 'n':
            scratch_ += '\n';
            return;
        case 'r':
            scratch_ += '\r';
            return;
        case 't':
            scratch_ += '\t';
            return;
        case 'u': {
            std::uint32_t cp = 0;
            for (int i = 0; i < 4; ++i) {
                int v = HexValue(*p); // the NUL at the end is no digit
                if (v < 0) {
                    GiveUp();
                }
                ++p;
                cp = cp * 16 + static_cast<std::uint32_t>(v);
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                GiveUp();
            }
            AppendUtf8(scratch_, cp);
            return;
        }
        default:
            GiveUp(); // also the NUL at the end
        }
    }

    const char* begin_;
    const char* end_;
    std::string scratch_;
};

// {"name":"...","type":"...","size":n} with the keys in any order; "size" may be missing or null.
ColumnDef ReadColumn(Scanner& in, const char*& p) {
    ColumnDef def;
    bool hasName = false, hasType = false, hasSize = false;
    Scanner::Expect(p, '{');
    do {
        std::string_view key = in.ReadString(p);
        Scanner::Expect(p, ':');
        if (key == "name" && !hasName) {
            hasName = true;
            def.name = std::string(in.ReadString(p));
        } else if (key == "type" && !hasType) {
            hasType = true;
            if (!FieldTypeFromName(in.ReadString(p), def.type)) {
                GiveUp();
            }
        } else if (key == "size" && !hasSize) {
            hasSize = true;
            if (!Scanner::TakeNull(p)) {
                std::int64_t size = in.ReadWhole(p);
                if (size < 0 || size > std::numeric_limits<int>::max()) {
                    GiveUp();
                }
                def.size = static_cast<int>(size);
            }
        } else {
            GiveUp();
        }
    } while (Scanner::Take(p, ','));
    Scanner::Expect(p, '}');
    if (!hasName || !hasType) {
        GiveUp();
    }
    return def;
}

// Rows are added to the packet a block at a time, unset, each of their cells written once; after the first
// block the rest of the text tells about how many rows are left, and the columns get room for them at once.
constexpr size_t kFirstRows = 64;
constexpr size_t kRowBlock = 1024;

class TableFiller {
public:
    explicit TableFiller(DataPacket& packet) : packet_(packet) {
        size_t columns = packet.ColumnCount();
        blockWholes_.resize(columns * kBlockRows);
        blockReals_.resize(columns * kBlockRows);
        blockTexts_.resize(columns * kBlockRows);
        blockNulls_.resize(columns * kBlockRows);
        for (size_t col = 0; col < columns; ++col) {
            roads_.push_back(RoadOf(packet.Column(col).type));
            if (IsTextType(packet.Column(col).type)) {
                texts_.push_back(col);
            }
            size_t at = col * kBlockRows;
            blockSinks_.push_back({blockWholes_.data() + at, blockReals_.data() + at, blockTexts_.data() + at,
                                   blockNulls_.data() + at});
        }
    }

    // Before row `row`: the block before it goes to the columns, and the columns get room,
    // given the text read so far and the text left.
    void BeginRow(size_t row, size_t bytesRead, size_t bytesLeft) {
        if (row % kBlockRows == 0 && row > 0) {
            Flush(row - kBlockRows, kBlockRows);
        }
        if (row < packet_.RowCount()) {
            return;
        }
        if (row == kFirstRows) {
            // A margin over the estimates: room that is never written costs no memory.
            double left =
                static_cast<double>(bytesLeft) / static_cast<double>(std::max<size_t>(bytesRead, 1));
            size_t rows = row + static_cast<size_t>(static_cast<double>(row) * left * 1.125) + 1;
            packet_.Reserve(rows);
            // A cell takes its value and a null mark.
            streaming_ = rows * roads_.size() * (sizeof(std::uint64_t) + 1) > kStreamingBytes;
            for (size_t col : texts_) {
                packet_.ReserveText(
                    col, static_cast<size_t>(static_cast<double>(packet_.TextBytes(col)) * left * 1.25) + 64);
            }
        }
        packet_.AppendUnsetRows(row < kFirstRows ? kFirstRows : kRowBlock);
    }

    // After the last row: the rows of the last block go to the columns.
    void Finish(size_t rows) {
        if (rows % kBlockRows != 0) {
            Flush(rows - rows % kBlockRows, rows % kBlockRows);
        } else if (rows > 0) {
            Flush(rows - kBlockRows, kBlockRows);
        }
        packet_.TruncateRows(rows);
    }

    [[gnu::always_inline]] void Cell(Scanner& in, const char*& p, size_t row, size_t col) {
        CellRoad road = roads_[col];
        const DataPacket::ColumnSink& sink = blockSinks_[col];
        size_t r = row % kBlockRows;
        if (Scanner::TakeNull(p)) {
            sink.wholes[r] = 0;
            sink.reals[r] = 0;
            sink.texts[r] = 0;
            sink.nulls[r] = 1;
            return;
        }
        switch (road) {
        case CellRoad::Whole:
            sink.wholes[r] = in.ReadWhole(p);
            break;
        case CellRoad::Boolean:
            sink.wholes[r] = Scanner::ReadBool(p) ? 1 : 0;
            break;
        case CellRoad::Real:
            sink.reals[r] = in.ReadReal(p);
            break;
        case CellRoad::Date:
        case CellRoad::Time:
        case CellRoad::DateTime:
            sink.reals[r] = *p == '"' ? DateCell(in, p, road) : in.ReadReal(p);
            break;
        case CellRoad::Text:
            sink.texts[r] = packet_.StoreText(col, in.ReadString(p));
            break;
        case CellRoad::Blob:
            sink.texts[r] = packet_.StoreText(col, Base64Decode(in.ReadString(p)));
            break;
        }
        sink.nulls[r] = 0;
    }

private:
    // Cells are gathered in a block of rows per column, small enough to stay in the cache, and
    // go to their columns a block at a time: the row loop then writes to the texts of the text
    // columns and the block, instead of to two arrays per column.
    static constexpr size_t kBlockRows = 256;

    // A table larger than this many bytes of cells goes to its columns with streaming stores.
    static constexpr size_t kStreamingBytes = size_t{4} << 20;

    // Copies the cells of a block to their place in a column. With `streaming`, by stores that
    // go past the cache to memory: the cache cannot keep a large table anyway, and these stores
    // need not first read the lines they fill.
    static void CopyCells(void* to, const void* from, size_t bytes, bool streaming) {
#if defined(__SSE2__)
        if (streaming && bytes % 16 == 0 && reinterpret_cast<std::uintptr_t>(to) % 16 == 0) {
            auto* out = static_cast<__m128i*>(to);
            const auto* in = static_cast<const __m128i*>(from);
            for (size_t i = 0; i < bytes / 16; ++i) {
                _mm_stream_si128(out + i, _mm_loadu_si128(in + i));
            }
            return;
        }
#endif
        std::memcpy(to, from, bytes);
    }

    void Flush(size_t firstRow, size_t rows) {
        for (size_t col = 0; col < roads_.size(); ++col) {
            DataPacket::ColumnSink to = packet_.Sink(col);
            const DataPacket::ColumnSink& from = blockSinks_[col];
            switch (roads_[col]) {
            case CellRoad::Whole:
            case CellRoad::Boolean:
                CopyCells(to.wholes + firstRow, from.wholes, rows * sizeof(std::int64_t), streaming_);
                break;
            case CellRoad::Text:
            case CellRoad::Blob:
                CopyCells(to.texts + firstRow, from.texts, rows * sizeof(std::uint64_t), streaming_);
                break;
            default:
                CopyCells(to.reals + firstRow, from.reals, rows * sizeof(double), streaming_);
            }
            CopyCells(to.nulls + firstRow, from.nulls, rows, streaming_);
        }
#if defined(__SSE2__)
        if (streaming_) {
            _mm_sfence(); // the streamed cells before anything after them
        }
#endif
    }

    // A date, time or date and time cell at its opening quote. Text of exactly the length of
    // the form, quote to quote, is read in place (every character of it is checked); any other
    // text, escapes included, is read as a JSON string first.
    [[gnu::always_inline]] static double DateCell(Scanner& in, const char*& p, CellRoad road) {
        size_t length = road == CellRoad::Date ? 10 : road == CellRoad::Time ? 8 : 19;
        double d = 0;
        if (static_cast<size_t>(in.End() - p) > length + 1 && p[length + 1] == '"' &&
            ParseDateCell(std::string_view(p + 1, length), road, d)) {
            p += length + 2;
            return d;
        }
        if (!ParseDateCell(in.ReadString(p), road, d)) {
            GiveUp();
        }
        return d;
    }

    [[gnu::always_inline]] static bool ParseDateCell(std::string_view text, CellRoad road, double& d) {
        return road == CellRoad::Date   ? DateDigits(text, d)
               : road == CellRoad::Time ? TimeDigits(text, d)
                                        : DateTimeDigits(text, d);
    }

    DataPacket& packet_;
    std::vector<CellRoad> roads_;
    std::vector<size_t> texts_;
    std::vector<std::int64_t> blockWholes_;
    std::vector<double> blockReals_;
    std::vector<std::uint64_t> blockTexts_;
    std::vector<std::uint8_t> blockNulls_;
    std::vector<DataPacket::ColumnSink> blockSinks_;
    bool streaming_ = false;
};

// {"table":{"columns":[...],"rows":[[...],...]}}
PacketPtr ReadTable(Scanner& in, const char*& position) {
    const char* p = position;
    Scanner::Expect(p, '{');
    Scanner::ExpectKey(p, "table");
    Scanner::Expect(p, '{');
    Scanner::ExpectKey(p, "columns");
    std::vector<ColumnDef> defs;
    Scanner::Expect(p, '[');
    if (!Scanner::Take(p, ']')) {
        do {
            defs.push_back(ReadColumn(in, p));
        } while (Scanner::Take(p, ','));
        Scanner::Expect(p, ']');
    }
    Scanner::Expect(p, ',');
    Scanner::ExpectKey(p, "rows");
    auto packet = std::make_shared<DataPacket>(std::move(defs));
    size_t columns = packet->ColumnCount();
    TableFiller filler(*packet);
    size_t row = 0;
    Scanner::Expect(p, '[');
    const char* rowsStart = p;
    if (!Scanner::Take(p, ']')) {
        do {
            filler.BeginRow(row, static_cast<size_t>(p - rowsStart), static_cast<size_t>(in.End() - p));
            Scanner::Expect(p, '[');
            for (size_t col = 0; col < columns; ++col) {
                if (col > 0) {
                    Scanner::Expect(p, ',');
                }
                filler.Cell(in, p, row, col);
            }
            Scanner::Expect(p, ']');
            ++row;
        } while (Scanner::Take(p, ','));
        Scanner::Expect(p, ']');
    }
    filler.Finish(row);
    Scanner::Expect(p, '}');
    Scanner::Expect(p, '}');
    position = p;
    return packet;
}

// Texts simdjson refuses whatever their structure, for their size.
bool Scannable(std::string_view text) {
    return text.size() < simdjson::SIMDJSON_MAXSIZE_BYTES;
}

PacketPtr ReadTableOrNull(Scanner& in, const char*& p) {
    if (Scanner::TakeNull(p)) {
        return nullptr;
    }
    return ReadTable(in, p);
}

Value ReadValue(Scanner& in, const char*& p, ValueKind kind) {
    switch (kind) {
    case ValueKind::Int32: {
        std::int64_t v = in.ReadWhole(p);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            GiveUp();
        }
        return static_cast<std::int32_t>(v);
    }
    case ValueKind::Int64:
        return in.ReadWhole(p);
    case ValueKind::Double:
        return in.ReadReal(p);
    case ValueKind::Bool:
        return Scanner::ReadBool(p);
    case ValueKind::String:
        return std::string(in.ReadString(p));
    case ValueKind::Packet:
    case ValueKind::Reader:
        return ReadTableOrNull(in, p);
    default:
        GiveUp();
    }
}

} // namespace

bool ScansAnswer(const MethodSpec& method) {
    auto scanned = [](ValueKind kind) { return kind != ValueKind::Object && kind != ValueKind::Stream; };
    auto table = [](ValueKind kind) { return kind == ValueKind::Packet || kind == ValueKind::Reader; };
    bool hasTable = table(method.result);
    if (!scanned(method.result)) {
        return false;
    }
    for (const auto& p : method.params) {
        if (p.out) {
            if (!scanned(p.kind)) {
                return false;
            }
            hasTable = hasTable || table(p.kind);
        }
    }
    return hasTable;
}

// Reads the whole text with `read`; nothing when the text is not in the plain form the scanner
// takes or has more after its end (the tree reader then reads it and names any fault: bad base64
// or an overlong text too).
template <typename Read>
auto ReadWhole(const std::string& text, Read read)
    -> std::optional<std::invoke_result_t<Read, Scanner&, const char*&>> {
    try {
        Scanner in(text);
        const char* p = in.Begin();
        auto result = read(in, p);
        if (!in.AtEnd(p)) {
            return std::nullopt;
        }
        return result;
    } catch (const NotPlain&) {
        return std::nullopt;
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<Value>> ScanAnswer(const MethodSpec& method, const std::string& body) {
    if (!Scannable(body)) {
        return std::nullopt;
    }
    std::vector<ValueKind> kinds;
    for (const auto& p : method.params) {
        if (p.out) {
            kinds.push_back(p.kind);
        }
    }
    if (method.result != ValueKind::None) {
        kinds.push_back(method.result);
    }
    return ReadWhole(body, [&](Scanner& in, const char*& p) {
        Scanner::Expect(p, '{');
        Scanner::ExpectKey(p, "result");
        Scanner::Expect(p, '[');
        std::vector<Value> values;
        values.reserve(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (i > 0) {
                Scanner::Expect(p, ',');
            }
            values.push_back(ReadValue(in, p, kinds[i]));
        }
        Scanner::Expect(p, ']');
        Scanner::Expect(p, '}');
        return values;
    });
}

std::optional<PacketPtr> ScanTable(const std::string& json) {
    if (!Scannable(json)) {
        return std::nullopt;
    }
    return ReadWhole(json, [](Scanner& in, const char*& p) { return ReadTableOrNull(in, p); });
}

bool ParseWireDate(std::string_view text, double& out) {
    return DateDigits(text, out);
}

bool ParseWireTime(std::string_view text, double& out) {
    return TimeDigits(text, out);
}

bool ParseWireDateTime(std::string_view text, double& out) {
    return DateTimeDigits(text, out);
}
