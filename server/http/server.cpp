/*
 * Sets up TLS contexts and listening sockets, and admits connections. HttpListener accepts on its
 * strand, asks the shared ConnectionCounter for a Slot for the peer's address, closes a refused
 * socket at once, and hands an accepted one to StartSession with the listener's SessionShared. The
 * counter keeps one entry per open connection with its address and waiting state. A session
 * reports waiting and registers how it can be closed through its Slot, so that at a cap Acquire
 * can evict an idle connection. BodyBudget is the shared byte count of large bodies, which
 * sessions take and give back.
 */
#include "server/http/server.h"

#include "common/error.h"
#include "server/http/session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <openssl/ssl.h>

#include <iostream>

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr const char* kTls12Suites = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

} // namespace

// Returned as a shared_ptr because the options hold it and every TLS stream of the listener is
// built from this one context.
std::shared_ptr<net::ssl::context> LoadTlsContext(const std::string& certFile, const std::string& keyFile) {
    auto ctx = std::make_shared<net::ssl::context>(net::ssl::context::tls_server);
    // The Asio flags exclude SSL 2/3 and TLS 1.0/1.1; the OpenSSL minimum version below sets the
    // same floor directly on the library context.
    ctx->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                     net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                     net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
    // TLS 1.2 only with forward secrecy and authenticated encryption: ECDHE key exchange and
    // AES-GCM or ChaCha20-Poly1305, no static RSA key exchange and no CBC. TLS 1.3 has only such
    // suites anyway. The server's order wins.
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    SSL_CTX_set_options(ctx->native_handle(), SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
    // This list governs TLS 1.2 only, since OpenSSL configures TLS 1.3 suites separately. The call
    // fails when none of the named suites is usable.
    if (SSL_CTX_set_cipher_list(ctx->native_handle(), kTls12Suites) != 1) {
        throw Error("TLS: the cipher suites cannot be set");
    }
    beast::error_code ec;
    ctx->use_certificate_chain_file(certFile, ec);
    if (ec) {
        throw Error("--tls-cert: cannot load the certificate \"" + certFile + "\": " + ec.message());
    }
    ctx->use_private_key_file(keyFile, net::ssl::context::pem, ec);
    if (ec) {
        throw Error("--tls-key: cannot load the private key \"" + keyFile + "\": " + ec.message());
    }
    // Checked after both loads, so a key that doesn't match the certificate fails at start-up
    // rather than at the first handshake.
    if (SSL_CTX_check_private_key(ctx->native_handle()) != 1) {
        throw Error("--tls-key: the private key \"" + keyFile + "\" does not belong to the certificate \"" +
                    certFile + "\"");
    }
    return ctx;
}

void OpenListeningAcceptor(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    beast::error_code ec;
    auto fail = [&](const char* what) {
        throw Error(std::string("Cannot ") + what + " " + endpoint.address().to_string() + ":" +
                    std::to_string(endpoint.port()) + ": " + ec.message());
    };
    acceptor.open(endpoint.protocol(), ec);
    if (ec) {
        fail("open");
    }
    // reuse_address lets a restarted server bind while connections of the previous run still
    // linger in TIME_WAIT.
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (ec) {
        fail("configure");
    }
    acceptor.bind(endpoint, ec);
    if (ec) {
        fail("bind to");
    }
    acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        fail("listen on");
    }
}

bool BodyBudget::Take(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // The held_ != 0 test lets one body larger than the whole budget in while nothing else is
    // held. With a 64 MiB budget: held 0 takes 100 MiB; held 40 MiB refuses 30 MiB but takes 24
    // MiB.
    if (held_ != 0 && held_ + bytes > budget_) {
        return false;
    }
    held_ += bytes;
    return true;
}

void BodyBudget::Give(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // Clamped at zero, so giving back more than is held cannot wrap the unsigned count.
    held_ -= std::min(bytes, held_);
}

std::size_t BodyBudget::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

ConnectionCounter::Slot& ConnectionCounter::Slot::operator=(Slot&& other) noexcept {
    // A slot that already holds a place gives it back before taking another, so no entry stays
    // counted without an owner; a self-move changes nothing.
    if (this != &other) {
        if (counter_) {
            counter_->Release(id_);
        }
        // The moved-from slot is left with an empty counter_, so its destructor releases nothing.
        counter_ = std::move(other.counter_);
        id_ = other.id_;
    }
    return *this;
}

ConnectionCounter::Slot::~Slot() {
    // A default-constructed or moved-from slot has no counter and releases nothing.
    if (counter_) {
        counter_->Release(id_);
    }
}

