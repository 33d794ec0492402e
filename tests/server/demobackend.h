#pragma once

// The two databases the server tests run on, as a test parameter, and a demo-seeded server on
// the parameter's database.

#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct Backend {
    const char* name;
    bool postgresql;
};

inline auto BothBackends() {
    return ::testing::Values(Backend{"SQLite", false}, Backend{"PostgreSQL", true});
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

// Starts `server` with the demo data on the backend's database: a temporary SQLite file, or a
// fresh PostgreSQL database kept in `pg` (declare it before the server, so that it outlives it).
// False, with nothing started, when the backend is PostgreSQL and no PostgreSQL server is given
// (ZUBRA_TEST_PG_ADMIN): the caller skips the test then.
inline bool StartDemoServer(const Backend& backend, std::unique_ptr<PgDatabase>& pg,
                            std::unique_ptr<ServerProcess>& server) {
    ServerProcess::Options options;
    options.seed = "demo";
    if (backend.postgresql) {
        if (!PgDatabase::Available()) {
            return false;
        }
        pg = std::make_unique<PgDatabase>();
        options.database = pg->Url();
    }
    server = std::make_unique<ServerProcess>(options);
    server->Start();
    return true;
}
