// Dealers' calls while the ERP's large files come in: the real server with the demo data, a few
// dealers who search the stock, read their basket and their order history again and again
// through the real client proxy, first with nothing else running, then while `admin import
// statement` takes a large statement (default 1,000,000 movements of 2,000 accounts) and while
// `admin import parts` takes a large catalogue (default 200,000 parts). Prints p50 and p99 of each
// kind of call in each phase beside the import's own time, on SQLite and, when
// ZUBRA_TEST_PG_ADMIN names a PostgreSQL server, on a fresh PostgreSQL database, with the calls
// that failed (a failed call is timed too). Asserts nothing.
//
// Usage: dealerload_bench [--rows N] [--parts N] [--dealers N] [--idle-seconds S]
#include "tests/server/adminrun.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "tests/server/tempfolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int rows = 1000000;
    int parts = 200000;
    int dealers = 4;
    int idleSeconds = 5;
};

void WriteStatement(const Settings& s, const std::string& accountsFile, const std::string& statementFile) {
    constexpr int kAccounts = 2000;
    std::ofstream a(accountsFile);
    a << "code;name;city\n";
    for (int i = 1; i <= kAccounts; ++i) {
        a << "120." << 100000 + i << ";BAYİ " << i << " OTOMOTİV;İSTANBUL\n";
    }
    std::ofstream out(statementFile);
    out << "account_code;kind;document_no;date;debit;credit;currency\n";
    char line[160];
    for (int r = 0; r < s.rows; ++r) {
        const int account = 1 + r % kAccounts;
        const int day = 1 + (r / kAccounts) % 28, month = 1 + (r / kAccounts / 28) % 12;
        const long long cents = 1000 + (static_cast<long long>(r) * 7919) % 2500000;
        const bool invoice = r % 3 != 0;
        std::snprintf(line, sizeof line, "120.%d;%s;%s%08d;%02d.%02d.2026;%s%lld,%02lld%s;TL\n",
                      100000 + account, invoice ? "Satış Faturası" : "Tahsilat", invoice ? "F" : "T", r, day,
                      month, invoice ? "" : ";", cents / 100, cents % 100, invoice ? ";" : "");
        out << line;
    }
}

void WriteParts(const Settings& s, const std::string& file) {
    static const char* const kNames[] = {"FREN BALATASI ÖN", "YAĞ FİLTRESİ", "HAVA FİLTRESİ",
                                         "AMORTİSÖR ARKA", "DEBRİYAJ SETİ"};
    static const char* const kBrands[] = {"BOSCH", "MANN", "VALEO", "SACHS", "MAHLE"};
    std::ofstream out(file);
    out << "code;name;brand;main_group;tax_rate;list_price;quantity1\n";
    char line[200];
    for (int i = 0; i < s.parts; ++i) {
        std::snprintf(line, sizeof line, "LD-%07d;%s %d;%s;GENEL;20;%d,%02d;%d\n", i, kNames[i % 5], i,
                      kBrands[(i / 5) % 5], 10 + i % 900, i % 100, i % 40);
        out << line;
    }
}

// The latencies of one kind of call, in milliseconds.
class Latencies {
public:
    void Add(const std::string& kind, double ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        byKind_[kind].push_back(ms);
    }
    void Fail(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failures_++ == 0) {
            firstFailure_ = what;
        }
    }
    void Print(const std::string& label, const std::string& phase) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failures_ > 0) {
            std::printf("%-10s %-22s %d calls failed, the first: %s\n", label.c_str(), phase.c_str(),
                        failures_, firstFailure_.c_str());
        }
        failures_ = 0;
        for (auto& [kind, ms] : byKind_) {
            std::sort(ms.begin(), ms.end());
            auto at = [&](double q) {
                return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * (ms.size() - 1))];
            };
            std::printf("%-10s %-22s %-18s p50 %7.2f ms  p99 %7.2f ms  (%zu calls)\n", label.c_str(),
                        phase.c_str(), kind.c_str(), at(0.5), at(0.99), ms.size());
        }
        byKind_.clear();
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<double>> byKind_;
    int failures_ = 0;
    std::string firstFailure_;
};

