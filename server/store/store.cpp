#include "server/store/store.h"

#include "common/dates.h"
#include "common/error.h"
#include "server/store/migrations.h"
#include "server/store/rawhandles.h"
#include "server/store/searchtext.h"
#include "server/store/sqlitestatement.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// How long a SQLite writer waits for another writer before giving up.
constexpr int kBusyTimeoutMs = 10000;
// Memory map and page cache of each SQLite session.
constexpr long long kMmapBytes = 1LL << 30;
constexpr int kCacheKiB = 8192;

// The SQLite connection parameter value, quoted when it holds blanks.
std::string SqliteConnectString(const std::string& path) {
    std::string db = path;
    if (db.find_first_of(" \t\"") != std::string::npos) {
        std::string quoted = "\"";
        for (char c : db) {
            if (c == '"') {
                quoted += '\\';
            }
            quoted += c;
        }
        db = quoted + "\"";
    }
    return "db=" + db + " timeout=" + std::to_string(kBusyTimeoutMs / 1000);
}

// "?" placeholders as PostgreSQL's "$1", "$2"... (the program's own SQL has no "?" in literals).
std::string NumberedPlaceholders(std::string_view sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            out += "$" + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// A postgresql:// address as libpq keyword=value pairs (SOCI reads its own options out of the
// connection text, which a URI does not survive).
std::string PostgresConnectString(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (options == nullptr) {
        std::string text = error != nullptr ? error : "malformed address";
        PQfreemem(error);
        throw Error("cannot read the PostgreSQL address: " + text);
    }
    std::string out;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val == nullptr || *o->val == '\0') {
            continue;
        }
        out += std::string(out.empty() ? "" : " ") + o->keyword + "='";
        for (const char* c = o->val; *c != '\0'; ++c) {
            if (*c == '\'' || *c == '\\') {
                out += '\\';
            }
            out += *c;
        }
        out += "'";
    }
    PQconninfoFree(options);
    return out;
}

// zubra_fold(text): FoldSearchText in SQL; NULL stays NULL.
void FoldFunction(sqlite_api::sqlite3_context* context, int, sqlite_api::sqlite3_value** args) {
    if (sqlite_api::sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite_api::sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite_api::sqlite3_value_text(args[0]));
    const int size = sqlite_api::sqlite3_value_bytes(args[0]);
    const std::string folded = FoldSearchText(std::string_view(text, static_cast<std::size_t>(size)));
    sqlite_api::sqlite3_result_text(
        context, folded.data(), static_cast<int>(folded.size()),
        reinterpret_cast<sqlite_api::sqlite3_destructor_type>(static_cast<std::intptr_t>(-1)));
}

sqlite_api::sqlite3_destructor_type Transient() {
    return reinterpret_cast<sqlite_api::sqlite3_destructor_type>(static_cast<std::intptr_t>(-1));
}

// A PostgreSQL result that clears itself.
struct PgResult {
    PGresult* r;
    explicit PgResult(PGresult* result) : r(result) {}
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    ~PgResult() { PQclear(r); }
    PGresult* Release() { return std::exchange(r, nullptr); }
};

} // namespace

sqlite_api::sqlite3* SqliteHandle(soci::session& sql) {
    // The backends export no type information, so the name decides before the cast.
    if (sql.get_backend_name() != "sqlite3") {
        throw Error("the session is not an SQLite session");
    }
    return static_cast<soci::sqlite3_session_backend*>(sql.get_backend())->conn_;
}

PGconn* PostgresHandle(soci::session& sql) {
    if (sql.get_backend_name() != "postgresql") {
        throw Error("the session is not a PostgreSQL session");
    }
    return static_cast<soci::postgresql_session_backend*>(sql.get_backend())->conn_;
}

Store::Lease::Lease(Store& store, std::size_t pos)
    : store_(&store), pos_(pos), session_(&store.pool_->at(pos)) {
    ++store.leased_;
}

Store::Lease::Lease(Lease&& other) noexcept
    : store_(other.store_), pos_(other.pos_), session_(other.session_) {
    other.store_ = nullptr;
}

Store::Lease::~Lease() {
    if (store_ != nullptr) {
        --store_->leased_;
        store_->pool_->give_back(pos_);
    }
}

