#pragma once

#include "server/services/context.h"

// The account-side services: order history and reports, the statement and its documents,
// back-order balances, the sales desk and the account requests. Registered after the other
// subjects, so they replace the "not available yet" answers of their methods.
void RegisterAccountServices(Registry& registry, ContextPtr ctx);

// Subjects, each in its own file.
void RegisterHistory(Registry& registry, ContextPtr ctx);    // history.cpp
void RegisterStatement(Registry& registry, ContextPtr ctx);  // statement.cpp
void RegisterBackOrders(Registry& registry, ContextPtr ctx); // backorders.cpp
void RegisterSalesDesk(Registry& registry, ContextPtr ctx);  // salesdesk.cpp
void RegisterRequests(Registry& registry, ContextPtr ctx);   // requests.cpp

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

// A handler over the shared context.
using ServiceFunction = std::vector<Value> (*)(const ServiceContext&, const std::vector<Value>&);
void AddService(Registry& registry, const ContextPtr& ctx, const char* name, ServiceFunction fn);

// The settings row that holds the client version the login record announces; set by
// `zubra-server admin set-expected-version`, it overrides the --expected-version default.
inline constexpr const char* kExpectedVersionSetting = "expected_client_version";
int ExpectedClientVersion(soci::session& sql, int fallback);
