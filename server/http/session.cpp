#include "server/http/session.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

// What a refused client may still send before the connection is cut, and for how long.
constexpr std::size_t kDrainLimit = 64 * 1024 * 1024;
constexpr std::chrono::seconds kDrainTime{10};

} // namespace

bool IsHttpSyntaxError(const beast::error_code& ec) {
    return &ec.category() == &http::make_error_code(http::error::bad_version).category() &&
           ec != http::error::partial_message && ec != http::error::end_of_stream;
}

HttpResponse ClosingErrorResponse(HttpStatus status, std::string_view text) {
    HttpResponse response = ErrorResponse(status, text);
    response.version(11);
    response.keep_alive(false);
    response.prepare_payload();
    return response;
}

HttpResponse AnswerRequest(const Router& router, const HttpRequest& request) {
    HttpResponse response = router.Handle(request);
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    if (request.method() == http::verb::head) {
        response.body().clear();
    }
    return response;
}

HttpSession::HttpSession(net::ip::tcp::socket&& socket, std::shared_ptr<const Router> router,
                         const HttpServerOptions& options)
    : stream_(std::move(socket)), router_(std::move(router)), options_(options) {}

void HttpSession::Run() {
    net::dispatch(stream_.get_executor(),
                  beast::bind_front_handler(&HttpSession::DoRead, shared_from_this()));
}

void HttpSession::DoRead() {
    parser_.emplace();
    parser_->body_limit(options_.bodyLimit);
    // The first request must come soon; a kept-alive connection may wait longer for its next one.
    stream_.expires_after(response_ ? options_.idleTimeout : options_.readTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::OnReadHeader, shared_from_this()));
}

void HttpSession::OnReadHeader(beast::error_code ec, std::size_t bytes) {
    if (ec) {
        OnRead(ec, bytes);
        return;
    }
    // Clients such as curl wait for "100 Continue" before they send a larger body.
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
        auto goOn = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(stream_, *goOn,
                          [self = shared_from_this(), goOn](beast::error_code writeError, std::size_t) {
                              if (writeError) {
                                  self->DoClose();
                                  return;
                              }
                              self->DoReadBody();
                          });
        return;
    }
    DoReadBody();
}

void HttpSession::DoReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
}

void HttpSession::OnRead(beast::error_code ec, std::size_t) {
    if (ec == http::error::body_limit) {
        constexpr std::size_t kMiB = 1024 * 1024;
        std::string limit = options_.bodyLimit % kMiB == 0
                                ? std::to_string(options_.bodyLimit / kMiB) + " MiB"
                                : std::to_string(options_.bodyLimit) + " bytes";
        SendResponse(
            ClosingErrorResponse(HttpStatus::payload_too_large, "The request body is larger than " + limit),
            true);
        return;
    }
    if (IsHttpSyntaxError(ec)) {
        SendResponse(ClosingErrorResponse(HttpStatus::bad_request, "Malformed HTTP request: " + ec.message()),
                     false);
        return;
    }
    if (ec) {
        // The client went away, timed out or broke off in the middle: nothing to answer.
        DoClose();
        return;
    }
    HttpRequest request = parser_->release();
    beast::error_code peerError;
    auto peer = stream_.socket().remote_endpoint(peerError);
    SetPeerAddress(request, peerError ? std::string() : peer.address().to_string());
    SendResponse(AnswerRequest(*router_, request), false);
}

void HttpSession::SendResponse(HttpResponse&& response, bool drainAfter) {
    response_ = std::make_shared<HttpResponse>(std::move(response));
    bool close = response_->need_eof();
    stream_.expires_after(options_.writeTimeout);
    http::async_write(
        stream_, *response_,
        beast::bind_front_handler(&HttpSession::OnWrite, shared_from_this(), close, drainAfter));
}

void HttpSession::OnWrite(bool close, bool drainAfter, beast::error_code ec, std::size_t) {
    if (ec) {
        DoClose();
        return;
    }
    if (drainAfter) {
        // Read and drop the rest of a refused body, so that the client sees the answer and not a
        // reset connection.
        beast::error_code ignored;
        stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
        drainBuffer_ = std::make_unique<std::array<char, 16384>>();
        stream_.expires_after(kDrainTime);
        DoDrain();
        return;
    }
    if (close) {
        DoClose();
        return;
    }
    DoRead();
}

void HttpSession::DoDrain() {
    stream_.async_read_some(net::buffer(*drainBuffer_),
                            beast::bind_front_handler(&HttpSession::OnDrain, shared_from_this()));
}

void HttpSession::OnDrain(beast::error_code ec, std::size_t bytes) {
    drained_ += bytes;
    if (ec || drained_ > kDrainLimit) {
        beast::error_code ignored;
        stream_.socket().close(ignored);
        return;
    }
    DoDrain();
}

void HttpSession::DoClose() {
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
}
