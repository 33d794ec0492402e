#pragma once

// The distributor's CSV files from its ERP for `admin import-stock`: a header line that names
// the columns, then one part (or one account discount) per line. UTF-8 (with or without a byte
// order mark) and the Windows Turkish code page (1254) are both read; the separator is ';' when
// the header holds one, else ','. Fields may be quoted ("" inside quotes is a quote, and a
// quoted field may run over a line break). docs/operations.md lists the columns.

#include "server/store/stockload.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One line of an account discount file.
struct DiscountRow {
    int line = 0;
    std::string accountCode, brand, mainGroup;
    std::array<double, 4> rates{};
};

// "12,50", "12.50", "1.234,50": a number with a decimal comma or point.
std::optional<double> CsvAmount(std::string text);

// One CSV record split at `sep`, quotes removed, fields trimmed.
std::vector<std::string> SplitCsvRecord(const std::string& record, char sep);

class StockCsv {
public:
    enum class Kind { Parts, Discounts };
    enum class Encoding { Unknown, Utf8, Windows1254 };

    // Reads the header line. Throws Error naming the problem (no code column, an unknown
    // column) when the file cannot be read as either kind.
    StockCsv(std::istream& in, StockLoader::Mode mode);

    Kind FileKind() const { return kind_; }
    Encoding TextEncoding() const { return encoding_; }
    // Bytes read so far, for a progress line.
    std::uint64_t BytesRead() const { return bytes_; }

    // The next part of a parts file: false at the end. A bad line gives true with `problem`
    // set ("line N: reason") and the row left unusable.
    bool Next(StockLoadRow& row, std::string& problem);
    // The same for an account discount file.
    bool Next(DiscountRow& row, std::string& problem);

private:
    bool ReadRecord(std::string& record, int& line, std::string& problem);
    bool ToUtf8(std::string& text);
    std::string Field(const std::vector<std::string>& fields, const std::string& name) const;

    std::istream& in_;
    StockLoader::Mode mode_;
    Kind kind_ = Kind::Parts;
    Encoding encoding_ = Encoding::Unknown;
    char sep_ = ';';
    std::uint64_t bytes_ = 0;
    int lineNo_ = 1;
    std::size_t headerSize_ = 0;
    std::map<std::string, std::size_t> columns_; // header name -> position
    std::map<std::string, int> seen_;            // code (or discount key) -> its first line
};

// Reads the parts of a parts file on a thread of its own, a batch ahead of the caller, and works
// out each part's search text and keys there too (PrepareSearch), so that the loader writes
// while the file is read. The CSV reader belongs to the thread until this ends.
class StockCsvReadAhead {
public:
    explicit StockCsvReadAhead(StockCsv& csv);
    ~StockCsvReadAhead();
    StockCsvReadAhead(const StockCsvReadAhead&) = delete;
    StockCsvReadAhead& operator=(const StockCsvReadAhead&) = delete;

    // As StockCsv::Next; an error of the reading thread is thrown here.
    bool Next(StockLoadRow& row, std::string& problem);
    // Bytes the reading thread has read so far.
    std::uint64_t BytesRead();

private:
    struct Item {
        StockLoadRow row;
        std::string problem;
    };
    void Read();

    StockCsv& csv_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Item>> batches_; // read, not yet taken
    std::vector<Item> current_;             // the batch being taken
    std::size_t taken_ = 0;
    bool finished_ = false, stopping_ = false;
    std::exception_ptr error_;
    std::uint64_t bytes_ = 0;
    std::thread thread_;
};