// Dealers calling until told to stop, each on his own logged-in connection: a stock search, the
// basket, the order history.
void Drive(std::vector<ServerProxy>& dealers, std::atomic<bool>& stop, Latencies& latencies) {
    std::vector<std::thread> threads;
    for (size_t d = 0; d < dealers.size(); ++d) {
        threads.emplace_back([&, d] {
            ServerProxy& proxy = dealers[d];
            const TSonucBilgisi& dealer = *proxy.login;
            const std::int32_t account = dealer.CARINO();
            static const char* const kSearches[] = {"FREN", "FILTRE", "AMORTISOR", "BALATA"};
            auto timed = [&](const std::string& kind, auto call) {
                const auto start = Clock::now();
                try {
                    call();
                } catch (...) {
                    latencies.Add(kind,
                                  std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    throw;
                }
                latencies.Add(kind, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            };
            for (size_t i = 0; !stop; ++i) {
                try {
                    timed("stock search", [&] { proxy->StokAraGetir(kSearches[(i + d) % 4], dealer); });
                    timed("basket", [&] { proxy->SepetVer2(account); });
                    timed("order history", [&] { proxy->OncekiSiparisler(account); });
                } catch (const std::exception& e) {
                    // A refused call is counted and the dealer goes on, as a client would.
                    latencies.Fail(e.what());
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// The dealers' calls while `work` runs (or for the idle seconds when there is none).
void Phase(const std::string& label, const std::string& phase, std::vector<ServerProxy>& dealers,
           const Settings& s, const std::vector<std::string>& adminWords) {
    Latencies latencies;
    std::atomic<bool> stop{false};
    std::thread driver([&] { Drive(dealers, stop, latencies); });
    double seconds = s.idleSeconds;
    if (adminWords.empty()) {
        std::this_thread::sleep_for(std::chrono::seconds(s.idleSeconds));
    } else {
        const auto start = Clock::now();
        AdminOutput out = RunServerAdmin(adminWords);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (out.status != 0) {
            std::fprintf(stderr, "%s failed: %s\n", phase.c_str(), out.out.c_str());
        }
    }
    stop = true;
    driver.join();
    std::printf("%-10s %-22s %.2f s\n", label.c_str(), phase.c_str(), seconds);
    latencies.Print(label, phase);
}

void Run(const std::string& label, const std::string& database, const Settings& s, const TempFolder& files) {
    ServerProcess::Options options;
    options.seed = "demo";
    options.database = database;
    ServerProcess server(options);
    server.Start();
    const std::string db = server.Database();
    AdminOutput accounts = RunServerAdmin({"--db", db, "import", "accounts", files.File("accounts.csv")});
    if (accounts.status != 0) {
        std::fprintf(stderr, "accounts failed: %s\n", accounts.out.c_str());
        return;
    }
    std::vector<ServerProxy> dealers;
    for (int d = 0; d < s.dealers; ++d) {
        dealers.push_back(server.LoginProxy(d % 2 == 0 ? "DEMO-BAYI3" : "DEMO-BAYI4"));
    }
    Phase(label, "idle", dealers, s, {});
    Phase(label, "statement import", dealers, s,
          {"--db", db, "import", "statement", files.File("statement.csv")});
    Phase(label, "parts import", dealers, s, {"--db", db, "import", "parts", files.File("parts.csv")});
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (flag == "--rows") {
            s.rows = value;
        } else if (flag == "--parts") {
            s.parts = value;
        } else if (flag == "--dealers") {
            s.dealers = value;
        } else if (flag == "--idle-seconds") {
            s.idleSeconds = value;
        } else {
            std::fprintf(stderr,
                         "usage: dealerload_bench [--rows N] [--parts N] [--dealers N] [--idle-seconds S]\n");
            return 2;
        }
    }
    TempFolder files("dealerload");
    WriteStatement(s, files.File("accounts.csv"), files.File("statement.csv"));
    WriteParts(s, files.File("parts.csv"));
    double load[3] = {};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) {
            load[0] = -1;
        }
        std::fclose(f);
    }
    std::printf("%d dealers calling; statement of %d movements, %d parts; load average %.2f %.2f %.2f\n",
                s.dealers, s.rows, s.parts, load[0], load[1], load[2]);
    Run("sqlite", "", s, files);
    if (PgDatabase::Available()) {
        PgDatabase database;
        Run("postgresql", database.Url(), s, files);
    }
    return 0;
}
