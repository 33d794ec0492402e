#pragma once

#include "server/http/router.h"
#include "server/http/server.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// True for an error of the HTTP parser about the request's form (not a connection that ended).
bool IsHttpSyntaxError(const boost::beast::error_code& ec);

// An error answer after which the connection closes.
HttpResponse ClosingErrorResponse(HttpStatus status, std::string_view text);

// The answer to a body over the limit (413), naming the limit.
HttpResponse BodyTooLargeResponse(std::size_t limit);

// Why a request's framing is refused, or nothing when it is sound: a Transfer-Encoding is taken
// only as the single coding "chunked" of an HTTP/1.1 request without a Content-Length, so that
// a proxy in front and this server always agree where the body ends.
std::optional<std::string> FramingRefusal(const HttpRequest& request);

// The caller's address of a request that came from `peer`: the last X-Forwarded-For address when
// `peer` is the trusted load balancer, `peer` otherwise.
std::string CallerAddress(const HttpServerOptions& options, const HttpRequest& request,
                          const std::string& peer);

// The body limit of a request by its path and Authorization header (the options' exceptions),
// and the largest of all.
std::size_t BodyLimitFor(const HttpServerOptions& options, const HttpRequest& request);
std::size_t LargestBodyLimit(const HttpServerOptions& options);

// The router's answer to one request, ready to send: the request's version and keep-alive,
// the length set, no body for HEAD.
HttpResponse AnswerRequest(const Router& router, const HttpRequest& request);

// One client connection over a plain TCP stream or a TLS stream: (the TLS handshake, then)
// requests one after the other (keep-alive), each handed to the router, on the I/O thread or,
// for a slow request, on the worker pool; time-outs on every read and write; a body over the
// limit (known from Content-Length at the header, or counted as chunks arrive) answers 413 and
// ends the connection after draining what the client still sends. Holds its connection slot
// until it ends.
template <class Stream> class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    static constexpr bool kTls = !std::is_same_v<Stream, boost::beast::tcp_stream>;

    HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<const SessionShared> shared,
                ConnectionCounter::Slot slot);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;
    void Run();

private:
    void ReleaseBody();
    void OnHandshake(boost::beast::error_code ec);
    void DoRead();
    void OnReadHeader(boost::beast::error_code ec, std::size_t bytes);
    void DoReadBody();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void SendResponse(HttpResponse&& response, bool drainAfter);
    void OnWrite(bool close, bool drainAfter, boost::beast::error_code ec, std::size_t bytes);
    void DoDrain();
    void OnDrain(boost::beast::error_code ec, std::size_t bytes);
    void DoClose();
    const HttpServerOptions& Options() const { return *shared_->options; }

    std::shared_ptr<const SessionShared> shared_; // before the stream: a TLS stream uses its context
    Stream stream_;
    ConnectionCounter::Slot slot_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<PaddedStringBody>> parser_;
    std::shared_ptr<HttpResponse> response_;
    std::size_t drained_ = 0;
    std::unique_ptr<std::array<char, 16384>> drainBuffer_;
    std::optional<std::string> peer_; // the caller's address, asked of the socket once
    std::size_t bodyLimit_ = 0;       // of the request being read
    std::size_t heldBody_ = 0;        // bytes of the large-body budget the request holds
};

using PlainHttpSession = HttpSession<boost::beast::tcp_stream>;
using TlsHttpSession = HttpSession<boost::beast::ssl_stream<boost::beast::tcp_stream>>;
extern template class HttpSession<boost::beast::tcp_stream>;
extern template class HttpSession<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

// Waits for a new connection's first byte and hands the connection to a TLS session when it
// starts a TLS handshake, to a plain session otherwise; gives up after the read time-out.
class TransportProbe : public std::enable_shared_from_this<TransportProbe> {
public:
    TransportProbe(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<const SessionShared> shared,
                   ConnectionCounter::Slot slot);
    void Run();

private:
    void OnReadable(boost::system::error_code ec);

    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer timer_;
    std::shared_ptr<const SessionShared> shared_;
    ConnectionCounter::Slot slot_;
    bool done_ = false;
};

// Starts the session a new connection gets under the options: plain, TLS, or the probe that
// chooses between them.
void StartSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<const SessionShared> shared,
                  ConnectionCounter::Slot slot);
