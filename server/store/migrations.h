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
