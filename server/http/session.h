#pragma once

#include "server/http/router.h"
#include "server/http/server.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include <array>
#include <memory>
#include <optional>

// One client connection: reads requests one after the other (keep-alive), hands each to the
// router and writes the response; time-outs on every read and write; a body over the limit
// answers 413 and ends the connection after draining what the client still sends.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<const Router> router,
                const HttpServerOptions& options);
    void Run();

private:
    void DoRead();
    void OnReadHeader(boost::beast::error_code ec, std::size_t bytes);
    void DoReadBody();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void SendResponse(HttpResponse&& response, bool drainAfter);
    void OnWrite(bool close, bool drainAfter, boost::beast::error_code ec, std::size_t bytes);
    void DoDrain();
    void OnDrain(boost::beast::error_code ec, std::size_t bytes);
    void DoClose();

    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<PaddedStringBody>> parser_;
    std::shared_ptr<HttpResponse> response_;
    std::shared_ptr<const Router> router_;
    HttpServerOptions options_;
    std::size_t drained_ = 0;
    std::unique_ptr<std::array<char, 16384>> drainBuffer_;
};
