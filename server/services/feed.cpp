/*
 * Builds the JSON entries of the ERP feed from orders, order lines, card payments and outbox
 * account requests, and appends each one as a row of exchange_feed through the caller's session.
 * Each writer follows the same path: it reads its source rows with QueryPacket, copies the columns
 * by position into an ordered JSON object, and hands that object to Append with a kind constant
 * and an account id. Order entries and line-change entries share OrderHead and LineJson, so their
 * head and line fields have the same keys. On the read side, ReadFeed takes unacknowledged rows in
 * id order and splices each into one flat object. FeedJson joins those objects into one array, and
 * AcknowledgeFeed marks rows by id so that they stop coming back.
 */
#include "server/services/feed.h"

#include "common/numbers.h"
#include "server/services/pricing.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;
using F = FieldType;

// Texts of the database are UTF-8, but a byte that is not must not make the entry unwritable.
std::string Dump(const Json& json) {
    // An indent of -1 gives compact output with no whitespace. ensure_ascii false leaves non-ASCII
    // text as raw UTF-8 bytes. error_handler_t::replace writes an invalid byte as U+FFFD instead
    // of throwing type_error.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The row's id is not supplied here and acked_at is not set, so the order of ids decides the order
// in which ReadFeed returns entries. `kind` must be one of the kFeed constants that the readers
// expect.
void Append(soci::session& sql, const char* kind, std::int64_t account, const std::string& at,
            const Json& body) {
    Execute(sql, "INSERT INTO exchange_feed (kind, account_id, created_at, body) VALUES (:k, :a, :at, :b)",
            Params().Add("k", kind).Add("a", account).Add("at", at).Add("b", Dump(body)));
}

// The lines of an order as the ERP books them: part, quantities, prices, rates and the amounts
// worked out as the dealer saw them.
Json LineJson(const DataPacket& p, size_t r) {
    // Columns 7 to 10 of kLineSelect are rate1 to rate4. This loop, the positions read below and
    // LineColumns all depend on that column order.
    DiscountRates rates;
    for (size_t i = 0; i < 4; ++i) {
        rates.rates[i] = p.AsDouble(r, 7 + i);
    }
    double quantity = p.AsDouble(r, 4), price = p.AsDouble(r, 5), taxRate = p.AsDouble(r, 11);
    double delivered = p.AsDouble(r, 12), remaining = p.AsDouble(r, 13);
    // The net unit price, net amount and tax amount are worked out again by LineFiguresOf from
    // price, quantity, tax rate and the four rates. They are not read from stored amounts.
    LineFigures figures = LineFiguresOf(price, quantity, taxRate, rates);
    Json line;
    line["line_id"] = p.AsInt(r, 0);
    line["line_no"] = p.AsInt(r, 1);
    line["part"] = p.AsString(r, 2);
    line["part_name"] = p.AsString(r, 3);
    line["quantity"] = quantity;
    line["unit_price"] = price;
    line["first_price"] = p.AsDouble(r, 6);
    line["rates"] = Json::array({rates.rates[0], rates.rates[1], rates.rates[2], rates.rates[3]});
    line["tax_rate"] = taxRate;
    line["net_unit_price"] = figures.netUnit;
    line["net_amount"] = figures.net;
    line["tax_amount"] = figures.tax;
    line["delivered"] = delivered;
    // Cancelled is the part of the quantity that is neither delivered nor remaining, clamped at
    // zero. Quantity 10, delivered 4 and remaining 3 give 3. Quantity 10, delivered 8 and
    // remaining 5 would give -3, so 0 is written.
    line["cancelled"] = std::max(0.0, quantity - delivered - remaining);
    line["remaining"] = remaining;
    line["note"] = p.AsString(r, 14);
    return line;
}

// The trailing space lets a caller append its WHERE clause directly. The 15 columns match
// LineColumns one to one, and LineJson reads them by these positions.
const char* const kLineSelect =
    "SELECT l.id, l.line_no, s.code, s.name, l.quantity, l.unit_price, l.first_price, l.rate1, l.rate2, "
    "l.rate3, l.rate4, l.tax_rate, l.delivered, l.remaining, l.note FROM order_lines l JOIN stock_items s "
    "ON s.id = l.stock_id ";

// The column types of kLineSelect, in the same order. These names only label the packet columns;
// the JSON keys come from LineJson.
std::vector<ColumnDef> LineColumns() {
    return {{"id", F::LargeInt},     {"no", F::Integer},      {"code", F::String}, {"name", F::String},
            {"qty", F::Float},       {"price", F::Float},     {"first", F::Float}, {"r1", F::Float},
            {"r2", F::Float},        {"r3", F::Float},        {"r4", F::Float},    {"tax", F::Float},
            {"delivered", F::Float}, {"remaining", F::Float}, {"note", F::String}};
}

// The order's own fields; false when there is no such order.
bool OrderHead(soci::session& sql, std::int64_t order, Json& out, std::int64_t& account) {
    // accounts is an inner join, so an order whose account row is missing also counts as no order.
    // The other lookups are left joins: COALESCE turns a missing name into '' and a missing id
    // into 0.
    auto head = QueryPacket(
        sql,
        "SELECT o.id, o.account_id, a.code, a.name, o.ordered_at, o.status, COALESCE(st.name, ''), "
        "COALESCE(u.user_name, ''), COALESCE(u.customer_type, 0), COALESCE(o.delivery_type_id, 0), "
        "COALESCE(dt.name, ''), COALESCE(o.cargo_type_id, 0), COALESCE(ct.name, ''), "
        "COALESCE(o.cargo_company_id, 0), COALESCE(cc.name, ''), o.message, o.distributor_note, o.rep_note, "
        "o.currency, o.exchange_rate FROM orders o JOIN accounts a ON a.id = o.account_id "
        "LEFT JOIN order_statuses st ON st.id = o.status LEFT JOIN users u ON u.id = o.placed_by "
        "LEFT JOIN delivery_types dt ON dt.id = o.delivery_type_id "
        "LEFT JOIN cargo_types ct ON ct.id = o.cargo_type_id "
        "LEFT JOIN cargo_companies cc ON cc.id = o.cargo_company_id WHERE o.id = :o",
        Params().Add("o", order),
        {{"id", F::LargeInt},   {"account", F::LargeInt}, {"acode", F::String},    {"aname", F::String},
         {"at", F::String},     {"status", F::Integer},   {"sname", F::String},    {"user", F::String},
         {"utype", F::Integer}, {"did", F::Integer},      {"dname", F::String},    {"cid", F::Integer},
         {"cname", F::String},  {"kid", F::Integer},      {"kname", F::String},    {"message", F::String},
         {"dnote", F::String},  {"rnote", F::String},     {"currency", F::String}, {"rate", F::Float}});
    if (head->RowCount() == 0) {
        return false;
    }
    // The numeric account id goes back to the caller for the feed row's account_id. The JSON
    // itself carries only the account's code and name.
    account = head->AsInt(0, 1);
    out["order"] = head->AsInt(0, 0);
    out["account"] = head->AsString(0, 2);
    out["account_name"] = head->AsString(0, 3);
    out["ordered_at"] = head->AsString(0, 4);
    out["status"] = head->AsInt(0, 5);
    out["status_name"] = head->AsString(0, 6);
    out["placed_by"] = head->AsString(0, 7);
    int type = static_cast<int>(head->AsInt(0, 8));
    // customer_type 1 or 2 counts as placed by a representative. The 0 that COALESCE gives when no
    // user is found yields false.
    out["placed_by_rep"] = type == 1 || type == 2;
    // Delivery, cargo type and cargo company are each nested as an id and a name. An id of 0 with
    // an empty name means none was set.
    out["delivery"] = Json{{"id", head->AsInt(0, 9)}, {"name", head->AsString(0, 10)}};
    out["cargo_type"] = Json{{"id", head->AsInt(0, 11)}, {"name", head->AsString(0, 12)}};
    out["cargo_company"] = Json{{"id", head->AsInt(0, 13)}, {"name", head->AsString(0, 14)}};
    out["message"] = head->AsString(0, 15);
    out["distributor_note"] = head->AsString(0, 16);
    out["rep_note"] = head->AsString(0, 17);
    out["currency"] = head->AsString(0, 18);
    out["exchange_rate"] = head->AsDouble(0, 19);
    return true;
}

} // namespace

