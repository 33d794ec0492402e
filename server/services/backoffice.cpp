/*
 * Back-office services for staff. They read requests from the outbox table, approve or refuse
 * them, and apply the password requests. They find and manage users, computers, sessions and login
 * locks, list the outbox, orders and sales reps, and build the dashboard. Reads take a lease from
 * the Store for their queries. Every change runs inside store.Write and records itself through
 * RecordStaffChange in the same callback, using the caller's StaffMember and the `now` text. Users
 * are looked up by name through UserIdByName, where 0 means not found; each mutating method turns
 * that into a false return or an Error. Request fields are stored as JSON text and read with a
 * non-throwing parse, so malformed JSON behaves like an empty request.
 */
#include "server/services/backoffice.h"

#include "common/error.h"
#include "server/services/audit.h"
#include "server/services/context.h"
#include "server/store/passwords.h"

#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// Captions of the fields a request carries, in the order they are shown.
constexpr std::pair<const char*, const char*> kFieldCaptions[] = {
    {"firmaadi", "Firma Adı"},
    {"yetkili", "Yetkili"},
    {"adres1", "Adres"},
    {"adres2", "Adres2"},
    {"ilce", "İlçe"},
    {"sehir", "Şehir"},
    {"telefon", "Telefon"},
    {"fax", "Fax"},
    {"vd", "Vergi Dairesi"},
    {"vn", "Vergi No"},
    {"kullaniciadi", "Kullanıcı Adı"},
    {"mail", "Mail"},
    {"kargoambar", "Kargo Ambar"},
    {"konu", "Konu"},
};

// Turns outbox rows matching `where` into InboxRequests. The caller's `where` text is concatenated
// into the SQL unchanged, so every caller passes fixed text and puts its values in `params`,
// including the LIMIT.
std::vector<InboxRequest> ReadRequests(Store& store, const std::string& where, Params params) {
    Store::Lease lease = store.Acquire();
    auto p = QueryPacket(lease.Session(),
                         "SELECT o.id, o.created_at, o.computer_id, o.status, o.fields FROM outbox o WHERE " +
                             where,
                         std::move(params),
                         {{"id", FieldType::LargeInt},
                          {"at", FieldType::String},
                          {"computer", FieldType::String},
                          {"status", FieldType::String},
                          {"fields", FieldType::String}});
    std::vector<InboxRequest> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        InboxRequest q;
        q.id = p->AsInt(r, 0);
        q.at = p->AsString(r, 1);
        q.computer = p->AsString(r, 2);
        q.status = p->AsString(r, 3);
        // With allow_exceptions false, bad JSON gives a discarded value rather than throwing.
        // is_object() is then false, so the row is still returned, with no fields, no user and
        // hasPassword false.
        nlohmann::json json = nlohmann::json::parse(p->AsString(r, 4), nullptr, false);
        if (json.is_object()) {
            // Fields are added in kFieldCaptions order, not JSON order. A field that is missing or
            // not a string is skipped, so `fields` holds only the captions that have text.
            for (const auto& [name, caption] : kFieldCaptions) {
                if (json.contains(name) && json[name].is_string()) {
                    q.fields.emplace_back(caption, json[name].get<std::string>());
                }
            }
            if (json.contains("kullaniciadi") && json["kullaniciadi"].is_string()) {
                q.wantedUser = json["kullaniciadi"].get<std::string>();
            }
            // hasPassword is true only when "sifre" holds a string that LooksLikePasswordHash
            // accepts. PasswordRequests filters on this, and ApproveAccountRequest needs the same
            // test to open a new user.
            q.hasPassword = json.contains("sifre") && json["sifre"].is_string() &&
                            LooksLikePasswordHash(json["sifre"].get<std::string>());
            if (json.contains("kullanici_no") && json["kullanici_no"].is_number_integer()) {
                q.userId = json["kullanici_no"].get<std::int64_t>();
            }
        }
        // One extra query per row that names a user. If the id no longer exists, QueryText gives
        // "", so userName stays empty.
        if (q.userId > 0) {
            q.userName = QueryText(lease.Session(), "SELECT user_name FROM users WHERE id = :u",
                                   Params().Add("u", q.userId));
        }
        out.push_back(std::move(q));
    }
    return out;
}

// COALESCE(MAX(id), 0) turns "no such user" into 0, which every caller in this file treats as not
// found. If several rows share the name, the highest id wins.
std::int64_t UserIdByName(soci::session& sql, const std::string& userName) {
    return QueryInt(sql, "SELECT COALESCE(MAX(id), 0) FROM users WHERE user_name = :u",
                    Params().Add("u", userName));
}

