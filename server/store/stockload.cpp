#include "server/store/stockload.h"

#include "common/error.h"
#include "server/store/migrations.h"
#include "server/store/query.h"
#include "server/store/rawhandles.h"
#include "server/store/searchtext.h"
#include "server/store/sqlitestatement.h"
#include "server/store/trigrambuild.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <libpq-fe.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// SQLite's SQLITE_STATIC: the bound text stays valid until the statement has run.
const sqlite_api::sqlite3_destructor_type kKeepText = nullptr;

// More new or re-worded parts than this and the search index is rebuilt once at the end
// instead of following every row.
constexpr long long kRebuildAbove = 20000;
// More changed parts than this and PostgreSQL's statistics of the catalogue are renewed.
constexpr long long kAnalyzeAbove = 5000;
// SQLite's page caches during a load, in KiB (memory is taken only as pages are touched): a
// large load changes most pages of the catalogue in one transaction, and pages pushed out of a
// small cache are written to the log and read back again; sorts stay in memory up to the main
// cache's size.
constexpr int kLoadCacheKiB = 2 << 20;
constexpr int kLoadTempCacheKiB = 1 << 20;

struct FieldColumn {
    const char* name;
    const char* type;     // in the staging table
    const char* fallback; // for a new part that leaves the value out; nullptr: not a stock_items column
};

// In the order of StockField.
constexpr FieldColumn kColumns[kStockFieldCount] = {
    {"code", "TEXT", "''"},
    {"barcode_no", "BIGINT", "0"},
    {"name", "TEXT", "''"},
    {"other_name", "TEXT", "''"},
    {"brand", "TEXT", "''"},
    {"model", "TEXT", "''"},
    {"finish_code", "TEXT", "''"},
    {"producer_code", "TEXT", "''"},
    {"oem1", "TEXT", "''"},
    {"oem2", "TEXT", "''"},
    {"oem3", "TEXT", "''"},
    {"oem4", "TEXT", "''"},
    {"oem_no", "TEXT", "''"},
    {"unit", "TEXT", "'ADET'"},
    {"main_group", "TEXT", "''"},
    {"special_code", "TEXT", "''"},
    {"dp_code", "TEXT", "''"},
    {"p_code", "TEXT", "''"},
    {"tax_rate", "DOUBLE PRECISION", "20"},
    {"list_price", "DOUBLE PRECISION", "0"},
    {"is_new", "INTEGER", "0"},
    {"quantity1", "DOUBLE PRECISION", nullptr},
    {"status1", "INTEGER", nullptr},
    {"quantity2", "DOUBLE PRECISION", nullptr},
    {"status2", "INTEGER", nullptr},
    {"campaign_price", "DOUBLE PRECISION", nullptr},
    {"campaign_start", "TEXT", nullptr},
    {"campaign_end", "TEXT", nullptr},
};

constexpr StockField kWords[] = {StockField::Name, StockField::OtherName, StockField::Brand,
                                 StockField::Model};
constexpr StockField kCodes[] = {StockField::Code,         StockField::Oem1,      StockField::Oem2,
                                 StockField::Oem3,         StockField::Oem4,      StockField::OemNo,
                                 StockField::ProducerCode, StockField::FinishCode};
// The exact-match keys come from the code and the OEM numbers only.
constexpr std::size_t kKeyCodes = 6;

const std::string& Text(const StockLoadRow& row, StockField f) {
    static const std::string empty;
    return row[f] ? *row[f] : empty;
}

