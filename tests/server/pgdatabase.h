#pragma once

#include <string>

// A fresh PostgreSQL database for one test on the server that ZUBRA_TEST_PG_ADMIN names (an
// admin URL, as ./test.sh exports it), made with psql and dropped again with the object.
class PgDatabase {
public:
    static bool Available();
    PgDatabase();
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;
    // The postgresql:// URL of the new database.
    const std::string& Url() const { return url_; }

private:
    std::string name_;
    std::string url_;
};
