/*
 * Reads a distributor's parts file or account discount file. The constructor chooses the kind from
 * the header line and rejects headers it cannot use. Each Next call turns one record of the CSV
 * reader into a checked StockLoadRow or DiscountRow, or into a "line N: reason" problem.
 * StockCsvReadAhead runs the parts Next on a thread of its own and fills a bounded queue of
 * batches. One consumer takes the rows from that queue, and the destructor stops the thread and
 * joins it.
 */
#include "server/stockcsv.h"

#include "common/error.h"

#include <charconv>

namespace {

// The columns of a parts file and where each goes. "quantity" is the older name of
// "quantity1"; "oem_refs" holds up to four OEM numbers separated by '|'.
struct PartColumn {
    const char* name;
    StockField field;
};
// Rows are read in this order. "quantity" and "quantity1" both fill Quantity1, and the constructor
// refuses a header that names both, so a row never takes Quantity1 from two cells.
constexpr PartColumn kPartColumns[] = {
    {"code", StockField::Code},
    {"name", StockField::Name},
    {"other_name", StockField::OtherName},
    {"brand", StockField::Brand},
    {"model", StockField::Model},
    {"producer_code", StockField::ProducerCode},
    {"finish_code", StockField::FinishCode},
    {"oem_no", StockField::OemNo},
    {"oem1", StockField::Oem1},
    {"oem2", StockField::Oem2},
    {"oem3", StockField::Oem3},
    {"oem4", StockField::Oem4},
    {"unit", StockField::Unit},
    {"main_group", StockField::MainGroup},
    {"tax_rate", StockField::TaxRate},
    {"list_price", StockField::ListPrice},
    {"quantity", StockField::Quantity1},
    {"quantity1", StockField::Quantity1},
    {"status1", StockField::Status1},
    {"quantity2", StockField::Quantity2},
    {"status2", StockField::Status2},
    {"campaign_price", StockField::CampaignPrice},
    {"campaign_start", StockField::CampaignStart},
    {"campaign_end", StockField::CampaignEnd},
};
constexpr const char* kOemRefs = "oem_refs";
// The four rate columns are read by name ("rate1" to "rate4") in the discount Next. Here they only
// make the header check accept them.
constexpr const char* kDiscountColumns[] = {"account_code", "brand", "main_group", "rate1",
                                            "rate2",        "rate3", "rate4"};

// std::to_chars without a format gives the shortest text that reads back as the same double, e.g.
// 12.5 gives "12.5" and 20.0 gives "20". 64 characters hold any double.
std::string NumberText(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

} // namespace

StockCsv::StockCsv(std::istream& in, StockLoader::Mode mode) : csv_(in), mode_(mode) {
    // The presence of an account_code column alone decides the kind. Every other file is read as
    // parts.
    kind_ = csv_.Has("account_code") ? Kind::Discounts : Kind::Parts;
    std::vector<const char*> required;
    if (kind_ == Kind::Discounts) {
        required = {"account_code"};
    } else if (mode_ == StockLoader::Mode::Full) {
        required = {"code", "name", "list_price"};
    } else {
        required = {"code"};
    }
    for (const char* r : required) {
        if (!csv_.Has(r)) {
            throw Error(std::string("the header line has no column \"") + r + "\"");
        }
    }
    // Every column of the header must be known for the file's kind. For example, a parts file with
    // a "rate1" column, or a discount file with "oem_refs", is refused here.
    for (const std::string& name : csv_.Columns()) {
        bool known = false;
        if (kind_ == Kind::Discounts) {
            for (const char* c : kDiscountColumns) {
                known = known || name == c;
            }
        } else {
            known = name == kOemRefs;
            for (const PartColumn& c : kPartColumns) {
                known = known || name == c.name;
            }
        }
        if (!known) {
            throw Error("the header names an unknown column \"" + name + "\"");
        }
    }
    if (csv_.Has("quantity") && csv_.Has("quantity1")) {
        throw Error("the header names both \"quantity\" and \"quantity1\"");
    }
    // oem_refs fills Oem1 to Oem4 itself, so a header that also names any of them would give two
    // sources for the same field.
    if (csv_.Has(kOemRefs)) {
        for (const char* c : {"oem1", "oem2", "oem3", "oem4"}) {
            if (csv_.Has(c)) {
                throw Error(std::string("the header names both \"oem_refs\" and \"") + c + "\"");
            }
        }
    }
}

bool StockCsv::Next(StockLoadRow& row, std::string& problem) {
    ExchangeCsv::Record record;
    if (!csv_.Next(record, problem)) {
        return false;
    }
    // A problem from the CSV reader itself is passed on as it is, and the row is left untouched.
    if (!problem.empty()) {
        return true;
    }
    const int line = record.line;
    // The row is reset so that nothing carries over from the previous line. Columns the header
    // lacks leave their fields unset.
    row = StockLoadRow{};
    row.line = line;
    std::string where = "line " + std::to_string(line) + ": ";
    auto fail = [&](const std::string& reason) {
        problem = where + reason;
        return true;
    };
    const bool full = mode_ == StockLoader::Mode::Full;
    for (const PartColumn& c : kPartColumns) {
        if (!csv_.Has(c.name)) {
            continue;
        }
        std::string text = csv_.Field(record, c.name);
        auto& value = row[c.field];
        // In any mode except full, an empty cell leaves the field unset. In a full load it gets a
        // default: unit "ADET", tax rate "20", quantities and campaign price "0", and "" for the
        // other texts. Statuses and campaign dates stay unset.
        if (text.empty()) {
            if (full) {
                // A full file gives every part its whole state: an empty cell is the empty value.
                switch (c.field) {
                case StockField::Unit:
                    value = "ADET";
                    break;
                case StockField::TaxRate:
                    value = "20";
                    break;
                case StockField::Quantity1:
                case StockField::Quantity2:
                case StockField::CampaignPrice:
                    value = "0";
                    break;
                case StockField::Status1:
                case StockField::Status2:
                case StockField::CampaignStart:
                case StockField::CampaignEnd:
                    break;
                default:
                    value = "";
                }
            }
            continue;
        }
        std::string column = c.name;
        switch (c.field) {
        case StockField::ListPrice:
        case StockField::CampaignPrice: {
            // The stored text is the number as CsvAmount parsed it and NumberText rewrote it, not
            // the cell as it was typed. A cell it cannot parse, or a negative value, fails the
            // line.
            auto v = CsvAmount(text);
            if (!v || *v < 0) {
                return fail(column + " \"" + text + "\" is no price");
            }
            value = NumberText(*v);
            break;
        }
        case StockField::TaxRate: {
            auto v = CsvAmount(text);
            if (!v || *v < 0 || *v > 100) {
                return fail(column + " \"" + text + "\" is no rate from 0 to 100");
            }
            value = NumberText(*v);
            break;
        }
        case StockField::Quantity1:
        case StockField::Quantity2: {
            auto v = CsvAmount(text);
            if (!v || *v < 0) {
                return fail(column + " \"" + text + "\" is no quantity");
            }
            value = NumberText(*v);
            break;
        }
        case StockField::Status1:
        case StockField::Status2:
            // Exactly one character from '0' to '5'. For example, "3" passes, while "03" and "6"
            // fail.
            if (text.size() != 1 || text[0] < '0' || text[0] > '5') {
                return fail(column + " \"" + text + "\" is no stock status from 0 to 5");
            }
            value = text;
            break;
        case StockField::CampaignStart:
        case StockField::CampaignEnd: {
            // ISO, or as Turkish spreadsheets write it (31.12.2026).
            auto day = ExchangeDate(text);
            if (!day) {
                return fail(column + " \"" + text + "\" is no date (YYYY-MM-DD)");
            }
            value = *day;
            break;
        }
        default:
            value = text;
        }
    }
    // Empty pieces are dropped, e.g. "A||B|" gives Oem1 "A" and Oem2 "B". A full load then clears
    // Oem3 and Oem4 to "". Any other mode leaves them unset. Five or more non-empty pieces fail
    // the line.
    if (csv_.Has(kOemRefs)) {
        std::vector<std::string> refs;
        std::string text = csv_.Field(record, kOemRefs);
        for (const std::string& ref : SplitCsvRecord(text, '|')) {
            if (!ref.empty()) {
                refs.push_back(ref);
            }
        }
        if (refs.size() > 4) {
            return fail("more than four OEM numbers in oem_refs");
        }
        const StockField oems[] = {StockField::Oem1, StockField::Oem2, StockField::Oem3, StockField::Oem4};
        for (size_t i = 0; i < 4; ++i) {
            if (i < refs.size()) {
                row[oems[i]] = refs[i];
            } else if (full) {
                row[oems[i]] = "";
            }
        }
    }
    // The code is checked after all fields are read, so a line with several problems reports the
    // first field problem instead.
    const std::string& code = row[StockField::Code] ? *row[StockField::Code] : std::string();
    if (code.empty()) {
        return fail("no code");
    }
    if (full && (!row[StockField::Name] || row[StockField::Name]->empty())) {
        return fail("no name");
    }
    if (full && (!row[StockField::ListPrice] || row[StockField::ListPrice]->empty())) {
        return fail("no list_price");
    }
    // A status cell counts only with a quantity in the same row. If the header has status1 but no
    // quantity1, every line with a status filled fails.
    if (row[StockField::Status1] && !row[StockField::Quantity1]) {
        return fail("status1 needs quantity1");
    }
    if (row[StockField::Status2] && !row[StockField::Quantity2]) {
        return fail("status2 needs quantity2");
    }
    if (auto [it, fresh] = seen_.emplace(code, line); !fresh) {
        return fail("code " + code + " again (first on line " + std::to_string(it->second) + ")");
    }
    return true;
}

bool StockCsv::Next(DiscountRow& row, std::string& problem) {
    ExchangeCsv::Record record;
    if (!csv_.Next(record, problem)) {
        return false;
    }
    if (!problem.empty()) {
        return true;
    }
    const int line = record.line;
    row = DiscountRow{};
    row.line = line;
    std::string where = "line " + std::to_string(line) + ": ";
    row.accountCode = csv_.Field(record, "account_code");
    row.brand = csv_.Field(record, "brand");
    row.mainGroup = csv_.Field(record, "main_group");
    // Only account_code is required. Brand and main group may be empty, and they still take part
    // in the duplicate key.
    if (row.accountCode.empty()) {
        problem = where + "no account_code";
        return true;
    }
    // An empty rate cell leaves that rate at the 0 that DiscountRow starts with.
    for (int i = 0; i < 4; ++i) {
        std::string name = "rate" + std::to_string(i + 1);
        std::string text = csv_.Field(record, name);
        if (text.empty()) {
            continue;
        }
        auto v = CsvAmount(text);
        if (!v || *v < 0 || *v > 100) {
            problem = where + name + " \"" + text + "\" is no rate from 0 to 100";
            return true;
        }
        row.rates[static_cast<size_t>(i)] = *v;
    }
    // The control character between the parts keeps keys apart that plain concatenation would
    // merge, e.g. brand "AB" with group "C" and brand "A" with group "BC".
    std::string key = row.accountCode + '\x1f' + row.brand + '\x1f' + row.mainGroup;
    // A repeated key sets the problem but still returns the filled row, like every other problem
    // path.
    if (auto [it, fresh] = seen_.emplace(key, line); !fresh) {
        problem = where + "account " + row.accountCode + ", brand \"" + row.brand + "\", main group \"" +
                  row.mainGroup + "\" again (first on line " + std::to_string(it->second) + ")";
    }
    return true;
}

namespace {
constexpr std::size_t kReadAheadBatch = 2000; // parts per batch
// At most 4 × 2000 = 8000 parts wait in the queue, plus the batch being read and the batch being
// taken.
constexpr std::size_t kReadAheadBatches = 4;  // batches read ahead at most
} // namespace

// thread_ is the last member declared, so the mutex, the condition variable and the queue already
// exist when Read starts on the new thread.
StockCsvReadAhead::StockCsvReadAhead(StockCsv& csv) : csv_(csv), thread_([this] { Read(); }) {}

// Read notices stopping_ only at its next wait for room. A batch it is reading still finishes
// before join returns.
StockCsvReadAhead::~StockCsvReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void StockCsvReadAhead::Read() {
    try {
        bool more = true;
        while (more) {
            // The items are default-constructed up front and filled in place. The resize below
            // drops the unused tail of the last batch.
            std::vector<Item> batch(kReadAheadBatch);
            std::size_t n = 0;
            for (; n < batch.size(); ++n) {
                Item& item = batch[n];
                if (!csv_.Next(item.row, item.problem)) {
                    more = false;
                    break;
                }
                // Search text and keys are worked out only for good rows. Rows with a problem go
                // through as they were read.
                if (item.problem.empty()) {
                    PrepareSearch(item.row);
                }
            }
            batch.resize(n);
            std::unique_lock<std::mutex> lock(mutex_);
            // The reader blocks while four batches wait, so it never runs further ahead of the
            // loader than that.
            changed_.wait(lock, [&] { return stopping_ || batches_.size() < kReadAheadBatches; });
            if (stopping_) {
                return;
            }
            // bytes_ is copied under the lock, so BytesRead never touches csv_, which belongs to
            // this thread.
            bytes_ = csv_.BytesRead();
            // The final pass may read nothing. An empty batch is not queued, so Next never gets a
            // batch with no items.
            if (!batch.empty()) {
                batches_.push_back(std::move(batch));
            }
            changed_.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // finished_ is set on the normal and the error path alike, so a Next waiting for a batch
    // always wakes.
    finished_ = true;
    changed_.notify_all();
}

bool StockCsvReadAhead::Next(StockLoadRow& row, std::string& problem) {
    // current_ and taken_ are used only by the consumer thread, so they need no lock. Only the
    // queue is shared.
    if (taken_ == current_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !batches_.empty() || finished_; });
        // The queue is empty and reading has finished: the file is at its end, or the stored error
        // is thrown.
        if (batches_.empty()) {
            if (error_) {
                std::rethrow_exception(error_);
            }
            return false;
        }
        current_ = std::move(batches_.front());
        batches_.pop_front();
        taken_ = 0;
        // Taking a batch frees a place in the queue, which wakes a reader waiting for room.
        changed_.notify_all();
    }
    Item& item = current_[taken_++];
    row = std::move(item.row);
    problem = std::move(item.problem);
    return true;
}

std::uint64_t StockCsvReadAhead::BytesRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}
