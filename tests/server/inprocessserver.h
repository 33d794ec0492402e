#pragma once

#include "remote/connection.h"
#include "server/http/server.h"
#include "server/rpc/registry.h"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <thread>
#include <vector>

// The server's HTTP and dispatch layers in the test's own process, on a free loopback port,
// over a registry the test fills: for tests of the transport and the sessions that need no
// database.
class InProcessServer {
public:
    explicit InProcessServer(std::shared_ptr<const Registry> registry, HttpServerOptions options = {},
                             int threads = 2);
    ~InProcessServer();
    InProcessServer(const InProcessServer&) = delete;
    InProcessServer& operator=(const InProcessServer&) = delete;

    unsigned short Port() const { return port_; }
    // A connection settings object pointing at this server, not opened.
    std::unique_ptr<DSConnection> NewConnection() const;

private:
    boost::asio::io_context ioc_;
    std::shared_ptr<HttpListener> listener_;
    std::vector<std::thread> threads_;
    unsigned short port_ = 0;
};
