// The ERP's data in: the CSV road of every kind (encodings, Turkish numbers and dates, every row
// checked with its line and reason and nothing half-applied, newest change wins, full files that
// retire), integration keys, and the exchange addresses on the real server binary. The road runs
// on SQLite and, when ./test.sh runs its cluster, on PostgreSQL.
#include "server/admin.h"
#include "server/exchange/exchangecsv.h"
#include "server/exchange/importroad.h"
#include "server/services/services.h"
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demologin.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/rawhttp.h"
#include "tests/server/serverprocess.h"
#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Every text goes through all three parsers. A number is read with a Turkish comma decimal and dot
// thousands, or with a plain dot. A date is read day-first with dots or slashes, or as ISO, and a
// date alone is a date-time at midnight. A text with a time is no date, and impossible days, month
// 13, hour 24 and two-digit years are refused by all three.
TEST(ExchangeValues, NumbersDatesAndTimes) {
    struct Case {
        std::string text;
        std::optional<std::string> number, date, dateTime;
    };
    const Case cases[] = {
        {"1.234,56", "1234.56", std::nullopt, std::nullopt},
        {"1234.56", "1234.56", std::nullopt, std::nullopt},
        {"-12,5", "-12.5", std::nullopt, std::nullopt},
        {"on iki", std::nullopt, std::nullopt, std::nullopt},
        {"31.12.2026", std::nullopt, "2026-12-31", "2026-12-31T00:00:00"},
        {"1/2/2026", std::nullopt, "2026-02-01", "2026-02-01T00:00:00"},
        {"2026-12-31", std::nullopt, "2026-12-31", "2026-12-31T00:00:00"},
        {"31.12.2026 14:30", std::nullopt, std::nullopt, "2026-12-31T14:30:00"},
        {"1.3.2026 9:05", std::nullopt, std::nullopt, "2026-03-01T09:05:00"},
        {"2026-12-31T08:05:09", std::nullopt, std::nullopt, "2026-12-31T08:05:09"},
        {"2026-12-31 08:05:09", std::nullopt, std::nullopt, "2026-12-31T08:05:09"},
        {"30.02.2026", std::nullopt, std::nullopt, std::nullopt},
        {"2026-13-01", std::nullopt, std::nullopt, std::nullopt},
        {"31.12.2026 24:00", std::nullopt, std::nullopt, std::nullopt},
        {"31.12.26", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExchangeNumber(c.text), c.number);
        EXPECT_EQ(ExchangeDate(c.text), c.date);
        EXPECT_EQ(ExchangeDateTime(c.text), c.dateTime);
    }
}

// The same road on each database the test run offers.
class ExchangeRoad : public ::testing::TestWithParam<std::string> {
protected:
    // PostgreSQL runs get a fresh database, held in pg_ for the fixture's life, and are skipped
    // without ZUBRA_TEST_PG_ADMIN; SQLite runs use a file in the fixture's temporary folder. The
    // three loads give every case the same master data: representatives R1 and R2, accounts 120.01
    // (R1, rate 5) and 120.02 (R2, rate 0) with one representative link each, and parts P1 and P2,
    // with P2 priced "45,50" in the Turkish form.
    void SetUp() override {
        if (GetParam() == "postgresql") {
            if (!PgDatabase::Available()) {
                GTEST_SKIP() << "no PostgreSQL server (ZUBRA_TEST_PG_ADMIN)";
            }
            pg_ = std::make_unique<PgDatabase>();
            db_ = pg_->Url();
        } else {
            db_ = "sqlite:" + folder_.File("exchange.db");
        }
        store_ = OpenStore(db_);
        // A small distributor: two representatives, two dealers, two parts.
        Load("reps", "code;name;phone\nR1;AHMET YILMAZ;0212 000 00 01\nR2;MEHMET KAYA;\n");
        Load("accounts", "code;name;city;rep_code;discount_rate\n120.01;ÖRNEK OTO;İSTANBUL;R1;5\n120.02;"
                         "DENEME OTOMOTİV;ANKARA;R2;0\n");
        Load("parts", "code;name;list_price\nP1;FREN BALATASI;100\nP2;YAĞ FİLTRESİ;45,50\n");
    }

    // Feeds the text to the import as a stream. With the default options a single bad line refuses
    // the file, as the cases below expect.
    ImportReport Run(const std::string& kind, const std::string& text, ImportOptions options = {}) {
        std::istringstream in(text);
        return RunImport(*store_, kind, in, options);
    }
    // Use this for files that must go in; the assertion message shows the whole-file failure and
    // the first bad line's reason. A fatal failure here ends only this call, not its caller.
    void Load(const std::string& kind, const std::string& text, ImportOptions options = {}) {
        ImportReport r = Run(kind, text, options);
        ASSERT_TRUE(r.applied) << kind << ": " << r.failure << (r.bad.empty() ? "" : " " + r.bad[0].reason);
    }
    std::string Text(const std::string& sql) {
        Store::Lease lease = store_->Acquire();
        return QueryText(lease.Session(), sql, Params());
    }
    std::int64_t Count(const std::string& sql) {
        Store::Lease lease = store_->Acquire();
        return QueryInt(lease.Session(), sql, Params());
    }
    // A fingerprint of the tables the road writes, to show that a refused file changed nothing.
    std::string Fingerprint() {
        std::string out;
        for (const char* t :
             {"sales_reps", "accounts", "rep_accounts", "users", "stock_items", "incoming_stock", "orders",
              "order_lines", "invoices", "invoice_lines", "collections", "account_movements",
              "delivery_types", "cargo_types", "cargo_companies"}) {
            out +=
                std::string(t) + "=" + std::to_string(Count(std::string("SELECT COUNT(*) FROM ") + t)) + " ";
        }
        // The counts alone would miss a refused file that only changed a row, so the name, city
        // and rate of 120.01, the fields the cases touch, are appended.
        return out +
               Text("SELECT name || '/' || city || '/' || CAST(discount_rate AS TEXT) FROM accounts WHERE "
                    "code = '120.01'");
    }

