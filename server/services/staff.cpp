/*
 * Back-office staff accounts: creating them, logging in with failure counting and lock-out,
 * checking and ending cookie sessions, and the log of staff changes. Session tokens are random hex
 * handed to the caller, and only their SHA-256 is stored, so StaffSessionOf and EndStaffSession
 * hash the presented token to find its row. StaffLogin reads the staff row and lock state under
 * one lease, verifies the password outside it, then writes either the failure counts or the new
 * session in a separate write. AddStaff records its own creation in the same transaction as the
 * insert.
 */
#include "server/services/staff.h"

#include "common/error.h"
#include "server/services/context.h"
#include "server/store/passwords.h"

#include <cstdlib>

namespace {

// 32 bytes give 64 hexadecimal characters; StaffSessionOf turns away any token of another length
// before it touches the database.
constexpr std::size_t kTokenBytes = 32;
// The name is cut to one character past this limit before the query, so an overlong name still
// matches no stored name (AddStaff refuses those) while the bound value stays small.
constexpr std::size_t kLongestName = 60;
// How stale the stored last use may get before a request writes it again.
constexpr std::int64_t kTouchSeconds = 30;

// A hash no password matches: a login with an unknown name verifies against it, so that it takes
// as long as one with a wrong password.
const std::string& DecoyHash() {
    // Hashed once, on first use; every later login with an unknown name reuses this string.
    static const std::string hash = HashPassword("\x01 no staff member has this password \x01");
    return hash;
}

std::string PairSubject(std::int64_t staffId, const std::string& address) {
    return "staff:" + std::to_string(staffId) + "@" + ClipText(address, 64);
}

// Failure subject for an address whatever name it tries, so guessing many names from one place is
// counted too.
std::string AddressSubject(const std::string& address) {
    return "staffaddress:" + ClipText(address, 64);
}

} // namespace

bool IsStaffRole(const std::string& role) {
    return role == kRoleManager || role == kRoleMarketing || role == kRoleSales;
}

StaffMember ShellActor() {
    return StaffMember{0, "admin (kabuk)", kRoleManager};
}

std::int64_t AddStaff(Store& store, const std::string& name, const std::string& role,
                      const std::string& password, const std::string& now) {
    // Tabs and line breaks are refused as well as blank or overlong names.
    if (name.empty() || name.size() > kLongestName || name.find_first_of("\t\r\n") != std::string::npos) {
        throw Error("Personel adı boş, çok uzun ya da geçersiz.");
    }
    if (!IsStaffRole(role)) {
        throw Error("Bilinmeyen rol: \"" + role + "\" (yönetici, pazarlama ya da satış olmalı).");
    }
    if (password.empty()) {
        throw Error("Şifre boş olamaz.");
    }
    std::string hash = HashPassword(password);
    std::int64_t id = 0;
    store.Write([&](soci::session& sql) {
        // The duplicate check runs inside the write before the insert, so throwing here leaves no
        // new row.
        if (QueryInt(sql, "SELECT COUNT(*) FROM staff WHERE name = :n", Params().Add("n", name)) > 0) {
            throw Error("Bu adla bir personel zaten var: " + name);
        }
        id = QueryInt(
            sql,
            "INSERT INTO staff (name, role, password_hash, active, created_at) VALUES (:n, :r, :h, 1, "
            ":at) RETURNING id",
            Params().Add("n", name).Add("r", role).Add("h", hash).Add("at", now));
        // The creation is logged as the shell's action, with the name as subject and the role as
        // the value after.
        RecordStaffChange(sql, ShellActor(), now, {"personel eklendi", name, "", role});
    });
    return id;
}

