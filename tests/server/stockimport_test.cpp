// The ERP's nightly road into the catalogue: `admin import-stock` reading CSV in UTF-8 and the
// Windows Turkish code page, full files that replace and update files that change, bad lines
// that change nothing (or are left out with --skip-bad), account discounts, and searches that
// see the old or the new catalogue while an import runs. On SQLite and, when ./test.sh runs
// its cluster, on PostgreSQL.
#include "common/error.h"
#include "server/admin.h"
#include "server/services/context.h"
#include "server/services/pricing.h"
#include "server/services/services.h"
#include "server/stockcsv.h"
#include "server/store/migrations.h"
#include "server/store/query.h"
#include "server/store/stockload.h"
#include "server/store/stocksearch.h"
#include "server/store/store.h"
#include "server/store/trigrambuild.h"
#include "tests/server/olderschema.h"
#include "tests/server/pgdatabase.h"

#include <gtest/gtest.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

namespace {

// "ŞANZIMAN YAĞ KEÇESİ ÇİFT ÖN" in the Windows Turkish code page.
const std::string kCp1254Name = "\xDE"
                                "ANZIMAN YA\xD0 KE\xC7"
                                "ES\xDD \xC7\xDD"
                                "FT \xD6N";
const std::string kUtf8Name = "ŞANZIMAN YAĞ KEÇESİ ÇİFT ÖN";

std::vector<std::string> ReadAll(const std::string& text, StockLoader::Mode mode,
                                 std::vector<StockLoadRow>* rows = nullptr) {
    std::istringstream in(text);
    StockCsv csv(in, mode);
    std::vector<std::string> problems;
    StockLoadRow row;
    std::string problem;
    while (csv.Next(row, problem)) {
        if (!problem.empty()) {
            problems.push_back(problem);
        } else if (rows != nullptr) {
            rows->push_back(row);
        }
    }
    return problems;
}

TEST(StockCsvReading, EncodingsAndSeparators) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"utf8-semicolon", "code;name;list_price\nZB-1;" + kUtf8Name + ";1.250,50\n"},
        {"utf8-bom-comma", "\xEF\xBB\xBF"
                           "code,name,list_price\nZB-1,\"" +
                               kUtf8Name + "\",\"1.250,50\"\n"},
        {"cp1254-semicolon", "code;name;list_price\r\nZB-1;" + kCp1254Name + ";1250.5\r\n"},
        {"cp1254-comma-quoted", "code,name,list_price\nZB-1,\"" + kCp1254Name + "\",1250.50\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StockLoadRow> rows;
        EXPECT_TRUE(ReadAll(c.text, StockLoader::Mode::Full, &rows).empty());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(*rows[0][StockField::Code], "ZB-1");
        EXPECT_EQ(*rows[0][StockField::Name], kUtf8Name);
        EXPECT_EQ(*rows[0][StockField::ListPrice], "1250.5");
        EXPECT_EQ(rows[0].line, 2);
    }
}

TEST(StockCsvReading, BadLinesNameTheirLineAndReason) {
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {";X;10", "no code"},
        {"A;;10", "no name"},
        {"A;X;on lira", "list_price \"on lira\" is no price"},
        {"A;X;-1", "list_price \"-1\" is no price"},
        {"A;X;10;120", "tax_rate \"120\" is no rate from 0 to 100"},
        {"A;X;10;;-3", "quantity1 \"-3\" is no quantity"},
        {"A;X;10;;5;7", "status1 \"7\" is no stock status from 0 to 5"},
        {"A;X;10;;;;;;2026-02-30", "campaign_start \"2026-02-30\" is no date (YYYY-MM-DD)"},
        {"A;X;10;;;;;;;;1|2|3|4|5", "more than four OEM numbers in oem_refs"},
        {"A;X;10;;;;;;;;;extra", "more fields than the header names"},
        {"A;\"X;10", "a quote is not closed before the end of the file"},
        {"A;Ş\xC4;10", "not UTF-8 text (the file's first letters were UTF-8)"},
    };
    const std::string header = "code;name;list_price;tax_rate;quantity1;status1;quantity2;campaign_price;"
                               "campaign_start;campaign_end;"
                               "oem_refs\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto problems = ReadAll(header + "OK-1;İYİ;5\n" + c.line + "\n", StockLoader::Mode::Full);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], std::string("line 3: ") + c.reason);
    }
    auto update =
        ReadAll("code;list_price;status1;quantity1\nA;1;;\nB;2;1;\nA;3;;\n", StockLoader::Mode::Update);
    ASSERT_EQ(update.size(), 2u);
    EXPECT_EQ(update[0], "line 3: status1 needs quantity1");
    EXPECT_EQ(update[1], "line 4: code A again (first on line 2)");
    // A quoted field may hold a line break; the next record keeps its own line number.
    std::vector<StockLoadRow> rows;
    EXPECT_TRUE(ReadAll("code;name\nA;\"İKİ\nSATIR\"\nB;X\n", StockLoader::Mode::Update, &rows).empty());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0][StockField::Name], "İKİ\nSATIR");
    EXPECT_EQ(rows[1].line, 4);
    // A byte the code page leaves out (0x81) in a file that is not UTF-8.
    auto undefined =
        ReadAll("code;name;list_price\nA;" + kCp1254Name + ";1\nB;X\x81;2\n", StockLoader::Mode::Full);
    ASSERT_EQ(undefined.size(), 1u);
    EXPECT_EQ(undefined[0], "line 3: a byte the Windows Turkish code page does not have");
}