    TempFolder folder_{"zubra-exchange"};
    std::unique_ptr<PgDatabase> pg_;
    std::string db_;
    std::shared_ptr<Store> store_;
};

TEST_P(ExchangeRoad, MasterDataInBothEncodingsAndSeparators) {
    // The SetUp loads linked 120.02 to R2 through rep_code and wrote one representative link per
    // account.
    EXPECT_EQ(Text("SELECT r.code FROM accounts a JOIN sales_reps r ON r.id = a.sales_rep_id WHERE a.code = "
                   "'120.02'"),
              "R2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rep_accounts"), 2);
    // The same account in the Windows Turkish code page with commas, and in UTF-8 with a byte
    // order mark: the one stored name.
    const std::string cp1254 =
        "code,name,city\n120.01,\"\xD6RNEK OTO, \xDE\x55\x42\x45\",\"\xDD\x5AM\xDDR\"\n";
    // No option names the separator or the encoding: the same import reads this comma-separated,
    // quoted file and the semicolon files, and the comma inside the quotes stays part of the name.
    ImportReport r = Run("accounts", cp1254);
    ASSERT_TRUE(r.applied) << r.failure;
    EXPECT_EQ(r.changed, 1);
    // The text is stored as UTF-8 whatever the file's encoding.
    EXPECT_EQ(Text("SELECT name || '/' || city FROM accounts WHERE code = '120.01'"),
              "ÖRNEK OTO, ŞUBE/İZMİR");
    // A UTF-8 byte order mark before the header is accepted; the single out-of-range rate refuses
    // the whole file.
    r = Run("accounts", "\xEF\xBB\xBF"
                        "code;name;city;discount_rate\n120.01;ÖRNEK OTO, ŞUBE;İZMİR;1.234,5\n");
    EXPECT_FALSE(r.applied); // 1234.5 % is no rate
    ASSERT_EQ(r.bad.size(), 1u);
    EXPECT_EQ(r.bad[0].reason, "discount_rate \"1.234,5\" is no rate from 0 to 100");
    r = Run("accounts", "\xEF\xBB\xBF"
                        "code;name;city;discount_rate\n120.01;ÖRNEK OTO, ŞUBE;İZMİR;12,5\n");
    // "12,5" is 12.5, and only the rate differs from the stored row, so one row changes.
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(Text("SELECT CAST(discount_rate AS TEXT) FROM accounts WHERE code = '120.01'"), "12.5");
    // The same file again changes nothing.
    r = Run("accounts", "\xEF\xBB\xBF"
                        "code;name;city;discount_rate\n120.01;ÖRNEK OTO, ŞUBE;İZMİR;12,5\n");
    // Rows equal to the stored ones count as neither changed nor added.
    EXPECT_EQ(r.changed, 0);
    EXPECT_EQ(r.added, 0);
}

TEST_P(ExchangeRoad, EveryBadLineIsReportedAndNothingIsHalfApplied) {
    struct Case {
        const char* kind;
        std::string file;
        std::string problem; // the one bad line's "line N: reason"
    };
    // A duplicate code names the line it was first seen on. In the encoding case the first data
    // line settled on UTF-8, so a later line that is not UTF-8 is a bad line rather than a reason
    // to reread the file.
    const Case cases[] = {
        {"statement",
         "account_code;kind;document_no;date;debit\n120.01;Fatura;F1;01.03.2026;100\n"
         "999;Fatura;F2;01.03.2026;50\n",
         "line 3: no account with code 999"},
        {"incoming",
         "document_no;part_code;quantity;expected_on\nS1;P1;10;2026-04-01\nS1;YOK-1;5;2026-04-01\n",
         "line 3: no part with code YOK-1"},
        {"accounts", "code;name;rep_code\n120.03;YENİ BAYİ;R1\n120.04;BAŞKA BAYİ;R9\n",
         "line 3: no representative with code R9"},
        {"collections",
         "document_no;account_code;collected_at;amount\nT1;120.01;01.03.2026;100\n"
         "T2;120.02;01.03.2026;-5\n",
         "line 3: amount \"-5\" is negative"},
        {"statement", "account_code;kind;document_no;date;credit\n120.01;Tahsilat;T1;31.02.2026;100\n",
         "line 2: date \"31.02.2026\" is no date"},
        {"accounts", "code;name\n120.03;YENİ BAYİ\n120.03;YENİ BAYİ İKİ\n",
         "line 3: code 120.03 again (first on line 2)"},
        {"accounts", "code;name\n120.03;ŞENOL OTO\n120.04;\xDE\x45NOL\n",
         "line 3: not UTF-8 text (the file's first letters were UTF-8)"},
        {"statement", "account_code;kind;document_no;date;debit;credit\n120.01;Virman;V1;01.03.2026;5;5\n",
         "line 2: a movement is either debit or credit, not both"},
        {"orders-update", "order_no;status\n12345;3\n", "line 2: no order with number 12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.problem);
        const std::string before = Fingerprint();
        ImportReport r = Run(c.kind, c.file);
        EXPECT_FALSE(r.applied);
        ASSERT_EQ(r.bad.size(), 1u);
        // The report is rebuilt as "line N: reason" so it can be compared with the case in one
        // string.
        EXPECT_EQ("line " + std::to_string(r.bad[0].line) + ": " + r.bad[0].reason, c.problem);
        EXPECT_EQ(Fingerprint(), before);
    }
    // With the bad lines skipped the good ones go in.
    ImportOptions skip;
    skip.skipBad = true;
    ImportReport r = Run("statement", cases[0].file, skip);
    EXPECT_TRUE(r.applied);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.bad.size(), 1u);
    // A file the road cannot read at all.
    r = Run("accounts", "code;name;colour\n120.05;X;mavi\n");
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(r.failure, "the header names an unknown column \"colour\"");
    r = Run("accounts", "name\nX\n");
    EXPECT_EQ(r.failure, "the header line has no column \"code\"");
}

