#pragma once

// The record of what sales representatives change for their dealers: basket lines, prices,
// discounts, back-orders and orders, each with who, which account, what before and after, and
// when. Written in the transaction of the change itself, so a change and its record are stored
// together or not at all.

#include "server/services/context.h"

#include <cstdint>
#include <iosfwd>
#include <string>

struct AuditEntry {
    std::string action;        // "basket-add", "basket-change", "order", ...
    std::int64_t stock = 0;    // the stock item, 0 for none
    std::int64_t document = 0; // the basket line, order or order line, 0 for none
    std::string subject;       // what was changed, as the user saw it (part code and name)
    std::string before, after; // the values before and after, "" for none
};

// Records the change when the caller is a sales representative; nothing for anyone else.
void AuditRepChange(const ServiceContext& ctx, soci::session& sql, const Caller& caller, std::int64_t account,
                    const AuditEntry& entry);

// Records the change whoever the caller is: for changes a dealer makes himself that the office
// must be able to trace.
void AuditChange(const ServiceContext& ctx, soci::session& sql, const Caller& caller, std::int64_t account,
                 const AuditEntry& entry);

// The values of the account's basket line of a stock item as the record keeps them
// ("quantity 2; price 100.00; discounts 10+5"); "" when there is no such line.
std::string BasketLineText(soci::session& sql, std::int64_t account, std::int64_t stock);
// The values of an order line as the record keeps them ("quantity 3; remaining 2; price 100.00;
// discounts 10"); "" when there is no such line.
std::string OrderLineText(soci::session& sql, std::int64_t line);
// A stock item as the user sees it: "CODE-NAME"; "" for none.
std::string StockSubject(soci::session& sql, std::int64_t stock);

// Writes the record of the account with the code from the day `since` ("YYYY-MM-DD") on, oldest
// first, one change a line: when, who, what, the part or document, before -> after. False with
// the reason in `error` when there is no such account.
bool WriteRepAudit(soci::session& sql, const std::string& accountCode, const std::string& since,
                   std::ostream& out, std::string& error);

// A quantity as the record writes it: "2", "2.5".
std::string FormatQuantity(double quantity);
// The same for a basket line known by its number.
std::string BasketLineTextById(soci::session& sql, std::int64_t line);
