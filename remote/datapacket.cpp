/*
 * Stores a table column by column, each column keeping one value vector chosen by its type class
 * plus a null flag per row. Whole-number types (integer, largeint, boolean) use 64-bit integers
 * and real types (float, currency, bcd, date, time, datetime) use doubles. Text types (string,
 * blob) use packed span words that point into a per-column byte arena. Rows are added by growing
 * every column together, so rowCount_ is the common length. Setters convert between kinds as a
 * dataset field does and clear the null flag, while getters give 0, false or empty for a null
 * cell. Cell accesses go through CheckCell first.
 */
#include "remote/datapacket.h"

#include "common/error.h"
#include "remote/packetcolumn.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// The order must follow FieldType's enumerators, because FieldTypeName indexes this array by the
// enum value and FieldTypeFromName casts an index back to the enum.
constexpr std::array<std::string_view, 11> kTypeNames = {"integer", "largeint", "float",   "currency",
                                                         "bcd",     "string",   "boolean", "date",
                                                         "time",    "datetime", "blob"};

// Lowers ASCII A to Z only, so bytes of multi-byte UTF-8 letters pass through unchanged and
// compare exactly.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// SetString packs a text's place as its arena offset shifted left 24 bits, OR-ed with its length,
// and StringView recovers the length by masking with this value. For example, 5 bytes at offset 10
// give (10 << 24) | 5, which unpacks to offset 10 and length 5.
constexpr std::uint64_t kMaxSpanLength = DataPacket::kMaxTextLength;

// A position from a lookup that found nothing (-1 as size_t), or past the last column or row,
// is refused before anything is read.
void CheckCell(size_t row, size_t col, size_t columns, size_t rows) {
    // The message counts from one. A failed lookup's -1 wraps to the largest size_t, so col + 1
    // wraps to 0 and the message names column 0.
    if (col >= columns) {
        throw MissingColumnError("Veri paketinde " + std::to_string(col + 1) + ". sütun yok");
    }
    if (row >= rows) {
        throw ConvertError("Veri paketinde " + std::to_string(row + 1) + ". satır yok");
    }
}

} // namespace

// Raises the same ConvertError text as SetString's length check.
void ThrowTextTooLong() {
    throw ConvertError("text value too long");
}

// No range check is made, because the enum value indexes the array directly.
std::string_view FieldTypeName(FieldType type) {
    return kTypeNames[static_cast<size_t>(type)];
}

// The comparison is exact and case-sensitive, and type is left untouched when the name is not
// found.
bool FieldTypeFromName(std::string_view name, FieldType& type) {
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
        if (kTypeNames[i] == name) {
            type = static_cast<FieldType>(i);
            return true;
        }
    }
    return false;
}

// Across the eleven named types, each belongs to exactly one of these three classes, and that
// class decides which vector the column stores and which setter path a value takes.
bool IsWholeNumberType(FieldType type) {
    return type == FieldType::Integer || type == FieldType::LargeInt || type == FieldType::Boolean;
}