// changed_at orders the updates of one row. A row older than the stored stamp is applied as a
// no-op with a note, not reported as a bad line. Both spellings of the stamp, "13.03.2026 10:00"
// and ISO, are compared as ISO date-times.
TEST_P(ExchangeRoad, AnOlderChangeNeverOverwritesANewerOne) {
    Load("accounts", "code;name;changed_at\n120.01;ÖRNEK OTO ONLU;13.03.2026 10:00\n");
    // A delta file of the morning arrives after the one of ten o'clock: left out, told.
    ImportReport r = Run("accounts", "code;name;changed_at\n120.01;ÖRNEK OTO DOKUZLU;2026-03-13T09:00:00\n");
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(r.changed, 0);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(
        r.notes[0],
        "line 2: changed_at 2026-03-13T09:00:00 is older than the stored 2026-03-13T10:00:00, left as it is");
    // The name stamped 10:00 is kept.
    EXPECT_EQ(Text("SELECT name FROM accounts WHERE code = '120.01'"), "ÖRNEK OTO ONLU");
    r = Run("accounts", "code;name;changed_at\n120.01;ÖRNEK OTO ON BİRLİ;13.03.2026 11:00\n");
    EXPECT_EQ(r.changed, 1);
    // The newer stamp is stored in erp_changed_at, in its ISO form.
    EXPECT_EQ(Text("SELECT name || ' ' || erp_changed_at FROM accounts WHERE code = '120.01'"),
              "ÖRNEK OTO ON BİRLİ 2026-03-13T11:00:00");
    // An older row in a full file still names its account: it is not retired.
    ImportOptions full;
    full.full = true;
    // The row for 120.01 is too old to apply, yet it still counts as named, so nothing is retired.
    // The empty changed_at of 120.02 does not make its row bad.
    r = Run("accounts", "code;name;changed_at\n120.01;ESKİ;01.01.2026\n120.02;DENEME OTOMOTİV;\n", full);
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(r.retired, 0);
    EXPECT_EQ(Text("SELECT name FROM accounts WHERE code = '120.01'"), "ÖRNEK OTO ON BİRLİ");
}

