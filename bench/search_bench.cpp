// StokAraGetir on the demo catalogue and on a generated large one: median and 99th percentile
// per call for code, OEM number and name searches, measured three ways in one run:
//   service  the handler called in-process (store, search, prices, packet);
//   proxy    through the client proxy, HTTP/JSON and the server's dispatch on loopback;
//   bare     the same SQL statement run by the database's own shell: sqlite3 with ".timer on",
//            psql with "\timing on" (psql's figure includes its loopback round trip).
// Wall-clock figures, and processor time ("cpu") for the in-process and SQLite bare runs, which
// stays meaningful on a machine busy with other work. The sqlite3 timer has millisecond resolution.
// Usage: search_bench [--items N] [--calls K] [--folder DIR] [--pg URL] [--pg-only]
//   --items   parts of the large catalogue (default 200000)
//   --calls   calls per kind of search (default 200)
//   --folder  where the SQLite databases are made and kept (default: a temporary folder, removed)
//   --pg      also measure on this PostgreSQL database (seeded with the large catalogue when empty)
//   --pg-only skip the SQLite catalogues
#include "common/dates.h"
#include "remote/authorization.h"
#include "server/services/context.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"

#ifdef ZUBRA_BENCH_PROXY
#include "remote/servermethods.h"
#include "tests/server/inprocessserver.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
    double median = 0, p99 = 0;
};

// The processor time of the calling thread: under a loaded machine it shows what a call costs
// apart from waiting for a processor.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

Figures Summarise(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) {
        return f;
    }
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(static_cast<double>(ms.size()) * 0.99))];
    return f;
}

std::string Today() {
    return LocalDateTimeText().substr(0, 10);
}

// Texts of one kind taken from the catalogue itself, spread over it.
std::vector<std::string> Texts(Store& store, const std::string& column, int count) {
    auto lease = store.Acquire();
    std::int64_t parts = QueryInt(lease.Session(), "SELECT COUNT(*) FROM stock_items", Params());
    std::int64_t step = std::max<std::int64_t>(1, parts / count);
    auto p = QueryPacket(lease.Session(),
                         "SELECT " + column + " FROM stock_items WHERE id % :step = 0 AND " + column +
                             " <> '' ORDER BY id LIMIT :n",
                         Params().Add("step", step).Add("n", count), {{"text", FieldType::String}});
    std::vector<std::string> texts;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        texts.push_back(p->AsString(r, 0));
    }
    return texts;
}

std::vector<std::string> NameTexts(int count) {
    static const char* const names[] = {
        "FREN BALATASI", "YAG FILTRESI CLIO", "AMORTISOR ARKA",   "DEBRIYAJ SETI",  "TRIGER SETI",
        "SU HORTUMU",    "ROTIL SOL",         "HAVA FILTRESI",    "DEVIRDAIM",      "BUJI",
        "SALINCAK SAG",  "DISKI ON GOLF",     "TEKER RULMANI ON", "ENJEKTOR",       "SILECEK",
        "MOTOR KULAGI",  "RADYATOR",          "AKS KORUGU",       "POLEN FILTRESI", "MARS MOTORU",
    };
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back(names[i % (sizeof names / sizeof names[0])]);
    }
    return texts;
}

// Wall-clock milliseconds per call, and (into `cpu`) the calling thread's processor time.
std::vector<double> Time(const std::vector<std::string>& texts,
                         const std::function<void(const std::string&)>& call,
                         std::vector<double>* cpu = nullptr) {
    for (size_t i = 0; i < std::min<size_t>(10, texts.size()); ++i) {
        call(texts[i]); // warm the caches
    }
    std::vector<double> ms;
    for (const std::string& t : texts) {
        double cpuStart = ThreadCpuMs();
        auto start = Clock::now();
        call(t);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (cpu != nullptr) {
            cpu->push_back(ThreadCpuMs() - cpuStart);
        }
    }
    return ms;
}

// Runs a shell command and hands each line of its output to `line`.
void EachOutputLine(const std::string& command, const std::function<void(const char*)>& line) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        std::perror("popen");
        return;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line(buffer);
    }
    pclose(pipe);
}

