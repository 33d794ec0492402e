/*
 * Imports the order-side exchange files: whole orders with their lines, changes to existing
 * orders, cargo types with their companies, and invoiced stock movements. Each import checks the
 * header first, then reads every row through ForEachRow and Cells, which keep the first problem of
 * a row as a bad line, while Lookup caches code-to-id queries. Rows that pass are held in memory,
 * and nothing is written until RefuseIfBad has let the file through, so a refused file changes
 * nothing. Writes skip a row whose changed_at is older than the stored one, leaving a note, and
 * none of these kinds retires what a full file leaves out.
 */
#include "server/exchange/kinds.h"

#include "common/error.h"
#include "common/lineamounts.h"
#include "server/store/query.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace {

// Throws Error for the whole file rather than making a bad line, because a wrong header spoils
// every row. A header may name any known column plus changed_at, which every kind here accepts
// without listing it. Every name in `required` must appear in the header, though its cells may
// still be empty on some rows; Cells::Text with required set catches those row by row.
void CheckColumns(const ExchangeCsv& csv, const std::set<std::string>& known,
                  const std::vector<std::string>& required) {
    for (const std::string& name : csv.Columns()) {
        if (known.count(name) == 0 && name != "changed_at") {
            throw Error("the header names an unknown column \"" + name + "\"");
        }
    }
    for (const std::string& name : required) {
        if (!csv.Has(name)) {
            throw Error("the header line has no column \"" + name + "\"");
        }
    }
}

// Reads the cells of one row by name, checking them as it goes; the first problem stays.
class Cells {
public:
    // Holds references to the file and the record, so a Cells must not outlive the record
    // ForEachRow passes it; one Cells is made per row.
    Cells(const ExchangeCsv& csv, const ExchangeCsv::Record& record) : csv_(csv), record_(record) {}

    // Reading goes on after a failure, so a reader can pull every cell without checking between
    // reads. Only the first problem is reported, so "no order_no" wins over any later complaint on
    // the same row.
    std::string Text(const std::string& name, bool required = false) {
        std::string v = csv_.Field(record_, name);
        if (v.empty() && required) {
            Fail("no " + name);
        }
        return v;
    }
    // A number (empty: nothing); `low` is the least it may be.
    std::optional<double> Number(const std::string& name, bool required = false,
                                 std::optional<double> low = 0.0) {
        // With the default `low` of 0 a negative value fails the row; passing std::nullopt lets
        // any sign through. An unparsable cell yields nothing after failing, so callers that fall
        // back with value_or never see a half-read number.
        std::string v = Text(name, required);
        if (v.empty()) {
            return std::nullopt;
        }
        auto n = ExchangeNumber(v);
        if (!n) {
            Fail(name + " \"" + v + "\" is no number");
            return std::nullopt;
        }
        // ExchangeNumber answers the checked text, and std::stod turns that text into the value
        // compared with `low`.
        double d = std::stod(*n);
        if (low && d < *low) {
            Fail(name + " \"" + v + "\" is negative");
            return std::nullopt;
        }
        return d;
    }
    std::optional<long long> Whole(const std::string& name, bool required = false) {
        std::string v = Text(name, required);
        if (v.empty()) {
            return std::nullopt;
        }
        // Same shape as Number, but checked by ExchangeWhole and converted with std::stoll; no
        // lower bound is applied, so a negative whole number passes here.
        auto n = ExchangeWhole(v);
        if (!n) {
            Fail(name + " \"" + v + "\" is no whole number");
            return std::nullopt;
        }
        return std::stoll(*n);
    }
    std::optional<std::string> DateTime(const std::string& name, bool required = false) {
        std::string v = Text(name, required);
        if (v.empty()) {
            return std::nullopt;
        }
        // On a bad date the row fails and the empty optional from ExchangeDateTime is still
        // returned, so callers must test the optional or rely on the row being dropped.
        auto d = ExchangeDateTime(v);
        if (!d) {
            Fail(name + " \"" + v + "\" is no date");
        }
        return d;
    }
    // Keeps the first problem only; later calls are ignored, so the order in which a take function
    // checks things decides which reason the report shows.
    void Fail(std::string problem) {
        if (problem_.empty()) {
            problem_ = std::move(problem);
        }
    }
    const std::string& Problem() const { return problem_; }
    // The id `find` gives a code the row names; an unknown code fails the row with `unknown`
    // followed by the code. 0 for an empty code, or once the row has failed.
    template <class Find>
    std::int64_t Known(Find& find, const std::string& code, const std::string& unknown) {
        // Once a row has failed, no lookup is run, which saves queries for rows that are dropped
        // anyway. An empty code answers 0 without failing, so optional references such as delivery
        // or rep_code stay unset; `find` must answer 0 for an unknown code.
        if (!problem_.empty() || code.empty()) {
            return 0;
        }
        std::int64_t id = find(code);
        if (id == 0) {
            Fail(unknown + code);
        }
        return id;
    }
    // A key the file gave on an earlier line fails the row, naming that line.
    void Once(std::map<std::string, int>& seen, const std::string& key, const std::string& what) {
        if (!problem_.empty()) {
            return;
        }
        // The key is claimed only by a row that has not failed by this point, so a later valid row
        // with the same key is accepted rather than being blamed for a dropped one. The map keeps
        // the line that first claimed the key, and that line is what the message names.
        if (auto [it, fresh] = seen.emplace(key, record_.line); !fresh) {
            Fail(what + " again (first on line " + std::to_string(it->second) + ")");
        }
    }

private:
    const ExchangeCsv& csv_;
    const ExchangeCsv::Record& record_;
    std::string problem_;
};

