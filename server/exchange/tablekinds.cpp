/*
 * Imports one CSV file into one database table, chosen by a kind name from a fixed list of kinds.
 * Each kind describes its file columns, their checks, their target columns and what a full file
 * does to the rows it leaves out. ImportTableKind runs a TableImport, which checks the header and
 * stages the good lines in a temporary table (COPY on PostgreSQL, one prepared insert on SQLite).
 * It then resolves codes to ids, matches staged rows with stored ones, drops older rows and runs
 * the kind's own checks. After that it refuses or skips bad lines, writes, and runs steps that
 * follow the write. Staged columns are named c<i> and r<i> by their position in the kind, and bad
 * lines gather in the report's `bad` list, which later steps read.
 */
#include "server/exchange/kinds.h"

#include "common/dates.h"
#include "common/error.h"
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/rawhandles.h"
#include "server/store/sqlitestatement.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <libpq-fe.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

namespace {

// A user name as the login dialog types it: Turkish capitals ("i" becomes "İ", "ı" becomes "I",
// "ç" "ğ" "ö" "ş" "ü" their capitals, every other ASCII letter its capital). The dialog lets no
// small letter through, so a name stored with one could never log in.
std::string LoginCapitals(std::string_view name) {
    // Each small form here is two bytes long. A match at position i writes its capital and also
    // steps past the second byte.
    static const std::pair<const char*, const char*> kTurkish[] = {
        {"\xC4\xB1", "I"},        {"\xC3\xA7", "\xC3\x87"}, {"\xC4\x9F", "\xC4\x9E"},
        {"\xC3\xB6", "\xC3\x96"}, {"\xC5\x9F", "\xC5\x9E"}, {"\xC3\xBC", "\xC3\x9C"},
    };
    std::string out;
    // The result can be longer than the name, because a one-byte 'i' becomes a two-byte capital.
    // The reserve only sets a starting size.
    out.reserve(name.size() + 4);
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Checked before the a–z range, which would otherwise turn 'i' into a plain 'I'.
        if (c == 'i') {
            out += "\xC4\xB0";
            continue;
        }
        // Only ASCII small letters are handled here. Every byte of a multi-byte UTF-8 letter falls
        // through to the table below.
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
            continue;
        }
        bool mapped = false;
        for (const auto& [small, capital] : kTurkish) {
            // At the last byte, substr gives a one-byte view, which matches no two-byte small
            // form.
            if (name.substr(i, 2) == small) {
                out += capital;
                ++i;
                mapped = true;
                break;
            }
        }
        // Digits, capitals, punctuation and any other bytes are copied as they are; for example
        // "ab1" becomes "AB1".
        if (!mapped) {
            out += c;
        }
    }
    return out;
}

// How a column's text is checked and what it becomes. The references are given by the ERP's
// code and stored as the number of what they name.
enum class Col {
    // Kept as given. CheckCell returns it unchanged.
    Text,
    Number,      // any sign
    NonNegative, // amounts and quantities that cannot be below zero
    Rate,        // 0 to 100
    // An integer in the form ExchangeWhole accepts; Value casts it to INTEGER.
    Whole,
    Flag,     // 0 or 1
    Date,     // stored "YYYY-MM-DD"
    DateTime, // stored "YYYY-MM-DDTHH:MM:SS"
    Account,  // accounts.code
    Part,     // stock_items.code
    Rep,      // sales_reps.code
    Invoice,  // invoices.document_no
    Order,    // orders.erp_no, or the number of an order made here
};

// The position of a column in its kind fixes its staged names c<i> and r<i>. Steps address some
// columns by position: users' 0, 1, 2, 6 and last, and statement's 5 and 6. Reordering a kind's
// columns changes what those steps read.
struct Column {
    const char* csv; // the header's name; "" for a value the road works out itself
    Col type;
    const char* target;   // the table's column; nullptr: read for a step of the kind's own
    const char* fallback; // SQL for a new row that leaves the value out; nullptr: NULL
    // Checked twice: the header must name the column, and an empty cell in it makes the line bad.
    bool required = false;
    // Key cells form the duplicate check in ReadRows and the KeyMatch condition. A key column is
    // written only when a row is inserted, never updated.
    bool key = false; // part of what names the row in the ERP
};

// What a full file does with the rows it does not name.
enum class Full { Nothing, Retire, Delete };

// `name` is what ImportTableKind matches, and several steps compare it to pick kind-specific work.
struct TableKind {
    const char* name;
    const char* table;
    // Tables without an id go to WritePairs and skip Match and LeaveOutOlder. Their columns 0 and
    // 1 are the pair.
    bool hasId; // false: a table of pairs (its key is all of it)
    std::vector<Column> columns;
    // Used only when FullFileRetires allows it: Retire sets active to 0, Delete removes the rows,
    // and Nothing adds a note.
    Full full;
};

