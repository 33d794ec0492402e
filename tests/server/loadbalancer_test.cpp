// Two zubra-server instances on one PostgreSQL database behind HAProxy on loopback: calls go
// through the balancer, one instance stops mid-run, and every call is answered by the other with
// nothing lost. Skipped without haproxy or without a PostgreSQL server (ZUBRA_TEST_PG_ADMIN).
#include "tests/server/haproxy.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

namespace {

TEST(LoadBalancer, EveryCallIsAnsweredWhenOneInstanceStops) {
    std::string binary = HaproxyBinary();
    if (binary.empty()) {
        GTEST_SKIP() << "haproxy is not installed";
    }
    if (!PgDatabase::Available()) {
        GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
    }
    PgDatabase database;
    ServerProcess::Options options;
    options.database = database.Url();
    options.seed = "demo";
    ServerProcess a(options);
    a.Start();
    options.seed = "none";
    ServerProcess b(options);
    b.Start();

    unsigned short front = FreeLoopbackPort();
    std::string config = a.Folder() + "/haproxy.cfg";
    std::ofstream(config) << HaproxyConfig(front, {a.Port(), b.Port()});
    Haproxy haproxy(binary, config);

    DSConnection connection;
    connection.HostName = "127.0.0.1";
    connection.Port = std::to_string(front);
    std::unique_ptr<TServerMethods1Client> client;
    // Wait until the balancer answers (and both instances passed a health check).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        try {
            connection.Open();
            client = std::make_unique<TServerMethods1Client>(&connection);
            if (client->BuyukGetir("DEMO-BAYI3")->Varmi()) {
                break;
            }
        } catch (const std::exception&) {
        }
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "haproxy did not come up";
        connection.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // One session, kept in the shared database, serves on both instances.
    auto dealer = LogIn(connection, "DEMO-BAYI3", "BAYI3");
    ASSERT_FALSE(connection.Session()->Get().empty());

    // Requests stored by both instances until one stops half-way; every call answered, every
    // answer a distinct stored request. The balancer sends a call to the other instance only when
    // it never reached one; a call whose connection the stopping instance closed is sent again by
    // the client on a new connection, as the program's own connection does.
    auto again = [&connection](auto call) {
        for (int attempt = 1;; ++attempt) {
            try {
                connection.Open();
                return call();
            } catch (const std::exception&) {
                if (attempt == 20) {
                    throw;
                }
                connection.Close();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    };
    constexpr int kCalls = 120;
    std::set<std::int32_t> numbers;
    std::thread stopper;
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) {
                t.join();
            }
        }
    } join{stopper};
    for (int i = 0; i < kCalls; ++i) {
        if (i == kCalls / 2) {
            stopper = std::thread([&a] { a.Stop(); });
        }
        std::int32_t number = 0;
        ASSERT_NO_THROW(number = again([&] {
                            return client->MailGonserCari("DEMO-BAYI3",
                                                          "Yük dengeleme LB-" + std::to_string(i), "", "", "",
                                                          "", "", "", "", "", "", "", "", "", "", "");
                        }))
            << "call " << i;
        EXPECT_GT(number, 0);
        numbers.insert(number);
        EXPECT_EQ(again([&] { return client->OncekiSiparisler(dealer->CARINO()); })->ColumnIndex("IDNO"), 1);
    }
    stopper.join();
    EXPECT_FALSE(a.Running());
    // Both instances served calls.
    EXPECT_NE(a.Log().find("MailGonserCari"), std::string::npos);
    EXPECT_NE(b.Log().find("MailGonserCari"), std::string::npos);
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kCalls));
    // The surviving instance sees every stored request.
    ServerProxy direct = b.LoginProxy("DEMO-BAYI3");
    std::int32_t last = direct->MailGonserCari("DEMO-BAYI3", "LB-check", "", "", "", "", "", "", "", "", "",
                                               "", "", "", "", "");
    EXPECT_GT(last, *numbers.rbegin());
}

} // namespace
