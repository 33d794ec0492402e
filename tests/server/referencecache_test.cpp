// The answers of the reference tables kept in memory: an edit of any of the tables, made in SQL
// as an administrator would, bumps the stamp, and a cache that reads the stamp sees the edit;
// until it reads the stamp again it answers without a query. On SQLite and PostgreSQL.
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

INSTANTIATE_TEST_SUITE_P(Databases, ReferenceCacheTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

} // namespace