const std::vector<TableKind>& TableKinds() {
    // Built once, on the first call. ImportTableKind takes the first kind whose name matches. In
    // users, the "computer" column has no target and is read by AfterWrite. The nameless last
    // column receives the password hash from NewUserPasswords.
    static const std::vector<TableKind> kinds = {
        {"reps",
         "sales_reps",
         true,
         {{"code", Col::Text, "code", "''", true, true},
          {"name", Col::Text, "name", "''", true},
          {"phone", Col::Text, "phone", "''"},
          {"mail", Col::Text, "mail", "''"}},
         Full::Nothing},
        {"accounts",
         "accounts",
         true,
         {{"code", Col::Text, "code", "''", true, true},
          {"name", Col::Text, "name", "''", true},
          {"contact", Col::Text, "contact", "''"},
          {"address1", Col::Text, "address1", "''"},
          {"address2", Col::Text, "address2", "''"},
          {"district", Col::Text, "district", "''"},
          {"city", Col::Text, "city", "''"},
          {"country", Col::Text, "country", "''"},
          {"phone1", Col::Text, "phone1", "''"},
          {"phone2", Col::Text, "phone2", "''"},
          {"fax1", Col::Text, "fax1", "''"},
          {"fax2", Col::Text, "fax2", "''"},
          {"gsm", Col::Text, "gsm", "''"},
          {"email", Col::Text, "email", "''"},
          {"tax_office", Col::Text, "tax_office", "''"},
          {"tax_no", Col::Text, "tax_no", "''"},
          {"special_code", Col::Text, "special_code", "''"},
          {"main_group", Col::Text, "main_group", "''"},
          {"sub_group", Col::Text, "sub_group", "''"},
          {"code1", Col::Text, "code1", "''"},
          {"code2", Col::Text, "code2", "''"},
          {"code3", Col::Text, "code3", "''"},
          {"code4", Col::Text, "code4", "''"},
          {"code5", Col::Text, "code5", "''"},
          {"discount_rate", Col::Rate, "discount_rate", "0"},
          {"payment_term_days", Col::Whole, "payment_term_days", "30"},
          {"rep_code", Col::Rep, "sales_rep_id", nullptr},
          {"active", Col::Flag, "active", "1"},
          {"created_at", Col::DateTime, "created_at", "''"}},
         Full::Retire},
        {"rep-accounts",
         "rep_accounts",
         false,
         {{"rep_code", Col::Rep, "rep_id", nullptr, true, true},
          {"account_code", Col::Account, "account_id", nullptr, true, true}},
         Full::Delete},
        {"users",
         "users",
         true,
         {{"user", Col::Text, "user_name", "''", true, true},
          {"type", Col::Whole, "customer_type", "4", true},
          {"account_code", Col::Account, "account_id", nullptr},
          {"rep_code", Col::Rep, "sales_rep_id", nullptr},
          {"mail", Col::Text, "mail", "''"},
          {"active", Col::Flag, "active", "1"},
          {"computer", Col::Text, nullptr, nullptr},
          {"", Col::Text, "password_hash", "''"}},
         Full::Retire},
        {"delivery",
         "delivery_types",
         true,
         {{"name", Col::Text, "name", "''", true, true}, {"sort_order", Col::Whole, "sort_order", "0"}},
         Full::Nothing},
        {"incoming",
         "incoming_stock",
         true,
         {{"document_no", Col::Text, "document_no", "''", true, true},
          {"part_code", Col::Part, "stock_id", nullptr, true, true},
          {"quantity", Col::NonNegative, "quantity", "0", true},
          {"supplier", Col::Text, "supplier", "''"},
          {"ordered_on", Col::Date, "ordered_on", "''"},
          {"expected_on", Col::Date, "expected_on", "''"},
          {"received", Col::Flag, "received", "0"}},
         Full::Delete},
        {"invoices",
         "invoices",
         true,
         {{"document_no", Col::Text, "document_no", "''", true, true},
          {"account_code", Col::Account, "account_id", nullptr, true},
          {"kind", Col::Text, "kind", "'Satış Faturası'"},
          {"issued_at", Col::DateTime, "issued_at", "''", true},
          {"due_days", Col::Whole, "due_days", "0"},
          {"rep_code", Col::Rep, "sales_rep_id", nullptr},
          {"waybill_no", Col::Text, "waybill_no", "''"},
          {"waybill_date", Col::Date, "waybill_date", "''"},
          {"waybill_kind", Col::Text, "waybill_kind", "''"},
          {"order_no", Col::Order, "order_id", nullptr},
          {"note", Col::Text, "note", "''"},
          {"currency", Col::Text, "currency", "'TL'"},
          {"exchange_rate", Col::NonNegative, "exchange_rate", "1"},
          {"total", Col::Number, "total", "0"},
          {"discount_total", Col::Number, "discount_total", "0"},
          {"expense_total", Col::Number, "expense_total", "0"},
          {"base", Col::Number, "base", "0"},
          {"tax", Col::Number, "tax", "0"},
          {"total_with_tax", Col::Number, "total_with_tax", "0"}},
         Full::Nothing},
        {"invoice-lines",
         "invoice_lines",
         true,
         {{"document_no", Col::Invoice, "invoice_id", nullptr, true, true},
          {"line_no", Col::Whole, "line_no", "0", true, true},
          {"part_code", Col::Part, "stock_id", nullptr, true},
          {"quantity", Col::Number, "quantity", "0", true},
          {"unit_price", Col::NonNegative, "unit_price", "0", true},
          {"rate1", Col::Rate, "rate1", "0"},
          {"rate2", Col::Rate, "rate2", "0"},
          {"rate3", Col::Rate, "rate3", "0"},
          {"rate4", Col::Rate, "rate4", "0"},
          {"expense1", Col::Number, "expense1", "0"},
          {"expense2", Col::Number, "expense2", "0"},
          {"tax_rate", Col::Rate, "tax_rate", "20", true},
          {"amount", Col::Number, "amount", "0", true},
          {"discount_amount", Col::Number, "discount_amount", "0"},
          {"expense_amount", Col::Number, "expense_amount", "0"},
          {"net_unit_price", Col::Number, "net_unit_price", "0", true},
          {"net_amount", Col::Number, "net_amount", "0", true},
          {"tax_amount", Col::Number, "tax_amount", "0", true},
          {"note", Col::Text, "note", "''"}},
         Full::Nothing},
        {"collections",
         "collections",
         true,
         {{"document_no", Col::Text, "document_no", "''", true, true},
          {"account_code", Col::Account, "account_id", nullptr, true},
          {"kind", Col::Text, "kind", "'Tahsilat'"},
          {"collected_at", Col::DateTime, "collected_at", "''", true},
          {"due_on", Col::Date, "due_on", "''"},
          {"amount", Col::NonNegative, "amount", "0", true},
          {"instrument", Col::Text, "instrument", "''"},
          {"description", Col::Text, "description", "''"},
          {"reference", Col::Text, "reference", "''"},
          {"currency", Col::Text, "currency", "'TL'"},
          {"exchange_rate", Col::NonNegative, "exchange_rate", "1"}},
         Full::Nothing},
        {"statement",
         "account_movements",
         true,
         {{"account_code", Col::Account, "account_id", nullptr, true, true},
          {"kind", Col::Text, "kind", "''", true, true},
          {"document_no", Col::Text, "document_no", "''", true, true},
          {"date", Col::DateTime, "moved_at", "''", true},
          {"due_date", Col::Date, "due_on", "''"},
          {"debit", Col::NonNegative, "debit", "0"},
          {"credit", Col::NonNegative, "credit", "0"},
          {"currency", Col::Text, "currency", "'TL'"},
          {"note", Col::Text, "description", "''"}},
         Full::Delete},
    };
    return kinds;
}

// `lookup` serves SQLite, and PostgreSQL when `table` is nullptr. Replace puts the staged column
// in place of {v}.
struct Reference {
    const char* what;   // for the message "no <what> <value>"
    const char* lookup; // with {v} for the staged code
    // The same as a table of (v, id) to join with, for PostgreSQL; nullptr: the lookup only.
    const char* table = nullptr;
};

