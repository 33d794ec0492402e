/*
 * Opens the store, registers every service and holds the queries that several subjects share.
 * RegisterServices builds one ServiceContext and hands it to every subject registrar, after first
 * filling each catalogue method with a placeholder that throws. VisibleAccountCondition turns the
 * caller into an SQL condition plus its bound value, which queries splice into their WHERE
 * clauses. OrderLinesPacket and OrdersPacket each run SQL over a condition the caller supplies and
 * recompute money figures with LineFiguresOf. They write rows into packets whose column layout is
 * fixed here. ExpectedClientVersion reads one setting and falls back on bad text.
 */
#include "server/services/services.h"

#include "remote/catalogue.h"
#include "server/services/context.h"
#include "server/services/pricing.h"

#include "common/dates.h"
#include "common/numbers.h"

#include <cmath>
#include <map>

namespace {

// Column order here is the write order in OrderLinesPacket, which advances one counter per column;
// inserting or moving a column here without the matching Set call there shifts every later value
// into the wrong column.
std::vector<ColumnDef> OrderLineColumns() {
    using F = FieldType;
    return {{"SIRANO", F::Integer},
            {"SIPARISNO", F::Integer},
            {"VERILISTARIHI", F::DateTime},
            {"CARINO", F::Integer},
            {"TARIH", F::Date},
            {"AKTAR", F::Integer},
            {"STOKNO", F::Integer},
            {"BARKOD", F::String, 50},
            {"FINISHKOD", F::String, 50},
            {"OEMNO", F::String, 50},
            {"STOKADI", F::String, 100},
            {"MIKTAR", F::Float},
            {"BIRIMFIYAT", F::Float},
            {"ILKFIYAT", F::Float},
            {"TUTAR", F::Float},
            {"INDIRIMYAZI", F::String, 30},
            {"INDIRIMORANI1", F::Float},
            {"INDIRIMORANI2", F::Float},
            {"INDIRIMORANI3", F::Float},
            {"INDIRIMORANI4", F::Float},
            {"INDIRIMTUTAR", F::Float},
            {"NETBIRIMFIYAT", F::Float},
            {"KDV", F::Float},
            {"VERGITUTARI", F::Float},
            {"NETTUTAR", F::Float},
            {"KDVLITUTAR", F::Float},
            {"KUR", F::String, 5},
            {"KURTL", F::Float},
            {"VERENIDNO", F::Integer},
            {"SAAT", F::String, 8},
            {"TESLIMID", F::Integer},
            {"KARGOID", F::Integer},
            {"ACIKLAMA", F::String, 250},
            {"IDNO", F::Integer},
            {"VERENSIRANO", F::Integer},
            {"VEREN", F::String, 50},
            {"CARIKOD", F::String, 25},
            {"CARIADI", F::String, 100},
            {"OEM1", F::String, 50},
            {"OEM2", F::String, 50},
            {"OEM3", F::String, 50},
            {"OEM4", F::String, 50},
            {"STOK_STOKNO", F::Integer},
            {"URETICIKODU", F::String, 50},
            {"DIGERADI", F::String, 100},
            {"DPKOD", F::String, 25},
            {"MARKA", F::String, 50},
            {"MODEL", F::String, 50},
            {"ANAGRUP", F::String, 50},
            {"OZELKOD", F::String, 50},
            {"PKOD", F::String, 25},
            {"TESLIM", F::String, 50},
            {"KARGO", F::String, 50},
            {"STOKHAR_NO", F::Integer},
            {"TESLIMEDILEN", F::Float},
            {"KALAN", F::Float},
            {"ELDEKI", F::Float},
            {"DURUM", F::Integer},
            {"ALINANSIPARIS", F::Float},
            {"VERILENSIPARIS", F::Float}};
}

} // namespace

std::shared_ptr<Store> OpenStore(const std::string& dbUrl) {
    std::shared_ptr<Store> store = Store::Open(dbUrl);
    // Migrate runs before the store is handed out, so every service registered afterwards sees the
    // current schema.
    store->Migrate();
    return store;
}

