// Quick order and reorder: a list of part codes matched against the catalogue and put into the
// basket in one transaction, and the lines of an earlier order put into the basket again at
// today's prices.
#include "server/services/audit.h"
#include "server/services/basketlines.h"
#include "server/services/context.h"
#include "server/store/searchtext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// The most lines one call takes.
constexpr std::size_t kMaxLines = 5000;
// Quantities of a quick-order line, as line entry takes them.
constexpr double kMinLineQuantity = 1;
constexpr double kMaxLineQuantity = 10000;

// Answers of SepetTopluEkle and TekrarSiparis per line (SONUC).
constexpr int kNotFound = 0; // no stock item sold has the code (or the part of the order line)
constexpr int kAdded = 1;
constexpr int kSeveral = 2; // several items have the code and the call picked none

PacketPtr ArgPacket(const std::vector<Value>& in, std::size_t i) {
    const PacketPtr* p = i < in.size() ? std::get_if<PacketPtr>(&in[i]) : nullptr;
    if (p == nullptr || !*p) {
        throw BadRequestError("parameter " + std::to_string(i) + " must be a table");
    }
    return *p;
}

// The lines of a call's table: SATIR (the caller's line number, optional), KOD, MIKTAR and STOKNO
// (the item picked among several, optional; 0 for none).
struct CallLine {
    std::int64_t satir = 0;
    std::string kod;
    double miktar = 0;
    std::int64_t stokno = 0;
};
std::vector<CallLine> CallLines(const DataPacket& p, bool withQuantity) {
    if (p.RowCount() > kMaxLines) {
        throw BadRequestError("at most " + std::to_string(kMaxLines) + " lines in one call");
    }
    int kod = p.ColumnIndex("KOD"), miktar = p.ColumnIndex("MIKTAR"), stokno = p.ColumnIndex("STOKNO"),
        satir = p.ColumnIndex("SATIR");
    if (kod < 0 || (withQuantity && miktar < 0)) {
        throw BadRequestError(withQuantity ? "the table needs the columns KOD and MIKTAR"
                                           : "the table needs the column KOD");
    }
    std::vector<CallLine> lines(p.RowCount());
    for (size_t r = 0; r < p.RowCount(); ++r) {
        CallLine& l = lines[r];
        auto at = [&](int col) { return static_cast<size_t>(col); };
        l.satir =
            satir >= 0 && !p.IsNull(r, at(satir)) ? p.AsInt(r, at(satir)) : static_cast<std::int64_t>(r + 1);
        l.kod = p.IsNull(r, at(kod)) ? std::string() : p.AsString(r, at(kod));
        if (withQuantity) {
            l.miktar = p.IsNull(r, at(miktar)) ? 0 : p.AsDouble(r, at(miktar));
            if (!std::isfinite(l.miktar) || l.miktar != std::floor(l.miktar) || l.miktar < kMinLineQuantity ||
                l.miktar > kMaxLineQuantity) {
                throw BadRequestError("line " + std::to_string(l.satir) +
                                      ": the quantity must be a whole number from 1 to 10000");
            }
        }
        l.stokno = stokno >= 0 && !p.IsNull(r, at(stokno)) ? p.AsInt(r, at(stokno)) : 0;
    }
    return lines;
}