// Returning a Reference is what makes a column a code column: Value reads its r<i>, Resolve fills
// it, and Run deletes skipped lines it could not fill.
std::optional<Reference> ReferenceOf(Col type) {
    switch (type) {
    case Col::Account:
        return Reference{"account with code", "SELECT id FROM accounts WHERE code = {v}",
                         "SELECT code AS v, id FROM accounts"};
    case Col::Part:
        return Reference{"part with code", "SELECT id FROM stock_items WHERE code = {v}",
                         "SELECT code AS v, id FROM stock_items"};
    case Col::Rep:
        // MIN and GROUP BY pick the lowest id when a code appears more than once in the table.
        return Reference{"representative with code", "SELECT MIN(id) FROM sales_reps WHERE code = {v}",
                         "SELECT code AS v, MIN(id) AS id FROM sales_reps GROUP BY code"};
    case Col::Invoice:
        return Reference{"invoice with document number",
                         "SELECT MIN(id) FROM invoices WHERE document_no = {v}",
                         "SELECT document_no AS v, MIN(id) AS id FROM invoices GROUP BY document_no"};
    case Col::Order:
        // No table form exists, so this column is resolved row by row on both databases. For the
        // value "57", an order with erp_no "57" wins; failing that, the order with id 57 if it has
        // no erp_no.
        return Reference{"order with number",
                         "COALESCE((SELECT MIN(id) FROM orders WHERE erp_no = {v}), (SELECT id FROM orders "
                         "WHERE erp_no IS NULL AND CAST(id AS TEXT) = {v}))"};
    default:
        return std::nullopt;
    }
}

// The search resumes after the inserted text, so a replacement that contains the token is not
// scanned again. Example: "a{v}b{v}" with {v} replaced by "x" gives "axbx".
std::string Replace(std::string text, const std::string& token, const std::string& with) {
    for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + with.size())) {
        text.replace(pos, token.size(), with);
    }
    return text;
}

// Checks one cell and gives its stored text; a problem names the column and the value.
std::optional<std::string> CheckCell(const Column& c, const std::string& text, std::string& problem) {
    // Builds the start of every message, e.g. rate1 "150" for a rate cell holding 150.
    auto quoted = [&] { return std::string(c.csv) + " \"" + text + "\""; };
    switch (c.type) {
    case Col::Number:
    case Col::NonNegative:
    case Col::Rate: {
        // ExchangeNumber gives the normalised number text; std::stod on it serves only the sign
        // and range checks.
        auto v = ExchangeNumber(text);
        if (!v) {
            problem = quoted() + " is no number";
        } else if (c.type != Col::Number && std::stod(*v) < 0) {
            problem = quoted() + " is negative";
        } else if (c.type == Col::Rate && std::stod(*v) > 100) {
            problem = quoted() + " is no rate from 0 to 100";
        } else {
            return v;
        }
        return std::nullopt;
    }
    case Col::Whole:
    case Col::Flag: {
        auto v = ExchangeWhole(text);
        // A Flag accepts only the normalised "0" or "1"; a Whole column accepts any whole number
        // ExchangeWhole takes.
        if (!v || (c.type == Col::Flag && *v != "0" && *v != "1")) {
            problem = quoted() + (c.type == Col::Flag ? " is neither 0 nor 1" : " is no whole number");
            return std::nullopt;
        }
        return v;
    }
    case Col::Date: {
        // On failure the optional is empty and `problem` is set, so the caller sees both.
        auto v = ExchangeDate(text);
        if (!v) {
            problem = quoted() + " is no date";
        }
        return v;
    }
    case Col::DateTime: {
        auto v = ExchangeDateTime(text);
        if (!v) {
            problem = quoted() + " is no date";
        }
        return v;
    }
    // Text and code cells pass unchanged; codes are checked later against the database in Resolve.
    default:
        return text;
    }
}

// A COPY into a table on a PostgreSQL session, fed row by row in COPY's text form.
class PgCopy {
public:
    // The statement must put the connection into COPY IN. Any other result becomes an Error after
    // the result is freed.
    PgCopy(soci::session& sql, const std::string& statement) : pg_(PostgresHandle(sql)) {
        PGresult* r = PQexec(pg_, statement.c_str());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        std::string message = ok ? "" : PQerrorMessage(pg_);
        PQclear(r);
        if (!ok) {
            throw Error("database error: " + message);
        }
        // Marks that the server waits for rows. Only then does the destructor have a COPY to end.
        open_ = true;
    }
    ~PgCopy() {
        // Ending with an error message makes the server fail the COPY. Draining the results leaves
        // the connection ready for the rollback.
        if (open_) {
            // An abandoned import: the COPY ends with an error so that the transaction can roll back.
            PQputCopyEnd(pg_, "import abandoned");
            while (PGresult* r = PQgetResult(pg_)) {
                PQclear(r);
            }
        }
    }
    PgCopy(const PgCopy&) = delete;
    PgCopy& operator=(const PgCopy&) = delete;

    void Row(int line, const std::optional<std::string>& changedAt,
             const std::vector<std::optional<std::string>>& row) {
        buffer_ += std::to_string(line);
        Value(changedAt);
        for (const auto& v : row) {
            Value(v);
        }
        buffer_ += '\n';
        // 1 << 20 is 1048576 bytes, so at most about 1 MiB plus one row is held before it is sent.
        if (buffer_.size() > (1u << 20)) {
            Flush();
        }
    }
    void Finish() {
        Flush();
        // Cleared before ending the COPY, so that a throw below does not make the destructor end
        // it a second time.
        open_ = false;
        if (PQputCopyEnd(pg_, nullptr) != 1) {
            throw Error(std::string("database error: ") + PQerrorMessage(pg_));
        }
        std::string message;
        // Every result is read; the first error message is kept and thrown after the loop.
        while (PGresult* r = PQgetResult(pg_)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && message.empty()) {
                message = PQresultErrorMessage(r);
            }
            PQclear(r);
        }
        if (!message.empty()) {
            throw Error("database error: " + message);
        }
    }

