#pragma once

#include "server/store/store.h"

#include <string>
#include <vector>

// One step of the schema: its version, a short name, the statements that make it and then, for
// a change SQL alone cannot make, a piece of code; all run in one transaction together with the
// row that records the version.
struct Migration {
    int version;
    std::string name;
    std::vector<std::string> statements;
    std::function<void(soci::session&)> code = {};
};

// Every migration for a dialect, in version order. A migration once released never changes;
// a change of the schema is a new migration at the end.
const std::vector<Migration>& Migrations(Dialect dialect);

// The part of the catalogue's search index that follows stock_items row by row: SQLite's
// triggers that feed the trigram table, PostgreSQL's trigram index. A bulk load drops it, writes
// the rows and makes it again once (with `rebuild` on SQLite, which refills the trigram table
// from stock_items, then `settle`), all inside its transaction.
struct SearchIndexStatements {
    std::vector<std::string> drop;
    std::vector<std::string> create;
    std::vector<std::string> rebuild; // empty when `create` rebuilds by itself
    std::vector<std::string> settle;  // after the table is filled, by `rebuild` or otherwise
};
SearchIndexStatements SearchIndex(Dialect dialect);