// Find-or-create. An unknown name inserts a new sales_reps row and returns its id, so a call never
// yields 0 unless the insert fails.
std::int64_t RepByName(soci::session& sql, const std::string& name) {
    std::int64_t id =
        QueryInt(sql, "SELECT COALESCE(MAX(id), 0) FROM sales_reps WHERE name = :n", Params().Add("n", name));
    if (id == 0) {
        id = QueryInt(sql, "INSERT INTO sales_reps (name) VALUES (:n) RETURNING id", Params().Add("n", name));
    }
    return id;
}

// Delete-then-insert keyed by identity, so a computer belongs to at most one user. Registering it
// again moves it to the new user and replaces its name and registration time.
void PutComputer(soci::session& sql, const std::string& identity, std::int64_t user, const std::string& name,
                 const std::string& now) {
    Execute(sql, "DELETE FROM computers WHERE identity = :i", Params().Add("i", identity));
    Execute(
        sql,
        "INSERT INTO computers (identity, user_id, computer_name, registered_at) VALUES (:i, :u, :n, :at)",
        Params().Add("i", identity).Add("u", user).Add("n", name).Add("at", now));
}

} // namespace

// Newest first by id. With pendingOnly false, approved, refused and applied requests are listed as
// well.
std::vector<InboxRequest> AccountRequests(Store& store, bool pendingOnly, int limit) {
    return ReadRequests(store,
                        std::string("o.kind = 'istekformu'") +
                            (pendingOnly ? " AND o.status = 'pending'" : "") + " ORDER BY o.id DESC LIMIT :n",
                        Params().Add("n", limit));
}

// The LIMIT is applied in SQL before rows without a usable "sifre" hash are dropped. For example,
// with limit 20 and 5 of the newest 20 lacking a hash, 15 are returned.
std::vector<InboxRequest> PasswordRequests(Store& store, bool pendingOnly, int limit) {
    std::vector<InboxRequest> all =
        ReadRequests(store,
                     std::string("o.kind = 'istek'") + (pendingOnly ? " AND o.status = 'pending'" : "") +
                         " ORDER BY o.id DESC LIMIT :n",
                     Params().Add("n", limit));
    std::erase_if(all, [](const InboxRequest& q) { return !q.hasPassword; });
    return all;
}