// Ids by code, looked up once each.
class Lookup {
public:
    Lookup(soci::session& sql, std::string query) : sql_(sql), query_(std::move(query)) {}
    // Every code is queried at most once per import, and an unknown code caches its 0 too, so a
    // file repeating a bad code on many lines costs one query. The cache lives as long as the
    // Lookup, that is one import, so it never sees rows written later in the same run.
    std::int64_t operator()(const std::string& code) {
        auto [it, fresh] = ids_.emplace(code, 0);
        if (fresh) {
            it->second = QueryInt(sql_, query_, Params().Add("v", code));
        }
        return it->second;
    }

private:
    soci::session& sql_;
    std::string query_;
    std::map<std::string, std::int64_t> ids_;
};

// Every record of the file through `take`, which reads its cells, checks them and keeps what it
// took when the row has not failed; a record that cannot be read, or a row that failed, becomes
// a bad line of the report.
template <class Take> void ForEachRow(ExchangeCsv& csv, ImportReport& report, Take take) {
    // rowsRead counts every record, including those that could not be read or that failed.
    ExchangeCsv::Record record;
    std::string problem;
    while (csv.Next(record, problem)) {
        ++report.rowsRead;
        if (!problem.empty()) {
            // A record that could not be read is not passed to `take`. Its problem text is cut
            // after the first ": ", and AddBad is given the record's line separately.
            AddBad(report, record.line, problem.substr(problem.find(": ") + 2));
            continue;
        }
        Cells c(csv, record);
        // `take` reads and checks the cells and stores the row itself only when no problem is
        // left; the problem is read back after it returns, so a failure `take` raises at its very
        // end still becomes a bad line.
        take(c, record.line);
        if (!c.Problem().empty()) {
            AddBad(report, record.line, c.Problem());
        }
    }
}

// The order a number names: an order the ERP made (its number), else one made here (its id).
std::int64_t FindOrder(soci::session& sql, const std::string& number) {
    // MIN(id) makes the lookup definite even when several orders share an ERP number. The fallback
    // finds an order made here, which has no erp_no, by its id, compared as text with the whole
    // number ExchangeWhole gives; an answer of 0 means no order.
    std::int64_t id =
        QueryInt(sql, "SELECT MIN(id) FROM orders WHERE erp_no = :n", Params().Add("n", number));
    if (id == 0 && ExchangeWhole(number)) {
        id = QueryInt(sql, "SELECT id FROM orders WHERE erp_no IS NULL AND CAST(id AS TEXT) = :n",
                      Params().Add("n", *ExchangeWhole(number)));
    }
    return id;
}

bool KnownStatus(soci::session& sql, long long status) {
    // Asked once for each row carrying a status; there is no caching here, unlike Lookup.
    return QueryInt(sql, "SELECT COUNT(*) FROM order_statuses WHERE id = :s", Params().Add("s", status)) > 0;
}

void OlderNote(ImportReport& report, int line, const std::string& given, const std::string& stored) {
    // The changed_at values are compared as text by the callers, so this note is made only when
    // the file's stamp sorts before the stored one.
    report.notes.push_back("line " + std::to_string(line) + ": changed_at " + given +
                           " is older than the stored " + stored + ", left as it is");
}

} // namespace

