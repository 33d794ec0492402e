/*
 * Turns an ERP's CSV stream into records of trimmed UTF-8 fields, and turns single field texts
 * into plain numbers and ISO dates. The constructor reads the header first, which fixes the
 * separator and the column map. Next then pulls each record through ReadRecord, which joins
 * physical lines until the quotes balance, counts lines and bytes, and converts the text through
 * ToUtf8. The encoding is state shared by all records: the first record holding a non-ASCII byte
 * decides it, and every later non-ASCII record is read in that encoding. The free functions parse
 * one field each and share no state.
 */
#include "server/exchange/exchangecsv.h"

#include "common/dates.h"
#include "common/error.h"
#include "common/utf8.h"

#include <iconv.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Only ASCII letters are lowered; bytes above 0x7F, such as Turkish letters in either encoding,
// stay as they are, so those letters in header names compare case-sensitively.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Windows-1254 to UTF-8 through the C library's converter; false for a byte the code page
// leaves undefined.
bool FromWindows1254(std::string& text) {
    // One converter per thread, opened on the first call, since an iconv_t carries conversion
    // state.
    static thread_local iconv_t cd = iconv_open("UTF-8", "CP1254");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw Error("the C library cannot convert the Windows Turkish code page (CP1254)");
    }
    // Resets any state left by an earlier call that stopped partway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A CP1254 character takes at most three UTF-8 bytes, so three times the input always fits.
    std::string out(text.size() * 3 + 4, '\0');
    char* inp = text.data();
    std::size_t inLeft = text.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    // On failure `text` is left untouched, because it is only replaced after a full conversion.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.resize(out.size() - outLeft);
    text = std::move(out);
    return true;
}

// Reads exactly `count` decimal digits starting at `from`; on false, `value` may hold a partial
// number.
bool Digits(const std::string& text, std::size_t from, std::size_t count, int& value) {
    if (from + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// The date at the start of `text` as "YYYY-MM-DD", and how many characters it took.
std::optional<std::string> LeadingDate(const std::string& text, std::size_t& used) {
    int y = 0, m = 0, d = 0;
    // ISO form first: "2026-12-31" gives y=2026, m=12, d=31 and used=10.
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-' && Digits(text, 0, 4, y) &&
        Digits(text, 5, 2, m) && Digits(text, 8, 2, d)) {
        used = 10;
    } else {
        // Day and month of one or two digits, '.' or '/' between them.
        std::size_t pos = 0;
        // Day and month take one or two digits and the year exactly four, with '.' and '/' freely
        // mixed: "5/3/2026 9:05" gives d=5, m=3, y=2026 and used=8, leaving " 9:05" to the caller.
        int parts[3] = {0, 0, 0};
        for (int p = 0; p < 3; ++p) {
            std::size_t start = pos;
            // The run stops after four digits, so "31.12.20261" parses with used=10 and leaves the
            // trailing '1' for the callers to reject.
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 4) {
                parts[p] = parts[p] * 10 + (text[pos] - '0');
                ++pos;
            }
            std::size_t len = pos - start;
            if (len == 0 || (p < 2 && len > 2) || (p == 2 && len != 4)) {
                return std::nullopt;
            }
            if (p < 2) {
                if (pos >= text.size() || (text[pos] != '.' && text[pos] != '/')) {
                    return std::nullopt;
                }
                ++pos;
            }
        }
        d = parts[0];
        m = parts[1];
        y = parts[2];
        used = pos;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    double day = 0;
    if (!ParseDateText(buf, day) || DateText(day) != buf) {
        return std::nullopt; // 30 February and the like
    }
    return std::string(buf);
}

} // namespace

// When a comma is present, the last comma is the decimal mark and every '.' before it is dropped:
// "1.234,50" becomes "1234.50", which is 1234.5. An earlier comma stays in the text and fails the
// parse, so "1,234,50" is refused.
std::optional<double> CsvAmount(std::string text) {
    if (text.empty()) {
        return std::nullopt;
    }
    size_t comma = text.rfind(',');
    if (comma != std::string::npos) {
        std::string plain;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '.' && i < comma) {
                continue; // thousands
            }
            plain += i == comma ? '.' : text[i];
        }
        text = plain;
    }
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so trailing blanks are refused; "inf" and "nan" parse but
    // are refused as not finite.
    if (end == nullptr || *end != '\0' || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Starts with one empty field, so an empty record yields [""]. A quote may open anywhere in a
// field: a"b;c"d gives ab;cd. A '\r' is dropped only outside quotes.
std::vector<std::string> SplitCsvRecord(const std::string& record, char sep) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < record.size(); ++i) {
        char c = record[i];
        if (quoted) {
            if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == sep) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    for (std::string& f : fields) {
        // Trimming runs after unquoting, so blanks kept inside quotes at a field's edges are also
        // cut.
        size_t a = f.find_first_not_of(" \t"), b = f.find_last_not_of(" \t");
        f = a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
    }
    return fields;
}

std::optional<std::string> ExchangeNumber(const std::string& text) {
    auto v = CsvAmount(text);
    if (!v) {
        return std::nullopt;
    }
    char buf[64];
    // to_chars writes the shortest text that reads back as the same double, so "1.234,50" comes
    // out as "1234.5".
    auto res = std::to_chars(buf, buf + sizeof buf, *v);
    return std::string(buf, res.ptr);
}

std::optional<std::string> ExchangeWhole(const std::string& text) {
    long long v = 0;
    // from_chars takes no '+' and no leading blank, and a value beyond long long fails; to_string
    // then normalises "007" to "7".
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return std::to_string(v);
}

