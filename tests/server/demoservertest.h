#pragma once

#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>

// A suite whose cases share one real server on the demo data (starting one per case would only
// cost time); each case uses users, computers and addresses of its own.
class DemoServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ServerProcess::Options options;
        options.seed = "demo";
        server_ = new ServerProcess(options);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static unsigned short Port() { return server_->Port(); }

    static inline ServerProcess* server_ = nullptr;
};
