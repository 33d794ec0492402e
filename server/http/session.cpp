/*
 * Runs one HTTP connection as a chain of asynchronous steps on the stream's executor. It reads the
 * header, checks its framing, body limit and large-body budget, may send 100 Continue, reads the
 * body, and answers through the router, on the worker pool for slow requests. After writing the
 * answer it reads the next request, closes, or drains a refused body. The Slot is told when the
 * connection waits, so an idle one can be evicted through the close callback the session
 * registers. A large-body reservation is kept in heldBody_ and goes back to the shared BodyBudget
 * when a response is sent or the session is destroyed.
 */
#include "server/http/session.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// What a refused client may still send before the connection is cut, and for how long.
constexpr std::size_t kDrainLimit = 64 * 1024 * 1024;
constexpr std::chrono::seconds kDrainTime{10};
// How long a TLS close may take before the socket is simply closed.
constexpr std::chrono::seconds kShutdownTime{5};
constexpr unsigned char kTlsHandshakeRecord = 0x16;
constexpr std::size_t kReadBufferBytes = 8192;

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Chosen at compile time: the TLS stream also needs the listener's SSL context, which the options
// hold only when TLS is configured.
template <class Stream> Stream MakeStream(tcp::socket&& socket, const SessionShared& shared) {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
        return Stream(std::move(socket));
    } else {
        return Stream(std::move(socket), *shared.options->tls);
    }
}

} // namespace

// Only errors in Beast's HTTP category count as malformed input, and partial_message and
// end_of_stream are excluded because they mean the client stopped sending. Socket errors belong to
// other categories and are not matched.
bool IsHttpSyntaxError(const beast::error_code& ec) {
    return &ec.category() == &http::make_error_code(http::error::bad_version).category() &&
           ec != http::error::partial_message && ec != http::error::end_of_stream;
}

// The version is fixed at 1.1 because the request's may be unknown here. keep_alive(false) makes
// need_eof true, so the session closes after writing, and prepare_payload sets Content-Length.
HttpResponse ClosingErrorResponse(HttpStatus status, std::string_view text) {
    HttpResponse response = ErrorResponse(status, text);
    response.version(11);
    response.keep_alive(false);
    response.prepare_payload();
    return response;
}

HttpResponse BodyTooLargeResponse(std::size_t limit) {
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = 1024 * kKiB;
    // Picks the largest unit that divides the limit exactly: 16777216 gives "16 MiB", 2048 gives
    // "2 KiB", 1000 gives "1000 bytes".
    std::string text = limit % kMiB == 0   ? std::to_string(limit / kMiB) + " MiB"
                       : limit % kKiB == 0 ? std::to_string(limit / kKiB) + " KiB"
                                           : std::to_string(limit) + " bytes";
    return ClosingErrorResponse(HttpStatus::payload_too_large, "The request body is larger than " + text);
}

// Returns the text to refuse with, or nothing for acceptable framing. Refused are
// Transfer-Encoding together with Content-Length, Transfer-Encoding in HTTP/1.0, more than one
// Transfer-Encoding field, and any value other than chunked. The value is trimmed and compared
// case-insensitively, so "gzip, chunked" is refused while " Chunked " passes.
std::optional<std::string> FramingRefusal(const HttpRequest& request) {
    std::size_t codings = request.count(http::field::transfer_encoding);
    if (codings == 0) {
        return std::nullopt;
    }
    if (request.count(http::field::content_length) != 0) {
        return "Transfer-Encoding and Content-Length together are refused";
    }
    if (request.version() < 11) {
        return "Transfer-Encoding is refused in an HTTP/1.0 request";
    }
    std::string_view value = request[http::field::transfer_encoding];
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t");
    // An all-blank value leaves coding empty, which the check below refuses.
    std::string_view coding =
        first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
    if (codings != 1 || !beast::iequals(coding, "chunked")) {
        return "Only the transfer coding \"chunked\", alone, is accepted";
    }
    return std::nullopt;
}

std::string CallerAddress(const HttpServerOptions& options, const HttpRequest& request,
                          const std::string& peer) {
    // The header is read only when the peer's text equals the trusted proxy's address; any other
    // peer is taken as the caller itself.
    if (!options.trustedProxy || peer != options.trustedProxy->to_string()) {
        return peer;
    }
    std::string_view forwarded = request["X-Forwarded-For"];
    auto comma = forwarded.rfind(',');
    auto last = comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
    auto first = last.find_first_not_of(' ');
    auto end = last.find_last_not_of(' ');
    // A missing or blank header keeps the peer address, and so does a last entry that doesn't
    // parse as an address.
    if (first == std::string_view::npos) {
        return peer;
    }
    beast::error_code ec;
    auto address = net::ip::make_address(std::string(last.substr(first, end - first + 1)), ec);
    return ec ? peer : address.to_string();
}