// The statements run bare by the sqlite3 shell; its "Run Time: real S" lines are the figures.
std::vector<double> TimeBare(const std::string& file, const std::vector<std::string>& texts, int cap,
                             const std::string& folder, std::vector<double>& cpu) {
    std::string script = folder + "/bare.sql";
    {
        std::ofstream out(script);
        out << ".output /dev/null\n";
        // The same memory map and page cache as the server's sessions.
        out << "PRAGMA mmap_size=1073741824;\nPRAGMA cache_size=-8192;\n";
        for (size_t i = 0; i < std::min<size_t>(10, texts.size()); ++i) {
            StockQuery q = StokAraGetirQuery(Dialect::Sqlite, texts[i], cap, Today());
            out << q.params.Inline(q.sql) << ";\n";
        }
        out << ".timer on\n";
        for (const std::string& t : texts) {
            StockQuery q = StokAraGetirQuery(Dialect::Sqlite, t, cap, Today());
            out << q.params.Inline(q.sql) << ";\n";
        }
    }
    std::vector<double> ms;
    EachOutputLine("sqlite3 '" + file + "' < '" + script + "' 2>&1", [&](const char* line) {
        double real = 0, user = 0, sys = 0;
        if (std::sscanf(line, "Run Time: real %lf user %lf sys %lf", &real, &user, &sys) == 3) {
            ms.push_back(real * 1000);
            cpu.push_back((user + sys) * 1000);
        }
    });
    return ms;
}

// The statements run bare by psql; its "Time: N ms" lines are the figures.
std::vector<double> TimeBarePsql(const std::string& url, const std::vector<std::string>& texts, int cap,
                                 const std::string& folder, const std::string& kind) {
    std::string script = folder + "/bare-pg-" + kind + ".sql"; // kept for a look with EXPLAIN
    {
        std::ofstream out(script);
        out << "\\o /dev/null\n";
        out << "SET max_parallel_workers_per_gather = 0;\n"; // as the server's sessions do
        for (size_t i = 0; i < std::min<size_t>(10, texts.size()); ++i) {
            StockQuery q = StokAraGetirQuery(Dialect::Postgresql, texts[i], cap, Today());
            out << q.params.Inline(q.sql) << ";\n";
        }
        out << "\\timing on\n";
        for (const std::string& t : texts) {
            StockQuery q = StokAraGetirQuery(Dialect::Postgresql, t, cap, Today());
            out << q.params.Inline(q.sql) << ";\n";
        }
    }
    std::vector<double> ms;
    EachOutputLine("psql -X -q '" + url + "' -f '" + script + "' 2>&1", [&](const char* line) {
        double time = 0;
        if (std::sscanf(line, "Time: %lf ms", &time) == 1) {
            ms.push_back(time);
        } else if (std::strstr(line, "ERROR") != nullptr) {
            std::fputs(line, stderr);
        }
    });
    return ms;
}

void Report(const std::string& catalogue, const std::string& kind, const std::string& way, const Figures& f,
            const Figures* bare) {
    std::printf("%-18s %-5s %-9s median %8.2f ms   p99 %8.2f ms", catalogue.c_str(), kind.c_str(),
                way.c_str(), f.median, f.p99);
    if (bare != nullptr && bare->p99 > 0) {
        std::printf("   p99 / bare p99 %5.2f", f.p99 / bare->p99);
    }
    std::printf("\n");
}

