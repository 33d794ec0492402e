#pragma once

#include "server/store/query.h"

#include <soci/soci.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Which database a store talks to. Everything that differs between the two is decided in the
// store (connection, pragmas, transactions, migrations' column types, blobs, search index);
// services write SQL that both understand.
enum class Dialect { Sqlite, Postgresql };

// Bytes for a BLOB/BYTEA parameter of ExecRaw.
struct BlobParam {
    std::string bytes;
};
using RawParam = std::variant<std::monostate, std::int64_t, double, std::string, BlobParam>;

// The database of the server: a pool of SOCI sessions over one SQLite file or one PostgreSQL
// database, versioned migrations, transactions and the few dialect-specific operations.
// Thread-safe: any number of handlers lease sessions at the same time.
class Store {
public:
    // A session taken from the pool; given back when the lease ends.
    class Lease {
    public:
        Lease(Store& store, std::size_t pos);
        Lease(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        soci::session& Session() { return *session_; }
        std::size_t Position() const { return pos_; }

    private:
        Store* store_;
        std::size_t pos_;
        soci::session* session_;
    };

    // Opens "sqlite:PATH" (the file and its folder are created when missing) or
    // "postgresql://..." with `poolSize` sessions (0: a default for the machine). Does not
    // migrate. Throws Error with a clear text on failure.
    static std::shared_ptr<Store> Open(const std::string& url, std::size_t poolSize = 0);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Dialect GetDialect() const { return dialect_; }
    // The SQLite file, empty for PostgreSQL.
    const std::string& SqlitePath() const { return sqlitePath_; }
    std::size_t PoolSize() const { return poolSize_; }
    // How many of the pool's sessions are leased at this moment (for the metrics).
    std::size_t LeasedCount() const { return leased_; }

    Lease Acquire();

    // Brings the schema to the newest version, each migration in one transaction. Safe to run
    // on every start and from several processes at once.
    void Migrate();
    // The version the schema is at (0 for an empty database).
    int SchemaVersion();
    static int LatestSchemaVersion();

    // Runs `work` in a write transaction on a leased session: committed when it returns,
    // rolled back when it throws (the exception passes on).
    void Write(const std::function<void(soci::session&)>& work);
    // The same on a session the caller already holds.
    void WriteOn(soci::session& sql, const std::function<void(soci::session&)>& work);
    // Write for what may be left for later (a session's idle timer): on SQLite it does not wait
    // for another writer (a large import holds the file for many seconds) and answers false,
    // having changed nothing, when one is writing. Any other failure passes on as from Write.
    bool TryWrite(const std::function<void(soci::session&)>& work);
    // Write for a bulk load whose statements only ever name rows that the same transaction made
    // or found (StockLoader): SQLite's row-by-row foreign key checks are off while it runs
    // (across millions of search keys they cost more than the writing) and on again afterwards.
    void WriteBulk(const std::function<void(soci::session&)>& work);

    // Runs one statement with positional "?" parameters, blobs included, on `sql`. The SQL is
    // the program's own text; values always travel as parameters.
    void ExecRaw(soci::session& sql, std::string_view statement, const std::vector<RawParam>& params);
    // The bytes of the first column of the first row of a query with one integer parameter
    // ("SELECT bytes FROM pictures WHERE stock_id = ?"); nothing when there is no row or the
    // value is NULL.
    std::optional<std::string> ReadBlob(soci::session& sql, std::string_view query, std::int64_t key);
    // The first row of a query with one text parameter "?", every column as text (NULL as ""),
    // nothing when there is none: for the lookup every call makes (the session check). On SQLite
    // each pooled session prepares the statement once and keeps it, which saves most of the
    // lookup's time; on PostgreSQL it is one plain round trip.
    std::optional<std::vector<std::string>> LookupRow(Lease& lease, std::string_view query,
                                                      const std::string& key);

    // QueryPacket for a query the server runs on most calls and whose plan suits any values
    // (the catalogue search): on PostgreSQL each pooled session prepares it once, plans it once
    // for any values and keeps that plan, where a one-time query is planned anew on every call
    // and the planning of a large query takes longer than its run. The session's other queries
    // keep being planned for their values. On SQLite each pooled session likewise keeps the
    // prepared statement, and the rows are read from SQLite directly.
    std::shared_ptr<DataPacket> QueryKept(Lease& lease, std::string_view query, const Params& params,
                                          std::vector<ColumnDef> columns);

    // SQL that turns the text parameter `param` (a comma-separated list of integers) into a
    // one-column table of ids named "id", for "WHERE x IN (...)".
    std::string IdListSql(std::string_view param) const;

    // SQL that folds the text `expression` exactly as FoldSearchText folds a search text (upper
    // case, the Turkish and accented letters plain, runs of blanks one blank, none at the ends),
    // so that a stored text is matched with a folded search text however either was written and
    // whichever database holds it: a function of every session on SQLite, translate() and
    // regexp_replace() on PostgreSQL.
    std::string FoldedSql(std::string_view expression) const;

private:
    Store(Dialect dialect, std::string url, std::string sqlitePath, std::size_t poolSize);
    void Begin(soci::session& sql);
    void ConfigureSession(soci::session& sql);

    Dialect dialect_;
    std::string url_;
    std::string sqlitePath_;
    std::size_t poolSize_;
    std::unique_ptr<soci::connection_pool> pool_;
    std::atomic<std::size_t> leased_{0};
    // Per pooled session (by its position): the statements LookupRow and QueryKept keep, by
    // query.
    struct StatementCache;
    std::vector<std::unique_ptr<StatementCache>> statements_;
    StatementCache& CacheOf(Lease& lease);
    // A statement a session keeps, and the one for `text` on the lease's session,
    // prepared when missing.
    struct Kept;
    Kept& KeptStatement(Lease& lease, std::string_view text, int paramCount);
};

// The server's own data folder: $XDG_DATA_HOME/zubra-server, else ~/.local/share/zubra-server,
// else ./zubra-server. The default SQLite database and setup folder live there.
std::string ServerDataFolder();
