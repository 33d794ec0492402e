#include "remote/answerscan.h"

#include "common/codec.h"
#include "common/dates.h"
#include "common/error.h"
#include "remote/datapacket.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Thrown inside the scanner when the text leaves the plain form; never leaves this file.
struct NotPlain {};

[[noreturn]] void GiveUp() {
    throw NotPlain{};
}

// How the cells of a column are stored.
enum class CellRoad : std::uint8_t { Whole, Boolean, Real, Date, Time, DateTime, Text, Blob };

CellRoad RoadOf(FieldType type) {
    switch (type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        return CellRoad::Whole;
    case FieldType::Boolean:
        return CellRoad::Boolean;
    case FieldType::Date:
        return CellRoad::Date;
    case FieldType::Time:
        return CellRoad::Time;
    case FieldType::DateTime:
        return CellRoad::DateTime;
    case FieldType::String:
        return CellRoad::Text;
    case FieldType::Blob:
        return CellRoad::Blob;
    default:
        return CellRoad::Real;
    }
}

// The first byte at or after `p` that ends the plain run of a JSON string: a quote, a
// backslash or a control character (which JSON does not allow unescaped); `end` if none.
const char* StringStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                         _mm_cmpeq_epi8(_mm_min_epu8(bytes, lastControl), bytes));
        int mask = _mm_movemask_epi8(stops);
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20) {
            return p;
        }
    }
    return end;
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

// Walks the text of one answer. Every Read/Expect either consumes exactly the JSON it names
// or gives up, so that the scanner accepts nothing a strict JSON parser would refuse.
class Scanner {
public:
    explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    char Peek() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
        if (p_ == end_) {
            GiveUp();
        }
        return *p_;
    }
    void Expect(char c) {
        if (Peek() != c) {
            GiveUp();
        }
        ++p_;
    }
    bool Take(char c) {
        if (Peek() != c) {
            return false;
        }
        ++p_;
        return true;
    }
    // Nothing but blanks is left.
    bool AtEnd() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
        return p_ == end_;
    }
    // "key": with the key as it stands (no escapes).
    void ExpectKey(std::string_view key) {
        Expect('"');
        if (static_cast<size_t>(end_ - p_) <= key.size() || std::memcmp(p_, key.data(), key.size()) != 0 ||
            p_[key.size()] != '"') {
            GiveUp();
        }
        p_ += key.size() + 1;
        Expect(':');
    }
    // One of the words null, true, false (the caller has peeked its first letter).
    void ExpectWord(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
            GiveUp();
        }
        p_ += word.size();
    }
    bool ReadBool() {
        char c = Peek();
        if (c == 't') {
            ExpectWord("true");
            return true;
        }
        if (c == 'f') {
            ExpectWord("false");
            return false;
        }
        GiveUp();
    }
    // null, or false for any other value (nothing consumed).
    bool TakeNull() {
        if (Peek() != 'n') {
            return false;
        }
        ExpectWord("null");
        return true;
    }

    // A JSON integer of up to 18 digits, which a parse tree holds as a signed 64-bit integer.
    std::int64_t ReadWhole() {
        Number n = ReadNumber();
        if (!n.whole) {
            GiveUp();
        }
        return n.negative ? -static_cast<std::int64_t>(n.digits) : static_cast<std::int64_t>(n.digits);
    }

    // A JSON number as the double a parse tree gives for it: an integer converted, a number
    // with a fraction or an exponent correctly rounded.
    double ReadReal() {
        const char* start = p_;
        Number n = ReadNumber();
        if (n.whole) {
            if (n.negative && n.digits == 0) {
                GiveUp(); // -0: left to the tree reader, which decides its sign
            }
            double d = static_cast<double>(n.digits);
            return n.negative ? -d : d;
        }
        // Exact when the digits and the power of ten are both exact doubles.
        if (n.significant <= 15 && n.exponent >= -22 && n.exponent <= 22) {
            double d = static_cast<double>(n.digits);
            d = n.exponent < 0 ? d / kPowersOfTen[static_cast<size_t>(-n.exponent)]
                               : d * kPowersOfTen[static_cast<size_t>(n.exponent)];
            return n.negative ? -d : d;
        }
        double d = 0;
        auto res = std::from_chars(start, p_, d);
        if (res.ec != std::errc() || res.ptr != p_) {
            GiveUp();
        }
        return d;
    }

    // A JSON string, unescaped; the view lives until the next string is read.
    std::string_view ReadString() {
        Expect('"');
        const char* start = p_;
        const char* stop = StringStop(p_, end_);
        if (stop == end_) {
            GiveUp();
        }
        if (*stop == '"') {
            p_ = stop + 1;
            return {start, static_cast<size_t>(stop - start)};
        }
        scratch_.assign(start, stop);
        p_ = stop;
        for (;;) {
            if (*p_ == '"') {
                ++p_;
                return scratch_;
            }
            if (*p_ != '\\') {
                GiveUp(); // a control character
            }
            Unescape();
            stop = StringStop(p_, end_);
            if (stop == end_) {
                GiveUp();
            }
            scratch_.append(p_, stop);
            p_ = stop;
        }
    }

    PacketPtr ReadTable();

