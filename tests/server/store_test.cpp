// The store on a temporary SQLite file: migrations, transactions, the catalogue search and its
// folded keys, persistence.
#include "server/store/migrations.h"
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/searchtext.h"
#include "server/store/stocksearch.h"
#include "server/store/stockwriter.h"
#include "server/store/store.h"
#include "tests/server/olderschema.h"

#include "common/error.h"

#include "tests/server/pgdatabase.h"
#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

std::vector<long long> SearchIds(Store& store, const std::string& text, int cap = 500) {
    auto lease = store.Acquire();
    StockSearchSql s = BuildStockSearch(store.GetDialect(), text, cap);
    auto p = QueryPacket(lease.Session(), s.sql, s.params,
                         {{"id", FieldType::Integer}, {"rnk", FieldType::Integer}});
    std::vector<long long> ids;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        ids.push_back(p->AsInt(r, 0));
    }
    return ids;
}

// A fresh SQLite file, and a fresh PostgreSQL database when a server is at hand: the addresses
// of both, for a test that runs the same on each.
struct BothDatabases {
    explicit BothDatabases(const std::string& name) : folder(name) {
        urls.push_back("sqlite:" + folder.File(name + ".db"));
        if (PgDatabase::Available()) {
            pg = std::make_unique<PgDatabase>();
            urls.push_back(pg->Url());
        }
    }
    TempFolder folder;
    std::unique_ptr<PgDatabase> pg;
    std::vector<std::string> urls;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        url_ = "sqlite:" + folder_.File("store.db");
        store_ = Store::Open(url_, 4);
        store_->Migrate();
    }
    long long AddItem(const std::string& code, const std::string& name, const std::string& oem1 = "",
                      const std::string& oem2 = "") {
        long long id = 0;
        store_->Write([&](soci::session& sql) {
            StockWriter writer(sql);
            StockItemRecord r;
            r.code = code;
            r.name = name;
            r.oem1 = oem1;
            r.oem2 = oem2;
            r.listPrice = 10;
            id = writer.Insert(r);
        });
        return id;
    }
    TempFolder folder_{"zubra-store"};
    std::string url_;
    std::shared_ptr<Store> store_;
};

TEST_F(StoreTest, MigrationsAreIdempotentAndRecordTheirVersion) {
    EXPECT_EQ(store_->SchemaVersion(), Store::LatestSchemaVersion());
    store_->Migrate();
    store_.reset();
    auto again = Store::Open(url_, 2);
    EXPECT_EQ(again->SchemaVersion(), Store::LatestSchemaVersion());
    again->Migrate();
    auto lease = again->Acquire();
    // One row per migration (version numbers may leave gaps).
    EXPECT_EQ(QueryInt(lease.Session(), "SELECT COUNT(*) FROM schema_version", Params()),
              static_cast<std::int64_t>(Migrations(Dialect::Sqlite).size()));
    EXPECT_EQ(QueryText(lease.Session(), "PRAGMA journal_mode", Params()), "wal");
    EXPECT_EQ(QueryInt(lease.Session(), "PRAGMA foreign_keys", Params()), 1);
    EXPECT_EQ(QueryInt(lease.Session(), "PRAGMA synchronous", Params()), 2) << "FULL: a commit is synced";
}

// A database of schema version 1 kept passwords in clear: the next migration hashes them (an
// empty one stays empty: no login) and drops the clear column, on SQLite and PostgreSQL.
TEST(PasswordMigration, HashesThePasswordsAnOlderDatabaseKeptInClear) {
    BothDatabases databases{"zubra-store-old"};
    for (const std::string& url : databases.urls) {
        SCOPED_TRACE(url.substr(0, 10));
        auto store = Store::Open(url, 1);
        MakeOlderSchema(*store, 2);
        store->Write([&](soci::session& sql) {
            sql << "INSERT INTO users (user_name, password, customer_type) VALUES ('ESKI', 'Gizli 1', 3), "
                   "('BOS', '', 3)";
        });
        store->Migrate();
        EXPECT_EQ(store->SchemaVersion(), Store::LatestSchemaVersion());
        auto lease = store->Acquire();
        std::string hash =
            QueryText(lease.Session(), "SELECT password_hash FROM users WHERE user_name = 'ESKI'", Params());
        EXPECT_TRUE(LooksLikePasswordHash(hash)) << hash;
        EXPECT_TRUE(VerifyPassword(hash, "Gizli 1"));
        EXPECT_FALSE(VerifyPassword(hash, "gizli 1"));
        EXPECT_EQ(
            QueryText(lease.Session(), "SELECT password_hash FROM users WHERE user_name = 'BOS'", Params()),
            "");
        EXPECT_ANY_THROW(QueryText(lease.Session(), "SELECT password FROM users", Params()));
    }
}

