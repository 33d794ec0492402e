/*
 * Opens and closes the client's TCP or TLS connection by waiting synchronously on Asio's
 * asynchronous calls, which run on the connection's own io_context. It also keeps the session
 * token and the login credentials that decide each call's Authorization header. Open resolves the
 * host, connects within ConnectTimeout, and then either keeps the plain stream or passes it to
 * OpenTls, which makes the TLS context once per connection and performs the handshake. Failures
 * become ConnectionError with a ConnectionFailure kind and the "host:port" endpoint. Close and
 * Connected reach the socket through Impl::Socket, whichever stream is engaged.
 */
#include "remote/connection_impl.h"

#include "common/error.h"
#include "remote/authorization.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>

#include <openssl/ssl.h>

namespace {

// Makes the TLS handshake on a connected stream; the open connection is then a TLS one.
// Throws ConnectionError (and leaves the connection closed) when the handshake fails.
void OpenTls(DSConnection& connection, boost::beast::tcp_stream&& connected) {
    namespace asio = boost::asio;
    namespace ssl = asio::ssl;
    auto& impl = connection.Internals();
    // The context is created on the first TLS open and kept in Impl, so reopening the same
    // connection reuses it along with its verification settings.
    if (!impl.tls) {
        // The server's certificate must chain to a trusted authority (the system's, or the file
        // that SSL_CERT_FILE names) and name the host the connection asked for.
        impl.tls = std::make_unique<ssl::context>(ssl::context::tls_client);
        // These options switch off SSL 2 and 3 and TLS 1.0 and 1.1, which leaves TLS 1.2 and
        // later.
        impl.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                              ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        impl.tls->set_default_verify_paths();
        impl.tls->set_verify_mode(ssl::verify_peer);
    }
    // The connected TCP stream is moved into the TLS stream. The plain stream optional stays
    // empty, so Socket() finds the socket through tlsStream.
    impl.tlsStream.emplace(std::move(connected), *impl.tls);
    auto& secure = *impl.tlsStream;
    boost::system::error_code addressError;
    // make_address succeeds only for a literal IP address, so server name indication is sent only
    // when the host is a name, because the TLS extension does not carry literal addresses.
    asio::ip::make_address(connection.HostName, addressError);
    if (addressError) {
        // Server name indication, for servers with several names on one address.
        SSL_ctrl(secure.native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                 const_cast<char*>(connection.HostName.c_str()));
    }
    secure.set_verify_callback(ssl::host_name_verification(connection.HostName));

    auto& ioc = impl.ioc;
    // The context stopped when Open's last run() returned. Without restart(), run() would return
    // at once, before the handshake had started.
    ioc.restart();
    boost::beast::get_lowest_layer(secure).expires_after(connection.ConnectTimeout);
    // The error starts as would_block so that, if the handler never runs, the handshake still
    // counts as failed.
    boost::system::error_code handshakeError = asio::error::would_block;
    secure.async_handshake(ssl::stream_base::client,
                           [&](boost::system::error_code ec) { handshakeError = ec; });
    // run() blocks until the handshake handler has run. The timer set on the lowest layer ends a
    // slow handshake with Beast's timeout error.
    ioc.run();
    if (handshakeError) {
        // Close() resets tlsStream, so a failed handshake leaves Connected() false and no
        // half-made stream behind.
        connection.Close();
        const std::string endpoint = connection.HostName + ":" + connection.Port;
        throw ConnectionError(endpoint + ": TLS: " +
                                  (handshakeError == boost::beast::error::timeout
                                       ? std::string("Connection timed out")
                                       : handshakeError.message()),
                              handshakeError == boost::beast::error::timeout ? ConnectionFailure::TimedOut
                                                                             : ConnectionFailure::Tls,
                              endpoint);
    }
    // Clears the connect timer so that it cannot cut off later calls on this stream.
    boost::beast::get_lowest_layer(secure).expires_never();
}

// What a failed connect means to the user.
ConnectionFailure ConnectFailure(const boost::system::error_code& error) {
    namespace asio = boost::asio;
    // Beast's stream timer reports its own timeout error, while the operating system reports
    // timed_out. Both mean the same to the user.
    if (error == boost::beast::error::timeout || error == asio::error::timed_out) {
        return ConnectionFailure::TimedOut;
    }
    if (error == asio::error::connection_refused) {
        return ConnectionFailure::Refused;
    }
    if (error == asio::error::host_unreachable || error == asio::error::network_unreachable) {
        return ConnectionFailure::Unreachable;
    }
    return ConnectionFailure::Other;
}

} // namespace