private:
    struct Number {
        bool negative = false;
        bool whole = true;
        std::uint64_t digits = 0; // the digits without the point
        int significant = 0;      // how many of them, without leading zeros
        int exponent = 0;         // of ten, the point taken into account
    };

    // A JSON number; integers of more than 18 digits and numbers of more than 19 significant
    // digits or with exponents of more than four digits are left to the tree reader.
    Number ReadNumber() {
        Number n;
        Peek();
        if (*p_ == '-') {
            n.negative = true;
            ++p_;
        }
        const char* intStart = p_;
        int count = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            Digit(n, *p_++);
            ++count;
        }
        if (count == 0 || (count > 1 && *intStart == '0')) {
            GiveUp();
        }
        if (p_ < end_ && *p_ == '.') {
            n.whole = false;
            ++p_;
            int fraction = 0;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                Digit(n, *p_++);
                ++fraction;
            }
            if (fraction == 0) {
                GiveUp();
            }
            n.exponent -= fraction;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            n.whole = false;
            ++p_;
            bool negative = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                negative = *p_ == '-';
                ++p_;
            }
            int e = 0, expDigits = 0;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
                e = e * 10 + (*p_++ - '0');
                if (++expDigits > 4) {
                    GiveUp();
                }
            }
            if (expDigits == 0) {
                GiveUp();
            }
            n.exponent += negative ? -e : e;
        }
        if (n.whole ? n.significant > 18 : n.significant > 19) {
            GiveUp();
        }
        return n;
    }

    static void Digit(Number& n, char c) {
        if (n.significant > 19) {
            return; // too long anyway; ReadNumber gives up once it has seen the end
        }
        n.digits = n.digits * 10 + static_cast<std::uint64_t>(c - '0');
        if (n.digits != 0) {
            ++n.significant;
        }
    }

    // One escape sequence after a backslash at p_, appended to scratch_. Surrogates are left
    // to the tree reader.
    void Unescape() {
        ++p_;
        if (p_ == end_) {
            GiveUp();
        }
        char c = *p_++;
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
            if (end_ - p_ < 4) {
                GiveUp();
            }
            std::uint32_t cp = 0;
            for (int i = 0; i < 4; ++i) {
                int v = HexValue(*p_++);
                if (v < 0) {
                    GiveUp();
                }
                cp = cp * 16 + static_cast<std::uint32_t>(v);
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) {
                GiveUp();
            }
            AppendUtf8(scratch_, cp);
            return;
        }
        default:
            GiveUp();
        }
    }

    const char* p_;
    const char* end_;
    std::string scratch_;
};

// {"name":"...","type":"...","size":n} with the keys in any order; "size" may be missing or null.
ColumnDef ReadColumn(Scanner& in) {
    ColumnDef def;
    bool hasName = false, hasType = false, hasSize = false;
    in.Expect('{');
    do {
        std::string_view key = in.ReadString();
        in.Expect(':');
        if (key == "name" && !hasName) {
            hasName = true;
            def.name = std::string(in.ReadString());
        } else if (key == "type" && !hasType) {
            hasType = true;
            if (!FieldTypeFromName(in.ReadString(), def.type)) {
                GiveUp();
            }
        } else if (key == "size" && !hasSize) {
            hasSize = true;
            if (!in.TakeNull()) {
                std::int64_t size = in.ReadWhole();
                if (size < 0 || size > std::numeric_limits<int>::max()) {
                    GiveUp();
                }
                def.size = static_cast<int>(size);
            }
        } else {
            GiveUp();
        }
    } while (in.Take(','));
    in.Expect('}');
    if (!hasName || !hasType) {
        GiveUp();
    }
    return def;
}