// A database made before the trigram table lost its positions: the migration makes it again
// from the parts already there, and the later writes keep it up to date.
TEST_F(StoreTest, AnOlderTrigramTableIsMadeAgainFromTheParts) {
    TempFolder folder{"zubra-store-trigrams"};
    store_ = Store::Open("sqlite:" + folder.File("old.db"), 1);
    MakeOlderSchema(*store_, 5);
    long long old = AddItem("TRM-1", "TERMOSTAT GOVDESI");
    store_->Migrate();
    EXPECT_EQ(store_->SchemaVersion(), Store::LatestSchemaVersion());
    long long added = AddItem("TRM-2", "TERMOSTAT CONTASI");
    EXPECT_EQ(SearchIds(*store_, "TERMOSTAT"), (std::vector<long long>{old, added}));
    EXPECT_EQ(SearchIds(*store_, "GOVDESI"), (std::vector<long long>{old}));
}

TEST_F(StoreTest, RejectsAddressesItCannotServe) {
    EXPECT_THROW(Store::Open("mysql://x"), Error);
    EXPECT_THROW(Store::Open("sqlite::memory:"), Error);
    EXPECT_THROW(Store::Open("sqlite:"), Error);
}

TEST_F(StoreTest, AFailedWriteLeavesNothingBehind) {
    EXPECT_THROW(store_->Write([&](soci::session& sql) {
        Execute(sql, "INSERT INTO settings (name, value) VALUES ('a', 'b')", Params());
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    auto lease = store_->Acquire();
    EXPECT_EQ(QueryInt(lease.Session(), "SELECT COUNT(*) FROM settings", Params()), 0);
}

// A bulk write skips the foreign key checks only while it runs: the session goes back to the
// pool checking them again, after a commit and after a roll-back alike.
TEST_F(StoreTest, ABulkWriteLeavesTheForeignKeyChecksOn) {
    auto single = Store::Open(url_, 1);
    auto orphanKey = [&] {
        single->Write([](soci::session& sql) {
            Execute(sql, "INSERT INTO stock_keys (key_text, stock_id) VALUES ('X', 999999)", Params());
        });
    };
    single->WriteBulk([](soci::session& sql) {
        Execute(sql, "INSERT INTO settings (name, value) VALUES ('a', 'b')", Params());
    });
    EXPECT_ANY_THROW(orphanKey());
    EXPECT_THROW(single->WriteBulk([](soci::session& sql) {
        Execute(sql, "INSERT INTO settings (name, value) VALUES ('c', 'd')", Params());
        throw std::runtime_error("half way");
    }),
                 std::runtime_error);
    EXPECT_ANY_THROW(orphanKey());
    auto lease = single->Acquire();
    EXPECT_EQ(QueryInt(lease.Session(), "SELECT COUNT(*) FROM settings", Params()), 1);
}

TEST_F(StoreTest, DataSurvivesReopeningTheFile) {
    long long id = AddItem("FRB-10001", "FREN BALATASI ÖN");
    store_.reset();
    auto reopened = Store::Open(url_, 2);
    reopened->Migrate();
    EXPECT_EQ(SearchIds(*reopened, "FRB-10001"), std::vector<long long>{id});
}

TEST_F(StoreTest, BlobsKeepEveryByte) {
    long long id = AddItem("PIC-1", "RESIMLI");
    std::string bytes("\xFF\xD8\x00\x01\x02\x00\xFF\xD9", 8);
    store_->Write([&](soci::session& sql) {
        store_->ExecRaw(sql, "INSERT INTO pictures (stock_id, bytes) VALUES (?, ?)",
                        {RawParam{static_cast<std::int64_t>(id)}, RawParam{BlobParam{bytes}}});
    });
    auto lease = store_->Acquire();
    auto read = store_->ReadBlob(lease.Session(), "SELECT bytes FROM pictures WHERE stock_id = ?", id);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, bytes);
    EXPECT_FALSE(store_->ReadBlob(lease.Session(), "SELECT bytes FROM pictures WHERE stock_id = ?", id + 99));
}

TEST_F(StoreTest, SearchRanksExactThenPrefixThenText) {
    long long contains = AddItem("ZZZ-1", "BAGLANTI FRB-100 ICIN ADAPTOR");
    long long prefix = AddItem("FRB-1001", "FREN BALATASI ARKA");
    long long exact = AddItem("FRB-100", "FREN BALATASI ON");
    EXPECT_EQ(SearchIds(*store_, "FRB-100"), (std::vector<long long>{exact, prefix, contains}));
    // The code without its separator finds the same part exactly.
    EXPECT_EQ(SearchIds(*store_, "FRB100").front(), exact);
}

TEST_F(StoreTest, SearchFindsAnyOemNumberHoweverItIsWritten) {
    long long a = AddItem("AMR-1", "AMORTİSÖR ARKA SOL", "8200 123 456", "77 01 208 265");
    AddItem("AMR-2", "AMORTİSÖR ARKA SAĞ", "8200 123 457");
    for (const char* text : {"7701208265", "77 01 208 265", "77-01-208-265"}) {
        auto ids = SearchIds(*store_, text);
        ASSERT_FALSE(ids.empty()) << text;
        EXPECT_EQ(ids.front(), a) << text;
    }
    EXPECT_EQ(SearchIds(*store_, "8200 123").size(), 2u);
}

struct TextCase {
    const char* query;
    std::vector<const char*> codes; // expected codes, in order
};

class SearchTextTest : public StoreTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(SearchTextTest, TreatsEveryTextAsText) {
    AddItem("YAG-1", "YAĞ FİLTRESİ RENAULT CLIO");
    AddItem("YAG-2", "MOTOR YAĞI %100 SENTETİK");
    AddItem("AB_12", "ALT_CIZGILI PARCA");
    AddItem("ABX12", "BASKA PARCA");
    AddItem("QT-1", "O'NEIL \"SPECIAL\" CONTA");
    AddItem("TRM-1", "TERMOSTAT STATOR");
    const TextCase& c = GetParam();
    std::vector<std::string> codes;
    auto lease = store_->Acquire();
    for (long long id : SearchIds(*store_, c.query)) {
        codes.push_back(
            QueryText(lease.Session(), "SELECT code FROM stock_items WHERE id = :i", Params().Add("i", id)));
    }
    std::vector<std::string> expected(c.codes.begin(), c.codes.end());
    EXPECT_EQ(codes, expected) << c.query;
}

INSTANTIATE_TEST_SUITE_P(Texts, SearchTextTest,
                         ::testing::Values(TextCase{"YAG FILTRESI", {"YAG-1"}}, // as the client sends it
                                           TextCase{"yağ filtresi", {"YAG-1"}}, // Turkish letters, lower case
                                           TextCase{"YAĞ", {"YAG-1", "YAG-2"}}, // every name with the word
                                           TextCase{"%100", {"YAG-2"}},         // % is a character
                                           TextCase{"%", {"YAG-2"}},            //
                                           TextCase{"B_1", {"AB_12"}},          // _ is a character, not any
                                           TextCase{"O'NEIL", {"QT-1"}},        // quotes
                                           TextCase{"\"SPECIAL\"", {"QT-1"}},   //
                                           TextCase{"' OR 1=1 --", {}},         // SQL is just text
                                           TextCase{"x'); DROP TABLE stock_items; --", {}}, //
                                           TextCase{"NEAR(a b) OR *", {}}, // index query syntax too
                                           TextCase{"   ", {}}, TextCase{"TERMOSTAT", {"TRM-1"}},
                                           // every three letters of it are in the name, the word is not
                                           TextCase{"TERMOSTATOR", {}}));

// Parts a full load retired stay in the catalogue; they must not fill the capped branches of a
// search and push out the part that can be ordered.
TEST_F(StoreTest, RetiredPartsTakeNoPlaceOfActiveOnes) {
    store_->Write([&](soci::session& sql) {
        StockWriter writer(sql);
        for (int i = 100; i < 220; ++i) {
            StockItemRecord r;
            r.code = "FLT-" + std::to_string(i);
            r.name = "FILTRE ESKI";
            r.listPrice = 1;
            writer.Insert(r);
        }
        sql << "UPDATE stock_items SET active = 0";
    });
    long long active = AddItem("FLT-999", "FILTRE YENI");
    EXPECT_EQ(SearchIds(*store_, "FILTRE", 2), std::vector<long long>{active}) << "by its name";
    auto lease = store_->Acquire();
    StockSearchSql s = BuildStockSearch(Dialect::Sqlite, "FLT-", 2);
    auto p = QueryPacket(lease.Session(), s.sql, s.params,
                         {{"id", FieldType::Integer}, {"rnk", FieldType::Integer}});
    ASSERT_EQ(p->RowCount(), 1u);
    EXPECT_EQ(p->AsInt(0, 0), active);
    EXPECT_EQ(p->AsInt(0, 1), 1) << "found as a code that starts with the text";
}

TEST_F(StoreTest, SearchStopsAtTheRowCap) {
    store_->Write([&](soci::session& sql) {
        StockWriter writer(sql);
        for (int i = 0; i < 40; ++i) {
            StockItemRecord r;
            r.code = "CAP-" + std::to_string(100 + i);
            r.name = "ORTAK PARCA";
            writer.Insert(r);
        }
    });
    EXPECT_EQ(SearchIds(*store_, "ORTAK", 10).size(), 10u);
    EXPECT_EQ(SearchIds(*store_, "ORTAK", 500).size(), 40u);
}

TEST_F(StoreTest, WritersOnSeveralSessionsWaitForEachOther) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                store_->Write([&](soci::session& sql) {
                    Execute(sql, "INSERT INTO settings (name, value) VALUES (:n, 'x')",
                            Params().Add("n", std::to_string(t) + "-" + std::to_string(i)));
                });
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    auto lease = store_->Acquire();
    EXPECT_EQ(QueryInt(lease.Session(), "SELECT COUNT(*) FROM settings", Params()), 100);
}

// A stored text folded in SQL is the search text folded in C++, on SQLite and PostgreSQL alike:
// so a search finds the same rows on both, whatever blanks or letters either side holds.
TEST(SearchText, TheDatabasesFoldStoredTextsAsTheSearchIsFolded) {
    BothDatabases databases{"zubra-store-fold"};
    const std::string texts[] = {
        "  yağ   filtresi ÖN  ",
        "ğüşöçıİĞÜŞÖÇ âÂîÎûÛ",
        "ANADOLU  OTO\t\tYEDEK\u00a0\u00a0PARÇA",
        "istanbul İSTANBUL ıstanbul",
        "café crème à la niño",
        "JOSÉ ÆSOP Дом ß",
        "100% _x_ \\",
        "",
        "   ",
    };
    for (const std::string& url : databases.urls) {
        SCOPED_TRACE(url.substr(0, 10));
        auto store = Store::Open(url, 1);
        auto lease = store->Acquire();
        for (const std::string& text : texts) {
            EXPECT_EQ(QueryText(lease.Session(), "SELECT " + store->FoldedSql(":t"), Params().Add("t", text)),
                      FoldSearchText(text))
                << text;
        }
    }
}

TEST(SearchText, FoldsLikeTheClientsSearchBox) {
    EXPECT_EQ(FoldSearchText("  yağ   filtresi ÖN  "), "YAG FILTRESI ON");
    EXPECT_EQ(FoldSearchText("ğüşöçıİĞÜŞÖÇ"), "GUSOCIIGUSOC");
    EXPECT_EQ(CompactKey("1K0 615-301.AA"), "1K0615301AA");
    EXPECT_EQ(ContainsPattern("10%_a\\"), "%10\\%\\_a\\\\%");
    EXPECT_EQ(FtsPhrase("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(PrefixUpperBound("AB"), "AC");
}

} // namespace

// A kept query answers what the same query answers run once, values of every kind converted
// alike, on both databases; on PostgreSQL the session's other queries are still planned for
// their values afterwards, whether the kept one succeeded or failed, and a session that lost its
// prepared statements (or holds many shapes) keeps answering.
TEST(KeptQuery, AnswersAsAOneTimeQueryAndLeavesTheSessionAsItWas) {
    BothDatabases databases{"zubra-store-kept"};
    const std::vector<ColumnDef> columns{{"whole", FieldType::Integer}, {"large", FieldType::LargeInt},
                                         {"real", FieldType::Float},    {"text", FieldType::String},
                                         {"day", FieldType::Date},      {"moment", FieldType::DateTime},
                                         {"none", FieldType::Integer}};
    const std::string query =
        "SELECT :w, 9007199254740993, 12.5, :t, '2026-12-13', '2026-12-13T10:30:00', NULL";
    for (const std::string& url : databases.urls) {
        SCOPED_TRACE(url.substr(0, 10));
        auto store = Store::Open(url, 1);
        auto lease = store->Acquire();
        for (const char* text : {"yağ filtresi", "O'Brien %_\\", ""}) {
            Params params = Params().Add("w", 3).Add("t", text);
            auto once = QueryPacket(lease.Session(), query, params, columns);
            auto kept = store->QueryKept(lease, query, params, columns);
            ASSERT_EQ(kept->RowCount(), 1u);
            for (size_t c = 0; c < columns.size(); ++c) {
                EXPECT_EQ(kept->IsNull(0, c), once->IsNull(0, c)) << c;
                EXPECT_EQ(kept->AsString(0, c), once->AsString(0, c)) << c;
            }
        }
        if (store->GetDialect() != Dialect::Postgresql) {
            continue;
        }
        auto mode = [&] { return QueryText(lease.Session(), "SHOW plan_cache_mode", Params()); };
        EXPECT_EQ(mode(), "auto");
        EXPECT_THROW(
            store->QueryKept(lease, "SELECT 1 / :d", Params().Add("d", 0), {{"v", FieldType::Integer}}),
            Error);
        EXPECT_EQ(mode(), "auto") << "after a kept query that failed";

        lease.Session() << "DEALLOCATE ALL";
        EXPECT_EQ(store->QueryKept(lease, query, Params().Add("w", 5).Add("t", "x"), columns)->AsInt(0, 0), 5)
            << "prepared again after the session lost it";
        for (int shape = 0; shape < 40; ++shape) {
            std::string q = "SELECT :v + " + std::to_string(shape);
            EXPECT_EQ(
                store->QueryKept(lease, q, Params().Add("v", 1), {{"v", FieldType::Integer}})->AsInt(0, 0),
                shape + 1);
        }
        EXPECT_LE(QueryInt(lease.Session(), "SELECT COUNT(*) FROM pg_prepared_statements", Params()), 32)
            << "a session keeps a bounded number of them";
    }
}

// PostgreSQL drops the pool's connections (a restart, a fail-over, an administrator) and for a
// while takes no new ones: calls fail meanwhile, and once it takes connections again each pooled
// session fails at most the one call that finds its connection gone, then works again.
TEST(StorePostgresql, APooledSessionReconnectsAfterTheDatabaseDroppedIt) {
    if (!PgDatabase::Available()) {
        GTEST_SKIP() << "no PostgreSQL (ZUBRA_TEST_PG_ADMIN)";
    }
    PgDatabase database;
    auto store = Store::Open(database.Url(), 1);
    auto select = [&] {
        auto lease = store->Acquire();
        return QueryInt(lease.Session(), "SELECT 1", Params());
    };
    ASSERT_EQ(select(), 1);
    std::string name = QueryText(store->Acquire().Session(), "SELECT current_database()", Params());
    // The administrator's side, from the server's own database.
    auto other = Store::Open(std::getenv("ZUBRA_TEST_PG_ADMIN"), 1);
    auto lease = other->Acquire();
    auto dropOthers = [&] {
        const char* others = "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = :d";
        QueryInt(lease.Session(),
                 "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = :d",
                 Params().Add("d", name));
        for (int i = 0; i < 100 && QueryInt(lease.Session(), others, Params().Add("d", name)) > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    for (bool away : {false, true}) {
        SCOPED_TRACE(away ? "the database takes no connections for a while" : "the connection dropped");
        if (away) {
            lease.Session() << "ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS false";
        }
        dropOthers();
        if (away) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_ANY_THROW(select()) << "no connection while the database takes none";
            }
            lease.Session() << "ALTER DATABASE " + name + " WITH ALLOW_CONNECTIONS true";
        }
        int failures = 0;
        for (int i = 0; i < 2; ++i) {
            try {
                select();
            } catch (const std::exception&) {
                ++failures;
            }
        }
        EXPECT_LE(failures, 1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(select(), 1) << "the session works again";
        }
    }
}
