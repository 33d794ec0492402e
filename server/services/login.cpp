// Login: the login record recorded for a computer identity, answered in full only to the user
// who proves his password, with a new session.
#include "server/services/context.h"

#include "common/utf8.h"
#include "remote/authorization.h"
#include "server/store/passwords.h"

#include <algorithm>

namespace {

// The first lock; each further failure doubles it, up to the longest.
constexpr std::int64_t kFirstLockSeconds = 2;
constexpr std::int64_t kLongestLockSeconds = 15 * 60;
// Failures older than this are forgotten.
constexpr std::int64_t kFailureMemorySeconds = 3600;

// A hash that matches no password: a login for a wrong user name verifies against it, so that
// it takes as long as one with a wrong password and the time tells nothing.
const std::string& DecoyHash() {
    static const std::string hash = HashPassword("\x01 no user has this password \x01");
    return hash;
}

// The guessed user (the one recorded for the computer) from the guessing address.
std::string PairSubject(std::int64_t userId, const std::string& address) {
    return "pair:" + std::to_string(userId) + "@" + ClipText(address, 64);
}

std::string AddressSubject(const std::string& address) {
    return "address:" + ClipText(address, 64);
}

// True when the user has logged in before from this computer at this address.
bool KnownComputer(soci::session& sql, std::int64_t userId, const std::string& identity,
                   const std::string& address) {
    return QueryInt(
               sql, "SELECT COUNT(*) FROM login_known WHERE user_id = :u AND identity = :i AND address = :a",
               Params().Add("u", userId).Add("i", ClipText(identity, 200)).Add("a", ClipText(address, 64))) >
           0;
}

void Log(const ServiceContext& ctx, const std::string& text) {
    if (ctx.config.log) {
        ctx.config.log(text);
    }
}

// Printable ASCII of a text the caller chose, for a log line he cannot forge.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 80)) {
        auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7F) ? c : '?';
    }
    return out;
}

// The login. The Authorization header carries the typed user name and password ("Basic");
// the record is answered in full, with FSIFRE the typed password and a new session token, only
// when both match the user recorded for the computer. Otherwise the record tells only whether
// the computer is known (FVarmi) and the client version (FVersion), with an empty FSIFRE, so the
// login dialog shows its usual warning; a wrong user name and a wrong password look the same.
// The stored password hash never leaves the server.
std::vector<Value> BuyukGetir(const ServiceContext& ctx, const std::vector<Value>& in, CallContext& call) {
    const std::string& identity = ArgString(in, 0);
    auto record = std::make_shared<TSonucBilgisi>();
    record->SetBILGISAYARID(identity);
    record->SetVersion(ctx.config.expectedVersion);
    if (identity.empty()) {
        return {ObjectPtr(record)};
    }
    std::optional<BasicCredentials> credentials = ParseBasicAuthorization(call.authorization);
    std::int64_t now = ctx.EpochSeconds();
    PacketPtr p;
    std::int64_t lockedFor = 0;
    {
        Store::Lease lease = ctx.store->Acquire();
        soci::session& sql = lease.Session();
        record->SetVersion(ExpectedClientVersion(sql, ctx.config.expectedVersion));
        // A sales representative user is the representative himself; a dealer sees the
        // representative of his account.
        p = QueryPacket(sql,
                        "SELECT u.id, u.user_name, u.password_hash, u.mail, u.customer_type, u.active, "
                        "COALESCE(a.id, 0), COALESCE(a.code, ''), COALESCE(a.name, ''), COALESCE(r.id, 0), "
                        "COALESCE(r.name, ''), COALESCE(r.phone, ''), COALESCE(r.mail, ''), c.computer_name "
                        "FROM computers c JOIN users u ON u.id = c.user_id "
                        "LEFT JOIN accounts a ON a.id = u.account_id "
                        "LEFT JOIN sales_reps r ON r.id = COALESCE(u.sales_rep_id, a.sales_rep_id) "
                        "WHERE c.identity = :id",
                        Params().Add("id", identity),
                        {{"id", FieldType::Integer},
                         {"user", FieldType::String},
                         {"hash", FieldType::String},
                         {"mail", FieldType::String},
                         {"type", FieldType::Integer},
                         {"active", FieldType::Integer},
                         {"account", FieldType::Integer},
                         {"code", FieldType::String},
                         {"name", FieldType::String},
                         {"rep", FieldType::Integer},
                         {"repName", FieldType::String},
                         {"repPhone", FieldType::String},
                         {"repMail", FieldType::String},
                         {"computer", FieldType::String}});
        // A login is locked by the failures of its own user from its own address, and by those
        // of everyone behind that address unless the user is known on this computer there.
        if (credentials && p->RowCount() == 1) {
            lockedFor = LoginLockedFor(sql, PairSubject(p->AsInt(0, 0), call.peerAddress), now);
        }
        if (credentials && lockedFor == 0 &&
            !(p->RowCount() == 1 && KnownComputer(sql, p->AsInt(0, 0), identity, call.peerAddress))) {
            lockedFor = LoginLockedFor(sql, AddressSubject(call.peerAddress), now);
        }
    }
    bool known = p->RowCount() == 1;
    record->SetVarmi(known);
    if (!credentials) {
        // No password typed: the computer check and the version only.
        return {ObjectPtr(record)};
    }
    std::string where = "computer " + Printable(identity) + " from " + Printable(call.peerAddress);
    if (lockedFor > 0) {
        // Told as it is, with the wait: the right password would not be taken now either.
        Log(ctx, "login refused (too many failed logins): " + where);
        throw TooManyError("Çok fazla hatalı deneme. Lütfen " + std::to_string(lockedFor) +
                           " saniye sonra tekrar deneyin.");
    }
    // The login dialog types "i" as the dotted "İ"; users recorded before typed it as "I". The
    // two count as the same letter in the user name and in the password.
    bool userMatches = known && NoktaliIKatla(credentials->user) == NoktaliIKatla(p->AsString(0, 1));
    const std::string hash = userMatches ? p->AsString(0, 2) : DecoyHash();
    bool passwordMatches = VerifyPassword(hash, credentials->password);
    if (!passwordMatches && userMatches) {
        const std::string folded = NoktaliIKatla(credentials->password);
        passwordMatches = folded != credentials->password && VerifyPassword(hash, folded);
    }
    if (!userMatches || !passwordMatches) {
        std::int64_t failures = 0;
        ctx.store->Write([&](soci::session& sql) {
            if (known) {
                failures = CountLoginFailure(sql, PairSubject(p->AsInt(0, 0), call.peerAddress), now,
                                             kFreePairFailures);
            }
            failures = std::max(failures, CountLoginFailure(sql, AddressSubject(call.peerAddress), now,
                                                            kFreeAddressFailures));
        });
        Log(ctx, "login failed: " + where + " (" + std::to_string(failures) + " failures)");
        return {ObjectPtr(record)};
    }

    auto i32 = [&](size_t col) { return static_cast<std::int32_t>(p->AsInt(0, col)); };
    record->SetSirano(i32(0));
    record->SetADI(p->AsString(0, 1));
    // The typed password goes back only to a user who gets a session: an inactive user's record
    // must not hand it to whoever typed it.
    if (i32(5) == 1) {
        record->SetSIFRE(credentials->password);
    }
    record->SetKullanicimail(p->AsString(0, 3));
    record->SetMusteriTipi(i32(4));
    record->SetAKTIF(i32(5));
    record->SetCARINO(i32(6));
    record->Setcarikod(p->AsString(0, 7));
    record->SetCariAdi(p->AsString(0, 8));
    record->SetSaticiNo(i32(9));
    record->SetSaticiAdi(p->AsString(0, 10));
    record->SetSaticiTelefon(p->AsString(0, 11));
    record->SetSaticiMail(p->AsString(0, 12));
    record->SetBilgiSayarAdi(p->AsString(0, 13));
    ctx.store->Write([&](soci::session& sql) {
        Execute(sql, "DELETE FROM login_failures WHERE subject = :s",
                Params().Add("s", PairSubject(record->Sirano(), call.peerAddress)));
        // One statement: two logins of the same user from the same computer at once (two
        // instances over one database) must not both insert the row.
        Execute(
            sql,
            "INSERT INTO login_known (user_id, identity, address, last_login_at) VALUES (:u, :i, :a, :t) "
            "ON CONFLICT (user_id, identity, address) DO UPDATE SET last_login_at = excluded.last_login_at",
            Params()
                .Add("u", record->Sirano())
                .Add("i", ClipText(identity, 200))
                .Add("a", ClipText(call.peerAddress, 64))
                .Add("t", now));
        // An inactive user sees his record (the dialog tells him so) but gets no session.
        if (record->AKTIF() == 1) {
            call.newSession = OpenSession(ctx, sql, record->Sirano(), identity, call.peerAddress);
        }
    });
    return {ObjectPtr(record)};
}

} // namespace

