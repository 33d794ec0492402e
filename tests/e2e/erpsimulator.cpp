/*
 * The tests' ERP over raw HTTP, each call carrying the stored bearer header: Import and
 * Acknowledge POST, Read GETs the feed. Book records entries by id and order entries by order
 * number, counting repeats. Drain loops Read, Book, Acknowledge until a read comes back empty.
 * Read and Acknowledge throw on a status other than 200, while Import returns status and body as
 * given.
 */
#include "tests/e2e/erpsimulator.h"

#include "tests/server/rawhttp.h"

#include <stdexcept>

ErpSimulator::ErpSimulator(unsigned short port, std::string key)
    : port_(port), authorization_("Bearer " + std::move(key)) {}

ErpSimulator::Imported ErpSimulator::Import(const std::string& kind, const std::string& csv) const {
    HttpAnswer answer =
        SendHttp(port_, "POST", "/exchange/v1/import/" + kind, authorization_, "text/csv", csv);
    Imported out;
    out.status = answer.status;
    // Parsing without exceptions turns a non-JSON body into a discarded value, so a refused
    // import's status can still be checked.
    out.body = Json::parse(answer.body, nullptr, false);
    return out;
}

std::vector<ErpSimulator::Json> ErpSimulator::Read(int limit) const {
    HttpAnswer answer =
        SendHttp(port_, "GET", "/exchange/v1/feed?limit=" + std::to_string(limit), authorization_);
    if (answer.status != 200) {
        throw std::runtime_error("feed read answered " + std::to_string(answer.status) + ": " + answer.body);
    }
    Json body = Json::parse(answer.body);
    return body.at("entries").get<std::vector<Json>>();
}

std::vector<std::int64_t> ErpSimulator::Book(const std::vector<Json>& entries) {
    std::vector<std::int64_t> ids;
    for (const Json& entry : entries) {
        const auto id = entry.at("id").get<std::int64_t>();
        ids.push_back(id);
        // The repeat's id is still returned, so it is acknowledged again.
        if (entries_.contains(id)) {
            ++repeatedEntries_;
            continue;
        }
        entries_.emplace(id, entry);
        if (entry.at("kind") == "order") {
            const auto order = entry.at("order").get<std::int64_t>();
            // The first entry booked for an order number is kept, and a later one only counts.
            if (!orders_.emplace(order, entry).second) {
                ++repeatedOrders_;
            }
        }
    }
    return ids;
}

int ErpSimulator::Acknowledge(const std::vector<std::int64_t>& ids) const {
    HttpAnswer answer = SendHttp(port_, "POST", "/exchange/v1/feed/ack", authorization_, "application/json",
                                 Json{{"ids", ids}}.dump());
    if (answer.status != 200) {
        throw std::runtime_error("feed acknowledgement answered " + std::to_string(answer.status) + ": " +
                                 answer.body);
    }
    return Json::parse(answer.body).at("acknowledged").get<int>();
}

int ErpSimulator::Drain(int limit) {
    int read = 0;
    for (;;) {
        std::vector<Json> entries = Read(limit);
        if (entries.empty()) {
            return read;
        }
        read += static_cast<int>(entries.size());
        // Every id read, repeats included, is acknowledged before the next read.
        Acknowledge(Book(entries));
    }
}
