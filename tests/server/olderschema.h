#pragma once

#include "server/store/migrations.h"
#include "server/store/store.h"

#include <string>

// The schema of the versions before `version`, as an older server left it, with its versions
// recorded: the start of a test of a migration.
inline void MakeOlderSchema(Store& store, int version) {
    store.Write([&](soci::session& sql) {
        sql << "CREATE TABLE schema_version (version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at "
               "TEXT NOT NULL)";
        for (const Migration& m : Migrations(store.GetDialect())) {
            if (m.version >= version) {
                break;
            }
            for (const std::string& statement : m.statements) {
                sql << statement;
            }
            if (m.code) {
                m.code(sql);
            }
            sql << "INSERT INTO schema_version VALUES (" << m.version << ", 'old', '2025-01-01T00:00:00')";
        }
    });
}