TEST(StockCsvReading, HeadersThatCannotBeRead) {
    for (const char* header : {"kod;ad\n", "code;name\n", "code;name;list_price;renk\n",
                               "code;name;list_price;quantity;quantity1\n",
                               "code;name;list_price;oem_refs;oem1\n", "code;code;name;list_price\n", ""}) {
        SCOPED_TRACE(header);
        std::istringstream in(header);
        EXPECT_THROW(StockCsv(in, StockLoader::Mode::Full), Error);
    }
    std::istringstream update("code;list_price\n");
    EXPECT_NO_THROW(StockCsv(update, StockLoader::Mode::Update));
}

// A build beside the load that fails (its temporary file full, say) leaves the catalogue's table
// as it was and tells why, so that the load can build the table itself.
TEST(TrigramTableBuilding, AFailedBuildLeavesTheCatalogueAsItWas) {
    sqlite_api::sqlite3* db = nullptr;
    ASSERT_EQ(sqlite_api::sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite_api::sqlite3_exec(
                  db, "CREATE TABLE stock_fts (search_text); INSERT INTO stock_fts VALUES ('A')", nullptr,
                  nullptr, nullptr),
              SQLITE_OK);
    {
        TrigramTableBuilder builder("CREATE VIRTUAL TABLE stock_fts USING no_such_module(search_text)");
        builder.Add(1, "FREN BALATASI");
        EXPECT_FALSE(builder.CopyInto(db));
        EXPECT_NE(builder.Failure().find("no_such_module"), std::string::npos) << builder.Failure();
    }
    sqlite_api::sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite_api::sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM stock_fts", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite_api::sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite_api::sqlite3_column_int(count, 0), 1);
    sqlite_api::sqlite3_finalize(count);
    sqlite_api::sqlite3_close(db);
}

// The same imports on each database the test run offers.
class StockImport : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zubra-import-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::hash<std::string>{}(
                       ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        std::filesystem::create_directories(folder_);
        if (GetParam() == "postgresql") {
            if (!PgDatabase::Available()) {
                GTEST_SKIP() << "no PostgreSQL server (ZUBRA_TEST_PG_ADMIN)";
            }
            pg_ = std::make_unique<PgDatabase>();
            db_ = pg_->Url();
        } else {
            db_ = "sqlite:" + (folder_ / "import.db").string();
        }
        store_ = OpenStore(db_);
    }
    void TearDown() override {
        store_.reset();
        std::filesystem::remove_all(folder_);
    }

    struct Result {
        int status;
        std::string out, err;
    };
    Result Import(std::vector<std::string> flags, const std::string& name, const std::string& text) {
        std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        std::vector<std::string> args{"--db", db_, "import-stock"};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(path);
        std::ostringstream out, err;
        int status = RunAdmin(args, out, err);
        return {status, out.str(), err.str()};
    }
    std::int64_t Count(const std::string& sql) {
        Store::Lease lease = store_->Acquire();
        return QueryInt(lease.Session(), sql, Params());
    }
    std::string Text(const std::string& sql) {
        Store::Lease lease = store_->Acquire();
        return QueryText(lease.Session(), sql, Params());
    }
    // The parts a user's search finds.
    std::int64_t Found(const std::string& text, int cap = 1000000) {
        Store::Lease lease = store_->Acquire();
        StockSearchSql s = BuildStockSearch(store_->GetDialect(), text, cap);
        return QueryInt(lease.Session(), "SELECT COUNT(*) FROM (" + s.sql + ") AS hits", s.params);
    }

    // "code: status1 status2 on-hand incoming" of each part a search finds, by code.
    static std::string Figures(Store& store, const std::string& text = "STOK") {
        StockQuery q = StokAraGetirQuery(store.GetDialect(), text, 10, "2026-06-01");
        // The part's own columns, then its figures (read as numbers).
        std::vector<ColumnDef> columns(22, ColumnDef{"text", FieldType::String});
        columns.resize(30, ColumnDef{"figure", FieldType::Float});
        Store::Lease lease = store.Acquire();
        auto rows = QueryPacket(lease.Session(), q.sql, q.params, columns);
        std::string out;
        for (size_t r = 0; r < rows->RowCount(); ++r) {
            auto number = [&](size_t c) {
                return std::to_string(static_cast<long long>(rows->AsDouble(r, c)));
            };
            out += (out.empty() ? "" : ", ") + rows->AsString(r, 1) + ": " + number(22) + " " + number(23) +
                   " " + number(24) + " " + number(29);
        }
        return out;
    }

    std::filesystem::path folder_;
    std::unique_ptr<PgDatabase> pg_;
    std::string db_;
    std::shared_ptr<Store> store_;
};

