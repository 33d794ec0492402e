#include "remote/connection_impl.h"

#include "common/error.h"
#include "remote/authorization.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>

std::string SessionToken::Get() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void SessionToken::Set(std::string token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
}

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
    resolver.async_resolve(HostName, Port, [&](boost::system::error_code ec, tcp::resolver::results_type r) {
        resolveError = ec;
        endpoints = std::move(r);
    });
    ioc.run_for(ConnectTimeout);
    if (!ioc.stopped()) {
        resolver.cancel();
        ioc.run();
        throw ConnectionError("Host " + HostName + " could not be resolved: time-out");
    }
    if (resolveError) {
        throw ConnectionError(HostName + ":" + Port + ": " + resolveError.message());
    }

    ioc.restart();
    boost::beast::tcp_stream stream(ioc);
    stream.expires_after(ConnectTimeout);
    boost::system::error_code connectError = asio::error::would_block;
    stream.async_connect(endpoints,
                         [&](boost::system::error_code ec, const tcp::endpoint&) { connectError = ec; });
    ioc.run();
    if (connectError) {
        throw ConnectionError(HostName + ":" + Port + ": " +
                              (connectError == boost::beast::error::timeout
                                   ? std::string("Connection timed out")
                                   : connectError.message()));
    }
    stream.expires_never();
    stream.socket().set_option(tcp::no_delay(true));
    impl_->stream.emplace(std::move(stream));
    impl_->buffer.clear();
}

void DSConnection::Close() {
    if (impl_->stream) {
        boost::system::error_code ignored;
        impl_->stream->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        impl_->stream->socket().close(ignored);
        impl_->stream.reset();
    }
    impl_->buffer.clear();
}

bool DSConnection::Connected() const {
    return impl_->stream.has_value() && impl_->stream->socket().is_open();
}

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
    clone->session_ = session_;
    return clone;
}

void DSConnection::SetLogin(const std::string& user, const std::string& password) {
    loginAuthorization_ = BasicAuthorization(user, password);
}

std::string DSConnection::Authorization() const {
    if (!loginAuthorization_.empty()) {
        return loginAuthorization_;
    }
    std::string token = session_->Get();
    return token.empty() ? std::string() : BearerAuthorization(token);
}
