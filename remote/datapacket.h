#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Throws ConvertError for a text too long for a cell (kept out of the inline StoreText).
void ThrowTextTooLong();

// The allocator of the column vectors: like std::allocator, except that elements added
// without a value (resize(n)) are left unwritten. Every other resize names its value.
template <typename T> struct UnsetAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UnsetAllocator<U>; };
    UnsetAllocator() = default;
    template <typename U> UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Field types of tabular results, as named on the wire.
enum class FieldType { Integer, LargeInt, Float, Currency, Bcd, String, Boolean, Date, Time, DateTime, Blob };

// How the cells of a column of each type are stored and read, worked out once per table by the
// answer readers' row loops.
enum class CellRoad : std::uint8_t { Whole, Boolean, Real, Date, Time, DateTime, Text, Blob };
CellRoad RoadOf(FieldType type);

std::string_view FieldTypeName(FieldType type);
// Returns false for an unknown name.
bool FieldTypeFromName(std::string_view name, FieldType& type);
// Integer, LargeInt, Boolean are stored as whole numbers; Float, Currency, Bcd, Date, Time,
// DateTime as doubles (dates as day numbers from 1899-12-30); String and Blob as bytes.
bool IsWholeNumberType(FieldType type);
bool IsRealType(FieldType type);
bool IsTextType(FieldType type);

struct ColumnDef {
    std::string name;
    FieldType type = FieldType::String;
    int size = 0; // declared length of a string column; 0 when not given
};

// A table of named, typed columns stored column by column: one vector of numbers or one byte
// arena per column and a null mask, so that 100,000 rows of 40 columns need no per-cell
// allocation. The server builds results in it, the wire carries it, the client's datasets
// hold it.
class DataPacket {
public:
    DataPacket() = default;
    explicit DataPacket(std::vector<ColumnDef> columns);

    size_t ColumnCount() const { return columns_.size(); }
    size_t RowCount() const { return rowCount_; }
    const ColumnDef& Column(size_t col) const { return columns_[col].def; }
    // Case-insensitive (ASCII) lookup by name; -1 when there is no such column.
    int ColumnIndex(std::string_view name) const;

    size_t AddColumn(ColumnDef def); // existing rows get null in the new column
    size_t AppendRow();              // a row of nulls; returns its index
    size_t AppendRows(size_t count); // `count` rows of nulls at once; returns the index of the first
    // `count` rows whose cells hold nothing yet, for a reader that writes every one of their
    // cells (through Sink, PutText or SetNull) before the packet is used; returns the index of
    // the first. Saves writing each cell twice.
    size_t AppendUnsetRows(size_t count);
    void Reserve(size_t rows);
    // Room for `bytes` more bytes of text in a String or Blob column (no effect on others).
    void ReserveText(size_t col, size_t bytes);
    // The bytes of text a String or Blob column holds (0 for others).
    size_t TextBytes(size_t col) const { return columns_[col].arena.size(); }
    void Clear(); // removes the rows, keeps the columns
    void RemoveRow(size_t row);

    bool IsNull(size_t row, size_t col) const;
    void SetNull(size_t row, size_t col);
    // Raw setters by storage kind; they clear the null mark.
    void SetInt(size_t row, size_t col, std::int64_t value);
    void SetDouble(size_t row, size_t col, double value);
    void SetString(size_t row, size_t col, std::string_view value);
    void SetBool(size_t row, size_t col, bool value) { SetInt(row, col, value ? 1 : 0); }
    // Direct access for a reader that has already matched each value to its column's storage
    // kind: the value of row r goes to wholes[r] (whole-number columns), reals[r] (number and
    // date columns) or texts[r] (String and Blob columns, a value from StoreText), and nulls[r]
    // becomes 0. A null is nulls[r] = 1 with a zero value. Valid until rows are added or removed.
    struct ColumnSink {
        std::int64_t* wholes = nullptr;
        double* reals = nullptr;
        std::uint64_t* texts = nullptr;
        std::uint8_t* nulls = nullptr;
    };
    ColumnSink Sink(size_t col);
    // Stores text in a String or Blob column and returns the value that names it in a cell
    // (texts[r] of Sink). Text over 16 MiB throws.
    std::uint64_t StoreText(size_t col, std::string_view value) {
        if (value.size() > kMaxTextLength) {
            ThrowTextTooLong();
        }
        auto& arena = columns_[col].arena;
        std::uint64_t offset = arena.size();
        arena.append(value);
        return (offset << 24) | value.size();
    }
    // Text into a String or Blob column without conversion. Text over 16 MiB throws.
    void PutText(size_t row, size_t col, std::string_view value) {
        std::uint64_t text = StoreText(col, value);
        auto& c = columns_[col];
        c.spans[row] = text;
        c.nulls[row] = 0;
    }
    // Drops the rows from `rows` on: a reader that added rows ahead of its input gives back the
    // ones it did not fill.
    void TruncateRows(size_t rows);

    // Converting getters: a null reads as 0, false or "". Numbers read from a text column that
    // holds no number throw ConvertError; texts of numbers use '.' as decimal separator.
    std::int64_t AsInt(size_t row, size_t col) const;
    double AsDouble(size_t row, size_t col) const;
    bool AsBool(size_t row, size_t col) const;
    std::string AsString(size_t row, size_t col) const;
    // The bytes of a String or Blob cell without copying (empty for other types).
    std::string_view StringView(size_t row, size_t col) const;

    // Copies a row of another packet with the same columns (by position).
    void AppendRowFrom(const DataPacket& other, size_t row);

    size_t MemoryBytes() const;

    // The longest text a cell holds.
    static constexpr size_t kMaxTextLength = (size_t{1} << 24) - 1;

private:
    struct ColumnData {
        ColumnDef def;
        std::vector<std::int64_t, UnsetAllocator<std::int64_t>> ints;
        std::vector<double, UnsetAllocator<double>> reals;
        std::vector<std::uint64_t, UnsetAllocator<std::uint64_t>> spans; // offset << 24 | length
        std::string arena;
        std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>> nulls; // 1 for null
    };
    void ResizeColumn(ColumnData& c, size_t rows);
    void ResizeColumnUnset(ColumnData& c, size_t rows);
    std::vector<ColumnData> columns_;
    size_t rowCount_ = 0;
};
