#pragma once

// Prices of the catalogue for one account: the account's cascaded discounts, the campaign
// price, and the amounts of a basket or order line.

#include "common/lineamounts.h"
#include "server/services/referencecache.h"
#include "server/store/query.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The four cascaded discount rates of an account, optionally per brand and main group.
struct DiscountRates {
    std::array<double, 4> rates{0, 0, 0, 0};
};
class AccountDiscounts {
public:
    AccountDiscounts() = default;
    // The account's rate and rules, kept in `cache` between calls: every priced list asks for
    // them, and they change only when the account's rate or rules do (which bumps the cache's
    // stamp). No account (0) has none.
    static AccountDiscounts Cached(ReferenceCache& cache, soci::session& sql, std::int64_t accountId);
    // The most specific rule: brand and group, then brand, then group, then the account's
    // general rule; without any rule the account's discount rate as the first rate.
    DiscountRates For(const std::string& brand, const std::string& group) const;

private:
    static AccountDiscounts FromRows(const DataPacket& rows);
    struct Rule {
        std::string brand, group;
        DiscountRates rates;
    };
    std::vector<Rule> rules_;
    double base_ = 0;
};

// The account's prices of one stock item.
struct ItemPrice {
    double listPrice = 0;     // LISTEFIYAT1
    double campaignPrice = 0; // KAMPFIYAT, 0 without a campaign
    int campaignFlag = 0;     // K
    double price = 0;         // FIYAT: the basket unit price
    DiscountRates discounts;  // IND1..IND4
    std::string discountText; // INDIRIMYAZI
    double netPrice = 0;      // NETFIYAT
    double taxIncluded = 0;   // KDVDAHIL
};
// A campaign item is sold at its campaign price, which is already the distributor's special
// price: the account's discounts do not apply to it on top. Without a campaign the account's
// cascaded discounts apply to the list price.
ItemPrice PriceItem(double listPrice, double campaignPrice, int campaignFlag, double taxRate,
                    const DiscountRates& accountRates);

// "10+5", "12,5+5": the rates above 0 joined by "+", Turkish decimal comma; "" without any.
std::string DiscountText(const DiscountRates& rates);

// The figures of one basket or order line (common/lineamounts.h), from its stored values: the
// same function the client's line entry shows them with.
LineFigures LineFiguresOf(double unitPrice, double quantity, double taxRate, const DiscountRates& rates);
