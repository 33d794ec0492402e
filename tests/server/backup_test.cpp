// Backups that restore: `admin backup` copies the running server's SQLite database while a
// stream of orders goes on, `admin check-backup` finds the copy sound, and a new server started
// on the copy holds every order that was acknowledged before the backup began. On PostgreSQL
// the command names pg_dump and makes no file.
#include "tests/server/adminrun.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::int32_t Column(const DataPacket& p, size_t row, const char* name) {
    return static_cast<std::int32_t>(p.AsInt(row, static_cast<size_t>(p.ColumnIndex(name))));
}

// The order messages of a database file.
std::set<std::string> OrderMessages(const std::string& path) {
    std::set<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT message FROM orders WHERE message LIKE 'backup-%'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

TEST(Backup, ACopyTakenDuringOrdersRestoresEveryOrderAcknowledgedBeforeIt) {
    ServerProcess::Options options;
    options.seed = "demo";
    options.extraArguments = {"--quiet"};
    ServerProcess server(options);
    TempFolder folder("zubra-backup");

    // Orders one after another, each with a line of its own; each acknowledged order is noted
    // with whether the backup had begun when the acknowledgement came.
    std::atomic<bool> backupBegun{false}, stop{false};
    std::mutex mutex;
    std::vector<std::string> before;
    int after = 0;
    std::thread orders([&] {
        ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");
        auto& login = *proxy.login;
        std::int32_t account = login.CARINO();
        auto found = proxy->StokAraGetir("FILTRE", login);
        auto cargoType = static_cast<std::int32_t>(proxy->KargoVer()->AsInt(0, 0));
        auto company = static_cast<std::int32_t>(proxy->KargolarVer(cargoType)->AsInt(0, 0));
        auto delivery = static_cast<std::int32_t>(proxy->TeslimVer()->AsInt(0, 0));
        proxy->SepetHepsiniSil(login);
        for (int n = 0; !stop; ++n) {
            std::size_t row = static_cast<std::size_t>(n) % found->RowCount();
            proxy->SepetEkle2(login, account, Column(*found, row, "STOK_STOKNO"), "", "", 1, 20, 0, 0,
                              login.Sirano(), Column(*found, row, "K"), 0, 0, 0);
            auto basket = proxy->SepetVer2(account);
            for (size_t r = 0; r < basket->RowCount(); ++r) {
                proxy->SepetSecimGuncelle(Column(*basket, r, "SIRANO"), 1);
            }
            std::string tag = "backup-" + std::to_string(n);
            bool begunBeforeCall = backupBegun;
            if (proxy->SiparisKaydet(login, account, delivery, cargoType, tag, login.Sirano(), company)) {
                std::lock_guard lock(mutex);
                if (!begunBeforeCall) {
                    before.push_back(tag);
                } else {
                    ++after;
                }
            }
        }
    });
    // Some orders first, then the backup while they go on.
    auto enough = [&](std::size_t n) {
        for (int i = 0; i < 600; ++i) {
            {
                std::lock_guard lock(mutex);
                if (before.size() >= n) {
                    return;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
    };
    enough(20);
    std::string copy = folder.File("copy.db");
    std::vector<std::string> acknowledged;
    {
        std::lock_guard lock(mutex);
        backupBegun = true;
        acknowledged = before;
    }
    AdminOutput backup = RunServerAdmin({"--db", server.Database(), "backup", copy});
    std::this_thread::sleep_for(300ms);
    stop = true;
    orders.join();
    ASSERT_EQ(backup.status, 0) << backup.out;
    ASSERT_GE(acknowledged.size(), 20u);

    AdminOutput check = RunServerAdmin({"check-backup", copy});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("integrity ok"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("\norders\t"), std::string::npos) << check.out;
    // The copy is one file on its own, and naming it again is refused.
    EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
    EXPECT_EQ(RunServerAdmin({"--db", server.Database(), "backup", copy}).status, 1);

    // Restored into a new server: it starts on the copy and holds every acknowledged order.
    std::string restored = folder.File("restored.db");
    std::filesystem::copy_file(copy, restored);
    ServerProcess::Options restoredOptions;
    restoredOptions.database = "sqlite:" + restored;
    ServerProcess again(restoredOptions);
    ServerProxy proxy = again.LoginProxy("DEMO-BAYI3");
    EXPECT_GE(proxy->OncekiSiparisler(proxy.login->CARINO())->RowCount(), acknowledged.size());
    std::set<std::string> kept = OrderMessages(restored);
    for (const std::string& tag : acknowledged) {
        EXPECT_TRUE(kept.contains(tag)) << tag << " was acknowledged before the backup began";
    }
}

TEST(Backup, CheckBackupRefusesWhatIsNoSoundDatabase) {
    TempFolder folder("zubra-backup");
    std::string junk = folder.File("junk.db");
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a database at all, just some text that is long enough to look like a header", f);
    std::fclose(f);
    struct Case {
        std::vector<std::string> words;
        int status;
    };
    const Case cases[] = {
        {{"check-backup", junk}, 1},
        {{"check-backup", folder.File("missing.db")}, 1},
        {{"check-backup"}, 2},
    };
    for (const Case& c : cases) {
        AdminOutput run = RunServerAdmin(c.words);
        EXPECT_EQ(run.status, c.status) << run.out;
    }
}

TEST(Backup, OnPostgresqlItNamesPgDumpAndMakesNoFile) {
    if (!PgDatabase::Available()) {
        GTEST_SKIP() << "no PostgreSQL (ZUBRA_TEST_PG_ADMIN)";
    }
    PgDatabase database;
    TempFolder folder("zubra-backup");
    AdminOutput run = RunServerAdmin({"--db", database.Url(), "backup", folder.File("pg.dump")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("pg_dump --format=custom"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(folder.File("pg.dump")));
}

} // namespace
