// The sales desk: the accounts a user may see, found by text or by the state of their baskets
// and orders, and the counters of the status buttons.
#include "server/services/context.h"

#include <array>

namespace {

// Order statuses behind the status lists 2-7 ("Alındı" ... "Sevk Edildi").
constexpr int kFirstOrderList = 2;
constexpr int kLastOrderList = 7;

std::vector<ColumnDef> CustomerColumns() {
    using F = FieldType;
    return {{"CARINO", F::Integer},
            {"CARIKOD", F::String, 25},
            {"CARIADI", F::String, 100},
            {"SATICISI", F::String, 50},
            {"TLBAKIYE", F::Float},
            {"DURUM", F::String, 10},
            {"OZELKOD", F::String, 50},
            {"KOD1", F::String, 50},
            {"KOD2", F::String, 50},
            {"KOD3", F::String, 50},
            {"KOD4", F::String, 50},
            {"KOD5", F::String, 50},
            {"TEL1", F::String, 30},
            {"TEL2", F::String, 30},
            {"ILCE", F::String, 50},
            {"IL", F::String, 50},
            {"GSM", F::String, 30},
            {"SEPET", F::Integer},
            {"YETKILI", F::String, 100},
            {"INDIRIM", F::Float},
            {"VADE", F::Integer},
            {"VADEKONTROLGUN", F::Integer},
            {"VADEKONTROLAY", F::Integer},
            {"VERGIDAIRESI", F::String, 50},
            {"VERGINO", F::String, 30},
            {"ADRES1", F::String, 100},
            {"ADRES2", F::String, 100},
            {"ANAGRUP", F::String, 50},
            {"ALTGRUP", F::String, 50},
            {"FAX1", F::String, 30},
            {"FAX2", F::String, 30},
            {"EMAIL", F::String, 100},
            {"ALINDI", F::Integer},
            {"ONAYLANDI", F::Integer},
            {"GORULDU", F::Integer},
            {"HAZIRLANDI", F::Integer},
            {"PARCALIHAZIRLANDI", F::Integer}};
}

// The visible accounts that satisfy `where` (over a, k: basket line count, os: order counts per
// status), by code.
PacketPtr Customers(soci::session& sql, const Caller& caller, const std::string& where, Params params) {
    std::string visible = VisibleAccountCondition(caller, "a.id", params);
    return QueryPacket(
        sql,
        "SELECT a.id, a.code, a.name, COALESCE(r.name, ''), COALESCE(b.bal, 0), "
        "CASE WHEN COALESCE(b.bal, 0) > 0.005 THEN 'B' WHEN COALESCE(b.bal, 0) < -0.005 THEN 'A' ELSE '' "
        "END, "
        "a.special_code, a.code1, a.code2, a.code3, a.code4, a.code5, a.phone1, a.phone2, a.district, "
        "a.city, "
        "a.gsm, COALESCE(k.n, 0), a.contact, a.discount_rate, a.payment_term_days, 0, 0, a.tax_office, "
        "a.tax_no, "
        "a.address1, a.address2, a.main_group, a.sub_group, a.fax1, a.fax2, a.email, COALESCE(os.s2, 0), "
        "COALESCE(os.s3, 0), COALESCE(os.s4, 0), COALESCE(os.s6, 0), COALESCE(os.s5, 0) "
        "FROM accounts a LEFT JOIN sales_reps r ON r.id = a.sales_rep_id "
        "LEFT JOIN (SELECT account_id, SUM(debit - credit) AS bal FROM account_movements GROUP BY "
        "account_id) b "
        "ON b.account_id = a.id "
        "LEFT JOIN (SELECT account_id, COUNT(*) AS n FROM basket_lines GROUP BY account_id) k ON "
        "k.account_id = "
        "a.id "
        "LEFT JOIN (SELECT account_id, SUM(CASE WHEN status = 2 THEN 1 ELSE 0 END) AS s2, "
        "SUM(CASE WHEN status = 3 THEN 1 ELSE 0 END) AS s3, SUM(CASE WHEN status = 4 THEN 1 ELSE 0 END) AS "
        "s4, "
        "SUM(CASE WHEN status = 5 THEN 1 ELSE 0 END) AS s5, SUM(CASE WHEN status = 6 THEN 1 ELSE 0 END) AS "
        "s6, "
        "SUM(CASE WHEN status = 7 THEN 1 ELSE 0 END) AS s7 FROM orders GROUP BY account_id) os "
        "ON os.account_id = a.id WHERE a.active = 1 AND " +
            visible + " AND " + where + " ORDER BY a.code",
        std::move(params), CustomerColumns());
}

// Upper case as Turkish writes it (i -> İ, ı -> I), for matching the upper-case names.
std::string TurkishUpper(const std::string& text) {
    static const std::array<std::pair<const char*, const char*>, 6> pairs{
        {{"ç", "Ç"}, {"ğ", "Ğ"}, {"ı", "I"}, {"ö", "Ö"}, {"ş", "Ş"}, {"ü", "Ü"}}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool done = false;
        for (const auto& [lower, upper] : pairs) {
            std::string_view l(lower);
            if (text.compare(i, l.size(), l) == 0) {
                out += upper;
                i += l.size();
                done = true;
                break;
            }
        }
        if (done) {
            continue;
        }
        char c = text[i++];
        if (c == 'i') {
            out += "İ";
        } else if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        } else {
            out += c;
        }
    }
    return out;
}