std::optional<std::string> ExchangeDate(const std::string& text) {
    std::size_t used = 0;
    auto date = LeadingDate(text, used);
    // The date must fill the whole text, with nothing after it.
    if (!date || used != text.size()) {
        return std::nullopt;
    }
    return date;
}

std::optional<std::string> ExchangeDateTime(const std::string& text) {
    std::size_t used = 0;
    auto date = LeadingDate(text, used);
    if (!date) {
        return std::nullopt;
    }
    if (used == text.size()) {
        return *date + "T00:00:00";
    }
    if (text[used] != ' ' && text[used] != 'T') {
        return std::nullopt;
    }
    // Exactly one blank or 'T' is allowed before the time, so two blanks fail.
    std::string time = text.substr(used + 1);
    // "9:05" becomes "09:05", and "9:05:07" becomes "09:05:07".
    if (time.size() >= 2 && time[1] == ':') {
        time.insert(0, "0"); // "9:05", as spreadsheets write the morning
    }
    int h = 0, mi = 0, s = 0;
    // Only HH:MM or HH:MM:SS is accepted, and missing seconds are 0: "31.12.2026 14:30" gives
    // "2026-12-31T14:30:00".
    if (!(time.size() == 5 || time.size() == 8) || !Digits(time, 0, 2, h) || time[2] != ':' ||
        !Digits(time, 3, 2, mi) || (time.size() == 8 && (time[5] != ':' || !Digits(time, 6, 2, s))) ||
        h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", h, mi, s);
    return *date + buf;
}

ExchangeCsv::ExchangeCsv(std::istream& in) : in_(in) {
    std::string header, problem;
    int line = 0;
    // A header with an open quote or bytes in neither encoding is thrown as its "line N" problem.
    if (!ReadRecord(header, line, problem) || !problem.empty()) {
        throw Error(problem.empty() ? "the file is empty" : problem);
    }
    // The byte order mark is cut so that the first column name matches its plain spelling.
    if (header.rfind("\xEF\xBB\xBF", 0) == 0) {
        header.erase(0, 3);
        encoding_ = Encoding::Utf8;
    }
    // Only the header decides the separator: a ';' anywhere in it, even inside a quoted name,
    // picks ';'.
    sep_ = header.find(';') != std::string::npos ? ';' : ',';
    for (std::string& name : SplitCsvRecord(header, sep_)) {
        name = Lower(name);
        // Names are checked after lowering, so "Code" and "code" clash; each name maps to its
        // position in the header.
        if (!columns_.emplace(name, names_.size()).second) {
            throw Error("the header names the column \"" + name + "\" twice");
        }
        names_.push_back(name);
    }
}

bool ExchangeCsv::ToUtf8(std::string& text) {
    if (IsAscii(text)) {
        return true;
    }
    if (encoding_ == Encoding::Unknown) {
        // ASCII-only records never decide the encoding. Once UTF-8 is chosen, later invalid text
        // fails rather than being converted; once CP1254 is chosen, UTF-8 bytes are converted byte
        // by byte.
        encoding_ = IsValidUtf8(text) ? Encoding::Utf8 : Encoding::Windows1254;
    }
    return encoding_ == Encoding::Utf8 ? IsValidUtf8(text) : FromWindows1254(text);
}

bool ExchangeCsv::ReadRecord(std::string& record, int& line, std::string& problem) {
    record.clear();
    problem.clear();
    std::string part;
    bool quoted = false;
    // The record's line is where it starts, before any joined lines are counted.
    line = lineNo_;
    while (std::getline(in_, part)) {
        // Adds one for the newline that getline removes.
        bytes_ += part.size() + 1;
        ++lineNo_;
        // Lines inside a quoted field are joined with '\n'.
        if (!record.empty() || quoted) {
            record += '\n';
        }
        for (char c : part) {
            // Quotes are counted by parity, so an escaped "" toggles twice and leaves the state
            // unchanged.
            quoted = c == '"' ? !quoted : quoted;
        }
        record += part;
        if (!quoted) {
            break;
        }
    }
    // False only when no line at all was read; an empty line still returns true with an empty
    // record, which Next skips.
    if (record.empty() && in_.eof() && lineNo_ == line) {
        return false;
    }
    // A problem still returns true, so the caller can report the line and go on.
    if (quoted) {
        problem = "line " + std::to_string(line) + ": a quote is not closed before the end of the file";
    } else if (!ToUtf8(record)) {
        problem = "line " + std::to_string(line) + ": " +
                  (encoding_ == Encoding::Utf8 ? "not UTF-8 text (the file's first letters were UTF-8)"
                                               : "a byte the Windows Turkish code page does not have");
    }
    return true;
}

bool ExchangeCsv::Next(Record& record, std::string& problem) {
    std::string text;
    int line = 0;
    do {
        if (!ReadRecord(text, line, problem)) {
            return false;
        }
        if (!problem.empty()) {
            record = Record{line, {}};
            return true;
        }
    } while (text.find_first_not_of(" \t\r;,") == std::string::npos);
    record.line = line;
    record.fields = SplitCsvRecord(text, sep_);
    // The fields are still returned with the problem. Shorter records are accepted, and Field
    // gives "" for their missing columns.
    if (record.fields.size() > names_.size()) {
        problem = "line " + std::to_string(line) + ": more fields than the header names";
    }
    return true;
}

// `column` must be in lower case, as the header names are stored; an unknown column or a short
// record gives "".
std::string ExchangeCsv::Field(const Record& record, const std::string& column) const {
    auto it = columns_.find(column);
    return it != columns_.end() && it->second < record.fields.size() ? record.fields[it->second]
                                                                     : std::string();
}
