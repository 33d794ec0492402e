#pragma once

#include "remote/records.h"
#include "remote/value.h"
#include "server/services/referencecache.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What every handler shares: the store and the configuration.
struct ServiceContext {
    std::shared_ptr<Store> store;
    ServiceConfig config;
    // Delivery types, cargo types and cargo companies, read once per change of their stamp.
    mutable ReferenceCache references;

    // The server's local time as "YYYY-MM-DDTHH:MM:SS", and today's date "YYYY-MM-DD".
    std::string Now() const;
    std::string Today() const;
    // The same clock in seconds since 1970 (session and login-failure times).
    std::int64_t EpochSeconds() const;
};
using ContextPtr = std::shared_ptr<const ServiceContext>;

// Input parameters by position, with the types the dispatch guarantees; anything else is a
// malformed call (BadRequestError).
std::int32_t ArgInt(const std::vector<Value>& in, std::size_t i);
double ArgDouble(const std::vector<Value>& in, std::size_t i);
const std::string& ArgString(const std::vector<Value>& in, std::size_t i);
// The login record at position i; a nil record is a malformed call.
std::shared_ptr<TSonucBilgisi> ArgLogin(const std::vector<Value>& in, std::size_t i);

// The text cut to at most `bytes` bytes without splitting a UTF-8 character (free texts of
// calls are stored with a bound).
std::string ClipText(const std::string& text, std::size_t bytes);

// Who makes a call: the user of the call's session, as the server's own user record describes
// him. Never taken from what a login record or an argument claims.
struct Caller {
    bool known = false;
    bool active = false;
    std::int64_t userId = 0;
    int customerType = 0; // 1, 2 sales representatives; 3, 4 dealers
    std::int64_t accountId = 0;
    std::int64_t repId = 0;
    std::string userName;
    std::string computerId; // the computer identity the session was opened from

    bool IsRep() const { return known && active && (customerType == 1 || customerType == 2); }
    bool IsDealer() const { return known && active && (customerType == 3 || customerType == 4); }
    // Only sales representatives set prices and discounts of basket lines themselves.
    bool MaySetPrices() const { return IsRep(); }
    // Dealers of type 4 work without campaigns.
    bool CampaignsAllowed() const { return !(known && customerType == 4); }
};
// A dealer acts for his own account; a sales representative for the accounts assigned to him.
bool CanActFor(soci::session& sql, const Caller& caller, std::int64_t accountId);

// The checks every method makes before it reads or changes anything; each throws
// ForbiddenError (403) for what the caller may not see.
//
// A login record that a call carries must be the caller's own: the session's user number and
// computer identity.
void CheckRecord(const Caller& caller, const TSonucBilgisi& record);
// An account number of a call: true when it names an account the caller may act for; false for
// 0 or less (no account: nothing to show, nothing to change); ForbiddenError for any other.
bool CheckAccount(soci::session& sql, const Caller& caller, std::int64_t accountId);
// The account of the login record after CheckRecord and CheckAccount; 0 for none.
std::int64_t RecordAccount(soci::session& sql, const Caller& caller, const TSonucBilgisi& record);
// The account a document (order, invoice, collection, basket line, card payment) belongs to,
// found by `query` with the parameter :id; ForbiddenError when the caller may not act for it.
// False when there is no such document.
bool CheckDocument(soci::session& sql, const Caller& caller, const std::string& query, std::int64_t id);

// The statement StokAraGetir runs for a text: the rows of the stock items it finds, with the facts
// their prices are computed from. Benchmarks run it bare in the database's own shell.
struct StockQuery {
    std::string sql;
    Params params;
};
StockQuery StokAraGetirQuery(Dialect dialect, const std::string& text, int cap, const std::string& today);
// The rows of StokAraGetir's packet for the stock items `hits` (a select of id and rnk) names,
// priced for one account.
PacketPtr StockListRows(const ServiceContext& ctx, soci::session& sql, const std::string& hits, Params params,
                        std::int64_t accountId, bool campaignsAllowed);

// A handler over the shared context, for the caller of a valid session.
using ServiceFunction = std::vector<Value> (*)(const ServiceContext&, const Caller&,
                                               const std::vector<Value>&);
