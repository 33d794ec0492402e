// Basket: the account's basket lines on the server, their ticks, changes and deletions.
#include "server/services/audit.h"
#include "server/services/basketlines.h"

#include "common/dates.h"

#include <cmath>

namespace {

// Column layout of the basket packet. SepetVer2 fills each row in exactly this order by a running
// column counter, and its empty answer uses the same layout. Adding, removing or moving a column
// here needs the same change in the fill loop, or every later value lands in the wrong column.
std::vector<ColumnDef> BasketColumns() {
    using F = FieldType;
    return {{"SIRANO", F::Integer},
            {"SEC", F::Integer},
            {"VERILISTARIHI", F::DateTime},
            {"SIPARISNO", F::Integer},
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
            {"KUR", F::String, 5},
            {"KURTL", F::Float},
            {"VERENIDNO", F::Integer},
            {"SAAT", F::String, 8},
            {"TESLIMID", F::Integer},
            {"KARGOID", F::Integer},
            {"ACIKLAMA", F::String, 250},
            {"IDNO", F::Integer},
            {"VERENSIRANO", F::Integer},
            {"KDVLITUTAR", F::Float},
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
            {"DURUM", F::Integer},
            {"KALAN", F::Float}};
}

// Answers the basket of the account in argument 0 as one packet. Amounts, discount and tax figures
// are computed here from the stored price, quantity, tax rate and four discount rates rather than
// read from the store.
std::vector<Value> SepetVer2(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    // A refused account still gets a packet with the full column layout but no rows, so the client
    // sees the same shape either way.
    if (!CheckAccount(lease.Session(), caller, account)) {
        return {EmptyPacket(BasketColumns())};
    }
    using F = FieldType;
    // Later code reads this result by position (0 to 35), so the SELECT list and the column list
    // below must stay in step. LEFT JOIN users keeps lines whose adding user is gone, with an
    // empty name and an adder of 0. DURUM comes from warehouse 1 only, while KALAN sums warehouses
    // 1 and 2 with a missing row counting as 0; for example, 5 in warehouse 1 and no row for
    // warehouse 2 gives 5.
    auto raw = QueryPacket(
        lease.Session(),
        "SELECT b.id, b.selected, b.added_at, b.account_id, b.stock_id, s.code, s.finish_code, s.oem_no, "
        "s.name, "
        "b.quantity, b.unit_price, b.rate1, b.rate2, b.rate3, b.rate4, b.tax_rate, b.currency, "
        "COALESCE(b.added_by, 0), b.note, COALESCE(u.user_name, ''), a.code, a.name, s.oem1, s.oem2, s.oem3, "
        "s.oem4, "
        "s.producer_code, s.other_name, s.dp_code, s.brand, s.model, s.main_group, s.special_code, s.p_code, "
        "COALESCE(w1.status, 0), COALESCE(w1.quantity, 0) + COALESCE(w2.quantity, 0) "
        "FROM basket_lines b JOIN stock_items s ON s.id = b.stock_id JOIN accounts a ON a.id = b.account_id "
        "LEFT JOIN users u ON u.id = b.added_by "
        "LEFT JOIN stock_levels w1 ON w1.stock_id = s.id AND w1.warehouse = 1 "
        "LEFT JOIN stock_levels w2 ON w2.stock_id = s.id AND w2.warehouse = 2 "
        "WHERE b.account_id = :a ORDER BY b.id",
        Params().Add("a", account),
        {{"id", F::Integer},     {"sel", F::Integer},  {"added", F::String},    {"account", F::Integer},
         {"stock", F::Integer},  {"code", F::String},  {"finish", F::String},   {"oemno", F::String},
         {"name", F::String},    {"qty", F::Float},    {"price", F::Float},     {"r1", F::Float},
         {"r2", F::Float},       {"r3", F::Float},     {"r4", F::Float},        {"tax", F::Float},
         {"cur", F::String},     {"by", F::Integer},   {"note", F::String},     {"user", F::String},
         {"acode", F::String},   {"aname", F::String}, {"oem1", F::String},     {"oem2", F::String},
         {"oem3", F::String},    {"oem4", F::String},  {"producer", F::String}, {"other", F::String},
         {"dp", F::String},      {"brand", F::String}, {"model", F::String},    {"group", F::String},
         {"special", F::String}, {"p", F::String},     {"status", F::Integer},  {"onhand", F::Float}});

    auto out = std::make_shared<DataPacket>(BasketColumns());
    for (size_t r = 0; r < raw->RowCount(); ++r) {
        auto text = [&](size_t col) { return raw->StringView(r, col); };
        DiscountRates rates;
        // Raw columns 11 to 14 are rate1 to rate4, in the same order as DiscountRates.
        for (size_t i = 0; i < 4; ++i) {
            rates.rates[i] = raw->AsDouble(r, 11 + i);
        }
        // Raw column 9 is quantity, 10 is unit price and 15 is the tax rate.
        double qty = raw->AsDouble(r, 9), price = raw->AsDouble(r, 10), tax = raw->AsDouble(r, 15);
        LineFigures f = LineFiguresOf(price, qty, tax, rates);
        // The added_at text gives three values: the first 19 characters as a date-time, the first
        // 10 as a date, and characters 11 to 18 as the time. The parsed values start at 0.
        std::string added = raw->AsString(r, 2);
        double addedDay = 0, addedDate = 0;
        ParseDateTimeText(added.substr(0, 19), addedDay);
        ParseDateText(added.substr(0, 10), addedDate);
        std::int64_t id = raw->AsInt(r, 0);

        // The counter c advances once per Set call, so the order of the calls below is the column
        // order of BasketColumns.
        size_t o = out->AppendRow();
        size_t c = 0;
        out->SetInt(o, c++, id);                     // SIRANO
        out->SetInt(o, c++, raw->AsInt(r, 1));       // SEC
        out->SetDouble(o, c++, addedDay);            // VERILISTARIHI
        out->SetInt(o, c++, 0);                      // SIPARISNO: not ordered yet
        out->SetInt(o, c++, raw->AsInt(r, 3));       // CARINO
        out->SetDouble(o, c++, addedDate);           // TARIH
        out->SetInt(o, c++, 0);                      // AKTAR
        out->SetInt(o, c++, raw->AsInt(r, 4));       // STOKNO
        out->SetString(o, c++, text(5));             // BARKOD
        out->SetString(o, c++, text(6));             // FINISHKOD
        out->SetString(o, c++, text(7));             // OEMNO
        out->SetString(o, c++, text(8));             // STOKADI
        out->SetDouble(o, c++, qty);                 // MIKTAR
        out->SetDouble(o, c++, price);               // BIRIMFIYAT
        out->SetDouble(o, c++, f.gross);             // TUTAR
        out->SetString(o, c++, DiscountText(rates)); // INDIRIMYAZI
        for (double rate : rates.rates) {            // INDIRIMORANI1..4
            out->SetDouble(o, c++, rate);
        }
        out->SetDouble(o, c++, f.discount);                                               // INDIRIMTUTAR
        out->SetDouble(o, c++, f.netUnit);                                                // NETBIRIMFIYAT
        out->SetDouble(o, c++, tax);                                                      // KDV
        out->SetDouble(o, c++, f.tax);                                                    // VERGITUTARI
        out->SetDouble(o, c++, f.net);                                                    // NETTUTAR
        out->SetString(o, c++, text(16));                                                 // KUR
        // The exchange factor is always written as 1.0, whatever currency text KUR carries.
        out->SetDouble(o, c++, 1.0);                                                      // KURTL
        // VERENIDNO and VERENSIRANO both carry the adding user's id, which is 0 when there is
        // none.
        out->SetInt(o, c++, raw->AsInt(r, 17));                                           // VERENIDNO
        // For text shaped like "YYYY-MM-DD HH:MM:SS" this takes "HH:MM:SS". The size check stops
        // substr(11) from throwing on shorter text.
        out->SetString(o, c++, added.size() >= 19 ? added.substr(11, 8) : std::string()); // SAAT
        out->SetInt(o, c++, 0);                                                           // TESLIMID
        out->SetInt(o, c++, 0);                                                           // KARGOID
        out->SetString(o, c++, text(18));                                                 // ACIKLAMA
        // IDNO repeats the basket line id that SIRANO already holds.
        out->SetInt(o, c++, id);                                                          // IDNO
        out->SetInt(o, c++, raw->AsInt(r, 17));                                           // VERENSIRANO
        out->SetDouble(o, c++, f.taxIncluded);                                            // KDVLITUTAR
        out->SetString(o, c++, text(19));                                                 // VEREN
        out->SetString(o, c++, text(20));                                                 // CARIKOD
        out->SetString(o, c++, text(21));                                                 // CARIADI
        for (size_t i = 22; i <= 25; ++i) {                                               // OEM1..4
            out->SetString(o, c++, text(i));
        }
        // STOK_STOKNO repeats the stock id of STOKNO.
        out->SetInt(o, c++, raw->AsInt(r, 4)); // STOK_STOKNO
        // Raw columns 26 to 33 are eight text columns copied in order.
        for (size_t i = 26; i <= 33; ++i) {    // URETICIKODU .. PKOD
            out->SetString(o, c++, text(i));
        }
        out->SetInt(o, c++, raw->AsInt(r, 34));       // DURUM
        out->SetDouble(o, c++, raw->AsDouble(r, 35)); // KALAN
    }
    return {PacketPtr(out)};
}

// Accepts a unit price from 0 up to kLargestUnitPrice inclusive, and four rates each from 0 to
// 100. Any NaN or infinity fails, and a price of 0 passes.
bool ValidPrice(double price, const DiscountRates& rates) {
    if (!std::isfinite(price) || price < 0 || price > kLargestUnitPrice) {
        return false;
    }
    for (double r : rates.rates) {
        if (!std::isfinite(r) || r < 0 || r > 100) {
            return false;
        }
    }
    return true;
}

// The line's price and discounts: a sales representative's own, checked; anyone else's from the
// price list. Returns false when the call's values are unusable.
bool LinePrice(const Caller& caller, const ServerPrice& list, double fiyat, const DiscountRates& callRates,
               double& price, DiscountRates& rates) {
    // Callers who may set prices use the call's own price and rates, and an invalid value refuses
    // the whole call rather than falling back to the list. Every other caller gets the list price
    // and discounts, and the call's price arguments are ignored.
    if (caller.MaySetPrices()) {
        if (!ValidPrice(fiyat, callRates)) {
            return false;
        }
        price = fiyat;
        rates = callRates;
    } else {
        price = list.price;
        rates = list.rates;
    }
    return true;
}

// Adds a stock item to the basket of the account in argument 1. Quantity is argument 5, price
// argument 7, and rates come from arguments 8, 11, 12 and 13. Answers 1 when a line was stored or
// merged and 0 otherwise.
std::vector<Value> SepetEkle2(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t account = ArgInt(in, 1);
    std::int32_t stock = ArgInt(in, 2);
    double quantity = ArgDouble(in, 5);
    double fiyat = ArgDouble(in, 7);
    DiscountRates callRates{{ArgDouble(in, 8), ArgDouble(in, 11), ArgDouble(in, 12), ArgDouble(in, 13)}};
    // A bad quantity answers 0 before any transaction or record check.
    if (!ValidQuantity(quantity)) {
        return {std::int32_t{0}};
    }
    std::int32_t result = 0;
    // The checks, the price lookup, the store and the audit all run in one write transaction.
    ctx.store->Write([&](soci::session& sql) {
        CheckRecord(caller, *record);
        if (!CheckAccount(sql, caller, account)) {
            return;
        }
        // The list price is read even for a caller who sets his own price, because the tax rate
        // and the found flag come from it. An unknown or inactive stock item leaves found false
        // and stores nothing.
        ServerPrice list = PriceFromList(ctx, sql, stock, account, caller.CampaignsAllowed());
        double price = 0;
        DiscountRates rates;
        if (!list.found || !LinePrice(caller, list, fiyat, callRates, price, rates)) {
            return;
        }
        // The before text is taken ahead of the store, so the representative's audit can hold both
        // the old and the new state of the line.
        std::string before = caller.IsRep() ? BasketLineText(sql, account, stock) : std::string();
        // This is false when a merge would pass the largest line quantity; result then stays 0.
        if (!StoreBasketLine(ctx, sql, caller, account, stock, quantity, price, rates, list.taxRate)) {
            return;
        }
        if (caller.IsRep()) {
            AuditRepChange(ctx, sql, caller, account,
                           {"basket-add", stock, 0, StockSubject(sql, stock), before,
                            BasketLineText(sql, account, stock)});
        }
        result = 1;
    });
    return {result};
}

// Changes quantity, price and rates of basket line argument 10 in the account of argument 1. It
// needs the caller to be allowed for that account and for the line's own account, and the line
// must belong to that account.
std::vector<Value> SepetGuncelle2(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t account = ArgInt(in, 1);
    double quantity = ArgDouble(in, 5);
    double fiyat = ArgDouble(in, 7);
    std::int32_t line = ArgInt(in, 10);
    DiscountRates callRates{{ArgDouble(in, 8), ArgDouble(in, 11), ArgDouble(in, 12), ArgDouble(in, 13)}};
    if (!ValidQuantity(quantity)) {
        return {std::int32_t{0}};
    }
    std::int32_t result = 0;
    ctx.store->Write([&](soci::session& sql) {
        CheckRecord(caller, *record);
        if (!CheckAccount(sql, caller, account) ||
            !CheckDocument(sql, caller, "SELECT account_id FROM basket_lines WHERE id = :id", line)) {
            return;
        }
        // The lookup is bound to both id and account, so a line of another account gives 0 and the
        // call answers 0.
        std::int64_t stock =
            QueryInt(sql, "SELECT stock_id FROM basket_lines WHERE id = :id AND account_id = :a",
                     Params().Add("id", line).Add("a", account));
        if (stock == 0) {
            return;
        }
        // For a caller who does not set prices, each update reprices the line from today's list
        // and campaigns, not only its quantity.
        ServerPrice list = PriceFromList(ctx, sql, stock, account, caller.CampaignsAllowed());
        double price = 0;
        DiscountRates rates;
        if (!list.found || !LinePrice(caller, list, fiyat, callRates, price, rates)) {
            return;
        }
        std::string before = caller.IsRep() ? BasketLineTextById(sql, line) : std::string();
        // Result is 1 when the UPDATE touched a row. changed_at moves to now, while added_at and
        // added_by stay as they were.
        result =
            Execute(
                sql,
                "UPDATE basket_lines SET quantity = :q, unit_price = :p, rate1 = :r1, rate2 = :r2, "
                "rate3 = :r3, rate4 = :r4, tax_rate = :t, changed_at = :n WHERE id = :id AND account_id = :a",
                Params()
                    .Add("q", quantity)
                    .Add("p", price)
                    .Add("r1", rates.rates[0])
                    .Add("r2", rates.rates[1])
                    .Add("r3", rates.rates[2])
                    .Add("r4", rates.rates[3])
                    .Add("t", list.taxRate)
                    .Add("n", ctx.Now())
                    .Add("id", line)
                    .Add("a", account)) > 0
                ? 1
                : 0;
        // Only a representative's change is audited, with the line text before and after.
        if (result == 1 && caller.IsRep()) {
            AuditRepChange(ctx, sql, caller, account,
                           {"basket-change", stock, line, StockSubject(sql, stock), before,
                            BasketLineTextById(sql, line)});
        }
    });
    return {result};
}

// Sets the tick of basket line argument 0 to argument 1. It answers no values at all, so the
// caller cannot tell whether the line was found or allowed.
std::vector<Value> SepetSecimGuncelle(const ServiceContext& ctx, const Caller& caller,
                                      const std::vector<Value>& in) {
    std::int32_t line = ArgInt(in, 0);
    std::int32_t mark = ArgInt(in, 1);
    // Any value other than 0 or 1 is refused with a BadRequestError before any transaction.
    if (mark != 0 && mark != 1) {
        throw BadRequestError("secim must be 0 or 1");
    }
    ctx.store->Write([&](soci::session& sql) {
        // The line's own account decides: a tick in another dealer's basket is refused.
        if (CheckDocument(sql, caller, "SELECT account_id FROM basket_lines WHERE id = :id", line)) {
            Execute(sql, "UPDATE basket_lines SET selected = :m WHERE id = :id",
                    Params().Add("m", mark).Add("id", line));
        }
    });
    return {};
}

// Writes one 'delete' row to basket_events with the caller's user id and the description clipped
// to 250 characters. A stock of 0 stands for a whole-basket clear.
void LogDeletion(const ServiceContext& ctx, soci::session& sql, std::int64_t account, std::int64_t stock,
                 const Caller& caller, const std::string& description) {
    Execute(sql,
            "INSERT INTO basket_events (account_id, stock_id, user_id, kind, description, happened_at) "
            "VALUES (:a, :s, :u, 'delete', :d, :t)",
            Params()
                .Add("a", account)
                .Add("s", stock)
                .Add("u", caller.userId)
                .Add("d", ClipText(description, 250))
                .Add("t", ctx.Now()));
}

// Deletes basket line argument 1 of the login record's account, with argument 2 as the reason kept
// in the deletion log.
std::vector<Value> SepetSatirSil(const ServiceContext& ctx, const Caller& caller,
                                 const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t line = ArgInt(in, 1);
    const std::string& description = ArgString(in, 2);
    std::int32_t result = 0;
    ctx.store->Write([&](soci::session& sql) {
        std::int64_t account = RecordAccount(sql, caller, *record);
        // RecordAccount answering 0 means no usable account, and nothing is deleted.
        if (account == 0 ||
            !CheckDocument(sql, caller, "SELECT account_id FROM basket_lines WHERE id = :id", line)) {
            return;
        }
        // This both finds the stock for the log and proves the line belongs to the record's
        // account; 0 ends the call with result 0.
        std::int64_t stock =
            QueryInt(sql, "SELECT stock_id FROM basket_lines WHERE id = :id AND account_id = :a",
                     Params().Add("id", line).Add("a", account));
        if (stock == 0) {
            return;
        }
        std::string before = caller.IsRep() ? BasketLineTextById(sql, line) : std::string();
        Execute(sql, "DELETE FROM basket_lines WHERE id = :id AND account_id = :a",
                Params().Add("id", line).Add("a", account));
        LogDeletion(ctx, sql, account, stock, caller, description);
        // Unlike add and change, this is called without an IsRep check. For a caller who is not a
        // representative the before text is empty.
        AuditRepChange(ctx, sql, caller, account,
                       {"basket-delete", stock, line, StockSubject(sql, stock), before, std::string()});
        // The DELETE count is not checked; the stock lookup in this same transaction has already
        // shown that the row exists.
        result = 1;
    });
    return {result};
}

// Empties the whole basket of the login record's account. A basket that is already empty answers 0
// and writes no log or audit.
std::vector<Value> SepetHepsiniSil(const ServiceContext& ctx, const Caller& caller,
                                   const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t result = 0;
    ctx.store->Write([&](soci::session& sql) {
        std::int64_t account = RecordAccount(sql, caller, *record);
        if (account == 0) {
            return;
        }
        long long lines =
            Execute(sql, "DELETE FROM basket_lines WHERE account_id = :a", Params().Add("a", account));
        if (lines > 0) {
            // One log row and one audit row cover the whole clear, with the count as the before
            // text; for example, 3 deleted lines give "3 lines".
            LogDeletion(ctx, sql, account, 0, caller, "all lines");
            AuditRepChange(
                ctx, sql, caller, account,
                {"basket-clear", 0, 0, std::string(), std::to_string(lines) + " lines", std::string()});
            result = 1;
        }
    });
    return {result};
}

} // namespace

