// Catalogue: stock search with the account's prices, pictures, new and campaign products.
#include "server/services/context.h"
#include "server/services/pricing.h"
#include "server/store/stocksearch.h"

#include "common/numbers.h"

namespace {

// Which list a packet serves: Search packets end at the IND columns, while New and Campaign
// packets also carry ESKIFIYAT and INDIRIM.
enum class StockList { Search, New, Campaign };

// The facts of each stock item that the lists show, in the order of RawColumns, for the items
// `from` names as `s` (their stock_items row, or rows that carry its columns) and ranks by `rank`.
// PostgreSQL reads the stock figures from the one row of stock_figures each part has; SQLite
// from the stock tables themselves.
std::string StockSelect(Dialect dialect, const std::string& from, const std::string& rank) {
    // The output columns are id, the item columns of SearchItemColumns, the two warehouse
    // statuses, the on-hand quantity, the campaign price and flag, a 0/1 for whether a picture
    // exists, the remaining quantity of order lines whose order status is not 8, and the incoming
    // quantity. RawColumns must list them in this same order. A campaign joins only when today
    // lies inside its optional start and end dates. Both bounds are bound to the same date through
    // :today_ and :today_end. The ORDER BY falls back on s.code, so rows of equal rank come out in
    // a fixed order.
    const bool pg = dialect == Dialect::Postgresql;
    return "SELECT s.id" + SearchItemColumns("s") +
           (pg ? ", COALESCE(f.status1, 0), COALESCE(f.status2, 0), COALESCE(f.on_hand, 0), "
               : ", COALESCE(w1.status, 0), COALESCE(w2.status, 0), "
                 "COALESCE(w1.quantity, 0) + COALESCE(w2.quantity, 0), ") +
           "c.price, COALESCE(c.flag, 0), "
           "CASE WHEN EXISTS (SELECT 1 FROM pictures p WHERE p.stock_id = s.id) THEN 1 ELSE 0 END, "
           "COALESCE((SELECT SUM(ol.remaining) FROM order_lines ol JOIN orders o ON o.id = ol.order_id "
           "WHERE ol.stock_id = s.id AND ol.remaining > 0 AND o.status <> 8), 0), " +
           (pg ? "COALESCE(f.incoming, 0) "
               : "COALESCE((SELECT SUM(i.quantity) FROM incoming_stock i WHERE i.stock_id = s.id AND "
                 "i.received = 0), 0) ") +
           "FROM " + from +
           (pg ? " LEFT JOIN stock_figures f ON f.stock_id = s.id "
               : " LEFT JOIN stock_levels w1 ON w1.stock_id = s.id AND w1.warehouse = 1 "
                 "LEFT JOIN stock_levels w2 ON w2.stock_id = s.id AND w2.warehouse = 2 ") +
           "LEFT JOIN campaigns c ON c.stock_id = s.id AND (c.starts_on IS NULL OR c.starts_on <= :today_) "
           "AND (c.ends_on IS NULL OR c.ends_on >= :today_end) "
           "ORDER BY " +
           rank + ", s.code";
}

// The fixed part of a list's select in each dialect, built once.
const std::string& FixedSelect(Dialect dialect, bool search) {
    // The four selects are built on the first call and kept for the process. The first index is
    // the dialect and the second is search or list. A search's hits carry the item columns, so
    // they stand in as s themselves. A list's hits hold only id and rnk and must join stock_items.
    // For example, a PostgreSQL search takes selects[1][1].
    static const std::string selects[2][2] = {
        {StockSelect(Dialect::Sqlite, "hits h JOIN stock_items s ON s.id = h.id", "h.rnk"),
         StockSelect(Dialect::Sqlite, "hits s", "s.rnk")},
        {StockSelect(Dialect::Postgresql, "hits h JOIN stock_items s ON s.id = h.id", "h.rnk"),
         StockSelect(Dialect::Postgresql, "hits s", "s.rnk")}};
    return selects[dialect == Dialect::Postgresql ? 1 : 0][search ? 1 : 0];
}

// A list of items named by a select of (id, rnk).
std::string ListSelect(Dialect dialect, const std::string& hits) {
    // `hits` must yield columns named id and rnk, because the fixed select joins on h.id and
    // orders by h.rnk.
    return "WITH hits AS (" + hits + ") " + FixedSelect(dialect, false);
}

// A search's rows, which carry the items' columns themselves.
std::string SearchSelect(Dialect dialect, const std::string& search) {
    // Unlike a list, `search` must yield rnk and every stock_items column the fixed select reads
    // through s.
    return "WITH hits AS (" + search + ") " + FixedSelect(dialect, true);
}

// PricedRows reads these by position. For example, 19 is the tax rate, 20 the list price, 22 and
// 23 the warehouse statuses, 25 the campaign price and 26 the flag. Inserting a column shifts
// every later index there too.
std::vector<ColumnDef> RawColumns() {
    using F = FieldType;
    return {
        {"id", F::Integer},      {"code", F::String},   {"barcode_no", F::Integer}, {"name", F::String},
        {"other", F::String},    {"brand", F::String},  {"model", F::String},       {"finish", F::String},
        {"producer", F::String}, {"oem1", F::String},   {"oem2", F::String},        {"oem3", F::String},
        {"oem4", F::String},     {"oemno", F::String},  {"unit", F::String},        {"group", F::String},
        {"special", F::String},  {"dp", F::String},     {"p", F::String},           {"tax", F::Float},
        {"list", F::Float},      {"new", F::Integer},   {"w1", F::Integer},         {"w2", F::Integer},
        {"onhand", F::Float},    {"camp", F::Float},    {"flag", F::Integer},       {"picture", F::Integer},
        {"received", F::Float},  {"incoming", F::Float}};
}

// PricedRows fills these strictly left to right with a running column counter, so the order here
// and the order of its Set calls must match one for one.
std::vector<ColumnDef> StockColumns(StockList kind) {
    using F = FieldType;
    std::vector<ColumnDef> cols = {{"DURUM", F::Integer},
                                   {"DEPO2", F::String, 3},
                                   {"OEM1", F::String, 50},
                                   {"OEM2", F::String, 50},
                                   {"OEM3", F::String, 50},
                                   {"BARKOD", F::String, 50},
                                   {"ADI", F::String, 100},
                                   {"OEM4", F::String, 50},
                                   {"STOK_STOKNO", F::Integer},
                                   {"FINISHKOD", F::String, 50},
                                   {"URETICIKODU", F::String, 50},
                                   {"RESIM", F::Integer},
                                   {"BARKOD_BARKODNO", F::Integer},
                                   {"DIGERADI", F::String, 100},
                                   {"DPKOD", F::String, 25},
                                   {"OEMNO", F::String, 50},
                                   {"BIRIM", F::String, 10},
                                   {"MARKA", F::String, 50},
                                   {"MODEL", F::String, 50},
                                   {"ANAGRUP", F::String, 50},
                                   {"OZELKOD", F::String, 50},
                                   {"KALAN", F::Float},
                                   {"PKOD", F::String, 25},
                                   {"KDV", F::Float},
                                   {"ALINANSIPARIS", F::Float},
                                   {"VERILENSIPARIS", F::Float},
                                   {"LISTEFIYAT1", F::Float},
                                   {"KAMPFIYAT", F::Float},
                                   {"FIYAT", F::Float},
                                   {"Y", F::Integer},
                                   {"K", F::Integer},
                                   {"INDIRIMYAZI", F::String, 30},
                                   {"NETFIYAT", F::Float},
                                   {"KDVDAHIL", F::Float},
                                   {"IND1", F::Float},
                                   {"IND2", F::Float},
                                   {"IND3", F::Float},
                                   {"IND4", F::Float}};
    // These two go last, after IND4, matching the final block PricedRows writes only for
    // non-search lists.
    if (kind != StockList::Search) {
        cols.push_back({"ESKIFIYAT", F::Float});
        cols.push_back({"INDIRIM", F::Float});
    }
    return cols;
}

// The day the lists' campaign prices are for, as the parameters their selects name.
Params& AddToday(const ServiceContext& ctx, Params& params) {
    // Today is read once, so both bounds see one date even if the call runs across midnight.
    std::string today = ctx.Today();
    return params.Add("today_", today).Add("today_end", today);
}

// The rows of stock items as the lists' selects answer them (RawColumns) with the prices of one
// account. `campaignsAllowed` false treats every item as an ordinary one.
PacketPtr PricedRows(const ServiceContext& ctx, soci::session& sql, const PacketPtr& raw,
                     std::int64_t accountId, bool campaignsAllowed, StockList kind) {
    // The account's discounts are loaded once for the whole packet. Each row then only picks the
    // rates for its brand and main group.
    AccountDiscounts discounts = AccountDiscounts::Cached(ctx.references, sql, accountId);

    auto out = std::make_shared<DataPacket>(StockColumns(kind));
    // Reserve sets aside room for one output row per raw row.
    out->Reserve(raw->RowCount());
    for (size_t r = 0; r < raw->RowCount(); ++r) {
        auto text = [&](size_t col) { return raw->StringView(r, col); };
        // A null campaign price means no campaign row joined for today. It is passed on as 0.
        double campaignPrice = raw->IsNull(r, 25) ? 0 : raw->AsDouble(r, 25);
        // With campaigns not allowed, the flag sent to PriceItem is always 0, whatever the
        // campaign row holds.
        int flag = campaignsAllowed ? static_cast<int>(raw->AsInt(r, 26)) : 0;
        std::string brand(text(5)), group(text(15));
        // PriceItem takes the list price (column 20), the campaign price, the flag, the tax rate
        // (column 19) and the rates for this brand and group. Every price column below comes from
        // its result.
        ItemPrice price = PriceItem(raw->AsDouble(r, 20), campaignPrice, flag, raw->AsDouble(r, 19),
                                    discounts.For(brand, group));
        size_t o = out->AppendRow();
        // c advances once per Set call, so a skipped or extra call shifts every later column of
        // the row.
        size_t c = 0;
        out->SetInt(o, c++, raw->AsInt(r, 22));                         // DURUM
        // Only a status of exactly 1 in warehouse 2 shows "VAR"; 0, the default when no stock row
        // exists, and any other value show "YOK".
        out->SetString(o, c++, raw->AsInt(r, 23) == 1 ? "VAR" : "YOK"); // DEPO2
        out->SetString(o, c++, text(9));                                // OEM1
        out->SetString(o, c++, text(10));                               // OEM2
        out->SetString(o, c++, text(11));                               // OEM3
        out->SetString(o, c++, text(1));                                // BARKOD
        out->SetString(o, c++, text(3));                                // ADI
        out->SetString(o, c++, text(12));                               // OEM4
        out->SetInt(o, c++, raw->AsInt(r, 0));                          // STOK_STOKNO
        out->SetString(o, c++, text(7));                                // FINISHKOD
        out->SetString(o, c++, text(8));                                // URETICIKODU
        out->SetInt(o, c++, raw->AsInt(r, 27));                         // RESIM
        out->SetInt(o, c++, raw->AsInt(r, 2));                          // BARKOD_BARKODNO
        out->SetString(o, c++, text(4));                                // DIGERADI
        out->SetString(o, c++, text(17));                               // DPKOD
        out->SetString(o, c++, text(13));                               // OEMNO
        out->SetString(o, c++, text(14));                               // BIRIM
        out->SetString(o, c++, text(5));                                // MARKA
        out->SetString(o, c++, text(6));                                // MODEL
        out->SetString(o, c++, text(15));                               // ANAGRUP
        out->SetString(o, c++, text(16));                               // OZELKOD
        out->SetDouble(o, c++, raw->AsDouble(r, 24));                   // KALAN
        out->SetString(o, c++, text(18));                               // PKOD
        out->SetDouble(o, c++, raw->AsDouble(r, 19));                   // KDV
        out->SetDouble(o, c++, raw->AsDouble(r, 28));                   // ALINANSIPARIS
        out->SetDouble(o, c++, raw->AsDouble(r, 29));                   // VERILENSIPARIS
        out->SetDouble(o, c++, price.listPrice);                        // LISTEFIYAT1
        out->SetDouble(o, c++, price.campaignPrice);                    // KAMPFIYAT
        out->SetDouble(o, c++, price.price);                            // FIYAT
        // The new-item flag is reduced to 0 or 1.
        out->SetInt(o, c++, raw->AsInt(r, 21) != 0 ? 1 : 0);            // Y
        out->SetInt(o, c++, price.campaignFlag);                        // K
        out->SetString(o, c++, price.discountText);                     // INDIRIMYAZI
        out->SetDouble(o, c++, price.netPrice);                         // NETFIYAT
        out->SetDouble(o, c++, price.taxIncluded);                      // KDVDAHIL
        // One column is written per entry of the rates. StockColumns provides four, IND1 to IND4,
        // so the count of rates has to stay four.
        for (double rate : price.discounts.rates) {                     // IND1..IND4
            out->SetDouble(o, c++, rate);
        }
        if (kind != StockList::Search) {
            out->SetDouble(o, c++, price.listPrice); // ESKIFIYAT
            // INDIRIM: how far below the list price the basket price is, in percent.
            double off = price.listPrice > 0 ? (1 - price.netPrice / price.listPrice) * 100 : 0;
            out->SetDouble(o, c++, IkiHaneYuvarla(off > 0 ? off : 0));
        }
    }
    return out;
}

// The rows of a list of stock items (`query`: a ListSelect) with the prices of one account.
PacketPtr StockRows(const ServiceContext& ctx, soci::session& sql, const std::string& query, Params params,
                    std::int64_t accountId, bool campaignsAllowed, StockList kind) {
    // `params` is the caller's copy, so the date parameters are added without touching anything
    // outside.
    AddToday(ctx, params);
    return PricedRows(ctx, sql, QueryPacket(sql, query, std::move(params), RawColumns()), accountId,
                      campaignsAllowed, kind);
}

std::vector<Value> StokAraGetir(const ServiceContext& ctx, const Caller& caller,
                                const std::vector<Value>& in) {
    // Argument 0 is the search text and argument 1 is the login record. Both throw BadRequestError
    // when missing or of the wrong type.
    const std::string& text = ArgString(in, 0);
    auto record = ArgLogin(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    // A dealer sees his own account's prices; a sales representative those of the account chosen
    // on the sales desk, when it is one of his, else the list prices.
    std::int64_t account = RecordAccount(sql, caller, *record);
    // A dealer's own account always wins over whatever account the record names.
    if (caller.IsDealer()) {
        account = caller.accountId;
    }
    // The search is built with the configured row cap, which limits how many hits reach pricing.
    StockSearchSql search = BuildStockSearch(ctx.store->GetDialect(), text, ctx.config.searchRowCap);
    // Every search of a shape runs the same statement: each session keeps its plan.
    auto raw = ctx.store->QueryKept(lease, SearchSelect(ctx.store->GetDialect(), search.sql),
                                    AddToday(ctx, search.params), RawColumns());
    // Search rows are priced without the ESKIFIYAT and INDIRIM columns.
    return {PricedRows(ctx, sql, raw, account, caller.CampaignsAllowed(), StockList::Search)};
}

std::vector<Value> ResimVer5(const ServiceContext& ctx, const Caller&, const std::vector<Value>& in) {
    // Argument 0 is the stock item whose picture is sent.
    std::int32_t stock = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    auto bytes = ctx.store->ReadBlob(lease.Session(), "SELECT bytes FROM pictures WHERE stock_id = ?", stock);
    // An item without a picture answers an empty stream, so the size sent is 0 rather than an
    // error.
    StreamBytes stream{bytes ? std::move(*bytes) : std::string()};
    // The answer is the byte count first, then the bytes as a stream.
    auto size = static_cast<std::int64_t>(stream.bytes.size());
    return {size, std::move(stream)};
}

std::vector<Value> YenilerVer2(const ServiceContext& ctx, const Caller& caller,
                               const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    // An account of 0 or less prices the list for no account. An account the caller may not act
    // for throws ForbiddenError instead of falling back.
    std::int64_t priced = CheckAccount(lease.Session(), caller, account) ? account : 0;
    // Every new item gets rank 0, so the list comes out ordered by stock code alone.
    return {StockRows(ctx, lease.Session(),
                      ListSelect(ctx.store->GetDialect(),
                                 "SELECT id, 0 AS rnk FROM stock_items WHERE is_new = 1 AND active = 1"),
                      Params(), priced, true, StockList::New)};
}

std::vector<Value> KampanyaliVer2(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    // Argument 1 is the customer type the client sends. It is checked alongside the caller's own
    // CampaignsAllowed.
    std::int32_t customerType = ArgInt(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    std::int64_t priced = CheckAccount(lease.Session(), caller, account) ? account : 0;
    // The empty packet still has the Campaign columns, so the client gets the same shape as a
    // filled answer.
    if (customerType == 4 || !caller.CampaignsAllowed()) {
        // Dealers of type 4 buy without campaigns (as the server knows the user).
        return {EmptyPacket(StockColumns(StockList::Campaign))};
    }
    // The hits are active items whose campaign covers today. The fixed select then joins the
    // campaign again through its own date parameters.
    std::string today = ctx.Today();
    return {StockRows(
        ctx, lease.Session(),
        ListSelect(
            ctx.store->GetDialect(),
            "SELECT c.stock_id AS id, 0 AS rnk FROM campaigns c JOIN stock_items si ON si.id = c.stock_id "
            "WHERE si.active = 1 AND (c.starts_on IS NULL OR c.starts_on <= :from_) "
            "AND (c.ends_on IS NULL OR c.ends_on >= :to_)"),
        Params().Add("from_", today).Add("to_", today), priced, true, StockList::Campaign)};
}

} // namespace

// This builds the same statement StokAraGetir runs, but the date is an argument rather than the
// server clock, so a repeated run keeps the same campaign prices.
StockQuery StokAraGetirQuery(Dialect dialect, const std::string& text, int cap, const std::string& today) {
    StockSearchSql search = BuildStockSearch(dialect, text, cap);
    search.params.Add("today_", today).Add("today_end", today);
    return {SearchSelect(dialect, search.sql), std::move(search.params)};
}

// The rows use the Search layout, so they carry no ESKIFIYAT or INDIRIM, whatever `hits` selects.
PacketPtr StockListRows(const ServiceContext& ctx, soci::session& sql, const std::string& hits, Params params,
                        std::int64_t accountId, bool campaignsAllowed) {
    return StockRows(ctx, sql, ListSelect(ctx.store->GetDialect(), hits), std::move(params), accountId,
                     campaignsAllowed, StockList::Search);
}

// Each of the four handlers is registered under its method name and runs only after AddService's
// session check.
void RegisterCatalogue(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("StokAraGetir", StokAraGetir);
    add("ResimVer5", ResimVer5);
    add("YenilerVer2", YenilerVer2);
    add("KampanyaliVer2", KampanyaliVer2);
}