private:
    // A tab comes before every value, the first one included, because the line number is written
    // before it. An empty optional becomes \N, while an empty string stays an empty field.
    void Value(const std::optional<std::string>& v) {
        buffer_ += '\t';
        if (!v) {
            buffer_ += "\\N";
            return;
        }
        for (char c : *v) {
            // Escaped one character at a time, so "a<tab>b" goes out as a, backslash, t, b and
            // cannot be read as a field break.
            switch (c) {
            case '\\':
                buffer_ += "\\\\";
                break;
            case '\t':
                buffer_ += "\\t";
                break;
            case '\n':
                buffer_ += "\\n";
                break;
            case '\r':
                buffer_ += "\\r";
                break;
            default:
                buffer_ += c;
            }
        }
    }
    void Flush() {
        // An empty buffer sends nothing. Any return other than 1 from PQputCopyData is turned into
        // an Error.
        if (!buffer_.empty() && PQputCopyData(pg_, buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
            throw Error(std::string("database error: ") + PQerrorMessage(pg_));
        }
        buffer_.clear();
    }

    PGconn* pg_;
    std::string buffer_;
    bool open_ = false;
};

// One import of a table kind: stage, check, match, write.
class TableImport {
public:
    // Only references are kept: the store, session, kind, reader, options and report must outlive
    // Run.
    TableImport(Store& store, soci::session& sql, const TableKind& kind, ExchangeCsv& csv,
                const ImportOptions& options, ImportReport& report)
        : store_(store), sql_(sql), kind_(kind), csv_(csv), options_(options), report_(report) {}

    // The order matters. Resolve comes before Match because KeyMatch compares code keys through
    // r<i>. KindChecks for users needs target_id from Match. Bad lines found in ReadRows never
    // reach the staging table.
    void Run() {
        CheckHeader();
        CreateStage();
        ReadRows();
        if (store_.GetDialect() == Dialect::Postgresql) {
            sql_ << "ANALYZE exchange_stage"; // a temporary table has no statistics of its own
        }
        Resolve();
        if (kind_.hasId) {
            Match();
            Progress("leaving out older rows");
            LeaveOutOlder();
        }
        Progress("checks of the kind");
        KindChecks();
        // Also sorts the bad lines by line number. It throws unless skipBad is set, and in that
        // case nothing is written.
        RefuseIfBad(report_, options_);
        // Skipped bad lines leave the staging table: those whose codes name nothing, in one
        // statement per code column, and the few the kind's own checks found.
        for (std::size_t i = 0; i < kind_.columns.size(); ++i) {
            // A code cell left empty has c<i> NULL and stays: it names nothing to look up.
            if (ReferenceOf(kind_.columns[i].type)) {
                const std::string n = std::to_string(i);
                sql_ << "DELETE FROM exchange_stage WHERE c" + n + " IS NOT NULL AND r" + n + " IS NULL";
            }
        }
        // One statement per line, because the kind's own checks find few lines.
        for (int line : kindBad_) {
            Execute(sql_, "DELETE FROM exchange_stage WHERE line = :l", Params().Add("l", line));
        }
        if (store_.GetDialect() == Dialect::Postgresql) {
            // The staged rows now know their targets, and the table may have grown since its
            // statistics were taken (a load into a table just emptied): the set statements below
            // are planned on what is there now, so that retiring stays one anti-join.
            sql_ << "ANALYZE exchange_stage";
            sql_ << "ANALYZE " + std::string(kind_.table);
        }
        Progress("writing");
        if (kind_.hasId) {
            WriteRows();
        } else {
            WritePairs();
        }
        Progress("after writing");
        AfterWrite();
        // PostgreSQL drops the table at commit (ON COMMIT DROP). SQLite needs the drop here, and
        // CreateStage also drops a leftover stage first.
        if (store_.GetDialect() == Dialect::Sqlite) {
            sql_ << "DROP TABLE temp.exchange_stage";
        }
    }

private:
    // Only when a callback is set; for example "users: 1200 lines read; writing".
    void Progress(const std::string& step) {
        if (options_.progress) {
            options_.progress(std::string(kind_.name) + ": " + std::to_string(report_.rowsRead) +
                              " lines read; " + step);
        }
    }

    // Every header name must be a kind column's name or changed_at; a column with an empty name
    // can never be named. An Error here stops the whole import, unlike a bad line. For example, a
    // reps file without a "name" column is refused.
    void CheckHeader() {
        for (const std::string& name : csv_.Columns()) {
            bool known = name == "changed_at";
            for (const Column& c : kind_.columns) {
                known = known || (c.csv[0] != '\0' && name == c.csv);
            }
            if (!known) {
                throw Error("the header names an unknown column \"" + name + "\"");
            }
        }
        for (const Column& c : kind_.columns) {
            if (c.required && !csv_.Has(c.csv)) {
                throw Error(std::string("the header line has no column \"") + c.csv + "\"");
            }
        }
    }

    // Both use the staging table's alias s. Steps that need no alias replace "s." with the table's
    // name.
    std::string S(std::size_t i) const { return "s.c" + std::to_string(i); }
    std::string R(std::size_t i) const { return "s.r" + std::to_string(i); }

    // The staged value of column i as the table keeps it.
    std::string Value(std::size_t i) const {
        switch (kind_.columns[i].type) {
        case Col::Number:
        case Col::NonNegative:
        case Col::Rate:
            return "CAST(" + S(i) + " AS DOUBLE PRECISION)";
        case Col::Whole:
        case Col::Flag:
            return "CAST(" + S(i) + " AS INTEGER)";
        default:
            return ReferenceOf(kind_.columns[i].type) ? R(i) : S(i);
        }
    }

    void CreateStage() {
        // Besides the line number and changed_at, target_id holds the matched stored row and older
        // is set by LeaveOutOlder. Each kind column adds c<i> for the cell's text and r<i> for its
        // resolved id, so reps get c0–c3 and r0–r3.
        std::string columns = "line INTEGER NOT NULL, target_id BIGINT, older INTEGER NOT NULL DEFAULT 0, "
                              "changed_at TEXT";
        for (std::size_t i = 0; i < kind_.columns.size(); ++i) {
            columns += ", c" + std::to_string(i) + " TEXT, r" + std::to_string(i) + " BIGINT";
        }
        if (store_.GetDialect() == Dialect::Sqlite) {
            // A large file changes most pages of its table and indexes in one transaction: pages
            // pushed out of a small cache are written to the log and read back again. Memory is
            // taken only as pages are touched.
            sql_ << "PRAGMA main.cache_size", soci::into(mainCache_);
            sql_ << "PRAGMA temp.cache_size", soci::into(tempCache_);
            sql_ << "PRAGMA main.cache_size=-1048576";
            sql_ << "PRAGMA temp.cache_size=-524288";
        }
        // Removes a stage left in the session by an earlier import, which would make the CREATE
        // fail.
        sql_ << "DROP TABLE IF EXISTS exchange_stage";
        sql_ << std::string(store_.GetDialect() == Dialect::Sqlite ? "CREATE TEMP TABLE exchange_stage ("
                                                                   : "CREATE TEMP TABLE exchange_stage (") +
                    columns + ")" + (store_.GetDialect() == Dialect::Postgresql ? " ON COMMIT DROP" : "");
    }

