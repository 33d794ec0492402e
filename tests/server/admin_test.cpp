// zubra-server admin ...: accounts, users, computer identities, the expected client version (it
// survives a restart and overrides the command line's default), stock and prices from CSV (a
// clear error per bad line and nothing half-imported) and the outbox.
#include "remote/authorization.h"
#include "server/admin.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each test gets its own temporary folder, named by process id and test name, that holds a fresh
// SQLite database. TearDown deletes it, so no state leaks between tests. The admin commands and
// the services run in-process against that file.
class Admin : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("zubra-admin-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // OpenStore takes the "sqlite:" prefix followed by the file path as its connection string.
        db_ = "sqlite:" + (folder_ / "admin.db").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    struct Result {
        int status;
        std::string out, err;
    };
    // Prepends --db so every command hits this test's database. The tests read status 0 as done, 1
    // as refused because of the data, and 2 as a usage error.
    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--db", db_});
        std::ostringstream out, err;
        int status = RunAdmin(args, out, err);
        return {status, out.str(), err.str()};
    }
    // The temporary ofstream is flushed and closed at the end of its statement, before the path is
    // handed to import-stock.
    std::string Csv(const std::string& name, const std::string& text) {
        std::string path = (folder_ / name).string();
        std::ofstream(path) << text;
        return path;
    }
    // Opens a new store each time, so it sees exactly what earlier admin commands committed.
    std::int64_t Count(const std::string& sql) {
        auto store = OpenStore(db_);
        Store::Lease lease = store->Acquire();
        return QueryInt(lease.Session(), sql, Params());
    }

    // One call of the services over the database, with the given Authorization header; the
    // session a login hands out lands in `session`.
    std::vector<Value> Call(const std::string& method, std::vector<Value> in,
                            const std::string& authorization, std::string* session = nullptr) {
        // A new store and registry on every call, much like a restarted server: only what is in
        // the database carries over between calls.
        auto store = OpenStore(db_);
        Registry registry;
        RegisterServices(registry, store, ServiceConfig{});
        CallContext call;
        call.authorization = authorization;
        auto out = (*registry.Find(method))(in, call);
        // newSession is copied out only when the caller asks for it; an empty string means no
        // session was issued.
        if (session != nullptr) {
            *session = call.newSession;
        }
        return out;
    }
    std::shared_ptr<TSonucBilgisi> Login(const std::string& identity, const std::string& user,
                                         const std::string& password, std::string* session = nullptr) {
        // The computer identity is the only parameter and the credentials travel in a Basic
        // header. The first returned value is cast to the login record, so a wrong type gives a
        // null pointer.
        return std::dynamic_pointer_cast<TSonucBilgisi>(std::get<ObjectPtr>(
            Call("BuyukGetir", {identity}, BasicAuthorization(user, password), session)[0]));
    }

    std::filesystem::path folder_;
    std::string db_;
};

TEST_F(Admin, AccountsUsersAndComputersGiveALogin) {
    EXPECT_EQ(Run({"add-account", "120.09.001", "DENEME OTO", "AYŞE DEMİR"}).status, 0);
    // A second account with the same code is refused with status 1.
    EXPECT_EQ(Run({"add-account", "120.09.001", "AYNI KOD"}).status, 1);
    EXPECT_EQ(Run({"add-user", "BAYI9", "1234", "3", "120.09.001"}).status, 0);
    // The same user name twice is refused with status 1.
    EXPECT_EQ(Run({"add-user", "BAYI9", "1234", "3", "120.09.001"}).status, 1);
    Result noAccount = Run({"add-user", "BAYIX", "1234", "3", "NO-SUCH"});
    EXPECT_EQ(noAccount.status, 1);
    // The error names the unknown account code, so the operator sees which argument was wrong.
    EXPECT_NE(noAccount.err.find("NO-SUCH"), std::string::npos);
    // For this type 2 user the last word is the representative name given as the third argument of
    // add-account, not an account code.
    EXPECT_EQ(Run({"add-user", "TEMSILCI9", "1234", "2", "AYŞE DEMİR"}).status, 0);
    // Type 7 is not accepted, and it is treated as usage (status 2) rather than as a data refusal.
    EXPECT_EQ(Run({"add-user", "X", "1", "7"}).status, 2);
    EXPECT_EQ(Run({"register-computer", "PC-9", "BAYI9", "OFIS"}).status, 0);
    // A computer can only be registered for an existing user.
    EXPECT_EQ(Run({"register-computer", "PC-10", "NOBODY"}).status, 1);

    auto record = Login("PC-9", "BAYI9", "1234");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->Varmi());
    // The login record returns the plain password for an active user, although the database keeps
    // only its hash.
    EXPECT_EQ(record->SIFRE(), "1234");
    EXPECT_EQ(record->MusteriTipi(), 3);
    // The password is kept only as its salted hash.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM users WHERE password_hash LIKE '$argon2id$%'"), 2);
    // The representative serves the account he was named for.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM rep_accounts r JOIN sales_reps s ON s.id = r.rep_id WHERE s.name = "
                    "'AYŞE DEMİR'"),
              1);
}