void ImportOrders(Store&, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                  ImportReport& report) {
    // Rows are lines of orders, grouped by order_no: the first row of a number carries the order's
    // header fields, and every row carries one order line.
    CheckColumns(
        csv,
        {"order_no",      "account_code", "ordered_at",       "status",      "delivery",      "cargo_type",
         "cargo_company", "message",      "distributor_note", "currency",    "exchange_rate", "line_no",
         "part_code",     "quantity",     "unit_price",       "first_price", "rate1",         "rate2",
         "rate3",         "rate4",        "tax_rate",         "delivered",   "remaining",     "note"},
        {"order_no", "account_code", "ordered_at", "line_no", "part_code", "quantity", "unit_price"});
    // One order line as read from a row, with every default already applied, so the write phase
    // binds these values as they are.
    struct Line {
        int line;
        long long lineNo;
        std::int64_t part;
        double quantity, unitPrice, firstPrice, rates[4], taxRate, delivered, remaining;
        std::string note;
    };
    // An order gathered from the file; `line` is the row that opened it and is the line the notes
    // and mismatch messages name. The defaults shown (status 2, exchange rate 1) are what a first
    // row without those cells leaves.
    struct Order {
        int line = 0; // its first line
        std::int64_t account = 0;
        std::string accountCode, orderedAt, message, distributorNote, currency, changedAt;
        long long status = 2;
        std::int64_t delivery = 0, cargoType = 0, cargoCompany = 0;
        double exchangeRate = 1;
        std::vector<Line> lines;
        // The line_no values seen so far, used to refuse a second row with the same line of the
        // same order.
        std::set<long long> lineNos;
    };
    std::map<std::string, Order> orders;
    // The map is sorted by number, so this vector keeps the order in which numbers first appear;
    // the writes follow it.
    std::vector<std::string> order; // numbers in the file's order
    Lookup accounts(sql, "SELECT id FROM accounts WHERE code = :v");
    Lookup parts(sql, "SELECT id FROM stock_items WHERE code = :v");
    Lookup deliveries(sql, "SELECT MIN(id) FROM delivery_types WHERE name = :v");
    Lookup cargoTypes(sql, "SELECT MIN(id) FROM cargo_types WHERE name = :v");
    Lookup cargoCompanies(sql, "SELECT MIN(id) FROM cargo_companies WHERE name = :v");
    ForEachRow(csv, report, [&](Cells& c, int line) {
        const std::string number = c.Text("order_no", true);
        const std::string accountCode = c.Text("account_code", true);
        auto orderedAt = c.DateTime("ordered_at", true);
        auto status = c.Whole("status");
        auto lineNo = c.Whole("line_no", true);
        const std::string partCode = c.Text("part_code", true);
        auto quantity = c.Number("quantity", true);
        auto unitPrice = c.Number("unit_price", true);
        auto firstPrice = c.Number("first_price");
        std::optional<double> rates[4] = {c.Number("rate1"), c.Number("rate2"), c.Number("rate3"),
                                          c.Number("rate4")};
        auto taxRate = c.Number("tax_rate");
        auto delivered = c.Number("delivered");
        auto remaining = c.Number("remaining");
        auto exchangeRate = c.Number("exchange_rate");
        auto changedAt = c.DateTime("changed_at");
        // Quantity must be above zero here, stricter than the non-negative check Number already
        // made. Each check runs only when no earlier problem exists, so the first failing
        // condition names the row.
        if (c.Problem().empty() && quantity && *quantity <= 0) {
            c.Fail("quantity \"" + c.Text("quantity") + "\" is not above zero");
        }
        for (auto& r : rates) {
            if (c.Problem().empty() && r && *r > 100) {
                c.Fail("a discount rate above 100");
            }
        }
        // A status must name a row of order_statuses; an absent status is allowed and later
        // becomes 2.
        if (c.Problem().empty() && status && !KnownStatus(sql, *status)) {
            c.Fail("status " + std::to_string(*status) + " is no order status");
        }
        const std::int64_t account = c.Known(accounts, accountCode, "no account with code ");
        const std::int64_t part = c.Known(parts, partCode, "no part with code ");
        // Delivery type, cargo type and cargo company are looked up by name; an empty cell gives
        // 0, which the write phase turns into NULL.
        const std::int64_t delivery = c.Known(deliveries, c.Text("delivery"), "no delivery type ");
        const std::int64_t cargoType = c.Known(cargoTypes, c.Text("cargo_type"), "no cargo type ");
        const std::int64_t cargoCompany =
            c.Known(cargoCompanies, c.Text("cargo_company"), "no cargo company ");
        // An absent delivered counts as 0. Delivered may equal the quantity but not exceed it:
        // quantity 10 with delivered 12 fails the row.
        const double quantityValue = quantity.value_or(0), deliveredValue = delivered.value_or(0);
        if (c.Problem().empty() && deliveredValue > quantityValue) {
            c.Fail("delivered is more than the quantity");
        }
        auto found = orders.find(number);
        // Only the first row's header fields count; a later row of the same order must repeat its
        // account_code and bring a new line_no, while its other header cells are ignored.
        if (c.Problem().empty() && found != orders.end()) {
            if (found->second.accountCode != accountCode) {
                c.Fail("account_code " + accountCode + " differs from line " +
                       std::to_string(found->second.line) + " of the same order");
            } else if (found->second.lineNos.count(*lineNo) != 0) {
                c.Fail("order " + number + " line " + std::to_string(*lineNo) + " again");
            }
        }
        if (!c.Problem().empty()) {
            return;
        }
        // The first row of a number opens the order. The currency defaults to "TL" when the cell
        // is empty, the exchange rate to 1, and a missing changed_at is kept as "" to mean none.
        if (found == orders.end()) {
            Order o;
            o.line = line;
            o.account = account;
            o.accountCode = accountCode;
            o.orderedAt = *orderedAt;
            o.status = status.value_or(2);
            o.delivery = delivery;
            o.cargoType = cargoType;
            o.cargoCompany = cargoCompany;
            o.message = c.Text("message");
            o.distributorNote = c.Text("distributor_note");
            o.currency = c.Text("currency").empty() ? "TL" : c.Text("currency");
            o.exchangeRate = exchangeRate.value_or(1);
            o.changedAt = changedAt.value_or("");
            found = orders.emplace(number, std::move(o)).first;
            order.push_back(number);
        }
        Order& o = found->second;
        o.lineNos.insert(*lineNo);
        // A missing first_price takes the unit price, missing rates are 0, the tax rate defaults
        // to 20, and remaining defaults to quantity minus delivered: quantity 10 with delivered 4
        // gives remaining 6.
        Line l{line,
               *lineNo,
               part,
               quantityValue,
               *unitPrice,
               firstPrice.value_or(*unitPrice),
               {rates[0].value_or(0), rates[1].value_or(0), rates[2].value_or(0), rates[3].value_or(0)},
               taxRate.value_or(20),
               deliveredValue,
               remaining.value_or(quantityValue - deliveredValue),
               c.Text("note")};
        o.lines.push_back(std::move(l));
    });
    // Throws ImportRefused before any write when bad lines are present and not skipped; when they
    // are skipped, the bad rows are simply absent from `orders`.
    RefuseIfBad(report, options);

    for (const std::string& number : order) {
        const Order& o = orders[number];
        // Orders are matched only by erp_no here, unlike FindOrder, so an order made locally is
        // never overwritten by a file of orders.
        std::int64_t id =
            QueryInt(sql, "SELECT MIN(id) FROM orders WHERE erp_no = :n", Params().Add("n", number));
        if (id != 0) {
            std::string stored = QueryText(
                sql, "SELECT COALESCE(erp_changed_at, '') FROM orders WHERE id = :i", Params().Add("i", id));
            // A stored stamp later than the file's keeps the whole order, lines included, as it
            // is, and the order counts neither as added nor as changed. When either stamp is
            // empty, the file wins.
            if (!o.changedAt.empty() && !stored.empty() && o.changedAt < stored) {
                OlderNote(report, o.line, o.changedAt, stored);
                continue;
            }
        }
        Params header;
        // Each placeholder appears once in the statements, so a value the SQL needs twice (the
        // test against 0 and the cast) is bound under two names, such as d1 and d2.
        header.Add("acc", o.account)
            .Add("at", o.orderedAt)
            .Add("st", o.status)
            .Add("d1", o.delivery)
            .Add("d2", o.delivery)
            .Add("t1", o.cargoType)
            .Add("t2", o.cargoType)
            .Add("c1", o.cargoCompany)
            .Add("c2", o.cargoCompany)
            .Add("msg", o.message)
            .Add("note", o.distributorNote)
            .Add("cur", o.currency)
            .Add("rate", o.exchangeRate)
            .Add("ch", o.changedAt);
        // An id of 0 means the file named no delivery type, cargo type or cargo company, and is
        // stored as NULL rather than 0.
        const std::string nullable =
            "CASE WHEN :d1 = 0 THEN NULL ELSE CAST(:d2 AS INTEGER) END, CASE WHEN :t1 = 0 "
            "THEN NULL ELSE CAST(:t2 AS INTEGER) END, CASE WHEN :c1 = 0 THEN NULL ELSE "
            "CAST(:c2 AS INTEGER) END";
        if (id == 0) {
            // A new order keeps the file's number in erp_no, and an empty changed_at becomes NULL
            // through NULLIF.
            id = QueryInt(
                sql,
                "INSERT INTO orders (erp_no, account_id, ordered_at, status, delivery_type_id, "
                "cargo_type_id, cargo_company_id, message, distributor_note, currency, exchange_rate, "
                "erp_changed_at) VALUES (:no, :acc, :at, :st, " +
                    nullable + ", :msg, :note, :cur, :rate, NULLIF(:ch, '')) RETURNING id",
                Params(header).Add("no", number));
            ++report.added;
        } else {
            // Every header field is overwritten, but erp_changed_at is kept as stored when the
            // file gives no stamp. `changed` counts this order even when no value actually
            // differs.
            Execute(
                sql,
                "UPDATE orders SET account_id = :acc, ordered_at = :at, status = :st, delivery_type_id = "
                "CASE WHEN :d1 = 0 "
                "THEN NULL ELSE CAST(:d2 AS INTEGER) END, cargo_type_id = CASE WHEN :t1 = 0 THEN NULL ELSE "
                "CAST(:t2 AS "
                "INTEGER) END, cargo_company_id = CASE WHEN :c1 = 0 THEN NULL ELSE CAST(:c2 AS INTEGER) END, "
                "message = "
                ":msg, distributor_note = :note, currency = :cur, exchange_rate = :rate, erp_changed_at = "
                "COALESCE(NULLIF(:ch, ''), erp_changed_at) WHERE id = :id",
                Params(header).Add("id", id));
            ++report.changed;
        }
        // The order is restated whole: its lines are the file's.
        std::string kept;
        // Each line is updated by (order, line_no) and inserted only when the update reached no
        // row, which Execute reports as 0. A new line takes the order's ordered_at as its
        // added_at.
        for (const Line& l : o.lines) {
            Params p;
            p.Add("o", id)
                .Add("n", l.lineNo)
                .Add("s", l.part)
                .Add("q", l.quantity)
                .Add("u", l.unitPrice)
                .Add("f", l.firstPrice)
                .Add("r1", l.rates[0])
                .Add("r2", l.rates[1])
                .Add("r3", l.rates[2])
                .Add("r4", l.rates[3])
                .Add("t", l.taxRate)
                .Add("d", l.delivered)
                .Add("rem", l.remaining)
                .Add("note", l.note);
            long long updated = Execute(
                sql,
                "UPDATE order_lines SET stock_id = :s, quantity = :q, unit_price = :u, first_price = :f, "
                "rate1 = :r1, rate2 = :r2, rate3 = :r3, rate4 = :r4, tax_rate = :t, delivered = :d, "
                "remaining = :rem, note = :note WHERE order_id = :o AND line_no = :n",
                p);
            if (updated == 0) {
                Execute(
                    sql,
                    "INSERT INTO order_lines (order_id, line_no, stock_id, quantity, unit_price, "
                    "first_price, "
                    "rate1, rate2, rate3, rate4, tax_rate, delivered, remaining, added_at, note) VALUES (:o, "
                    ":n, :s, :q, :u, :f, :r1, :r2, :r3, :r4, :t, :d, :rem, :at, :note)",
                    Params(p).Add("at", o.orderedAt));
            }
            // Builds the list of line numbers the file gave, such as "1,2,5". It is never empty,
            // because an order is stored only with a line, and it holds only whole numbers from
            // the file.
            kept += (kept.empty() ? "" : ",") + std::to_string(l.lineNo);
        }
        // Lines of the order that the file did not name are deleted, so after the import the order
        // has exactly the file's lines.
        Execute(sql, "DELETE FROM order_lines WHERE order_id = :o AND line_no NOT IN (" + kept + ")",
                Params().Add("o", id));
    }
    // Full or not, orders are only added or changed; the note tells the sender that nothing was
    // retired.
    if (options.full) {
        report.notes.push_back("a full file of orders retires nothing: orders it does not name stay");
    }
}