// Accepts only whole numbers above 0 and up to kMaxBasketQuantity. For example, 0, 2.5, NaN or
// infinity are refused.
bool ValidQuantity(double q) {
    return std::isfinite(q) && q > 0 && q <= kMaxBasketQuantity && q == std::floor(q);
}

// Looks up the account's cached discounts and passes them on to the overload below.
ServerPrice PriceFromList(const ServiceContext& ctx, soci::session& sql, std::int64_t stock,
                          std::int64_t account, bool campaignsAllowed) {
    return PriceFromList(ctx, sql, stock, AccountDiscounts::Cached(ctx.references, sql, account),
                         campaignsAllowed);
}

// Prices an active stock item for today. A campaign joins only when today lies within its start
// and end days, and a missing start or end day leaves that side open.
ServerPrice PriceFromList(const ServiceContext& ctx, soci::session& sql, std::int64_t stock,
                          const AccountDiscounts& discounts, bool campaignsAllowed) {
    std::string today = ctx.Today();
    auto p = QueryPacket(
        sql,
        "SELECT s.tax_rate, s.list_price, s.brand, s.main_group, c.price, COALESCE(c.flag, 0) "
        "FROM stock_items s LEFT JOIN campaigns c ON c.stock_id = s.id "
        "AND (c.starts_on IS NULL OR c.starts_on <= :t1) AND (c.ends_on IS NULL OR c.ends_on >= :t2) "
        "WHERE s.id = :s AND s.active = 1",
        Params().Add("t1", today).Add("t2", today).Add("s", stock),
        {{"tax", FieldType::Float},
         {"list", FieldType::Float},
         {"brand", FieldType::String},
         {"group", FieldType::String},
         {"camp", FieldType::Float},
         {"flag", FieldType::Integer}});
    ServerPrice sp;
    // An unknown or inactive stock item answers found false with a price of 0.
    if (p->RowCount() == 0) {
        return sp;
    }
    sp.found = true;
    sp.taxRate = p->AsDouble(0, 0);
    // Only the first row is read. A missing campaign price counts as 0, the campaign flag counts
    // as 0 when campaigns are not allowed, and discounts are picked by the item's brand and main
    // group.
    ItemPrice price = PriceItem(p->AsDouble(0, 1), p->IsNull(0, 4) ? 0 : p->AsDouble(0, 4),
                                campaignsAllowed ? static_cast<int>(p->AsInt(0, 5)) : 0, sp.taxRate,
                                discounts.For(p->AsString(0, 2), p->AsString(0, 3)));
    sp.price = price.price;
    sp.rates = price.discounts;
    return sp;
}