bool IsRealType(FieldType type) {
    return type == FieldType::Float || type == FieldType::Currency || type == FieldType::Bcd ||
           type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

bool IsTextType(FieldType type) {
    return type == FieldType::String || type == FieldType::Blob;
}

DataPacket::DataPacket(std::vector<ColumnDef> columns) {
    for (auto& c : columns) {
        AddColumn(std::move(c));
    }
}

std::string MissingColumnText(std::string_view name) {
    return "Veri paketinde \"" + std::string(name) + "\" sütunu yok";
}

// Turns ColumnIndex's -1 into a MissingColumnError that names the column.
size_t ColumnAt(const DataPacket& packet, std::string_view name) {
    const int index = packet.ColumnIndex(name);
    if (index < 0) {
        throw MissingColumnError(MissingColumnText(name));
    }
    return static_cast<size_t>(index);
}

// The search is case-insensitive and returns the first match, so "STOKNO" finds a column named
// "stokno", and a duplicated name hides the later column.
int DataPacket::ColumnIndex(std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (EqualsNoCase(columns_[i].def.name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// New rows get a zero value and a null flag of 1, and shrinking simply drops the tail.
void DataPacket::ResizeColumn(ColumnData& c, size_t rows) {
    if (IsWholeNumberType(c.def.type)) {
        c.ints.resize(rows, 0);
    } else if (IsRealType(c.def.type)) {
        c.reals.resize(rows, 0.0);
    } else {
        c.spans.resize(rows, 0);
    }
    c.nulls.resize(rows, 1);
}

size_t DataPacket::AddColumn(ColumnDef def) {
    ColumnData c;
    c.def = std::move(def);
    // A column added after rows exist gets rowCount_ null cells, which keeps every column the same
    // length.
    ResizeColumn(c, rowCount_);
    columns_.push_back(std::move(c));
    return columns_.size() - 1;
}

size_t DataPacket::AppendRow() {
    for (auto& c : columns_) {
        ResizeColumn(c, rowCount_ + 1);
    }
    // The post-increment returns the index of the new row. With 3 rows, it returns 2 and the count
    // becomes 4.
    return rowCount_++;
}

// resize without a fill value value-initialises the new elements, so unlike ResizeColumn the new
// null flags are 0. The new cells read as present zeros or empty texts until they are written.
void DataPacket::ResizeColumnUnset(ColumnData& c, size_t rows) {
    if (IsWholeNumberType(c.def.type)) {
        c.ints.resize(rows);
    } else if (IsRealType(c.def.type)) {
        c.reals.resize(rows);
    } else {
        c.spans.resize(rows);
    }
    c.nulls.resize(rows);
}

// Returns the index of the first new row. With 10 rows and a count of 5, it returns 10 and the
// packet then has 15 rows.
size_t DataPacket::AppendUnsetRows(size_t count) {
    size_t first = rowCount_;
    for (auto& c : columns_) {
        ResizeColumnUnset(c, rowCount_ + count);
    }
    rowCount_ += count;
    return first;
}

size_t DataPacket::AppendRows(size_t count) {
    size_t first = rowCount_;
    for (auto& c : columns_) {
        ResizeColumn(c, rowCount_ + count);
    }
    rowCount_ += count;
    return first;
}

// Only text columns use their arena, so a reservation on any other column is ignored.
void DataPacket::ReserveText(size_t col, size_t bytes) {
    auto& c = columns_[col];
    if (IsTextType(c.def.type)) {
        c.arena.reserve(c.arena.size() + bytes);
    }
}

// Reserves capacity only in the vector this column uses, plus its null flags.
void DataPacket::Reserve(size_t rows) {
    for (auto& c : columns_) {
        if (IsWholeNumberType(c.def.type)) {
            c.ints.reserve(rows);
        } else if (IsRealType(c.def.type)) {
            c.reals.reserve(rows);
        } else {
            c.spans.reserve(rows);
        }
        c.nulls.reserve(rows);
    }
}

// Keeps the column definitions and drops every row along with the arena bytes.
void DataPacket::Clear() {
    for (auto& c : columns_) {
        c.ints.clear();
        c.reals.clear();
        c.spans.clear();
        c.arena.clear();
        c.nulls.clear();
    }
    rowCount_ = 0;
}

// Out-of-range rows are ignored. The arena is not compacted, so the spans of the remaining rows
// still point at the right bytes.
void DataPacket::RemoveRow(size_t row) {
    if (row >= rowCount_) {
        return;
    }
    for (auto& c : columns_) {
        if (!c.ints.empty()) {
            c.ints.erase(c.ints.begin() + static_cast<std::ptrdiff_t>(row));
        }
        if (!c.reals.empty()) {
            c.reals.erase(c.reals.begin() + static_cast<std::ptrdiff_t>(row));
        }
        if (!c.spans.empty()) {
            c.spans.erase(c.spans.begin() + static_cast<std::ptrdiff_t>(row));
        }
        c.nulls.erase(c.nulls.begin() + static_cast<std::ptrdiff_t>(row));
    }
    --rowCount_;
}

bool DataPacket::IsNull(size_t row, size_t col) const {
    CheckCell(row, col, columns_.size(), rowCount_);
    return columns_[col].nulls[row] != 0;
}

// The stored value is zeroed as well as flagged. A text cell's span of 0 reads as an empty text at
// offset 0.
void DataPacket::SetNull(size_t row, size_t col) {
    CheckCell(row, col, columns_.size(), rowCount_);
    auto& c = columns_[col];
    c.nulls[row] = 1;
    if (IsWholeNumberType(c.def.type)) {
        c.ints[row] = 0;
    } else if (IsRealType(c.def.type)) {
        c.reals[row] = 0;
    } else {
        c.spans[row] = 0;
    }
}

void DataPacket::SetInt(size_t row, size_t col, std::int64_t value) {
    CheckCell(row, col, columns_.size(), rowCount_);
    auto& c = columns_[col];
    if (IsWholeNumberType(c.def.type)) {
        // Booleans are stored as 0 or 1, so 7 becomes 1.
        c.ints[row] = c.def.type == FieldType::Boolean ? (value != 0 ? 1 : 0) : value;
        c.nulls[row] = 0;
    } else if (IsRealType(c.def.type)) {
        // An integer goes into a real column as a double, and into a text column as decimal text,
        // for example "42".
        SetDouble(row, col, static_cast<double>(value));
    } else {
        SetString(row, col, std::to_string(value));
    }
}

void DataPacket::SetDouble(size_t row, size_t col, double value) {
    CheckCell(row, col, columns_.size(), rowCount_);
    auto& c = columns_[col];
    if (IsRealType(c.def.type)) {
        c.reals[row] = value;
        c.nulls[row] = 0;
    } else if (IsWholeNumberType(c.def.type)) {
        // llround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        SetInt(row, col, static_cast<std::int64_t>(std::llround(value)));
    } else {
        // to_chars without a format writes the shortest text that reads back to the same double,
        // for example 0.1 becomes "0.1". 64 bytes are enough for any double.
        std::array<char, 64> buf{};
        auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
        SetString(row, col, std::string_view(buf.data(), static_cast<size_t>(res.ptr - buf.data())));
    }
}

void DataPacket::SetString(size_t row, size_t col, std::string_view value) {
    CheckCell(row, col, columns_.size(), rowCount_);
    auto& c = columns_[col];
    if (!IsTextType(c.def.type)) {
        // Text into a number column: convert, as a dataset field does.
        if (value.empty()) {
            SetNull(row, col);
            return;
        }
        double d = 0;
        // from_chars skips no blanks and must consume the whole text, so " 5" and "12abc" throw.
        // "3.7" goes through SetDouble and is stored as 4 in an integer column.
        auto res = std::from_chars(value.data(), value.data() + value.size(), d);
        if (res.ec != std::errc() || res.ptr != value.data() + value.size()) {
            throw ConvertError("'" + std::string(value) + "' is not a valid number");
        }
        SetDouble(row, col, d);
        return;
    }
    if (value.size() > kMaxSpanLength) {
        throw ConvertError("text value too long");
    }
    // Every write appends to the arena. Overwriting a cell leaves its old bytes in place, and the
    // append can move the arena, which invalidates views taken earlier.
    std::uint64_t offset = c.arena.size();
    c.arena.append(value);
    c.spans[row] = (offset << 24) | value.size();
    c.nulls[row] = 0;
}

// Returns the raw data pointers of the column's vectors, unchecked. The vectors the column does
// not use are empty, so their pointers may be null, and any later resize or reserve can invalidate
// all of them.
DataPacket::ColumnSink DataPacket::Sink(size_t col) {
    auto& c = columns_[col];
    return {c.ints.data(), c.reals.data(), c.spans.data(), c.nulls.data()};
}

// Only ever shrinks the packet. The arena keeps the bytes of the dropped texts.
void DataPacket::TruncateRows(size_t rows) {
    if (rows >= rowCount_) {
        return;
    }
    for (auto& c : columns_) {
        ResizeColumn(c, rows);
    }
    rowCount_ = rows;
}

// The view points into the column's arena, so it stays valid only until the next text write to
// that column. A non-text or null cell gives an empty view.
std::string_view DataPacket::StringView(size_t row, size_t col) const {
    CheckCell(row, col, columns_.size(), rowCount_);
    const auto& c = columns_[col];
    if (!IsTextType(c.def.type) || c.nulls[row]) {
        return {};
    }
    std::uint64_t span = c.spans[row];
    return std::string_view(c.arena).substr(span >> 24, span & kMaxSpanLength);
}

// A null cell gives 0, a real is rounded half away from zero, and a text is parsed through
// AsDouble and then rounded, so "2.5" gives 3.
std::int64_t DataPacket::AsInt(size_t row, size_t col) const {
    CheckCell(row, col, columns_.size(), rowCount_);
    const auto& c = columns_[col];
    if (c.nulls[row]) {
        return 0;
    }
    if (IsWholeNumberType(c.def.type)) {
        return c.ints[row];
    }
    if (IsRealType(c.def.type)) {
        return static_cast<std::int64_t>(std::llround(c.reals[row]));
    }
    return static_cast<std::int64_t>(std::llround(AsDouble(row, col)));
}

double DataPacket::AsDouble(size_t row, size_t col) const {
    CheckCell(row, col, columns_.size(), rowCount_);
    const auto& c = columns_[col];
    if (c.nulls[row]) {
        return 0;
    }
    if (IsWholeNumberType(c.def.type)) {
        return static_cast<double>(c.ints[row]);
    }
    if (IsRealType(c.def.type)) {
        return c.reals[row];
    }
    // Only spaces are trimmed. A text that is blank after trimming reads as 0, and anything else
    // that does not parse throws ConvertError.
    std::string_view text = StringView(row, col);
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return 0;
    }
    double d = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        throw ConvertError("'" + std::string(text) + "' is not a valid number");
    }
    return d;
}

bool DataPacket::AsBool(size_t row, size_t col) const {
    CheckCell(row, col, columns_.size(), rowCount_);
    const auto& c = columns_[col];
    if (c.nulls[row]) {
        return false;
    }
    if (IsTextType(c.def.type)) {
        std::string_view t = StringView(row, col);
        // A text cell is true only for "true" in any letter case or for "1", so "yes" and "2" read
        // as false.
        return EqualsNoCase(t, "true") || t == "1";
    }
    // A number cell is true when it is non-zero, and a date column follows the same rule through
    // its day number.
    return AsDouble(row, col) != 0;
}

std::string DataPacket::AsString(size_t row, size_t col) const {
    CheckCell(row, col, columns_.size(), rowCount_);
    const auto& c = columns_[col];
    if (c.nulls[row]) {
        return {};
    }
    if (IsTextType(c.def.type)) {
        return std::string(StringView(row, col));
    }
    // Booleans read back as "True" or "False", not as 1 or 0.
    if (c.def.type == FieldType::Boolean) {
        return c.ints[row] ? "True" : "False";
    }
    if (IsWholeNumberType(c.def.type)) {
        return std::to_string(c.ints[row]);
    }
    // Reals, dates included, are written as their shortest round-trip decimal text, not as
    // formatted dates.
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), c.reals[row]);
    return std::string(buf.data(), res.ptr);
}

