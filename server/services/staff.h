#pragma once

// The distributor's staff in the back office: their accounts apart from the dealers' users,
// their logins (the same hashes and lock-out rules as users'), their sessions, and the record
// of every change they make. Sessions live in the database, like the dealers' sessions, so any
// instance of the server knows them.

#include "server/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The roles: the manager may do everything, marketing the notices and advertisements, sales the
// orders and audits and may read the users.
inline constexpr const char* kRoleManager = "yönetici";
inline constexpr const char* kRoleMarketing = "pazarlama";
inline constexpr const char* kRoleSales = "satış";
bool IsStaffRole(const std::string& role);

// Who makes a change: a staff member, or the operator's shell (id 0).
struct StaffMember {
    std::int64_t id = 0;
    std::string name;
    std::string role;
};
// The operator's admin commands, recorded as such.
StaffMember ShellActor();

// A new staff member with the password's hash; Error (with a Turkish text) when the name is taken,
// blank or too long, the role unknown or the password empty.
std::int64_t AddStaff(Store& store, const std::string& name, const std::string& role,
                      const std::string& password, const std::string& now);

struct StaffLoginResult {
    enum class Outcome { Opened, Refused, Locked } outcome = Outcome::Refused;
    std::int64_t lockedFor = 0; // seconds, when Locked
    std::string token;          // the session's token (for the cookie), when Opened
    StaffMember staff;
};
// Checks the name and password (a wrong name takes as long as a wrong password) and opens a
// session. Failures are counted per staff member and address and per address, as the dealers'
// logins are; a locked login is refused even with the right password.
StaffLoginResult StaffLogin(Store& store, const std::string& name, const std::string& password,
                            const std::string& address, std::int64_t now);

struct StaffSession {
    StaffMember staff;
    std::string formToken; // the token every form of this session carries
};
// The session of a cookie's token, when it exists, is used within `idleSeconds` and its staff
// member is still active; marks it used. An idle session is deleted.
std::optional<StaffSession> StaffSessionOf(Store& store, const std::string& token, std::int64_t now,
                                           std::int64_t idleSeconds);
void EndStaffSession(Store& store, const std::string& token);

// One change made by staff: what was done, to what, and the values before and after.
struct StaffChange {
    std::string action;
    std::string subject;
    std::string before;
    std::string after;
};
// Records the change in the caller's transaction.
void RecordStaffChange(soci::session& sql, const StaffMember& who, const std::string& now,
                       const StaffChange& change);

// Records the change in a transaction of its own (for changes made by functions that commit their
// own work, such as an import).
void RecordStaffChangeNow(Store& store, const StaffMember& who, const std::string& now,
                          const StaffChange& change);

struct StaffLogEntry {
    std::int64_t id = 0;
    std::string at;
    std::string who;
    StaffChange change;
};
// The newest entries first; `text` (when not empty) must occur in the name, action or subject.
std::vector<StaffLogEntry> ReadStaffLog(Store& store, const std::string& text, int limit);
