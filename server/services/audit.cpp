// The representatives' audit record (rep_audit).
#include "server/services/audit.h"

#include "server/services/pricing.h"

#include <cstdio>

namespace {

std::string Fixed2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

std::string LineText(soci::session& sql, const std::string& where, Params params) {
    auto p = QueryPacket(
        sql, "SELECT quantity, unit_price, rate1, rate2, rate3, rate4 FROM basket_lines WHERE " + where,
        std::move(params),
        {{"q", FieldType::Float},
         {"p", FieldType::Float},
         {"r1", FieldType::Float},
         {"r2", FieldType::Float},
         {"r3", FieldType::Float},
         {"r4", FieldType::Float}});
    if (p->RowCount() == 0) {
        return {};
    }
    DiscountRates rates{{p->AsDouble(0, 2), p->AsDouble(0, 3), p->AsDouble(0, 4), p->AsDouble(0, 5)}};
    std::string discounts = DiscountText(rates);
    return "quantity " + FormatQuantity(p->AsDouble(0, 0)) + "; price " + Fixed2(p->AsDouble(0, 1)) +
           "; discounts " + (discounts.empty() ? "0" : discounts);
}

} // namespace

std::string FormatQuantity(double quantity) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", quantity);
    return buf;
}

void AuditRepChange(const ServiceContext& ctx, soci::session& sql, const Caller& caller, std::int64_t account,
                    const AuditEntry& entry) {
    if (!caller.IsRep()) {
        return;
    }
    Execute(
        sql,
        "INSERT INTO rep_audit (happened_at, user_id, user_name, account_id, action, stock_id, document_id, "
        "subject, before_text, after_text) VALUES (:t, :u, :n, :a, :k, :s, :d, :j, :b, :f)",
        Params()
            .Add("t", ctx.Now())
            .Add("u", caller.userId)
            .Add("n", caller.userName)
            .Add("a", account)
            .Add("k", entry.action)
            .Add("s", entry.stock)
            .Add("d", entry.document)
            .Add("j", ClipText(entry.subject, 250))
            .Add("b", ClipText(entry.before, 500))
            .Add("f", ClipText(entry.after, 500)));
}

std::string BasketLineText(soci::session& sql, std::int64_t account, std::int64_t stock) {
    return LineText(sql, "account_id = :a AND stock_id = :s", Params().Add("a", account).Add("s", stock));
}

std::string BasketLineTextById(soci::session& sql, std::int64_t line) {
    return LineText(sql, "id = :id", Params().Add("id", line));
}
