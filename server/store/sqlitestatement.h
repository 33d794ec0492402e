#pragma once

// A prepared SQLite statement on a connection's own handle, for the few places that work below
// SOCI (blobs with positional parameters, bulk loads), and the check of a call's result.

#include <string_view>

namespace sqlite_api {
struct sqlite3;
struct sqlite3_stmt;
} // namespace sqlite_api

// Throws Error with the connection's message unless `rc` is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
void CheckSqlite(sqlite_api::sqlite3* db, int rc);

// A prepared statement that finalises itself.
class SqliteStatement {
public:
    SqliteStatement(sqlite_api::sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite_api::sqlite3_stmt* Get() { return stmt_; }
    // Throws Error with the connection's message unless `rc` is SQLITE_OK (a bind's result).
    void Check(int rc);
    // Runs the statement one step: true when it gives a row. Throws Error on a failure.
    bool Step();
    // Makes it ready to run again; its bound values stay.
    void Reset();

private:
    sqlite_api::sqlite3* db_;
    sqlite_api::sqlite3_stmt* stmt_ = nullptr;
};