// Takes either request kind. The id match gives at most one row, so front() is that row.
std::optional<InboxRequest> FindRequest(Store& store, std::int64_t id) {
    auto found =
        ReadRequests(store, "o.id = :i AND o.kind IN ('istek', 'istekformu')", Params().Add("i", id));
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

// Approves an "istekformu" request in one write. It either binds the request's computer to an
// existing user or opens a new user from the request's fields, then marks the request approved.
// Each check throws Error before the first write, so a rejected approval changes nothing. On
// success it returns the message built inside the callback.
std::string ApproveAccountRequest(Store& store, const StaffMember& who, std::int64_t id,
                                  const Approval& approval, const std::string& now) {
    std::string message;
    store.Write([&](soci::session& sql) {
        auto p = QueryPacket(
            sql, "SELECT computer_id, fields, status FROM outbox WHERE id = :i AND kind = 'istekformu'",
            Params().Add("i", id),
            {{"computer", FieldType::String}, {"fields", FieldType::String}, {"status", FieldType::String}});
        if (p->RowCount() == 0) {
            throw Error("Böyle bir istek yok.");
        }
        // Only a pending request can be approved. One that is already approved, refused or applied
        // is rejected here, so approval can't run twice.
        if (p->AsString(0, 2) != "pending") {
            throw Error("Bu istek daha önce sonuçlandırılmış.");
        }
        std::string identity = p->AsString(0, 0);
        if (identity.empty()) {
            throw Error("İstekte bilgisayar kimliği yok; bilgisayar kaydedilemez.");
        }
        nlohmann::json fields = nlohmann::json::parse(p->AsString(0, 1), nullptr, false);
        std::string computerName;
        // The computer's name comes from "firmaadi", clipped to 100. Without it the computer is
        // stored with an empty name.
        if (fields.is_object() && fields.contains("firmaadi") && fields["firmaadi"].is_string()) {
            computerName = ClipText(fields["firmaadi"].get<std::string>(), 100);
        }
        std::int64_t user = 0;
        std::string userName;
        // A non-empty existingUser selects the attach-only path: no user is created, and userName,
        // customerType, accountCode and repName are ignored.
        if (!approval.existingUser.empty()) {
            userName = approval.existingUser;
            user = UserIdByName(sql, userName);
            if (user == 0) {
                throw Error("Böyle bir kullanıcı yok: " + userName);
            }
            message = "Bilgisayar " + identity + " mevcut kullanıcı " + userName + " için kaydedildi.";
        } else {
            userName = approval.userName;
            // A new user's name must be 1 to 60 characters and not yet taken. customerType must be
            // 1 to 4.
            if (userName.empty() || userName.size() > 60) {
                throw Error("Kullanıcı adı boş ya da çok uzun.");
            }
            if (approval.customerType < 1 || approval.customerType > 4) {
                throw Error("Müşteri tipi 1 ile 4 arasında olmalı.");
            }
            if (UserIdByName(sql, userName) != 0) {
                throw Error("Bu adla bir kullanıcı zaten var: " + userName);
            }
            std::string hash;
            if (fields.is_object() && fields.contains("sifre") && fields["sifre"].is_string()) {
                hash = fields["sifre"].get<std::string>();
            }
            // The new user gets the hash from the request itself. No hash is created here, so a
            // request without a valid "sifre" can't open a user.
            if (!LooksLikePasswordHash(hash)) {
                throw Error("İstekte şifre yok; kullanıcıyı açıp yeni şifre veriniz.");
            }
            std::int64_t account = 0, rep = 0;
            // customerType 3 or 4 ties the user to an existing account by code and leaves the rep
            // NULL. Types 1 and 2 tie it to a sales rep instead, which RepByName creates when the
            // name is new.
            if (approval.customerType >= 3) {
                account = QueryInt(sql, "SELECT COALESCE(MAX(id), 0) FROM accounts WHERE code = :c",
                                   Params().Add("c", approval.accountCode));
                if (account == 0) {
                    throw Error("Bu kodla bir cari yok: " + approval.accountCode);
                }
            } else {
                if (approval.repName.empty()) {
                    throw Error("Plasiyer kullanıcısı için plasiyer adı gerekli.");
                }
                rep = RepByName(sql, approval.repName);
            }
            std::string mail;
            if (fields.is_object() && fields.contains("mail") && fields["mail"].is_string()) {
                mail = ClipText(fields["mail"].get<std::string>(), 200);
            }
            // Each id is bound twice, as :a1 for the zero test and :a2 for the cast, and likewise
            // :r1 and :r2. A 0 stores NULL, so exactly one of account_id and sales_rep_id is set.
            // The user starts active with the request's clipped "mail".
            user = QueryInt(sql,
                            "INSERT INTO users (user_name, password_hash, mail, customer_type, active, "
                            "account_id, sales_rep_id, created_at) VALUES (:u, :p, :m, :t, 1, "
                            "CASE WHEN :a1 = 0 THEN NULL ELSE CAST(:a2 AS INTEGER) END, "
                            "CASE WHEN :r1 = 0 THEN NULL ELSE CAST(:r2 AS INTEGER) END, :at) RETURNING id",
                            Params()
                                .Add("u", userName)
                                .Add("p", hash)
                                .Add("m", mail)
                                .Add("t", approval.customerType)
                                .Add("a1", account)
                                .Add("a2", account)
                                .Add("r1", rep)
                                .Add("r2", rep)
                                .Add("at", now));
            message =
                "Kullanıcı " + userName + " açıldı ve bilgisayar " + identity + " onun için kaydedildi.";
        }
        // Read before PutComputer so the record can show the computer's previous owner. An empty
        // result means the computer was new, and "bekliyor" is recorded as the before value.
        std::string before = QueryText(sql,
                                       "SELECT u.user_name FROM computers c JOIN users u ON u.id = c.user_id "
                                       "WHERE c.identity = :i",
                                       Params().Add("i", identity));
        PutComputer(sql, identity, user, computerName, now);
        Execute(sql, "UPDATE outbox SET status = 'approved' WHERE id = :i", Params().Add("i", id));
        RecordStaffChange(sql, who, now,
                          {"hesap isteği onaylandı",
                           "istek " + std::to_string(id) + ", bilgisayar " + identity,
                           before.empty() ? "bekliyor" : "bilgisayar: " + before, "kullanıcı: " + userName});
    });
    return message;
}

// The conditional UPDATE lets only a pending request of the two kinds change. An unknown id,
// another kind or an already settled request gives 0 rows, no record and false.
bool RefuseRequest(Store& store, const StaffMember& who, std::int64_t id, const std::string& now) {
    long long changed = 0;
    store.Write([&](soci::session& sql) {
        changed =
            Execute(sql,
                    "UPDATE outbox SET status = 'refused' WHERE id = :i AND status = 'pending' AND kind IN "
                    "('istek', 'istekformu')",
                    Params().Add("i", id));
        if (changed > 0) {
            RecordStaffChange(sql, who, now,
                              {"istek reddedildi", "istek " + std::to_string(id), "bekliyor", "reddedildi"});
        }
    });
    return changed > 0;
}

// Copies the request's "sifre" hash onto a user and marks the request applied. A non-empty
// `userName` picks the user instead of the request's "kullanici_no". `user` receives the user's
// name once it is found. The outcome stays Applied unless an early return below changes it.
PasswordRequestOutcome ApplyPasswordRequest(Store& store, const StaffMember& who, std::int64_t id,
                                            const std::string& userName, const std::string& now,
                                            std::string& user) {
    PasswordRequestOutcome outcome = PasswordRequestOutcome::Applied;
    store.Write([&](soci::session& sql) {
        std::string fields =
            QueryText(sql, "SELECT fields FROM outbox WHERE id = :i AND kind IN ('istek', 'istekformu')",
                      Params().Add("i", id));
        // An unknown id makes QueryText return "". That is parsed as "{}", so it ends as
        // NoPasswordRequest, like a request without a hash.
        nlohmann::json json = nlohmann::json::parse(fields.empty() ? "{}" : fields, nullptr, false);
        // json.value with a null default avoids throwing when the key is missing. The null then
        // fails is_string(), giving an empty hash.
        std::string hash = json.is_object() && json.value("sifre", nlohmann::json()).is_string()
                               ? json["sifre"].get<std::string>()
                               : std::string();
        std::int64_t userId =
            json.is_object() && json.value("kullanici_no", nlohmann::json()).is_number_integer()
                ? json["kullanici_no"].get<std::int64_t>()
                : 0;
        if (!userName.empty()) {
            userId = UserIdByName(sql, userName);
        }
        // Both a valid-looking hash and a positive user id are needed. For example, a request with
        // a hash but no "kullanici_no", and no userName given, gives userId 0 and returns
        // NoPasswordRequest without writing.
        if (!LooksLikePasswordHash(hash) || userId <= 0) {
            outcome = PasswordRequestOutcome::NoPasswordRequest;
            return;
        }
        user = QueryText(sql, "SELECT user_name FROM users WHERE id = :u", Params().Add("u", userId));
        if (user.empty()) {
            outcome = PasswordRequestOutcome::UserGone;
            return;
        }
        // The request's status before the change, kept only for the record.
        std::string before = QueryText(sql, "SELECT status FROM outbox WHERE id = :i", Params().Add("i", id));
        Execute(sql, "UPDATE users SET password_hash = :h WHERE id = :u",
                Params().Add("h", hash).Add("u", userId));
        // Deleting the user's sessions makes any logged-in client sign in again with the new
        // password.
        Execute(sql, "DELETE FROM sessions WHERE user_id = :u", Params().Add("u", userId));
        Execute(sql, "UPDATE outbox SET status = 'applied' WHERE id = :i", Params().Add("i", id));
        RecordStaffChange(sql, who, now,
                          {"şifre isteği uygulandı", "istek " + std::to_string(id) + ", kullanıcı " + user,
                           before, "applied (şifre değişti)"});
    });
    return outcome;
}

// An empty `text` lists all users up to `limit`. Otherwise `text` is wrapped as %text% and matched
// against the user name, account code, account name or rep name. Characters of `text` keep their
// LIKE meaning.
std::vector<UserRow> FindUsers(Store& store, const std::string& text, int limit) {
    Store::Lease lease = store.Acquire();
    Params params;
    std::string where;
    if (!text.empty()) {
        std::string like = "%" + text + "%";
        where =
            " WHERE u.user_name LIKE :t1 OR COALESCE(a.code, '') LIKE :t2 OR COALESCE(a.name, '') LIKE :t3 "
            "OR COALESCE(r.name, '') LIKE :t4";
        params.Add("t1", like).Add("t2", like).Add("t3", like).Add("t4", like);
    }
    params.Add("n", limit);
    auto p = QueryPacket(lease.Session(),
                         "SELECT u.id, u.user_name, u.customer_type, u.active, COALESCE(a.code, ''), "
                         "COALESCE(a.name, ''), COALESCE(r.name, ''), "
                         "(SELECT COUNT(*) FROM computers c WHERE c.user_id = u.id), "
                         "(SELECT COUNT(*) FROM sessions s WHERE s.user_id = u.id) "
                         "FROM users u LEFT JOIN accounts a ON a.id = u.account_id "
                         "LEFT JOIN sales_reps r ON r.id = COALESCE(u.sales_rep_id, a.sales_rep_id)" +
                             where + " ORDER BY u.user_name LIMIT :n",
                         params,
                         {{"id", FieldType::LargeInt},
                          {"name", FieldType::String},
                          {"type", FieldType::Integer},
                          {"active", FieldType::Integer},
                          {"code", FieldType::String},
                          {"account", FieldType::String},
                          {"rep", FieldType::String},
                          {"computers", FieldType::LargeInt},
                          {"sessions", FieldType::LargeInt}});
    std::vector<UserRow> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        // active is true only when the column is exactly 1.
        out.push_back({p->AsInt(r, 0), p->AsString(r, 1), static_cast<int>(p->AsInt(r, 2)),
                       p->AsInt(r, 3) == 1, p->AsString(r, 4), p->AsString(r, 5), p->AsString(r, 6),
                       p->AsInt(r, 7), p->AsInt(r, 8)});
    }
    return out;
}