// An unknown order writes nothing. An order with no lines still gets an entry, with an empty lines
// array and zero totals.
void FeedOrder(soci::session& sql, std::int64_t order, const std::string& at) {
    Json body;
    std::int64_t account = 0;
    if (!OrderHead(sql, order, body, account)) {
        return;
    }
    auto lines = QueryPacket(sql, std::string(kLineSelect) + "WHERE l.order_id = :o ORDER BY l.line_no",
                             Params().Add("o", order), LineColumns());
    Json list = Json::array();
    double net = 0, tax = 0;
    for (size_t r = 0; r < lines->RowCount(); ++r) {
        Json line = LineJson(*lines, r);
        // Each running total is rounded by IkiHaneYuvarla after every addition. The totals are
        // therefore sums of rounded steps, not one rounding of the raw sum.
        net = IkiHaneYuvarla(net + line["net_amount"].get<double>());
        tax = IkiHaneYuvarla(tax + line["tax_amount"].get<double>());
        list.push_back(std::move(line));
    }
    body["net_total"] = net;
    body["tax_total"] = tax;
    // The total is rounded again from the two rounded totals, so it always equals net_total plus
    // tax_total as written.
    body["total"] = IkiHaneYuvarla(net + tax);
    body["lines"] = std::move(list);
    Append(sql, kFeedOrder, account, at, body);
}