void ImportOrderUpdates(Store&, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                        ImportReport& report) {
    // Each row changes one order, or one line of it when line_no is given. Only order_no is
    // required, and cells that are left empty leave their fields untouched.
    CheckColumns(csv,
                 {"order_no", "status", "distributor_note", "line_no", "delivered", "remaining", "cancelled"},
                 {"order_no"});
    // A change resolved to ids during reading. An empty optional means "leave as it is", and an
    // empty changedAt means the row carries no stamp.
    struct Change {
        int line = 0;
        std::int64_t order = 0, lineId = 0;
        std::optional<long long> status;
        std::optional<std::string> note;
        std::optional<double> delivered, remaining;
        bool cancelled = false;
        std::string changedAt;
    };
    std::vector<Change> changes;
    std::map<std::string, int> seen;
    ForEachRow(csv, report, [&](Cells& c, int line) {
        Change ch;
        ch.line = line;
        const std::string number = c.Text("order_no", true);
        ch.status = c.Whole("status");
        // A distributor_note is changed only when the cell holds text, so an empty cell cannot
        // clear a stored note.
        if (csv.Has("distributor_note") && !c.Text("distributor_note").empty()) {
            ch.note = c.Text("distributor_note");
        }
        auto lineNo = c.Whole("line_no");
        ch.delivered = c.Number("delivered");
        ch.remaining = c.Number("remaining");
        auto cancelled = c.Whole("cancelled");
        ch.changedAt = c.DateTime("changed_at").value_or("");
        // cancelled accepts only 0 or 1; an absent cell counts as 0, and only 1 cancels the line.
        if (c.Problem().empty() && cancelled && *cancelled != 0 && *cancelled != 1) {
            c.Fail("cancelled \"" + c.Text("cancelled") + "\" is neither 0 nor 1");
        }
        ch.cancelled = cancelled.value_or(0) == 1;
        // Line fields without a line_no would have no line to change, so the row fails instead of
        // being applied to the order header only.
        if (c.Problem().empty() && !lineNo && (ch.delivered || ch.remaining || ch.cancelled)) {
            c.Fail("delivered, remaining and cancelled need line_no");
        }
        if (c.Problem().empty() && ch.status && !KnownStatus(sql, *ch.status)) {
            c.Fail("status " + std::to_string(*ch.status) + " is no order status");
        }
        // Known takes its finder by reference, so the lambda is named before the call. FindOrder
        // answers 0 for an unknown number, which fails the row with the number in its message.
        auto findOrder = [&sql](const std::string& n) { return FindOrder(sql, n); };
        ch.order = c.Known(findOrder, number, "no order with number ");
        if (c.Problem().empty() && lineNo) {
            // The line must already exist on the order; this kind never adds lines. Delivered is
            // checked against the stored quantity: a line of 5 cannot take delivered 6.
            ch.lineId = QueryInt(sql, "SELECT MIN(id) FROM order_lines WHERE order_id = :o AND line_no = :n",
                                 Params().Add("o", ch.order).Add("n", *lineNo));
            if (ch.lineId == 0) {
                c.Fail("order " + number + " has no line " + std::to_string(*lineNo));
            } else {
                double quantity = QueryDouble(sql, "SELECT quantity FROM order_lines WHERE id = :i",
                                              Params().Add("i", ch.lineId));
                if (ch.delivered && *ch.delivered > quantity) {
                    c.Fail("delivered is more than the line's quantity");
                }
            }
        }
        c.Once(seen, number + '\x1f' + (lineNo ? std::to_string(*lineNo) : ""),
               "order " + number + (lineNo ? " line " + std::to_string(*lineNo) : std::string()));
        if (!c.Problem().empty()) {
            return;
        }
        changes.push_back(std::move(ch));
    });
    RefuseIfBad(report, options);
    std::set<std::int64_t> touched;
    for (const Change& ch : changes) {
        // The stamp is checked per row against the order's erp_changed_at, which a row applied
        // earlier in this same loop may already have raised.
        std::string stored = QueryText(sql, "SELECT COALESCE(erp_changed_at, '') FROM orders WHERE id = :i",
                                       Params().Add("i", ch.order));
        if (!ch.changedAt.empty() && !stored.empty() && ch.changedAt < stored) {
            OlderNote(report, ch.line, ch.changedAt, stored);
            continue;
        }
        long long n = 0;
        if (ch.status) {
            // The status <> condition makes n count only real changes, so an order whose file
            // values equal the stored ones is not counted as changed.
            n += Execute(sql, "UPDATE orders SET status = :s WHERE id = :i AND status <> :s2",
                         Params().Add("s", *ch.status).Add("i", ch.order).Add("s2", *ch.status));
        }
        if (ch.note) {
            n += Execute(sql,
                         "UPDATE orders SET distributor_note = :n WHERE id = :i AND distributor_note <> :n2",
                         Params().Add("n", *ch.note).Add("i", ch.order).Add("n2", *ch.note));
        }
        if (ch.lineId != 0) {
            // A cancelled line is owed no more: nothing remains of it.
            const std::string remaining = ch.cancelled   ? "0"
                                          : ch.remaining ? "CAST(:r AS DOUBLE PRECISION)"
                                                         : "remaining";
            Params p;
            // -1 stands for "no delivered given", since Number already refused negative values;
            // the CASE then keeps the stored delivered.
            p.Add("i", ch.lineId).Add("d1", ch.delivered.value_or(-1)).Add("d2", ch.delivered.value_or(-1));
            if (!ch.cancelled && ch.remaining) {
                p.Add("r", *ch.remaining);
            }
            // This update has no inequality guard, so a row naming a line always adds to n and
            // marks its order touched.
            n += Execute(
                sql,
                "UPDATE order_lines SET delivered = CASE WHEN :d1 < 0 THEN delivered ELSE CAST(:d2 AS DOUBLE "
                "PRECISION) END, remaining = " +
                    remaining + " WHERE id = :i",
                p);
        }
        if (!ch.changedAt.empty()) {
            // The stamp only moves forward and is not counted in n, so a row that only brings a
            // later changed_at does not make its order count as changed.
            Execute(sql,
                    "UPDATE orders SET erp_changed_at = :c WHERE id = :i AND (erp_changed_at IS NULL OR "
                    "erp_changed_at < :c2)",
                    Params().Add("c", ch.changedAt).Add("i", ch.order).Add("c2", ch.changedAt));
        }
        if (n > 0) {
            touched.insert(ch.order);
        }
    }
    // changed counts distinct orders, not rows: three rows that change lines of one order count
    // once.
    report.changed = static_cast<long long>(touched.size());
}

