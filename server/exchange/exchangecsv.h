#pragma once

// The ERP's CSV files for every kind the exchange takes in: a header line that names the
// columns, then one row per line. UTF-8 (with or without a byte order mark) and the Windows
// Turkish code page (1254) are both read, the first line with a letter outside ASCII deciding;
// the separator is ';' when the header holds one, else ','. Fields may be quoted ("" inside
// quotes is a quote, and a quoted field may run over a line break).

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// "12,50", "12.50", "1.234,50": a number with a decimal comma or point.
std::optional<double> CsvAmount(std::string text);

// One CSV record split at `sep`, quotes removed, fields trimmed.
std::vector<std::string> SplitCsvRecord(const std::string& record, char sep);

// "1.234,56" (as Turkish spreadsheets write it), "1234,56" and "1234.56": the number as
// plain text ("1234.56"); nothing when the text is no number.
std::optional<std::string> ExchangeNumber(const std::string& text);
// A whole number ("12", "-3"); nothing otherwise.
std::optional<std::string> ExchangeWhole(const std::string& text);
// "31.12.2026", "31/12/2026" or "2026-12-31" as "2026-12-31"; nothing when it is no real day.
std::optional<std::string> ExchangeDate(const std::string& text);
// A date as above with an optional time "14:30", "9:05" or "14:30:15" (after a blank or a 'T') as
// "2026-12-31T14:30:15"; a date alone is the start of its day.
std::optional<std::string> ExchangeDateTime(const std::string& text);

class ExchangeCsv {
public:
    enum class Encoding { Unknown, Utf8, Windows1254 };

    struct Record {
        int line = 0; // the line the record starts on
        std::vector<std::string> fields;
    };

    // Reads the header line; throws Error when the file is empty or names a column twice.
    explicit ExchangeCsv(std::istream& in);

    // The header's column names, lower case, in their order.
    const std::vector<std::string>& Columns() const { return names_; }
    bool Has(const std::string& column) const { return columns_.count(column) != 0; }
    // The next non-blank record: false at the end. A record that cannot be read (a quote left
    // open, text in neither encoding, more fields than the header) gives true with `problem`
    // set to "line N: reason".
    bool Next(Record& record, std::string& problem);
    // The record's value of a column ("" when the header or the record lacks it).
    std::string Field(const Record& record, const std::string& column) const;

    Encoding TextEncoding() const { return encoding_; }
    std::uint64_t BytesRead() const { return bytes_; }

private:
    bool ReadRecord(std::string& record, int& line, std::string& problem);
    bool ToUtf8(std::string& text);

    std::istream& in_;
    Encoding encoding_ = Encoding::Unknown;
    char sep_ = ';';
    std::uint64_t bytes_ = 0;
    int lineNo_ = 1;
    std::vector<std::string> names_;
    std::map<std::string, std::size_t> columns_;
};
