#pragma once

// The distributor's parts and account discount files from its ERP (`admin import-stock` and the
// parts and discounts kinds of the exchange): a header line that names the columns, then one
// part (or one account discount) per line, read by the exchange's CSV reader and checked here
// field by field. docs/operations.md lists the columns.

#include "server/exchange/exchangecsv.h"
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

class StockCsv {
public:
    enum class Kind { Parts, Discounts };
    using Encoding = ExchangeCsv::Encoding;

    // Reads the header line. Throws Error naming the problem (no code column, an unknown
    // column) when the file cannot be read as either kind.
    StockCsv(std::istream& in, StockLoader::Mode mode);

    Kind FileKind() const { return kind_; }
    Encoding TextEncoding() const { return csv_.TextEncoding(); }
    // Bytes read so far, for a progress line.
    std::uint64_t BytesRead() const { return csv_.BytesRead(); }

    // The next part of a parts file: false at the end. A bad line gives true with `problem`
    // set ("line N: reason") and the row left unusable.
    bool Next(StockLoadRow& row, std::string& problem);
    // The same for an account discount file.
    bool Next(DiscountRow& row, std::string& problem);

private:
    ExchangeCsv csv_; // the records, read and decoded
    StockLoader::Mode mode_;
    Kind kind_ = Kind::Parts;
    std::map<std::string, int> seen_; // code (or discount key) -> its first line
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
