// SiparisKaydet of 20-line orders from 16 concurrent clients through the real proxy against the
// real zubra-server on the demo business: each client is a dealer of his own account that fills
// its basket with 20 parts, ticks them and sends the order. Prints orders per second (the
// whole road: basket, ticks and order) and the median and 99th percentile of SiparisKaydet, on
// SQLite and, when ZUBRA_TEST_PG_ADMIN names a PostgreSQL server, on a fresh PostgreSQL database.
//
// Usage: siparis_bench [--clients N] [--orders PER_CLIENT] [--lines N]
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int clients = 16;
    int orders = 10; // per client
    int lines = 20;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void Run(const char* name, const std::string& database, const Settings& s) {
    ServerProcess::Options options;
    options.seed = "demo";
    options.database = database;
    options.extraArguments = {"--quiet"};
    ServerProcess server(options);
    server.Start();

    // Parts to order: the first hits of a broad search.
    ServerProxy setup = server.LoginProxy("DEMO-BAYI3");
    auto dealer = setup.login;
    auto found = setup->StokAraGetir("A", *dealer);
    std::vector<std::int32_t> parts;
    int column = found->ColumnIndex("STOK_STOKNO");
    for (size_t r = 0; r < found->RowCount() && parts.size() < static_cast<size_t>(s.lines); ++r) {
        parts.push_back(static_cast<std::int32_t>(found->AsInt(r, static_cast<size_t>(column))));
    }
    if (parts.size() < static_cast<size_t>(s.lines)) {
        std::fprintf(stderr, "not enough parts found\n");
        return;
    }
    auto cargo = setup->KargolarVer(1);
    auto company = static_cast<std::int32_t>(cargo->AsInt(0, 0));

    std::mutex mutex;
    std::vector<double> saveMs;
    int failed = 0;
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < s.clients; ++c) {
        threads.emplace_back([&, c] {
            char identity[32];
            std::snprintf(identity, sizeof identity, "DEMO-CARI-%02d", 4 + c % 21);
            ServerProxy proxy = server.LoginProxy(identity);
            auto record = proxy.login;
            std::int32_t account = record->CARINO();
            proxy->SepetHepsiniSil(*record);
            std::vector<double> mine;
            int myFailed = 0;
            for (int o = 0; o < s.orders; ++o) {
                for (std::int32_t part : parts) {
                    proxy->SepetEkle2(*record, account, part, "", "", 1, 20, 0, 0, 0, 0, 0, 0, 0);
                }
                auto basket = proxy->SepetVer2(account);
                auto sirano = static_cast<size_t>(basket->ColumnIndex("SIRANO"));
                for (size_t r = 0; r < basket->RowCount(); ++r) {
                    proxy->SepetSecimGuncelle(static_cast<std::int32_t>(basket->AsInt(r, sirano)), 1);
                }
                auto t0 = Clock::now();
                bool ok = proxy->SiparisKaydet(*record, account, 1, 1, "bench", 0, company);
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                myFailed += ok ? 0 : 1;
            }
            std::lock_guard lock(mutex);
            saveMs.insert(saveMs.end(), mine.begin(), mine.end());
            failed += myFailed;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    auto total = static_cast<double>(saveMs.size());
    std::printf("%-10s %d clients x %d orders of %d lines: %.1f orders/s (basket, ticks and order), "
                "SiparisKaydet median %.1f ms, p99 %.1f ms%s\n",
                name, s.clients, s.orders, s.lines, total / seconds, Percentile(saveMs, 0.5),
                Percentile(saveMs, 0.99), failed ? " (some orders refused!)" : "");
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        int v = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--clients") == 0) {
            s.clients = std::max(1, v);
        } else if (std::strcmp(argv[i], "--orders") == 0) {
            s.orders = std::max(1, v);
        } else if (std::strcmp(argv[i], "--lines") == 0) {
            s.lines = std::max(1, v);
        }
    }
    Run("SQLite", "", s);
    if (PgDatabase::Available()) {
        PgDatabase database;
        Run("PostgreSQL", database.Url(), s);
    } else {
        std::printf("PostgreSQL: skipped (ZUBRA_TEST_PG_ADMIN is not set)\n");
    }
    return 0;
}