const char kFullHeader[] = "code;name;brand;list_price;tax_rate;quantity1;status1;quantity2;campaign_price;"
                           "campaign_start;campaign_end;oem_refs\n";

TEST_P(StockImport, FullFileInBothEncodingsThenUpdateThenReplace) {
    // The same two parts, once in UTF-8 and once in the Windows Turkish code page.
    for (const std::string& name : {kUtf8Name, kCp1254Name}) {
        Result r = Import({"--full"}, "full.csv",
                          std::string(kFullHeader) + "ZB-1;" + name +
                              ";ELRİNG;1.250,50;20;5;3;2;999,90;2026-01-01;2026-12-31;8200 123-456|7700.111\n"
                              "ZB-2;FREN BALATASI;BOSCH;99.9;;0;;;;;;\n");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE active = 1"), 2);
    EXPECT_EQ(Text("SELECT name FROM stock_items WHERE code = 'ZB-1'"), kUtf8Name);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM stock_levels l JOIN stock_items s ON s.id = l.stock_id WHERE s.code = "
              "'ZB-1' AND ((warehouse = 1 AND status = 3 AND quantity = 5) OR (warehouse = 2 AND status = 1 "
              "AND quantity = 2))"),
        2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM campaigns WHERE price = 999.9 AND starts_on = '2026-01-01'"), 1);
    EXPECT_EQ(Found("8200123456"), 1) << "an OEM number of oem_refs finds its part";
    EXPECT_EQ(Found("7700.111"), 1);
    EXPECT_EQ(Found("700.111"), 1) << "a part of an OEM number, separator included";
    EXPECT_EQ(Found("111.770"), 0) << "its digits are in the part, the word is not";
    EXPECT_EQ(Found("KECESI"), 1) << "the search index holds the Turkish name, folded";
    EXPECT_EQ(Found("BALATA"), 1);

    // An update file: a price, a new name (searchable at once), a stock level, a campaign ended
    // and a new part; a part it does not name stays as it is.
    Result r = Import({}, "update.csv",
                      "code;name;list_price;quantity2;campaign_price\n"
                      "ZB-2;DİSK BALATA ARKA;;;\n"
                      "ZB-1;;1300;7;0\n"
                      "ZB-3;YENİ PARÇA;10;1;\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 new items, 2 changed"), std::string::npos) << r.out;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'ZB-1' AND list_price = 1300"), 1);
    EXPECT_EQ(Text("SELECT name FROM stock_items WHERE code = 'ZB-1'"), kUtf8Name);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'ZB-2' AND list_price = 99.9"), 1);
    EXPECT_EQ(Found("DISK"), 1);
    EXPECT_EQ(Found("FREN"), 0) << "the old name is no longer found";
    EXPECT_EQ(Found("8200123456"), 1) << "the OEM numbers a name change did not touch";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM campaigns"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_levels WHERE warehouse = 2 AND quantity = 7"), 1);
    EXPECT_EQ(Found("PARCA"), 1);

    // A full file that no longer names ZB-2: it is retired, its stock gone.
    r = Import({"--full"}, "replace.csv",
               std::string(kFullHeader) + "ZB-1;" + kUtf8Name + ";ELRİNG;1300;20;5;;;;;;\n" +
                   "ZB-3;YENİ PARÇA;;10;;1;;;;;;\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 retired"), std::string::npos) << r.out;
    EXPECT_EQ(Found("DISK"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE active = 1"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items"), 3) << "orders may still name a retired part";
    EXPECT_EQ(Found("8200123456"), 0) << "a full file without oem_refs values clears them";
}