std::size_t BodyLimitFor(const HttpServerOptions& options, const HttpRequest& request) {
    std::string_view path = TargetPath(request.target());
    auto authorization = request[http::field::authorization];
    // The size > 7 test requires something after "Bearer ", so a bare "Bearer " doesn't count.
    bool bearer = authorization.size() > 7 && beast::iequals(authorization.substr(0, 7), "Bearer ");
    // The first matching rule in list order wins, not the longest prefix. A request that matches
    // none, or matches a bearer-only rule without a bearer header, gets bodyLimit.
    for (const BodyLimitRule& rule : options.largerBodies) {
        if (path.starts_with(rule.prefix) && (bearer || !rule.bearerOnly)) {
            return rule.limit;
        }
    }
    return options.bodyLimit;
}

// Used before the header is known, so no path's larger allowance is cut short; OnReadHeader then
// replaces it with the request's own limit.
std::size_t LargestBodyLimit(const HttpServerOptions& options) {
    std::size_t largest = options.bodyLimit;
    for (const BodyLimitRule& rule : options.largerBodies) {
        largest = std::max(largest, rule.limit);
    }
    return largest;
}

HttpResponse AnswerRequest(const Router& router, const HttpRequest& request) {
    HttpResponse response = router.Handle(request);
    // An HTTP/1.0 request or a Connection: close makes the response close the connection.
    // prepare_payload sets Content-Length before a HEAD body is cleared, so HEAD reports the
    // length GET would send.
    response.version(request.version());
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    if (request.method() == http::verb::head) {
        response.body().clear();
    }
    return response;
}

template <class Stream>
HttpSession<Stream>::HttpSession(tcp::socket&& socket, std::shared_ptr<const SessionShared> shared,
                                 ConnectionCounter::Slot slot)
    : shared_(std::move(shared)), stream_(MakeStream<Stream>(std::move(socket), *shared_)),
      slot_(std::move(slot)) {
    // Room for a whole ordinary call: most calls carry the login record and pass 512 bytes, which
    // would otherwise take two reads each.
    buffer_.reserve(kReadBufferBytes);
}

template <class Stream> HttpSession<Stream>::~HttpSession() {
    // Gives back a reservation left when the session ends without a response, e.g. when the client
    // drops in the middle of a large body.
    ReleaseBody();
}

template <class Stream> void HttpSession<Stream>::ReleaseBody() {
    if (heldBody_ != 0) {
        shared_->bodies->Give(heldBody_);
        heldBody_ = 0;
    }
}

template <class Stream> void HttpSession<Stream>::Run() {
    // At a connection cap a new client may take this connection's place while it waits for a
    // request: it is closed on its own thread.
    slot_.OnEvict([weak = this->weak_from_this()] {
        if (auto self = weak.lock()) {
            net::post(self->stream_.get_executor(),
                      [self] { beast::get_lowest_layer(self->stream_).close(); });
        }
    });
    // From here every handler runs on the stream's executor, which orders the session's steps one
    // after another.
    net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
        if constexpr (kTls) {
            // The handshake gets readTimeout, so a client that connects and says nothing is cut
            // off.
            beast::get_lowest_layer(self->stream_).expires_after(self->Options().readTimeout);
            self->stream_.async_handshake(net::ssl::stream_base::server,
                                          beast::bind_front_handler(&HttpSession::OnHandshake, self));
        } else {
            self->DoRead();
        }
    });
}

template <class Stream> void HttpSession<Stream>::OnHandshake(beast::error_code ec) {
    if (ec) {
        // Not a TLS client after all, or one that gave up: nothing to answer.
        return;
    }
    DoRead();
}

template <class Stream> void HttpSession<Stream>::DoRead() {
    // A fresh parser for each request, while buffer_ is kept because it may already hold the start
    // of the next pipelined request.
    parser_.emplace();
    // The largest limit of any path until the header tells which one applies.
    bodyLimit_ = LargestBodyLimit(Options());
    parser_->body_limit(bodyLimit_);
    // From here until the header arrives the connection counts as idle and can be evicted.
    slot_.Waiting(true);
    // The first request must come soon; a kept-alive connection may wait longer for its next one.
    beast::get_lowest_layer(stream_).expires_after(response_ ? Options().idleTimeout : Options().readTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::OnReadHeader, this->shared_from_this()));
}