// `db` is the store's address; `dbFile` the SQLite file for the bare runs, empty for PostgreSQL.
void Measure(const std::string& catalogue, const std::string& db, const std::string& dbFile, int calls,
             const std::string& folder) {
    auto store = OpenStore(db);
    ServiceConfig config;
    auto registry = std::make_shared<Registry>();
    RegisterServices(*registry, store, config);
    auto login = std::make_shared<TSonucBilgisi>();
    login->SetBILGISAYARID("DEMO-BAYI3");
    // The session of a login as the dialog makes it; every call below carries it.
    CallContext session;
    {
        CallContext call;
        call.authorization = BasicAuthorization("BAYI3", "1234");
        auto record =
            std::get<ObjectPtr>((*registry->Find("BuyukGetir"))({std::string("DEMO-BAYI3")}, call)[0]);
        login->Kopyala(*std::dynamic_pointer_cast<TSonucBilgisi>(record));
        login->SetBILGISAYARID("DEMO-BAYI3");
        session.authorization = BearerAuthorization(call.newSession);
    }
    struct Kind {
        std::string name;
        std::vector<std::string> texts;
    };
    std::vector<Kind> kinds = {{"code", Texts(*store, "code", calls)},
                               {"OEM", Texts(*store, "oem1", calls)},
                               {"name", NameTexts(calls)}};
    const Handler& search = *registry->Find("StokAraGetir");
    size_t rows = 0;
#ifdef ZUBRA_BENCH_PROXY
    InProcessServer server(registry, HttpServerOptions{}, 4);
    auto connection = server.NewConnection();
    connection->Open();
    connection->Session()->Set(ParseBearerAuthorization(session.authorization));
    TServerMethods1Client client(connection.get());
#endif
    for (const Kind& kind : kinds) {
        std::vector<double> bareCpuMs, serviceCpuMs;
        Figures bare =
            Summarise(dbFile.empty() ? TimeBarePsql(db, kind.texts, config.searchRowCap, folder, kind.name)
                                     : TimeBare(dbFile, kind.texts, config.searchRowCap, folder, bareCpuMs));
        Figures bareCpu = Summarise(bareCpuMs);
        Figures service = Summarise(Time(
            kind.texts,
            [&](const std::string& t) {
                auto copy = std::make_shared<TSonucBilgisi>();
                copy->Kopyala(*login);
                rows += std::get<PacketPtr>(search({t, ObjectPtr(copy)}, session)[0])->RowCount();
            },
            &serviceCpuMs));
        Report(catalogue, kind.name, "service", service, &bare);
        Report(catalogue, kind.name, "svc cpu", Summarise(serviceCpuMs), &bareCpu);
#ifdef ZUBRA_BENCH_PROXY
        Figures proxy =
            Summarise(Time(kind.texts, [&](const std::string& t) { client.StokAraGetir(t, *login); }));
        Report(catalogue, kind.name, "proxy", proxy, &bare);
#endif
        Report(catalogue, kind.name, "bare", bare, nullptr);
        if (!bareCpuMs.empty()) {
            Report(catalogue, kind.name, "bare cpu", bareCpu, nullptr);
        }
    }
    std::printf("%-18s (%zu rows answered in the service runs)\n", catalogue.c_str(), rows);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure shows as soon as it is measured
    int items = 200000, calls = 200;
    std::string folder, pg;
    bool pgOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--pg-only") {
            pgOnly = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        if (name == "--pg") {
            pg = argv[++i];
        } else if (name == "--items") {
            items = std::atoi(argv[++i]);
        } else if (name == "--calls") {
            calls = std::atoi(argv[++i]);
        } else if (name == "--folder") {
            folder = argv[++i];
        }
    }
    bool temporary = folder.empty();
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "zubra-search-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = pattern;
    }
    fs::create_directories(folder);
    std::string demo = folder + "/demo.db";
    std::string large = folder + "/bench-" + std::to_string(items) + ".db";
    struct Catalogue {
        std::string label, file, seed;
        int items;
    };
    const Catalogue catalogues[] = {{"demo (2,400)", demo, "demo", 0},
                                    {"bench (" + std::to_string(items) + ")", large, "bench", items}};
    for (const Catalogue& c : catalogues) {
        if (pgOnly) {
            break;
        }
        if (!fs::exists(c.file)) {
            auto start = Clock::now();
            auto store = OpenStore("sqlite:" + c.file);
            Seed(*store, c.seed, c.items);
            std::printf("%-18s seeded in %.1f s\n", c.label.c_str(),
                        std::chrono::duration<double>(Clock::now() - start).count());
        }
        Measure(c.label, "sqlite:" + c.file, c.file, calls, folder);
    }
    if (!pg.empty()) {
        std::string label = "pg (" + std::to_string(items) + ")";
        auto start = Clock::now();
        {
            auto store = OpenStore(pg);
            Seed(*store, "bench", items); // leaves a database that holds anything as it is
        }
        std::printf("%-18s ready in %.1f s\n", label.c_str(),
                    std::chrono::duration<double>(Clock::now() - start).count());
        Measure(label, pg, "", calls, folder);
    }
    if (temporary) {
        fs::remove_all(folder);
    }
    return 0;
}