// A JSON array of texts, the form the database's list functions read.
std::string JsonTextList(const std::set<std::string>& texts) {
    nlohmann::json array = nlohmann::json::array();
    for (const std::string& t : texts) {
        array.push_back(t);
    }
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TextListSql(Dialect dialect, const std::string& param) {
    if (dialect == Dialect::Sqlite) {
        return "SELECT value AS v FROM json_each(" + param + ")";
    }
    // The keys compare byte by byte, as the key column does.
    return "SELECT value COLLATE \"C\" AS v FROM json_array_elements_text(CAST(" + param + " AS json))";
}

// The barcode number a code may be: digits only, above 0, within the column's range.
std::int64_t BarcodeOf(const std::string& compact) {
    if (compact.empty() || compact.size() > 10 ||
        !std::all_of(compact.begin(), compact.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return 0;
    }
    long long v = std::stoll(compact);
    return v > 0 && v <= 2147483647 ? v : 0;
}

// The stock items sold whose code, OEM number or barcode number is exactly the code, after the
// search's normalisation (Turkish letters folded, and again without separators); per code, in
// the order of the item numbers.
std::vector<std::vector<std::int64_t>> MatchCodes(const ServiceContext& ctx, soci::session& sql,
                                                  const std::vector<CallLine>& lines) {
    struct Keys {
        std::string folded, compact;
        std::int64_t barcode = 0;
    };
    std::vector<Keys> keys(lines.size());
    std::set<std::string> texts;
    std::set<std::int64_t> barcodes;
    for (size_t i = 0; i < lines.size(); ++i) {
        Keys& k = keys[i];
        k.folded = FoldSearchText(lines[i].kod);
        k.compact = CompactKey(k.folded);
        k.barcode = BarcodeOf(k.compact);
        for (const std::string* t : {&k.folded, &k.compact}) {
            if (!t->empty()) {
                texts.insert(*t);
            }
        }
        if (k.barcode > 0) {
            barcodes.insert(k.barcode);
        }
    }
    std::map<std::string, std::vector<std::int64_t>> byKey;
    if (!texts.empty()) {
        auto found =
            QueryPacket(sql,
                        "SELECT q.v, k.stock_id FROM (" + TextListSql(ctx.store->GetDialect(), ":keys") +
                            ") AS q JOIN stock_keys k ON k.key_text = q.v "
                            "JOIN stock_items s ON s.id = k.stock_id WHERE s.active = 1",
                        Params().Add("keys", JsonTextList(texts)),
                        {{"v", FieldType::String}, {"id", FieldType::LargeInt}});
        for (size_t r = 0; r < found->RowCount(); ++r) {
            byKey[found->AsString(r, 0)].push_back(found->AsInt(r, 1));
        }
    }
    std::map<std::int64_t, std::vector<std::int64_t>> byBarcode;
    if (!barcodes.empty()) {
        std::string list;
        for (std::int64_t b : barcodes) {
            list += (list.empty() ? "" : ",") + std::to_string(b);
        }
        auto found = QueryPacket(sql,
                                 "SELECT q.id, s.id FROM (" + ctx.store->IdListSql(":codes") +
                                     ") AS q JOIN stock_items s ON s.barcode_no = q.id "
                                     "WHERE s.barcode_no <> 0 AND s.active = 1",
                                 Params().Add("codes", list),
                                 {{"b", FieldType::LargeInt}, {"id", FieldType::LargeInt}});
        for (size_t r = 0; r < found->RowCount(); ++r) {
            byBarcode[found->AsInt(r, 0)].push_back(found->AsInt(r, 1));
        }
    }
    std::vector<std::vector<std::int64_t>> out(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::int64_t>& ids = out[i];
        for (const std::string* t : {&keys[i].folded, &keys[i].compact}) {
            if (auto it = byKey.find(*t); it != byKey.end()) {
                ids.insert(ids.end(), it->second.begin(), it->second.end());
            }
        }
        if (auto it = byBarcode.find(keys[i].barcode); it != byBarcode.end()) {
            ids.insert(ids.end(), it->second.begin(), it->second.end());
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    return out;
}

// The account whose prices a list shows: a dealer's own, else the checked account argument.
std::int64_t PricedAccount(const Caller& caller, std::int64_t account) {
    return caller.IsDealer() ? caller.accountId : account;
}

// SepetTopluKontrol: per line of the call, one row for each stock item its code matches, with
// the stock list's columns and prices for the account, then SATIR and KOD of the line. A code
// that matches nothing has no row.
std::vector<Value> SepetTopluKontrol(const ServiceContext& ctx, const Caller& caller,
                                     const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t account = ArgInt(in, 1);
    std::vector<CallLine> lines = CallLines(*ArgPacket(in, 2), false);
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    CheckRecord(caller, *record);
    bool mayAct = CheckAccount(sql, caller, account);
    std::vector<std::vector<std::int64_t>> matches =
        mayAct ? MatchCodes(ctx, sql, lines) : std::vector<std::vector<std::int64_t>>(lines.size());
    std::string ids;
    std::set<std::int64_t> distinct;
    for (const auto& m : matches) {
        distinct.insert(m.begin(), m.end());
    }
    for (std::int64_t id : distinct) {
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
    }
    PacketPtr priced = StockListRows(
        ctx, sql, "SELECT id, 0 AS rnk FROM (" + ctx.store->IdListSql(":ids") + ") AS i",
        Params().Add("ids", ids), mayAct ? PricedAccount(caller, account) : 0, caller.CampaignsAllowed());
    std::map<std::int64_t, size_t> rowOf;
    size_t stockCol = static_cast<size_t>(priced->ColumnIndex("STOK_STOKNO"));
    for (size_t r = 0; r < priced->RowCount(); ++r) {
        rowOf[priced->AsInt(r, stockCol)] = r;
    }
    std::vector<ColumnDef> columns;
    for (size_t c = 0; c < priced->ColumnCount(); ++c) {
        columns.push_back(priced->Column(c));
    }
    auto out = std::make_shared<DataPacket>(columns);
    std::vector<std::pair<std::int64_t, const std::string*>> keys;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (std::int64_t id : matches[i]) {
            if (auto it = rowOf.find(id); it != rowOf.end()) {
                out->AppendRowFrom(*priced, it->second);
                keys.emplace_back(lines[i].satir, &lines[i].kod);
            }
        }
    }
    size_t satirCol = out->AddColumn({"SATIR", FieldType::Integer});
    size_t kodCol = out->AddColumn({"KOD", FieldType::String, 100});
    for (size_t r = 0; r < keys.size(); ++r) {
        out->SetInt(r, satirCol, keys[r].first);
        out->SetString(r, kodCol, *keys[r].second);
    }
    return {PacketPtr(out)};
}

std::vector<ColumnDef> ResultColumns() {
    return {{"SATIR", FieldType::Integer},     {"STOK_STOKNO", FieldType::Integer},
            {"BARKOD", FieldType::String, 50}, {"STOKADI", FieldType::String, 100},
            {"MIKTAR", FieldType::Float},      {"SONUC", FieldType::Integer}};
}

// Code and name of stock items, for the answers and the audit record.
struct StockFacts {
    std::string code, name;
};
std::map<std::int64_t, StockFacts> FactsOf(const ServiceContext& ctx, soci::session& sql,
                                           const std::set<std::int64_t>& ids) {
    std::map<std::int64_t, StockFacts> out;
    if (ids.empty()) {
        return out;
    }
    std::string list;
    for (std::int64_t id : ids) {
        list += (list.empty() ? "" : ",") + std::to_string(id);
    }
    auto p =
        QueryPacket(sql,
                    "SELECT s.id, s.code, s.name FROM (" + ctx.store->IdListSql(":ids") +
                        ") AS i JOIN stock_items s ON s.id = i.id",
                    Params().Add("ids", list),
                    {{"id", FieldType::LargeInt}, {"code", FieldType::String}, {"name", FieldType::String}});
    for (size_t r = 0; r < p->RowCount(); ++r) {
        out[p->AsInt(r, 0)] = {p->AsString(r, 1), p->AsString(r, 2)};
    }
    return out;
}

// Puts one line into the basket at the server's price; false when the item is not sold (any
// more) or its basket line would hold more than a line takes. A sales representative's add is recorded.
bool AddLine(const ServiceContext& ctx, soci::session& sql, const Caller& caller, std::int64_t account,
             const AccountDiscounts& discounts, std::int64_t stock, double quantity, const StockFacts& facts,
             const char* action, std::int64_t document) {
    ServerPrice price = PriceFromList(ctx, sql, stock, discounts, caller.CampaignsAllowed());
    if (!price.found) {
        return false;
    }
    std::string before = caller.IsRep() ? BasketLineText(sql, account, stock) : std::string();
    if (!StoreBasketLine(ctx, sql, caller, account, stock, quantity, price.price, price.rates,
                         price.taxRate)) {
        return false;
    }
    if (caller.IsRep()) {
        AuditRepChange(ctx, sql, caller, account,
                       {action, stock, document, facts.code + "-" + facts.name, before,
                        BasketLineText(sql, account, stock)});
    }
    return true;
}

// SepetTopluEkle: every line whose code matches one stock item sold (or whose STOKNO picks one of
// the items its code matches) goes into the basket at the server's price, all in one
// transaction; lines that match nothing, or several items without a pick, are answered and left
// out. A line with a quantity that is no whole number from 1 to 10000, or a STOKNO its code does
// not match, refuses the whole call (400) and nothing is stored.
std::vector<Value> SepetTopluEkle(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t account = ArgInt(in, 1);
    std::vector<CallLine> lines = CallLines(*ArgPacket(in, 2), true);
    auto out = std::make_shared<DataPacket>(ResultColumns());
    ctx.store->Write([&](soci::session& sql) {
        CheckRecord(caller, *record);
        if (!CheckAccount(sql, caller, account)) {
            return;
        }
        std::vector<std::vector<std::int64_t>> matches = MatchCodes(ctx, sql, lines);
        std::set<std::int64_t> all;
        for (const auto& m : matches) {
            all.insert(m.begin(), m.end());
        }
        std::map<std::int64_t, StockFacts> facts = FactsOf(ctx, sql, all);
        AccountDiscounts discounts = AccountDiscounts::Cached(ctx.references, sql, account);
        for (size_t i = 0; i < lines.size(); ++i) {
            const CallLine& l = lines[i];
            const std::vector<std::int64_t>& ids = matches[i];
            std::int64_t stock = 0;
            int result = kNotFound;
            if (l.stokno > 0) {
                if (std::find(ids.begin(), ids.end(), l.stokno) == ids.end()) {
                    throw BadRequestError("line " + std::to_string(l.satir) + ": stock " +
                                          std::to_string(l.stokno) + " does not have the code \"" + l.kod +
                                          "\"");
                }
                stock = l.stokno;
            } else if (ids.size() == 1) {
                stock = ids[0];
            } else if (ids.size() > 1) {
                result = kSeveral;
            }
            if (stock > 0 && AddLine(ctx, sql, caller, account, discounts, stock, l.miktar, facts[stock],
                                     "basket-add", 0)) {
                result = kAdded;
            }
            size_t o = out->AppendRow();
            out->SetInt(o, 0, l.satir);
            out->SetInt(o, 1, stock);
            out->SetString(o, 2, stock > 0 ? facts[stock].code : l.kod);
            out->SetString(o, 3, stock > 0 ? facts[stock].name : std::string());
            out->SetDouble(o, 4, l.miktar);
            out->SetInt(o, 5, result);
        }
    });
    return {PacketPtr(out)};
}

// TekrarSiparis: the lines of one of the account's orders into its basket at today's prices, in
// one transaction; a line already in the basket gets the quantity added. Lines whose part no
// longer exists or is no longer sold are answered with SONUC 0 and left out.
std::vector<Value> TekrarSiparis(const ServiceContext& ctx, const Caller& caller,
                                 const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t account = ArgInt(in, 1);
    std::int32_t order = ArgInt(in, 2);
    auto out = std::make_shared<DataPacket>(ResultColumns());
    ctx.store->Write([&](soci::session& sql) {
        CheckRecord(caller, *record);
        if (!CheckAccount(sql, caller, account) ||
            !CheckDocument(sql, caller, "SELECT account_id FROM orders WHERE id = :id", order)) {
            return;
        }
        auto lines = QueryPacket(sql,
                                 "SELECT l.line_no, l.stock_id, l.quantity, COALESCE(s.code, ''), "
                                 "COALESCE(s.name, '') FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                 "LEFT JOIN stock_items s ON s.id = l.stock_id "
                                 "WHERE o.id = :o AND o.account_id = :a ORDER BY l.line_no",
                                 Params().Add("o", order).Add("a", account),
                                 {{"no", FieldType::LargeInt},
                                  {"stock", FieldType::LargeInt},
                                  {"qty", FieldType::Float},
                                  {"code", FieldType::String},
                                  {"name", FieldType::String}});
        AccountDiscounts discounts = AccountDiscounts::Cached(ctx.references, sql, account);
        for (size_t r = 0; r < lines->RowCount(); ++r) {
            std::int64_t stock = lines->AsInt(r, 1);
            double quantity = lines->AsDouble(r, 2);
            StockFacts facts{lines->AsString(r, 3), lines->AsString(r, 4)};
            bool added = ValidQuantity(quantity) && AddLine(ctx, sql, caller, account, discounts, stock,
                                                            quantity, facts, "reorder", order);
            size_t o = out->AppendRow();
            out->SetInt(o, 0, lines->AsInt(r, 0));
            out->SetInt(o, 1, stock);
            out->SetString(o, 2, facts.code);
            out->SetString(o, 3, facts.name);
            out->SetDouble(o, 4, quantity);
            out->SetInt(o, 5, added ? kAdded : kNotFound);
        }
    });
    return {PacketPtr(out)};
}

} // namespace

void RegisterQuickOrder(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("SepetTopluKontrol", SepetTopluKontrol);
    add("SepetTopluEkle", SepetTopluEkle);
    add("TekrarSiparis", TekrarSiparis);
}