StaffLoginResult StaffLogin(Store& store, const std::string& name, const std::string& password,
                            const std::string& address, std::int64_t now) {
    StaffLoginResult result;
    std::shared_ptr<DataPacket> p;
    {
        Store::Lease lease = store.Acquire();
        soci::session& sql = lease.Session();
        p = QueryPacket(sql, "SELECT id, name, role, password_hash, active FROM staff WHERE name = :n",
                        Params().Add("n", name.substr(0, kLongestName + 1)),
                        {{"id", FieldType::LargeInt},
                         {"name", FieldType::String},
                         {"role", FieldType::String},
                         {"hash", FieldType::String},
                         {"active", FieldType::Integer}});
        // The per-member lock is looked up only when the name finds exactly one row; the
        // per-address lock only when that gives no lock.
        if (p->RowCount() == 1) {
            result.lockedFor = LoginLockedFor(sql, PairSubject(p->AsInt(0, 0), address), now);
        }
        if (result.lockedFor == 0) {
            result.lockedFor = LoginLockedFor(sql, AddressSubject(address), now);
        }
    }
    // A lock answers Locked before the password is verified, so the right password does not get
    // past it.
    if (result.lockedFor > 0) {
        result.outcome = StaffLoginResult::Outcome::Locked;
        return result;
    }
    // An unknown name is verified against the decoy hash, so it costs the same time as a wrong
    // password.
    bool known = p->RowCount() == 1;
    bool matches = VerifyPassword(known ? p->AsString(0, 3) : DecoyHash(), password);
    // An inactive member with the right password is refused and counted like a wrong password; the
    // outcome stays at its default, Refused.
    if (!known || !matches || p->AsInt(0, 4) != 1) {
        store.Write([&](soci::session& sql) {
            if (known) {
                // Only a known name has a per-member subject to count; the address is counted on
                // every failure.
                CountLoginFailure(sql, PairSubject(p->AsInt(0, 0), address), now, kFreePairFailures);
            }
            CountLoginFailure(sql, AddressSubject(address), now, kFreeAddressFailures);
        });
        return result;
    }
    result.outcome = StaffLoginResult::Outcome::Opened;
    result.staff = StaffMember{p->AsInt(0, 0), p->AsString(0, 1), p->AsString(0, 2)};
    result.token = RandomHex(kTokenBytes);
    // The form token is stored as it is, not hashed, and StaffSessionOf hands it back with the
    // session.
    std::string formToken = RandomHex(kTokenBytes);
    store.Write([&](soci::session& sql) {
        // Success clears this member's failures from this address but leaves the address's own
        // count.
        Execute(sql, "DELETE FROM login_failures WHERE subject = :s",
                Params().Add("s", PairSubject(result.staff.id, address)));
        Execute(sql,
                "INSERT INTO staff_sessions (token_hash, staff_id, form_token, address, created_at, "
                "last_seen_at) VALUES (:t, :s, :f, :a, :n1, :n2)",
                Params()
                    .Add("t", Sha256Hex(result.token))
                    .Add("s", result.staff.id)
                    .Add("f", formToken)
                    .Add("a", ClipText(address, 64))
                    .Add("n1", now)
                    .Add("n2", now));
    });
    return result;
}

