/*
 * Serves each connection of the web port, which may speak TLS or plain HTTP. TransportProbe waits
 * until the socket is readable and peeks at the first byte without taking it. It hands the socket
 * to a TlsSession when that byte opens a TLS handshake record, and to HttpSession otherwise. A
 * TlsSession does the handshake, then loops through read, router, write and read again until the
 * response needs end of file or an error occurs, and then shuts TLS down. Every handler holds
 * shared_from_this, so each object lives while one of its operations is pending.
 */
#include "server/web/tlssession.h"

#include "server/http/session.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Bounds the TLS close exchange, so a peer that never answers cannot keep the socket open.
constexpr std::chrono::seconds kShutdownTime{5};
// A TLS client's first record has this content type. A plain HTTP request starts with a letter of
// its method, so the two cannot be confused.
constexpr unsigned char kTlsHandshakeRecord = 0x16;

} // namespace

TlsSession::TlsSession(tcp::socket&& socket, std::shared_ptr<net::ssl::context> tls,
                       std::shared_ptr<const Router> router, const HttpServerOptions& options)
    : tls_(std::move(tls)), stream_(std::move(socket), *tls_), router_(std::move(router)), options_(options) {
}

void TlsSession::Run() {
    // Starts the timer and the handshake from the stream's executor, the one every later handler
    // runs on. The handshake gets the read time-out.
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
        beast::get_lowest_layer(self->stream_).expires_after(self->options_.readTimeout);
        self->stream_.async_handshake(net::ssl::stream_base::server,
                                      beast::bind_front_handler(&TlsSession::OnHandshake, self));
    });
}

void TlsSession::OnHandshake(beast::error_code ec) {
    // No new operation is started, so the last handler's reference goes and the session with its
    // socket is destroyed.
    if (ec) {
        // Not a TLS client after all, or one that gave up: nothing to answer.
        return;
    }
    DoRead();
}

void TlsSession::DoRead() {
    // A beast parser reads exactly one message, so each request needs a fresh one. The body limit
    // is set before reading starts.
    parser_.emplace();
    parser_->body_limit(options_.bodyLimit);
    // Once a response has been sent, the connection is waiting between kept-alive requests and
    // gets the idle time-out. The first request gets the read time-out.
    beast::get_lowest_layer(stream_).expires_after(response_ ? options_.idleTimeout : options_.readTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&TlsSession::OnRead, shared_from_this()));
}

void TlsSession::OnRead(beast::error_code ec, std::size_t) {
    // An oversized body or a malformed request still gets an answer. Whether the connection then
    // ends follows from that response's need_eof in SendResponse.
    if (ec == http::error::body_limit || IsHttpSyntaxError(ec)) {
        SendResponse(
            ec == http::error::body_limit
                ? ClosingErrorResponse(HttpStatus::payload_too_large, "The request body is too large")
                : ClosingErrorResponse(HttpStatus::bad_request, "Malformed HTTP request: " + ec.message()));
        return;
    }
    // Any other read error, such as a time-out or the peer closing, ends the connection with no
    // answer.
    if (ec) {
        DoClose();
        return;
    }
    SendResponse(AnswerRequest(*router_, parser_->release()));
}

void TlsSession::SendResponse(HttpResponse&& response) {
    // async_write uses the response until OnWrite runs, so it is kept in a member. Its presence
    // also tells DoRead that at least one request has been answered.
    response_ = std::make_shared<HttpResponse>(std::move(response));
    // This is read before the write starts. For example, a request carrying "Connection: close"
    // makes need_eof true, and OnWrite then closes instead of reading again.
    bool close = response_->need_eof();
    beast::get_lowest_layer(stream_).expires_after(options_.writeTimeout);
    http::async_write(stream_, *response_,
                      beast::bind_front_handler(&TlsSession::OnWrite, shared_from_this(), close));
}

void TlsSession::OnWrite(bool close, beast::error_code ec, std::size_t) {
    if (ec) {
        return;
    }
    if (close) {
        DoClose();
        return;
    }
    DoRead();
}

void TlsSession::DoClose() {
    // The shutdown gets kShutdownTime. The socket is closed whatever the result, because a peer
    // that simply drops the connection also fails the shutdown.
    beast::get_lowest_layer(stream_).expires_after(kShutdownTime);
    stream_.async_shutdown([self = shared_from_this()](beast::error_code) {
        beast::error_code ignored;
        beast::get_lowest_layer(self->stream_).socket().close(ignored);
    });
}

TransportProbe::TransportProbe(tcp::socket&& socket, std::shared_ptr<net::ssl::context> tls,
                               std::shared_ptr<const Router> router, const HttpServerOptions& options)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), tls_(std::move(tls)),
      router_(std::move(router)), options_(options) {}

void TransportProbe::Run() {
    // The timer and the readiness wait race each other. Whichever finishes first sets done_, and
    // the other then does nothing.
    net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
        self->timer_.expires_after(self->options_.readTimeout);
        self->timer_.async_wait([self](beast::error_code ec) {
            // The time-out ran out before any byte came. Closing the socket makes the pending wait
            // complete with an error, and OnReadable then returns at done_.
            if (!ec && !self->done_) {
                self->done_ = true;
                beast::error_code ignored;
                self->socket_.close(ignored);
            }
        });
        self->socket_.async_wait(tcp::socket::wait_read,
                                 [self](beast::error_code ec) { self->OnReadable(ec); });
    });
}

void TransportProbe::OnReadable(beast::error_code ec) {
    // The timer has already closed the socket.
    if (done_) {
        return;
    }
    done_ = true;
    // Cancelling makes the timer's handler run with operation_aborted, so it leaves the socket
    // alone.
    timer_.cancel();
    if (ec) {
        return;
    }
    unsigned char first = 0;
    beast::error_code peekError;
    // message_peek leaves the byte in the socket, so the session that takes over reads the request
    // or handshake from its start. The socket is already readable, so this receive does not wait.
    // n == 0 means the peer closed.
    std::size_t n = socket_.receive(net::buffer(&first, 1), tcp::socket::message_peek, peekError);
    if (peekError || n == 0) {
        return;
    }
    if (first == kTlsHandshakeRecord) {
        // The socket moves to the new session, and the probe ends once its last handler returns.
        std::make_shared<TlsSession>(std::move(socket_), tls_, router_, options_)->Run();
    } else {
        std::make_shared<HttpSession>(std::move(socket_), router_, options_)->Run();
    }
}
