// Sessions: the token a login hands out, and the check every later call passes before its
// method runs. Sessions live in the database, so any instance of the server behind a load
// balancer knows every session, and the server keeps nothing per connection.
#include "server/services/context.h"

#include "remote/authorization.h"
#include "server/store/passwords.h"

#include <cstdlib>

namespace {

// Bytes of randomness in a token (64 hexadecimal characters on the wire).
constexpr std::size_t kTokenBytes = 32;
// How stale the stored last use may get before a call writes it again: a write per call would
// cost every call a database write, and the idle time is counted in hours.
constexpr std::int64_t kTouchSeconds = 60;

} // namespace

std::string OpenSession(const ServiceContext& ctx, soci::session& sql, std::int64_t userId,
                        const std::string& computerId, const std::string& address) {
    std::string token = RandomHex(kTokenBytes);
    std::int64_t now = ctx.EpochSeconds();
    // Sessions idle past the limit are of no use to anyone; the login clears them away.
    Execute(sql, "DELETE FROM sessions WHERE last_seen_at < :old",
            Params().Add("old", now - static_cast<std::int64_t>(ctx.config.sessionIdle.count())));
    Execute(sql,
            "INSERT INTO sessions (token_hash, user_id, computer_id, address, created_at, last_seen_at) "
            "VALUES (:t, :u, :c, :a, :n1, :n2)",
            Params()
                .Add("t", Sha256Hex(token))
                .Add("u", userId)
                .Add("c", ClipText(computerId, 200))
                .Add("a", ClipText(address, 64))
                .Add("n1", now)
                .Add("n2", now));
    return token;
}

Caller SessionCaller(const ServiceContext& ctx, const std::string& authorization) {
    std::string token = ParseBearerAuthorization(authorization);
    if (token.empty() || token.size() > 256) {
        throw UnauthorizedError("No session: log in first");
    }
    std::string key = Sha256Hex(token);
    std::int64_t now = ctx.EpochSeconds();
    std::optional<std::vector<std::string>> row;
    {
        Store::Lease lease = ctx.store->Acquire();
        row = ctx.store->LookupRow(lease,
                                   "SELECT s.last_seen_at, s.computer_id, u.id, u.active, u.customer_type, "
                                   "COALESCE(u.account_id, 0), COALESCE(u.sales_rep_id, 0), u.user_name "
                                   "FROM sessions s JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?",
                                   key);
    }
    if (!row || row->size() != 8) {
        throw UnauthorizedError("The session has ended: log in again");
    }
    auto number = [&](size_t column) { return std::strtoll((*row)[column].c_str(), nullptr, 10); };
    std::int64_t seen = number(0);
    bool expired = now - seen > static_cast<std::int64_t>(ctx.config.sessionIdle.count());
    bool active = number(3) == 1;
    if (expired || !active) {
        ctx.store->Write([&](soci::session& sql) {
            Execute(sql, "DELETE FROM sessions WHERE token_hash = :t", Params().Add("t", key));
        });
        throw UnauthorizedError("The session has ended: log in again");
    }
    if (now - seen >= kTouchSeconds) {
        // Bookkeeping only: when the database stays busy with another writer past the busy wait
        // (a large import holds SQLite's one write lock for its whole transaction), the call is
        // answered all the same and a later call records the use.
        try {
            ctx.store->Write([&](soci::session& sql) {
                Execute(sql, "UPDATE sessions SET last_seen_at = :n WHERE token_hash = :t",
                        Params().Add("n", now).Add("t", key));
            });
        } catch (const std::exception&) {
        }
    }
    Caller c;
    c.known = true;
    c.active = true;
    c.computerId = (*row)[1];
    c.userId = number(2);
    c.customerType = static_cast<int>(number(4));
    c.accountId = number(5);
    c.repId = number(6);
    c.userName = (*row)[7];
    return c;
}

void EndSession(const ServiceContext& ctx, const std::string& authorization) {
    std::string token = ParseBearerAuthorization(authorization);
    if (token.empty() || token.size() > 256) {
        throw UnauthorizedError("No session: log in first");
    }
    long long ended = 0;
    ctx.store->Write([&](soci::session& sql) {
        ended =
            Execute(sql, "DELETE FROM sessions WHERE token_hash = :t", Params().Add("t", Sha256Hex(token)));
    });
    if (ended == 0) {
        throw UnauthorizedError("The session has ended: log in again");
    }
}

void AddService(Registry& registry, const ContextPtr& ctx, const char* name, ServiceFunction fn) {
    registry.Add(name, Handler([ctx, fn](const std::vector<Value>& in, CallContext& call) {
                     Caller caller = SessionCaller(*ctx, call.authorization);
                     return fn(*ctx, caller, in);
                 }));
}