std::optional<StaffSession> StaffSessionOf(Store& store, const std::string& token, std::int64_t now,
                                           std::int64_t idleSeconds) {
    // Only exactly 64 lowercase hexadecimal characters can be a token; uppercase or any other text
    // gives nullopt without a query.
    if (token.size() != 2 * kTokenBytes || token.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return std::nullopt;
    }
    std::string key = Sha256Hex(token);
    std::optional<std::vector<std::string>> row;
    {
        Store::Lease lease = store.Acquire();
        row = store.LookupRow(lease,
                              "SELECT s.last_seen_at, s.form_token, t.id, t.name, t.role, t.active FROM "
                              "staff_sessions s JOIN staff t ON t.id = s.staff_id WHERE s.token_hash = ?",
                              key);
    }
    if (!row || row->size() != 6) {
        return std::nullopt;
    }
    std::int64_t seen = std::strtoll((*row)[0].c_str(), nullptr, 10);
    // A session idle past the limit, or whose member is no longer active (the column read as the
    // text "1"), is deleted and not returned.
    if (now - seen > idleSeconds || (*row)[5] != "1") {
        store.Write([&](soci::session& sql) {
            Execute(sql, "DELETE FROM staff_sessions WHERE token_hash = :t", Params().Add("t", key));
        });
        return std::nullopt;
    }
    // The last use is written at most once per kTouchSeconds of staleness, so most requests read
    // without writing.
    if (now - seen >= kTouchSeconds) {
        store.Write([&](soci::session& sql) {
            Execute(sql, "UPDATE staff_sessions SET last_seen_at = :n WHERE token_hash = :t",
                    Params().Add("n", now).Add("t", key));
        });
    }
    StaffSession session;
    session.formToken = (*row)[1];
    // Name and role come from the staff row through the join, so a changed role takes effect in
    // the next request.
    session.staff = StaffMember{std::strtoll((*row)[2].c_str(), nullptr, 10), (*row)[3], (*row)[4]};
    return session;
}

void EndStaffSession(Store& store, const std::string& token) {
    store.Write([&](soci::session& sql) {
        // The token is hashed as given; one that matches no row deletes nothing and raises no
        // error.
        Execute(sql, "DELETE FROM staff_sessions WHERE token_hash = :t", Params().Add("t", Sha256Hex(token)));
    });
}

void RecordStaffChange(soci::session& sql, const StaffMember& who, const std::string& now,
                       const StaffChange& change) {
    // Subject is clipped to 2000 characters and before and after to 4000; the member's name is
    // stored alongside the id, so the entry keeps the name used at the time.
    Execute(sql,
            "INSERT INTO staff_log (happened_at, staff_id, staff_name, action, subject, before_text, "
            "after_text) VALUES (:at, :id, :name, :action, :subject, :before, :after)",
            Params()
                .Add("at", now)
                .Add("id", who.id)
                .Add("name", who.name)
                .Add("action", change.action)
                .Add("subject", ClipText(change.subject, 2000))
                .Add("before", ClipText(change.before, 4000))
                .Add("after", ClipText(change.after, 4000)));
}

void RecordStaffChangeNow(Store& store, const StaffMember& who, const std::string& now,
                          const StaffChange& change) {
    store.Write([&](soci::session& sql) { RecordStaffChange(sql, who, now, change); });
}

std::vector<StaffLogEntry> ReadStaffLog(Store& store, const std::string& text, int limit) {
    Store::Lease lease = store.Acquire();
    Params params;
    std::string where;
    // With empty text there is no WHERE clause and every entry is a candidate; otherwise the text
    // is wrapped in % for a substring match on any of the three columns.
    if (!text.empty()) {
        where = " WHERE staff_name LIKE :t1 OR action LIKE :t2 OR subject LIKE :t3";
        std::string like = "%" + text + "%";
        params.Add("t1", like).Add("t2", like).Add("t3", like);
    }
    // The limit is bound as a parameter, and ordering by id descending puts the newest entries
    // first.
    params.Add("n", limit);
    auto p = QueryPacket(lease.Session(),
                         "SELECT id, happened_at, staff_name, action, subject, before_text, after_text FROM "
                         "staff_log" +
                             where + " ORDER BY id DESC LIMIT :n",
                         params,
                         {{"id", FieldType::LargeInt},
                          {"at", FieldType::String},
                          {"who", FieldType::String},
                          {"action", FieldType::String},
                          {"subject", FieldType::String},
                          {"before", FieldType::String},
                          {"after", FieldType::String}});
    std::vector<StaffLogEntry> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        // Columns map in order: id, time, name, then the four parts of the change.
        out.push_back({p->AsInt(r, 0),
                       p->AsString(r, 1),
                       p->AsString(r, 2),
                       {p->AsString(r, 3), p->AsString(r, 4), p->AsString(r, 5), p->AsString(r, 6)}});
    }
    return out;
}