// A LIKE pattern that finds `text` anywhere; %, _ and \ are plain characters.
std::string ContainsPattern(const std::string& text) {
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            p += '\\';
        }
        p += c;
    }
    return p + "%";
}

std::vector<Value> CariAra(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::string text = ClipText(ArgString(in, 1), 200);
    while (!text.empty() && (text.back() == ' ' || text.front() == ' ')) {
        text = text.back() == ' ' ? text.substr(0, text.size() - 1) : text.substr(1);
    }
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    CheckRecord(caller, *record);
    if (text.empty()) {
        return {Customers(sql, caller, "1 = 1", Params())};
    }
    std::string pattern = ContainsPattern(TurkishUpper(text));
    Params params;
    std::string where = "(";
    const char* const columns[] = {"a.code", "a.name", "a.city", "a.district", "a.contact"};
    int n = 0;
    for (const char* column : columns) {
        std::string name = "q" + std::to_string(n);
        where += std::string(n ? " OR " : "") + "UPPER(" + column + ") LIKE :" + name + " ESCAPE '\\'";
        params.Add(name, pattern);
        ++n;
    }
    where += ")";
    return {Customers(sql, caller, where, params)};
}

// Status list n: 1 the accounts with basket lines, 2-7 those with orders in that status.
std::vector<Value> CariSepetVer(const ServiceContext& ctx, const Caller& caller,
                                const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t n = ArgInt(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    CheckRecord(caller, *record);
    if (n == 1) {
        return {Customers(sql, caller, "COALESCE(k.n, 0) > 0", Params())};
    }
    if (n >= kFirstOrderList && n <= kLastOrderList) {
        return {Customers(sql, caller,
                          "EXISTS (SELECT 1 FROM orders x WHERE x.account_id = a.id AND x.status = :st)",
                          Params().Add("st", n))};
    }
    return {EmptyPacket(CustomerColumns())};
}

// How many accounts the list of status `status` (1: basket) holds for the caller.
std::int32_t ListCount(soci::session& sql, const Caller& caller, int status) {
    Params params;
    std::string visible = VisibleAccountCondition(caller, "a.id", params);
    std::string condition = status == 1
                                ? "EXISTS (SELECT 1 FROM basket_lines b WHERE b.account_id = a.id)"
                                : "EXISTS (SELECT 1 FROM orders x WHERE x.account_id = a.id AND x.status = " +
                                      std::to_string(status) + ")";
    return static_cast<std::int32_t>(QueryInt(
        sql, "SELECT COUNT(*) FROM accounts a WHERE a.active = 1 AND " + visible + " AND " + condition,
        params));
}

// The count of accounts with a basket, as ListCount(..., 1) counts them, through a statement each
// pooled SQLite session keeps prepared: the sales desk asks for it every few seconds.
std::int32_t BasketAccountCount(Store& store, Store::Lease& lease, const Caller& caller) {
    constexpr const char* kWithBasket =
        " AND EXISTS (SELECT 1 FROM basket_lines b WHERE b.account_id = a.id)";
    std::string query = "SELECT COUNT(*) FROM accounts a WHERE a.active = 1 AND ";
    std::int64_t key = 0;
    if (caller.IsRep()) {
        query += "a.id IN (SELECT account_id FROM rep_accounts WHERE rep_id = CAST(? AS INTEGER))";
        key = caller.repId;
    } else if (caller.IsDealer()) {
        query += "a.id = CAST(? AS INTEGER)";
        key = caller.accountId;
    } else {
        return 0;
    }
    auto row = store.LookupRow(lease, query + kWithBasket, std::to_string(key));
    return row && !row->empty() ? static_cast<std::int32_t>(std::stoll(row->front())) : 0;
}

std::vector<Value> SepetSayisi(const ServiceContext& ctx, const Caller& caller,
                               const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    CheckRecord(caller, *record);
    return {BasketAccountCount(*ctx.store, lease, caller)};
}

std::vector<Value> TusSonuclariVer(const ServiceContext& ctx, const Caller& caller,
                                   const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    CheckRecord(caller, *record);
    auto t = std::make_shared<TTusSonuclari>();
    t->SetAlindi(ListCount(sql, caller, 2));
    t->SetOnaylandi(ListCount(sql, caller, 3));
    t->SetGoruldu(ListCount(sql, caller, 4));
    t->SetParcaliHazirlandi(ListCount(sql, caller, 5));
    t->SetHazirlandi(ListCount(sql, caller, 6));
    t->SetSevkEdildi(ListCount(sql, caller, 7));
    return {ObjectPtr(t)};
}

} // namespace

void RegisterSalesDesk(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("CariAra", CariAra);
    add("CariSepetVer", CariSepetVer);
    add("SepetSayisi", SepetSayisi);
    add("TusSonuclariVer", TusSonuclariVer);
}
