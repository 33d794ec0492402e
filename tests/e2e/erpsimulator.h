#pragma once

// The distributor's ERP as the tests play it beside zubra-server: it sends its files in through
// the HTTP door with its integration key, and books the feed's entries in books of its own, keyed
// by the entry's number and the order's number, so an entry that comes again (read, not yet
// acknowledged) is recognised and never booked twice. Reads, books, then acknowledges, as the
// exchange guide tells a connector to.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class ErpSimulator {
public:
    using Json = nlohmann::json;

    // The answer of an import: the HTTP status and the JSON body.
    struct Imported {
        int status = 0;
        Json body;
    };

    // The API port of the server (or of a balancer in front of several) and the integration key.
    ErpSimulator(unsigned short port, std::string key);

    // After a restart the server listens elsewhere.
    void SetPort(unsigned short port) { port_ = port; }

    // POST /exchange/v1/import/KIND with the CSV body.
    Imported Import(const std::string& kind, const std::string& csv) const;

    // One read of the feed: the entries as the server gave them (booked or not). Throws when the
    // server does not answer 200.
    std::vector<Json> Read(int limit = 100) const;
    // Books the entries the books do not hold yet; an entry or order seen before is counted as a
    // repeat and left alone. Answers the entries' numbers, every one of them to be acknowledged.
    std::vector<std::int64_t> Book(const std::vector<Json>& entries);
    // POST /exchange/v1/feed/ack; answers how many entries this call acknowledged.
    int Acknowledge(const std::vector<std::int64_t>& ids) const;
    // Read, book and acknowledge until the feed is empty; answers the entries read in all.
    int Drain(int limit = 100);

    // The booked orders by their number, each the feed's entry.
    const std::map<std::int64_t, Json>& Orders() const { return orders_; }
    // Every booked entry by its number.
    const std::map<std::int64_t, Json>& Entries() const { return entries_; }
    // Entries read again after they were booked (same number): the feed's at-least-once.
    int RepeatedEntries() const { return repeatedEntries_; }
    // Order entries under a new number for an order already booked: the same order fed twice.
    int RepeatedOrders() const { return repeatedOrders_; }

private:
    unsigned short port_;
    std::string authorization_;
    std::map<std::int64_t, Json> entries_;
    std::map<std::int64_t, Json> orders_;
    int repeatedEntries_ = 0;
    int repeatedOrders_ = 0;
};
