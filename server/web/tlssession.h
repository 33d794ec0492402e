#pragma once

#include "server/http/router.h"
#include "server/http/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <memory>
#include <optional>

// One HTTPS connection of the web port: the TLS handshake, then requests one after the other
// (keep-alive) through the router, with the plain session's time-outs and body limit; a body over
// the limit answers 413 and ends the connection.
class TlsSession : public std::enable_shared_from_this<TlsSession> {
public:
    TlsSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<boost::asio::ssl::context> tls,
               std::shared_ptr<const Router> router, const HttpServerOptions& options);
    void Run();

private:
    void OnHandshake(boost::beast::error_code ec);
    void DoRead();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void SendResponse(HttpResponse&& response);
    void OnWrite(bool close, boost::beast::error_code ec, std::size_t bytes);
    void DoClose();

    std::shared_ptr<boost::asio::ssl::context> tls_; // outlives the stream that uses it
    boost::beast::ssl_stream<boost::beast::tcp_stream> stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<PaddedStringBody>> parser_;
    std::shared_ptr<HttpResponse> response_;
    std::shared_ptr<const Router> router_;
    HttpServerOptions options_;
};

// Waits for a new connection's first byte and hands the connection to a TlsSession when it
// starts a TLS handshake, to the plain HttpSession otherwise; gives up after the read time-out.
class TransportProbe : public std::enable_shared_from_this<TransportProbe> {
public:
    TransportProbe(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<boost::asio::ssl::context> tls,
                   std::shared_ptr<const Router> router, const HttpServerOptions& options);
    void Run();

private:
    void OnReadable(boost::system::error_code ec);

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer timer_;
    std::shared_ptr<boost::asio::ssl::context> tls_;
    std::shared_ptr<const Router> router_;
    HttpServerOptions options_;
    bool done_ = false;
};