// A SQLite statement, or the name of a PostgreSQL one, and when it was last used.
struct Store::Kept {
    std::string name;
    sqlite_api::sqlite3_stmt* statement = nullptr;
    std::uint64_t lastUse = 0;
};

// The kept statements of one pooled session, by query; used only by the thread that holds its
// lease.
struct Store::StatementCache {
    std::map<std::string, Kept, std::less<>> prepared;
    std::uint64_t uses = 0;
    std::uint64_t named = 0;
    ~StatementCache() {
        for (auto& [query, kept] : prepared) {
            sqlite_api::sqlite3_finalize(kept.statement);
        }
    }
};

Store::Store(Dialect dialect, std::string url, std::string sqlitePath, std::size_t poolSize)
    : dialect_(dialect), url_(std::move(url)), sqlitePath_(std::move(sqlitePath)), poolSize_(poolSize),
      pool_(std::make_unique<soci::connection_pool>(poolSize)) {
    statements_.resize(poolSize);
}

Store::~Store() {
    // Kept statements go before their connections close.
    statements_.clear();
}

std::shared_ptr<Store> Store::Open(const std::string& url, std::size_t poolSize) {
    // SQLite counts every allocation under one process-wide mutex unless told not to; with
    // several I/O threads running small queries that mutex was the most contended lock of the
    // server. Only possible before SQLite's first use, hence once and first.
    static std::once_flag noMemoryStatistics;
    std::call_once(noMemoryStatistics, [] { sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    if (poolSize == 0) {
        poolSize = std::clamp<std::size_t>(2 * std::thread::hardware_concurrency(), 4, 32);
    }
    Dialect dialect;
    std::string path;
    if (url.rfind("sqlite:", 0) == 0) {
        dialect = Dialect::Sqlite;
        path = url.substr(7);
        if (path.rfind("//", 0) == 0) {
            path = path.substr(2);
        }
        if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) {
            throw Error("the SQLite database needs a file path (sqlite:PATH), not \"" + path + "\"");
        }
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) {
            std::filesystem::create_directories(parent, ec);
            if (ec) {
                throw Error("cannot create the folder " + parent.string() + ": " + ec.message());
            }
        }
    } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        dialect = Dialect::Postgresql;
    } else {
        throw Error("unknown database address \"" + url + "\" (use sqlite:PATH or postgresql://...)");
    }

    std::shared_ptr<Store> store(new Store(dialect, url, path, poolSize));
    try {
        for (std::size_t i = 0; i < poolSize; ++i) {
            soci::session& sql = store->pool_->at(i);
            if (dialect == Dialect::Sqlite) {
                sql.open(soci::sqlite3, SqliteConnectString(path));
            } else {
                sql.open(soci::postgresql, PostgresConnectString(url));
            }
            store->ConfigureSession(sql);
        }
    } catch (const soci::soci_error& e) {
        throw Error("cannot open the database " +
                    (dialect == Dialect::Sqlite ? path : std::string("(PostgreSQL)")) + ": " + e.what());
    }
    return store;
}