void FeedOrderLineChange(soci::session& sql, std::int64_t line, const std::string& action,
                         const Caller& caller, const std::string& at) {
    auto lines = QueryPacket(sql, std::string(kLineSelect) + "WHERE l.id = :l", Params().Add("l", line),
                             LineColumns());
    // A line id with no row gives no entry at all.
    if (lines->RowCount() == 0) {
        return;
    }
    // The line packet does not carry order_id, so the order comes from a second query on the same
    // line id.
    std::int64_t order =
        QueryInt(sql, "SELECT order_id FROM order_lines WHERE id = :l", Params().Add("l", line));
    Json body;
    std::int64_t account = 0;
    if (!OrderHead(sql, order, body, account)) {
        return;
    }
    Json change;
    // Of the head that OrderHead fills, only the order number and the account code go into the
    // change entry; the account id is still used for the row.
    change["order"] = body["order"];
    change["account"] = body["account"];
    change["action"] = action;
    change["changed_by"] = caller.userName;
    change["changed_by_rep"] = caller.IsRep();
    // Only row 0 of the query by id is used.
    change["line"] = LineJson(*lines, 0);
    Append(sql, kFeedOrderLineChange, account, at, change);
}

void FeedCardPayment(soci::session& sql, std::int64_t payment, const std::string& at) {
    auto p = QueryPacket(
        sql,
        "SELECT p.id, p.account_id, a.code, a.name, p.paid_at, p.amount, p.installments, p.card_mask, "
        "p.card_holder, p.bank, p.auth_code, p.reference, p.status, COALESCE(p.collection_id, 0) "
        "FROM card_payments p JOIN accounts a ON a.id = p.account_id WHERE p.id = :p",
        Params().Add("p", payment),
        {{"id", F::LargeInt},
         {"account", F::LargeInt},
         {"acode", F::String},
         {"aname", F::String},
         {"at", F::String},
         {"amount", F::Float},
         {"inst", F::Integer},
         {"mask", F::String},
         {"holder", F::String},
         {"bank", F::String},
         {"auth", F::String},
         {"ref", F::String},
         {"status", F::String},
         {"collection", F::LargeInt}});
    if (p->RowCount() == 0) {
        return;
    }
    Json body;
    // The payment's own id is published as the receipt number.
    body["receipt"] = p->AsInt(0, 0);
    body["account"] = p->AsString(0, 2);
    body["account_name"] = p->AsString(0, 3);
    body["paid_at"] = p->AsString(0, 4);
    body["amount"] = p->AsDouble(0, 5);
    body["installments"] = p->AsInt(0, 6);
    body["card_mask"] = p->AsString(0, 7);
    body["card_holder"] = p->AsString(0, 8);
    body["bank"] = p->AsString(0, 9);
    body["auth_code"] = p->AsString(0, 10);
    body["reference"] = p->AsString(0, 11);
    body["status"] = p->AsString(0, 12);
    // Column 1, the account id, goes into the feed row. The body keeps only the account code and
    // name.
    Append(sql, kFeedCardPayment, p->AsInt(0, 1), at, body);
}

void FeedAccountRequest(soci::session& sql, std::int64_t outboxEntry, const std::string& at) {
    auto e = QueryPacket(sql, "SELECT id, kind, computer_id, subject, fields FROM outbox WHERE id = :e",
                         Params().Add("e", outboxEntry),
                         {{"id", F::LargeInt},
                          {"kind", F::String},
                          {"computer", F::String},
                          {"subject", F::String},
                          {"fields", F::String}});
    if (e->RowCount() == 0) {
        return;
    }
    // Parsing with exceptions off turns malformed text into a discarded value. That value is not
    // an object, so the check below replaces it with an empty object, as it does a valid array or
    // scalar.
    Json fields = Json::parse(e->StringView(0, 4), nullptr, false);
    if (!fields.is_object()) {
        fields = Json::object();
    }
    // A wanted password is kept only as its hash, and even that stays on the server: the ERP
    // learns that a password was asked for.
    if (fields.contains("sifre")) {
        // asked is true only for a non-empty string. In every case the sifre key is removed and
        // sifre_istendi is put in its place, so its value never reaches the feed row.
        bool asked = fields["sifre"].is_string() && !fields["sifre"].get<std::string>().empty();
        fields.erase("sifre");
        fields["sifre_istendi"] = asked;
    }
    std::int64_t account = 0;
    // account stays 0 unless kullanici_no is a JSON integer. A number written as a string or as a
    // float is not looked up.
    if (fields.contains("kullanici_no") && fields["kullanici_no"].is_number_integer()) {
        account = QueryInt(sql, "SELECT COALESCE(account_id, 0) FROM users WHERE id = :u",
                           Params().Add("u", fields["kullanici_no"].get<std::int64_t>()));
    }
    Json body;
    body["request"] = e->AsInt(0, 0);
    body["request_kind"] = e->AsString(0, 1);
    body["computer"] = e->AsString(0, 2);
    body["subject"] = e->AsString(0, 3);
    body["fields"] = std::move(fields);
    Append(sql, kFeedAccountRequest, account, at, body);
}

