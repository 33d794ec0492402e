#pragma once

#include "common/lineamounts.h"
#include "remote/records.h"
#include "remote/value.h"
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

    // The server's local time as "YYYY-MM-DDTHH:MM:SS", and today's date "YYYY-MM-DD".
    std::string Now() const;
    std::string Today() const;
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

// Who makes a call, as the server knows the user: found by the computer identity of the login
// record, else by its user number. The customer type and account come from the server's own
// user record, never from what the record claims.
struct Caller {
    bool known = false;
    bool active = false;
    std::int64_t userId = 0;
    int customerType = 0; // 1, 2 sales representatives; 3, 4 dealers
    std::int64_t accountId = 0;
    std::int64_t repId = 0;
    std::string userName;

    bool IsRep() const { return known && active && (customerType == 1 || customerType == 2); }
    bool IsDealer() const { return known && active && (customerType == 3 || customerType == 4); }
    // Only sales representatives set prices and discounts of basket lines themselves.
    bool MaySetPrices() const { return IsRep(); }
    // Dealers of type 4 work without campaigns.
    bool CampaignsAllowed() const { return !(known && customerType == 4); }
};
Caller ResolveCaller(soci::session& sql, const TSonucBilgisi& record);
// A dealer acts for his own account; a sales representative for the accounts assigned to him.
bool CanActFor(soci::session& sql, const Caller& caller, std::int64_t accountId);

// The four cascaded discount rates of an account, optionally per brand and main group.
struct DiscountRates {
    std::array<double, 4> rates{0, 0, 0, 0};
};
class AccountDiscounts {
public:
    AccountDiscounts() = default;
    static AccountDiscounts Load(soci::session& sql, std::int64_t accountId);
    // The most specific rule: brand and group, then brand, then group, then the account's
    // general rule; without any rule the account's discount rate as the first rate.
    DiscountRates For(const std::string& brand, const std::string& group) const;

private:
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

// The statement behind a stock list: the rows of the stock items that `hits` (a select of id
// and rnk) names, with the facts their prices are computed from. StokAraGetirQuery is the one
// StokAraGetir runs for a text; benchmarks run it bare in the database's own shell.
struct StockQuery {
    std::string sql;
    Params params;
};
StockQuery StockListQuery(const std::string& hits, Params params, const std::string& today);
StockQuery StokAraGetirQuery(Dialect dialect, const std::string& text, int cap, const std::string& today);

// Registration of each subject's handlers.
void RegisterLogin(Registry& registry, ContextPtr ctx);
void RegisterCatalogue(Registry& registry, ContextPtr ctx);
void RegisterBasket(Registry& registry, ContextPtr ctx);
void RegisterOrders(Registry& registry, ContextPtr ctx);
void RegisterNotices(Registry& registry, ContextPtr ctx);
