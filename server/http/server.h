#pragma once

#include "server/http/router.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct HttpServerOptions {
    std::size_t bodyLimit = 16 * 1024 * 1024;      // larger bodies answer 413 (checked at the header)
    std::chrono::milliseconds readTimeout{30000};  // to receive one whole request
    std::chrono::milliseconds idleTimeout{120000}; // a kept-alive connection waiting for its next request
    std::chrono::milliseconds writeTimeout{60000}; // to send one response

    // Open connections of the listener, in all and from one address; 0 means no cap. A connection
    // over a cap is closed at once.
    std::size_t maxConnections = 2000;
    std::size_t maxConnectionsPerAddress = 200;

    // Requests for which `slowRequest` answers true are answered on `workers`, so that the I/O
    // threads keep accepting and answering small calls and the health check meanwhile. Without
    // workers every request is answered on the I/O thread that read it.
    std::function<bool(const HttpRequest&)> slowRequest;
    std::shared_ptr<boost::asio::thread_pool> workers;

    // HTTPS: with a context every connection starts with a TLS handshake; with `plainToo` as well
    // a connection whose first byte is no TLS handshake gets plain HTTP on the same port.
    std::shared_ptr<boost::asio::ssl::context> tls;
    bool plainToo = false;

    // I/O contexts that each run on one thread of their own: an accepted connection is given to
    // the next in turn and lives there, so that its reads, small calls and writes stay on one
    // thread without a strand, and the threads share no scheduler lock. Empty: connections run
    // on strands of the listener's context.
    std::vector<boost::asio::io_context*> sessionContexts;
};

// What every session of one listener shares.
struct SessionShared {
    std::shared_ptr<const Router> router;
    std::shared_ptr<const HttpServerOptions> options;
};

// A TLS server context with the PEM certificate chain and private key (TLS 1.2 and later).
// Throws Error naming the file when one cannot be loaded or they do not belong together.
std::shared_ptr<boost::asio::ssl::context> LoadTlsContext(const std::string& certFile,
                                                          const std::string& keyFile);

// Opens, binds (reusing the address) and starts listening; throws Error naming the endpoint.
void OpenListeningAcceptor(boost::asio::ip::tcp::acceptor& acceptor,
                           const boost::asio::ip::tcp::endpoint& endpoint);

// Counts the open connections of a listener, in all and by address. Thread-safe.
class ConnectionCounter : public std::enable_shared_from_this<ConnectionCounter> {
public:
    ConnectionCounter(std::size_t maxTotal, std::size_t maxPerAddress)
        : maxTotal_(maxTotal), maxPerAddress_(maxPerAddress) {}

    // Held by a session for as long as its connection is open; gives the place back when destroyed.
    class Slot {
    public:
        Slot() = default;
        Slot(std::shared_ptr<ConnectionCounter> counter, boost::asio::ip::address address)
            : counter_(std::move(counter)), address_(std::move(address)) {}
        Slot(Slot&& other) noexcept = default;
        Slot& operator=(Slot&& other) noexcept;
        ~Slot();

    private:
        std::shared_ptr<ConnectionCounter> counter_;
        boost::asio::ip::address address_;
    };

    // A slot for a new connection from `address`; empty with `why` set when a cap is reached.
    std::optional<Slot> Acquire(const boost::asio::ip::address& address, std::string& why);
    std::size_t Open() const;

private:
    void Release(const boost::asio::ip::address& address);

    const std::size_t maxTotal_;
    const std::size_t maxPerAddress_;
    mutable std::mutex mutex_;
    std::size_t total_ = 0;
    std::map<boost::asio::ip::address, std::size_t> byAddress_;
};

// Accepts connections on one endpoint and gives each its own session (server/http/session.cpp)
// on a strand of the I/O context, plain or TLS as the options say; any number of threads may
// run the context. Connections over the caps are closed at once and logged; after a failed
// accept (out of descriptors) it pauses briefly instead of spinning.
class HttpListener : public std::enable_shared_from_this<HttpListener> {
public:
    // Binds and listens at once. Throws Error with the system's text when it cannot.
    HttpListener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
                 std::shared_ptr<const Router> router, HttpServerOptions options = {});
    // The bound port (the chosen one when the endpoint asked for port 0).
    unsigned short Port() const;
    bool Secure() const { return shared_->options->tls != nullptr; }
    // Open connections now.
    std::size_t OpenConnections() const { return counter_->Open(); }
    // Starts accepting.
    void Run();
    // Stops accepting; open sessions end on their own.
    void Stop();

private:
    void DoAccept();
    void OnAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
    void LogRefusal(const std::string& why);

    boost::asio::io_context& ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer pause_; // after a failed accept (out of descriptors), before the next
    std::shared_ptr<const SessionShared> shared_;
    std::shared_ptr<ConnectionCounter> counter_;
    // Refusals are logged at most once a second, with the number left unlogged.
    std::chrono::steady_clock::time_point lastRefusalLog_{};
    std::size_t unloggedRefusals_ = 0;
    std::size_t nextContext_ = 0;
};