void ConnectionCounter::Slot::OnEvict(std::function<void()> evict) {
    if (!counter_) {
        return;
    }
    // Stored in the counter's entry under the counter's mutex. If the entry has already been
    // evicted or released, the callback is discarded.
    std::lock_guard lock(counter_->mutex_);
    auto it = counter_->entries_.find(id_);
    if (it != counter_->entries_.end()) {
        it->second.evict = std::move(evict);
    }
}

void ConnectionCounter::Slot::Waiting(bool waiting) {
    if (!counter_) {
        return;
    }
    std::lock_guard lock(counter_->mutex_);
    auto it = counter_->entries_.find(id_);
    // A repeated call with the same state changes nothing, so since keeps the time the current
    // wait began.
    if (it == counter_->entries_.end() || it->second.waiting == waiting) {
        return;
    }
    it->second.waiting = waiting;
    // since restarts at each new wait, so the graces count from the end of the last request.
    // Leaving a wait marks the connection served, which moves it to the longer servedIdleGrace.
    if (waiting) {
        it->second.since = std::chrono::steady_clock::now();
    } else {
        it->second.served = true;
    }
}

std::optional<ConnectionCounter::Slot> ConnectionCounter::Acquire(const net::ip::address& address,
                                                                  std::string& why) {
    std::function<void()> evict;
    std::optional<Slot> slot;
    {
        std::lock_guard lock(mutex_);
        auto mineIt = byAddress_.find(address);
        std::size_t mine = mineIt == byAddress_.end() ? 0 : mineIt->second;
        // A cap of 0 is never reached. The per-address cap is checked first, and eviction there is
        // limited to the same address. The total cap is not consulted in that branch, because
        // evicting one and adding one leaves the total unchanged.
        if (maxPerAddress_ != 0 && mine >= maxPerAddress_) {
            // The address's own waiting connections make room, never another address's.
            evict = EvictLocked(&address);
            if (!evict) {
                why = std::to_string(mine) +
                      " connections open from this address, the most one address may have";
                return std::nullopt;
            }
        } else if (maxTotal_ != 0 && total_ >= maxTotal_) {
            evict = EvictLocked(nullptr);
            if (!evict) {
                why = std::to_string(total_) + " connections open, the most this port takes";
                return std::nullopt;
            }
        }
        // The new entry starts waiting and unserved with since set to now, so it can itself be
        // evicted once idleGrace has passed without a request.
        std::uint64_t id = nextId_++;
        Entry entry;
        entry.address = address;
        entry.since = std::chrono::steady_clock::now();
        entries_.emplace(id, std::move(entry));
        ++byAddress_[address];
        ++total_;
        // The slot holds a shared_ptr to the counter, so a session that outlives the listener can
        // still release its place; the counter must itself be owned by a shared_ptr.
        slot.emplace(shared_from_this(), id);
    }
    // The evicted entry was already forgotten under the lock, making room before the new one was
    // added; its close callback runs only after the mutex is released.
    if (evict) {
        evict();
    }
    return slot;
}

std::function<void()> ConnectionCounter::EvictLocked(const net::ip::address* address) {
    auto now = std::chrono::steady_clock::now();
    auto best = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const Entry& e = it->second;
        if (!e.waiting || !e.evict || (address != nullptr && e.address != *address) ||
            now - e.since < (e.served ? servedIdleGrace_ : idleGrace_)) {
            continue;
        }
        // One that never sent a request goes before one that has been served; then the longest waiting.
        if (best == entries_.end() || (!e.served && best->second.served) ||
            (e.served == best->second.served && e.since < best->second.since)) {
            best = it;
        }
    }
    if (best == entries_.end()) {
        return {};
    }
    // The callback is moved out before the entry is erased. The later Release from the closed
    // session's slot then finds no entry and does nothing.
    std::function<void()> evict = std::move(best->second.evict);
    ForgetLocked(best);
    return evict;
}

void ConnectionCounter::ForgetLocked(std::map<std::uint64_t, Entry>::iterator it) {
    --total_;
    auto byAddress = byAddress_.find(it->second.address);
    // An address whose count falls to zero is erased, so byAddress_ holds only addresses with open
    // connections.
    if (byAddress != byAddress_.end() && --byAddress->second == 0) {
        byAddress_.erase(byAddress);
    }
    entries_.erase(it);
}

std::size_t ConnectionCounter::Open() const {
    std::lock_guard lock(mutex_);
    return total_;
}

void ConnectionCounter::Release(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it != entries_.end()) {
        ForgetLocked(it);
    }
}