// Rows are added to the packet a block at a time; after the first block the rest of the text
// tells about how many rows are left, and the columns get room for them at once.
constexpr size_t kFirstRows = 64;
constexpr size_t kRowBlock = 1024;

class TableFiller {
public:
    explicit TableFiller(DataPacket& packet) : packet_(packet) {
        for (size_t col = 0; col < packet.ColumnCount(); ++col) {
            roads_.push_back(RoadOf(packet.Column(col).type));
            if (IsTextType(packet.Column(col).type)) {
                texts_.push_back(col);
            }
        }
        sinks_.resize(packet.ColumnCount());
    }

    // Room for row `row`, given the text read so far and the text left.
    void MakeRoom(size_t row, size_t bytesRead, size_t bytesLeft) {
        if (row < packet_.RowCount()) {
            return;
        }
        if (row == kFirstRows) {
            size_t perRow = std::max<size_t>(bytesRead / row, 1);
            size_t expected = row + bytesLeft / perRow + bytesLeft / perRow / 16 + 1;
            packet_.Reserve(expected);
            for (size_t col : texts_) {
                packet_.ReserveText(col, packet_.TextBytes(col) / row * (expected - row) + 64);
            }
        }
        packet_.AppendRows(row < kFirstRows ? kFirstRows : kRowBlock);
        for (size_t col = 0; col < sinks_.size(); ++col) {
            sinks_[col] = packet_.Sink(col);
        }
    }

    void Cell(Scanner& in, size_t row, size_t col) {
        if (in.TakeNull()) {
            return; // the rows were added as nulls
        }
        const DataPacket::ColumnSink& sink = sinks_[col];
        switch (roads_[col]) {
        case CellRoad::Whole:
            sink.wholes[row] = in.ReadWhole();
            break;
        case CellRoad::Boolean:
            sink.wholes[row] = in.ReadBool() ? 1 : 0;
            break;
        case CellRoad::Real:
            sink.reals[row] = in.ReadReal();
            break;
        case CellRoad::Date:
        case CellRoad::Time:
        case CellRoad::DateTime:
            sink.reals[row] = in.Peek() == '"' ? DateCell(in, roads_[col]) : in.ReadReal();
            break;
        case CellRoad::Text:
            packet_.PutText(row, col, in.ReadString());
            return;
        case CellRoad::Blob:
            packet_.PutText(row, col, Base64Decode(in.ReadString()));
            return;
        }
        sink.nulls[row] = 0;
    }

private:
    static double DateCell(Scanner& in, CellRoad road) {
        std::string_view text = in.ReadString();
        double d = 0;
        bool ok = road == CellRoad::Date   ? ParseWireDate(text, d)
                  : road == CellRoad::Time ? ParseWireTime(text, d)
                                           : ParseWireDateTime(text, d);
        if (!ok) {
            GiveUp();
        }
        return d;
    }

    DataPacket& packet_;
    std::vector<CellRoad> roads_;
    std::vector<size_t> texts_;
    std::vector<DataPacket::ColumnSink> sinks_;
};

// {"table":{"columns":[...],"rows":[[...],...]}}
PacketPtr Scanner::ReadTable() {
    Expect('{');
    ExpectKey("table");
    Expect('{');
    ExpectKey("columns");
    std::vector<ColumnDef> defs;
    Expect('[');
    if (!Take(']')) {
        do {
            defs.push_back(ReadColumn(*this));
        } while (Take(','));
        Expect(']');
    }
    Expect(',');
    ExpectKey("rows");
    auto packet = std::make_shared<DataPacket>(std::move(defs));
    size_t columns = packet->ColumnCount();
    TableFiller filler(*packet);
    size_t row = 0;
    Expect('[');
    const char* rowsStart = p_;
    if (!Take(']')) {
        do {
            filler.MakeRoom(row, static_cast<size_t>(p_ - rowsStart), static_cast<size_t>(end_ - p_));
            Expect('[');
            for (size_t col = 0; col < columns; ++col) {
                if (col > 0) {
                    Expect(',');
                }
                filler.Cell(*this, row, col);
            }
            Expect(']');
            ++row;
        } while (Take(','));
        Expect(']');
    }
    packet->TruncateRows(row);
    Expect('}');
    Expect('}');
    return packet;
}

