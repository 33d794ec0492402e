#pragma once

#include "server/http/router.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <memory>

struct HttpServerOptions {
    std::size_t bodyLimit = 16 * 1024 * 1024;      // larger bodies answer 413
    std::chrono::milliseconds readTimeout{30000};  // to receive one whole request
    std::chrono::milliseconds idleTimeout{120000}; // a kept-alive connection waiting for its next request
    std::chrono::milliseconds writeTimeout{60000}; // to send one response
};

// Opens, binds (reusing the address) and starts listening; throws Error naming the endpoint.
void OpenListeningAcceptor(boost::asio::ip::tcp::acceptor& acceptor,
                           const boost::asio::ip::tcp::endpoint& endpoint);

// Accepts connections on one endpoint and gives each its own session (server/http/session.cpp)
// on a strand of the I/O context; any number of threads may run the context.
class HttpListener : public std::enable_shared_from_this<HttpListener> {
public:
    // Binds and listens at once. Throws Error with the system's text when it cannot.
    HttpListener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
                 std::shared_ptr<const Router> router, HttpServerOptions options = {});
    // The bound port (the chosen one when the endpoint asked for port 0).
    unsigned short Port() const;
    // Starts accepting.
    void Run();
    // Stops accepting; open sessions end on their own.
    void Stop();

private:
    void DoAccept();
    void OnAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_; // after a failed accept (out of descriptors), before the next
    std::shared_ptr<const Router> router_;
    HttpServerOptions options_;
};
