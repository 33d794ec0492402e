#pragma once

#include "server/store/store.h"

#include <string>
#include <vector>

// One step of the schema: its version, a short name and the statements that make it, all run
// in one transaction together with the row that records the version.
struct Migration {
    int version;
    std::string name;
    std::vector<std::string> statements;
};

// Every migration for a dialect, in version order. A migration once released never changes;
// a change of the schema is a new migration at the end.
const std::vector<Migration>& Migrations(Dialect dialect);