std::string UserNameOf(Store& store, std::int64_t userId) {
    Store::Lease lease = store.Acquire();
    return QueryText(lease.Session(), "SELECT user_name FROM users WHERE id = :u", Params().Add("u", userId));
}

// Collects one user's row, computers, sessions and login locks. The row is found by searching
// FindUsers with the user's own name and keeping the entry whose id matches. If none matches,
// d.user stays default-constructed. UserNameOf and FindUsers each take their own lease before this
// method takes a third.
std::optional<UserDetail> FindUserDetail(Store& store, std::int64_t userId) {
    std::string name = UserNameOf(store, userId);
    if (name.empty()) {
        return std::nullopt;
    }
    UserDetail d;
    for (const UserRow& row : FindUsers(store, name, 1000)) {
        if (row.id == userId) {
            d.user = row;
        }
    }
    Store::Lease lease = store.Acquire();
    soci::session& sql = lease.Session();
    auto c = QueryPacket(
        sql,
        "SELECT identity, computer_name, registered_at FROM computers WHERE user_id = :u "
        "ORDER BY registered_at",
        Params().Add("u", userId),
        {{"identity", FieldType::String}, {"name", FieldType::String}, {"at", FieldType::String}});
    for (size_t r = 0; r < c->RowCount(); ++r) {
        d.computers.push_back({c->AsString(r, 0), c->AsString(r, 1), c->AsString(r, 2)});
    }
    auto s =
        QueryPacket(sql,
                    "SELECT computer_id, address, created_at, last_seen_at FROM sessions WHERE user_id = :u "
                    "ORDER BY last_seen_at DESC",
                    Params().Add("u", userId),
                    {{"computer", FieldType::String},
                     {"address", FieldType::String},
                     {"created", FieldType::LargeInt},
                     {"seen", FieldType::LargeInt}});
    for (size_t r = 0; r < s->RowCount(); ++r) {
        d.sessions.push_back({s->AsString(r, 0), s->AsString(r, 1), s->AsInt(r, 2), s->AsInt(r, 3)});
    }
    // Lock subjects have the form "pair:<id>@<rest>". The trailing "@" keeps user 7 from matching
    // user 70's "pair:70@…".
    std::string prefix = "pair:" + std::to_string(userId) + "@";
    auto l = QueryPacket(
        sql, "SELECT subject, failures, locked_until FROM login_failures WHERE subject LIKE :p",
        Params().Add("p", prefix + "%"),
        {{"subject", FieldType::String}, {"n", FieldType::LargeInt}, {"until", FieldType::LargeInt}});
    for (size_t r = 0; r < l->RowCount(); ++r) {
        // Rechecks the prefix exactly, so only subjects beginning with it are kept, whatever the
        // LIKE matching rules are. The stored lock subject is the part after the prefix, so
        // "pair:7@X" is shown as "X".
        if (l->AsString(r, 0).starts_with(prefix)) {
            d.locks.push_back({l->AsString(r, 0).substr(prefix.size()), l->AsInt(r, 1), l->AsInt(r, 2)});
        }
    }
    return d;
}

