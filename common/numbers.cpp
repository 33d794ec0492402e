#include "common/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "common/utf8.h"

namespace {

NumberSeparators g_separators;
std::mutex g_separatorsMutex;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The absolute value as a whole number of hundredths, rounded half away from zero on the
// 15-significant-digit decimal text of the value.
std::uint64_t Hundredths(double magnitude) {
    if (magnitude == 0.0) {
        return 0;
    }
    std::array<char, 64> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::scientific, 14);
    // d.dddddddddddddde[+-]XX
    std::string text(buf.data(), res.ptr);
    std::string digits;
    digits += text[0];
    digits.append(text, 2, 14);
    int exponent = std::atoi(text.c_str() + text.find('e') + 1);
    int keep = exponent + 3; // digits before the third decimal
    if (keep < 0) {
        return 0;
    }
    if (keep > 17) {
        keep = 17; // beyond any double we round; keeps the arithmetic in 64 bits
    }
    std::uint64_t n = 0;
    for (int i = 0; i < keep; ++i) {
        n = n * 10 + (i < 15 ? static_cast<std::uint64_t>(digits[static_cast<size_t>(i)] - '0') : 0);
    }
    if (keep < 15 && digits[static_cast<size_t>(keep)] >= '5') {
        ++n;
    }
    return n;
}

} // namespace

NumberSeparators DefaultSeparators() {
    std::lock_guard lock(g_separatorsMutex);
    return g_separators;
}

void SetDefaultSeparators(const NumberSeparators& separators) {
    std::lock_guard lock(g_separatorsMutex);
    g_separators = separators;
}

double IkiHaneYuvarla(double value) {
    if (!std::isfinite(value) || value == 0.0) {
        return value == 0.0 ? 0.0 : value;
    }
    std::uint64_t n = Hundredths(std::fabs(value));
    if (n == 0) {
        return 0.0;
    }
    std::string text = std::to_string(n) + "e-2";
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return value < 0 ? -result : result;
}

std::string FormatAmount(double value, const NumberSeparators& separators, int minIntegerDigits) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    }
    std::uint64_t n = Hundredths(std::fabs(value));
    std::string whole = std::to_string(n / 100);
    while (static_cast<int>(whole.size()) < minIntegerDigits) {
        whole.insert(whole.begin(), '0');
    }
    std::string out;
    if (value < 0 && n != 0) {
        out += '-';
    }
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) {
            AppendUtf8(out, separators.thousands);
        }
        out += whole[i];
    }
    AppendUtf8(out, separators.decimal);
    unsigned cents = static_cast<unsigned>(n % 100);
    out += static_cast<char>('0' + cents / 10);
    out += static_cast<char>('0' + cents % 10);
    return out;
}

std::string FormatAmount(double value) {
    return FormatAmount(value, DefaultSeparators());
}

std::string FormatGeneral(double value, const NumberSeparators& separators) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, 15);
    std::string out;
    for (const char* p = buf.data(); p != res.ptr; ++p) {
        if (*p == '.') {
            AppendUtf8(out, separators.decimal);
        } else {
            out += *p;
        }
    }
    return out;
}

std::string FormatGeneral(double value) {
    return FormatGeneral(value, DefaultSeparators());
}

bool ParseAmount(const std::string& text, const NumberSeparators& separators, double& value) {
    // The text as digit groups and the separators between them: "1.234,56" -> {1, 234, 56}
    // and {'.', ','}. Any separator the user may type counts: the locale's two, '.' and ','.
    auto isSeparator = [&](char32_t c) {
        return c == U'.' || c == U',' || c == separators.decimal || c == separators.thousands;
    };
    std::vector<std::string> groups(1);
    std::vector<char32_t> seps;
    bool negative = false;
    size_t pos = 0;
    size_t end = text.size();
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
    while (end > pos && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    if (pos < end && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    while (pos < end) {
        auto c = DecodeUtf8At(text, pos);
        if (!c) {
            return false;
        }
        if (c->code >= U'0' && c->code <= U'9') {
            groups.back() += static_cast<char>(c->code);
        } else if (isSeparator(c->code) && !groups.back().empty()) {
            seps.push_back(c->code);
            groups.emplace_back();
        } else if (isSeparator(c->code) && seps.empty() && groups.size() == 1) {
            seps.push_back(c->code); // ",5": a fraction without its leading zero
            groups.emplace_back();
        } else {
            return false;
        }
        pos += c->length;
    }
    if (groups.back().empty()) {
        return false; // nothing, a sign alone, or a trailing separator
    }

    // Thousands groups: the first of one to three digits, every later one of exactly three.
    auto groupedThousands = [&](size_t count) {
        if (groups[0].empty() || groups[0].size() > 3) {
            return false;
        }
        for (size_t i = 1; i < count; ++i) {
            if (groups[i].size() != 3) {
                return false;
            }
        }
        return true;
    };
    std::string whole;
    std::string fraction;
    const size_t n = seps.size();
    if (n == 0) {
        whole = groups[0];
    } else if (std::any_of(seps.begin(), seps.end() - 1, [&](char32_t s) { return s != seps.back(); })) {
        // Two kinds of separator: the last one is the decimal separator, the other one the
        // thousands separator, and it must be the only other kind.
        char32_t thousands = seps.front();
        bool oneThousandsKind =
            std::all_of(seps.begin(), seps.end() - 1, [&](char32_t s) { return s == thousands; });
        if (!oneThousandsKind || !groupedThousands(n)) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            whole += groups[i];
        }
        fraction = groups[n];
    } else if (n > 1) {
        // One kind, several times: thousands groups of a whole number ("1.234.567").
        if (!groupedThousands(n + 1)) {
            return false;
        }
        for (const auto& g : groups) {
            whole += g;
        }
    } else {
        // One separator. One or two digits after it make it the decimal separator; three after
        // one to three digits could be either, so the locale decides, and a separator that is
        // neither of the locale's is refused rather than guessed.
        const std::string& after = groups[1];
        bool asThousands = false;
        if (after.size() == 3 && !groups[0].empty() && groups[0].size() <= 3 && groups[0] != "0") {
            if (seps[0] == separators.thousands) {
                asThousands = true;
            } else if (seps[0] != separators.decimal) {
                return false;
            }
        }
        if (asThousands) {
            whole = groups[0] + after;
        } else {
            whole = groups[0].empty() ? std::string("0") : groups[0];
            fraction = after;
        }
    }

    std::string plain = (negative ? "-" : "") + whole;
    if (!fraction.empty()) {
        plain += '.' + fraction;
    }
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return res.ec == std::errc() && res.ptr == plain.data() + plain.size();
}
