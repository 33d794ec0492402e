#include "server/ops/backup.h"

#include "server/store/store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>

namespace {

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

// Returns an owning handle with a 10-second busy timeout, or null with `problem` set. SQLite can
// hand back a handle even when opening fails, so `db` owns it in every case. The error text is
// copied into `problem` before that handle is closed on return.
Db OpenDb(const std::string& path, int flags, std::string& problem) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        problem = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

// Runs SQL that returns no rows. On failure it takes SQLite's own message if there is one, else
// the connection's last error, and frees that message either way.
bool Exec(sqlite3* db, const char* sql, std::string& problem) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        problem = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }
    return true;
}

} // namespace

int BackupCommand(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Exactly one non-empty argument is required; anything else is a usage error with exit code 2.
    if (args.size() != 1 || args[0].empty()) {
        err << "backup needs the FILE to write\n";
        return 2;
    }
    const std::string& file = args[0];
    // On PostgreSQL there is no file to copy, so the command only prints the pg_dump and
    // pg_restore lines naming FILE and returns 1.
    if (store.GetDialect() == Dialect::Postgresql) {
        err << "backup: the database is PostgreSQL; this command copies SQLite files only and makes no "
               "file.\nMake the backup with PostgreSQL's own tool, for example:\n"
            << "  pg_dump --format=custom --file='" << file << "' '<the db URL of the configuration>'\n"
            << "and restore it with pg_restore --clean --dbname=URL '" << file << "'\n";
        return 1;
    }
    std::error_code ec;
    // Refuses to overwrite an existing file, so an earlier backup is never lost to a mistyped
    // name.
    if (std::filesystem::exists(file, ec)) {
        err << "backup: " << file << " exists already; name a new file\n";
        return 1;
    }
    // A leftover .part from an interrupted run is removed first, so the copy starts from an empty
    // file.
    std::string part = file + ".part";
    std::filesystem::remove(part, ec);
    std::string problem;
    // The target is opened only once the source opens; either failure leaves its message in
    // `problem`.
    Db source = OpenDb(store.SqlitePath(), SQLITE_OPEN_READWRITE, problem);
    Db target = source ? OpenDb(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, problem) : nullptr;
    if (!source || !target) {
        err << "backup: " << problem << "\n";
        return 1;
    }
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (backup == nullptr) {
        err << "backup: " << sqlite3_errmsg(target.get()) << "\n";
        return 1;
    }
    // All pages in one step: one read transaction, so the copy is one moment of the database
    // (in WAL mode the server's writers go on meanwhile).
    int rc = SQLITE_OK;
    // A step of -1 copies every page at once. While the source is busy or locked it retries every
    // 100 ms, up to 600 times, which is about a minute. Any other result ends the loop:
    // SQLITE_DONE means the copy is complete.
    for (int tries = 0; tries < 600; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The backup object is finished in every case before the result is judged.
    sqlite3_backup_finish(backup);
    // On failure the target is closed before the partial file is deleted.
    if (rc != SQLITE_DONE) {
        err << "backup: " << sqlite3_errstr(rc) << "\n";
        target.reset();
        std::filesystem::remove(part, ec);
        return 1;
    }
    // One file on its own: no write-ahead log beside it.
    if (!Exec(target.get(), "PRAGMA journal_mode = DELETE", problem)) {
        err << "backup: " << problem << "\n";
        return 1;
    }
    // Closing the target before the rename means FILE appears only once all its data has been
    // written.
    target.reset();
    std::filesystem::rename(part, file, ec);
    if (ec) {
        err << "backup: cannot name the copy " << file << ": " << ec.message() << "\n";
        return 1;
    }
    // The size is read after the rename; if reading it fails, `ec` is set and the size printed is
    // not the file's.
    out << "backup written to " << file << " (" << std::filesystem::file_size(file, ec) << " bytes)\n";
    return 0;
}

// Opens FILE read-only, so checking a backup never changes it.
int CheckBackupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0].empty()) {
        err << "check-backup needs the FILE to check\n";
        return 2;
    }
    std::string problem;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(args[0], ec)) {
        err << "check-backup: no file " << args[0] << "\n";
        return 1;
    }
    Db db = OpenDb(args[0], SQLITE_OPEN_READONLY, problem);
    if (!db) {
        err << "check-backup: " << problem << "\n";
        return 1;
    }
    sqlite3_stmt* raw = nullptr;
    std::string verdict;
    // integrity_check returns one row per problem, or a single row "ok". The rows are joined one
    // per line, so only the exact text "ok\n" passes.
    if (sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &raw, nullptr) == SQLITE_OK) {
        while (sqlite3_step(raw) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(raw, 0);
            verdict += std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "") + "\n";
        }
    } else {
        verdict = std::string(sqlite3_errmsg(db.get())) + "\n";
    }
    sqlite3_finalize(raw);
    if (verdict != "ok\n") {
        err << "check-backup: " << args[0] << " is damaged or no database:\n" << verdict;
        return 1;
    }
    out << "integrity ok\n";
    std::vector<std::string> tables;
    // Lists user tables by name. SQLite's internal sqlite_ tables and virtual tables are left out,
    // since neither is meant to be counted here.
    if (sqlite3_prepare_v2(
            db.get(),
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND "
            "sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name",
            -1, &raw, nullptr) == SQLITE_OK) {
        while (sqlite3_step(raw) == SQLITE_ROW) {
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
        }
    }
    sqlite3_finalize(raw);
    if (tables.empty()) {
        err << "check-backup: " << args[0] << " holds no tables\n";
        return 1;
    }
    for (const std::string& table : tables) {
        // Quotes the name as an SQL identifier by doubling each double quote. For example, a"b
        // becomes "a""b" once the closing quote is added below.
        std::string quoted = "\"";
        for (char c : table) {
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        std::string sql = "SELECT COUNT(*) FROM " + quoted + "\"";
        // Stays -1 in the output when a table's count cannot be read; this does not change the
        // exit code.
        long long rows = -1;
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) == SQLITE_OK &&
            sqlite3_step(raw) == SQLITE_ROW) {
            rows = sqlite3_column_int64(raw, 0);
        }
        sqlite3_finalize(raw);
        out << table << "\t" << rows << "\n";
    }
    return 0;
}