// Returns false, with no write or record, when no user has the name. Deactivating also deletes the
// user's sessions, which ends any active login. Activating leaves sessions as they are.
bool SetUserActive(Store& store, const StaffMember& who, const std::string& userName, bool active,
                   const std::string& now) {
    bool found = false;
    store.Write([&](soci::session& sql) {
        std::int64_t user = UserIdByName(sql, userName);
        if (user == 0) {
            return;
        }
        found = true;
        // The previous flag is read before the update for the record. It is shown as "aktif" only
        // when it was exactly 1.
        std::int64_t was = QueryInt(sql, "SELECT active FROM users WHERE id = :u", Params().Add("u", user));
        Execute(sql, "UPDATE users SET active = :a WHERE id = :u",
                Params().Add("a", active ? 1 : 0).Add("u", user));
        if (!active) {
            Execute(sql, "DELETE FROM sessions WHERE user_id = :u", Params().Add("u", user));
        }
        RecordStaffChange(sql, who, now,
                          {active ? "kullanıcı aktif edildi" : "kullanıcı pasif edildi", userName,
                           was == 1 ? "aktif" : "pasif", active ? "aktif" : "pasif"});
    });
    return found;
}

// Clears the login failures tied to this user's pairs. `ended` counts only rows that were locked
// (locked_until > 0), and is reset to 0 first so a false return leaves it 0.
bool UnlockUser(Store& store, const StaffMember& who, const std::string& userName, const std::string& now,
                long long& ended) {
    bool found = false;
    ended = 0;
    store.Write([&](soci::session& sql) {
        std::int64_t user = UserIdByName(sql, userName);
        if (user == 0) {
            return;
        }
        found = true;
        std::string prefix = "pair:" + std::to_string(user) + "@";
        auto subjects = QueryPacket(sql, "SELECT subject FROM login_failures WHERE subject LIKE :p",
                                    Params().Add("p", prefix + "%"), {{"subject", FieldType::String}});
        for (size_t r = 0; r < subjects->RowCount(); ++r) {
            std::string subject = subjects->AsString(r, 0);
            if (!subject.starts_with(prefix)) {
                continue;
            }
            // For "pair:7@X", this also clears the locked "address:X" row, so the address lock
            // behind the pair is lifted too.
            std::string address = "address:" + subject.substr(prefix.size());
            ended += Execute(sql, "DELETE FROM login_failures WHERE subject = :s AND locked_until > 0",
                             Params().Add("s", address));
            ended += Execute(sql, "DELETE FROM login_failures WHERE subject = :s AND locked_until > 0",
                             Params().Add("s", subject));
            // Removes the pair row even when it wasn't locked, which resets its failure count.
            // Rows already deleted as locked just above are not counted again.
            Execute(sql, "DELETE FROM login_failures WHERE subject = :s", Params().Add("s", subject));
        }
        RecordStaffChange(sql, who, now,
                          {"kilit açıldı", userName, std::to_string(ended) + " kilit", "kilit yok"});
    });
    return found;
}

