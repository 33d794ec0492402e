// The exchange road with a large statement: a generated file of account movements (Turkish
// numbers and dates, as an ERP writes them) imported through `admin import statement` into a
// database that knows the accounts, beside the bare load of the same file: sqlite3's own
// ".import" into a plain table (and psql's "\copy" on PostgreSQL), which checks nothing. Then
// the same file again (every row known, nothing changed) as a nightly full file would come.
// Prints wall-clock figures and their ratio; asserts nothing.
// Usage: exchange_bench [--rows N] [--accounts N] [--folder DIR] [--pg-admin URL]
//   --rows      movements in the file (default 1000000)
//   --accounts  dealers they belong to (default 2000)
//   --folder    where the file and databases are made (default: a temporary folder, removed)
//   --pg-admin  also measure on PostgreSQL: a database is made on this server and dropped again
//   --phases    also import the file once more and print the time of each step
#include "server/admin.h"
#include "server/exchange/importroad.h"
#include "server/services/services.h"
#include "server/store/store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Shell(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WriteFiles(int rows, int accounts, const std::string& accountsFile, const std::string& statementFile) {
    std::ofstream a(accountsFile);
    a << "code;name;city\n";
    for (int i = 1; i <= accounts; ++i) {
        a << "120." << 100000 + i << ";BAYİ " << i << " OTOMOTİV;İSTANBUL\n";
    }
    std::ofstream s(statementFile);
    s << "account_code;kind;document_no;date;due_date;debit;credit;currency;note\n";
    char amount[32], line[256];
    for (int r = 0; r < rows; ++r) {
        const int account = 1 + r % accounts;
        const int day = 1 + (r / accounts) % 28, month = 1 + (r / accounts / 28) % 12;
        const long long cents = 1000 + (static_cast<long long>(r) * 7919) % 2500000;
        std::snprintf(amount, sizeof amount, "%lld,%02lld", cents / 100, cents % 100);
        // Two invoices (debits) to a collection (credit).
        const bool invoice = r % 3 != 0;
        std::snprintf(line, sizeof line, "120.%d;%s;%s%08d;%02d.%02d.2026;%02d.%02d.2026;%s;%s;TL;%s\n",
                      100000 + account, invoice ? "Satış Faturası" : "Tahsilat", invoice ? "F" : "T", r, day,
                      month, day, month % 12 + 1, invoice ? amount : "", invoice ? "" : amount,
                      invoice ? "" : "Havale");
        s << line;
    }
}

bool phases = false;

