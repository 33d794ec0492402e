// Back-order balances: the account's order lines still to be delivered, and the changes a user
// makes to them (cancel the balance, set a new balance, set a new price and discount).
#include "server/services/audit.h"
#include "server/services/basketlines.h"
#include "server/services/context.h"
#include "server/services/feed.h"

#include <cmath>

namespace {

// The status of a cancelled order; its lines are no balances any more.
constexpr int kStatusCancelled = 8;
// The status of a shipped order: nothing of it is changed any more.
constexpr int kStatusShipped = 7;
// The largest balance one line takes.
constexpr double kMaxBalance = 1000000;

std::vector<Value> BakiyelerVer2(const ServiceContext& ctx, const Caller& caller,
                                 const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    CheckAccount(lease.Session(), caller, account);
    return {OrderLinesPacket(lease.Session(),
                             "o.account_id = :acc AND l.remaining > 0 AND o.status <> :cancelled",
                             Params().Add("acc", account).Add("cancelled", kStatusCancelled))};
}

// Runs `change` on the order line `siparissirano` in one transaction when the caller may act for
// the account of the login record and the line belongs to that account; answers the rows changed
// (1), or 0 when nothing was allowed or found.
// A sales representative's change is recorded as `action`; with `auditDealer` a dealer's too.
template <class Change>
std::int32_t ChangeLine(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in,
                        const char* action, Change change, bool auditDealer = false) {
    auto record = ArgLogin(in, 0);
    std::int32_t line = ArgInt(in, 3);
    long long changed = 0;
    ctx.store->Write([&](soci::session& sql) {
        std::int64_t account = RecordAccount(sql, caller, *record);
        if (line <= 0 || account == 0 ||
            !CheckDocument(sql, caller,
                           "SELECT o.account_id FROM order_lines l JOIN orders o ON o.id = l.order_id "
                           "WHERE l.id = :id",
                           line)) {
            return;
        }
        if (QueryInt(
                sql,
                "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id WHERE l.id = :l AND "
                "o.account_id = :acc AND o.status <> :cancelled",
                Params().Add("l", line).Add("acc", account).Add("cancelled", kStatusCancelled)) == 0) {
            return;
        }
        bool audited = caller.IsRep() || auditDealer;
        std::string before = audited ? OrderLineText(sql, line) : std::string();
        changed = change(sql, caller, line);
        if (changed > 0) {
            FeedOrderLineChange(sql, line, action, caller, ctx.Now());
        }
        if (changed > 0 && audited) {
            std::int64_t stock =
                QueryInt(sql, "SELECT stock_id FROM order_lines WHERE id = :l", Params().Add("l", line));
            AuditChange(ctx, sql, caller, account,
                        {action, stock, line, StockSubject(sql, stock), before, OrderLineText(sql, line)});
        }
    });
    return static_cast<std::int32_t>(changed);
}

// Cancels what is still to be delivered on the line.
std::vector<Value> BakiyeDuzenle(const ServiceContext& ctx, const Caller& caller,
                                 const std::vector<Value>& in) {
    return {ChangeLine(
        ctx, caller, in, "back-order-cancel", [](soci::session& sql, const Caller&, std::int32_t line) {
            return Execute(sql, "UPDATE order_lines SET remaining = 0 WHERE id = :l AND remaining > 0",
                           Params().Add("l", line));
        })};
}

// Sets a new balance (a whole number from 0) of a line still to be delivered in an order that is
// neither shipped nor cancelled. A sales representative may raise it past the ordered quantity,
// which then grows with it so delivered + remaining never exceeds it; a dealer only lowers what is
// left of his order. Every change is recorded, a dealer's as well.
std::vector<Value> BakiyeDegistir(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    double balance = ArgDouble(in, 5);
    if (!std::isfinite(balance) || balance < 0 || balance > kMaxBalance || balance != std::floor(balance)) {
        CheckRecord(caller, *ArgLogin(in, 0));
        return {std::int32_t{0}};
    }
    return {ChangeLine(
        ctx, caller, in, "back-order-balance",
        [balance](soci::session& sql, const Caller& caller, std::int32_t line) {
            return Execute(
                sql,
                "UPDATE order_lines SET remaining = :b1, quantity = CASE WHEN delivered + :b2 > quantity "
                "THEN delivered + :b3 ELSE quantity END WHERE id = :l AND remaining > 0 AND "
                "(:rep = 1 OR delivered + :b4 <= quantity) AND order_id IN (SELECT id FROM orders WHERE "
                "status NOT IN (:shipped, :cancelled))",
                Params()
                    .Add("b1", balance)
                    .Add("b2", balance)
                    .Add("b3", balance)
                    .Add("l", line)
                    .Add("rep", caller.IsRep() ? 1 : 0)
                    .Add("b4", balance)
                    .Add("shipped", kStatusShipped)
                    .Add("cancelled", kStatusCancelled));
        },
        true)};
}

// A new unit price and discount rate; only a sales representative of customer type 2 (as the
// server knows the user) sets them.
std::vector<Value> BakiyeFiyatDegistir(const ServiceContext& ctx, const Caller& caller,
                                       const std::vector<Value>& in) {
    double price = ArgDouble(in, 7);
    double rate = ArgDouble(in, 8);
    // No price is a price of 0: an empty field sent as 0, or a negative one, changes nothing.
    if (!std::isfinite(price) || price <= 0 || price > kLargestUnitPrice || !std::isfinite(rate) ||
        rate < 0 || rate > 100) {
        CheckRecord(caller, *ArgLogin(in, 0));
        return {std::int32_t{0}};
    }
    return {ChangeLine(
        ctx, caller, in, "back-order-price",
        [price, rate](soci::session& sql, const Caller& caller, std::int32_t line) {
            if (!caller.IsRep() || caller.customerType != 2) {
                return 0LL;
            }
            return Execute(
                sql,
                "UPDATE order_lines SET unit_price = :p, rate1 = :r, rate2 = 0, rate3 = 0, rate4 = 0 "
                "WHERE id = :l",
                Params().Add("p", price).Add("r", rate).Add("l", line));
        })};
}

} // namespace

void RegisterBackOrders(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("BakiyelerVer2", BakiyelerVer2);
    add("BakiyeDuzenle", BakiyeDuzenle);
    add("BakiyeDegistir", BakiyeDegistir);
    add("BakiyeFiyatDegistir", BakiyeFiyatDegistir);
}