    void ReadRows() {
        const std::size_t n = kind_.columns.size();
        std::string names = "line, changed_at";
        for (std::size_t i = 0; i < n; ++i) {
            names += ", c" + std::to_string(i);
        }
        // PostgreSQL: through COPY, one stream instead of a round trip per row.
        std::unique_ptr<PgCopy> copy;
        if (store_.GetDialect() == Dialect::Postgresql) {
            copy = std::make_unique<PgCopy>(sql_, "COPY exchange_stage (" + names + ") FROM STDIN");
        }
        std::unique_ptr<SqliteStatement> lite;
        if (store_.GetDialect() == Dialect::Sqlite) {
            std::string questions = "?, ?";
            for (std::size_t i = 0; i < n; ++i) {
                questions += ", ?";
            }
            lite = std::make_unique<SqliteStatement>(
                SqliteHandle(sql_), "INSERT INTO exchange_stage (" + names + ") VALUES (" + questions + ")");
        }
        std::unordered_map<std::string, int> seen; // key -> its first line
        // Where each of the kind's columns sits in the file's records (npos: not in the header).
        std::vector<std::size_t> position(n, std::string::npos);
        // If the header names a column twice, the later position wins.
        for (std::size_t i = 0; i < n; ++i) {
            const auto& names = csv_.Columns();
            for (std::size_t p = 0; p < names.size(); ++p) {
                if (kind_.columns[i].csv[0] != '\0' && names[p] == kind_.columns[i].csv) {
                    position[i] = p;
                }
            }
        }
        ExchangeCsv::Record record;
        std::string problem;
        // A record the reader cannot use comes back with `problem` set. Only the text after its
        // first ": " is kept as the reason.
        while (csv_.Next(record, problem)) {
            ++report_.rowsRead;
            // Every 20000 lines. The percentage comes from bytes read: 5 MB of 20 MB gives 25%.
            if (report_.rowsRead % 20000 == 0 && options_.progress) {
                options_.progress(
                    std::string(kind_.name) + ": " + std::to_string(report_.rowsRead) + " lines read" +
                    (options_.totalBytes > 0
                         ? " (" + std::to_string(100 * csv_.BytesRead() / options_.totalBytes) + "%)"
                         : std::string()));
            }
            if (!problem.empty()) {
                report_.bad.push_back({record.line, problem.substr(problem.find(": ") + 2)});
                continue;
            }
            std::vector<std::optional<std::string>> row(n);
            std::string key, keyText;
            // The loop stops at the first problem, so a line reports a single reason.
            for (std::size_t i = 0; i < n && problem.empty(); ++i) {
                const Column& c = kind_.columns[i];
                if (c.csv[0] == '\0') {
                    continue;
                }
                static const std::string none;
                // A record shorter than the header counts as empty in its missing cells.
                const std::string& text =
                    position[i] < record.fields.size() ? record.fields[position[i]] : none;
                // An empty optional cell stays NULL. An update keeps the stored value through
                // COALESCE, and a new row gets the fallback.
                if (text.empty()) {
                    if (c.required) {
                        problem = std::string("no ") + c.csv;
                    } else if (options_.full && kind_.full == Full::Retire &&
                               std::strcmp(c.csv, "active") == 0) {
                        // Without this, COALESCE would keep the 0 of a row retired by an earlier
                        // full file.
                        row[i] = "1"; // named in a full file: it is there
                    }
                    continue;
                }
                row[i] = CheckCell(c, text, problem);
                // Column 0 of users is the user name. Capitalising it before the key is built
                // makes names that differ only in case collide as duplicates.
                const bool userName = row[i] && i == 0 && std::strcmp(kind_.name, "users") == 0;
                if (userName) {
                    row[i] = LoginCapitals(*row[i]);
                }
                if (c.key) {
                    key += (userName ? *row[i] : text) + '\x1f';
                    keyText += std::string(keyText.empty() ? "" : ", ") + c.csv + " " + text;
                }
            }
            std::optional<std::string> changedAt;
            // changed_at may be left empty; a given one must be a date and time.
            if (problem.empty() && !csv_.Field(record, "changed_at").empty()) {
                changedAt = ExchangeDateTime(csv_.Field(record, "changed_at"));
                if (!changedAt) {
                    problem = "changed_at \"" + csv_.Field(record, "changed_at") + "\" is no date";
                }
            }
            if (problem.empty()) {
                problem = RowCheck(record, row);
            }
            if (problem.empty()) {
                // Checked last, so only an otherwise good line claims its key. A bad first
                // occurrence does not make a later line a duplicate.
                if (auto [it, fresh] = seen.emplace(key, record.line); !fresh) {
                    problem = keyText + " again (first on line " + std::to_string(it->second) + ")";
                }
            }
            if (!problem.empty()) {
                report_.bad.push_back({record.line, problem});
                problem.clear();
                continue;
            }
            if (lite) {
                // SQLite: straight into the staging table through one prepared statement (the
                // values stay valid until the step has run).
                sqlite_api::sqlite3_stmt* st = lite->Get();
                // SQLite parameters count from 1: the line first, then changed_at, then each
                // column.
                int k = 1;
                lite->Check(sqlite_api::sqlite3_bind_int(st, k++, record.line));
                auto bind = [&](const std::optional<std::string>& v) {
                    lite->Check(v ? sqlite_api::sqlite3_bind_text(st, k++, v->data(),
                                                                  static_cast<int>(v->size()), nullptr)
                                  : sqlite_api::sqlite3_bind_null(st, k++));
                };
                bind(changedAt);
                for (const auto& v : row) {
                    bind(v);
                }
                lite->Step();
                // Reset lets the same prepared statement take the next line's values.
                lite->Reset();
                continue;
            }
            copy->Row(record.line, changedAt, row);
        }
        if (copy) {
            // Sends the rows still in the buffer and ends the COPY, raising any server error.
            copy->Finish();
        }
    }