void Store::ConfigureSession(soci::session& sql) {
    if (dialect_ == Dialect::Sqlite) {
        std::string mode;
        sql << "PRAGMA journal_mode=WAL", soci::into(mode);
        sql << "PRAGMA busy_timeout=" + std::to_string(kBusyTimeoutMs);
        sql << "PRAGMA foreign_keys=ON";
        // FULL: in WAL mode every commit is synced to the disk before it returns, so an order
        // that was acknowledged survives a power cut (NORMAL could lose the last commits).
        sql << "PRAGMA synchronous=FULL";
        // Reads through a memory map (shared by every session, no copy per read) and a larger
        // page cache: the catalogue's search touches many pages of a large file.
        sql << "PRAGMA mmap_size=" + std::to_string(kMmapBytes), soci::into(mode);
        sql << "PRAGMA cache_size=-" + std::to_string(kCacheKiB);
        if (sqlite_api::sqlite3_create_function_v2(SqliteHandle(sql), "zubra_fold", 1,
                                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &FoldFunction,
                                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw Error("cannot register the SQLite function zubra_fold");
        }
    } else {
        sql << "SET client_encoding = 'UTF8'";
        // Notices such as "relation already exists, skipping" of the idempotent migrations
        // are not worth a line on the server's standard error.
        sql << "SET client_min_messages = warning";
        // The server's queries read a few hundred rows through indexes for many callers at once.
        // PostgreSQL's planner would still hand some of them (a search's parts of the trigram
        // index) to parallel workers, whose start costs more than the whole query and takes a
        // core from another caller.
        sql << "SET max_parallel_workers_per_gather = 0";
    }
}

Store::Lease Store::Acquire() {
    Lease lease(*this, pool_->lease());
    if (dialect_ != Dialect::Postgresql) {
        return lease;
    }
    // The database went away since this session was last used (a restart, a fail-over), or an
    // earlier attempt to connect again failed and left the session without a connection: a new
    // connection in its place, with the session's settings and none of the statements kept on
    // the old one. Without this a pooled session would fail every call from then on. When the
    // database is still away, the call's own query fails and says so, and the next lease tries
    // again.
    bool broken = false;
    try {
        broken = PQstatus(PostgresHandle(lease.Session())) == CONNECTION_BAD;
    } catch (const std::exception&) {
        broken = true;
    }
    if (broken) {
        statements_.at(lease.Position()).reset();
        try {
            lease.Session().reconnect();
            ConfigureSession(lease.Session());
        } catch (const std::exception&) {
        }
    }
    return lease;
}

void Store::Begin(soci::session& sql) {
    // SQLite: take the write lock at the start, so that two writers wait for each other
    // (busy time-out) instead of failing when a reader upgrades.
    sql << (dialect_ == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

void Store::WriteOn(soci::session& sql, const std::function<void(soci::session&)>& work) {
    Begin(sql);
    try {
        work(sql);
        sql << "COMMIT";
    } catch (...) {
        try {
            sql << "ROLLBACK";
        } catch (...) {
            // The original error matters more than a failed roll-back.
        }
        throw;
    }
}

void Store::Write(const std::function<void(soci::session&)>& work) {
    Lease lease = Acquire();
    WriteOn(lease.Session(), work);
}

bool Store::TryWrite(const std::function<void(soci::session&)>& work) {
    Lease lease = Acquire();
    soci::session& sql = lease.Session();
    if (dialect_ != Dialect::Sqlite) {
        WriteOn(sql, work);
        return true;
    }
    struct Waiting {
        soci::session& sql;
        ~Waiting() {
            try {
                sql << "PRAGMA busy_timeout=" + std::to_string(kBusyTimeoutMs);
            } catch (...) {
                // The session is given back as it is; the next lease configures it again.
            }
        }
    } restore{sql};
    sql << "PRAGMA busy_timeout=0";
    try {
        WriteOn(sql, work);
        return true;
    } catch (const soci::sqlite3_soci_error& e) {
        const int code = e.result() & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            return false;
        }
        throw;
    }
}

void Store::WriteBulk(const std::function<void(soci::session&)>& work) {
    Lease lease = Acquire();
    soci::session& sql = lease.Session();
    if (dialect_ != Dialect::Sqlite) {
        WriteOn(sql, work);
        return;
    }
    // Outside a transaction only: SQLite ignores the setting inside one.
    sql << "PRAGMA foreign_keys=OFF";
    struct ChecksOn {
        soci::session& sql;
        ~ChecksOn() {
            try {
                sql << "PRAGMA foreign_keys=ON";
            } catch (...) {
                // Not inside a transaction any more, so this does not fail.
            }
        }
    } on{sql};
    WriteOn(sql, work);
}

int Store::LatestSchemaVersion() {
    return Migrations(Dialect::Sqlite).back().version;
}

int Store::SchemaVersion() {
    Lease lease = Acquire();
    soci::session& sql = lease.Session();
    int exists = 0;
    if (dialect_ == Dialect::Sqlite) {
        sql << "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'",
            soci::into(exists);
    } else {
        sql << "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() AND "
               "table_name = 'schema_version'",
            soci::into(exists);
    }
    if (exists == 0) {
        return 0;
    }
    int version = 0;
    sql << "SELECT COALESCE(MAX(version), 0) FROM schema_version", soci::into(version);
    return version;
}

void Store::Migrate() {
    Lease lease = Acquire();
    soci::session& sql = lease.Session();
    for (const Migration& m : Migrations(dialect_)) {
        try {
            WriteOn(sql, [&](soci::session& s) {
                if (dialect_ == Dialect::Postgresql) {
                    // Several servers may start at once on one database.
                    s << "SELECT pg_advisory_xact_lock(7305114)";
                }
                s << "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER PRIMARY KEY, name TEXT NOT "
                     "NULL, "
                     "applied_at TEXT NOT NULL)";
                int current = 0;
                s << "SELECT COALESCE(MAX(version), 0) FROM schema_version", soci::into(current);
                if (current >= m.version) {
                    return;
                }
                for (const std::string& statement : m.statements) {
                    s << statement;
                }
                if (m.code) {
                    m.code(s);
                }
                std::string applied = LocalDateTimeText();
                int version = m.version;
                std::string name = m.name;
                s << "INSERT INTO schema_version (version, name, applied_at) VALUES (:v, :n, :a)",
                    soci::use(version), soci::use(name), soci::use(applied);
            });
        } catch (const soci::soci_error& e) {
            throw Error("cannot bring the database to schema version " + std::to_string(m.version) + ": " +
                        e.what());
        }
    }
}

void Store::ExecRaw(soci::session& sql, std::string_view statement, const std::vector<RawParam>& params) {
    if (dialect_ == Dialect::Sqlite) {
        SqliteStatement st(SqliteHandle(sql), statement);
        int i = 0;
        for (const RawParam& p : params) {
            ++i;
            if (const auto* v = std::get_if<std::int64_t>(&p)) {
                st.Check(sqlite_api::sqlite3_bind_int64(st.Get(), i, *v));
            } else if (const auto* d = std::get_if<double>(&p)) {
                st.Check(sqlite_api::sqlite3_bind_double(st.Get(), i, *d));
            } else if (const auto* s = std::get_if<std::string>(&p)) {
                st.Check(sqlite_api::sqlite3_bind_text(st.Get(), i, s->data(), static_cast<int>(s->size()),
                                                       Transient()));
            } else if (const auto* b = std::get_if<BlobParam>(&p)) {
                st.Check(sqlite_api::sqlite3_bind_blob(st.Get(), i, b->bytes.data(),
                                                       static_cast<int>(b->bytes.size()), Transient()));
            } else {
                st.Check(sqlite_api::sqlite3_bind_null(st.Get(), i));
            }
        }
        int rc;
        while ((rc = sqlite_api::sqlite3_step(st.Get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            throw Error(std::string("database error: ") + sqlite_api::sqlite3_errmsg(SqliteHandle(sql)));
        }
        return;
    }

    // PostgreSQL: text parameters, blobs in binary form.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0);
    std::vector<int> formats(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const RawParam& p = params[i];
        if (const auto* v = std::get_if<std::int64_t>(&p)) {
            texts[i] = std::to_string(*v);
        } else if (const auto* d = std::get_if<double>(&p)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            texts[i] = buf;
        } else if (const auto* s = std::get_if<std::string>(&p)) {
            texts[i] = *s;
        } else if (const auto* b = std::get_if<BlobParam>(&p)) {
            texts[i] = b->bytes;
            formats[i] = 1;
        } else {
            continue; // NULL
        }
        values[i] = texts[i].data();
        lengths[i] = static_cast<int>(texts[i].size());
    }
    std::string text = NumberedPlaceholders(statement);
    PgResult result{PQexecParams(PostgresHandle(sql), text.c_str(), static_cast<int>(params.size()), nullptr,
                                 values.data(), lengths.data(), formats.data(), 0)};
    ExecStatusType status = PQresultStatus(result.r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw Error(std::string("database error: ") + PQresultErrorMessage(result.r));
    }
}

std::optional<std::string> Store::ReadBlob(soci::session& sql, std::string_view query, std::int64_t key) {
    if (dialect_ == Dialect::Sqlite) {
        SqliteStatement st(SqliteHandle(sql), query);
        st.Check(sqlite_api::sqlite3_bind_int64(st.Get(), 1, key));
        int rc = sqlite_api::sqlite3_step(st.Get());
        if (rc == SQLITE_DONE) {
            return std::nullopt;
        }
        if (rc != SQLITE_ROW) {
            throw Error(std::string("database error: ") + sqlite_api::sqlite3_errmsg(SqliteHandle(sql)));
        }
        if (sqlite_api::sqlite3_column_type(st.Get(), 0) == SQLITE_NULL) {
            return std::nullopt;
        }
        const void* data = sqlite_api::sqlite3_column_blob(st.Get(), 0);
        int size = sqlite_api::sqlite3_column_bytes(st.Get(), 0);
        return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }

    std::string text = NumberedPlaceholders(query);
    std::string keyText = std::to_string(key);
    const char* values[] = {keyText.c_str()};
    PgResult result{PQexecParams(PostgresHandle(sql), text.c_str(), 1, nullptr, values, nullptr, nullptr, 1)};
    if (PQresultStatus(result.r) != PGRES_TUPLES_OK) {
        throw Error(std::string("database error: ") + PQresultErrorMessage(result.r));
    }
    if (PQntuples(result.r) == 0 || PQgetisnull(result.r, 0, 0)) {
        return std::nullopt;
    }
    return std::string(PQgetvalue(result.r, 0, 0), static_cast<std::size_t>(PQgetlength(result.r, 0, 0)));
}

std::optional<std::vector<std::string>> Store::LookupRow(Lease& lease, std::string_view query,
                                                         const std::string& key) {
    soci::session& sql = lease.Session();
    std::vector<std::string> row;
    if (dialect_ == Dialect::Sqlite) {
        sqlite_api::sqlite3_stmt* st = KeptStatement(lease, query, 0).statement;
        sqlite_api::sqlite3_reset(st);
        sqlite_api::sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), Transient());
        int rc = sqlite_api::sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            for (int c = 0; c < sqlite_api::sqlite3_column_count(st); ++c) {
                const unsigned char* text = sqlite_api::sqlite3_column_text(st, c);
                row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite_api::sqlite3_reset(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            throw Error(std::string("database error: ") + sqlite_api::sqlite3_errmsg(SqliteHandle(sql)));
        }
        if (rc == SQLITE_DONE) {
            return std::nullopt;
        }
        return row;
    }

    std::string text = NumberedPlaceholders(query);
    const char* values[] = {key.c_str()};
    PgResult result{PQexecParams(PostgresHandle(sql), text.c_str(), 1, nullptr, values, nullptr, nullptr, 0)};
    if (PQresultStatus(result.r) != PGRES_TUPLES_OK) {
        throw Error(std::string("database error: ") + PQresultErrorMessage(result.r));
    }
    if (PQntuples(result.r) == 0) {
        return std::nullopt;
    }
    for (int c = 0; c < PQnfields(result.r); ++c) {
        row.emplace_back(PQgetisnull(result.r, 0, c) ? "" : PQgetvalue(result.r, 0, c));
    }
    return row;
}

Store::StatementCache& Store::CacheOf(Lease& lease) {
    std::unique_ptr<StatementCache>& cache = statements_.at(lease.Position());
    if (!cache) {
        cache = std::make_unique<StatementCache>();
    }
    return *cache;
}

namespace {

// How many statements one pooled session keeps prepared.
constexpr std::size_t kKeptPerSession = 32;

// Runs a command that answers no rows; throws on failure.
void PgCommand(PGconn* pg, const char* command) {
    PgResult result{PQexec(pg, command)};
    if (PQresultStatus(result.r) != PGRES_COMMAND_OK) {
        throw Error(std::string("database error: ") + PQresultErrorMessage(result.r));
    }
}

// One value of a result in its text form (as PostgreSQL sends every value), into the packet.
void SetFromText(DataPacket& packet, size_t row, size_t col, FieldType type, std::string_view text) {
    if (IsDayNumberType(type)) {
        if (double day = 0; DayNumberFromText(type, text, day)) {
            packet.SetDouble(row, col, day);
        }
        return;
    }
    if (IsWholeNumberType(type) || IsRealType(type)) {
        double real = 0;
        std::int64_t whole = 0;
        const char* end = text.data() + text.size();
        if (IsWholeNumberType(type) && std::from_chars(text.data(), end, whole).ptr == end) {
            packet.SetInt(row, col, whole);
        } else if (std::from_chars(text.data(), end, real).ptr == end) {
            if (IsWholeNumberType(type)) {
                packet.SetInt(row, col, static_cast<std::int64_t>(real));
            } else {
                packet.SetDouble(row, col, real);
            }
        } else {
            throw Error("database error: \"" + std::string(text) + "\" is not a number");
        }
        return;
    }
    packet.SetString(row, col, std::string(text));
}

} // namespace

Store::Kept& Store::KeptStatement(Lease& lease, std::string_view text, int paramCount) {
    StatementCache& cache = CacheOf(lease);
    auto it = cache.prepared.find(text);
    if (it == cache.prepared.end()) {
        if (cache.prepared.size() >= kKeptPerSession) {
            // The least recently used one goes: a session keeps a bounded number of them.
            auto oldest = std::min_element(
                cache.prepared.begin(), cache.prepared.end(),
                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
            if (dialect_ == Dialect::Sqlite) {
                sqlite_api::sqlite3_finalize(oldest->second.statement);
            } else {
                // Whether or not the session still had it.
                PgResult freed{
                    PQexec(PostgresHandle(lease.Session()), ("DEALLOCATE " + oldest->second.name).c_str())};
            }
            cache.prepared.erase(oldest);
        }
        Kept kept;
        if (dialect_ == Dialect::Sqlite) {
            sqlite_api::sqlite3* db = SqliteHandle(lease.Session());
            if (sqlite_api::sqlite3_prepare_v3(db, text.data(), static_cast<int>(text.size()),
                                               SQLITE_PREPARE_PERSISTENT, &kept.statement,
                                               nullptr) != SQLITE_OK) {
                throw Error(std::string("database error: ") + sqlite_api::sqlite3_errmsg(db));
            }
        } else {
            kept.name = "zubra_kept_" + std::to_string(++cache.named);
            PgResult prepared{PQprepare(PostgresHandle(lease.Session()), kept.name.c_str(),
                                        std::string(text).c_str(), paramCount, nullptr)};
            if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK) {
                throw Error(std::string("database error: ") + PQresultErrorMessage(prepared.r));
            }
        }
        it = cache.prepared.emplace(std::string(text), std::move(kept)).first;
    }
    it->second.lastUse = ++cache.uses;
    return it->second;
}

namespace {

// The rows of a kept SQLite statement run with `params` (those it names), into `packet`. The
// statement is made ready again whatever happens, with no values left bound.
void ReadSqliteRows(sqlite_api::sqlite3* db, sqlite_api::sqlite3_stmt* st, const Params& params,
                    const std::vector<ColumnDef>& columns, DataPacket& packet) {
    struct Ready {
        sqlite_api::sqlite3_stmt* st;
        ~Ready() {
            sqlite_api::sqlite3_reset(st);
            sqlite_api::sqlite3_clear_bindings(st);
        }
    } ready{st};
    for (const Params::Item& item : params.Items()) {
        const int index = sqlite_api::sqlite3_bind_parameter_index(st, (":" + item.name).c_str());
        if (index == 0) {
            continue; // a value the statement does not name
        }
        CheckSqlite(db, item.kind == 0 ? sqlite_api::sqlite3_bind_int64(st, index, item.integer)
                        : item.kind == 1
                            ? sqlite_api::sqlite3_bind_double(st, index, item.real)
                            : sqlite_api::sqlite3_bind_text(st, index, item.text.data(),
                                                            static_cast<int>(item.text.size()), Transient()));
    }
    if (static_cast<size_t>(sqlite_api::sqlite3_column_count(st)) != columns.size()) {
        throw Error("database error: the query answers " +
                    std::to_string(sqlite_api::sqlite3_column_count(st)) + " columns, not " +
                    std::to_string(columns.size()));
    }
    int rc = 0;
    while ((rc = sqlite_api::sqlite3_step(st)) == SQLITE_ROW) {
        size_t row = packet.AppendRow();
        for (size_t c = 0; c < columns.size(); ++c) {
            const int field = static_cast<int>(c);
            const int stored = sqlite_api::sqlite3_column_type(st, field);
            const FieldType type = columns[c].type;
            if (stored == SQLITE_NULL) {
                continue;
            }
            if (stored == SQLITE_TEXT || IsDayNumberType(type) ||
                !(IsWholeNumberType(type) || IsRealType(type))) {
                const auto* text = reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(st, field));
                SetFromText(
                    packet, row, c, type,
                    std::string_view(text, static_cast<size_t>(sqlite_api::sqlite3_column_bytes(st, field))));
            } else if (IsWholeNumberType(type)) {
                packet.SetInt(row, c, sqlite_api::sqlite3_column_int64(st, field));
            } else {
                packet.SetDouble(row, c, sqlite_api::sqlite3_column_double(st, field));
            }
        }
    }
    CheckSqlite(db, rc);
}

// True when PostgreSQL answered that the statement to run is not prepared on the session.
bool StatementLost(const PGresult* result) {
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return state != nullptr && std::string_view(state) == "26000";
}

} // namespace

std::shared_ptr<DataPacket> Store::QueryKept(Lease& lease, std::string_view query, const Params& params,
                                             std::vector<ColumnDef> columns) {
    auto packet = std::make_shared<DataPacket>(columns);
    if (dialect_ == Dialect::Sqlite) {
        ReadSqliteRows(SqliteHandle(lease.Session()), KeptStatement(lease, query, 0).statement, params,
                       columns, *packet);
        return packet;
    }
    std::vector<std::string> values;
    const std::string text = params.Numbered(query, values);
    std::vector<const char*> pointers;
    for (const std::string& v : values) {
        pointers.push_back(v.c_str());
    }
    PGconn* pg = PostgresHandle(lease.Session());
    auto run = [&]() -> PGresult* {
        const std::string& name = KeptStatement(lease, text, static_cast<int>(values.size())).name;
        // The plan made once for any values, for this one run: the session's setting goes back
        // to planning for the values afterwards, so its other queries are not touched.
        PgCommand(pg, "SET plan_cache_mode = force_generic_plan");
        PgResult result{PQexecPrepared(pg, name.c_str(), static_cast<int>(pointers.size()), pointers.data(),
                                       nullptr, nullptr, 0)};
        if (PQresultStatus(result.r) == PGRES_TUPLES_OK) {
            PgCommand(pg, "RESET plan_cache_mode");
        } else {
            try {
                PgCommand(pg, "RESET plan_cache_mode");
            } catch (const Error&) {
                // In a transaction the failure aborted, whose rollback undoes the setting anyway.
            }
        }
        return result.Release();
    };
    PGresult* raw = run();
    if (StatementLost(raw)) {
        // The session lost its prepared statements (DISCARD ALL, say): prepare them again.
        PQclear(raw);
        CacheOf(lease).prepared.clear();
        raw = run();
    }
    PgResult result{raw};
    if (PQresultStatus(result.r) != PGRES_TUPLES_OK) {
        throw Error(std::string("database error: ") + PQresultErrorMessage(result.r));
    }
    if (static_cast<size_t>(PQnfields(result.r)) != columns.size()) {
        throw Error("database error: the query answers " + std::to_string(PQnfields(result.r)) +
                    " columns, not " + std::to_string(columns.size()));
    }
    const int rows = PQntuples(result.r);
    packet->Reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        size_t row = packet->AppendRow();
        for (size_t c = 0; c < columns.size(); ++c) {
            const int field = static_cast<int>(c);
            if (!PQgetisnull(result.r, r, field)) {
                SetFromText(*packet, row, c, columns[c].type,
                            std::string_view(PQgetvalue(result.r, r, field),
                                             static_cast<size_t>(PQgetlength(result.r, r, field))));
            }
        }
    }
    return packet;
}

std::string Store::IdListSql(std::string_view param) const {
    if (dialect_ == Dialect::Sqlite) {
        return "SELECT CAST(value AS INTEGER) AS id FROM json_each('[' || " + std::string(param) + " || ']')";
    }
    return "SELECT unnest(string_to_array(" + std::string(param) + ", ',')::integer[]) AS id";
}

std::string Store::FoldedSql(std::string_view expression) const {
    if (dialect_ == Dialect::Sqlite) {
        return "zubra_fold(" + std::string(expression) + ")";
    }
    // Exactly FoldSearchText too: only the letters it replaces are replaced (not upper(), whose
    // rules follow the database's locale), then runs of its blanks become one, none at the ends.
    static const std::string kLetters = [] {
        const FoldLetters letters = FoldedLetters();
        return "'" + letters.from + "', '" + letters.to + "'";
    }();
    return "btrim(regexp_replace(translate(" + std::string(expression) + ", " + kLetters +
           "), '[ \\t\\r\\n\\f\\v\\u00a0]+', ' ', 'g'), ' ')";
}

std::string ServerDataFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        base = ".";
    }
    return base + "/zubra-server";
}
