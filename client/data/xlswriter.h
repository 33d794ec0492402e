#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A writer of Excel 97-2003 workbooks: BIFF8 records in an OLE2 compound file, written by hand
// because no Debian package writes this format from C++. Numbers are NUMBER records, texts
// go through the shared string table (UTF-16, any length), dates are numbers with a date
// format. Plain C++, no Qt.
namespace xls {

enum class CellStyle : std::uint8_t {
    General,  // numbers as they are, texts left
    Header,   // bold text
    Amount,   // "#,##0.00"
    Date,     // "dd.mm.yyyy"
    DateTime, // "dd.mm.yyyy hh:mm:ss"
    Time,     // "hh:mm:ss"
    Wrapped,  // text wrapped in its cell
};

// BIFF8 limits of one worksheet.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;

class Workbook;

class Sheet {
public:
    // Width in 1/256 of the width of the digit zero, as Excel counts it.
    void SetColumnWidth(int column, int width256);
    // Cells outside the sheet's limits are ignored. Dates are day numbers from 1899-12-30,
    // which are Excel's serial numbers for dates from March 1900 on.
    void SetNumber(int row, int column, double value, CellStyle style = CellStyle::General);
    void SetText(int row, int column, std::string_view utf8, CellStyle style = CellStyle::General);
    void SetDate(int row, int column, double dayNumber) {
        SetNumber(row, column, dayNumber, CellStyle::Date);
    }

    const std::string& Name() const { return name_; }

private:
    friend class Workbook;
    enum class Kind : std::uint8_t { Number, Text };
    struct Cell {
        std::uint16_t column;
        Kind kind;
        CellStyle style;
        std::uint32_t sst;
        double number;
    };
    Sheet(Workbook* book, std::string name) : book_(book), name_(std::move(name)) {}
    void Put(int row, Cell cell);

    Workbook* book_;
    std::string name_;
    std::vector<std::vector<Cell>> rows_;
    std::vector<int> widths_;
};

class Workbook {
public:
    Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Sheet names are cut to Excel's 31 characters.
    Sheet& AddSheet(std::string_view utf8Name);
    int SheetCount() const { return static_cast<int>(sheets_.size()); }

    // The bytes of the .xls file.
    std::string Serialize() const;
    // Writes the file; returns false (with the reason) when it cannot be written.
    bool Save(const std::string& path, std::string* error = nullptr) const;

private:
    friend class Sheet;
    std::uint32_t Intern(std::u16string text);
    std::string WorkbookStream() const;

    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<std::u16string> strings_;
    std::unordered_map<std::u16string, std::uint32_t> stringIndex_;
    std::uint32_t stringUses_ = 0;
};

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Utf16(std::string_view utf8);

// Wraps one stream in an OLE2 compound file (version 3, 512-byte sectors) under the name given.
std::string CompoundFile(const std::u16string& streamName, std::string stream);

} // namespace xls