// The lambda builds a fresh store and registry with the given command-line default, imitating a
// restart. The check expects the stored version to win over that default once it has been set. The
// version is read from the login record of a call made without credentials.
TEST_F(Admin, ExpectedVersionIsKeptAndOverridesTheDefault) {
    Run({"add-account", "A1", "A"});
    Run({"add-user", "U1", "1", "3", "A1"});
    Run({"register-computer", "PC-1", "U1"});
    auto version = [&](int cliDefault) {
        auto store = OpenStore(db_);
        Registry registry;
        ServiceConfig config;
        config.expectedVersion = cliDefault;
        RegisterServices(registry, store, config);
        CallContext call;
        auto record = std::dynamic_pointer_cast<TSonucBilgisi>(
            std::get<ObjectPtr>((*registry.Find("BuyukGetir"))({std::string("PC-1")}, call)[0]));
        return record->Version();
    };
    EXPECT_EQ(version(4), 4);
    EXPECT_EQ(Run({"set-expected-version", "7"}).status, 0);
    EXPECT_EQ(version(4), 7); // a new store: as after a restart
    EXPECT_EQ(Run({"set-expected-version", "8"}).status, 0);
    EXPECT_EQ(version(4), 8);
    // Negative, non-numeric, empty and fractional values are usage errors, and the stored 8 is
    // left as it was.
    for (const char* bad : {"-1", "x", "", "1.5"}) {
        EXPECT_EQ(Run({"set-expected-version", bad}).status, 2) << bad;
    }
    EXPECT_EQ(version(4), 8);
}

// The first file is semicolon-separated. A quoted field may contain the separator and a blank line
// is skipped. "1.250,50" reads as 1250.5 and "99.9" as 99.9. An empty tax_rate or quantity is
// allowed, and quantity 5 lands in stock_levels.
TEST_F(Admin, StockImportIsAllOrNothing) {
    std::string good = Csv("good.csv", "code;name;brand;list_price;tax_rate;quantity\n"
                                       "ZB-1;FREN BALATASI ÖN;BOSCH;1.250,50;20;5\n"
                                       "ZB-2;\"YAĞ FİLTRESİ; UZUN\";MANN;99.9;;\n"
                                       "\n");
    Result r = Run({"import-stock", good});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'ZB-1' AND list_price = 1250.5"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE name = 'YAĞ FİLTRESİ; UZUN'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_levels WHERE quantity = 5"), 1);
    EXPECT_GT(Count("SELECT COUNT(*) FROM stock_keys"), 0);

    // A price change for a known code and a new item, but two bad lines: nothing changes.
    std::string bad = Csv("bad.csv", "code,name,list_price,tax_rate\n"
                                     "ZB-1,,300,\n"
                                     "ZB-3,YENİ PARÇA,10,\n"
                                     "ZB-4,KÖTÜ,on lira,\n"
                                     "ZB-5,KÖTÜ KDV,10,120\n"
                                     "ZB-3,İKİNCİ,10,\n");
    r = Run({"import-stock", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 4"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 5"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 6"), std::string::npos) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'ZB-1' AND list_price = 1250.5"), 1);

    // A new code without a name is refused as a whole, too.
    r = Run({"import-stock", Csv("noname.csv", "code;name;list_price\nZB-1;;300\nZB-9;;10\n")});
    // Refused only because of ZB-9: the same ZB-1 line on its own passes below as a price change
    // for a known code.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'ZB-1' AND list_price = 1250.5"), 1);

    r = Run({"import-stock", Csv("price.csv", "code;name;list_price\nZB-1;;300\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items WHERE code = 'ZB-1' AND list_price = 300"), 1);
    // Unknown header names and a missing file are data refusals (status 1), not usage errors.
    EXPECT_EQ(Run({"import-stock", Csv("header.csv", "kod;ad\nZB-1;X\n")}).status, 1);
    EXPECT_EQ(Run({"import-stock", (folder_ / "missing.csv").string()}).status, 1);
}