TEST_P(StockImport, ABadLineChangesNothingUnlessSkipped) {
    ASSERT_EQ(Import({"--full"}, "first.csv", "code;name;list_price\nA-1;BİR;10\n").status, 0);
    const std::string bad = "code;name;list_price\nA-1;BİR;11\nA-2;İKİ;on lira\nA-3;;5\nA-4;DÖRT;4\n";
    Result r = Import({}, "bad.csv", bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 3: list_price \"on lira\" is no price"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing imported"), std::string::npos) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'A-1' AND list_price = 10"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items"), 1);

    // Line 4 is a new code without a name: only the catalogue knows, and it is reported too.
    r = Import({}, "bad2.csv", "code;name;list_price\nA-1;;12\nA-3;;5\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 3: code A-3 is new and has no name"), std::string::npos) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'A-1' AND list_price = 10"), 1);

    r = Import({"--skip-bad"}, "bad.csv", bad);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'A-1' AND list_price = 11"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items"), 2) << "A-4 came in, A-2 and A-3 did not";
}

TEST_P(StockImport, AccountDiscounts) {
    std::ostringstream quiet;
    ASSERT_EQ(RunAdmin({"--db", db_, "add-account", "120.01.001", "ÖRNEK OTO"}, quiet, quiet), 0)
        << quiet.str();
    const std::string file = "account_code;brand;main_group;rate1;rate2\n120.01.001;BOSCH;;10;2,5\n"
                             "120.01.001;;FREN;5;\n";
    ASSERT_EQ(Import({"--full"}, "discounts.csv", file).status, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM account_discounts WHERE rate1 = 10 AND rate2 = 2.5"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM account_discounts"), 2);
    Result r = Import({}, "more.csv", "account_code;brand;rate1\n120.01.001;BOSCH;12\n999;X;1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 3: no account with code 999"), std::string::npos) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM account_discounts WHERE rate1 = 10"), 1);
    ASSERT_EQ(Import({"--full"}, "one.csv", "account_code;brand;rate1\n120.01.001;BOSCH;12\n").status, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM account_discounts"), 1) << "a full file replaces";
}

// An account's rules price its parts, the most specific first; without a rule that fits, its own
// rate; an account without rules, or none at all, its own rate or nothing.
TEST_P(StockImport, AnAccountsRulesAndRateAsThePricesReadThem) {
    std::ostringstream quiet;
    for (const char* code : {"120.01.001", "120.01.002"}) {
        ASSERT_EQ(RunAdmin({"--db", db_, "add-account", code, "ÖRNEK OTO"}, quiet, quiet), 0) << quiet.str();
    }
    ASSERT_EQ(
        Import({"--full"}, "discounts.csv",
               "account_code;brand;main_group;rate1;rate2\n120.01.001;BOSCH;;10;2,5\n120.01.001;;FREN;5;\n"
               "120.01.001;BOSCH;FREN;12;\n")
            .status,
        0);
    store_->Write([](soci::session& sql) {
        sql << "UPDATE accounts SET discount_rate = 7 WHERE code = '120.01.001'";
        sql << "UPDATE accounts SET discount_rate = 3 WHERE code = '120.01.002'";
    });
    const std::int64_t ruled = Count("SELECT id FROM accounts WHERE code = '120.01.001'");
    const std::int64_t plain = Count("SELECT id FROM accounts WHERE code = '120.01.002'");
    struct Case {
        std::int64_t account;
        const char* brand;
        const char* group;
        double rate1, rate2;
    } cases[] = {
        {ruled, "BOSCH", "FREN", 12, 0}, {ruled, "BOSCH", "FILTRE", 10, 2.5},
        {ruled, "VALEO", "FREN", 5, 0},  {ruled, "VALEO", "FILTRE", 7, 0},
        {plain, "BOSCH", "FREN", 3, 0},  {plain + 1000, "BOSCH", "FREN", 0, 0},
    };
    Store::Lease lease = store_->Acquire();
    ReferenceCache cache; // one for every account, as a server keeps it
    for (const Case& c : cases) {
        DiscountRates rates =
            AccountDiscounts::Cached(cache, lease.Session(), c.account).For(c.brand, c.group);
        EXPECT_EQ(rates.rates[0], c.rate1) << c.account << " " << c.brand << " " << c.group;
        EXPECT_EQ(rates.rates[1], c.rate2) << c.account << " " << c.brand << " " << c.group;
    }
}