// Copies the cells by column position, up to the narrower of the two packets, and converts each
// one through the setter that matches the source column's type. Null source cells and any extra
// columns in this packet stay null, as AppendRow left them.
void DataPacket::AppendRowFrom(const DataPacket& other, size_t row) {
    size_t r = AppendRow();
    size_t n = std::min(ColumnCount(), other.ColumnCount());
    for (size_t col = 0; col < n; ++col) {
        if (other.IsNull(row, col)) {
            continue;
        }
        FieldType t = other.Column(col).type;
        if (IsWholeNumberType(t)) {
            SetInt(r, col, other.AsInt(row, col));
        } else if (IsRealType(t)) {
            SetDouble(r, col, other.AsDouble(row, col));
        } else {
            SetString(r, col, other.StringView(row, col));
        }
    }
}

// This is an estimate from vector and string capacities rather than their sizes, so reserved but
// unused space is counted too.
size_t DataPacket::MemoryBytes() const {
    size_t bytes = sizeof(*this);
    for (const auto& c : columns_) {
        bytes += sizeof(c) + c.def.name.capacity() + c.ints.capacity() * sizeof(std::int64_t) +
                 c.reals.capacity() * sizeof(double) + c.spans.capacity() * sizeof(std::uint64_t) +
                 c.arena.capacity() + c.nulls.capacity();
    }
    return bytes;
}

// Float, Currency and Bcd have no case of their own, so they reach Real through the default
// branch.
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