// The record's before value is the number of sessions actually deleted. A user without sessions
// still returns true and records "0 oturum".
bool EndUserSessions(Store& store, const StaffMember& who, const std::string& userName,
                     const std::string& now) {
    bool found = false;
    store.Write([&](soci::session& sql) {
        std::int64_t user = UserIdByName(sql, userName);
        if (user == 0) {
            return;
        }
        found = true;
        long long ended = Execute(sql, "DELETE FROM sessions WHERE user_id = :u", Params().Add("u", user));
        RecordStaffChange(sql, who, now,
                          {"oturumlar kapatıldı", userName, std::to_string(ended) + " oturum", "0 oturum"});
    });
    return found;
}

bool SetUserPassword(Store& store, const StaffMember& who, const std::string& userName,
                     const std::string& password, const std::string& now) {
    // Hashed before the write begins, so the hashing work is not done inside the write callback.
    std::string hash = HashPassword(password);
    bool found = false;
    store.Write([&](soci::session& sql) {
        std::int64_t user = UserIdByName(sql, userName);
        if (user == 0) {
            return;
        }
        found = true;
        Execute(sql, "UPDATE users SET password_hash = :h WHERE id = :u",
                Params().Add("h", hash).Add("u", user));
        Execute(sql, "DELETE FROM sessions WHERE user_id = :u", Params().Add("u", user));
        // The password itself is never recorded.
        RecordStaffChange(sql, who, now, {"şifre değiştirildi", userName, "(eski şifre)", "(yeni şifre)"});
    });
    return found;
}

// Builds a password from RandomHex and sets it through SetUserPassword. It returns the plain
// password, or "" when no user has the name.
std::string NewRandomPassword(Store& store, const StaffMember& who, const std::string& userName,
                              const std::string& now) {
    // Ten characters of an alphabet without look-alikes (0/O, 1/l/I).
    static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string random = RandomHex(10);
    std::string password;
    // Each pair of hex digits becomes one byte and then one alphabet letter. The alphabet has 55
    // letters, the array size minus its terminator. For example, "ff" is 255, and 255 % 55 = 35,
    // which gives 'N', the twelfth letter after the 23 lower-case ones. An odd trailing digit is
    // ignored.
    for (size_t i = 0; i + 1 < random.size(); i += 2) {
        int byte = std::stoi(random.substr(i, 2), nullptr, 16);
        password += kAlphabet[static_cast<size_t>(byte) % (sizeof kAlphabet - 1)];
    }
    return SetUserPassword(store, who, userName, password, now) ? password : std::string();
}

// Binds `identity` to the named user, taking it from any previous user through PutComputer. The
// record's before value is the previous owner's name, or "" when the computer was new. It returns
// false when no user has the name.
bool RegisterComputer(Store& store, const StaffMember& who, const std::string& identity,
                      const std::string& userName, const std::string& computerName, const std::string& now) {
    bool found = false;
    store.Write([&](soci::session& sql) {
        std::int64_t user = UserIdByName(sql, userName);
        if (user == 0) {
            return;
        }
        found = true;
        std::string before = QueryText(sql,
                                       "SELECT u.user_name FROM computers c JOIN users u ON u.id = c.user_id "
                                       "WHERE c.identity = :i",
                                       Params().Add("i", identity));
        PutComputer(sql, identity, user, computerName, now);
        RecordStaffChange(sql, who, now, {"bilgisayar kaydedildi", identity, before, userName});
    });
    return found;
}