void RegisterServices(Registry& registry, std::shared_ptr<Store> store, const ServiceConfig& config) {
    auto ctx = std::make_shared<ServiceContext>();
    ctx->store = std::move(store);
    ctx->config = config;
    // A cap of zero or below is replaced by the default-constructed value, so a missing or
    // negative setting never reaches the search queries.
    if (ctx->config.searchRowCap <= 0) {
        ctx->config.searchRowCap = ServiceConfig{}.searchRowCap;
    }
    // Every catalogue method first answers "not available yet"; the subjects below replace
    // the ones they serve.
    for (const MethodSpec& m : AllMethods()) {
        // The text is built once per method and captured by value, so each placeholder owns its
        // message after the loop ends.
        std::string text = std::string(m.name) + " is not available yet";
        registry.Add(m.name, [text](const std::vector<Value>&) -> std::vector<Value> {
            throw NotAvailableError(text);
        });
    }
    // Every registrar gets the same ctx, so all subjects share one store and one copy of the
    // adjusted config; these calls must follow the placeholder loop, which they override.
    RegisterLogin(registry, ctx);
    RegisterCatalogue(registry, ctx);
    RegisterBasket(registry, ctx);
    RegisterOrders(registry, ctx);
    RegisterNotices(registry, ctx);
    RegisterHistory(registry, ctx);
    RegisterStatement(registry, ctx);
    RegisterBackOrders(registry, ctx);
    RegisterSalesDesk(registry, ctx);
    RegisterRequests(registry, ctx);
    RegisterQuickOrder(registry, ctx);
}

// Returns an SQL fragment and adds its parameter to params, so the caller must run the query with
// that same params. A rep is checked first: a caller that is both rep and dealer sees the rep's
// accounts. A caller that is neither gets "1 = 0", which matches no row and adds no parameter. The
// names vrep and vacc must not be reused by the caller's own parameters.
std::string VisibleAccountCondition(const Caller& caller, const std::string& column, Params& params) {
    if (caller.IsRep()) {
        params.Add("vrep", caller.repId);
        return column + " IN (SELECT account_id FROM rep_accounts WHERE rep_id = :vrep)";
    }
    if (caller.IsDealer()) {
        params.Add("vacc", caller.accountId);
        return column + " = :vacc";
    }
    return "1 = 0";
}

