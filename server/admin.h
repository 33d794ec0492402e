#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The database both the server and its admin commands use when no --db is given: an SQLite
// file in the user's data folder.
std::string DefaultDatabase();

// What the configuration file gives the admin commands: the database when no --db is given, and
// what the mail settings leave unsent (list-outbox tells it).
struct AdminDefaults {
    std::string database;
    std::vector<std::string> mailNotes;
};
void SetAdminDefaults(AdminDefaults defaults);

// zubra-server admin ...: the operator's commands on the server's database (computer
// identities, users, accounts, the expected client version, stock and price import from CSV,
// the outbox). `args` are the words after "admin". Writes results to `out` and errors to `err`;
// answers the process exit status (0 done, 1 refused or failed, 2 wrong usage).
int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