void ImportCargo(Store&, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                 ImportReport& report) {
    // A row with only a type names a cargo type; a row with a company names that company under the
    // type, creating the type when it is not there yet.
    CheckColumns(csv, {"type", "company", "notice", "sort_order"}, {"type"});
    struct Row {
        int line;
        std::string type, company, notice;
        std::optional<long long> sort;
    };
    std::vector<Row> rows;
    std::map<std::string, int> seen;
    ForEachRow(csv, report, [&](Cells& c, int line) {
        Row r{line, c.Text("type", true), c.Text("company"), c.Text("notice"), c.Whole("sort_order")};
        // The key pairs the type with the company, joined by \x1f, so a type may appear once alone
        // and once with each of its companies.
        c.Once(seen, r.type + '\x1f' + r.company,
               "type " + r.type + (r.company.empty() ? "" : ", company " + r.company));
        if (!c.Problem().empty()) {
            return;
        }
        rows.push_back(std::move(r));
    });
    RefuseIfBad(report, options);
    for (const Row& r : rows) {
        std::int64_t type =
            QueryInt(sql, "SELECT MIN(id) FROM cargo_types WHERE name = :n", Params().Add("n", r.type));
        if (type == 0) {
            // A type first created by a company row gets sort_order 0, because that row's
            // sort_order belongs to the company.
            type = QueryInt(sql, "INSERT INTO cargo_types (name, sort_order) VALUES (:n, :s) RETURNING id",
                            Params().Add("n", r.type).Add("s", r.company.empty() ? r.sort.value_or(0) : 0));
            ++report.added;
        } else if (r.company.empty() && r.sort) {
            report.changed +=
                Execute(sql, "UPDATE cargo_types SET sort_order = :s WHERE id = :i AND sort_order <> :s2",
                        Params().Add("s", *r.sort).Add("i", type).Add("s2", *r.sort));
        }
        if (r.company.empty()) {
            continue;
        }
        std::int64_t company =
            QueryInt(sql, "SELECT MIN(id) FROM cargo_companies WHERE cargo_type_id = :t AND name = :n",
                     Params().Add("t", type).Add("n", r.company));
        if (company == 0) {
            // A missing sort_order is stored as 0, both for a new company and for an existing one,
            // where an absent cell resets it to 0. The notice is written as given, so an empty
            // cell clears it.
            Execute(
                sql,
                "INSERT INTO cargo_companies (cargo_type_id, name, notice, sort_order) VALUES (:t, :n, :no, "
                ":s)",
                Params().Add("t", type).Add("n", r.company).Add("no", r.notice).Add("s", r.sort.value_or(0)));
            ++report.added;
        } else {
            report.changed += Execute(sql,
                                      "UPDATE cargo_companies SET notice = :no, sort_order = :s WHERE id = "
                                      ":i AND (notice <> :no2 OR "
                                      "sort_order <> :s2)",
                                      Params()
                                          .Add("no", r.notice)
                                          .Add("s", r.sort.value_or(0))
                                          .Add("i", company)
                                          .Add("no2", r.notice)
                                          .Add("s2", r.sort.value_or(0)));
        }
    }
    // A cargo type without a company cannot be chosen for an order.
    auto lonely =
        QueryPacket(sql,
                    "SELECT name FROM cargo_types t WHERE NOT EXISTS (SELECT 1 FROM cargo_companies c "
                    "WHERE c.cargo_type_id = t.id) ORDER BY name",
                    Params(), {{"name", FieldType::String}});
    for (std::size_t k = 0; k < lonely->RowCount(); ++k) {
        report.notes.push_back("cargo type " + lonely->AsString(k, 0) + " has no company");
    }
    if (options.full) {
        report.notes.push_back("a full file of cargo retires nothing: orders may name what it leaves out");
    }
}

