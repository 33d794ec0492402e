#pragma once

// The database library handles under a SOCI session, for the few operations SOCI does not
// offer (blobs with positional parameters, kept prepared statements, bulk loads). Each throws
// Error when the session is of the other kind.

namespace soci {
class session;
}
namespace sqlite_api {
struct sqlite3;
}
struct pg_conn;
typedef struct pg_conn PGconn; // NOLINT: the name libpq gives it

sqlite_api::sqlite3* SqliteHandle(soci::session& sql);
PGconn* PostgresHandle(soci::session& sql);