template <class Stream> void HttpSession<Stream>::OnReadHeader(beast::error_code ec, std::size_t bytes) {
    if (ec) {
        // A Content-Length over the limit ends here already, before any of the body is read.
        OnRead(ec, bytes);
        return;
    }
    // A body whose end this server and a proxy in front could see differently is never read:
    // what follows it on the connection could be taken for a request of its own.
    if (std::optional<std::string> refusal = FramingRefusal(parser_->get())) {
        SendResponse(ClosingErrorResponse(HttpStatus::bad_request, *refusal), false);
        return;
    }
    slot_.Waiting(false);
    // With the path and the Authorization header known, the request's own limit replaces the
    // provisional largest one.
    bodyLimit_ = BodyLimitFor(Options(), parser_->get());
    boost::optional<std::uint64_t> length = parser_->content_length();
    // A declared length over the limit is refused before any body is read, and whatever the client
    // still sends is drained.
    if (length && *length > bodyLimit_) {
        SendResponse(BodyTooLargeResponse(bodyLimit_), true);
        return;
    }
    parser_->body_limit(bodyLimit_);
    // A large body is held in memory until it is answered: only so many at once.
    std::size_t expected = length ? static_cast<std::size_t>(*length) : parser_->chunked() ? bodyLimit_ : 0;
    if (expected > Options().largeBody) {
        if (!shared_->bodies->Take(expected)) {
            HttpResponse busy = ClosingErrorResponse(
                HttpStatus::service_unavailable, "The server is busy with other large requests: try again "
                                                 "in a moment");
            // The refused reservation was never taken, so heldBody_ stays 0.
            busy.set(http::field::retry_after, "2");
            SendResponse(std::move(busy), true);
            return;
        }
        heldBody_ = expected;
    }
    // Clients such as curl wait for "100 Continue" before they send a larger body.
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
        // Held in a shared_ptr captured by the handler, because async_write needs the message
        // alive until it completes.
        auto goOn = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(stream_, *goOn,
                          [self = this->shared_from_this(), goOn](beast::error_code writeError, std::size_t) {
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

template <class Stream> void HttpSession<Stream>::DoReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpSession::OnRead, this->shared_from_this()));
}

template <class Stream> void HttpSession<Stream>::OnRead(beast::error_code ec, std::size_t) {
    // The parser reports body_limit when the body read so far, such as a chunked one, passes the
    // limit; the rest is drained after the 413.
    if (ec == http::error::body_limit) {
        SendResponse(BodyTooLargeResponse(bodyLimit_), true);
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
    // The caller's address as this server sees it, for the per-address login limits; a
    // client's own field of that name is overwritten.
    if (!peer_) {
        beast::error_code peerError;
        auto peer = beast::get_lowest_layer(stream_).socket().remote_endpoint(peerError);
        peer_ = peerError ? std::string() : peer.address().to_string();
    }
    // Set on the parsed request before it is released, so handlers see the computed caller address
    // and never the client's own value.
    SetPeerAddress(parser_->get(), CallerAddress(Options(), parser_->get(), *peer_));
    const HttpServerOptions& options = Options();
    if (options.workers && options.slowRequest && options.slowRequest(parser_->get())) {
        // Answered on the worker pool; the answer comes back to this session's strand.
        beast::get_lowest_layer(stream_).expires_never();
        auto request = std::make_shared<HttpRequest>(parser_->release());
        net::post(*options.workers, [self = this->shared_from_this(), request] {
            // Runs on a worker thread; the captured session pointer keeps the session alive until
            // the answer is posted back, even if the client has left.
            auto response = std::make_shared<HttpResponse>(AnswerRequest(*self->shared_->router, *request));
            net::post(self->stream_.get_executor(),
                      [self, response] { self->SendResponse(std::move(*response), false); });
        });
        return;
    }
    SendResponse(AnswerRequest(*shared_->router, parser_->release()), false);
}

template <class Stream> void HttpSession<Stream>::SendResponse(HttpResponse&& response, bool drainAfter) {
    // The request and its body are gone by now.
    ReleaseBody();
    response_ = std::make_shared<HttpResponse>(std::move(response));
    // Read before the write: it is true when the response ends the connection, as for every
    // closing error response.
    bool close = response_->need_eof();
    beast::get_lowest_layer(stream_).expires_after(Options().writeTimeout);
    http::async_write(
        stream_, *response_,
        beast::bind_front_handler(&HttpSession::OnWrite, this->shared_from_this(), close, drainAfter));
}

template <class Stream>
void HttpSession<Stream>::OnWrite(bool close, bool drainAfter, beast::error_code ec, std::size_t) {
    if (ec) {
        beast::error_code ignored;
        // A failed write closes the socket without a TLS close; the session is freed once no
        // pending handler holds it.
        beast::get_lowest_layer(stream_).socket().close(ignored);
        return;
    }
    if (drainAfter) {
        // Read and drop the rest of a refused body, so that the client sees the answer and not a
        // reset connection. A plain connection says at once that nothing more comes from here.
        if constexpr (!kTls) {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
        // The 16 KiB drain buffer is allocated only for connections that drain, so ordinary
        // sessions don't carry it.
        drainBuffer_ = std::make_unique<std::array<char, 16384>>();
        // The timer is set once, so the whole drain gets kDrainTime in total, not each read.
        beast::get_lowest_layer(stream_).expires_after(kDrainTime);
        DoDrain();
        return;
    }
    if (close) {
        DoClose();
        return;
    }
    DoRead();
}

template <class Stream> void HttpSession<Stream>::DoDrain() {
    stream_.async_read_some(net::buffer(*drainBuffer_),
                            beast::bind_front_handler(&HttpSession::OnDrain, this->shared_from_this()));
}

template <class Stream> void HttpSession<Stream>::OnDrain(beast::error_code ec, std::size_t bytes) {
    drained_ += bytes;
    // The loop ends when the client closes, since end of stream arrives as an error, or on
    // timeout, or past kDrainLimit: a client pushing 100 MiB is cut just over 64 MiB.
    if (ec || drained_ > kDrainLimit) {
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().close(ignored);
        return;
    }
    DoDrain();
}

template <class Stream> void HttpSession<Stream>::DoClose() {
    // A TLS connection sends its close within kShutdownTime and then closes the socket whatever
    // the outcome. A plain one only shuts down sending, and the socket is closed when the session
    // is destroyed.
    if constexpr (kTls) {
        beast::get_lowest_layer(stream_).expires_after(kShutdownTime);
        stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->stream_).socket().close(ignored);
        });
    } else {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
}

