#pragma once

// The distributor's own work on users, computers and requests, shared by the operator's admin
// commands and the staff's back office: each change runs in one transaction with its record in
// the staff log (who, when, what, before and after).

#include "remote/value.h"
#include "server/services/staff.h"
#include "server/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A request in the outbox: one from the web form of an unknown computer (an account request), or
// a password-change request sent from the program.
struct InboxRequest {
    std::int64_t id = 0;
    std::string at;
    std::string computer;
    std::string status; // pending, approved, applied, refused
    std::string wantedUser;
    std::int64_t userId = 0; // the sender of a request from the program
    std::string userName;    // his name, when he still exists
    bool hasPassword = false;
    // Every field as the sender typed it (the wanted password left out), with its caption.
    std::vector<std::pair<std::string, std::string>> fields;
};
// Account requests of the web form, newest first; only those not handled yet when `pendingOnly`.
std::vector<InboxRequest> AccountRequests(Store& store, bool pendingOnly, int limit);
// Password-change requests sent from the program, newest first.
std::vector<InboxRequest> PasswordRequests(Store& store, bool pendingOnly, int limit);
std::optional<InboxRequest> FindRequest(Store& store, std::int64_t id);

// What approving an account request does: the computer is given to an existing user, or a new
// user is made with the password the request asked for (customer type 1-2 with a
// representative, 3-4 with an account).
struct Approval {
    std::string existingUser;
    std::string userName;
    int customerType = 3;
    std::string accountCode;
    std::string repName;
};
// Throws Error with a Turkish text when it cannot be done (nothing is changed then).
std::string ApproveAccountRequest(Store& store, const StaffMember& who, std::int64_t id,
                                  const Approval& approval, const std::string& now);
// Marks a pending request refused; false when there is no pending request of that number.
bool RefuseRequest(Store& store, const StaffMember& who, std::int64_t id, const std::string& now);

enum class PasswordRequestOutcome { Applied, NoPasswordRequest, UserGone };
// Gives the sender (or `userName`, for a request of the web form) the password the request asked
// for and ends his sessions; `user` receives his name.
PasswordRequestOutcome ApplyPasswordRequest(Store& store, const StaffMember& who, std::int64_t id,
                                            const std::string& userName, const std::string& now,
                                            std::string& user);

struct UserRow {
    std::int64_t id = 0;
    std::string name;
    int customerType = 0;
    bool active = false;
    std::string accountCode;
    std::string accountName;
    std::string repName;
    std::int64_t computers = 0;
    std::int64_t sessions = 0;
};
// Users whose name, account code or name, or representative's name holds `text` (all when empty).
std::vector<UserRow> FindUsers(Store& store, const std::string& text, int limit);

struct UserDetail {
    UserRow user;
    struct Computer {
        std::string identity, name, registeredAt;
    };
    struct Session {
        std::string computer, address;
        std::int64_t createdAt = 0, lastSeenAt = 0;
    };
    struct Lock {
        std::string subject;
        std::int64_t failures = 0, lockedUntil = 0;
    };
    std::vector<Computer> computers;
    std::vector<Session> sessions;
    std::vector<Lock> locks;
};
std::optional<UserDetail> FindUserDetail(Store& store, std::int64_t userId);
// The user's name by number, empty when there is none.
std::string UserNameOf(Store& store, std::int64_t userId);

// Each answers false when there is no such user (nothing changed).
bool SetUserActive(Store& store, const StaffMember& who, const std::string& userName, bool active,
                   const std::string& now);
// Ends the locks of the user's logins after failures (his own and those of the addresses he failed
// from); `ended` receives how many locks ended.
bool UnlockUser(Store& store, const StaffMember& who, const std::string& userName, const std::string& now,
                long long& ended);
bool EndUserSessions(Store& store, const StaffMember& who, const std::string& userName,
                     const std::string& now);
// A new password (kept as its hash); ends the user's sessions.
bool SetUserPassword(Store& store, const StaffMember& who, const std::string& userName,
                     const std::string& password, const std::string& now);
// A new random password, answered to be shown once; empty when there is no such user.
std::string NewRandomPassword(Store& store, const StaffMember& who, const std::string& userName,
                              const std::string& now);
// The computer identity a user logs in from (a computer belongs to one user: registering it again
// moves it).
bool RegisterComputer(Store& store, const StaffMember& who, const std::string& identity,
                      const std::string& userName, const std::string& computerName, const std::string& now);

// The outbox: requests and mails with their mail delivery.
struct OutboxEntry {
    std::int64_t id = 0;
    std::string at, kind, computer, status, subject, mailState, lastError;
    std::int64_t tries = 0;
};
// The newest entries first; only those whose delivery is in `mailState` when it is not empty.
std::vector<OutboxEntry> ListOutbox(Store& store, const std::string& mailState, int limit);
// Puts an entry back into the mail delivery's queue with a fresh time to give up; false when
// there is no such entry.
bool ResendOutboxEntry(Store& store, const StaffMember& who, std::int64_t id, const std::string& now);

// Orders for the office's list, as the representatives' report has them (SATICIADI, CARINO, IDNO,
// TARIH, ..., TUTAR, DURUM): by account code or name, days, status and representative; each
// filter is left out when empty (status 0).
struct OrderFilter {
    std::string account;
    std::string from, until; // "YYYY-MM-DD"
    int status = 0;
    std::string rep;
    int limit = 500;
};
PacketPtr FindOrders(Store& store, const OrderFilter& filter);
// The lines of one order, as the order detail shows them.
PacketPtr OrderLines(Store& store, std::int64_t order);
// The order statuses by number.
std::vector<std::pair<int, std::string>> OrderStatuses(Store& store);

// The representatives' audit of an account from a day on, one change a row: when, who, what,
// the subject, before -> after. False with the reason in `error` when there is no such account.
bool RepAuditRows(Store& store, const std::string& accountCode, const std::string& since,
                  std::vector<std::vector<std::string>>& rows, std::string& error);

// The day at a glance.
struct Dashboard {
    std::int64_t ordersToday = 0;
    double amountToday = 0;
    std::int64_t usersOnline = 0; // users with a session used in the last quarter hour
    std::int64_t pendingRequests = 0;
    std::int64_t pendingPasswordRequests = 0;
    std::int64_t outboxFailed = 0;
};
Dashboard ReadDashboard(Store& store, const std::string& today, std::int64_t now);

// The sales representatives with the accounts they serve (codes, in order).
struct RepAccounts {
    std::string name, code, phone, mail;
    std::vector<std::string> accounts;
};
std::vector<RepAccounts> ListRepAccounts(Store& store);