    // A check of one row that needs more than one cell.
    std::string RowCheck(const ExchangeCsv::Record&, const std::vector<std::optional<std::string>>& row) {
        if (std::strcmp(kind_.name, "users") == 0) {
            const long long type = row[1] ? std::stoll(*row[1]) : 0;
            if (type < 1 || type > 4) {
                return "type \"" + row[1].value_or("") + "\" is no user type from 1 to 4";
            }
        }
        if (std::strcmp(kind_.name, "statement") == 0) {
            auto amount = [&](std::size_t i) { return row[i] ? std::stod(*row[i]) : 0.0; };
            if (amount(5) > 0 && amount(6) > 0) {
                return "a movement is either debit or credit, not both";
            }
        }
        return {};
    }

    // Fills r<i> for each code column and reports each line whose given code found nothing. For
    // example, an accounts line with rep_code R9 and no such rep gets "no representative with code
    // R9".
    void Resolve() {
        Progress("finding codes");
        for (std::size_t i = 0; i < kind_.columns.size(); ++i) {
            auto ref = ReferenceOf(kind_.columns[i].type);
            if (!ref) {
                continue;
            }
            std::string c = "c" + std::to_string(i), r = "r" + std::to_string(i);
            // UPDATE … FROM leaves r<i> NULL for a staged row whose code has no match, just as the
            // lookup's NULL does.
            if (store_.GetDialect() == Dialect::Postgresql && ref->table != nullptr) {
                // One hash join instead of a look-up per staged row.
                sql_ << "UPDATE exchange_stage SET " + r + " = x.id FROM (" + ref->table +
                            ") x WHERE x.v = exchange_stage." + c;
            } else {
                sql_ << "UPDATE exchange_stage SET " + r + " = (" +
                            Replace(ref->lookup, "{v}", "exchange_stage." + c) + ") WHERE " + c +
                            " IS NOT NULL";
            }
            auto missing = QueryPacket(sql_,
                                       "SELECT line, " + c + " FROM exchange_stage WHERE " + c +
                                           " IS NOT NULL AND " + r + " IS NULL ORDER BY line",
                                       Params(), {{"line", FieldType::Integer}, {"code", FieldType::String}});
            for (std::size_t k = 0; k < missing->RowCount(); ++k) {
                AddBad(report_, static_cast<int>(missing->AsInt(k, 0)),
                       std::string("no ") + ref->what + " " + missing->AsString(k, 1));
            }
        }
    }

    // The condition that the table's row `t` is the one a staged row names.
    std::string KeyMatch(const std::string& t) const {
        std::string out;
        for (std::size_t i = 0; i < kind_.columns.size(); ++i) {
            if (kind_.columns[i].key) {
                out += std::string(out.empty() ? "" : " AND ") + t + "." + kind_.columns[i].target + " = " +
                       Value(i);
            }
        }
        return out;
    }

    // Sets target_id to the lowest id of a stored row with the same key, or leaves it NULL for a
    // new row. A key whose code was not resolved is NULL and matches nothing.
    void Match() {
        Progress("finding known rows");
        if (store_.GetDialect() == Dialect::Postgresql) {
            // One hash join of the staged keys with the table's, instead of a look-up per row.
            std::string keys;
            for (const Column& c : kind_.columns) {
                if (c.key) {
                    keys += std::string(keys.empty() ? "" : ", ") + c.target;
                }
            }
            // Grouping by the keys gives one stored id per key, so each staged row is updated at
            // most once.
            sql_ << "UPDATE exchange_stage SET target_id = t.id FROM (SELECT " + keys +
                        ", MIN(id) AS id FROM " + kind_.table + " GROUP BY " + keys + ") t WHERE " +
                        Replace(KeyMatch("t"), "s.", "exchange_stage.");
        } else {
            sql_ << "UPDATE exchange_stage SET target_id = (SELECT MIN(t.id) FROM " +
                        std::string(kind_.table) + " t WHERE " +
                        Replace(KeyMatch("t"), "s.", "exchange_stage.") + ")";
        }
    }

    // A row whose change time is older than the stored one is left as it is: newest wins.
    void LeaveOutOlder() {
        const std::string t = kind_.table;
        auto older = QueryPacket(
            sql_,
            "SELECT s.line, s.changed_at, t.erp_changed_at FROM exchange_stage s JOIN " + t +
                " t ON t.id = s.target_id WHERE s.changed_at < t.erp_changed_at ORDER BY "
                "s.line",
            Params(),
            {{"line", FieldType::Integer}, {"given", FieldType::String}, {"stored", FieldType::String}});
        for (std::size_t k = 0; k < older->RowCount(); ++k) {
            report_.notes.push_back("line " + std::to_string(older->AsInt(k, 0)) + ": changed_at " +
                                    older->AsString(k, 1) + " is older than the stored " +
                                    older->AsString(k, 2) + ", left as it is");
        }
        // The update runs only when a note was made, since both use the same condition.
        if (older->RowCount() > 0) {
            sql_ << "UPDATE exchange_stage SET older = 1 WHERE changed_at < (SELECT t.erp_changed_at FROM " +
                        t + " t WHERE t.id = exchange_stage.target_id)";
        }
    }

    // c1 is the user type and r2 the resolved account. For example, a new type 4 user with no
    // account_code is bad. Such lines are also kept in kindBad_ so that Run removes them from the
    // stage when skipBad is set.
    void KindChecks() {
        if (std::strcmp(kind_.name, "users") == 0) {
            // A dealer's user belongs to an account: given now, or kept from before.
            auto lonely =
                QueryPacket(sql_,
                            "SELECT line FROM exchange_stage s WHERE CAST(s.c1 AS INTEGER) >= 3 AND s.r2 IS "
                            "NULL AND (s.target_id IS NULL OR (SELECT u.account_id FROM users u WHERE u.id "
                            "= s.target_id) IS NULL) ORDER BY line",
                            Params(), {{"line", FieldType::Integer}});
            for (std::size_t k = 0; k < lonely->RowCount(); ++k) {
                AddBad(report_, static_cast<int>(lonely->AsInt(k, 0)),
                       "a dealer's user (type 3 or 4) needs account_code");
                kindBad_.push_back(static_cast<int>(lonely->AsInt(k, 0)));
            }
            // Runs after the check above, so the lines it made bad get no password.
            NewUserPasswords();
        }
    }