// Lists outbox entries newest first, filtered by mail_state when it is given. An empty `mailState`
// lists every state.
std::vector<OutboxEntry> ListOutbox(Store& store, const std::string& mailState, int limit) {
    Store::Lease lease = store.Acquire();
    Params params;
    std::string where;
    if (!mailState.empty()) {
        where = " WHERE mail_state = :s";
        params.Add("s", mailState);
    }
    params.Add("n", limit);
    auto p = QueryPacket(
        lease.Session(),
        "SELECT id, created_at, kind, computer_id, status, subject, mail_state, attempts, last_error "
        "FROM outbox" +
            where + " ORDER BY id DESC LIMIT :n",
        params,
        {{"id", FieldType::LargeInt},
         {"at", FieldType::String},
         {"kind", FieldType::String},
         {"computer", FieldType::String},
         {"status", FieldType::String},
         {"subject", FieldType::String},
         {"mail", FieldType::String},
         {"tries", FieldType::LargeInt},
         {"error", FieldType::String}});
    std::vector<OutboxEntry> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        OutboxEntry e;
        e.id = p->AsInt(r, 0);
        e.at = p->AsString(r, 1);
        e.kind = p->AsString(r, 2);
        e.computer = p->AsString(r, 3);
        e.status = p->AsString(r, 4);
        e.subject = p->AsString(r, 5);
        e.mailState = p->AsString(r, 6);
        e.tries = p->AsInt(r, 7);
        e.lastError = p->AsString(r, 8);
        out.push_back(std::move(e));
    }
    return out;
}

// Makes an entry wait for mail again. Retry timing, attempt start and any claim are all reset, so
// a sender can pick it up at once. The before state is read before the update for the record. An
// unknown id changes nothing and returns false.
bool ResendOutboxEntry(Store& store, const StaffMember& who, std::int64_t id, const std::string& now) {
    long long changed = 0;
    store.Write([&](soci::session& sql) {
        std::string before =
            QueryText(sql, "SELECT mail_state FROM outbox WHERE id = :i", Params().Add("i", id));
        changed = Execute(sql,
                          "UPDATE outbox SET mail_state = 'waiting', next_attempt = 0, first_attempt = 0, "
                          "claim_owner = '', claim_until = 0 WHERE id = :i",
                          Params().Add("i", id));
        if (changed > 0) {
            RecordStaffChange(
                sql, who, now,
                {"yeniden gönderilecek", "giden kutusu " + std::to_string(id), before, "waiting"});
        }
    });
    return changed > 0;
}

// Builds the WHERE text for OrdersPacket from the filter's set fields. Empty strings and status 0
// mean "any". The aliases o, a and r refer to that packet's query.
PacketPtr FindOrders(Store& store, const OrderFilter& filter) {
    std::string where = "1 = 1";
    Params params;
    if (!filter.account.empty()) {
        where += " AND (a.code LIKE :a1 OR a.name LIKE :a2)";
        params.Add("a1", "%" + filter.account + "%").Add("a2", "%" + filter.account + "%");
    }
    // Dates are compared as text, so `from` is inclusive and works when ordered_at starts with the
    // same "YYYY-MM-DD" form.
    if (!filter.from.empty()) {
        where += " AND o.ordered_at >= :from";
        params.Add("from", filter.from);
    }
    if (!filter.until.empty()) {
        // The whole last day: every time of it sorts before "YYYY-MM-DDU".
        where += " AND o.ordered_at < :until";
        params.Add("until", filter.until + "U");
    }
    if (filter.status != 0) {
        where += " AND o.status = :st";
        params.Add("st", filter.status);
    }
    if (!filter.rep.empty()) {
        where += " AND COALESCE(r.name, '') LIKE :rep";
        params.Add("rep", "%" + filter.rep + "%");
    }
    where += " AND o.id IN (SELECT x.id FROM orders x ORDER BY x.ordered_at DESC, x.id DESC LIMIT :lim)";
    // The subquery keeps only the newest filter.limit × 20 orders of all orders before the other
    // conditions are ANDed in. With limit 50, only orders among the newest 1000 can appear.
    params.Add("lim", filter.limit * 20);
    Store::Lease lease = store.Acquire();
    return OrdersPacket(lease.Session(), where, params, true);
}

PacketPtr OrderLines(Store& store, std::int64_t order) {
    Store::Lease lease = store.Acquire();
    return OrderLinesPacket(lease.Session(), "o.id = :ord", Params().Add("ord", order));
}

