/*
 * Works out an account's catalogue prices. AccountDiscounts loads the account's base rate and its
 * brand and group rules through the reference cache, and For picks the four cascaded rates for an
 * item. PriceItem and LineFiguresOf pass those rates to the common line-amount functions, and a
 * campaign price replaces the account's rates rather than adding to them.
 */
#include "server/services/pricing.h"

#include "common/lineamounts.h"
#include "common/numbers.h"

#include <cmath>

namespace {

// The account's own rate and its rules in one exchange, one row per rule (one row without a rule
// when it has none, none when there is no such account).
PacketPtr DiscountRows(soci::session& sql, std::int64_t accountId) {
    // FromRows reads these columns by position (0 base rate, 1 rule id, 2 brand, 3 group, 4 to 7
    // the rates), so their order here must not change.
    return QueryPacket(
        sql,
        "SELECT a.discount_rate, d.id, d.brand, d.main_group, d.rate1, d.rate2, d.rate3, d.rate4 "
        "FROM accounts a LEFT JOIN account_discounts d ON d.account_id = a.id WHERE a.id = :a",
        Params().Add("a", accountId),
        {{"base", FieldType::Float},
         {"rule", FieldType::Integer},
         {"brand", FieldType::String},
         {"grp", FieldType::String},
         {"r1", FieldType::Float},
         {"r2", FieldType::Float},
         {"r3", FieldType::Float},
         {"r4", FieldType::Float}});
}

} // namespace

AccountDiscounts AccountDiscounts::FromRows(const DataPacket& p) {
    AccountDiscounts d;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        // Every row carries the same account rate, so each row sets the same value; with no rows
        // the rate stays 0.
        d.base_ = p.AsDouble(r, 0);
        if (p.IsNull(r, 1)) {
            continue; // an account without rules of its own
        }
        Rule rule{p.AsString(r, 2), p.AsString(r, 3), {}};
        for (size_t i = 0; i < 4; ++i) {
            rule.rates.rates[i] = p.AsDouble(r, 4 + i);
        }
        d.rules_.push_back(std::move(rule));
    }
    return d;
}

AccountDiscounts AccountDiscounts::Cached(ReferenceCache& cache, soci::session& sql, std::int64_t accountId) {
    if (accountId <= 0) {
        return {}; // list prices: no account asked for
    }
    return FromRows(*cache.Get(sql, "discounts " + std::to_string(accountId),
                               [accountId](soci::session& s) { return DiscountRows(s, accountId); }));
}

DiscountRates AccountDiscounts::For(const std::string& brand, const std::string& group) const {
    const Rule* best = nullptr;
    int bestScore = -1;
    for (const Rule& r : rules_) {
        bool brandOk = r.brand.empty() || r.brand == brand;
        bool groupOk = r.group.empty() || r.group == group;
        if (!brandOk || !groupOk) {
            continue;
        }
        // A matching rule scores 3 for brand and group, 2 for brand only, 1 for group only and 0
        // for neither. Because the comparison is strict, the first rule wins among equal scores.
        // Example: rules (X, any) and (any, G) both match brand X and group G, and the brand rule
        // wins with 2.
        int score = (r.brand.empty() ? 0 : 2) + (r.group.empty() ? 0 : 1);
        if (score > bestScore) {
            best = &r;
            bestScore = score;
        }
    }
    if (best != nullptr) {
        return best->rates;
    }
    // Reached only when no rule matches; a rule with empty brand and group always matches, so the
    // base rate is used only without one.
    DiscountRates d;
    d.rates[0] = base_;
    return d;
}

std::string DiscountText(const DiscountRates& rates) {
    std::string text;
    for (double r : rates.rates) {
        // Rates of 0 or less are skipped, so {10, 0, 5, 0} also gives "10+5".
        if (r > 0) {
            if (!text.empty()) {
                text += "+";
            }
            text += FormatGeneral(r, NumberSeparators{U',', U'.'});
        }
    }
    return text;
}

ItemPrice PriceItem(double listPrice, double campaignPrice, int campaignFlag, double taxRate,
                    const DiscountRates& accountRates) {
    ItemPrice p;
    p.listPrice = listPrice;
    // A campaign needs both a positive flag and a positive price. On a campaign the rates stay
    // zero, so the discount text is empty.
    bool campaign = campaignFlag > 0 && campaignPrice > 0;
    if (campaign) {
        p.campaignPrice = campaignPrice;
        p.campaignFlag = campaignFlag;
        p.price = campaignPrice;
    } else {
        p.price = listPrice;
        p.discounts = accountRates;
    }
    p.discountText = DiscountText(p.discounts);
    const auto& d = p.discounts.rates;
    LineAmounts a = TutarHesapla(p.price, 1, taxRate, d[0], d[1], d[2], d[3]);
    p.netPrice = a.netUnit;
    p.taxIncluded = a.taxIncludedUnit;
    return p;
}

LineFigures LineFiguresOf(double unitPrice, double quantity, double taxRate, const DiscountRates& rates) {
    const auto& d = rates.rates;
    // The stored quantity is rounded to the nearest whole number, halves away from zero (2.5
    // becomes 3).
    return LineFiguresOf(unitPrice, std::llround(quantity), taxRate, d[0], d[1], d[2], d[3]);
}