    // New users get a random initial password, written once to the operator's file (mode 0600)
    // and stored only as its hash.
    void NewUserPasswords() {
        // target_id NULL means the user is new; c0 already holds the capitalised name.
        auto fresh =
            QueryPacket(sql_, "SELECT line, c0 FROM exchange_stage WHERE target_id IS NULL ORDER BY line",
                        Params(), {{"line", FieldType::Integer}, {"user", FieldType::String}});
        std::set<int> bad;
        for (const BadLine& b : report_.bad) {
            bad.insert(b.line);
        }
        std::string text;
        for (std::size_t k = 0; k < fresh->RowCount(); ++k) {
            const int line = static_cast<int>(fresh->AsInt(k, 0));
            // Lines already reported bad are skipped, including those with a code Resolve could
            // not find.
            if (bad.count(line) != 0) {
                continue;
            }
            if (options_.passwordsFile.empty()) {
                throw Error("new users need a file for their initial passwords (--passwords FILE); the "
                            "file names new user " +
                            fresh->AsString(k, 1) + " on line " + std::to_string(line));
            }
            const std::string password = RandomHex(6);
            // The hash goes into the stage's last column, the users kind's nameless password_hash
            // column. WriteRows writes it like any other cell.
            const std::size_t hash = kind_.columns.size() - 1;
            Execute(sql_, "UPDATE exchange_stage SET c" + std::to_string(hash) + " = :h WHERE line = :l",
                    Params().Add("h", HashPassword(password)).Add("l", line));
            text += fresh->AsString(k, 1) + ";" + password + "\n";
        }
        if (text.empty()) {
            return;
        }
        // Written before the transaction commits: a file that cannot be written refuses the import.
        int fd = ::open(options_.passwordsFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw Error("cannot make the passwords file " + options_.passwordsFile + " (" +
                        std::strerror(errno) + "); it must not exist yet");
        }
        text = "user;password\n" + text;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(options_.passwordsFile.c_str());
            throw Error("cannot write the passwords file " + options_.passwordsFile);
        }
        // Lets the destructor remove the file if the import throws later.
        passwordsWritten_ = true;
        report_.notes.push_back("initial passwords of the new users written to " + options_.passwordsFile);
    }

    // Non-key columns with a target go into the update and the insert; key columns go only into
    // the insert. Columns without a target, such as computer, are skipped. A known row changes
    // only when a given value differs or changed_at differs, and `changed` receives the count
    // Execute returns.
    void WriteRows() {
        const std::string t = kind_.table;
        std::string sets, differs, names, values;
        for (std::size_t i = 0; i < kind_.columns.size(); ++i) {
            const Column& c = kind_.columns[i];
            if (c.target == nullptr || c.key) {
                if (c.key) {
                    names += std::string(names.empty() ? "" : ", ") + c.target;
                    values += std::string(values.empty() ? "" : ", ") + Value(i);
                }
                continue;
            }
            const std::string v = Value(i);
            // For reps this gives "name = COALESCE(s.c1, sales_reps.name), ". The trailing comma
            // and space are closed by the erp_changed_at assignment.
            sets += std::string(c.target) + " = COALESCE(" + v + ", " + t + "." + c.target + "), ";
            differs +=
                "(" + v + " IS NOT NULL AND " + v + " IS DISTINCT FROM " + t + "." + c.target + ") OR ";
            names += std::string(", ") + c.target;
            // An empty cell in a new row takes the fallback, or NULL without one: an accounts line
            // with no payment_term_days gets 30.
            values += ", " + (c.fallback != nullptr ? "COALESCE(" + v + ", " + c.fallback + ")" : v);
        }
        Progress("updating known rows");
        report_.changed = Execute(
            sql_,
            "UPDATE " + t + " SET " + sets + "erp_changed_at = COALESCE(s.changed_at, " + t +
                ".erp_changed_at) FROM exchange_stage s WHERE " + t +
                ".id = s.target_id AND s.older = 0 AND (" + differs +
                "(s.changed_at IS NOT NULL AND s.changed_at IS DISTINCT FROM " + t + ".erp_changed_at))",
            Params());
        // Retiring needs a kind that retires, a full file and no bad lines at all.
        if (kind_.full != Full::Nothing && FullFileRetires(report_, options_)) {
            Progress("retiring what the file does not name");
            // SQLite answers NOT IN from a temporary index of the staged numbers; PostgreSQL plans NOT
            // EXISTS as one anti-join, where NOT IN over a large staging table would scan it per row.
            const std::string notNamed =
                store_.GetDialect() == Dialect::Sqlite
                    ? " NOT IN (SELECT target_id FROM exchange_stage WHERE target_id IS NOT NULL)"
                    : " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM exchange_stage s WHERE s.target_id = " + t +
                          ".id)";
            if (kind_.full == Full::Retire) {
                // Sessions are deleted first: once active is 0, these users no longer match the
                // select.
                if (std::strcmp(kind_.name, "users") == 0) {
                    Execute(
                        sql_,
                        "DELETE FROM sessions WHERE user_id IN (SELECT id FROM users WHERE active = 1 AND "
                        "id" +
                            notNamed + ")",
                        Params());
                }
                report_.retired = Execute(
                    sql_, "UPDATE " + t + " SET active = 0 WHERE active = 1 AND id" + notNamed, Params());
            } else {
                report_.retired = Execute(sql_, "DELETE FROM " + t + " WHERE id" + notNamed, Params());
            }
        } else if (options_.full && kind_.full == Full::Nothing) {
            report_.notes.push_back(std::string("a full file of ") + kind_.name +
                                    " retires nothing: what it does not name stays");
        }
        Progress("adding new rows");
        // The insert comes after retiring, because new rows have ids no staged row names and would
        // otherwise be retired at once.
        report_.added = Execute(sql_,
                                "INSERT INTO " + t + " (" + names + ", erp_changed_at) SELECT " + values +
                                    ", s.changed_at FROM exchange_stage s WHERE s.target_id IS NULL" +
                                    // In the file's order: SQLite keeps the staged rows so (no sort needed).
                                    (store_.GetDialect() == Dialect::Sqlite ? " ORDER BY s.rowid" : ""),
                                Params());
    }

    // Columns 0 and 1 are the pair, compared through their resolved ids. Pairs the file no longer
    // names are deleted first, then pairs not stored yet are added.
    void WritePairs() {
        const std::string t = kind_.table;
        const std::string a = kind_.columns[0].target, b = kind_.columns[1].target;
        if (FullFileRetires(report_, options_)) {
            report_.retired =
                Execute(sql_,
                        "DELETE FROM " + t + " WHERE NOT EXISTS (SELECT 1 FROM exchange_stage s WHERE " +
                            R(0) + " = " + t + "." + a + " AND " + R(1) + " = " + t + "." + b + ")",
                        Params());
        }
        report_.added = Execute(sql_,
                                "INSERT INTO " + t + " (" + a + ", " + b + ") SELECT DISTINCT " + R(0) +
                                    ", " + R(1) + " FROM exchange_stage s WHERE NOT EXISTS (SELECT 1 FROM " +
                                    t + " x WHERE x." + a + " = " + R(0) + " AND x." + b + " = " + R(1) + ")",
                                Params());
    }

    // For accounts, each staged account's own rep gets a rep_accounts pair if it has none. For
    // users, c6 is the computer and c0 the name: a computer's earlier owner loses it, older lines
    // are left out. For statements, a movement is linked to its invoice first, and to a collection
    // only while invoice_id stays NULL.
    void AfterWrite() {
        const std::string name = kind_.name;
        if (name == "accounts") {
            // An account's own representative serves it.
            Execute(
                sql_,
                "INSERT INTO rep_accounts (rep_id, account_id) SELECT DISTINCT a.sales_rep_id, a.id FROM "
                "exchange_stage s JOIN accounts a ON a.code = s.c0 WHERE a.sales_rep_id IS NOT NULL AND NOT "
                "EXISTS (SELECT 1 FROM rep_accounts x WHERE x.rep_id = a.sales_rep_id AND x.account_id = "
                "a.id)",
                Params());
        } else if (name == "users") {
            // The computer a user logs in from: a computer belongs to one user, so naming it moves it.
            Execute(sql_,
                    "DELETE FROM computers WHERE identity IN (SELECT c6 FROM exchange_stage WHERE c6 IS NOT "
                    "NULL AND older = 0)",
                    Params());
            Execute(
                sql_,
                "INSERT INTO computers (identity, user_id, computer_name, registered_at) SELECT DISTINCT "
                "s.c6, u.id, '', :at FROM exchange_stage s JOIN users u ON u.user_name = s.c0 WHERE s.c6 IS "
                "NOT NULL AND s.older = 0",
                Params().Add("at", LocalDateTimeText()));
        } else if (name == "statement") {
            // Movements of invoices and collections point at their documents, for the statement's
            // detail: looked up by the documents' index, for the movements not linked yet.
            Execute(sql_,
                    "UPDATE account_movements SET invoice_id = (SELECT MIN(i.id) FROM invoices i WHERE "
                    "i.document_no = "
                    "account_movements.document_no AND i.account_id = account_movements.account_id) WHERE "
                    "invoice_id "
                    "IS NULL AND collection_id IS NULL AND EXISTS (SELECT 1 FROM invoices i WHERE "
                    "i.document_no = "
                    "account_movements.document_no AND i.account_id = account_movements.account_id)",
                    Params());
            Execute(sql_,
                    "UPDATE account_movements SET collection_id = (SELECT MIN(c.id) FROM collections c WHERE "
                    "c.document_no = account_movements.document_no AND c.account_id = "
                    "account_movements.account_id) "
                    "WHERE invoice_id IS NULL AND collection_id IS NULL AND EXISTS (SELECT 1 FROM "
                    "collections c WHERE "
                    "c.document_no = account_movements.document_no AND c.account_id = "
                    "account_movements.account_id)",
                    Params());
        }
    }

