/*
 * Accepts connections on the web port and starts one session per connection, over the shared
 * router and HTTP options. The constructor checks that the TLS options come as a pair and loads
 * the context before it binds the port. Run starts an accept loop on the acceptor's strand. Each
 * accepted socket gets a strand of its own and either a TransportProbe (when a TLS context exists)
 * or a plain HttpSession. Stop closes the acceptor on that same strand, and the loop ends when the
 * pending accept completes.
 */
#include "server/web/weblistener.h"

#include "common/error.h"
#include "server/http/session.h"
#include "server/web/tlssession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <openssl/ssl.h>

#include <iostream>

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

std::shared_ptr<net::ssl::context> LoadTlsContext(const std::string& certFile, const std::string& keyFile) {
    auto ctx = std::make_shared<net::ssl::context>(net::ssl::context::tls_server);
    // Turning off SSLv2, SSLv3, TLS 1.0 and TLS 1.1 together is what leaves only TLS 1.2 and
    // later; single_dh_use makes a fresh DH key for each handshake.
    ctx->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                     net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                     net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
    beast::error_code ec;
    ctx->use_certificate_chain_file(certFile, ec);
    if (ec) {
        throw Error("--tls-cert: cannot load the certificate \"" + certFile + "\": " + ec.message());
    }
    ctx->use_private_key_file(keyFile, net::ssl::context::pem, ec);
    if (ec) {
        throw Error("--tls-key: cannot load the private key \"" + keyFile + "\": " + ec.message());
    }
    // Loading the two files does not check that they match, so this check is needed. A certificate
    // and a key that do not belong together then fail here at startup rather than at a client's
    // first handshake.
    if (SSL_CTX_check_private_key(ctx->native_handle()) != 1) {
        throw Error("--tls-key: the private key \"" + keyFile + "\" does not belong to the certificate \"" +
                    certFile + "\"");
    }
    return ctx;
}

WebListener::WebListener(net::io_context& ioc, const tcp::endpoint& endpoint,
                         std::shared_ptr<const Router> router, const WebHostOptions& options,
                         HttpServerOptions httpOptions)
    : ioc_(ioc), acceptor_(net::make_strand(ioc)), router_(std::move(router)), httpOptions_(httpOptions) {
    // Comparing only whether each option is empty rejects either option given alone.
    if (options.tlsCert.empty() != options.tlsKey.empty()) {
        throw Error("--tls-cert and --tls-key go together: give both or neither");
    }
    if (!options.tlsCert.empty()) {
        tls_ = LoadTlsContext(options.tlsCert, options.tlsKey);
    }
    // Binding comes last, so a bad certificate or key throws before the port is taken.
    OpenListeningAcceptor(acceptor_, endpoint);
}

unsigned short WebListener::Port() const {
    beast::error_code ec;
    // The overload with an error code never throws; when the acceptor is closed, the error is
    // dropped and the port of whatever endpoint comes back is returned.
    return acceptor_.local_endpoint(ec).port();
}

void WebListener::Run() {
    // Every acceptor operation runs on the acceptor's strand. shared_from_this keeps the listener
    // alive while a handler is pending, so the listener must already be owned by a shared_ptr when
    // Run is called.
    net::dispatch(acceptor_.get_executor(),
                  beast::bind_front_handler(&WebListener::DoAccept, shared_from_this()));
}

void WebListener::Stop() {
    // Closing on the strand keeps close from racing an async_accept in flight; the pending accept
    // then completes with operation_aborted.
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
        beast::error_code ignored;
        self->acceptor_.close(ignored);
    });
}

void WebListener::DoAccept() {
    // Each connection gets a new strand, so one session's handlers never run at the same time as
    // each other.
    acceptor_.async_accept(net::make_strand(ioc_),
                           beast::bind_front_handler(&WebListener::OnAccept, shared_from_this()));
}

void WebListener::OnAccept(beast::error_code ec, tcp::socket socket) {
    // Both an abort and a closed acceptor end the loop without re-arming it; this is how Stop
    // takes effect.
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) {
        return;
    }
    // Any other accept failure is only logged, and the loop goes on.
    if (ec) {
        std::cerr << "web accept: " << ec.message() << '\n';
    } else {
        beast::error_code ignored;
        // Turns off Nagle's delay so small responses go out at once; a failure to set the option
        // is ignored.
        socket.set_option(tcp::no_delay(true), ignored);
        if (tls_) {
            std::make_shared<TransportProbe>(std::move(socket), tls_, router_, httpOptions_)->Run();
        } else {
            std::make_shared<HttpSession>(std::move(socket), router_, httpOptions_)->Run();
        }
    }
    // Re-armed after a failed accept as well as a successful one, so one bad accept does not stop
    // the port.
    DoAccept();
}