// While a full file replaces every part (above the size where the search index is rebuilt
// once), searches from another connection keep answering and see either the old catalogue or
// the new one, never a mix.
TEST_P(StockImport, SearchesSeeTheOldOrTheNewCatalogue) {
    constexpr int kOld = 300, kNew = 25000;
    std::string old = "code;name;list_price\n", fresh = old;
    for (int i = 0; i < kOld; ++i) {
        old += "E-" + std::to_string(i) + ";ESKİ PARÇA " + std::to_string(i) + ";1\n";
    }
    for (int i = 0; i < kNew; ++i) {
        fresh += "Y-" + std::to_string(i) + ";YENİ PARÇA " + std::to_string(i) + ";2\n";
    }
    ASSERT_EQ(Import({"--full"}, "old.csv", old).status, 0);
    ASSERT_EQ(Found("PARCA"), kOld);
    std::atomic<bool> done{false};
    std::set<std::int64_t> seen;
    std::thread searcher([&] {
        auto reader = OpenStore(db_);
        // In turn run once and through the statement the session keeps, as the server searches.
        for (bool kept = false; !done; kept = !kept) {
            Store::Lease lease = reader->Acquire();
            StockSearchSql s = BuildStockSearch(reader->GetDialect(), "PARCA", 1000000);
            const std::string count = "SELECT COUNT(*) FROM (" + s.sql + ") AS hits";
            seen.insert(
                kept ? reader->QueryKept(lease, count, s.params, {{"n", FieldType::Integer}})->AsInt(0, 0)
                     : QueryInt(lease.Session(), count, s.params));
        }
    });
    Result r = Import({"--full"}, "new.csv", fresh);
    done = true;
    searcher.join();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Found("PARCA"), kNew);
    EXPECT_EQ(Found("ESKI"), 0);
    for (std::int64_t n : seen) {
        EXPECT_TRUE(n == kOld || n == kNew) << n;
    }
}

// A common word fills the answer up to its cap, and a rarer one finds every part that holds it,
// wherever the parts stand in the catalogue.
TEST_P(StockImport, ASearchFillsItsCapAndFindsEveryPart) {
    std::string csv = "code;name;list_price\n";
    for (int i = 0; i < 300; ++i) {
        csv += "C-" + std::to_string(i) + ";ORTAK PARÇA" + (i % 7 == 0 ? " SEYREK" : "") + ";1\n";
    }
    ASSERT_EQ(Import({"--full"}, "common.csv", csv).status, 0);
    for (int cap : {1, 99, 150, 299, 300, 1000}) {
        EXPECT_EQ(Found("ORTAK", cap), std::min(cap, 300)) << cap;
    }
    EXPECT_EQ(Found("SEYREK PARCA", 150), 43);
}

// A part that several ways of searching find comes once, with its best rank, and a search's rows
// carry the columns of their own part: run once, and as the server runs it, with the plan each
// session keeps for any text. A code written without its separator starts with the compact text.
TEST_P(StockImport, ASearchGivesEachPartOnceWithItsOwnColumns) {
    ASSERT_EQ(Import({"--full"}, "ranks.csv",
                     "code;name;list_price\nZZZ-1;BAĞLANTI FRB-100 İÇİN;3\nFRB-1001;FREN BALATASI ARKA;2\n"
                     "FRB-100;FREN BALATASI ÖN;1\nFRB1005;FREN KAMPANASI;4\n")
                  .status,
              0);
    const std::vector<ColumnDef> columns{{"rnk", FieldType::Integer},
                                         {"code", FieldType::String},
                                         {"name", FieldType::String},
                                         {"price", FieldType::Float}};
    for (bool kept : {false, true}) {
        for (int cap : {500, 3, 2}) {
            Store::Lease lease = store_->Acquire();
            StockSearchSql s = BuildStockSearch(store_->GetDialect(), "FRB-100", cap);
            const std::string sql = "SELECT rnk, code, name, list_price FROM (" + s.sql + ") AS h";
            auto rows = kept ? store_->QueryKept(lease, sql, s.params, columns)
                             : QueryPacket(lease.Session(), sql, s.params, columns);
            std::vector<std::string> got;
            for (size_t r = 0; r < rows->RowCount(); ++r) {
                got.push_back(std::to_string(rows->AsInt(r, 0)) + " " + rows->AsString(r, 1) + " " +
                              rows->AsString(r, 2) + " " +
                              std::to_string(static_cast<int>(rows->AsDouble(r, 3))));
            }
            std::vector<std::string> want = {"0 FRB-100 FREN BALATASI ÖN 1",
                                             "1 FRB-1001 FREN BALATASI ARKA 2", "1 FRB1005 FREN KAMPANASI 4",
                                             "2 ZZZ-1 BAĞLANTI FRB-100 İÇİN 3"};
            want.resize(static_cast<size_t>(std::min(cap, 4)));
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << cap << (kept ? " kept" : " once");
        }
    }
}

