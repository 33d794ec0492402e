#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

class Router;
class Store;

// The server's figures for Prometheus: counters and a latency histogram per method kept in
// memory (per instance), and gauges read from the database when they are asked for. Method
// names come only from the server's own catalogue (`known`), every other name counts as
// "other": nothing a caller sends becomes a label, and no label names a user or an account.
class Metrics {
public:
    using KnownMethod = std::function<bool(std::string_view)>;
    explicit Metrics(KnownMethod known);

    // One answered call: its method, HTTP status and time.
    void RecordCall(std::string_view method, int status, double milliseconds);

    // Figures of other parts, added at the time of a scrape: name, help and value.
    struct Gauge {
        std::string name;
        std::string help;
        std::string type; // "gauge" or "counter"
        double value = 0;
    };
    void AddSource(std::function<std::vector<Gauge>()> source);

    // Everything in the Prometheus text format (version 0.0.4); the database's figures from
    // `store` (tables that do not exist in this database are left out).
    std::string Render(Store& store) const;

    // The histogram's upper bounds in seconds.
    static constexpr std::array<double, 14> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                        0.25,  0.5,    1,     2.5,  5,     10,   30};

private:
    struct MethodFigures {
        std::atomic<std::uint64_t> calls{0};
        std::atomic<std::uint64_t> clientErrors{0}; // 4xx
        std::atomic<std::uint64_t> serverErrors{0}; // 5xx
        std::array<std::atomic<std::uint64_t>, kBuckets.size()> buckets{};
        std::atomic<std::uint64_t> microseconds{0};
    };
    MethodFigures& FiguresOf(std::string_view method);

    KnownMethod known_;
    mutable std::shared_mutex mutex_;
    std::map<std::string, std::unique_ptr<MethodFigures>, std::less<>> methods_;
    std::vector<std::function<std::vector<Gauge>()>> sources_;
};

// Whether `address` (as the connection reports it) may read the metrics: loopback, or one of
// `allowed`.
bool MetricsAllowed(const std::string& address, const std::vector<std::string>& allowed);

// GET /metrics on the API port: the figures for loopback callers and `allowed` addresses, 403
// for everyone else.
void AddMetricsRoute(Router& router, std::shared_ptr<const Metrics> metrics, std::shared_ptr<Store> store,
                     std::vector<std::string> allowed);