// where is spliced after the joins, so it may name any of the aliases l, o, s, a, u, dt, ct, w1 or
// w2, with params binding its placeholders.
PacketPtr OrderLinesPacket(soci::session& sql, const std::string& where, Params params) {
    using F = FieldType;
    // The raw column indices read below follow this SELECT list; adding a column shifts them all.
    // Column 42 adds the levels of warehouses 1 and 2, 43 takes the status of warehouse 1 only, 44
    // sums the open remaining quantity of every order line for the stock, and 45 sums incoming
    // stock not yet received.
    auto raw = QueryPacket(
        sql,
        "SELECT l.id, l.order_id, o.ordered_at, o.account_id, l.stock_id, s.code, s.finish_code, s.oem_no, "
        "s.name, "
        "l.quantity, l.unit_price, l.first_price, l.rate1, l.rate2, l.rate3, l.rate4, l.tax_rate, "
        "o.currency, "
        "o.exchange_rate, COALESCE(l.added_by, 0), l.note, COALESCE(u.user_name, ''), a.code, a.name, "
        "s.oem1, "
        "s.oem2, s.oem3, s.oem4, s.producer_code, s.other_name, s.dp_code, s.brand, s.model, s.main_group, "
        "s.special_code, s.p_code, COALESCE(dt.name, ''), COALESCE(ct.name, ''), "
        "COALESCE(o.delivery_type_id, 0), "
        "COALESCE(o.cargo_type_id, 0), l.delivered, l.remaining, "
        "COALESCE(w1.quantity, 0) + COALESCE(w2.quantity, 0), COALESCE(w1.status, 0), "
        "(SELECT COALESCE(SUM(x.remaining), 0) FROM order_lines x WHERE x.stock_id = l.stock_id AND "
        "x.remaining > 0), "
        "(SELECT COALESCE(SUM(g.quantity), 0) FROM incoming_stock g WHERE g.stock_id = l.stock_id AND "
        "g.received = 0) "
        "FROM order_lines l JOIN orders o ON o.id = l.order_id JOIN stock_items s ON s.id = l.stock_id "
        "JOIN accounts a ON a.id = o.account_id LEFT JOIN users u ON u.id = l.added_by "
        "LEFT JOIN delivery_types dt ON dt.id = o.delivery_type_id "
        "LEFT JOIN cargo_types ct ON ct.id = o.cargo_type_id "
        "LEFT JOIN stock_levels w1 ON w1.stock_id = s.id AND w1.warehouse = 1 "
        "LEFT JOIN stock_levels w2 ON w2.stock_id = s.id AND w2.warehouse = 2 WHERE " +
            where + " ORDER BY o.ordered_at, o.id, l.line_no",
        std::move(params),
        {{"id", F::Integer},      {"order", F::Integer},   {"at", F::String},      {"account", F::Integer},
         {"stock", F::Integer},   {"code", F::String},     {"finish", F::String},  {"oemno", F::String},
         {"name", F::String},     {"qty", F::Float},       {"price", F::Float},    {"first", F::Float},
         {"r1", F::Float},        {"r2", F::Float},        {"r3", F::Float},       {"r4", F::Float},
         {"tax", F::Float},       {"cur", F::String},      {"rate", F::Float},     {"by", F::Integer},
         {"note", F::String},     {"user", F::String},     {"acode", F::String},   {"aname", F::String},
         {"oem1", F::String},     {"oem2", F::String},     {"oem3", F::String},    {"oem4", F::String},
         {"producer", F::String}, {"other", F::String},    {"dp", F::String},      {"brand", F::String},
         {"model", F::String},    {"group", F::String},    {"special", F::String}, {"p", F::String},
         {"dname", F::String},    {"cname", F::String},    {"did", F::Integer},    {"cid", F::Integer},
         {"delivered", F::Float}, {"remaining", F::Float}, {"onhand", F::Float},   {"status", F::Integer},
         {"taken", F::Float},     {"given", F::Float}});

    // Each raw row becomes one output row, written left to right through the counter c in the
    // order of OrderLineColumns.
    auto out = std::make_shared<DataPacket>(OrderLineColumns());
    for (size_t r = 0; r < raw->RowCount(); ++r) {
        auto text = [&](size_t col) { return raw->StringView(r, col); };
        DiscountRates rates;
        // Raw columns 12 to 15 hold rate1 to rate4, matching rates.rates[0] to [3].
        for (size_t i = 0; i < 4; ++i) {
            rates.rates[i] = raw->AsDouble(r, 12 + i);
        }
        double qty = raw->AsDouble(r, 9), price = raw->AsDouble(r, 10), tax = raw->AsDouble(r, 16);
        // Gross, discount, net unit price, tax, net and tax-included amounts all come from this
        // one call, so the line figures agree with OrdersPacket, which uses the same function.
        LineFigures f = LineFiguresOf(price, qty, tax, rates);
        std::string at = raw->AsString(r, 2);
        double atDay = 0, atDate = 0;
        // The first 19 characters are parsed as date and time, the first 10 as date alone. A text
        // shorter than either yields a shorter substring, and a failed parse leaves that cell
        // unset.
        bool hasAt = ParseDateTimeText(at.substr(0, 19), atDay);
        bool hasDate = ParseDateText(at.substr(0, 10), atDate);
        std::int64_t id = raw->AsInt(r, 0), order = raw->AsInt(r, 1), stock = raw->AsInt(r, 4);

        size_t o = out->AppendRow();
        size_t c = 0;
        out->SetInt(o, c++, id);    // SIRANO
        out->SetInt(o, c++, order); // SIPARISNO
        if (hasAt) {
            out->SetDouble(o, c, atDay); // VERILISTARIHI
        }
        // c advances even when the cell was left unset, so later columns keep their place.
        ++c;
        out->SetInt(o, c++, raw->AsInt(r, 3)); // CARINO
        if (hasDate) {
            out->SetDouble(o, c, atDate); // TARIH
        }
        ++c;
        out->SetInt(o, c++, 1);           // AKTAR: ordered
        out->SetInt(o, c++, stock);       // STOKNO
        for (size_t i = 5; i <= 8; ++i) { // BARKOD, FINISHKOD, OEMNO, STOKADI
            out->SetString(o, c++, text(i));
        }
        out->SetDouble(o, c++, qty);                  // MIKTAR
        out->SetDouble(o, c++, price);                // BIRIMFIYAT
        out->SetDouble(o, c++, raw->AsDouble(r, 11)); // ILKFIYAT
        out->SetDouble(o, c++, f.gross);              // TUTAR
        out->SetString(o, c++, DiscountText(rates));  // INDIRIMYAZI
        for (double rate : rates.rates) {             // INDIRIMORANI1..4
            out->SetDouble(o, c++, rate);
        }
        out->SetDouble(o, c++, f.discount);                                         // INDIRIMTUTAR
        out->SetDouble(o, c++, f.netUnit);                                          // NETBIRIMFIYAT
        out->SetDouble(o, c++, tax);                                                // KDV
        out->SetDouble(o, c++, f.tax);                                              // VERGITUTARI
        out->SetDouble(o, c++, f.net);                                              // NETTUTAR
        out->SetDouble(o, c++, f.taxIncluded);                                      // KDVLITUTAR
        out->SetString(o, c++, text(17));                                           // KUR
        out->SetDouble(o, c++, raw->AsDouble(r, 18));                               // KURTL
        out->SetInt(o, c++, raw->AsInt(r, 19));                                     // VERENIDNO
        // Only a text of at least 19 characters gives a time: the 8 characters from position 11. A
        // shorter text gives an empty SAAT.
        out->SetString(o, c++, at.size() >= 19 ? at.substr(11, 8) : std::string()); // SAAT
        out->SetInt(o, c++, raw->AsInt(r, 38));                                     // TESLIMID
        out->SetInt(o, c++, raw->AsInt(r, 39));                                     // KARGOID
        out->SetString(o, c++, text(20));                                           // ACIKLAMA
        // IDNO repeats the order number, VERENSIRANO below repeats raw column 19 as VERENIDNO
        // does, and STOKHAR_NO repeats the line id.
        out->SetInt(o, c++, order);                                                 // IDNO
        out->SetInt(o, c++, raw->AsInt(r, 19));                                     // VERENSIRANO
        out->SetString(o, c++, text(21));                                           // VEREN
        out->SetString(o, c++, text(22));                                           // CARIKOD
        out->SetString(o, c++, text(23));                                           // CARIADI
        for (size_t i = 24; i <= 27; ++i) {                                         // OEM1..4
            out->SetString(o, c++, text(i));
        }
        out->SetInt(o, c++, stock);         // STOK_STOKNO
        for (size_t i = 28; i <= 35; ++i) { // URETICIKODU .. PKOD
            out->SetString(o, c++, text(i));
        }
        out->SetString(o, c++, text(36));             // TESLIM
        out->SetString(o, c++, text(37));             // KARGO
        out->SetInt(o, c++, id);                      // STOKHAR_NO
        out->SetDouble(o, c++, raw->AsDouble(r, 40)); // TESLIMEDILEN
        out->SetDouble(o, c++, raw->AsDouble(r, 41)); // KALAN
        out->SetDouble(o, c++, raw->AsDouble(r, 42)); // ELDEKI
        out->SetInt(o, c++, raw->AsInt(r, 43));       // DURUM
        out->SetDouble(o, c++, raw->AsDouble(r, 44)); // ALINANSIPARIS
        out->SetDouble(o, c++, raw->AsDouble(r, 45)); // VERILENSIPARIS
    }
    return out;
}

