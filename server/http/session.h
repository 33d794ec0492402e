#pragma once

#include "server/http/router.h"
#include "server/http/server.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

// True for an error of the HTTP parser about the request's form (not a connection that ended).
bool IsHttpSyntaxError(const boost::beast::error_code& ec);

// An error answer after which the connection closes.
HttpResponse ClosingErrorResponse(HttpStatus status, std::string_view text);

// The router's answer to one request, ready to send: the request's version and keep-alive,
// the length set, no body for HEAD.
HttpResponse AnswerRequest(const Router& router, const HttpRequest& request);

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
