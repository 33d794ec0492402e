/*
 * Wraps raw SQLite calls so a failure becomes Error with the connection's message. CheckSqlite
 * accepts the three non-error codes a step or reset may return, Check accepts only SQLITE_OK for
 * binds, and SqliteStatement prepares in its constructor and finalises in its destructor.
 */
#include "server/store/sqlitestatement.h"

#include "common/error.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <string>

namespace {

[[noreturn]] void Fail(sqlite_api::sqlite3* db) {
    throw Error(std::string("database error: ") + sqlite_api::sqlite3_errmsg(db));
}

} // namespace

void CheckSqlite(sqlite_api::sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        Fail(db);
    }
}

SqliteStatement::SqliteStatement(sqlite_api::sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite_api::sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        Fail(db);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite_api::sqlite3_finalize(stmt_);
}

void SqliteStatement::Check(int rc) {
    if (rc != SQLITE_OK) {
        Fail(db_);
    }
}

bool SqliteStatement::Step() {
    const int rc = sqlite_api::sqlite3_step(stmt_);
    CheckSqlite(db_, rc);
    // SQLITE_DONE, the end of the statement, gives false.
    return rc == SQLITE_ROW;
}

void SqliteStatement::Reset() {
    CheckSqlite(db_, sqlite_api::sqlite3_reset(stmt_));
}