// Inserts one line per account and stock pair, unticked, with the caller as adder. On a repeat,
// price, rates and tax are replaced by the new values, and added_by, added_at and selected are
// kept. For example, with 8 already in the line, adding 5 against a maximum of 10 gives 13, the
// WHERE fails, no row changes, and the answer is false.
bool StoreBasketLine(const ServiceContext& ctx, soci::session& sql, const Caller& caller,
                     std::int64_t account, std::int64_t stock, double quantity, double price,
                     const DiscountRates& rates, double taxRate) {
    // A second add of the same stock item adds its quantity to the line already there, unless
    // the sum would pass the largest quantity a line takes (then no row changes).
    std::string now = ctx.Now();
    return Execute(
               sql,
               "INSERT INTO basket_lines (account_id, stock_id, quantity, unit_price, rate1, rate2, rate3, "
               "rate4, "
               "tax_rate, selected, added_by, added_at, changed_at) VALUES (:a, :s, :q, :p, :r1, :r2, :r3, "
               ":r4, "
               ":t, 0, :u, :n1, :n2) ON CONFLICT (account_id, stock_id) DO UPDATE SET "
               "quantity = basket_lines.quantity + excluded.quantity, unit_price = excluded.unit_price, "
               "rate1 = excluded.rate1, rate2 = excluded.rate2, rate3 = excluded.rate3, rate4 = "
               "excluded.rate4, "
               "tax_rate = excluded.tax_rate, changed_at = excluded.changed_at "
               "WHERE basket_lines.quantity + excluded.quantity <= :max",
               Params()
                   .Add("a", account)
                   .Add("s", stock)
                   .Add("q", quantity)
                   .Add("p", price)
                   .Add("r1", rates.rates[0])
                   .Add("r2", rates.rates[1])
                   .Add("r3", rates.rates[2])
                   .Add("r4", rates.rates[3])
                   .Add("t", taxRate)
                   .Add("u", caller.userId)
                   .Add("n1", now)
                   .Add("n2", now)
                   .Add("max", kMaxBasketQuantity)) > 0;
}

// Registers the six basket services under their call names.
void RegisterBasket(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("SepetVer2", SepetVer2);
    add("SepetEkle2", SepetEkle2);
    add("SepetGuncelle2", SepetGuncelle2);
    add("SepetSecimGuncelle", SepetSecimGuncelle);
    add("SepetSatirSil", SepetSatirSil);
    add("SepetHepsiniSil", SepetHepsiniSil);
}
