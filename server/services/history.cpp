// Order history: previous orders with their lines and footer, the order-line history of a stock,
// a stock's movements on an account, and the two report lists and PDF reports.
#include "server/services/context.h"

#include "common/dates.h"
#include "server/reports/reportqueries.h"

#include <cmath>
#include <optional>

namespace {

// The account of an order :id.
const char* const kOrderAccount = "SELECT account_id FROM orders WHERE id = :id";

// A report period from two day numbers: whole days from the first to the second, inclusive.
// Nothing for dates that are no dates.
struct Period {
    // toExclusive is the day after the last day. Queries compare with >= from and < toExclusive,
    // so every time on the last day is kept.
    std::string from, toExclusive;
};
std::optional<Period> PeriodOf(double tarih1, double tarih2) {
    constexpr double kLastDay = 2958465; // 9999-12-31
    // NaN, infinity, day numbers below 1 and day numbers above kLastDay all give no period.
    if (!std::isfinite(tarih1) || !std::isfinite(tarih2) || tarih1 < 1 || tarih2 < 1 || tarih1 > kLastDay ||
        tarih2 > kLastDay) {
        return std::nullopt;
    }
    // floor cuts both ends to whole days. Day numbers 45000.7 and 45001.2 give from as
    // DateText(45000) and toExclusive as DateText(45002), so both days are covered.
    return Period{DateText(std::floor(tarih1)), DateText(std::floor(tarih2) + 1)};
}

std::vector<Value> OncekiSiparisler(const ServiceContext& ctx, const Caller& caller,
                                    const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    // CheckAccount runs before any query, so a caller refused for the account gets no data.
    CheckAccount(lease.Session(), caller, account);
    return {OrdersPacket(lease.Session(), "o.account_id = :acc", Params().Add("acc", account), false)};
}

std::vector<Value> SiparisAyrintisi2(const ServiceContext& ctx, const Caller& caller,
                                     const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    std::int32_t order = ArgInt(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    CheckAccount(lease.Session(), caller, account);
    // Both checks are needed: one for the account argument, and one for the order's own account
    // read through kOrderAccount. The WHERE clause also ties the order to the account, so an order
    // of another account gives no lines.
    CheckDocument(lease.Session(), caller, kOrderAccount, order);
    return {OrderLinesPacket(lease.Session(), "o.account_id = :acc AND o.id = :ord",
                             Params().Add("acc", account).Add("ord", order))};
}

// The footer of an order, found by its number alone (the client always sends account 0); an
// empty record for an unknown order, 403 for an order of an account the caller may not see.
std::vector<Value> SiparisAytintisiDip(const ServiceContext& ctx, const Caller& caller,
                                       const std::vector<Value>& in) {
    std::int32_t order = ArgInt(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    CheckAccount(lease.Session(), caller, ArgInt(in, 0));
    // The query finds the order by its number alone and does not filter by account. CheckDocument
    // is therefore what keeps out an order of an account the caller may not see.
    CheckDocument(lease.Session(), caller, kOrderAccount, order);
    using F = FieldType;
    auto p = QueryPacket(lease.Session(),
                         "SELECT COALESCE(st.name, ''), COALESCE(dt.name, ''), COALESCE(ct.name, ''), "
                         "COALESCE(cc.name, ''), COALESCE(u.user_name, ''), o.message, o.distributor_note, "
                         "o.rep_note FROM orders o LEFT JOIN order_statuses st ON st.id = o.status "
                         "LEFT JOIN delivery_types dt ON dt.id = o.delivery_type_id "
                         "LEFT JOIN cargo_types ct ON ct.id = o.cargo_type_id "
                         "LEFT JOIN cargo_companies cc ON cc.id = o.cargo_company_id "
                         "LEFT JOIN users u ON u.id = o.placed_by WHERE o.id = :ord",
                         Params().Add("ord", order),
                         {{"a", F::String},
                          {"b", F::String},
                          {"c", F::String},
                          {"d", F::String},
                          {"e", F::String},
                          {"f", F::String},
                          {"g", F::String},
                          {"h", F::String}});
    // Columns 0 to 7 feed the setters in select order: status, delivery type, cargo type, cargo
    // company, placing user, message, distributor note and rep note. Any row count other than one
    // leaves the object empty.
    auto dip = std::make_shared<TSiparisDipAyrinti>();
    if (p->RowCount() == 1) {
        dip->SetDurumu(p->AsString(0, 0));
        dip->SetTeslimCinsi(p->AsString(0, 1));
        dip->SetKargoCinsi(p->AsString(0, 2));
        dip->SetKargo(p->AsString(0, 3));
        dip->SetVeren(p->AsString(0, 4));
        dip->SetSizinMesaj(p->AsString(0, 5));
        dip->SetBizimMesaj(p->AsString(0, 6));
        dip->SetSaticiNotu(p->AsString(0, 7));
    }
    return {ObjectPtr(dip)};
}

// The account's order lines of one stock, or of every stock for stock number 0.
std::vector<Value> TumSiparislerVer(const ServiceContext& ctx, const Caller& caller,
                                    const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    std::int32_t stock = ArgInt(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    CheckAccount(lease.Session(), caller, account);
    if (stock < 0) {
        // A negative stock number answers, through the never-true condition 1 = 0, a packet with
        // the usual columns and no rows instead of an error.
        return {OrderLinesPacket(lease.Session(), "1 = 0", Params())};
    }
    // The stock is bound twice, as :st1 and :st2, because the condition uses it in two places.
    // Stock 0 makes the first test true and lists every stock's lines.
    return {OrderLinesPacket(lease.Session(), "o.account_id = :acc AND (:st1 = 0 OR l.stock_id = :st2)",
                             Params().Add("acc", account).Add("st1", stock).Add("st2", stock))};
}

// The invoiced movements of one stock on the account, oldest first.
std::vector<Value> StokHareketVer(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    std::int32_t stock = ArgInt(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    CheckAccount(lease.Session(), caller, account);
    using F = FieldType;
    // Columns map by position onto the 28 named fields. The document number is split into its
    // first three characters and the rest, and the four literal 0 columns fill INDIRIM5 to
    // INDIRIM8. The stock code fills BARKOD. The price with tax is (net_amount + tax_amount) /
    // quantity, and 0 for quantity 0: net 100, tax 18 and quantity 4 give 29.5. Invoice id and
    // line number break ties within the same issue time.
    return {QueryPacket(
        lease.Session(),
        "SELECT i.issued_at, i.kind, SUBSTR(i.document_no, 1, 3), SUBSTR(i.document_no, 4), l.quantity, "
        "l.unit_price, l.tax_amount, l.amount, l.rate1, l.rate2, l.rate3, l.rate4, 0, 0, 0, 0, "
        "l.discount_amount, l.expense1, l.expense2, l.expense_amount, l.net_unit_price, l.net_amount, "
        "i.due_days, "
        "a.code, CASE WHEN l.quantity <> 0 THEN (l.net_amount + l.tax_amount) / l.quantity ELSE 0 END, "
        "l.net_amount + l.tax_amount, s.code, COALESCE(r.name, '') "
        "FROM invoice_lines l JOIN invoices i ON i.id = l.invoice_id JOIN accounts a ON a.id = i.account_id "
        "JOIN stock_items s ON s.id = l.stock_id LEFT JOIN sales_reps r ON r.id = i.sales_rep_id "
        "WHERE i.account_id = :acc AND l.stock_id = :st ORDER BY i.issued_at, i.id, l.line_no",
        Params().Add("acc", account).Add("st", stock),
        {{"TARIH", F::Date},
         {"TURU", F::String, 50},
         {"EVRAKSERI", F::String, 10},
         {"EVRAKSIRA", F::String, 20},
         {"MIKTAR", F::Float},
         {"TLBIRIMFIYAT", F::Float},
         {"TLVERGI", F::Float},
         {"TLTUTAR", F::Float},
         {"INDIRIM1", F::Float},
         {"INDIRIM2", F::Float},
         {"INDIRIM3", F::Float},
         {"INDIRIM4", F::Float},
         {"INDIRIM5", F::Float},
         {"INDIRIM6", F::Float},
         {"INDIRIM7", F::Float},
         {"INDIRIM8", F::Float},
         {"TOPLAMINDIRIM", F::Float},
         {"MASRAF1", F::Float},
         {"MASRAF2", F::Float},
         {"TOPLAMMASRAF", F::Float},
         {"NETBIRIMFIYAT", F::Float},
         {"NETTLTUTAR", F::Float},
         {"VADE", F::Integer},
         {"STOKCARIKOD", F::String, 25},
         {"KDVDAHILBIRIMFIYAT", F::Float},
         {"KDVDAHILTUTAR", F::Float},
         {"BARKOD", F::String, 50},
         {"SATICI", F::String, 50}})};
}

// The orders taken in a period on the accounts the caller may see, by sales representative.
std::vector<Value> RaporAlinanSiparisler(const ServiceContext& ctx, const Caller& caller,
                                         const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    auto period = PeriodOf(ArgDouble(in, 1), ArgDouble(in, 2));
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    // CheckRecord runs before the period is looked at. A caller failing it gets its error even
    // when the period is invalid.
    CheckRecord(caller, *record);
    if (!period) {
        // For an invalid period, 1 = 0 keeps the report's columns with no rows.
        return {OrdersPacket(sql, "1 = 0", Params(), true)};
    }
    Params params;
    // params goes to VisibleAccountCondition before the period values are added, so the query
    // binds everything from one Params.
    std::string where = VisibleAccountCondition(caller, "o.account_id", params) +
                        " AND o.ordered_at >= :pfrom AND o.ordered_at < :pto";
    params.Add("pfrom", period->from).Add("pto", period->toExclusive);
    return {OrdersPacket(sql, where, params, true)};
}

// The stocks invoiced in a period on the accounts the caller may see, most sold first.
std::vector<Value> RaporEnCokSatilanStoklar(const ServiceContext& ctx, const Caller& caller,
                                            const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    auto period = PeriodOf(ArgDouble(in, 1), ArgDouble(in, 2));
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    CheckRecord(caller, *record);
    Params params;
    // where starts as 1 = 0, so an invalid period still runs the grouped query and gives an empty
    // list with the same columns.
    std::string where = "1 = 0";
    if (period) {
        where = VisibleAccountCondition(caller, "i.account_id", params) +
                " AND i.issued_at >= :pfrom AND i.issued_at < :pto";
        params.Add("pfrom", period->from).Add("pto", period->toExclusive);
    }
    using F = FieldType;
    // s.code is selected twice and fills both BARKOD and KOD. Stocks with equal quantities are
    // ordered by code.
    return {QueryPacket(
        sql,
        "SELECT s.code, s.code, s.name, s.main_group, SUM(l.quantity), SUM(l.net_amount), "
        "SUM(l.tax_amount), SUM(l.net_amount + l.tax_amount) FROM invoice_lines l "
        "JOIN invoices i ON i.id = l.invoice_id JOIN stock_items s ON s.id = l.stock_id WHERE " +
            where + " GROUP BY s.id, s.code, s.name, s.main_group ORDER BY SUM(l.quantity) DESC, s.code",
        params,
        {{"BARKOD", F::String, 50},
         {"KOD", F::String, 50},
         {"ADI", F::String, 100},
         {"DEPARTMAN", F::String, 50},
         {"MIKTAR", F::Float},
         {"NETTUTAR", F::Float},
         {"TLVERGI", F::Float},
         {"TUTAR", F::Float}})};
}

// The viewer `idno` must be the caller himself, and an account the caller may see.
std::vector<Value> RaporGetir(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in) {
    std::int32_t viewer = ArgInt(in, 2);
    std::int32_t account = ArgInt(in, 3);
    // The viewer, argument 2, is compared with the caller's own user id before any database
    // access.
    if (viewer != caller.userId) {
        throw ForbiddenError("A report is made for its own viewer only");
    }
    {
        // The lease lives only in this block, so it is given back before RaporPdf, which is handed
        // the store itself.
        Store::Lease lease = ctx.store->Acquire();
        CheckAccount(lease.Session(), caller, account);
    }
    std::string pdf = RaporPdf(*ctx.store, ArgInt(in, 0), ArgInt(in, 1), viewer, account, ArgString(in, 4),
                               ArgDouble(in, 5), ArgDouble(in, 6), ctx.Now());
    auto size = static_cast<std::int64_t>(pdf.size());
    // The answer is the PDF's byte length first, then the bytes as a stream.
    return {size, StreamBytes{std::move(pdf)}};
}

} // namespace

void RegisterHistory(Registry& registry, ContextPtr ctx) {
    // Each service is added under its name through AddService, with the shared context.
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("OncekiSiparisler", OncekiSiparisler);
    add("SiparisAyrintisi2", SiparisAyrintisi2);
    add("SiparisAytintisiDip", SiparisAytintisiDip);
    add("TumSiparislerVer", TumSiparislerVer);
    add("StokHareketVer", StokHareketVer);
    add("RaporAlinanSiparisler", RaporAlinanSiparisler);
    add("RaporEnCokSatilanStoklar", RaporEnCokSatilanStoklar);
    add("RaporGetir", RaporGetir);
}