// acceptor_ and pause_ run on one strand, so accepts, Stop's close and the refusal-log fields are
// serialized even when several threads run ioc.
HttpListener::HttpListener(net::io_context& ioc, const tcp::endpoint& endpoint,
                           std::shared_ptr<const Router> router, HttpServerOptions options)
    : ioc_(ioc), acceptor_(net::make_strand(ioc)), pause_(acceptor_.get_executor()),
      counter_(std::make_shared<ConnectionCounter>(options.maxConnections, options.maxConnectionsPerAddress,
                                                   options.idleGrace, options.servedIdleGrace)) {
    auto shared = std::make_shared<SessionShared>();
    shared->router = std::move(router);
    shared->bodies = std::make_shared<BodyBudget>(options.largeBodyBudget);
    shared->options = std::make_shared<const HttpServerOptions>(std::move(options));
    shared_ = std::move(shared);
    OpenListeningAcceptor(acceptor_, endpoint);
}

unsigned short HttpListener::Port() const {
    beast::error_code ec;
    return acceptor_.local_endpoint(ec).port();
}

void HttpListener::Run() {
    // dispatch starts the accept chain on the acceptor's strand. Each bound handler holds
    // shared_from_this, so the listener must be owned by a shared_ptr before Run and stays alive
    // while an accept is pending.
    net::dispatch(acceptor_.get_executor(),
                  beast::bind_front_handler(&HttpListener::DoAccept, shared_from_this()));
}

void HttpListener::Stop() {
    // Posted to the strand so that the close doesn't race an accept handler. The pending accept
    // then ends with operation_aborted and starts no further accept.
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
        beast::error_code ignored;
        self->acceptor_.close(ignored);
        self->pause_.cancel();
    });
}

void HttpListener::DoAccept() {
    const auto& contexts = shared_->options->sessionContexts;
    // Without session contexts, each connection gets a fresh strand of the listener's context.
    if (contexts.empty()) {
        acceptor_.async_accept(net::make_strand(ioc_),
                               beast::bind_front_handler(&HttpListener::OnAccept, shared_from_this()));
        return;
    }
    // Each accepted socket is created on the next context in turn: with 3 contexts, connections go
    // to 0, 1, 2, 0, and so on. nextContext_ is only touched on the strand.
    net::io_context& next = *contexts[nextContext_++ % contexts.size()];
    acceptor_.async_accept(next, beast::bind_front_handler(&HttpListener::OnAccept, shared_from_this()));
}

void HttpListener::OnAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) {
        return;
    }
    if (ec) {
        // Out of descriptors and the like: this connection is lost; the listener goes on after a
        // short pause instead of spinning.
        std::cerr << "accept on port " + std::to_string(Port()) + ": " + ec.message() + '\n';
        pause_.expires_after(std::chrono::milliseconds(100));
        pause_.async_wait([self = shared_from_this()](beast::error_code waitError) {
            if (!waitError) {
                self->DoAccept();
            }
        });
        return;
    }
    beast::error_code peerError;
    // remote_endpoint fails when the peer has already gone. Such a socket gets no slot, is closed
    // like a refused one, and is logged with the system's message.
    tcp::endpoint peer = socket.remote_endpoint(peerError);
    std::string why;
    std::optional<ConnectionCounter::Slot> slot;
    if (!peerError) {
        slot = counter_->Acquire(peer.address(), why);
    }
    if (!slot) {
        // Over a cap (or already gone): closed at once, before any byte is read.
        beast::error_code ignored;
        socket.close(ignored);
        LogRefusal(peerError ? peerError.message() : peer.address().to_string() + ": " + why);
        DoAccept();
        return;
    }
    beast::error_code ignored;
    // Nagle's algorithm is turned off, so small responses go out at once instead of waiting for
    // more data.
    socket.set_option(tcp::no_delay(true), ignored);
    StartSession(std::move(socket), shared_, std::move(*slot));
    // The next accept starts right after the handoff; the session continues on its own executor.
    DoAccept();
}

void HttpListener::LogRefusal(const std::string& why) {
    auto now = std::chrono::steady_clock::now();
    // Within a second of the last logged line a refusal is only counted. For a burst of 50, the
    // first is logged and the next line logged after the second has passed reports the 49 others.
    if (now - lastRefusalLog_ < std::chrono::seconds(1)) {
        ++unloggedRefusals_;
        return;
    }
    // One line in one write, so that it never mixes with the call log of other threads.
    std::string line = "port " + std::to_string(Port()) + ": connection refused, " + why;
    if (unloggedRefusals_ > 0) {
        line += " (and " + std::to_string(unloggedRefusals_) + " more refused in the last seconds)";
    }
    std::cerr << line + '\n';
    lastRefusalLog_ = now;
    unloggedRefusals_ = 0;
}
