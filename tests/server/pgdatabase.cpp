/*
 * Gives each PgDatabase a database of its own on the server the admin URL names. The name joins
 * the process id and a per-process counter, so parallel test processes, and several objects in one
 * process, never share one. Creating and dropping run through the psql command line with its
 * output discarded, and only a failed CREATE throws.
 */
#include "tests/server/pgdatabase.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string AdminUrl() {
    const char* url = std::getenv("ZUBRA_TEST_PG_ADMIN");
    return url != nullptr ? url : "";
}

// The admin URL with its database name replaced.
std::string WithDatabase(const std::string& adminUrl, const std::string& database) {
    size_t scheme = adminUrl.find("://");
    size_t slash = adminUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    size_t query = adminUrl.find('?', slash == std::string::npos ? 0 : slash);
    std::string base = slash == std::string::npos ? adminUrl.substr(0, query) : adminUrl.substr(0, slash);
    return base + "/" + database + (query == std::string::npos ? "" : adminUrl.substr(query));
}

int Psql(const std::string& statement) {
    std::string command =
        "psql -q -v ON_ERROR_STOP=1 '" + AdminUrl() + "' -c '" + statement + "' > /dev/null 2>&1";
    return std::system(command.c_str());
}

} // namespace

bool PgDatabase::Available() {
    return !AdminUrl().empty();
}

PgDatabase::PgDatabase() {
    static std::atomic<int> counter{0};
    name_ = "zubra_catalogue_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    // Drops any database left with the same name, such as one from an earlier process that had the
    // same pid, so the CREATE can succeed.
    Psql("DROP DATABASE IF EXISTS " + name_);
    if (Psql("CREATE DATABASE " + name_) != 0) {
        throw std::runtime_error("cannot create PostgreSQL database " + name_);
    }
    url_ = WithDatabase(AdminUrl(), name_);
}

PgDatabase::~PgDatabase() {
    Psql("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}
