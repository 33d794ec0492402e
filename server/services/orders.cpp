// Orders: delivery and cargo choices, and turning the ticked basket lines into an order.
#include "server/services/audit.h"
#include "server/services/context.h"
#include "server/services/feed.h"
#include "server/services/ordermail.h"

namespace {

// The status a new order starts in ("Alındı").
constexpr int kStatusReceived = 2;
// The longest order message kept.
constexpr std::size_t kMaxMessageBytes = 4000;

// The three reference lists come from the cache: no query while their stamp stands.
std::vector<Value> TeslimVer(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    return {ctx.references.Get(*ctx.store, "TeslimVer", [](soci::session& sql) {
        return QueryPacket(sql, "SELECT id, name FROM delivery_types ORDER BY sort_order, id", Params(),
                           {{"SIRANO", FieldType::Integer}, {"ADI", FieldType::String, 50}});
    })};
}

std::vector<Value> KargoVer(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    return {ctx.references.Get(*ctx.store, "KargoVer", [](soci::session& sql) {
        return QueryPacket(sql, "SELECT id, name FROM cargo_types ORDER BY sort_order, id", Params(),
                           {{"SIRANO", FieldType::Integer}, {"ADI", FieldType::String, 50}});
    })};
}

std::vector<Value> KargolarVer(const ServiceContext& ctx, const Caller&, const std::vector<Value>& in) {
    std::int32_t type = ArgInt(in, 0);
    return {ctx.references.Get(*ctx.store, "KargolarVer " + std::to_string(type), [type](soci::session& sql) {
        return QueryPacket(
            sql,
            "SELECT id, name, notice FROM cargo_companies WHERE cargo_type_id = :t ORDER BY sort_order, id",
            Params().Add("t", type),
            {{"SIRANO", FieldType::Integer},
             {"ADI", FieldType::String, 50},
             {"UYARI", FieldType::String, 250}});
    })};
}

// One transaction: the account's ticked basket lines become an order with its lines (nothing
// delivered, everything remaining) and leave the basket. Nothing ticked, a delivery type,
// cargo type or cargo company that does not exist (or a company of another cargo type), or a
// caller who may not act for the account: false, and nothing changes.
std::vector<Value> SiparisKaydet(const ServiceContext& ctx, const Caller& caller,
                                 const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    std::int32_t account = ArgInt(in, 1);
    std::int32_t delivery = ArgInt(in, 2);
    std::int32_t cargoType = ArgInt(in, 3);
    const std::string& message = ArgString(in, 4);
    std::int32_t company = ArgInt(in, 6);
    bool stored = false;
    ctx.store->Write([&](soci::session& sql) {
        CheckRecord(caller, *record);
        if (!CheckAccount(sql, caller, account)) {
            return;
        }
        if (QueryInt(sql, "SELECT COUNT(*) FROM delivery_types WHERE id = :d", Params().Add("d", delivery)) ==
                0 ||
            QueryInt(sql, "SELECT COUNT(*) FROM cargo_types WHERE id = :c", Params().Add("c", cargoType)) ==
                0 ||
            QueryInt(sql, "SELECT COUNT(*) FROM cargo_companies WHERE id = :k AND cargo_type_id = :c",
                     Params().Add("k", company).Add("c", cargoType)) == 0) {
            return;
        }
        // The ticked lines, locked on PostgreSQL so that a concurrent change of one of them
        // waits for this order: the order takes exactly these lines with their quantities and
        // the basket loses exactly these.
        auto ticked =
            QueryPacket(sql,
                        "SELECT id FROM basket_lines WHERE account_id = :a AND selected = 1 ORDER BY id" +
                            std::string(ctx.store->GetDialect() == Dialect::Postgresql ? " FOR UPDATE" : ""),
                        Params().Add("a", account), {{"id", FieldType::LargeInt}});
        if (ticked->RowCount() == 0) {
            return;
        }
        std::string ids;
        for (size_t r = 0; r < ticked->RowCount(); ++r) {
            ids += (r ? "," : "") + std::to_string(ticked->AsInt(r, 0));
        }
        std::int64_t order =
            QueryInt(sql,
                     "INSERT INTO orders (account_id, ordered_at, status, delivery_type_id, cargo_type_id, "
                     "cargo_company_id, "
                     "message, placed_by) VALUES (:a, :n, :st, :d, :c, :k, :m, :u) RETURNING id",
                     Params()
                         .Add("a", account)
                         .Add("n", ctx.Now())
                         .Add("st", kStatusReceived)
                         .Add("d", delivery)
                         .Add("c", cargoType)
                         .Add("k", company)
                         .Add("m", ClipText(message, kMaxMessageBytes))
                         .Add("u", caller.userId));
        // Line numbers follow the basket order; ROW_NUMBER keeps them 1, 2, 3... per order.
        Execute(
            sql,
            "INSERT INTO order_lines (order_id, line_no, stock_id, quantity, unit_price, first_price, rate1, "
            "rate2, rate3, rate4, tax_rate, delivered, remaining, added_at, added_by, note) "
            "SELECT :o, ROW_NUMBER() OVER (ORDER BY b.id), b.stock_id, b.quantity, b.unit_price, "
            "b.unit_price, "
            "b.rate1, b.rate2, b.rate3, b.rate4, b.tax_rate, 0, b.quantity, b.added_at, b.added_by, b.note "
            "FROM basket_lines b WHERE b.id IN (" +
                ctx.store->IdListSql(":ids") + ")",
            Params().Add("o", order).Add("ids", ids));
        Execute(sql, "DELETE FROM basket_lines WHERE id IN (" + ctx.store->IdListSql(":ids") + ")",
                Params().Add("ids", ids));
        FeedOrder(sql, order, ctx.Now());
        AuditRepChange(ctx, sql, caller, account,
                       {"order", 0, order, std::string(), std::string(),
                        std::to_string(ticked->RowCount()) + " lines; delivery " + std::to_string(delivery) +
                            "; cargo " + std::to_string(cargoType) + "/" + std::to_string(company)});
        if (ctx.config.orderMail) {
            QueueOrderConfirmation(ctx, sql, caller, order, account);
        }
        stored = true;
    });
    return {stored};
}

} // namespace

void RegisterOrders(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("TeslimVer", TeslimVer);
    add("KargoVer", KargoVer);
    add("KargolarVer", KargolarVer);
    add("SiparisKaydet", SiparisKaydet);
}