// Three movements are loaded; a full statement naming only F1 then retires the other two. For
// movements, retiring removes rows, so the table shrinks to 1. For accounts, retiring sets active
// to 0, and a later full file naming the account sets it back to 1. A full rep-accounts file
// replaces the links, so SetUp's R1/120.01 and R2/120.02 give way to the single R1/120.02.
TEST_P(ExchangeRoad, FullFilesRetireOrReplaceWhatTheyDoNotName) {
    Load("statement", "account_code;kind;document_no;date;debit;credit\n120.01;Fatura;F1;01.03.2026;100;\n"
                      "120.01;Tahsilat;T1;02.03.2026;;60\n120.02;Fatura;F2;03.03.2026;10;\n");
    ImportOptions full;
    full.full = true;
    ImportReport r =
        Run("statement", "account_code;kind;document_no;date;debit\n120.01;Fatura;F1;01.03.2026;100\n", full);
    ASSERT_TRUE(r.applied);
    EXPECT_EQ(r.retired, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM account_movements"), 1);
    r = Run("accounts", "code;name\n120.01;ÖRNEK OTO\n", full);
    EXPECT_EQ(r.retired, 1);
    EXPECT_EQ(Count("SELECT active FROM accounts WHERE code = '120.02'"), 0);
    // Named again by the next full file, the account is active again.
    r = Run("accounts", "code;name\n120.01;ÖRNEK OTO\n120.02;DENEME OTOMOTİV\n", full);
    EXPECT_EQ(Count("SELECT active FROM accounts WHERE code = '120.02'"), 1);
    r = Run("rep-accounts", "rep_code;account_code\nR1;120.02\n", full);
    EXPECT_EQ(
        Text("SELECT CAST(COUNT(*) AS TEXT) || ' ' || MIN(a.code) FROM rep_accounts x JOIN accounts a ON "
             "a.id = x.account_id"),
        "1 120.02");
}

// A full file some of whose lines were skipped retires nothing: the skipped line may have named
// what the file seems to leave out, and a typo must not retire a dealer, a part or his discounts.
TEST_P(ExchangeRoad, AFullFileWithSkippedLinesRetiresNothing) {
    // Discounts for both accounts are loaded first, so that the discounts case has one that could
    // be lost.
    Load("discounts", "account_code;brand;rate1\n120.01;BOSCH;5\n120.02;BOSCH;7\n");
    ImportOptions fullSkipping;
    fullSkipping.full = true;
    fullSkipping.skipBad = true;
    // Each file's bad line names what a plain full file would retire: account 120.02, part P2 or
    // the discount of 120.02. With skipBad the file still applies, but retired stays 0, the named
    // row stays, and a note worded exactly as below gives the number of skipped lines.
    const struct {
        const char* kind;
        const char* file; // its second line is bad
        const char* kept;
    } cases[] = {
        {"accounts", "code;name;discount_rate\n120.01;ÖRNEK OTO;5\n120.02;DENEME OTOMOTİV;yüzde\n",
         "SELECT active FROM accounts WHERE code = '120.02'"},
        {"parts", "code;name;list_price\nP1;FREN BALATASI;100\nP2;YAĞ FİLTRESİ;kırk\n",
         "SELECT active FROM stock_items WHERE code = 'P2'"},
        {"discounts", "account_code;brand;rate1\n120.01;BOSCH;5\n120.02;BOSCH;yüz\n",
         "SELECT COUNT(*) FROM account_discounts d JOIN accounts a ON a.id = d.account_id WHERE a.code = "
         "'120.02'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ImportReport r = Run(c.kind, c.file, fullSkipping);
        ASSERT_TRUE(r.applied) << r.failure;
        ASSERT_EQ(r.bad.size(), 1u);
        EXPECT_EQ(r.bad[0].line, 3);
        EXPECT_EQ(r.retired, 0);
        EXPECT_EQ(Count(c.kept), 1);
        EXPECT_NE(std::find(r.notes.begin(), r.notes.end(),
                            "1 bad lines were skipped, so this full file "
                            "retires nothing"),
                  r.notes.end());
    }
    // Read whole, the same full file retires what it leaves out.
    ImportOptions full;
    full.full = true;
    // The same kind of file with no bad line and without skipBad does retire 120.02.
    EXPECT_EQ(Run("accounts", "code;name\n120.01;ÖRNEK OTO\n", full).retired, 1);
}

// A users file that would create users is refused outright without a passwords file, and nothing
// is written. With a passwords file, each new user gets a generated password written there, under
// the header "user;password", and the file gets mode 0600.
TEST_P(ExchangeRoad, NewUsersGetAPasswordOnlyTheOperatorReads) {
    const std::string file =
        "user;type;account_code;rep_code;mail;computer\nbayi1;3;120.01;;bayi1@ornek.com.tr;PC-1\n"
        "temsilci1;1;;R1;;\n";
    ImportReport r = Run("users", file);
    EXPECT_FALSE(r.applied);
    EXPECT_NE(r.failure.find("--passwords FILE"), std::string::npos) << r.failure;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM users"), 0);
    ImportOptions options;
    options.passwordsFile = folder_.File("passwords.csv");
    r = Run("users", file, options);
    ASSERT_TRUE(r.applied) << r.failure;
    EXPECT_EQ(r.added, 2);
    // Only the permission bits of st_mode are compared, and they must be owner read and write
    // only.
    struct stat st {};
    ASSERT_EQ(::stat(options.passwordsFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(options.passwordsFile);
    std::string header, line;
    std::getline(in, header);
    std::getline(in, line);
    EXPECT_EQ(header, "user;password");
    // The name as the login dialog types it (Turkish capitals), or the user could never log in.
    ASSERT_EQ(line.rfind("BAYİ1;", 0), 0u);
    // rfind(prefix, 0) == 0 above is a prefix test. "bayi1" was upper-cased the Turkish way into
    // "BAYİ1", and the password is everything after the first ';'.
    const std::string password = line.substr(line.find(';') + 1);
    const std::string hash = Text("SELECT password_hash FROM users WHERE user_name = 'BAYİ1'");
    // The stored hash verifies the written password and does not contain it.
    EXPECT_TRUE(VerifyPassword(hash, password));
    EXPECT_EQ(hash.find(password), std::string::npos);
    EXPECT_EQ(Text("SELECT c.identity FROM computers c JOIN users u ON u.id = c.user_id"), "PC-1");
    // Known users change without a new password (and the file is never written twice).
    r = Run("users", "user;type;mail\nbayi1;4;yeni@ornek.com.tr\n", options);
    ASSERT_TRUE(r.applied) << r.failure;
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(Text("SELECT password_hash FROM users WHERE user_name = 'BAYİ1'"), hash);
    // A new user of a dealer type without account_code is a bad line.
    r = Run("users", "user;type\nbayi2;3\n", options);
    ASSERT_EQ(r.bad.size(), 1u);
    EXPECT_EQ(r.bad[0].reason, "a dealer's user (type 3 or 4) needs account_code");
}

// The delivery and cargo lookups go in first because order rows refer to them by name. The cargo
// row with an empty company adds a cargo type but no company, which leaves two companies.
TEST_P(ExchangeRoad, OrdersOfTheErpAndTheirChanges) {
    Load("delivery", "name;sort_order\nKARGO İLE;1\nGEL AL;2\n");
    Load("cargo",
         "type;company;sort_order\nANLAŞMALI;ARAS KARGO;1\nANLAŞMALI;YURTİÇİ KARGO;2\nALICI ÖDEMELİ;;3\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM cargo_companies"), 2);
    const std::string orders = "order_no;account_code;ordered_at;status;delivery;cargo_type;line_no;part_"
                               "code;quantity;unit_price;rate1;"
                               "delivered;remaining\n"
                               "T-100;120.01;10.03.2026 09:15;3;KARGO İLE;ANLAŞMALI;1;P1;10;100;5;4;6\n"
                               "T-100;120.01;10.03.2026 09:15;3;KARGO İLE;ANLAŞMALI;2;P2;3;45,50;;;\n";
    ImportReport r = Run("orders", orders);
    ASSERT_TRUE(r.applied) << r.failure << (r.bad.empty() ? "" : r.bad[0].reason);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM order_lines"), 2);
    EXPECT_EQ(Count("SELECT CAST(SUM(remaining) AS INTEGER) FROM order_lines"), 9);
    r = Run("orders-update", "order_no;status;distributor_note;line_no;delivered;remaining;cancelled\nT-100;"
                             "5;Kısmen gönderildi;;;;\n"
                             "T-100;;;1;8;2;\nT-100;;;2;;;1\n");
    ASSERT_TRUE(r.applied) << (r.bad.empty() ? r.failure : r.bad[0].reason);
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(Text("SELECT CAST(status AS TEXT) || ' ' || distributor_note FROM orders"),
              "5 Kısmen gönderildi");
    // delivered * 100 + remaining packs both figures into one integer: 8 * 100 + 2 = 802.
    EXPECT_EQ(Count("SELECT CAST(delivered * 100 + remaining AS INTEGER) FROM order_lines WHERE line_no = 1"),
              802);
    // A cancelled line has nothing remaining.
    EXPECT_EQ(Count("SELECT remaining FROM order_lines WHERE line_no = 2"), 0);
    // The order restated whole: its lines are the file's.
    r = Run("orders", orders.substr(0, orders.rfind("T-100")));
    ASSERT_TRUE(r.applied) << r.failure;
    EXPECT_EQ(r.changed, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM order_lines"), 1);
    // An order placed in the program is named by its own number.
    {
        // This order is placed in the program, with no ERP number. The braces give the lease back
        // before Count takes one.
        Store::Lease lease = store_->Acquire();
        Execute(
            lease.Session(),
            "INSERT INTO orders (account_id, ordered_at, status) SELECT id, '2026-03-12T10:00:00', 2 FROM "
            "accounts WHERE code = '120.02'",
            Params());
    }
    const std::string own = std::to_string(Count("SELECT MAX(id) FROM orders"));
    // The orders-update row finds the order by its id, written in order_no.
    r = Run("orders-update", "order_no;status;distributor_note\n" + own + ";3;Onaylandı\n");
    ASSERT_TRUE(r.applied) << (r.bad.empty() ? r.failure : r.bad[0].reason);
    EXPECT_EQ(Text("SELECT distributor_note FROM orders WHERE id = " + own), "Onaylandı");
    // 11 delivered of a quantity of 10 is a bad line.
    r = Run("orders-update", "order_no;line_no;delivered\nT-100;1;11\n");
    ASSERT_EQ(r.bad.size(), 1u);
    EXPECT_EQ(r.bad[0].reason, "delivered is more than the line's quantity");
}

// The statement is loaded last so that its rows can find invoice F-1 and collection T-1 by
// document number. One movement then points at each, and 120 debit less 120 credit leaves 0.
TEST_P(ExchangeRoad, InvoicesWithLinesAndTheStatementPointingAtThem) {
    Load("invoices", "document_no;account_code;kind;issued_at;total;tax;total_with_tax\n"
                     "F-1;120.01;Satış Faturası;11.03.2026;100;20;120\n");
    Load("invoice-lines", "document_no;line_no;part_code;quantity;unit_price;tax_rate;amount;net_unit_price;"
                          "net_amount;tax_amount\nF-1;1;P1;1;100;20;100;100;100;20\n");
    Load("collections",
         "document_no;account_code;collected_at;amount;instrument\nT-1;120.01;12.03.2026;120;Nakit\n");
    Load("statement", "account_code;kind;document_no;date;debit;credit\n120.01;Fatura;F-1;11.03.2026;120;\n"
                      "120.01;Tahsilat;T-1;12.03.2026;;120\n");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM account_movements WHERE invoice_id IS NOT NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM account_movements WHERE collection_id IS NOT NULL"), 1);
    EXPECT_EQ(Count("SELECT CAST(SUM(debit) - SUM(credit) AS INTEGER) FROM account_movements"), 0);
}

// Each row becomes an invoice line, grouped into one invoice by document_no M-1.
TEST_P(ExchangeRoad, StockMovementsBecomeInvoiceLinesWithTheirFigures) {
    const std::string file =
        "account_code;kind;document_no;date;line_no;part_code;quantity;unit_price;rate1;tax_rate\n"
        "120.01;Perakende Satış;M-1;13.03.2026;1;P1;2;100;10;20\n"
        "120.01;Perakende Satış;M-1;13.03.2026;2;P2;1;45,50;;20\n";
    ImportReport r = Run("stock-movements", file);
    ASSERT_TRUE(r.applied) << r.failure << (r.bad.empty() ? "" : r.bad[0].reason);
    EXPECT_EQ(r.added, 2);
    // 2 x 100 less 10 %: net 180, tax 36; 45.50 and its tax 9.10.
    EXPECT_EQ(Count("SELECT CAST(ROUND(net_amount * 100) AS INTEGER) FROM invoice_lines WHERE line_no = 1"),
              18000);
    // The sums are compared in whole cents through ROUND(x * 100) rather than as floating point:
    // 180 + 36 + 45.50 + 9.10 = 270.60, which is 27060 cents.
    EXPECT_EQ(
        Count("SELECT CAST(ROUND(total_with_tax * 100) AS INTEGER) FROM invoices WHERE document_no = 'M-1'"),
        27060);
    // Reading the same file again changes the two lines in place rather than adding new ones.
    r = Run("stock-movements", file);
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM invoice_lines"), 2);
    // The same document number on another account is a bad line.
    r = Run("stock-movements", "account_code;document_no;date;line_no;part_code;quantity;unit_price\n"
                               "120.02;M-1;13.03.2026;3;P1;1;10\n");
    ASSERT_EQ(r.bad.size(), 1u);
    EXPECT_EQ(r.bad[0].reason, "document M-1 belongs to another account");
}

// A picture's file name without its extension is the part code. The four files are one good JPEG,
// one that is over 2 MiB by a single byte, one whose bytes are not JPEG, and one that names no
// part.
TEST_P(ExchangeRoad, PicturesFromAFolderNamedByPartCode) {
    const std::string folder = folder_.File("pictures");
    std::filesystem::create_directories(folder);
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "picture";
    put("P1.jpg", jpeg);
    put("P2.png", "\x89PNG\r\n");
    put("YOK-9.jpg", jpeg);
    put("P2.jpeg", std::string(2 * 1024 * 1024 + 1, 'x'));
    ImportReport r = RunPictureImport(*store_, folder, {});
    EXPECT_FALSE(r.applied);
    // The bad files are reported in ascending order of their names, and having any bad file keeps
    // even the good one out.
    ASSERT_EQ(r.bad.size(), 3u);
    EXPECT_EQ(r.bad[0].reason, "P2.jpeg: over 2 MiB");
    EXPECT_EQ(r.bad[1].reason, "P2.png: not a JPEG picture");
    EXPECT_EQ(r.bad[2].reason, "YOK-9.jpg: no part with code YOK-9");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM pictures"), 0);
    ImportOptions skip;
    skip.skipBad = true;
    // With skipBad only P1.jpg goes in.
    r = RunPictureImport(*store_, folder, skip);
    EXPECT_TRUE(r.applied);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM pictures p JOIN stock_items s ON s.id = p.stock_id WHERE s.code = 'P1'"),
        1);
}

// A refused run is recorded too. The expected texts include the status table's spacing, so
// changing its column widths breaks these checks; "never" marks a kind that has not been run.
TEST_P(ExchangeRoad, EveryRunIsRecordedForTheStatus) {
    Run("statement", "account_code;kind;document_no;date;debit\n999;Fatura;F1;01.03.2026;1\n");
    std::ostringstream out, err;
    ASSERT_EQ(RunAdmin({"--db", db_, "exchange-status"}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("statement"), std::string::npos);
    EXPECT_NE(out.str().find("refused   shell"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("pictures       never"), std::string::npos) << out.str();
}

// Test names end in the parameter, for example
// Databases/ExchangeRoad.EveryRunIsRecordedForTheStatus/sqlite.
INSTANTIATE_TEST_SUITE_P(Databases, ExchangeRoad, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// One HTTP exchange with the real server on a new connection.
using Answer = HttpAnswer;
// The type and body default to empty, which suits GET requests.
Answer Send(unsigned short port, const std::string& method, const std::string& target,
            const std::string& authorization, const std::string& type = "", const std::string& body = "") {
    return SendHttp(port, method, target, authorization, type, body);
}

// Answers the last whitespace-separated word, or an empty string for text with none; the new key
// is taken from the end of add-integration-key's output.
std::string LastWord(const std::string& text) {
    std::istringstream in(text);
    std::string word, last;
    while (in >> word) {
        last = word;
    }
    return last;
}

// admin makes the integration key on the server's database, and a second key of the same name is
// refused with status 1. The reps lambda opens its own store on that database for each count.
TEST(ExchangeDoor, ImportsOverHttpWithAnIntegrationKeyOnly) {
    ServerProcess::Options demo;
    demo.seed = "demo";
    ServerProcess server(demo);
    server.Start();
    const std::string db = server.Database();
    std::ostringstream out, err;
    ASSERT_EQ(RunAdmin({"--db", db, "add-integration-key", "erp"}, out, err), 0) << err.str();
    const std::string key = LastWord(out.str());
    ASSERT_EQ(key.rfind("zbx_", 0), 0u) << out.str();
    std::ostringstream again;
    EXPECT_EQ(RunAdmin({"--db", db, "add-integration-key", "erp"}, again, again), 1);

    const std::string target = "/exchange/v1/import/reps";
    const std::string file = "code;name\nR-HTTP;HTTP TEMSİLCİ\n";
    auto reps = [&] {
        std::shared_ptr<Store> store = OpenStore(db);
        Store::Lease lease = store->Acquire();
        return QueryInt(lease.Session(), "SELECT COUNT(*) FROM sales_reps WHERE code = 'R-HTTP'", Params());
    };
    // A dealer's session token opens no exchange address.
    ServerProxy dealer = server.LoginProxy("DEMO-BAYI3");
    const std::string dealerAuthorization = dealer.connection->Authorization();
    ASSERT_EQ(dealerAuthorization.rfind("Bearer ", 0), 0u);
    struct Refused {
        const char* name;
        std::string authorization;
    };
    // Each of these must get 401 on both the import and the status address, and the reps table
    // must stay empty. The wrong key has the key's prefix followed by 64 zeros.
    const Refused refused[] = {
        {"no key", ""},
        {"wrong key", "Bearer zbx_" + std::string(64, '0')},
        {"a dealer's session", dealerAuthorization},
        {"basic", "Basic YmF5aTM6MTIzNA=="},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Send(server.Port(), "POST", target, r.authorization, "text/csv", file).status, 401);
        EXPECT_EQ(Send(server.Port(), "GET", "/exchange/v1/status", r.authorization).status, 401);
    }
    EXPECT_EQ(reps(), 0);
    // The key is no session on the client's addresses.
    Answer call = Send(server.Port(), "POST", "/datasnap/rest/TServerMethods1/KargoVer", "Bearer " + key,
                       "application/json", R"({"_parameters":[]})");
    EXPECT_EQ(call.status, 401) << call.body;

    // A bad line: 422, nothing changed; skipped: the good line goes in.
    const std::string bad = file + "R-BAD;\n";
    Answer a = Send(server.Port(), "POST", target, "Bearer " + key, "text/csv", bad);
    EXPECT_EQ(a.status, 422) << a.body;
    auto json = nlohmann::json::parse(a.body);
    EXPECT_EQ(json["rows_read"], 2);
    EXPECT_EQ(json["bad_lines"][0]["line"], 3);
    EXPECT_EQ(json["bad_lines"][0]["reason"], "no name");
    EXPECT_EQ(reps(), 0);
    // skip_bad=1 is the query form of skipBad, and a charset parameter on text/csv is accepted.
    a = Send(server.Port(), "POST", target + "?skip_bad=1", "Bearer " + key, "text/csv; charset=utf-8", bad);
    EXPECT_EQ(a.status, 200) << a.body;
    json = nlohmann::json::parse(a.body);
    EXPECT_EQ(json["added"], 1);
    EXPECT_EQ(json["bad_lines"].size(), 1u);
    EXPECT_EQ(reps(), 1);
    // A body sent as JSON gets 415, and an unknown kind gets 404.
    EXPECT_EQ(Send(server.Port(), "POST", target, "Bearer " + key, "application/json", file).status, 415);
    EXPECT_EQ(
        Send(server.Port(), "POST", "/exchange/v1/import/nothing", "Bearer " + key, "text/csv", file).status,
        404);

    // The expected values are those of the skip_bad run, so the 415 request for reps does not
    // replace it as the last import; "who" is the key's name.
    a = Send(server.Port(), "GET", "/exchange/v1/status", "Bearer " + key);
    ASSERT_EQ(a.status, 200) << a.body;
    json = nlohmann::json::parse(a.body);
    bool seen = false;
    for (const auto& entry : json["imports"]) {
        if (entry["kind"] == "reps") {
            seen = true;
            EXPECT_EQ(entry["last_import"]["who"], "erp");
            EXPECT_EQ(entry["last_import"]["outcome"], "applied");
            EXPECT_EQ(entry["last_import"]["bad_lines"], 1);
        }
    }
    EXPECT_TRUE(seen) << a.body;

    // Pictures come as a zip; the example's parts are not in the demo catalogue: each file named.
    std::ifstream zip(std::string(ZUBRA_EXAMPLES_DIR) + "/pictures.zip", std::ios::binary);
    // The example zip holds ten pictures whose parts are not in the demo data, so without skip_bad
    // the import answers 422. A body that starts like a zip but is not one gets 400.
    const std::string zipBytes((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
    a = Send(server.Port(), "POST", "/exchange/v1/import/pictures", "Bearer " + key, "application/zip",
             zipBytes);
    EXPECT_EQ(a.status, 422) << a.body;
    json = nlohmann::json::parse(a.body);
    EXPECT_EQ(json["rows_read"], 10);
    EXPECT_EQ(json["bad_lines"][0]["reason"], "ZB-10001.jpg: no part with code ZB-10001");
    a = Send(server.Port(), "POST", "/exchange/v1/import/pictures", "Bearer " + key, "application/zip",
             "PK no zip");
    EXPECT_EQ(a.status, 400) << a.body;

    // Revoked: 401 at once, nothing changed.
    std::ostringstream revoked;
    // Revoking acts on the running server at once: both addresses answer 401.
    ASSERT_EQ(RunAdmin({"--db", db, "revoke-integration-key", "erp"}, revoked, revoked), 0) << revoked.str();
    EXPECT_EQ(Send(server.Port(), "POST", target, "Bearer " + key, "text/csv", "code;name\nR-2;İKİ\n").status,
              401);
    EXPECT_EQ(Send(server.Port(), "GET", "/exchange/v1/status", "Bearer " + key).status, 401);
}

// The example files of docs/exchange.md, imported in the order of a first load into a database
// made with --seed none and nothing else, bring a dealer's pages to life.
TEST(ExchangeExamples, AFirstLoadBringsTheDealersPagesToLife) {
    // A server started without options. Each import kind goes in through admin in the order
    // ImportKinds gives, users with --passwords and pictures from the zip. The absence of "line "
    // on standard error means no bad line was reported.
    ServerProcess server;
    server.Start();
    const std::string db = server.Database();
    const std::string examples = ZUBRA_EXAMPLES_DIR;
    TempFolder folder("zubra-examples");
    const std::string passwords = folder.File("passwords.csv");
    for (const std::string& kind : ImportKinds()) {
        SCOPED_TRACE(kind);
        std::vector<std::string> args{"--db", db, "import", kind};
        if (kind == "users") {
            args.insert(args.end(), {"--passwords", passwords});
        }
        args.push_back(examples + "/" + kind + (kind == "pictures" ? ".zip" : ".csv"));
        std::ostringstream out, err;
        ASSERT_EQ(RunAdmin(args, out, err), 0) << err.str();
        EXPECT_EQ(err.str().find("line "), std::string::npos) << err.str();
    }
    std::ifstream in(passwords);
    std::string line, password;
    // The whole file is scanned for the example dealer's line.
    while (std::getline(in, line)) {
        // The user name as the login dialog types it.
        if (line.rfind("BAYİ001;", 0) == 0) {
            password = line.substr(line.find(';') + 1);
        }
    }
    ASSERT_FALSE(password.empty());

    ServerProxy dealer = server.Proxy();
    // Logs in with the generated password, as the dealer would.
    dealer.login = LogIn(*dealer.connection, "EXAMPLE-PC-001", "BAYİ001", password);
    const std::int32_t account = dealer.login->CARINO();
    ASSERT_GT(account, 0);
    EXPECT_EQ(dealer.login->CariAdi(), "ÖZGÜR OTO YEDEK PARÇA");
    std::shared_ptr<Store> store = OpenStore(db);
    // Runs a count with :a bound to the dealer's account.
    auto number = [&](const std::string& sql) {
        Store::Lease lease = store->Acquire();
        return static_cast<std::int32_t>(QueryInt(lease.Session(), sql, Params().Add("a", account)));
    };
    // Previous orders and an order's detail: the ERP's orders with their lines.
    auto orders = dealer->OncekiSiparisler(account);
    ASSERT_NE(orders, nullptr);
    // Each dealer method's row count is compared with a count of the same rows in the database.
    EXPECT_EQ(static_cast<std::int32_t>(orders->RowCount()),
              number("SELECT COUNT(*) FROM orders WHERE account_id = :a"));
    EXPECT_GT(orders->RowCount(), 0u);
    const std::int32_t order = number("SELECT MIN(id) FROM orders WHERE account_id = :a");
    auto detail = dealer->SiparisAyrintisi2(account, order);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(detail->RowCount()),
              number("SELECT COUNT(*) FROM order_lines WHERE order_id = (SELECT MIN(id) FROM orders WHERE "
                     "account_id = :a)"));
    // Back-orders: what the ERP has not delivered yet.
    auto backOrders = dealer->BakiyelerVer2(account);
    ASSERT_NE(backOrders, nullptr);
    EXPECT_EQ(
        static_cast<std::int32_t>(backOrders->RowCount()),
        number(
            "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id WHERE o.account_id = :a "
            "AND l.remaining > 0"));
    // The statement, line for line, and the balance it comes to.
    auto statement = dealer->CariEkstreVer(account);
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(statement->RowCount()),
              number("SELECT COUNT(*) FROM account_movements WHERE account_id = :a"));
    EXPECT_GE(statement->RowCount(), 3u);
    // An invoice with its lines, and a collection.
    auto invoice = dealer->FaturaGetir(account, number("SELECT MIN(id) FROM invoices WHERE account_id = :a"));
    ASSERT_NE(invoice, nullptr);
    EXPECT_GT(invoice->RowCount(), 0u);
    auto collection = dealer->Tahsilat(number("SELECT MIN(id) FROM collections WHERE account_id = :a"));
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->RowCount(), 1u);
    // The stock: a part of the catalogue with its picture.
    auto stock = dealer->StokAraGetir("ZB-10031", *dealer.login);
    ASSERT_NE(stock, nullptr);
    ASSERT_GE(stock->RowCount(), 1u);
    // ":a > 0" holds for the account asserted positive above, so this counts every picture, the
    // ten of the zip.
    EXPECT_EQ(number("SELECT COUNT(*) FROM pictures WHERE :a > 0"), 10);
    // The stock movements of a part on the account.
    auto movements =
        dealer->StokHareketVer(account, number("SELECT id FROM stock_items WHERE code = 'ZB-10023' AND "
                                               ":a > 0"));
    ASSERT_NE(movements, nullptr);
    // The one movement of part ZB-10023 on the account is expected.
    EXPECT_EQ(movements->RowCount(), 1u);
}

} // namespace
