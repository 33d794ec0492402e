// The ERP's nightly road: `admin import-stock` of a generated catalogue file, each figure
// beside its bare counterpart in one run:
//   bare .import    sqlite3's own ".import" of the same file into a plain table (no checks, no
//                   search text, no index); on PostgreSQL psql's "\copy" into a plain table;
//   full import     the file into an empty catalogue (staging, set statements, search index);
//   update          a file of new prices for 100k parts (or every part when fewer);
//   search p99      searches for a code, an OEM number and a name from another connection
//                   while the update runs (their p50 and p99 beside the same searches idle).
// Wall-clock figures with the processor time of the process ("cpu"), which stays meaningful
// on a machine busy with other work.
// Usage: import_bench [--items N] [--folder DIR] [--pg-admin URL] [--phases]
//   --items     parts in the file (default 200000)
//   --phases    also load the file once more into an empty catalogue in-process and print where
//               the time goes: reading the CSV, working out the search texts and keys, staging,
//               each step of applying the staged parts, and the commit (one after the other here;
//               the import itself reads the file on a thread of its own while it stages)
//   --phases-only   only that (quicker while tuning one step)
//   --folder    where the files and SQLite databases are made (default: a temporary folder, removed)
//   --pg-admin  also measure on PostgreSQL: a database is made on this server and dropped again
#include "server/admin.h"
#include "server/seed/partgenerator.h"
#include "server/services/services.h"
#include "server/stockcsv.h"
#include "server/store/query.h"
#include "server/store/stockload.h"
#include "server/store/stocksearch.h"
#include "server/store/store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ProcessCpuS() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0, cpu = 0;
};