// The same where and params serve two queries. The first joins only l and o; the second joins o
// with a, r, st, dt, ct, cc and u. A condition naming any alias but o therefore fails in one of
// them. withRepName adds a leading SATICIADI column, writes IDNO as a float and TARIH as the day
// only, and sorts by rep name first.
PacketPtr OrdersPacket(soci::session& sql, const std::string& where, Params params, bool withRepName) {
    using F = FieldType;
    // The totals of every order from its lines, with the rounding of the line entry.
    struct Totals {
        double net = 0, tax = 0;
    };
    // Keyed by order id; line figures are summed unrounded and rounded once per order below.
    std::map<std::int64_t, Totals> totals;
    auto lines =
        QueryPacket(sql,
                    "SELECT l.order_id, l.unit_price, l.quantity, l.tax_rate, l.rate1, l.rate2, l.rate3, "
                    "l.rate4 FROM order_lines l JOIN orders o ON o.id = l.order_id WHERE " +
                        where,
                    params,
                    {{"o", F::LargeInt},
                     {"p", F::Float},
                     {"q", F::Float},
                     {"t", F::Float},
                     {"r1", F::Float},
                     {"r2", F::Float},
                     {"r3", F::Float},
                     {"r4", F::Float}});
    for (size_t r = 0; r < lines->RowCount(); ++r) {
        DiscountRates rates;
        for (size_t i = 0; i < 4; ++i) {
            rates.rates[i] = lines->AsDouble(r, 4 + i);
        }
        LineFigures f =
            LineFiguresOf(lines->AsDouble(r, 1), lines->AsDouble(r, 2), lines->AsDouble(r, 3), rates);
        // operator[] starts an order's totals at zero on its first line.
        Totals& t = totals[lines->AsInt(r, 0)];
        t.net += f.net;
        t.tax += f.tax;
    }

    auto raw = QueryPacket(
        sql,
        "SELECT COALESCE(r.name, ''), o.id, o.account_id, o.ordered_at, o.currency, o.exchange_rate, "
        "COALESCE(o.placed_by, 0), COALESCE(ct.name, ''), COALESCE(dt.name, ''), COALESCE(u.user_name, ''), "
        "a.code, a.name, COALESCE(st.name, ''), COALESCE(cc.name, ''), o.message, o.distributor_note "
        "FROM orders o JOIN accounts a ON a.id = o.account_id LEFT JOIN sales_reps r ON r.id = "
        "a.sales_rep_id "
        "LEFT JOIN order_statuses st ON st.id = o.status "
        "LEFT JOIN delivery_types dt ON dt.id = o.delivery_type_id "
        "LEFT JOIN cargo_types ct ON ct.id = o.cargo_type_id "
        "LEFT JOIN cargo_companies cc ON cc.id = o.cargo_company_id "
        "LEFT JOIN users u ON u.id = o.placed_by WHERE " +
            where + (withRepName ? " ORDER BY r.name, o.ordered_at, o.id" : " ORDER BY o.ordered_at, o.id"),
        std::move(params),
        {{"rep", F::String},
         {"id", F::LargeInt},
         {"acc", F::LargeInt},
         {"at", F::DateTime},
         {"cur", F::String},
         {"rate", F::Float},
         {"by", F::LargeInt},
         {"cargo", F::String},
         {"delivery", F::String},
         {"user", F::String},
         {"acode", F::String},
         {"aname", F::String},
         {"status", F::String},
         {"company", F::String},
         {"message", F::String},
         {"note", F::String}});

    std::vector<ColumnDef> columns;
    if (withRepName) {
        columns.push_back({"SATICIADI", F::String, 50});
    }
    std::vector<ColumnDef> rest{{"CARINO", F::Integer},
                                {"IDNO", withRepName ? F::Float : F::Integer},
                                // The report's TARIH is the day of the order.
                                {"TARIH", withRepName ? F::Date : F::DateTime},
                                {"KUR", F::String, 5},
                                {"KURTL", F::Float},
                                {"VERENIDNO", F::Integer},
                                {"KARGO", F::String, 50},
                                {"TESLIM", F::String, 50},
                                {"VEREN", F::String, 50},
                                {"CARIKOD", F::String, 25},
                                {"CARIADI", F::String, 100},
                                {"VERGI", F::Float},
                                {"NETTUTAR", F::Float},
                                {"TUTAR", F::Float},
                                {"DURUM", F::String, 100},
                                {"KARGOADI", F::String, 50},
                                {"VERENINNOTU", F::String, 4000},
                                {"ALANNOTU", F::String, 4000}};
    columns.insert(columns.end(), rest.begin(), rest.end());
    auto out = std::make_shared<DataPacket>(columns);
    for (size_t r = 0; r < raw->RowCount(); ++r) {
        std::int64_t id = raw->AsInt(r, 1);
        // An order with no lines finds no entry, so operator[] gives zero net and tax and the
        // order still appears with zero amounts.
        Totals t = totals[id];
        // Net and tax each pass through IkiHaneYuvarla once, after summing; TUTAR applies it again
        // to the sum of the two results.
        double net = IkiHaneYuvarla(t.net), tax = IkiHaneYuvarla(t.tax);
        size_t o = out->AppendRow();
        size_t c = 0;
        if (withRepName) {
            out->SetString(o, c++, raw->StringView(r, 0));
        }
        out->SetInt(o, c++, raw->AsInt(r, 2)); // CARINO
        if (withRepName) {
            out->SetDouble(o, c++, static_cast<double>(id)); // IDNO
        } else {
            out->SetInt(o, c++, id);
        }
        // A null ordered_at leaves TARIH unset; c still advances at the next step so KUR stays in
        // its column.
        if (!raw->IsNull(r, 3)) {
            const double at = raw->AsDouble(r, 3);
            // floor keeps only the whole part of the value, the day, for the Date column of the
            // report form.
            out->SetDouble(o, c, withRepName ? std::floor(at) : at); // TARIH
        }
        ++c;
        out->SetString(o, c++, raw->StringView(r, 4)); // KUR
        out->SetDouble(o, c++, raw->AsDouble(r, 5));   // KURTL
        out->SetInt(o, c++, raw->AsInt(r, 6));         // VERENIDNO
        for (size_t i = 7; i <= 11; ++i) {             // KARGO, TESLIM, VEREN, CARIKOD, CARIADI
            out->SetString(o, c++, raw->StringView(r, i));
        }
        out->SetDouble(o, c++, tax);                       // VERGI
        out->SetDouble(o, c++, net);                       // NETTUTAR
        out->SetDouble(o, c++, IkiHaneYuvarla(net + tax)); // TUTAR, tax included
        for (size_t i = 12; i <= 15; ++i) {                // DURUM, KARGOADI, VERENINNOTU, ALANNOTU
            out->SetString(o, c++, raw->StringView(r, i));
        }
    }
    return out;
}

// Only a setting whose whole text is a non-negative integer is used. For "12a" stoi stops after 2
// characters, so used differs from the size and the fallback is returned. An empty or non-numeric
// text throws invalid_argument, and a number too large throws out_of_range; both are caught and
// give the fallback. Leading blanks are skipped by stoi, so " 12" gives 12.
int ExpectedClientVersion(soci::session& sql, int fallback) {
    std::string text = QueryText(sql, "SELECT value FROM settings WHERE name = :n",
                                 Params().Add("n", kExpectedVersionSetting));
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        return used == text.size() && v >= 0 ? v : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}