// Registers `fn` behind the session check: a call without a valid session answers 401 before
// `fn` runs (sessions.cpp).
void AddService(Registry& registry, const ContextPtr& ctx, const char* name, ServiceFunction fn);

// Sessions (sessions.cpp). A session is a random token that the login hands out; the database
// keeps its SHA-256, the user, the computer identity and when it was last used.
//
// Opens a session for the user and answers its token.
std::string OpenSession(const ServiceContext& ctx, soci::session& sql, std::int64_t userId,
                        const std::string& computerId, const std::string& address);
// The caller of an "Authorization: Bearer <token>" header. UnauthorizedError (401) when there is
// no token, it is unknown or idle longer than the configured time, or its user is no longer
// active (the last two also delete the session).
Caller SessionCaller(const ServiceContext& ctx, const std::string& authorization);
// Ends the session of the Authorization header ("Bearer <token>") at once; throws
// UnauthorizedError when there is none or it has already ended.
void EndSession(const ServiceContext& ctx, const std::string& authorization);

// Failed logins (login.cpp), counted per subject: a user from an address, an address, a staff
// member of the back office. After `free` failures each further one locks the subject for 2 s,
// then 4, 8, ... up to 15 minutes; failures older than an hour are forgotten.
//
// Failed logins of one user from one address after which each further one locks that pair for a
// while; an address (all users behind it together) has many more, so that one person's typing
// never locks out an office.
inline constexpr int kFreePairFailures = 5;
inline constexpr int kFreeAddressFailures = 50;
// The seconds the subject stays locked; 0 when it is not.
std::int64_t LoginLockedFor(soci::session& sql, const std::string& subject, std::int64_t now);
// Counts one failure; answers the failures counted.
std::int64_t CountLoginFailure(soci::session& sql, const std::string& subject, std::int64_t now, int free);

// Registration of each subject's handlers, one file per subject; RegisterServices calls them in
// turn, and each replaces the "not available yet" answers of the methods it serves.
void RegisterLogin(Registry& registry, ContextPtr ctx);      // login.cpp
void RegisterCatalogue(Registry& registry, ContextPtr ctx);  // catalogue.cpp
void RegisterBasket(Registry& registry, ContextPtr ctx);     // basket.cpp
void RegisterOrders(Registry& registry, ContextPtr ctx);     // orders.cpp
void RegisterNotices(Registry& registry, ContextPtr ctx);    // notices.cpp
void RegisterHistory(Registry& registry, ContextPtr ctx);    // history.cpp
void RegisterStatement(Registry& registry, ContextPtr ctx);  // statement.cpp
void RegisterBackOrders(Registry& registry, ContextPtr ctx); // backorders.cpp
void RegisterSalesDesk(Registry& registry, ContextPtr ctx);  // salesdesk.cpp
void RegisterRequests(Registry& registry, ContextPtr ctx);   // requests.cpp
void RegisterQuickOrder(Registry& registry, ContextPtr ctx); // quickorder.cpp

// Helpers shared by several subjects (services.cpp).

// Order lines with their amounts, stock facts and delivered / remaining quantities, in order
// and line order: the rows behind the order detail, the order-line history and the back-order
// balances. `where` is a condition over o (orders) and l (order_lines).
PacketPtr OrderLinesPacket(soci::session& sql, const std::string& where, Params params);

// Orders with their totals (VERGI, NETTUTAR, TUTAR with tax) and texts, oldest first; `where` is a
// condition over o (orders). With `withRepName` the first column is SATICIADI and IDNO is a number.
PacketPtr OrdersPacket(soci::session& sql, const std::string& where, Params params, bool withRepName);

// A condition that keeps the rows whose account `column` the caller may see: a sales
// representative the accounts assigned to him, a dealer his own, anyone else none.
std::string VisibleAccountCondition(const Caller& caller, const std::string& column, Params& params);

// The settings row that holds the client version the login record announces; set by
// `zubra-server admin set-expected-version`, it overrides the --expected-version default.
inline constexpr const char* kExpectedVersionSetting = "expected_client_version";
int ExpectedClientVersion(soci::session& sql, int fallback);
