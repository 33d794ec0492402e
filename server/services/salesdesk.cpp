// The sales desk: the accounts a user may see, found by text or by the state of their baskets
// and orders, and the counters of the status buttons.
#include "server/services/context.h"
#include "server/store/searchtext.h"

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

// The visible active accounts that satisfy `where` (a condition over a, the accounts), by code,
// with their balance, basket lines and orders per status. The matching accounts are found
// first; the sums are made over their rows only, so a search or a status list of a few
// customers costs little however many accounts and movements the database holds.
PacketPtr Customers(soci::session& sql, const Caller& caller, const std::string& where, Params params) {
    std::string visible = VisibleAccountCondition(caller, "a.id", params);
    return QueryPacket(
        sql,
        "WITH m AS (SELECT a.id FROM accounts a WHERE a.active = 1 AND " + visible + " AND " + where +
            ") "
            "SELECT a.id, a.code, a.name, COALESCE(r.name, ''), COALESCE(b.bal, 0), "
            "CASE WHEN COALESCE(b.bal, 0) > 0.005 THEN 'B' WHEN COALESCE(b.bal, 0) < -0.005 THEN 'A' ELSE '' "
            "END, a.special_code, a.code1, a.code2, a.code3, a.code4, a.code5, a.phone1, a.phone2, "
            "a.district, "
            "a.city, a.gsm, COALESCE(k.n, 0), a.contact, a.discount_rate, a.payment_term_days, 0, 0, "
            "a.tax_office, a.tax_no, a.address1, a.address2, a.main_group, a.sub_group, a.fax1, a.fax2, "
            "a.email, COALESCE(os.s2, 0), COALESCE(os.s3, 0), COALESCE(os.s4, 0), COALESCE(os.s6, 0), "
            "COALESCE(os.s5, 0) "
            "FROM m JOIN accounts a ON a.id = m.id LEFT JOIN sales_reps r ON r.id = a.sales_rep_id "
            "LEFT JOIN (SELECT account_id, SUM(debit - credit) AS bal FROM account_movements "
            "WHERE account_id IN (SELECT id FROM m) GROUP BY account_id) b ON b.account_id = a.id "
            "LEFT JOIN (SELECT account_id, COUNT(*) AS n FROM basket_lines "
            "WHERE account_id IN (SELECT id FROM m) GROUP BY account_id) k ON k.account_id = a.id "
            "LEFT JOIN (SELECT account_id, SUM(CASE WHEN status = 2 THEN 1 ELSE 0 END) AS s2, "
            "SUM(CASE WHEN status = 3 THEN 1 ELSE 0 END) AS s3, SUM(CASE WHEN status = 4 THEN 1 ELSE 0 END) "
            "AS s4, SUM(CASE WHEN status = 5 THEN 1 ELSE 0 END) AS s5, "
            "SUM(CASE WHEN status = 6 THEN 1 ELSE 0 END) AS s6 FROM orders "
            "WHERE account_id IN (SELECT id FROM m) GROUP BY account_id) os ON os.account_id = a.id "
            "ORDER BY a.code",
        std::move(params), CustomerColumns());
}

std::vector<Value> CariAra(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    // The searched words, folded; blanks at the ends and in runs do not count.
    const std::string text = FoldSearchText(ClipText(ArgString(in, 1), 200));
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    CheckRecord(caller, *record);
    if (text.empty()) {
        return {Customers(sql, caller, "1 = 1", Params())};
    }
    // The code, name, city, district and contact person, one after the other, folded the same way.
    const std::string searched = ctx.store->FoldedSql(
        "a.code || ' ' || a.name || ' ' || a.city || ' ' || a.district || ' ' || a.contact");
    return {
        Customers(sql, caller, searched + " LIKE :q ESCAPE '\\'", Params().Add("q", ContainsPattern(text)))};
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
        return {Customers(sql, caller, "a.id IN (SELECT account_id FROM basket_lines)", Params())};
    }
    if (n >= kFirstOrderList && n <= kLastOrderList) {
        return {Customers(sql, caller, "a.id IN (SELECT account_id FROM orders WHERE status = :st)",
                          Params().Add("st", n))};
    }
    return {EmptyPacket(CustomerColumns())};
}

// The count of accounts with basket lines (the length of status list 1), through a statement
// each pooled SQLite session keeps prepared: the sales desk asks for it every few seconds.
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

// The orders of the caller's accounts in each state 2-7 (not the accounts: a customer with two
// new orders counts twice, as the ALINDI ... column of the status list shows).
std::vector<Value> TusSonuclariVer(const ServiceContext& ctx, const Caller& caller,
                                   const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    CheckRecord(caller, *record);
    Params params;
    std::string visible = VisibleAccountCondition(caller, "a.id", params);
    auto counts =
        QueryPacket(sql,
                    "SELECT o.status, COUNT(*) FROM orders o JOIN accounts a ON a.id = o.account_id "
                    "WHERE a.active = 1 AND " +
                        visible + " AND o.status >= 2 AND o.status <= 7 GROUP BY o.status",
                    params, {{"status", FieldType::Integer}, {"n", FieldType::Integer}});
    std::array<std::int32_t, kLastOrderList + 1> n{};
    for (size_t r = 0; r < counts->RowCount(); ++r) {
        const auto status = counts->AsInt(r, 0);
        if (status >= kFirstOrderList && status <= kLastOrderList) {
            n[static_cast<size_t>(status)] = static_cast<std::int32_t>(counts->AsInt(r, 1));
        }
    }
    auto t = std::make_shared<TTusSonuclari>();
    t->SetAlindi(n[2]);
    t->SetOnaylandi(n[3]);
    t->SetGoruldu(n[4]);
    t->SetParcaliHazirlandi(n[5]);
    t->SetHazirlandi(n[6]);
    t->SetSevkEdildi(n[7]);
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
