#pragma once

// The feed out to the distributor's ERP: every order placed, every change made to an order line
// after it was placed, every card payment and every account request becomes one entry, written
// in the transaction of the change itself, so that a change and its entry are stored together
// or not at all. The ERP reads the oldest entries it has not acknowledged and acknowledges them
// by number; unacknowledged entries come back on the next read, and numbers never repeat, so an
// ERP that books each number once books each change exactly once. Several server instances over
// one database share the feed, since it lives only in the database.

#include "server/services/context.h"

#include <cstdint>
#include <string>
#include <vector>

// The kinds of entries.
inline constexpr const char* kFeedOrder = "order";
inline constexpr const char* kFeedOrderLineChange = "order-line-change";
inline constexpr const char* kFeedCardPayment = "card-payment";
inline constexpr const char* kFeedAccountRequest = "account-request";

// Writers, each in the caller's transaction; `at` is the time of the change
// ("YYYY-MM-DDTHH:MM:SS").
//
// The order whole: number, account, who placed it, delivery and cargo, notes and every line.
void FeedOrder(soci::session& sql, std::int64_t order, const std::string& at);
// An order line after a change: its ordered, delivered, cancelled and remaining quantities and
// its price and rates now, what was done (`action`) and by whom.
void FeedOrderLineChange(soci::session& sql, std::int64_t line, const std::string& action,
                         const Caller& caller, const std::string& at);
// A card payment with its receipt number.
void FeedCardPayment(soci::session& sql, std::int64_t payment, const std::string& at);
// An account request of the outbox (a password-change request of the program, the request form
// of an unknown computer); the hash of a wanted password never leaves the server.
void FeedAccountRequest(soci::session& sql, std::int64_t outboxEntry, const std::string& at);

// One entry as the ERP reads it: a JSON object with "id", "kind", "at" and the entry's own
// fields.
struct FeedEntry {
    std::int64_t id = 0;
    std::string kind, at;
    std::string json;
};

// The largest number of entries one read gives.
inline constexpr int kFeedReadLimit = 10000;

// The oldest entries not yet acknowledged, at most `limit` (1 to kFeedReadLimit).
std::vector<FeedEntry> ReadFeed(Store& store, int limit);
// `{"entries":[...]}` of those entries.
std::string FeedJson(const std::vector<FeedEntry>& entries);

// Acknowledges the entries by number for `by` (the integration key's name, or "shell");
// numbers acknowledged before, or unknown, are left as they are. Answers how many entries this
// call acknowledged.
std::int64_t AcknowledgeFeed(Store& store, const std::vector<std::int64_t>& ids, const std::string& by,
                             const std::string& at);

// The entries not yet acknowledged: how many, and when the oldest was written ("" for none).
struct FeedBacklog {
    std::int64_t count = 0;
    std::string oldestAt;
};
FeedBacklog ReadFeedBacklog(Store& store);
