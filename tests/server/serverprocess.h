#pragma once

#include "remote/connection.h"
#include "remote/servermethods.h"
#include "tests/server/demologin.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// An open connection to a test server with a method client on it.
struct ServerProxy {
    std::unique_ptr<DSConnection> connection;
    std::unique_ptr<TServerMethods1Client> client;
    std::shared_ptr<TSonucBilgisi> login; // the login record, for a proxy made by LoginProxy
    TServerMethods1Client* operator->() const { return client.get(); }
    TServerMethods1Client& operator*() const { return *client; }
};

// Runs the real zubra-server binary on free loopback ports with a temporary SQLite database,
// for tests that go through the real proxy. The database lives in a temporary folder that is
// removed with the object; Stop and Start again keep the file, so a test can restart the server
// on the same data. Destroying it stops the server (SIGTERM, then SIGKILL after a deadline).
class ServerProcess {
public:
    struct Options {
        std::string seed = "none"; // demo | bench | none
        int items = 0;             // parts for --seed bench (0: the server's default)
        std::string database;      // --db value; empty: sqlite: a file in the temporary folder
        std::vector<std::string> extraArguments;
    };

    ServerProcess();
    explicit ServerProcess(Options options);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server and waits until it prints its listening line. Throws std::runtime_error
    // with the server's log when it exits or stays silent instead.
    void Start();
    // SIGTERM and wait; returns the exit status (128 + signal when a signal ended it).
    int Stop();
    // SIGKILL and wait: the server ends wherever it is, as on a crash.
    int Kill();
    bool Running() const { return pid_ > 0; }
    // Holds the server still (SIGSTOP) and lets it go on (SIGCONT): the kernel still accepts
    // connections and requests meanwhile, which the server answers only after Resume, so a test
    // sees a server that is slow to answer.
    void Pause();
    void Resume();

    unsigned short Port() const { return port_; }
    unsigned short WebPort() const { return webPort_; }
    // The back office's port (every test server has one, on a free port).
    unsigned short OfficePort() const { return officePort_; }
    // The --db value and, for SQLite, the file.
    const std::string& Database() const { return database_; }
    const std::string& DatabasePath() const { return databasePath_; }
    const std::string& Folder() const { return folder_; }
    // Everything the server wrote to standard error so far (one line per call).
    std::string Log() const;

    // A connection settings object pointing at this server, not opened.
    std::unique_ptr<DSConnection> NewConnection() const;
    // An open connection with a client on it, without a session.
    ServerProxy Proxy() const;
    // The same, logged in as the demo user of a demo computer identity.
    ServerProxy LoginProxy(const std::string& identity) const;

    // The binary: $ZUBRA_SERVER_BINARY, else the one this build made.
    static std::string Binary();

private:
    int EndWith(int signal);

    Options options_;
    std::string folder_;
    std::string database_;
    std::string databasePath_;
    std::string logPath_;
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    unsigned short port_ = 0;
    unsigned short webPort_ = 0;
    unsigned short officePort_ = 0;
};
