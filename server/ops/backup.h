#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class Store;

// zubra-server admin backup FILE: a copy of the running server's SQLite database through
// SQLite's online backup API (one consistent moment, while the server goes on writing), written
// beside FILE and renamed into place when complete, as one self-contained file. On PostgreSQL
// it prints the pg_dump command to use and makes no file.
int BackupCommand(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// zubra-server admin check-backup FILE: opens the copy read-only, runs SQLite's integrity check
// and counts the rows of every table. 0 when the copy is sound.
int CheckBackupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