std::vector<std::pair<int, std::string>> OrderStatuses(Store& store) {
    Store::Lease lease = store.Acquire();
    auto p = QueryPacket(lease.Session(), "SELECT id, name FROM order_statuses ORDER BY id", Params(),
                         {{"id", FieldType::Integer}, {"name", FieldType::String}});
    std::vector<std::pair<int, std::string>> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        out.emplace_back(static_cast<int>(p->AsInt(r, 0)), p->AsString(r, 1));
    }
    return out;
}

// Runs WriteRepAudit into a buffer and splits each output line on tabs into a row. The lease is
// released in the inner block before parsing. An unknown account returns false with `error` set
// and leaves `rows` unchanged.
bool RepAuditRows(Store& store, const std::string& accountCode, const std::string& since,
                  std::vector<std::vector<std::string>>& rows, std::string& error) {
    std::ostringstream text;
    {
        Store::Lease lease = store.Acquire();
        if (!WriteRepAudit(lease.Session(), accountCode, since, text, error)) {
            return false;
        }
    }
    std::istringstream in(text.str());
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        std::size_t start = 0;
        // Every tab starts a new cell, and the text after the last tab is always pushed. So
        // "a\tb\t" gives "a", "b", "", and a line without tabs gives a single cell.
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            row.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        row.push_back(line.substr(start));
        rows.push_back(std::move(row));
    }
    return true;
}

// Counts and order totals for the dashboard. `today` is the day's text and `now` is in seconds.
// The lease is held only while querying, and the sums are computed afterwards from the returned
// packet.
Dashboard ReadDashboard(Store& store, const std::string& today, std::int64_t now) {
    Dashboard d;
    PacketPtr orders;
    {
        Store::Lease lease = store.Acquire();
        soci::session& sql = lease.Session();
        // A user counts as online when any of their sessions was seen in the last 15 × 60 = 900
        // seconds. A user with several recent sessions counts once.
        d.usersOnline = QueryInt(sql, "SELECT COUNT(DISTINCT user_id) FROM sessions WHERE last_seen_at >= :t",
                                 Params().Add("t", now - 15 * 60));
        d.pendingRequests = QueryInt(
            sql, "SELECT COUNT(*) FROM outbox WHERE kind = 'istekformu' AND status = 'pending'", Params());
        d.pendingPasswordRequests = QueryInt(
            sql, "SELECT COUNT(*) FROM outbox WHERE kind = 'istek' AND status = 'pending'", Params());
        d.outboxFailed = QueryInt(sql, "SELECT COUNT(*) FROM outbox WHERE mail_state = 'failed'", Params());
        // Text comparison against `today` takes every order from that day on, through the same
        // OrdersPacket query as FindOrders.
        orders = OrdersPacket(sql, "o.ordered_at >= :today", Params().Add("today", today), true);
    }
    d.ordersToday = static_cast<std::int64_t>(orders->RowCount());
    // The order total comes from the packet column named "TUTAR", summed over today's rows.
    int amount = orders->ColumnIndex("TUTAR");
    for (size_t r = 0; r < orders->RowCount(); ++r) {
        d.amountToday += orders->AsDouble(r, static_cast<size_t>(amount));
    }
    return d;
}

// One RepAccounts per rep, with the codes of its accounts. Rows are grouped by consecutive rep id,
// which needs the ORDER BY to keep each rep's rows together.
std::vector<RepAccounts> ListRepAccounts(Store& store) {
    Store::Lease lease = store.Acquire();
    auto p = QueryPacket(
        lease.Session(),
        "SELECT r.id, r.name, r.code, r.phone, r.mail, COALESCE(a.code, '') FROM sales_reps r "
        "LEFT JOIN rep_accounts ra ON ra.rep_id = r.id LEFT JOIN accounts a ON a.id = ra.account_id "
        "ORDER BY r.name, r.id, a.code",
        Params(),
        {{"id", FieldType::LargeInt},
         {"name", FieldType::String},
         {"code", FieldType::String},
         {"phone", FieldType::String},
         {"mail", FieldType::String},
         {"account", FieldType::String}});
    std::vector<RepAccounts> out;
    std::int64_t last = -1;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        if (p->AsInt(r, 0) != last) {
            last = p->AsInt(r, 0);
            out.push_back({p->AsString(r, 1), p->AsString(r, 2), p->AsString(r, 3), p->AsString(r, 4), {}});
        }
        // The LEFT JOINs give a rep with no accounts one row with an empty code. That row creates
        // the rep entry but adds no code, so its list stays empty.
        if (!p->AsString(r, 5).empty()) {
            out.back().accounts.push_back(p->AsString(r, 5));
        }
    }
    return out;
}