void ImportStockMovements(Store&, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                          ImportReport& report) {
    // Each row is one line of an invoice: document_no names the invoice, and line_no the line
    // within it.
    CheckColumns(csv,
                 {"account_code", "kind", "document_no", "date", "due_days", "rep_code", "line_no",
                  "part_code", "quantity", "unit_price", "rate1", "rate2", "rate3", "rate4", "expense1",
                  "expense2", "tax_rate"},
                 {"account_code", "document_no", "date", "line_no", "part_code", "quantity", "unit_price"});
    struct Movement {
        int line = 0;
        std::int64_t account = 0, part = 0, rep = 0;
        std::string kind, documentNo, date, changedAt;
        long long dueDays = 0, lineNo = 0;
        // Defaults for cells left empty: tax rate 20, rates and expenses 0. dueDays and lineNo
        // start at 0 as well.
        double quantity = 0, unitPrice = 0, rates[4] = {0, 0, 0, 0}, expenses[2] = {0, 0}, taxRate = 20;
    };
    std::vector<Movement> movements;
    std::map<std::string, int> seen;
    std::map<std::string, std::pair<std::int64_t, int>> documents; // document -> account, first line
    Lookup accounts(sql, "SELECT id FROM accounts WHERE code = :v");
    Lookup parts(sql, "SELECT id FROM stock_items WHERE code = :v");
    Lookup reps(sql, "SELECT MIN(id) FROM sales_reps WHERE code = :v");
    ForEachRow(csv, report, [&](Cells& c, int line) {
        Movement m;
        m.line = line;
        const std::string accountCode = c.Text("account_code", true), partCode = c.Text("part_code", true);
        // An empty kind takes the fixed kind text shown here.
        m.kind = c.Text("kind").empty() ? "Satış Faturası" : c.Text("kind");
        m.documentNo = c.Text("document_no", true);
        m.date = c.DateTime("date", true).value_or("");
        m.dueDays = c.Whole("due_days").value_or(0);
        m.lineNo = c.Whole("line_no", true).value_or(0);
        // The quantity has no lower bound (std::nullopt), so a negative quantity is read as given.
        m.quantity = c.Number("quantity", true, std::nullopt).value_or(0);
        m.unitPrice = c.Number("unit_price", true).value_or(0);
        for (int i = 0; i < 4; ++i) {
            m.rates[i] = c.Number("rate" + std::to_string(i + 1)).value_or(0);
            // Rates already cannot be negative, so together with this check every rate lies from 0
            // to 100.
            if (c.Problem().empty() && m.rates[i] > 100) {
                c.Fail("rate" + std::to_string(i + 1) + " \"" + c.Text("rate" + std::to_string(i + 1)) +
                       "\" is no rate from 0 to 100");
            }
        }
        m.expenses[0] = c.Number("expense1").value_or(0);
        m.expenses[1] = c.Number("expense2").value_or(0);
        m.taxRate = c.Number("tax_rate").value_or(20);
        m.changedAt = c.DateTime("changed_at").value_or("");
        m.account = c.Known(accounts, accountCode, "no account with code ");
        m.part = c.Known(parts, partCode, "no part with code ");
        m.rep = c.Known(reps, c.Text("rep_code"), "no representative with code ");
        if (c.Problem().empty()) {
            // Within the file, every line of a document must name the account of the document's
            // first line. A document already stored must belong to the same account as well; both
            // checks are skipped once the row has failed.
            auto [doc, fresh] = documents.emplace(m.documentNo, std::make_pair(m.account, m.line));
            if (!fresh && doc->second.first != m.account) {
                c.Fail("document " + m.documentNo + " belongs to another account on line " +
                       std::to_string(doc->second.second));
            }
            std::int64_t stored = QueryInt(sql, "SELECT MIN(account_id) FROM invoices WHERE document_no = :d",
                                           Params().Add("d", m.documentNo));
            if (c.Problem().empty() && stored != 0 && stored != m.account) {
                c.Fail("document " + m.documentNo + " belongs to another account");
            }
        }
        // The same line of the same document may appear only once; a line_no that failed to read
        // counts as 0 here.
        c.Once(seen, m.documentNo + '\x1f' + std::to_string(m.lineNo),
               "document_no " + m.documentNo + ", line_no " + std::to_string(m.lineNo));
        if (!c.Problem().empty()) {
            return;
        }
        movements.push_back(std::move(m));
    });
    RefuseIfBad(report, options);
    for (const Movement& m : movements) {
        // The first line that reaches a new document creates its invoice from that line's kind,
        // date, due days and rep; later lines of the document leave the invoice's header as it is.
        std::int64_t invoice = QueryInt(sql, "SELECT MIN(id) FROM invoices WHERE document_no = :d",
                                        Params().Add("d", m.documentNo));
        if (invoice == 0) {
            invoice = QueryInt(
                sql,
                "INSERT INTO invoices (account_id, kind, document_no, issued_at, due_days, sales_rep_id, "
                "erp_changed_at) VALUES (:a, :k, :d, :at, :due, CASE WHEN :r1 = 0 THEN NULL ELSE CAST(:r2 "
                "AS INTEGER) END, NULLIF(:ch, '')) RETURNING id",
                Params()
                    .Add("a", m.account)
                    .Add("k", m.kind)
                    .Add("d", m.documentNo)
                    .Add("at", m.date)
                    .Add("due", m.dueDays)
                    .Add("r1", m.rep)
                    .Add("r2", m.rep)
                    .Add("ch", m.changedAt));
        }
        std::string stored =
            QueryText(sql,
                      "SELECT COALESCE(erp_changed_at, '') FROM invoice_lines WHERE invoice_id = :i AND "
                      "line_no = :n",
                      Params().Add("i", invoice).Add("n", m.lineNo));
        // The stamp is checked per invoice line, so an older row leaves only its own line as
        // stored, while the invoice it names may already have been created above.
        if (!m.changedAt.empty() && !stored.empty() && m.changedAt < stored) {
            OlderNote(report, m.line, m.changedAt, stored);
            continue;
        }
        // The line's figures as every screen shows them (common/lineamounts.h).
        const double quantity = m.quantity;
        // LineFiguresOf takes a whole quantity, so the quantity is rounded to the nearest whole
        // number (2.5 becomes 3) and kept as a double for storing.
        const long long whole = std::llround(quantity);
        LineFigures f =
            LineFiguresOf(m.unitPrice, whole, m.taxRate, m.rates[0], m.rates[1], m.rates[2], m.rates[3]);
        // For a fractional quantity, the figures from the rounded call are replaced from the true
        // quantity, keeping only netUnit. With quantity 2.5, unit price 10, a netUnit of 8 and tax
        // 20: gross 25, net 20, discount 5, tax 4.
        if (static_cast<double>(whole) != quantity) {
            f.gross = quantity * m.unitPrice;
            f.net = quantity * f.netUnit;
            f.discount = f.gross - f.net;
            f.tax = f.net * m.taxRate / 100;
        }
        // The expenses are added to net_amount but not to the taxed net, so tax_amount stays on
        // the discounted goods alone.
        const double expense = m.expenses[0] + m.expenses[1];
        Params p;
        p.Add("i", invoice)
            .Add("n", m.lineNo)
            .Add("s", m.part)
            .Add("q", quantity)
            .Add("u", m.unitPrice)
            .Add("r1", m.rates[0])
            .Add("r2", m.rates[1])
            .Add("r3", m.rates[2])
            .Add("r4", m.rates[3])
            .Add("e1", m.expenses[0])
            .Add("e2", m.expenses[1])
            .Add("t", m.taxRate)
            .Add("am", f.gross)
            .Add("da", f.discount)
            .Add("ea", expense)
            .Add("nu", f.netUnit)
            .Add("na", f.net + expense)
            .Add("ta", f.tax)
            .Add("ch", m.changedAt);
        // Update first, insert when no row was reached. added and changed count invoice lines
        // here, not invoices.
        long long updated =
            Execute(sql,
                    "UPDATE invoice_lines SET stock_id = :s, quantity = :q, unit_price = :u, rate1 = :r1, "
                    "rate2 = :r2, "
                    "rate3 = :r3, rate4 = :r4, expense1 = :e1, expense2 = :e2, tax_rate = :t, amount = :am, "
                    "discount_amount = :da, expense_amount = :ea, net_unit_price = :nu, net_amount = :na, "
                    "tax_amount = "
                    ":ta, erp_changed_at = NULLIF(:ch, '') WHERE invoice_id = :i AND line_no = :n",
                    p);
        if (updated == 0) {
            Execute(sql,
                    "INSERT INTO invoice_lines (invoice_id, line_no, stock_id, quantity, unit_price, rate1, "
                    "rate2, rate3, "
                    "rate4, expense1, expense2, tax_rate, amount, discount_amount, expense_amount, "
                    "net_unit_price, "
                    "net_amount, tax_amount, erp_changed_at) VALUES (:i, :n, :s, :q, :u, :r1, :r2, :r3, :r4, "
                    ":e1, :e2, "
                    ":t, :am, :da, :ea, :nu, :na, :ta, NULLIF(:ch, ''))",
                    p);
            ++report.added;
        } else {
            ++report.changed;
        }
        // The document's totals follow its lines.
        Execute(sql,
                "UPDATE invoices SET total = (SELECT COALESCE(SUM(amount), 0) FROM invoice_lines WHERE "
                "invoice_id = :i1), "
                "discount_total = (SELECT COALESCE(SUM(discount_amount), 0) FROM invoice_lines WHERE "
                "invoice_id = :i2), "
                "expense_total = (SELECT COALESCE(SUM(expense_amount), 0) FROM invoice_lines WHERE "
                "invoice_id = :i3), "
                "base = (SELECT COALESCE(SUM(net_amount), 0) FROM invoice_lines WHERE invoice_id = :i4), tax "
                "= (SELECT "
                "COALESCE(SUM(tax_amount), 0) FROM invoice_lines WHERE invoice_id = :i5), total_with_tax = "
                "(SELECT "
                "COALESCE(SUM(net_amount + tax_amount), 0) FROM invoice_lines WHERE invoice_id = :i6) WHERE "
                "id = :i7",
                Params()
                    .Add("i1", invoice)
                    .Add("i2", invoice)
                    .Add("i3", invoice)
                    .Add("i4", invoice)
                    .Add("i5", invoice)
                    .Add("i6", invoice)
                    .Add("i7", invoice));
    }
    // Invoices and lines that a full file leaves out stay stored; the note says so.
    if (options.full) {
        report.notes.push_back(
            "a full file of stock movements retires nothing: invoices it does not name stay");
    }
}