void Measure(const std::string& label, const std::string& db, const std::string& accountsFile,
             const std::string& statementFile, double bare, const std::string& bareName) {
    std::ostringstream out, err;
    if (RunAdmin({"--db", db, "import", "accounts", accountsFile}, out, err) != 0) {
        std::fprintf(stderr, "%s: accounts: %s\n", label.c_str(), err.str().c_str());
        return;
    }
    int status = 0;
    double first = Seconds([&] {
        status = RunAdmin({"--db", db, "import", "statement", statementFile}, out, err);
    });
    if (status != 0) {
        std::fprintf(stderr, "%s: statement: %s\n", label.c_str(), err.str().substr(0, 2000).c_str());
        return;
    }
    if (phases) {
        // Once more into an empty statement, printing each step's time: on SQLite a fresh copy of
        // the accounts; on PostgreSQL the same database with its movements emptied.
        std::shared_ptr<Store> store;
        if (db.rfind("sqlite:", 0) == 0) {
            std::ostringstream o2, e2;
            const std::string phaseDb = db + "-phases";
            RunAdmin({"--db", phaseDb, "import", "accounts", accountsFile}, o2, e2);
            store = OpenStore(phaseDb);
        } else {
            store = OpenStore(db);
            store->Write([](soci::session& sql) { sql << "TRUNCATE account_movements"; });
        }
        ImportOptions options;
        auto start = std::chrono::steady_clock::now(), last = start;
        std::string step;
        options.progress = [&](const std::string& text) {
            std::string name = text.substr(text.find(';') == std::string::npos ? 0 : text.find(';') + 2);
            if (text.find(';') == std::string::npos) {
                name = "reading and staging";
            }
            if (name != step) {
                auto now = std::chrono::steady_clock::now();
                if (!step.empty()) {
                    std::printf("           %-40s %7.2f s\n", step.c_str(),
                                std::chrono::duration<double>(now - last).count());
                }
                step = name;
                last = now;
            }
        };
        std::ifstream in(statementFile, std::ios::binary);
        RunImport(*store, "statement", in, options);
        auto now = std::chrono::steady_clock::now();
        std::printf("           %-40s %7.2f s (and the commit)\n", step.c_str(),
                    std::chrono::duration<double>(now - last).count());
    }
    double again = Seconds([&] {
        RunAdmin({"--db", db, "import", "--full", "statement", statementFile}, out, err);
    });
    std::printf("%-10s statement into an empty table %7.1f s (%.1fx %s %.1f s); the same file again, --full "
                "%7.1f s\n",
                label.c_str(), first, first / bare, bareName.c_str(), bare, again);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        std::printf("           %s\n", line.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    int rows = 1000000, accounts = 2000;
    std::string folderArg, pgAdmin;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--phases") {
            phases = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        ++i;
        if (a == "--rows") {
            rows = std::atoi(argv[i]);
        } else if (a == "--accounts") {
            accounts = std::atoi(argv[i]);
        } else if (a == "--folder") {
            folderArg = argv[i];
        } else if (a == "--pg-admin") {
            pgAdmin = argv[i];
        }
    }
    const bool temporary = folderArg.empty();
    fs::path folder = temporary
                          ? fs::temp_directory_path() / ("zubra-exchange-bench-" + std::to_string(getpid()))
                          : fs::path(folderArg);
    fs::create_directories(folder);
    const std::string accountsFile = (folder / "accounts.csv").string();
    const std::string statementFile = (folder / "statement.csv").string();
    WriteFiles(rows, accounts, accountsFile, statementFile);
    double loadavg[1] = {0};
    getloadavg(loadavg, 1);
    std::printf("statement of %d movements on %d accounts (%.1f MiB file); load average %.2f\n", rows,
                accounts, static_cast<double>(fs::file_size(statementFile)) / (1024 * 1024), loadavg[0]);

    const std::string bareDb = (folder / "bare.db").string();
    fs::remove(bareDb);
    double bare = Seconds([&] {
        std::string cmd = "sqlite3 " + Shell(bareDb) + " -cmd '.mode csv' -cmd '.separator ;' " +
                          Shell(".import " + statementFile + " movements") + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "sqlite3 .import failed (is the sqlite3 shell installed?)\n");
        }
    });
    fs::remove(folder / "road.db");
    Measure("SQLite", "sqlite:" + (folder / "road.db").string(), accountsFile, statementFile, bare,
            "sqlite3 .import");

    if (!pgAdmin.empty()) {
        const std::string name = "zubra_exchange_bench_" + std::to_string(getpid());
        const std::string psql = "psql -q " + Shell(pgAdmin) + " -c ";
        if (std::system((psql + Shell("CREATE DATABASE " + name)).c_str()) == 0) {
            const std::string url = pgAdmin.substr(0, pgAdmin.rfind('/') + 1) + name;
            double copy = Seconds([&] {
                std::string cmd =
                    "psql -q " + Shell(url) +
                    " -c 'CREATE TABLE bare_movements (account_code text, kind text, document_no "
                    "text, date text, due_date text, debit text, credit text, currency text, note "
                    "text)' -c " +
                    Shell("\\copy bare_movements FROM '" + statementFile +
                          "' WITH (FORMAT csv, DELIMITER ';', HEADER true)") +
                    " >/dev/null";
                if (std::system(cmd.c_str()) != 0) {
                    std::fprintf(stderr, "psql \\copy failed\n");
                }
            });
            Measure("PostgreSQL", url, accountsFile, statementFile, copy, "psql \\copy");
            if (std::system((psql + Shell("DROP DATABASE " + name + " WITH (FORCE)")).c_str()) != 0) {
                std::fprintf(stderr, "could not drop %s\n", name.c_str());
            }
        }
    }
    if (temporary) {
        fs::remove_all(folder);
    }
    return 0;
}