// The seconds a subject stays locked after too many failures; 0 when it is not locked.
std::int64_t LoginLockedFor(soci::session& sql, const std::string& subject, std::int64_t now) {
    std::int64_t until = QueryInt(sql, "SELECT locked_until FROM login_failures WHERE subject = :s",
                                  Params().Add("s", subject));
    return until > now ? until - now : 0;
}

// Counts one failure of the subject; after `free` failures the subject is locked, for 2 s, then
// 4, 8, ... up to 15 minutes. Answers the failures counted.
std::int64_t CountLoginFailure(soci::session& sql, const std::string& subject, std::int64_t now, int free) {
    auto p =
        QueryPacket(sql, "SELECT failures, last_failure_at FROM login_failures WHERE subject = :s",
                    Params().Add("s", subject), {{"n", FieldType::LargeInt}, {"at", FieldType::LargeInt}});
    std::int64_t failures = 1;
    if (p->RowCount() == 1 && now - p->AsInt(0, 1) <= kFailureMemorySeconds) {
        failures = p->AsInt(0, 0) + 1;
    }
    std::int64_t lockedUntil = 0;
    if (failures > free) {
        std::int64_t lock = kFirstLockSeconds;
        for (std::int64_t i = free + 1; i < failures && lock < kLongestLockSeconds; ++i) {
            lock *= 2;
        }
        lockedUntil = now + std::min(lock, kLongestLockSeconds);
    }
    Execute(sql, "DELETE FROM login_failures WHERE subject = :s", Params().Add("s", subject));
    Execute(sql,
            "INSERT INTO login_failures (subject, failures, last_failure_at, locked_until) VALUES (:s, :n, "
            ":at, :until)",
            Params().Add("s", subject).Add("n", failures).Add("at", now).Add("until", lockedUntil));
    return failures;
}

// The login is the one method that runs without a session, so it is registered with the whole
// call rather than through AddService.
void RegisterLogin(Registry& registry, ContextPtr ctx) {
    registry.Add("BuyukGetir", Handler([ctx](const std::vector<Value>& in, CallContext& call) {
                     return BuyukGetir(*ctx, in, call);
                 }));
    // Not a catalogue method: the API's logout address calls it by this name.
    registry.Add(kLogoutHandler, Handler([ctx](const std::vector<Value>&, CallContext& call) {
                     EndSession(*ctx, call.authorization);
                     return std::vector<Value>{};
                 }));
}