std::vector<FeedEntry> ReadFeed(Store& store, int limit) {
    // A limit of 0 or less reads one entry. Anything above kFeedReadLimit reads kFeedReadLimit
    // entries.
    limit = std::clamp(limit, 1, kFeedReadLimit);
    Store::Lease lease = store.Acquire();
    // Ordering by id gives the oldest unacknowledged entries first. A repeated read without an
    // acknowledgement returns the same entries again.
    auto rows =
        QueryPacket(lease.Session(),
                    "SELECT id, kind, created_at, body FROM exchange_feed WHERE acked_at IS NULL "
                    "ORDER BY id LIMIT :n",
                    Params().Add("n", limit),
                    {{"id", F::LargeInt}, {"kind", F::String}, {"at", F::String}, {"body", F::String}});
    std::vector<FeedEntry> out;
    out.reserve(rows->RowCount());
    for (size_t r = 0; r < rows->RowCount(); ++r) {
        FeedEntry e{rows->AsInt(r, 0), rows->AsString(r, 1), rows->AsString(r, 2), {}};
        // The entry's own fields follow its number, kind and time in one flat object.
        std::string_view body = rows->StringView(r, 3);
        Json head{{"id", e.id}, {"kind", e.kind}, {"at", e.at}};
        e.json = Dump(head);
        // When the body is a non-empty object, the head's closing brace becomes a comma and the
        // body follows without its opening brace. For example, {"id":7,"kind":"order","at":"x"}
        // and {"order":3} give {"id":7,"kind":"order","at":"x","order":3}. A body of {} (size 2),
        // or one not starting with a brace, leaves the head alone.
        if (body.size() > 2 && body.front() == '{') {
            e.json.pop_back();
            e.json += ',';
            e.json.append(body.substr(1));
        }
        out.push_back(std::move(e));
    }
    return out;
}

// Each entry's json is inserted as it stands, so it must already be a complete object, as ReadFeed
// makes it. An empty vector gives {"entries":[]}.
std::string FeedJson(const std::vector<FeedEntry>& entries) {
    std::string out = "{\"entries\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += entries[i].json;
    }
    out += "]}";
    return out;
}

std::int64_t AcknowledgeFeed(Store& store, const std::vector<std::int64_t>& ids, const std::string& by,
                             const std::string& at) {
    std::int64_t acknowledged = 0;
    // In batches, so that a large acknowledgement is one transaction of a few statements.
    constexpr size_t kBatch = 500;
    // All the batches run inside one store.Write callback, so the whole acknowledgement is written
    // or failed together.
    store.Write([&](soci::session& sql) {
        for (size_t from = 0; from < ids.size(); from += kBatch) {
            std::string list;
            // The batches of 1200 ids cover indexes 0–499, 500–999 and 1000–1199.
            for (size_t i = from; i < std::min(ids.size(), from + kBatch); ++i) {
                list += (i > from ? "," : "") + std::to_string(ids[i]);
            }
            // Each batch's ids are bound as one comma-joined text to :ids, and the SQL for the
            // list comes from store.IdListSql. acked_at IS NULL leaves earlier acknowledgements,
            // with their acked_by, untouched and out of the count. The count adds up what Execute
            // returns for each batch.
            acknowledged +=
                Execute(sql,
                        "UPDATE exchange_feed SET acked_at = :at, acked_by = :by WHERE acked_at IS "
                        "NULL AND id IN (" +
                            store.IdListSql(":ids") + ")",
                        Params().Add("at", at).Add("by", by).Add("ids", list));
        }
    });
    return acknowledged;
}

FeedBacklog ReadFeedBacklog(Store& store) {
    Store::Lease lease = store.Acquire();
    FeedBacklog out;
    out.count =
        QueryInt(lease.Session(), "SELECT COUNT(*) FROM exchange_feed WHERE acked_at IS NULL", Params());
    // The oldest time is taken from the row with the lowest unacknowledged id, not from the
    // smallest created_at.
    out.oldestAt = QueryText(
        lease.Session(), "SELECT created_at FROM exchange_feed WHERE acked_at IS NULL ORDER BY id LIMIT 1",
        Params());
    return out;
}