// COPY's text form of one value.
void AppendCopyValue(std::string& out, const std::optional<std::string>& value) {
    if (!value) {
        out += "\\N";
        return;
    }
    for (char c : *value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// A warehouse's status as the levels keep it: the file's, else 1 when the warehouse holds stock.
std::string LevelStatus(const std::string& quantity, const std::string& status) {
    return "COALESCE(" + status + ", CASE WHEN " + quantity + " > 0 THEN 1 ELSE 0 END)";
}

std::string FieldList(const char* prefix) {
    std::string out;
    for (const FieldColumn& c : kColumns) {
        if (c.fallback != nullptr) {
            out += out.empty() ? "" : ", ";
            out += prefix;
            out += c.name;
        }
    }
    return out;
}

} // namespace

void PrepareSearch(StockLoadRow& row) {
    std::vector<std::string_view> words, codes;
    row.searchGiven = false;
    for (StockField f : kWords) {
        words.push_back(Text(row, f));
        row.searchGiven = row.searchGiven || row[f].has_value();
    }
    for (StockField f : kCodes) {
        codes.push_back(Text(row, f));
        row.searchGiven = row.searchGiven || row[f].has_value();
    }
    row.searchText = StockSearchText(words, codes);
    row.keys = StockKeys({codes.begin(), codes.begin() + kKeyCodes});
    row.searchReady = true;
}

struct StockLoader::Impl {
    Store& store;
    soci::session& sql;
    Mode mode;
    bool keepUnnamed = false; // a full file with skipped lines retires nothing
    Dialect dialect;
    sqlite_api::sqlite3* lite = nullptr;
    std::unique_ptr<SqliteStatement> stageRow, findItem;
    long long lastId = 0; // SQLite: the last stock number given so far
    // The catalogue was empty when the load began: every staged part is new (on PostgreSQL it
    // takes its stock number from the catalogue's sequence as the COPY stages it).
    bool firstLoad = false;
    // SQLite, first load: the trigram table built beside the load.
    std::unique_ptr<TrigramTableBuilder> trigrams;
    // SQLite: the search keys of new parts with their stock numbers, kept until they go in.
    std::vector<std::pair<std::string, long long>> newKeys;
    PGconn* pg = nullptr;
    std::string copyBuffer;
    bool copying = false;
    long long staged = 0;
    // The session's page cache sizes before the load, given back afterwards.
    std::string mainCache, tempCache;

    Impl(Store& s, soci::session& q, Mode m) : store(s), sql(q), mode(m), dialect(s.GetDialect()) {}

    ~Impl() {
        if (!mainCache.empty()) {
            try {
                sql << "PRAGMA main.cache_size=" + mainCache;
                sql << "PRAGMA temp.cache_size=" + tempCache;
            } catch (...) {
                // The session works with any cache size; a failure here must not hide the load's.
            }
        }
        if (copying) {
            // An abandoned load: end the COPY with an error so the connection can roll back.
            PQputCopyEnd(pg, "load abandoned");
            while (PGresult* r = PQgetResult(pg)) {
                PQclear(r);
            }
        }
    }

    void CheckLite(int rc) { CheckSqlite(lite, rc); }

    std::string StagingColumns() const {
        std::string out = dialect == Dialect::Sqlite ? "row_no, line" : "line";
        for (const FieldColumn& c : kColumns) {
            out += ", ";
            out += c.name;
        }
        out += ", search_text, search_given";
        out += dialect == Dialect::Sqlite ? ", fresh, item_id" : ", search_keys";
        return out;
    }

    // The staging table holds each part as the file gives it, its search text and keys, and
    // the stock number it has or gets (item_id; fresh = 1 for a new part), so that every step
    // joins by number instead of by code. SQLite finds the numbers while staging, through the
    // catalogue's code index, and keeps the keys of new parts only, with their numbers, in memory;
    // PostgreSQL finds them with one join after the COPY.
    void CreateStaging() {
        std::string columns = "line INTEGER NOT NULL";
        for (const FieldColumn& c : kColumns) {
            columns += std::string(", ") + c.name + " " + c.type;
        }
        columns += ", search_text TEXT NOT NULL, search_given INTEGER NOT NULL, fresh INTEGER NOT NULL "
                   "DEFAULT 0, item_id BIGINT";
        if (dialect == Dialect::Sqlite) {
            lite = SqliteHandle(sql);
            sql << "PRAGMA main.cache_size", soci::into(mainCache);
            sql << "PRAGMA temp.cache_size", soci::into(tempCache);
            sql << "PRAGMA main.cache_size=-" + std::to_string(kLoadCacheKiB);
            sql << "PRAGMA temp.cache_size=-" + std::to_string(kLoadTempCacheKiB);
            // row_no: the staged part's position, the order of the file.
            sql << "CREATE TEMP TABLE stock_import (row_no INTEGER PRIMARY KEY, " + columns + ")";
            std::string marks = "?, ?";
            for (std::size_t i = 0; i < kStockFieldCount + 4; ++i) {
                marks += ", ?";
            }
            stageRow = std::make_unique<SqliteStatement>(
                lite, "INSERT INTO stock_import (" + StagingColumns() + ") VALUES (" + marks + ")");
            findItem = std::make_unique<SqliteStatement>(lite, "SELECT id FROM stock_items WHERE code = ?");
            // The load runs in a write transaction: no other writer gives numbers meanwhile.
            lastId = Count("SELECT COALESCE(MAX(id), 0) FROM stock_items");
            firstLoad = lastId == 0;
            if (firstLoad) {
                // Every staged part is new and goes in as staged: the trigram table can be built
                // beside the load from the staged texts.
                trigrams = std::make_unique<TrigramTableBuilder>(QueryText(
                    sql, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'stock_fts'",
                    Params()));
            }
        } else {
            pg = PostgresHandle(sql);
            firstLoad = CatalogueEmpty();
            if (firstLoad) {
                // Instead of an UPDATE of every staged row afterwards. A part that appears meanwhile
                // (another load) is still recognised by its code below and updated, not added.
                const long long sequence =
                    Count("SELECT pg_get_serial_sequence('stock_items', 'id')::regclass::oid::bigint");
                columns.replace(columns.find(", fresh INTEGER"), std::string::npos,
                                ", fresh INTEGER NOT NULL DEFAULT 1, item_id BIGINT DEFAULT nextval(" +
                                    std::to_string(sequence) + "::oid::regclass)");
            }
            sql << "CREATE TEMP TABLE stock_import (" + columns +
                       ", search_keys TEXT NOT NULL) ON COMMIT DROP";
            StartCopy();
        }
    }

    void StartCopy() {
        std::string text = "COPY stock_import (" + StagingColumns() + ") FROM STDIN";
        PGresult* r = PQexec(pg, text.c_str());
        bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        std::string message = ok ? "" : PQerrorMessage(pg);
        PQclear(r);
        if (!ok) {
            throw Error("database error: " + message);
        }
        copying = true;
    }

    void FlushCopy(bool last) {
        if (!copyBuffer.empty() &&
            PQputCopyData(pg, copyBuffer.data(), static_cast<int>(copyBuffer.size())) != 1) {
            throw Error(std::string("database error: ") + PQerrorMessage(pg));
        }
        copyBuffer.clear();
        if (!last) {
            return;
        }
        copying = false;
        if (PQputCopyEnd(pg, nullptr) != 1) {
            throw Error(std::string("database error: ") + PQerrorMessage(pg));
        }
        std::string message;
        while (PGresult* r = PQgetResult(pg)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && message.empty()) {
                message = PQresultErrorMessage(r);
            }
            PQclear(r);
        }
        if (!message.empty()) {
            throw Error("database error: " + message);
        }
    }

    void Add(const StockLoadRow& given) {
        StockLoadRow prepared;
        if (!given.searchReady) {
            prepared = given;
            PrepareSearch(prepared);
        }
        const StockLoadRow& row = given.searchReady ? given : prepared;
        const std::string& searchText = row.searchText;
        const bool searchGiven = row.searchGiven;
        ++staged;
        if (dialect == Dialect::Sqlite) {
            const std::string& code = Text(row, StockField::Code);
            CheckLite(sqlite_api::sqlite3_bind_text(findItem->Get(), 1, code.data(),
                                                    static_cast<int>(code.size()), kKeepText));
            const bool fresh = !findItem->Step();
            const long long id = fresh ? ++lastId : sqlite_api::sqlite3_column_int64(findItem->Get(), 0);
            findItem->Reset();
            int i = 1;
            CheckLite(sqlite_api::sqlite3_bind_int64(stageRow->Get(), i++, staged));
            CheckLite(sqlite_api::sqlite3_bind_int(stageRow->Get(), i++, row.line));
            for (const auto& v : row.values) {
                if (v) {
                    CheckLite(sqlite_api::sqlite3_bind_text(stageRow->Get(), i++, v->data(),
                                                            static_cast<int>(v->size()), kKeepText));
                } else {
                    CheckLite(sqlite_api::sqlite3_bind_null(stageRow->Get(), i++));
                }
            }
            CheckLite(sqlite_api::sqlite3_bind_text(stageRow->Get(), i++, searchText.data(),
                                                    static_cast<int>(searchText.size()), kKeepText));
            CheckLite(sqlite_api::sqlite3_bind_int(stageRow->Get(), i++, searchGiven ? 1 : 0));
            CheckLite(sqlite_api::sqlite3_bind_int(stageRow->Get(), i++, fresh ? 1 : 0));
            CheckLite(sqlite_api::sqlite3_bind_int64(stageRow->Get(), i++, id));
            stageRow->Step();
            stageRow->Reset();
            if (trigrams) {
                trigrams->Add(id, searchText);
            }
            if (!fresh) {
                return; // the keys of a known part follow its stored codes (ReindexTouched)
            }
            for (const std::string& key : row.keys) {
                newKeys.emplace_back(key, id);
            }
            return;
        }
        copyBuffer += std::to_string(row.line);
        for (const auto& v : row.values) {
            copyBuffer += '\t';
            AppendCopyValue(copyBuffer, v);
        }
        copyBuffer += '\t';
        AppendCopyValue(copyBuffer, searchText);
        copyBuffer += searchGiven ? "\t1\t" : "\t0\t";
        std::string joined;
        for (const std::string& key : row.keys) {
            joined += joined.empty() ? "" : "\x1f";
            joined += key;
        }
        AppendCopyValue(copyBuffer, joined);
        copyBuffer += '\n';
        if (copyBuffer.size() > (1u << 20)) {
            FlushCopy(false);
        }
    }

    long long Run(const std::string& statement) { return Execute(sql, statement, Params()); }
    long long Count(const std::string& query) { return QueryInt(sql, query, Params()); }
    bool CatalogueEmpty() {
        return Count("SELECT CASE WHEN EXISTS (SELECT 1 FROM stock_items) THEN 0 ELSE 1 END") == 1;
    }

    // The merged value of an item field: the staged one when given, else the stored one.
    static std::string Merged(const char* column) {
        return std::string("COALESCE(s.") + column + ", t." + column + ")";
    }

    // Recomputes the search text and keys of known parts whose words or codes changed.
    void ReindexTouched() {
        std::string columns = "t.id";
        for (StockField f : kWords) {
            columns += std::string(", t.") + kColumns[static_cast<std::size_t>(f)].name;
        }
        for (StockField f : kCodes) {
            columns += std::string(", t.") + kColumns[static_cast<std::size_t>(f)].name;
        }
        std::vector<ColumnDef> defs{{"id", FieldType::LargeInt}};
        for (std::size_t i = 0; i < std::size(kWords) + std::size(kCodes); ++i) {
            defs.push_back({"f" + std::to_string(i), FieldType::String});
        }
        auto rows =
            QueryPacket(sql,
                        "SELECT " + columns +
                            " FROM stock_items t JOIN stock_import_touched x ON x.id = t.id ORDER BY t.id",
                        Params(), defs);
        long long id = 0;
        std::string text, key;
        soci::statement setText = (sql.prepare << "UPDATE stock_items SET search_text = :t WHERE id = :i",
                                   soci::use(text), soci::use(id));
        soci::statement dropKeys =
            (sql.prepare << "DELETE FROM stock_keys WHERE stock_id = :i", soci::use(id));
        soci::statement addKey =
            (sql.prepare
                 << "INSERT INTO stock_keys (key_text, stock_id) VALUES (:k, :i) ON CONFLICT DO NOTHING",
             soci::use(key), soci::use(id));
        for (std::size_t r = 0; r < rows->RowCount(); ++r) {
            std::vector<std::string> values;
            for (std::size_t c = 1; c < rows->ColumnCount(); ++c) {
                values.push_back(rows->AsString(r, c));
            }
            std::vector<std::string_view> words(values.begin(), values.begin() + std::size(kWords));
            std::vector<std::string_view> codes(values.begin() + std::size(kWords), values.end());
            id = rows->AsInt(r, 0);
            text = StockSearchText(words, codes);
            setText.execute(true);
            dropKeys.execute(true);
            for (std::string& k : StockKeys({codes.begin(), codes.begin() + kKeyCodes})) {
                key = std::move(k);
                addKey.execute(true);
            }
        }
    }

    Outcome Apply(bool skipBad, const std::function<void(const std::string&)>& progress) {
        auto step = [&](const std::string& what) {
            if (progress) {
                progress(what);
            }
        };
        if (dialect == Dialect::Postgresql) {
            FlushCopy(true);
        }
        step("checking");
        const bool lite = dialect == Dialect::Sqlite;
        // The stock number of every known part, found once through the catalogue's code index.
        if (!lite) {
            // Sorts and joins of a large load in memory.
            Run("SET LOCAL work_mem = '256MB'");
            Run("UPDATE stock_import s SET item_id = t.id, fresh = 0 FROM stock_items t WHERE t.code = "
                "s.code");
        }
        Outcome out;
        auto problems = QueryPacket(
            sql,
            "SELECT line, code, CASE WHEN name IS NULL OR name = '' THEN 'name' ELSE 'list_price' END FROM "
            "stock_import WHERE " +
                std::string(lite ? "fresh = 1" : "(fresh = 1 OR item_id IS NULL)") +
                " AND (name IS NULL OR name = '' OR list_price IS NULL) ORDER BY line",
            Params(),
            {{"line", FieldType::Integer}, {"code", FieldType::String}, {"what", FieldType::String}});
        for (std::size_t r = 0; r < problems->RowCount(); ++r) {
            out.problems.emplace_back(static_cast<int>(problems->AsInt(r, 0)),
                                      "code " + problems->AsString(r, 1) + " is new and has no " +
                                          problems->AsString(r, 2));
        }
        if (!out.problems.empty()) {
            if (!skipBad) {
                return out;
            }
            trigrams.reset();                   // it holds the parts left out now
            std::unordered_set<long long> left; // SQLite: the numbers the left-out parts had
            for (const auto& p : out.problems) {
                if (lite) {
                    left.insert(QueryInt(sql, "SELECT item_id FROM stock_import WHERE line = :l",
                                         Params().Add("l", p.first)));
                }
                Execute(sql, "DELETE FROM stock_import WHERE line = :l", Params().Add("l", p.first));
            }
            std::erase_if(newKeys, [&](const auto& key) { return left.count(key.second) != 0; });
        }

        // On PostgreSQL new parts get their stock numbers now, from the catalogue's sequence.
        if (!lite) {
            if (!firstLoad) {
                Run("UPDATE stock_import SET fresh = 1, item_id = "
                    "nextval(pg_get_serial_sequence('stock_items', "
                    "'id')) WHERE item_id IS NULL");
            }
            Run("ANALYZE stock_import");
        }
        long long fresh = Count("SELECT COUNT(*) FROM stock_import WHERE fresh = 1");
        std::string wordsChanged;
        for (StockField f : kWords) {
            wordsChanged += std::string(wordsChanged.empty() ? "" : " OR ") +
                            Merged(kColumns[static_cast<int>(f)].name) + " <> t." +
                            kColumns[static_cast<int>(f)].name;
        }
        for (StockField f : kCodes) {
            wordsChanged += std::string(" OR ") + Merged(kColumns[static_cast<int>(f)].name) + " <> t." +
                            kColumns[static_cast<int>(f)].name;
        }
        Run(std::string(lite ? "CREATE TEMP TABLE stock_import_touched AS "
                             : "CREATE TEMP TABLE stock_import_touched ON COMMIT DROP AS ") +
            "SELECT t.id FROM stock_import s JOIN stock_items t ON t.id = s.item_id WHERE s.fresh = 0 AND "
            "s.search_given = 1 AND (" +
            wordsChanged + ")");
        long long touched = Count("SELECT COUNT(*) FROM stock_import_touched");

        SearchIndexStatements index = SearchIndex(dialect);
        bool rebuild = fresh + touched > kRebuildAbove && (lite || CatalogueEmpty());
        if (!rebuild) {
            trigrams.reset(); // the triggers follow a small load row by row
        }
        // PostgreSQL checks a foreign key with a trigger and a row lock per row, and keeps a unique
        // index row by row; into an empty catalogue (the only case where it rebuilds) the keys,
        // stock and campaigns go in without their foreign keys and primary keys, and the parts
        // without their unique code, all made again at the end: one join per foreign key, one
        // sorted build per unique index. A code given twice then fails the load at the end, as it
        // would have at its row. (SQLite's foreign key checks are off for the whole load, see
        // Store::WriteBulk.)
        std::vector<std::pair<std::string, std::string>> constraints; // table, "ADD CONSTRAINT ..."
        if (rebuild) {
            step("search index off");
            for (const std::string& s : index.drop) {
                Run(s);
            }
            Run("DROP INDEX stock_keys_stock");
            if (!lite) {
                auto keys = QueryPacket(
                    sql,
                    "SELECT c.conrelid::regclass::text, quote_ident(c.conname), pg_get_constraintdef(c.oid) "
                    "FROM pg_constraint c WHERE (c.contype = 'f' AND c.confrelid = 'stock_items'::regclass "
                    "AND c.conrelid IN ('stock_keys'::regclass, 'stock_levels'::regclass, "
                    "'campaigns'::regclass)) OR (c.contype = 'p' AND c.conrelid IN ('stock_keys'::regclass, "
                    "'stock_levels'::regclass, 'stock_figures'::regclass, 'campaigns'::regclass)) OR "
                    "(c.contype = 'u' AND c.conrelid = "
                    "'stock_items'::regclass) ORDER BY c.contype DESC",
                    Params(),
                    {{"table", FieldType::String}, {"name", FieldType::String}, {"def", FieldType::String}});
                for (std::size_t r = 0; r < keys->RowCount(); ++r) {
                    const std::string table = keys->AsString(r, 0), name = keys->AsString(r, 1);
                    Run("ALTER TABLE " + table + " DROP CONSTRAINT " + name);
                    constraints.emplace_back(table, "ADD CONSTRAINT " + name + " " + keys->AsString(r, 2));
                }
            }
        }

        if (!lite &&
            QueryText(sql,
                      "SELECT COALESCE(array_to_string(reloptions, ','), '') FROM pg_class WHERE oid = "
                      "'stock_items'::regclass",
                      Params())
                    .find("fillfactor") == std::string::npos) {
            // Room on every page for the new versions of rows whose price or stock changes, so that a
            // nightly update writes them beside the old ones without touching the search index.
            Run("ALTER TABLE stock_items SET (fillfactor = 85)");
        }
        step("updating known parts");
        std::string sets, changed;
        for (const FieldColumn& c : kColumns) {
            if (c.fallback == nullptr || std::string_view(c.name) == "code") {
                continue;
            }
            sets += std::string(sets.empty() ? "" : ", ") + c.name + " = COALESCE(s." + c.name +
                    ", stock_items." + c.name + ")";
            changed += std::string(" OR (s.") + c.name + " IS NOT NULL AND s." + c.name + " <> stock_items." +
                       c.name + ")";
        }
        out.changed = Run("UPDATE stock_items SET " + sets +
                          ", active = 1 FROM stock_import s WHERE stock_items.id = s.item_id AND s.fresh = 0 "
                          "AND (stock_items.active <> 1" +
                          changed + ")");
        if (touched > 0) {
            step("search text of re-worded parts");
            ReindexTouched();
        }

        step("adding new parts");
        std::string values;
        for (const FieldColumn& c : kColumns) {
            if (c.fallback != nullptr) {
                values += std::string(values.empty() ? "" : ", ") + "COALESCE(s." + c.name + ", " +
                          c.fallback + ")";
            }
        }
        out.added =
            Run("INSERT INTO stock_items (id, " + FieldList("") + ", search_text) SELECT s.item_id, " +
                values + ", s.search_text FROM stock_import s WHERE s.fresh = 1" +
                // SQLite: in the order of the numbers, the file's. PostgreSQL gave the numbers in
                // the order the staging table is read, which it reads in again.
                (lite ? " ORDER BY s.row_no" : ""));
        // A new part has no keys yet and StockKeys gives each key once: plain inserts, in key order
        // (none needed when the keys' primary key is built afterwards).
        step("search keys of new parts");
        if (lite) {
            // Sorted here, as the keys' primary key orders them (bytewise), so that each goes in
            // at the end of it.
            std::sort(newKeys.begin(), newKeys.end());
            SqliteStatement addKey(this->lite, "INSERT INTO stock_keys (key_text, stock_id) VALUES (?, ?)");
            for (const auto& [key, id] : newKeys) {
                CheckLite(sqlite_api::sqlite3_bind_text(addKey.Get(), 1, key.data(),
                                                        static_cast<int>(key.size()), kKeepText));
                CheckLite(sqlite_api::sqlite3_bind_int64(addKey.Get(), 2, id));
                addKey.Step();
                addKey.Reset();
            }
            newKeys = {};
        } else {
            Run("INSERT INTO stock_keys (key_text, stock_id) SELECT k.key_text, s.item_id FROM stock_import "
                "s CROSS JOIN LATERAL unnest(string_to_array(s.search_keys, chr(31))) AS k(key_text) "
                "WHERE s.fresh = 1 AND k.key_text <> ''" +
                std::string(constraints.empty() ? " ORDER BY k.key_text, s.item_id" : ""));
        }

        // Into a catalogue that was empty (and still was when this step began, on PostgreSQL) every
        // part is the file's: none to retire.
        const bool allNew = firstLoad && (lite || !constraints.empty());
        if (mode == Mode::Full && !allNew && !keepUnnamed) {
            step("retiring parts the file does not name");
            // Every part the file names is active by now (updated or new), so the parts that stay
            // inactive after this are exactly the ones it does not name.
            out.retired = Run(std::string("UPDATE stock_items SET active = 0 WHERE active = 1 AND ") +
                              (lite ? "id NOT IN (SELECT item_id FROM stock_import)"
                                    : "NOT EXISTS (SELECT 1 FROM stock_import s WHERE s.item_id = "
                                      "stock_items.id)"));
            for (const char* table : {"stock_levels", "campaigns"}) {
                Run(std::string("DELETE FROM ") + table +
                    " WHERE stock_id IN (SELECT id FROM stock_items WHERE active = 0)");
            }
        }

        step("stock and campaigns");
        if (!constraints.empty()) {
            // Into empty tables without their keys: both warehouses in one pass, no conflicts.
            // The parts' stock figures then come straight from the staged rows, as the levels do,
            // and their key is made at the end with the others: the trigger's joins of two million
            // rows without their key took 6.5 s of a load of 1M parts, this under a second. An
            // empty catalogue has no incoming stock, and no figures but those of parts deleted
            // before, which are nothing.
            Run("ALTER TABLE stock_levels DISABLE TRIGGER stock_levels_figures_insert");
            Run("INSERT INTO stock_levels (stock_id, warehouse, status, quantity) SELECT s.item_id, "
                "w.warehouse, " +
                LevelStatus("w.quantity", "w.status") +
                ", w.quantity FROM stock_import s CROSS JOIN LATERAL (VALUES (1, s.quantity1, s.status1), "
                "(2, s.quantity2, s.status2)) AS w(warehouse, quantity, status) WHERE w.quantity IS NOT "
                "NULL");
            Run("ALTER TABLE stock_levels ENABLE TRIGGER stock_levels_figures_insert");
            Run("DELETE FROM stock_figures");
            Run("INSERT INTO stock_figures (stock_id, status1, status2, on_hand) SELECT s.item_id, CASE WHEN "
                "s.quantity1 IS NULL THEN 0 ELSE " +
                LevelStatus("s.quantity1", "s.status1") + " END, CASE WHEN s.quantity2 IS NULL THEN 0 ELSE " +
                LevelStatus("s.quantity2", "s.status2") +
                " END, COALESCE(s.quantity1, 0) + COALESCE(s.quantity2, 0) FROM stock_import s WHERE "
                "s.quantity1 IS NOT NULL OR s.quantity2 IS NOT NULL");
            Run("INSERT INTO campaigns (stock_id, price, flag, starts_on, ends_on) SELECT s.item_id, "
                "s.campaign_price, 1, s.campaign_start, s.campaign_end FROM stock_import s WHERE "
                "s.campaign_price > 0");
        } else {
            for (int w = 1; w <= 2; ++w) {
                std::string q = "s.quantity" + std::to_string(w), st = "s.status" + std::to_string(w);
                Run("INSERT INTO stock_levels (stock_id, warehouse, status, quantity) SELECT s.item_id, " +
                    std::to_string(w) + ", " + LevelStatus(q, st) + ", " + q + " FROM stock_import s WHERE " +
                    q +
                    " IS NOT NULL ORDER BY s.item_id ON CONFLICT (stock_id, warehouse) DO UPDATE SET status "
                    "= "
                    "excluded.status, quantity = excluded.quantity WHERE stock_levels.status <> "
                    "excluded.status OR stock_levels.quantity <> excluded.quantity");
            }
            Run("DELETE FROM campaigns WHERE stock_id IN (SELECT item_id FROM stock_import WHERE "
                "campaign_price = 0)");
            Run("INSERT INTO campaigns (stock_id, price, flag, starts_on, ends_on) SELECT s.item_id, "
                "s.campaign_price, 1, s.campaign_start, s.campaign_end FROM stock_import s WHERE "
                "s.campaign_price > 0 ORDER BY s.item_id ON CONFLICT (stock_id) DO UPDATE SET price = "
                "excluded.price, starts_on = excluded.starts_on, ends_on = excluded.ends_on");
        }

        if (rebuild) {
            if (!lite) {
                // The indexes of a large catalogue build in memory instead of in passes.
                Run("SET LOCAL maintenance_work_mem = '1GB'");
            }
            step("keys by part");
            Run("CREATE INDEX stock_keys_stock ON stock_keys(stock_id)");
            // In the reverse order of the dropping: foreign keys, primary keys, the unique code.
            for (auto c = constraints.rbegin(); c != constraints.rend(); ++c) {
                Run("ALTER TABLE " + c->first + " " + c->second);
            }
            step("search index");
            for (const std::string& s : index.create) {
                Run(s);
            }
            bool built = false;
            if (trigrams) {
                built = trigrams->CopyInto(this->lite);
                if (!built) {
                    // The catalogue's own table is untouched: it is built here instead, slower.
                    out.notes.push_back("the search index was built within the load instead of beside it (" +
                                        trigrams->Failure() + ")");
                }
                trigrams.reset();
            }
            if (!built) {
                for (const std::string& s : index.rebuild) {
                    Run(s);
                }
            }
            for (const std::string& s : index.settle) {
                Run(s);
            }
        }
        if (!lite && out.added + out.changed + out.retired + touched > kAnalyzeAbove) {
            // Fresh statistics, so that the next searches and the next load plan for the new size.
            step("statistics");
            for (const char* table :
                 {"stock_items", "stock_keys", "stock_levels", "stock_figures", "campaigns"}) {
                Run(std::string("ANALYZE ") + table);
            }
        }
        if (lite) {
            Run("DROP TABLE temp.stock_import_touched");
            Run("DROP TABLE temp.stock_import");
        }
        return out;
    }
};

StockLoader::StockLoader(Store& store, soci::session& sql, Mode mode)
    : impl_(std::make_unique<Impl>(store, sql, mode)) {
    impl_->CreateStaging();
}

StockLoader::~StockLoader() = default;

void StockLoader::Add(const StockLoadRow& row) {
    impl_->Add(row);
}

void StockLoader::KeepUnnamed() {
    impl_->keepUnnamed = true;
}

StockLoader::Outcome StockLoader::Apply(bool skipBad,
                                        const std::function<void(const std::string&)>& progress) {
    return impl_->Apply(skipBad, progress);
}
