// The feed out through the real server: N orders waiting in the feed (default 10,000, each the
// whole of a demo order with its lines), read and acknowledged by an ERP connector over HTTP in
// pages until none is left. Prints the entries, the pages, the bytes read, the whole time and
// entries per second, on SQLite and, when ZUBRA_TEST_PG_ADMIN names a PostgreSQL server, on a
// fresh PostgreSQL database.
//
// Usage: feed_bench [--orders N] [--page N]
#include "server/services/feed.h"
#include "server/services/services.h"
#include "tests/server/businessfixture.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/rawhttp.h"
#include "tests/server/serverprocess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int orders = 10000;
    int page = 1000;
};

void Run(const char* name, const std::string& database, const Settings& s) {
    ServerProcess::Options options;
    options.seed = "demo";
    options.database = database;
    options.extraArguments = {"--quiet"};
    ServerProcess server(options);
    server.Start();
    server.Stop();

    // The orders' entries, written as the order road writes them, in transactions of 500.
    {
        std::shared_ptr<Store> store = OpenStore(server.Database());
        for (int done = 0; done < s.orders;) {
            store->Write([&](soci::session& sql) {
                auto orders = QueryPacket(sql, "SELECT id FROM orders ORDER BY id LIMIT 200", Params(),
                                          {{"id", FieldType::LargeInt}});
                for (int i = 0; i < 500 && done < s.orders; ++i, ++done) {
                    FeedOrder(sql, orders->AsInt(static_cast<size_t>(done) % orders->RowCount(), 0),
                              "2026-12-13T09:00:00");
                }
            });
        }
    }
    server.Start();
    int status = -1;
    std::string made =
        RunTool({ServerProcess::Binary(), "admin", "--db", server.Database(), "add-integration-key", "bench"},
                "", status);
    std::string key = "Bearer " + made.substr(made.find_last_of(' ') + 1);
    while (!key.empty() && key.back() == '\n') {
        key.pop_back();
    }

    auto start = Clock::now();
    long long entries = 0, bytes = 0;
    int pages = 0;
    while (true) {
        HttpAnswer read =
            SendHttp(server.Port(), "GET", "/exchange/v1/feed?limit=" + std::to_string(s.page), key);
        if (read.status != 200) {
            std::fprintf(stderr, "%s: read answered %d: %s\n", name, read.status, read.body.c_str());
            return;
        }
        bytes += static_cast<long long>(read.body.size());
        auto json = nlohmann::json::parse(read.body);
        if (json["entries"].empty()) {
            break;
        }
        nlohmann::json ids = nlohmann::json::array();
        for (const auto& e : json["entries"]) {
            ids.push_back(e["id"]);
        }
        HttpAnswer ack = SendHttp(server.Port(), "POST", "/exchange/v1/feed/ack", key, "application/json",
                                  nlohmann::json{{"ids", ids}}.dump());
        if (ack.status != 200) {
            std::fprintf(stderr, "%s: acknowledgement answered %d: %s\n", name, ack.status, ack.body.c_str());
            return;
        }
        entries += static_cast<long long>(ids.size());
        ++pages;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-10s %7lld entries in %4d pages of %d, %7.1f MB read: %6.2f s, %8.0f entries/s\n", name,
                entries, pages, s.page, static_cast<double>(bytes) / 1e6, seconds,
                static_cast<double>(entries) / seconds);
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--orders") == 0) {
            s.orders = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--page") == 0) {
            s.page = std::atoi(argv[i + 1]);
        }
    }
    if (s.orders < 1 || s.page < 1 || s.page > kFeedReadLimit) {
        std::fprintf(stderr, "usage: feed_bench [--orders N] [--page 1-%d]\n", kFeedReadLimit);
        return 2;
    }
    Run("SQLite", "", s);
    if (PgDatabase::Available()) {
        PgDatabase pg;
        Run("PostgreSQL", pg.Url(), s);
    }
    return 0;
}