// Explicit instantiations for the two stream types let the template's member definitions stay in
// this file.
template class HttpSession<beast::tcp_stream>;
template class HttpSession<TlsStream>;

TransportProbe::TransportProbe(tcp::socket&& socket, std::shared_ptr<const SessionShared> shared,
                               ConnectionCounter::Slot slot)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), shared_(std::move(shared)),
      slot_(std::move(slot)) {}

void TransportProbe::Run() {
    // The session this probe hands off to registers its own callback through the moved slot,
    // replacing this one in the counter's entry.
    slot_.OnEvict([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            net::post(self->socket_.get_executor(), [self] {
                beast::error_code ignored;
                self->socket_.close(ignored);
            });
        }
    });
    net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
        self->timer_.expires_after(self->shared_->options->readTimeout);
        // The timer and the readable wait race, and done_ lets only the first to finish act. A
        // timeout closes the socket, which ends the wait with an error that is then ignored.
        self->timer_.async_wait([self](beast::error_code ec) {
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
    if (done_) {
        return;
    }
    done_ = true;
    timer_.cancel();
    if (ec) {
        return;
    }
    unsigned char first = 0;
    beast::error_code peekError;
    // message_peek reads the first byte without removing it, so the chosen session still sees it
    // as the start of the handshake or request.
    std::size_t n = socket_.receive(net::buffer(&first, 1), tcp::socket::message_peek, peekError);
    // Zero bytes means the client closed before sending anything.
    if (peekError || n == 0) {
        return;
    }
    // A first byte equal to the TLS handshake record type starts TLS; any other byte is taken as
    // plain HTTP.
    if (first == kTlsHandshakeRecord) {
        std::make_shared<TlsHttpSession>(std::move(socket_), shared_, std::move(slot_))->Run();
    } else {
        std::make_shared<PlainHttpSession>(std::move(socket_), shared_, std::move(slot_))->Run();
    }
}

void StartSession(tcp::socket&& socket, std::shared_ptr<const SessionShared> shared,
                  ConnectionCounter::Slot slot) {
    const HttpServerOptions& options = *shared->options;
    // Without TLS every connection is plain; with TLS and plainToo a probe decides per connection;
    // with TLS alone every connection must do the handshake.
    if (!options.tls) {
        std::make_shared<PlainHttpSession>(std::move(socket), std::move(shared), std::move(slot))->Run();
    } else if (options.plainToo) {
        std::make_shared<TransportProbe>(std::move(socket), std::move(shared), std::move(slot))->Run();
    } else {
        std::make_shared<TlsHttpSession>(std::move(socket), std::move(shared), std::move(slot))->Run();
    }
}