// The stock figures a search shows follow every change of the stock and the incoming stock, by
// an import or by hand, and a search of several parts shows each its own.
TEST_P(StockImport, ASearchShowsTheStockAsItIsNow) {
    ASSERT_EQ(Import({"--full"}, "stock.csv",
                     "code;name;list_price;quantity1;status1;quantity2\nST-1;STOK BİR;1;5;3;2\n"
                     "ST-2;STOK İKİ;1;0;;\nST-3;STOK ÜÇ;1;;;\n")
                  .status,
              0);
    EXPECT_EQ(Figures(*store_), "ST-1: 3 1 7 0, ST-2: 0 0 0 0, ST-3: 0 0 0 0");
    auto id = [&](const std::string& code) {
        return std::to_string(Count("SELECT id FROM stock_items WHERE code = '" + code + "'"));
    };
    const std::string one = id("ST-1"), two = id("ST-2"), three = id("ST-3");
    struct Step {
        std::vector<std::string> statements;
        std::string want;
    } steps[] = {
        {{"INSERT INTO incoming_stock (stock_id, quantity) VALUES (" + one + ", 4), (" + two + ", 6)",
          "INSERT INTO incoming_stock (stock_id, quantity, received) VALUES (" + one + ", 50, 1)"},
         "ST-1: 3 1 7 4, ST-2: 0 0 0 6, ST-3: 0 0 0 0"},
        {{"UPDATE stock_levels SET status = 2, quantity = 10 WHERE warehouse = 1 AND stock_id = " + one},
         "ST-1: 2 1 12 4, ST-2: 0 0 0 6, ST-3: 0 0 0 0"},
        {{"DELETE FROM stock_levels WHERE warehouse = 2"}, "ST-1: 2 0 10 4, ST-2: 0 0 0 6, ST-3: 0 0 0 0"},
        {{"INSERT INTO stock_levels (stock_id, warehouse, status, quantity) VALUES (" + three + ", 2, 4, 8)",
          "UPDATE incoming_stock SET received = 1 WHERE stock_id = " + two},
         "ST-1: 2 0 10 4, ST-2: 0 0 0 0, ST-3: 0 4 8 0"},
        {{"DELETE FROM incoming_stock WHERE stock_id = " + one + " AND received = 1",
          "UPDATE incoming_stock SET stock_id = " + three + " WHERE stock_id = " + one,
          "UPDATE incoming_stock SET received = 0 WHERE stock_id = " + two},
         "ST-1: 2 0 10 0, ST-2: 0 0 0 6, ST-3: 0 4 8 4"},
    };
    for (const Step& step : steps) {
        store_->Write([&](soci::session& sql) {
            for (const std::string& statement : step.statements) {
                Execute(sql, statement, Params());
            }
        });
        EXPECT_EQ(Figures(*store_), step.want) << step.statements.front();
    }
    // A write that fails changes no figure.
    EXPECT_ANY_THROW(store_->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE stock_levels SET quantity = 99 WHERE stock_id = " + one, Params());
        throw std::runtime_error("half way");
    }));
    EXPECT_EQ(Figures(*store_), "ST-1: 2 0 10 0, ST-2: 0 0 0 6, ST-3: 0 4 8 4");

    ASSERT_EQ(Import({}, "update.csv", "code;quantity1;quantity2\nST-2;3;\nST-3;;0\n").status, 0);
    EXPECT_EQ(Figures(*store_), "ST-1: 2 0 10 0, ST-2: 1 0 3 6, ST-3: 0 0 0 4");
}