public:
    ~TableImport() {
        // Saved only on SQLite, by CreateStage.
        if (!mainCache_.empty()) {
            try {
                sql_ << "PRAGMA main.cache_size=" + mainCache_;
                sql_ << "PRAGMA temp.cache_size=" + tempCache_;
            } catch (...) {
                // The session works with any cache size; a failure here must not hide the import's.
            }
        }
        // A throw after the file was written, such as a later database error, means the users were
        // not made.
        if (passwordsWritten_ && std::uncaught_exceptions() > 0) {
            ::unlink(options_.passwordsFile.c_str()); // the users were not made
        }
    }

private:
    Store& store_;
    soci::session& sql_;
    const TableKind& kind_;
    ExchangeCsv& csv_;
    const ImportOptions& options_;
    ImportReport& report_;
    // Set only after the whole file was written and closed.
    bool passwordsWritten_ = false;
    std::string mainCache_, tempCache_; // SQLite's page cache sizes before the import
    std::vector<int> kindBad_;          // staged lines the kind's own checks found bad
};

} // namespace

std::string LineText(const BadLine& bad) {
    return "line " + std::to_string(bad.line) + ": " + bad.reason;
}

void AddBad(ImportReport& report, int line, std::string reason) {
    // The list is not sorted here; RefuseIfBad sorts it.
    report.bad.push_back({line, std::move(reason)});
}

// A skipped bad line would otherwise be treated as not named and be retired or deleted. Any bad
// line blocks retiring: three give "3 bad lines were skipped, so this full file retires nothing".
bool FullFileRetires(ImportReport& report, const ImportOptions& options) {
    if (!options.full) {
        return false;
    }
    if (report.bad.empty()) {
        return true;
    }
    report.notes.push_back(std::to_string(report.bad.size()) +
                           " bad lines were skipped, so this full file retires nothing");
    return false;
}

void RefuseIfBad(ImportReport& report, const ImportOptions& options) {
    // The sort is stable, so reasons on the same line keep the order they were added in.
    std::stable_sort(report.bad.begin(), report.bad.end(),
                     [](const BadLine& a, const BadLine& b) { return a.line < b.line; });
    if (!report.bad.empty() && !options.skipBad) {
        throw ImportRefused();
    }
}

// Returns false, having done nothing, when no kind has this name. The TableImport's destructor
// runs as soon as Run returns or throws.
bool ImportTableKind(Store& store, soci::session& sql, const std::string& kind, ExchangeCsv& csv,
                     const ImportOptions& options, ImportReport& report) {
    for (const TableKind& k : TableKinds()) {
        if (kind == k.name) {
            TableImport(store, sql, k, csv, options, report).Run();
            return true;
        }
    }
    return false;
}