// Texts simdjson would refuse whatever their structure: invalid UTF-8, or too large.
bool Scannable(std::string_view text) {
    return text.size() < simdjson::SIMDJSON_MAXSIZE_BYTES &&
           simdjson::validate_utf8(text.data(), text.size());
}

PacketPtr ReadTableOrNull(Scanner& in) {
    if (in.TakeNull()) {
        return nullptr;
    }
    return in.ReadTable();
}

Value ReadValue(Scanner& in, ValueKind kind) {
    switch (kind) {
    case ValueKind::Int32: {
        std::int64_t v = in.ReadWhole();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            GiveUp();
        }
        return static_cast<std::int32_t>(v);
    }
    case ValueKind::Int64:
        return in.ReadWhole();
    case ValueKind::Double:
        return in.ReadReal();
    case ValueKind::Bool:
        return in.ReadBool();
    case ValueKind::String:
        return std::string(in.ReadString());
    case ValueKind::Packet:
    case ValueKind::Reader:
        return ReadTableOrNull(in);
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

std::optional<std::vector<Value>> ScanAnswer(const MethodSpec& method, std::string_view body) {
    if (!Scannable(body)) {
        return std::nullopt;
    }
    try {
        std::vector<ValueKind> kinds;
        for (const auto& p : method.params) {
            if (p.out) {
                kinds.push_back(p.kind);
            }
        }
        if (method.result != ValueKind::None) {
            kinds.push_back(method.result);
        }
        Scanner in(body);
        in.Expect('{');
        in.ExpectKey("result");
        in.Expect('[');
        std::vector<Value> values;
        values.reserve(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i) {
            if (i > 0) {
                in.Expect(',');
            }
            values.push_back(ReadValue(in, kinds[i]));
        }
        in.Expect(']');
        in.Expect('}');
        if (!in.AtEnd()) {
            return std::nullopt;
        }
        return values;
    } catch (const NotPlain&) {
        return std::nullopt;
    } catch (const ConvertError&) {
        return std::nullopt; // bad base64 or an overlong text: the tree reader names it
    }
}

std::optional<PacketPtr> ScanTable(std::string_view json) {
    if (!Scannable(json)) {
        return std::nullopt;
    }
    try {
        Scanner in(json);
        PacketPtr packet = ReadTableOrNull(in);
        if (!in.AtEnd()) {
            return std::nullopt;
        }
        return packet;
    } catch (const NotPlain&) {
        return std::nullopt;
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

namespace {

int TwoDigits(const char* p) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') {
        return -1;
    }
    return (p[0] - '0') * 10 + (p[1] - '0');
}

} // namespace

bool ParseWireDate(std::string_view t, double& out) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') {
        return false;
    }
    int hi = TwoDigits(t.data()), lo = TwoDigits(t.data() + 2);
    int m = TwoDigits(t.data() + 5), d = TwoDigits(t.data() + 8);
    if (hi < 0 || lo < 0 || m < 1 || m > 12 || d < 1) {
        return false;
    }
    int y = hi * 100 + lo;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (y < 1 || d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) {
        return false;
    }
    out = DayNumber({y, m, d});
    return true;
}

bool ParseWireTime(std::string_view t, double& out) {
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') {
        return false;
    }
    int h = TwoDigits(t.data()), mi = TwoDigits(t.data() + 3), s = TwoDigits(t.data() + 6);
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        return false;
    }
    out = (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

bool ParseWireDateTime(std::string_view t, double& out) {
    double date = 0, time = 0;
    if (t.size() != 19 || t[10] != 'T' || !ParseWireDate(t.substr(0, 10), date) ||
        !ParseWireTime(t.substr(11), time)) {
        return false;
    }
    out = date + time;
    return true;
}
