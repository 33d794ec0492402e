#include "server/stockcsv.h"

#include "common/dates.h"
#include "common/error.h"
#include "common/utf8.h"
#include "server/exchange/exchangecsv.h"

#include <iconv.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// The columns of a parts file and where each goes. "quantity" is the older name of
// "quantity1"; "oem_refs" holds up to four OEM numbers separated by '|'.
struct PartColumn {
    const char* name;
    StockField field;
};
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
constexpr const char* kDiscountColumns[] = {"account_code", "brand", "main_group", "rate1",
                                            "rate2",        "rate3", "rate4"};

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string NumberText(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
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
    static thread_local iconv_t cd = iconv_open("UTF-8", "CP1254");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw Error("the C library cannot convert the Windows Turkish code page (CP1254)");
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 3 + 4, '\0');
    char* inp = text.data();
    std::size_t inLeft = text.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    out.resize(out.size() - outLeft);
    text = std::move(out);
    return true;
}

} // namespace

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
    if (end == nullptr || *end != '\0' || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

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
        size_t a = f.find_first_not_of(" \t"), b = f.find_last_not_of(" \t");
        f = a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
    }
    return fields;
}

StockCsv::StockCsv(std::istream& in, StockLoader::Mode mode) : in_(in), mode_(mode) {
    std::string header, problem;
    int line = 0;
    if (!ReadRecord(header, line, problem) || !problem.empty()) {
        throw Error(problem.empty() ? "the file is empty" : problem);
    }
    if (header.rfind("\xEF\xBB\xBF", 0) == 0) {
        header.erase(0, 3);
        encoding_ = Encoding::Utf8;
    }
    sep_ = header.find(';') != std::string::npos ? ';' : ',';
    auto names = SplitCsvRecord(header, sep_);
    headerSize_ = names.size();
    for (size_t i = 0; i < names.size(); ++i) {
        std::string name = Lower(names[i]);
        if (!columns_.emplace(name, i).second) {
            throw Error("the header names the column \"" + name + "\" twice");
        }
    }
    kind_ = columns_.count("account_code") ? Kind::Discounts : Kind::Parts;
    std::vector<const char*> required;
    if (kind_ == Kind::Discounts) {
        required = {"account_code"};
    } else if (mode_ == StockLoader::Mode::Full) {
        required = {"code", "name", "list_price"};
    } else {
        required = {"code"};
    }
    for (const char* r : required) {
        if (!columns_.count(r)) {
            throw Error(std::string("the header line has no column \"") + r + "\"");
        }
    }
    for (const auto& [name, pos] : columns_) {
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
    if (columns_.count("quantity") && columns_.count("quantity1")) {
        throw Error("the header names both \"quantity\" and \"quantity1\"");
    }
    if (columns_.count(kOemRefs)) {
        for (const char* c : {"oem1", "oem2", "oem3", "oem4"}) {
            if (columns_.count(c)) {
                throw Error(std::string("the header names both \"oem_refs\" and \"") + c + "\"");
            }
        }
    }
}

bool StockCsv::ToUtf8(std::string& text) {
    if (IsAscii(text)) {
        return true;
    }
    if (encoding_ == Encoding::Unknown) {
        encoding_ = IsValidUtf8(text) ? Encoding::Utf8 : Encoding::Windows1254;
    }
    return encoding_ == Encoding::Utf8 ? IsValidUtf8(text) : FromWindows1254(text);
}

bool StockCsv::ReadRecord(std::string& record, int& line, std::string& problem) {
    record.clear();
    problem.clear();
    std::string part;
    bool quoted = false;
    line = lineNo_;
    while (std::getline(in_, part)) {
        bytes_ += part.size() + 1;
        ++lineNo_;
        if (!record.empty() || quoted) {
            record += '\n';
        }
        for (char c : part) {
            quoted = c == '"' ? !quoted : quoted;
        }
        record += part;
        if (!quoted) {
            break;
        }
    }
    if (record.empty() && in_.eof() && lineNo_ == line) {
        return false;
    }
    if (quoted) {
        problem = "line " + std::to_string(line) + ": a quote is not closed before the end of the file";
    } else if (!ToUtf8(record)) {
        problem = "line " + std::to_string(line) + ": " +
                  (encoding_ == Encoding::Utf8 ? "not UTF-8 text (the file's first letters were UTF-8)"
                                               : "a byte the Windows Turkish code page does not have");
    }
    return true;
}

std::string StockCsv::Field(const std::vector<std::string>& fields, const std::string& name) const {
    auto it = columns_.find(name);
    return it != columns_.end() && it->second < fields.size() ? fields[it->second] : std::string();
}

bool StockCsv::Next(StockLoadRow& row, std::string& problem) {
    std::string record;
    int line = 0;
    do {
        if (!ReadRecord(record, line, problem)) {
            return false;
        }
        if (!problem.empty()) {
            return true;
        }
    } while (record.find_first_not_of(" \t\r;,") == std::string::npos);
    row = StockLoadRow{};
    row.line = line;
    std::string where = "line " + std::to_string(line) + ": ";
    auto fail = [&](const std::string& reason) {
        problem = where + reason;
        return true;
    };
    auto fields = SplitCsvRecord(record, sep_);
    if (fields.size() > headerSize_) {
        return fail("more fields than the header names");
    }
    const bool full = mode_ == StockLoader::Mode::Full;
    for (const PartColumn& c : kPartColumns) {
        auto it = columns_.find(c.name);
        if (it == columns_.end()) {
            continue;
        }
        std::string text = it->second < fields.size() ? fields[it->second] : std::string();
        auto& value = row[c.field];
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
    if (auto it = columns_.find(kOemRefs); it != columns_.end()) {
        std::vector<std::string> refs;
        std::string text = it->second < fields.size() ? fields[it->second] : std::string();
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
    std::string record;
    int line = 0;
    do {
        if (!ReadRecord(record, line, problem)) {
            return false;
        }
        if (!problem.empty()) {
            return true;
        }
    } while (record.find_first_not_of(" \t\r;,") == std::string::npos);
    row = DiscountRow{};
    row.line = line;
    std::string where = "line " + std::to_string(line) + ": ";
    auto fields = SplitCsvRecord(record, sep_);
    if (fields.size() > headerSize_) {
        problem = where + "more fields than the header names";
        return true;
    }
    row.accountCode = Field(fields, "account_code");
    row.brand = Field(fields, "brand");
    row.mainGroup = Field(fields, "main_group");
    if (row.accountCode.empty()) {
        problem = where + "no account_code";
        return true;
    }
    for (int i = 0; i < 4; ++i) {
        std::string name = "rate" + std::to_string(i + 1);
        std::string text = Field(fields, name);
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
    std::string key = row.accountCode + '\x1f' + row.brand + '\x1f' + row.mainGroup;
    if (auto [it, fresh] = seen_.emplace(key, line); !fresh) {
        problem = where + "account " + row.accountCode + ", brand \"" + row.brand + "\", main group \"" +
                  row.mainGroup + "\" again (first on line " + std::to_string(it->second) + ")";
    }
    return true;
}

namespace {
constexpr std::size_t kReadAheadBatch = 2000; // parts per batch
constexpr std::size_t kReadAheadBatches = 4;  // batches read ahead at most
} // namespace

StockCsvReadAhead::StockCsvReadAhead(StockCsv& csv) : csv_(csv), thread_([this] { Read(); }) {}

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
            std::vector<Item> batch(kReadAheadBatch);
            std::size_t n = 0;
            for (; n < batch.size(); ++n) {
                Item& item = batch[n];
                if (!csv_.Next(item.row, item.problem)) {
                    more = false;
                    break;
                }
                if (item.problem.empty()) {
                    PrepareSearch(item.row);
                }
            }
            batch.resize(n);
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || batches_.size() < kReadAheadBatches; });
            if (stopping_) {
                return;
            }
            bytes_ = csv_.BytesRead();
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
    finished_ = true;
    changed_.notify_all();
}

bool StockCsvReadAhead::Next(StockLoadRow& row, std::string& problem) {
    if (taken_ == current_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !batches_.empty() || finished_; });
        if (batches_.empty()) {
            if (error_) {
                std::rethrow_exception(error_);
            }
            return false;
        }
        current_ = std::move(batches_.front());
        batches_.pop_front();
        taken_ = 0;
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
