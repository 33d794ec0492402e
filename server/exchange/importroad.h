#pragma once

// One road into the database for every kind of data the ERP sends (parts, accounts, the
// statement, orders, ...): the file is read and every row checked, the good rows go into a
// staging table, a few set statements bring them into the business tables, all in one
// transaction, so readers see the old data or the new, never half. A file with a bad line
// changes nothing unless the caller skips bad lines. The ERP is the master of what it sends: a
// row that carries an older change time than the one stored is left out. Both doors (the
// `admin import` command and POST /exchange/v1/import/KIND) go through RunImport.

#include "server/store/store.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

struct ImportOptions {
    bool full = false;            // the file is everything of its kind: what it does not name is retired
    bool skipBad = false;         // bad lines are left out instead of refusing the file
    std::string who = "shell";    // the key's name over HTTP, "shell" for the admin command
    std::string passwordsFile;    // users: where the initial passwords of new users are written
    std::uint64_t totalBytes = 0; // the file's size, for the progress
    std::function<void(const std::string&)> progress = {}; // hears a progress line now and then
};

struct BadLine {
    int line = 0;
    std::string reason;
};

struct ImportReport {
    std::string kind;
    long long rowsRead = 0;
    long long added = 0;
    long long changed = 0;
    long long retired = 0;
    std::vector<BadLine> bad; // by line
    // Lines left out on purpose (an older change time) and what the operator should know.
    std::vector<std::string> notes;
    bool applied = false; // false: nothing changed (bad lines, or `failure`)
    std::string failure;  // a problem of the whole file (its header, an unknown kind, ...)
};

// The kinds in the order a first load takes them.
const std::vector<std::string>& ImportKinds();
bool IsImportKind(const std::string& kind);

// Reads one file of `kind` and imports it; records the run for the exchange status. A problem
// of the whole file is reported in `failure`, never thrown.
ImportReport RunImport(Store& store, const std::string& kind, std::istream& in, const ImportOptions& options);
// Pictures: a folder or a zip file of JPEG files named by part code.
ImportReport RunPictureImport(Store& store, const std::string& path, const ImportOptions& options);

// The report as the HTTP door answers it: {"kind", "rows_read", "added", "changed", "retired",
// "applied", "bad_lines": [{"line", "reason"}], "notes": [...], "error"?}.
std::string ImportReportJson(const ImportReport& report);