// A database of the version before: its parts' figures are there for the first search after the
// migration.
TEST_P(StockImport, AnOlderDatabaseShowsItsStockAfterTheMigration) {
    std::unique_ptr<PgDatabase> pg;
    std::string url = "sqlite:" + (folder_ / "older.db").string();
    if (GetParam() == "postgresql") {
        pg = std::make_unique<PgDatabase>();
        url = pg->Url();
    }
    auto older = Store::Open(url, 1);
    MakeOlderSchema(*older, 8);
    older->Write([&](soci::session& sql) {
        sql << "INSERT INTO stock_items (id, code, name, search_text) VALUES "
               "(1, 'ST-1', 'STOK BIR', 'ST-1 STOK BIR'), (2, 'ST-2', 'STOK IKI', 'ST-2 STOK IKI')";
        sql << "INSERT INTO stock_levels (stock_id, warehouse, status, quantity) VALUES (1, 1, 3, 5), "
               "(1, 2, 1, 2)";
        sql << "INSERT INTO incoming_stock (stock_id, quantity) VALUES (2, 6), (2, 1)";
    });
    older->Migrate();
    EXPECT_EQ(older->SchemaVersion(), Store::LatestSchemaVersion());
    EXPECT_EQ(Figures(*older), "ST-1: 3 1 7 0, ST-2: 0 0 0 7");
}

// A first load large enough to build the search index once: its parts are found by code, OEM
// number and name, and the catalogue refuses a key of a part it does not have again afterwards.
TEST_P(StockImport, ALargeFirstLoadEndsWithItsChecksInPlace) {
    constexpr int kParts = 25000;
    // Every other part has stock in the first warehouse; every fifth part has stock in the second
    // warehouse, with a status of its own.
    std::string file = "code;name;list_price;oem_refs;quantity1;campaign_price;quantity2;status2\n";
    for (int i = 0; i < kParts; ++i) {
        file += "L-" + std::to_string(i) + ";PARÇA " + std::to_string(i) + ";3;OE " + std::to_string(i) +
                ";" + std::to_string(i % 2) + ";2;" + (i % 5 == 0 ? "4;3" : ";") + "\n";
    }
    ASSERT_EQ(Import({"--full"}, "first.csv", file).status, 0);
    EXPECT_EQ(Found("L-12345"), 1);
    EXPECT_EQ(Found("OE12345"), 1);
    EXPECT_EQ(Found("PARCA 2499"), 13); // 2499, 12499, 22499 and 24990-24999
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_levels"), 2 * kParts) << "a full file's empty quantity is 0";
    EXPECT_EQ(Figures(*store_, "L-12345"), "L-12345: 1 3 5 0");
    EXPECT_EQ(Figures(*store_, "L-12346"), "L-12346: 0 0 0 0");
    EXPECT_EQ(Figures(*store_, "L-12347"), "L-12347: 1 0 1 0");
    Store::Lease lease = store_->Acquire();
    EXPECT_ANY_THROW(Execute(lease.Session(),
                             "INSERT INTO stock_keys (key_text, stock_id) VALUES ('X', 99999999)", Params()));
    EXPECT_ANY_THROW(
        Execute(lease.Session(),
                "INSERT INTO stock_levels (stock_id, warehouse, status, quantity) VALUES (99999999, "
                "1, 0, 1)",
                Params()));
    EXPECT_ANY_THROW(Execute(lease.Session(),
                             "INSERT INTO stock_keys (key_text, stock_id) SELECT key_text, stock_id FROM "
                             "stock_keys WHERE key_text = 'L-1'",
                             Params()))
        << "a key twice";
    if (store_->GetDialect() == Dialect::Sqlite) {
        // The trigram table merges its segments again for the row-by-row changes that follow.
        EXPECT_EQ(Count("SELECT v FROM stock_fts_config WHERE k = 'automerge'"), 4);
        Execute(lease.Session(), "UPDATE stock_items SET search_text = 'TERMOSTAT' WHERE code = 'L-7'",
                Params());
        EXPECT_EQ(Found("TERMOSTAT"), 1);
    }
}

