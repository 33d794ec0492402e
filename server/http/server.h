#pragma once

#include "server/http/router.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A larger body limit for the paths under `prefix`, for requests that carry an "Authorization:
// Bearer ..." header when `bearerOnly` (the key itself is checked by the path's handler).
struct BodyLimitRule {
    std::string prefix;
    std::size_t limit = 0;
    bool bearerOnly = true;
};

struct HttpServerOptions {
    std::size_t bodyLimit = 16 * 1024 * 1024; // larger bodies answer 413 (checked at the header)
    std::vector<BodyLimitRule> largerBodies;  // exceptions to bodyLimit by path
    // Bodies over `largeBody` bytes (by Content-Length, or the limit for a chunked one) are held
    // in memory together up to `largeBodyBudget`; one more answers 503 until others are done.
    // A single body over the budget is taken only while no other large body is held.
    std::size_t largeBody = 1024 * 1024;
    std::size_t largeBodyBudget = 64 * 1024 * 1024;
    std::chrono::milliseconds readTimeout{30000};  // to receive one whole request
    std::chrono::milliseconds idleTimeout{120000}; // a kept-alive connection waiting for its next request
    std::chrono::milliseconds writeTimeout{60000}; // to send one response

    // Open connections of the listener, in all and from one address; 0 means no cap. At a cap a
    // new connection takes the place of one that has waited `idleGrace` without sending a
    // request (one that never sent any first, then the longest waiting; one that has been served
    // only after `servedIdleGrace`); with no such one it is closed at once.
    std::size_t maxConnections = 2000;
    std::size_t maxConnectionsPerAddress = 200;
    std::chrono::milliseconds idleGrace{2000};
    // A load balancer in front: for requests from this address the caller's address is the last
    // one of their X-Forwarded-For header (the one the balancer added).
    std::optional<boost::asio::ip::address> trustedProxy;
    std::chrono::milliseconds servedIdleGrace{10000};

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

// The large request bodies a listener holds at once, in bytes. Thread-safe.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t budget) : budget_(budget) {}
    // Takes `bytes` from the budget; false when they do not fit (a body larger than the whole
    // budget fits only while nothing else is held).
    bool Take(std::size_t bytes);
    void Give(std::size_t bytes);
    std::size_t Held() const;

private:
    const std::size_t budget_;
    mutable std::mutex mutex_;
    std::size_t held_ = 0;
};

// What every session of one listener shares.
struct SessionShared {
    std::shared_ptr<const Router> router;
    std::shared_ptr<const HttpServerOptions> options;
    std::shared_ptr<BodyBudget> bodies;
};

// A TLS server context with the PEM certificate chain and private key (TLS 1.2 and later).
// Throws Error naming the file when one cannot be loaded or they do not belong together.
std::shared_ptr<boost::asio::ssl::context> LoadTlsContext(const std::string& certFile,
                                                          const std::string& keyFile);

// Opens, binds (reusing the address) and starts listening; throws Error naming the endpoint.
void OpenListeningAcceptor(boost::asio::ip::tcp::acceptor& acceptor,
                           const boost::asio::ip::tcp::endpoint& endpoint);

// Counts the open connections of a listener, in all and by address, and knows which of them are
// waiting for a request, so that at a cap a waiting one makes room for a new one. Thread-safe.
class ConnectionCounter : public std::enable_shared_from_this<ConnectionCounter> {
public:
    ConnectionCounter(std::size_t maxTotal, std::size_t maxPerAddress, std::chrono::milliseconds idleGrace,
                      std::chrono::milliseconds servedIdleGrace)
        : maxTotal_(maxTotal), maxPerAddress_(maxPerAddress), idleGrace_(idleGrace),
          servedIdleGrace_(servedIdleGrace) {}

    // Held by a session for as long as its connection is open; gives the place back when destroyed.
    class Slot {
    public:
        Slot() = default;
        Slot(std::shared_ptr<ConnectionCounter> counter, std::uint64_t id)
            : counter_(std::move(counter)), id_(id) {}
        Slot(Slot&& other) noexcept : counter_(std::move(other.counter_)), id_(other.id_) {}
        Slot& operator=(Slot&& other) noexcept;
        ~Slot();

        // How the connection is closed to make room: called on any thread, once at most.
        void OnEvict(std::function<void()> evict);
        // The connection now waits for a request (true), or has one (false).
        void Waiting(bool waiting);

    private:
        std::shared_ptr<ConnectionCounter> counter_;
        std::uint64_t id_ = 0;
    };

    // A slot for a new connection from `address`; empty with `why` set when a cap is reached and
    // no waiting connection could make room.
    std::optional<Slot> Acquire(const boost::asio::ip::address& address, std::string& why);
    std::size_t Open() const;

private:
    struct Entry {
        boost::asio::ip::address address;
        std::function<void()> evict;
        bool waiting = true;
        bool served = false;
        std::chrono::steady_clock::time_point since;
    };
    void Release(std::uint64_t id);
    // Takes a waiting connection (of `address`, or of any when null) out of the count and
    // answers how to close it; empty when none has waited long enough. Under the lock.
    std::function<void()> EvictLocked(const boost::asio::ip::address* address);
    void ForgetLocked(std::map<std::uint64_t, Entry>::iterator it);

    const std::size_t maxTotal_;
    const std::size_t maxPerAddress_;
    const std::chrono::milliseconds idleGrace_;
    const std::chrono::milliseconds servedIdleGrace_;
    mutable std::mutex mutex_;
    std::size_t total_ = 0;
    std::map<boost::asio::ip::address, std::size_t> byAddress_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t nextId_ = 1;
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
