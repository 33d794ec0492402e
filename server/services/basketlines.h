#pragma once

// What every road into the basket shares: the server's price of a stock item for an account and
// storing a line (line entry, the quick order, the reorder of an earlier order).

#include "server/services/context.h"
#include "server/services/pricing.h"

#include <cstdint>

// The largest quantity one basket line takes.
inline constexpr double kMaxBasketQuantity = 1000000;
// The largest unit price a sales representative sets: with the largest quantity a line's amount
// stays a number the totals and the amount columns hold to the kuruş.
inline constexpr double kLargestUnitPrice = 10000000;

// A whole quantity above 0 and at most kMaxBasketQuantity.
bool ValidQuantity(double quantity);

// The price and discounts the server gives a line of a stock item for an account: its own price
// list, the account's discounts, the campaign when the caller may buy campaigns. `found` is false
// for an item that does not exist or is no longer sold (inactive).
struct ServerPrice {
    bool found = false;
    double taxRate = 0;
    double price = 0;
    DiscountRates rates;
};
ServerPrice PriceFromList(const ServiceContext& ctx, soci::session& sql, std::int64_t stock,
                          std::int64_t account, bool campaignsAllowed);
// The same with the account's discounts loaded once, for many lines of one account.
ServerPrice PriceFromList(const ServiceContext& ctx, soci::session& sql, std::int64_t stock,
                          const AccountDiscounts& discounts, bool campaignsAllowed);

// Puts `quantity` of the stock item into the account's basket at the given price: a new line,
// or the quantity added to the line of the same item already there (which takes the new price).
// False, with nothing changed, when the line would then hold more than kMaxBasketQuantity.
// Runs inside the caller's transaction.
bool StoreBasketLine(const ServiceContext& ctx, soci::session& sql, const Caller& caller,
                     std::int64_t account, std::int64_t stock, double quantity, double price,
                     const DiscountRates& rates, double taxRate);