// MailGonserCari takes 16 string fields: the computer identity first, then the subject. It returns
// a positive request number. list-outbox prints the fields as JSON, where field 15 appears under
// "kargoambar". A bad argument to list-outbox and an unknown command both give status 2.
TEST_F(Admin, OutboxListsRequestsWithTheirFields) {
    Run({"add-account", "A7", "A"});
    Run({"add-user", "U7", "1234", "3", "A7"});
    Run({"register-computer", "PC-7", "U7"});
    std::string session;
    Login("PC-7", "U7", "1234", &session);
    // The session is needed because MailGonserCari is called with a Bearer header.
    ASSERT_FALSE(session.empty());
    std::vector<Value> in;
    for (int i = 0; i < 16; ++i) {
        in.emplace_back(i == 0   ? std::string("PC-7")
                        : i == 1 ? std::string("Şifre Değiştirme İsteği")
                                 : "alan" + std::to_string(i));
    }
    auto number = std::get<std::int32_t>(Call("MailGonserCari", in, BearerAuthorization(session))[0]);
    EXPECT_GT(number, 0);
    Result r = Run({"list-outbox"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("PC-7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Şifre Değiştirme İsteği"), std::string::npos);
    EXPECT_NE(r.out.find("\"kargoambar\":\"alan15\""), std::string::npos) << r.out;
    EXPECT_EQ(Run({"list-outbox", "0"}).status, 2);
    EXPECT_EQ(Run({"no-such-command"}).status, 2);
}

// Passwords: set by the operator (from the command line or standard input), asked for in a
// password-change request (kept only as a hash, applied by the operator); a new password and a
// deactivation end the user's sessions.
TEST_F(Admin, PasswordsAndDeactivationEndSessions) {
    Run({"add-account", "A1", "A"});
    Run({"add-user", "U1", "eski", "3", "A1"});
    Run({"register-computer", "PC-1", "U1"});
    // Returns the session token, or an empty string when the login is refused.
    auto opens = [&](const std::string& password) {
        std::string session;
        Login("PC-1", "U1", password, &session);
        return session;
    };
    // TeslimVer serves as a probe: UnauthorizedError means the session no longer counts.
    auto serves = [&](const std::string& session) {
        try {
            Call("TeslimVer", {}, BearerAuthorization(session));
            return true;
        } catch (const UnauthorizedError&) {
            return false;
        }
    };
    std::string first = opens("eski");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(serves(first));

    // A new password ends the existing sessions and retires the old password at once.
    EXPECT_EQ(Run({"set-password", "U1", "YENI"}).status, 0);
    EXPECT_FALSE(serves(first));
    EXPECT_EQ(opens("eski"), "");
    std::string second = opens("YENI");
    EXPECT_TRUE(serves(second));
    EXPECT_EQ(Run({"set-password", "NOBODY", "x"}).status, 1);
    // Missing arguments are a usage error (2), while an unknown user is a data refusal (1).
    EXPECT_EQ(Run({"set-password"}).status, 2);

    // A request for a new password keeps only its hash, and the operator applies it.
    std::vector<Value> in(16, std::string());
    in[0] = std::string("PC-1");
    // Field 13 carries the requested password, which must not appear in plain text anywhere in the
    // outbox row.
    in[13] = std::string("ISTENEN");
    auto number = std::get<std::int32_t>(Call("MailGonserCari", in, BearerAuthorization(second))[0]);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM outbox WHERE fields LIKE '%ISTENEN%' OR body LIKE '%ISTENEN%'"), 0);
    // Applying the request ends the current session too, and the requested password becomes valid.
    EXPECT_EQ(Run({"apply-password-request", std::to_string(number)}).status, 0);
    EXPECT_FALSE(serves(second));
    std::string third = opens("ISTENEN");
    EXPECT_TRUE(serves(third));
    // An unknown request number is refused with status 1.
    EXPECT_EQ(Run({"apply-password-request", "999"}).status, 1);

    // Deactivation ends live sessions and blocks new logins; only 0 and 1 are accepted, so 2 is a
    // usage error.
    EXPECT_EQ(Run({"set-active", "U1", "0"}).status, 0);
    EXPECT_FALSE(serves(third));
    EXPECT_EQ(opens("ISTENEN"), ""); // an inactive user gets no session
    EXPECT_EQ(Run({"set-active", "U1", "1"}).status, 0);
    EXPECT_TRUE(serves(opens("ISTENEN")));
    EXPECT_EQ(Run({"set-active", "U1", "2"}).status, 2);
}

} // namespace
