// GET /metrics of the real binary, read and parsed by Prometheus's own text parser
// (python3-prometheus-client): a call moves its counter and its histogram, the database's
// figures are there, and nothing names a user or an account. Who may read it: loopback and the
// addresses of metrics_from.
#include "server/ops/metrics.h"
#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

std::string SourceDir() {
    const char* dir = std::getenv("ZUBRA_SOURCE_DIR");
    return dir != nullptr ? dir : ZUBRA_SOURCE_DIR_DEFAULT;
}

// The samples of the server's metrics; fails the test when the text does not parse.
nlohmann::json Scrape(const ServerProcess& server) {
    std::string command = "/usr/bin/python3 '" + SourceDir() +
                          "/tests/server/metricsread.py' http://127.0.0.1:" + std::to_string(server.Port()) +
                          "/metrics";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        text.append(buffer, n);
    }
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << "the metrics did not parse";
    return nlohmann::json::parse(text.empty() ? "{}" : text);
}

double Sample(const nlohmann::json& scrape, const std::string& name,
              const std::map<std::string, std::string>& labels = {}) {
    for (const auto& s : scrape["samples"]) {
        if (s[0] != name) {
            continue;
        }
        bool match = true;
        for (const auto& [k, v] : labels) {
            match = match && s[1].contains(k) && s[1][k] == v;
        }
        if (match) {
            return s[2].get<double>();
        }
    }
    return -1;
}

TEST(Metrics, ACallMovesItsCounterAndHistogramAndTheTextParses) {
    ServerProcess::Options options;
    options.seed = "demo";
    ServerProcess server(options);
    ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");
    proxy->TeslimVer();
    nlohmann::json before = Scrape(server);
    EXPECT_EQ(before["content_type"], "text/plain; version=0.0.4; charset=utf-8");
    proxy->TeslimVer();
    proxy->TeslimVer();
    nlohmann::json after = Scrape(server);

    const std::map<std::string, std::string> method = {{"method", "TeslimVer"}};
    EXPECT_EQ(Sample(after, "zubra_calls_total", method) - Sample(before, "zubra_calls_total", method), 2);
    EXPECT_EQ(Sample(after, "zubra_call_duration_seconds_count", method) -
                  Sample(before, "zubra_call_duration_seconds_count", method),
              2);
    EXPECT_EQ(Sample(after, "zubra_call_duration_seconds_bucket", {{"method", "TeslimVer"}, {"le", "+Inf"}}),
              Sample(after, "zubra_call_duration_seconds_count", method));
    EXPECT_GE(Sample(after, "zubra_call_duration_seconds_sum", method), 0);
    EXPECT_EQ(Sample(after, "zubra_call_errors_total", {{"method", "TeslimVer"}, {"kind", "server"}}), 0);

    // The database's figures, and the pool's.
    EXPECT_EQ(Sample(after, "zubra_database_up"), 1);
    EXPECT_GE(Sample(after, "zubra_sessions_open"), 1);
    EXPECT_EQ(Sample(after, "zubra_outbox_waiting"), 0);
    EXPECT_EQ(Sample(after, "zubra_outbox_failed"), 0);
    EXPECT_GE(Sample(after, "zubra_login_locks"), 0);
    EXPECT_GT(Sample(after, "zubra_db_pool_sessions"), 0);
    EXPECT_GE(Sample(after, "zubra_db_pool_in_use"), 0);

    // A call of a method the server does not know counts as "other": no name a caller chose
    // becomes a label. No user or account is named anywhere.
    std::string post =
        "/usr/bin/python3 '" + SourceDir() +
        "/tests/server/metricsread.py' post http://127.0.0.1:" + std::to_string(server.Port()) +
        "/datasnap/rest/TServerMethods1/Sahte%22Metot";
    ASSERT_EQ(std::system(post.c_str()), 0);
    nlohmann::json last = Scrape(server);
    EXPECT_GE(Sample(last, "zubra_call_errors_total", {{"method", "other"}, {"kind", "client"}}), 1);
    std::string text = last["text"];
    EXPECT_EQ(text.find("Sahte"), std::string::npos);
    EXPECT_EQ(text.find("BAYI3"), std::string::npos);
    EXPECT_EQ(text.find(proxy->MobilCariBilgisiGetir(0, "DEMO-BAYI3")->CARIKOD()), std::string::npos);
}

TEST(Metrics, OnlyLoopbackAndTheNamedAddressesMayRead) {
    struct Case {
        const char* address;
        bool allowed;
    };
    const std::vector<std::string> named = {"10.0.0.5", "2001:db8::7"};
    const Case cases[] = {{"127.0.0.1", true},        {"127.3.4.5", true},    {"::1", true},
                          {"::ffff:127.0.0.1", true}, {"10.0.0.5", true},     {"2001:db8::7", true},
                          {"10.0.0.6", false},        {"192.168.1.1", false}, {"", false},
                          {"not an address", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(MetricsAllowed(c.address, named), c.allowed) << c.address;
    }
}

} // namespace
