#pragma once

#include "client/config.h"
#include "tests/client/support/fakes.h"
#include "tests/server/serverprocess.h"

#include <QTemporaryDir>

#include <string>

#include <gtest/gtest.h>

// Points the client's settings at `server` (API and web port) as the computer `identity`.
inline void UseServer(const ServerProcess& server, const std::string& identity) {
    ClientConfig config;
    config.serverPort = std::to_string(server.Port());
    config.webAddress = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/";
    config.computerId = identity;
    SetCurrentConfig(config);
}

// The application object exists before any member of a test that needs it.
struct ApplicationFirst {
    ApplicationFirst() { EnsureApplication(); }
};

// Tests of the real client against one zubra-server with the demo data, started once for the
// suite; each test has settings and data folders of its own and leaves no client settings
// behind. A suite that needs other server options starts `server` itself in its own
// SetUpTestSuite.
class DemoServerSuite : public ::testing::Test, private ApplicationFirst {
protected:
    static void SetUpTestSuite() {
        ServerProcess::Options options;
        options.seed = "demo";
        server = new ServerProcess(options);
        server->Start();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
    }
    void TearDown() override {
        DrainJobs();
        SetCurrentConfig(ClientConfig{});
        qunsetenv("ZUBRA_COMPUTER_ID");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    static inline ServerProcess* server = nullptr;
    QTemporaryDir folder;
};