std::string SessionToken::Get() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void SessionToken::Set(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

// Impl is made in the constructor, so Internals() and Close() always have an object to work on,
// even before any Open.
DSConnection::DSConnection() : impl_(std::make_unique<Impl>()) {}

DSConnection::~DSConnection() {
    Close();
}

void DSConnection::Open() {
    if (Connected()) {
        return;
    }
    namespace asio = boost::asio;
    using tcp = asio::ip::tcp;
    auto& ioc = impl_->ioc;
    ioc.restart();

    boost::system::error_code resolveError;
    tcp::resolver::results_type endpoints;
    tcp::resolver resolver(ioc);
    // The handler captures resolveError and endpoints by reference, so it must have run or been
    // cancelled before these locals leave scope.
    resolver.async_resolve(HostName, Port, [&](boost::system::error_code ec, tcp::resolver::results_type r) {
        resolveError = ec;
        endpoints = std::move(r);
    });
    // run_for bounds name resolution by ConnectTimeout. A context that has not stopped still has
    // the resolve pending, so it is cancelled and run() drains the cancelled handler before the
    // exception is thrown.
    ioc.run_for(ConnectTimeout);
    if (!ioc.stopped()) {
        resolver.cancel();
        ioc.run();
        throw ConnectionError("Host " + HostName + " could not be resolved: time-out",
                              ConnectionFailure::NotFound, HostName + ":" + Port);
    }
    if (resolveError) {
        throw ConnectionError(HostName + ":" + Port + ": " + resolveError.message(),
                              ConnectionFailure::NotFound, HostName + ":" + Port);
    }

    ioc.restart();
    boost::beast::tcp_stream stream(ioc);
    stream.expires_after(ConnectTimeout);
    boost::system::error_code connectError = asio::error::would_block;
    // async_connect tries the resolved endpoints in turn, and the stream's timer bounds the whole
    // attempt by ConnectTimeout.
    stream.async_connect(endpoints,
                         [&](boost::system::error_code ec, const tcp::endpoint&) { connectError = ec; });
    ioc.run();
    if (connectError) {
        throw ConnectionError(HostName + ":" + Port + ": " +
                                  (connectError == boost::beast::error::timeout
                                       ? std::string("Connection timed out")
                                       : connectError.message()),
                              ConnectFailure(connectError), HostName + ":" + Port);
    }
    stream.expires_never();
    // Turning off Nagle's algorithm sends small request writes at once instead of holding them
    // back for more data.
    stream.socket().set_option(tcp::no_delay(true));
    // Clears leftover bytes from an earlier connection so they cannot be read as the start of the
    // next answer.
    impl_->buffer.clear();
    // The comparison is exact and case-sensitive. Any other protocol text, the default "tcp/ip"
    // included, opens plain HTTP.
    if (CommunicationProtocol == "https") {
        OpenTls(*this, std::move(stream));
        return;
    }
    impl_->stream.emplace(std::move(stream));
}

void DSConnection::Close() {
    if (auto* socket = impl_->Socket()) {
        // Errors from shutdown and close are ignored, so closing a socket the server already
        // dropped still goes on to reset both streams.
        boost::system::error_code ignored;
        socket->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
    }
    impl_->stream.reset();
    impl_->tlsStream.reset();
    // Clearing the buffer keeps a reopened connection from seeing bytes read on the old one.
    impl_->buffer.clear();
}

bool DSConnection::Connected() const {
    auto* socket = impl_->Socket();
    return socket != nullptr && socket->is_open();
}

// The clone gets a new Impl with no socket and no TLS context. It copies the settings and the
// session pointer, but not loginAuthorization_.
std::unique_ptr<DSConnection> DSConnection::CloneConnection() const {
    auto clone = std::make_unique<DSConnection>();
    clone->ConnectionName = ConnectionName;
    clone->DriverName = DriverName;
    clone->CommunicationProtocol = CommunicationProtocol;
    clone->HostName = HostName;
    clone->Port = Port;
    clone->DatasnapContext = DatasnapContext;
    clone->Filters = Filters;
    clone->LoginPrompt = LoginPrompt;
    clone->ConnectTimeout = ConnectTimeout;
    clone->CallTimeout = CallTimeout;
    // Copying the shared_ptr makes both connections hold one SessionToken, so a token set through
    // either is seen by both.
    clone->session_ = session_;
    return clone;
}

void DSConnection::SetLogin(const std::string& user, const std::string& password) {
    // The header value is stored already encoded, so Authorization() returns it without further
    // work.
    loginAuthorization_ = BasicAuthorization(user, password);
}

std::string DSConnection::Authorization() const {
    // While login credentials are set, they are sent instead of the session token, even when a
    // token exists.
    if (!loginAuthorization_.empty()) {
        return loginAuthorization_;
    }
    std::string token = session_->Get();
    // An empty token gives an empty header rather than a bare "Bearer ".
    return token.empty() ? std::string() : BearerAuthorization(token);
}