// A large first load through a session that searched the empty catalogue before: its search
// index is whole afterwards and follows the row-by-row changes. With a bad row left out, that
// part is in neither the catalogue nor its search.
TEST_P(StockImport, ALargeFirstLoadThroughASessionThatSearchedBefore) {
    constexpr int kParts = 25000;
    std::string file = "code;name;list_price\n";
    for (int i = 0; i < kParts; ++i) {
        file += "L-" + std::to_string(i) + ";PARÇA " + std::to_string(i) + ";3\n";
    }
    for (const bool skipBad : {false, true}) {
        SCOPED_TRACE(skipBad ? "the bad row left out" : "the bad row refused");
        std::unique_ptr<PgDatabase> pg;
        std::string url = "sqlite:" + (folder_ / (skipBad ? "skip.db" : "refuse.db")).string();
        if (GetParam() == "postgresql") {
            pg = std::make_unique<PgDatabase>();
            url = pg->Url();
        }
        OpenStore(url); // the schema
        auto single = Store::Open(url, 1);
        // Counted once and through the statement the session keeps, as the server searches.
        auto found = [&](const std::string& text) {
            Store::Lease lease = single->Acquire();
            StockSearchSql s = BuildStockSearch(single->GetDialect(), text, 1000000);
            const std::string count = "SELECT COUNT(*) FROM (" + s.sql + ") AS hits";
            std::int64_t once = QueryInt(lease.Session(), count, s.params);
            EXPECT_EQ(single->QueryKept(lease, count, s.params, {{"n", FieldType::Integer}})->AsInt(0, 0),
                      once)
                << text;
            return once;
        };
        EXPECT_EQ(found("PARCA 1"), 0);
        std::vector<StockLoadRow> rows;
        ASSERT_TRUE(ReadAll(file, StockLoader::Mode::Full, &rows).empty());
        rows[777][StockField::Name].reset(); // a new part without a name cannot go in
        StockLoader::Outcome outcome;
        single->WriteBulk([&](soci::session& sql) {
            StockLoader loader(*single, sql, StockLoader::Mode::Full);
            for (const StockLoadRow& row : rows) {
                loader.Add(row);
            }
            outcome = loader.Apply(skipBad, {});
        });
        ASSERT_EQ(outcome.problems.size(), 1u);
        EXPECT_EQ(outcome.added, skipBad ? kParts - 1 : 0);
        if (!skipBad) {
            continue;
        }
        EXPECT_EQ(found("L-12345"), 1);
        EXPECT_EQ(found("PARCA 2499"), 13); // 2499, 12499, 22499 and 24990-24999
        EXPECT_EQ(found("L-777"), 10);      // L-7770 to L-7779, not L-777 itself
        {
            Store::Lease lease = single->Acquire();
            EXPECT_EQ(
                QueryInt(lease.Session(),
                         "SELECT COUNT(*) FROM stock_keys k WHERE NOT EXISTS (SELECT 1 FROM stock_items i "
                         "WHERE i.id = k.stock_id)",
                         Params()),
                0)
                << "a key of the part left out";
        }
        auto run = [&](const std::string& statement) {
            Store::Lease lease = single->Acquire();
            Execute(lease.Session(), statement, Params());
        };
        run("UPDATE stock_items SET search_text = 'TERMOSTAT' WHERE code = 'L-7'");
        run("DELETE FROM stock_items WHERE code = 'L-8'");
        EXPECT_EQ(found("TERMOSTAT"), 1);
        EXPECT_EQ(found("L-8"), 1110); // L-80 to L-8999, not L-8 itself
        if (single->GetDialect() == Dialect::Sqlite) {
            // FTS5's own check of the table against the parts' texts.
            EXPECT_NO_THROW(run("INSERT INTO stock_fts(stock_fts) VALUES ('integrity-check')"));
        }
    }
}

// The same load with one code given twice: it fails whole, and the checks that a first load
// makes again at its end are in place afterwards.
TEST_P(StockImport, ALargeFirstLoadWithACodeTwiceChangesNothing) {
    std::string file = "code;name;list_price;quantity1;quantity2;campaign_price\n";
    for (int i = 0; i < 25000; ++i) {
        file += "L-" + std::to_string(i % 24999) + ";PARÇA;3;1;2;2\n";
    }
    Result r = Import({"--full"}, "twice.csv", file);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("L-0"), std::string::npos) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_levels"), 0);
    ASSERT_EQ(
        Import({"--full"}, "one.csv", "code;name;list_price;quantity1;campaign_price\nK-1;PARÇA;3;1;2\n")
            .status,
        0);
    Store::Lease lease = store_->Acquire();
    for (const char* twice :
         {"INSERT INTO stock_items (code, name, list_price) VALUES ('K-1', 'B', 1)",
          "INSERT INTO stock_levels (stock_id, warehouse, status, quantity) SELECT stock_id, warehouse, 0, 0 "
          "FROM stock_levels",
          "INSERT INTO campaigns (stock_id, price, flag) SELECT stock_id, 1, 1 FROM campaigns"}) {
        EXPECT_ANY_THROW(Execute(lease.Session(), twice, Params())) << twice;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, StockImport, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