Timing Time(const std::function<void()>& work) {
    double cpu = ProcessCpuS();
    auto start = Clock::now();
    work();
    return {std::chrono::duration<double>(Clock::now() - start).count(), ProcessCpuS() - cpu};
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::string Shell(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

void WriteFiles(int items, const std::string& full, const std::string& update,
                std::vector<std::string>& probes) {
    std::ofstream out(full, std::ios::binary);
    out << "code;name;other_name;brand;model;producer_code;finish_code;oem_refs;oem_no;unit;main_group;tax_"
           "rate;"
           "list_price;quantity1;status1;quantity2;status2;campaign_price\n";
    std::ofstream up(update, std::ios::binary);
    up << "code;list_price\n";
    const int updates = std::min(items, 100000), step = std::max(1, items / updates);
    int written = 0;
    for (int i = 0; i < items; ++i) {
        GeneratedPart p = GeneratePart(i);
        const StockItemRecord& it = p.item;
        std::string refs;
        for (const std::string* o : {&it.oem1, &it.oem2, &it.oem3, &it.oem4}) {
            if (!o->empty()) {
                refs += (refs.empty() ? "" : "|") + *o;
            }
        }
        out << Quote(it.code) << ';' << Quote(it.name) << ';' << Quote(it.otherName) << ';' << Quote(it.brand)
            << ';' << Quote(it.model) << ';' << Quote(it.producerCode) << ';' << Quote(it.finishCode) << ';'
            << Quote(refs) << ';' << Quote(it.oemNo) << ';' << it.unit << ';' << Quote(it.mainGroup) << ';'
            << it.taxRate << ';' << it.listPrice << ';' << p.quantity1 << ';' << p.status1 << ';'
            << p.quantity2 << ';' << p.status2 << ';'
            << (p.campaignPrice > 0 ? std::to_string(p.campaignPrice) : "") << '\n';
        if (i % step == 0 && written < updates) {
            up << Quote(it.code) << ';' << it.listPrice * 1.05 << '\n';
            ++written;
        }
        if (i == items / 2) {
            probes = {it.code, it.oem1.empty() ? it.oemNo : it.oem1, it.name.substr(0, it.name.find(' '))};
        }
    }
}

int Admin(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = RunAdmin(args, out, err);
    if (status != 0) {
        std::fprintf(stderr, "admin failed: %s\n", err.str().c_str());
        std::exit(1);
    }
    return status;
}

struct Latency {
    double p50 = 0, p99 = 0;
    size_t calls = 0;
};

Latency Summarise(std::vector<double> ms) {
    Latency l;
    if (ms.empty()) {
        return l;
    }
    std::sort(ms.begin(), ms.end());
    l.p50 = ms[ms.size() / 2];
    l.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    l.calls = ms.size();
    return l;
}

// Searches for each probe in turn from a connection of its own until `done`.
Latency Searching(const std::string& db, const std::vector<std::string>& probes,
                  const std::atomic<bool>& done, size_t atLeast) {
    auto store = OpenStore(db);
    std::vector<double> ms;
    for (size_t i = 0; !done || ms.size() < atLeast; ++i) {
        Store::Lease lease = store->Acquire();
        StockSearchSql s = BuildStockSearch(store->GetDialect(), probes[i % probes.size()], 100);
        auto start = Clock::now();
        QueryInt(lease.Session(), "SELECT COUNT(*) FROM (" + s.sql + ") AS hits", s.params);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Summarise(ms);
}

void Measure(const std::string& label, const std::string& db, const std::string& full,
             const std::string& update, const std::vector<std::string>& probes, const Timing& bare,
             const char* bareName) {
    OpenStore(db); // the schema, so that the import times the import only
    Timing load = Time([&] { Admin({"--db", db, "import-stock", "--full", full}); });
    std::atomic<bool> idle{true};
    Latency quiet = Searching(db, probes, idle, 60);
    std::atomic<bool> done{false};
    Latency busy;
    std::thread searcher([&] { busy = Searching(db, probes, done, 30); });
    Timing change = Time([&] { Admin({"--db", db, "import-stock", update}); });
    done = true;
    searcher.join();
    std::printf("%-10s %-22s %8.2f s  (cpu %6.2f s)\n", label.c_str(), bareName, bare.wall, bare.cpu);
    std::printf("%-10s %-22s %8.2f s  (cpu %6.2f s)  %.1fx the bare load\n", label.c_str(), "full import",
                load.wall, load.cpu, load.wall / bare.wall);
    std::printf("%-10s %-22s %8.2f s  (cpu %6.2f s)\n", label.c_str(), "update (prices)", change.wall,
                change.cpu);
    std::printf("%-10s %-22s p50 %6.2f ms  p99 %6.2f ms  (%zu searches; idle: p50 %.2f p99 %.2f ms)\n",
                label.c_str(), "search during update", busy.p50, busy.p99, busy.calls, quiet.p50, quiet.p99);
}

// The full load once more, in-process, timed per phase (wall clock and processor time).
void Phases(const std::string& label, const std::string& db, const std::string& full) {
    auto store = OpenStore(db);
    std::ifstream in(full, std::ios::binary);
    StockCsv csv(in, StockLoader::Mode::Full);
    struct Phase {
        std::string name;
        Timing t;
    };
    std::vector<Phase> phases{
        {"read and convert the CSV", {}}, {"search text and keys", {}}, {"stage (insert or COPY)", {}}};
    auto mark = Clock::now();
    double markCpu = ProcessCpuS();
    auto lap = [&] {
        auto now = Clock::now();
        double cpu = ProcessCpuS();
        Timing t{std::chrono::duration<double>(now - mark).count(), cpu - markCpu};
        mark = now;
        markCpu = cpu;
        return t;
    };
    auto add = [](Timing& sum, const Timing& t) {
        sum.wall += t.wall;
        sum.cpu += t.cpu;
    };
    Timing total = Time([&] {
        store->WriteBulk([&](soci::session& sql) {
            StockLoader loader(*store, sql, StockLoader::Mode::Full);
            phases.push_back({"staging table", lap()});
            StockLoadRow row;
            std::string problem;
            for (;;) {
                bool more = csv.Next(row, problem);
                add(phases[0].t, lap());
                if (!more) {
                    break;
                }
                PrepareSearch(row);
                add(phases[1].t, lap());
                loader.Add(row);
                add(phases[2].t, lap());
            }
            std::string current;
            loader.Apply(false, [&](const std::string& step) {
                phases.push_back(
                    {current.empty() ? "end of staging (PostgreSQL: the COPY)" : current, lap()});
                current = step;
            });
            phases.push_back({current, lap()});
        });
        phases.push_back({"commit", lap()});
    });
    std::printf("%-10s phases of a full import: %.2f s (cpu %.2f s)\n", label.c_str(), total.wall, total.cpu);
    for (const Phase& p : phases) {
        std::printf("%-10s   %-40s %7.2f s  (cpu %6.2f s)\n", label.c_str(), p.name.c_str(), p.t.wall,
                    p.t.cpu);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure shows as soon as it is measured
    int items = 200000;
    std::string folderArg, pgAdmin;
    bool phases = false, phasesOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--phases" || name == "--phases-only") {
            phases = true;
            phasesOnly = name == "--phases-only";
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        if (name == "--items") {
            items = std::atoi(argv[i + 1]);
        } else if (name == "--folder") {
            folderArg = argv[i + 1];
        } else if (name == "--pg-admin") {
            pgAdmin = argv[i + 1];
        }
        ++i;
    }
    fs::path folder = folderArg.empty()
                          ? fs::temp_directory_path() / ("zubra-import-bench-" + std::to_string(getpid()))
                          : fs::path(folderArg);
    fs::create_directories(folder);
    std::string full = (folder / "parts.csv").string(), update = (folder / "prices.csv").string();
    std::vector<std::string> probes;
    WriteFiles(items, full, update, probes);
    double loadavg[1] = {0};
    getloadavg(loadavg, 1);
    std::printf("import of %d parts (%.1f MiB file); load average %.2f\n", items,
                static_cast<double>(fs::file_size(full)) / (1024 * 1024), loadavg[0]);

    std::string bareDb = (folder / "bare.db").string();
    fs::remove(bareDb);
    Timing bare = Time([&] {
        std::string cmd = "sqlite3 " + Shell(bareDb) + " -cmd '.mode csv' -cmd '.separator ;' " +
                          Shell(".import " + full + " parts") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "sqlite3 .import failed (is the sqlite3 shell installed?)\n");
        }
    });
    // The shell runs in a child: its processor time is the wall time here.
    bare.cpu = bare.wall;
    std::string db = "sqlite:" + (folder / "import.db").string();
    fs::remove(folder / "import.db");
    if (!phasesOnly) {
        Measure("SQLite", db, full, update, probes, bare, "sqlite3 .import");
    }
    if (phases) {
        fs::remove(folder / "phases.db");
        Phases("SQLite", "sqlite:" + (folder / "phases.db").string(), full);
    }

    if (!pgAdmin.empty()) {
        std::string name = "zubra_import_bench_" + std::to_string(getpid());
        std::string psql = "psql -q " + Shell(pgAdmin) + " -c ";
        if (std::system((psql + Shell("CREATE DATABASE " + name)).c_str()) == 0) {
            std::string url = pgAdmin.substr(0, pgAdmin.rfind('/') + 1) + name;
            Timing copy = Time([&] {
                std::string cmd =
                    "psql -q " + Shell(url) + " -c 'CREATE TABLE bare_parts (" +
                    "code text, name text, other_name text, brand text, model text, producer_code "
                    "text, finish_code text, oem_refs text, oem_no text, unit text, main_group text, "
                    "tax_rate text, list_price text, quantity1 text, status1 text, quantity2 text, "
                    "status2 text, campaign_price text)' -c " +
                    Shell("\\copy bare_parts FROM '" + full +
                          "' WITH (FORMAT csv, DELIMITER ';', HEADER true)") +
                    " >/dev/null";
                if (std::system(cmd.c_str()) != 0) {
                    std::fprintf(stderr, "psql \\copy failed\n");
                }
            });
            copy.cpu = copy.wall;
            if (!phasesOnly) {
                Measure("PostgreSQL", url, full, update, probes, copy, "psql \\copy");
            }
            if (phases && std::system((psql + Shell("CREATE DATABASE " + name + "_phases")).c_str()) == 0) {
                Phases("PostgreSQL", url + "_phases", full);
                if (std::system((psql + Shell("DROP DATABASE " + name + "_phases WITH (FORCE)")).c_str()) !=
                    0) {
                    std::fprintf(stderr, "could not drop the database %s_phases\n", name.c_str());
                }
            }
            if (std::system((psql + Shell("DROP DATABASE " + name + " WITH (FORCE)")).c_str()) != 0) {
                std::fprintf(stderr, "could not drop the database %s\n", name.c_str());
            }
        }
    }
    if (folderArg.empty()) {
        fs::remove_all(folder);
    }
    return 0;
}
