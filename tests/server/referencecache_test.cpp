// The answers of the reference tables kept in memory: an edit of any of the tables, made in SQL
// as an administrator would, bumps the stamp, and a cache that reads the stamp sees the edit;
// until it reads the stamp again it answers without a query. On SQLite and PostgreSQL.
#include "common/numbers.h"
#include "server/services/pricing.h"
#include "server/services/referencecache.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>

namespace {

class ReferenceCacheTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            if (!PgDatabase::Available()) {
                GTEST_SKIP() << "no PostgreSQL server (ZUBRA_TEST_PG_ADMIN)";
            }
            pg_ = std::make_unique<PgDatabase>();
            store_ = OpenStore(pg_->Url());
        } else {
            store_ = OpenStore("sqlite:" + folder_.File("reference.db"));
        }
    }
    void Edit(const std::string& statement) {
        store_->Write([&](soci::session& sql) { Execute(sql, statement, Params()); });
    }
    // The rows of a table as the cache answers them.
    std::size_t Rows(ReferenceCache& cache, const std::string& table) {
        return cache
            .Get(*store_, table,
                 [&](soci::session& sql) {
                     return QueryPacket(sql, "SELECT id, name FROM " + table, Params(),
                                        {{"id", FieldType::Integer}, {"name", FieldType::String}});
                 })
            ->RowCount();
    }

    TempFolder folder_{"zubra-reference"};
    std::unique_ptr<PgDatabase> pg_;
    std::shared_ptr<Store> store_;
};

TEST_P(ReferenceCacheTest, AnEditBumpsTheStampAndTheNextReadSeesIt) {
    ReferenceCache checksEveryCall(std::chrono::milliseconds(0));
    ReferenceCache checksHourly(std::chrono::hours(1));
    struct Case {
        const char* table;
        const char* edit;
        std::size_t before, after;
    };
    const Case cases[] = {
        {"cargo_types", "INSERT INTO cargo_types (name) VALUES ('ARAS')", 0, 1},
        {"delivery_types", "INSERT INTO delivery_types (name) VALUES ('ADRESE')", 0, 1},
        {"cargo_types", "INSERT INTO cargo_types (name) VALUES ('YURTİÇİ')", 1, 2},
        {"cargo_types", "UPDATE cargo_types SET name = 'MNG' WHERE name = 'ARAS'", 2, 2},
        {"cargo_companies",
         "INSERT INTO cargo_companies (cargo_type_id, name) SELECT id, 'MNG ŞUBE' FROM cargo_types "
         "WHERE name = 'MNG'",
         0, 1},
        {"cargo_types", "DELETE FROM cargo_types WHERE name = 'YURTİÇİ'", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        ReferenceCache fresh(std::chrono::hours(1));
        EXPECT_EQ(Rows(checksEveryCall, c.table), c.before);
        EXPECT_EQ(Rows(fresh, c.table), c.before);
        std::int64_t stamp = 0;
        {
            auto lease = store_->Acquire();
            stamp = QueryInt(lease.Session(), "SELECT stamp FROM reference_stamp", Params());
        }
        Edit(c.edit);
        auto lease = store_->Acquire();
        EXPECT_GT(QueryInt(lease.Session(), "SELECT stamp FROM reference_stamp", Params()), stamp);
        EXPECT_EQ(Rows(checksEveryCall, c.table), c.after);
        EXPECT_EQ(Rows(fresh, c.table), c.before) << "kept until the stamp is read again";
    }
}

// An account's discounts are kept beside the reference tables: an edit of its rate or of its
// rules bumps the stamp, and the prices of the next call that reads the stamp follow it.
TEST_P(ReferenceCacheTest, AnAccountsDiscountsFollowEveryEditOfItsRateAndRules) {
    Edit("INSERT INTO accounts (code, name) VALUES ('120.01.001', 'BAYİ')");
    std::int64_t account = 0;
    {
        auto lease = store_->Acquire();
        account = QueryInt(lease.Session(), "SELECT id FROM accounts WHERE code = '120.01.001'", Params());
    }
    const std::string id = std::to_string(account);
    // The account's rates for a BOSCH part of the group FREN, as a priced list reads them.
    auto rates = [&](ReferenceCache& cache) {
        auto lease = store_->Acquire();
        DiscountRates d = AccountDiscounts::Cached(cache, lease.Session(), account).For("BOSCH", "FREN");
        std::string out;
        for (double r : d.rates) {
            out += (out.empty() ? "" : " ") + FormatGeneral(r);
        }
        return out;
    };
    ReferenceCache checksEveryCall(std::chrono::milliseconds(0));
    struct Case {
        std::string edit;
        const char* after;
    };
    const Case cases[] = {
        {"UPDATE accounts SET discount_rate = 7 WHERE id = " + id, "7 0 0 0"},
        {"INSERT INTO account_discounts (account_id, brand, rate1, rate2) VALUES (" + id +
             ", 'BOSCH', 10, 5)",
         "10 5 0 0"},
        {"UPDATE account_discounts SET rate2 = 2.5", "10 2,5 0 0"},
        {"INSERT INTO account_discounts (account_id, brand, main_group, rate1) VALUES (" + id +
             ", 'BOSCH', 'FREN', 12)",
         "12 0 0 0"},
        {"DELETE FROM account_discounts", "7 0 0 0"},
    };
    std::string before = rates(checksEveryCall);
    EXPECT_EQ(before, "0 0 0 0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        ReferenceCache hourly(std::chrono::hours(1));
        EXPECT_EQ(rates(hourly), before);
        Edit(c.edit);
        EXPECT_EQ(rates(checksEveryCall), c.after);
        EXPECT_EQ(rates(hourly), before) << "kept until the stamp is read again";
        before = c.after;
    }
    // No account: list prices.
    auto lease = store_->Acquire();
    EXPECT_EQ(AccountDiscounts::Cached(checksEveryCall, lease.Session(), 0).For("BOSCH", "FREN").rates[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, ReferenceCacheTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
