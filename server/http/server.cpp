#include "server/http/server.h"

#include "common/error.h"
#include "server/http/session.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <iostream>

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

void OpenListeningAcceptor(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
    beast::error_code ec;
    auto fail = [&](const char* what) {
        throw Error(std::string("Cannot ") + what + " " + endpoint.address().to_string() + ":" +
                    std::to_string(endpoint.port()) + ": " + ec.message());
    };
    acceptor.open(endpoint.protocol(), ec);
    if (ec) {
        fail("open");
    }
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (ec) {
        fail("configure");
    }
    acceptor.bind(endpoint, ec);
    if (ec) {
        fail("bind to");
    }
    acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        fail("listen on");
    }
}

HttpListener::HttpListener(net::io_context& ioc, const tcp::endpoint& endpoint,
                           std::shared_ptr<const Router> router, HttpServerOptions options)
    : ioc_(ioc), acceptor_(net::make_strand(ioc)), pause_(acceptor_.get_executor()),
      router_(std::move(router)), options_(options) {
    OpenListeningAcceptor(acceptor_, endpoint);
}

unsigned short HttpListener::Port() const {
    beast::error_code ec;
    return acceptor_.local_endpoint(ec).port();
}

void HttpListener::Run() {
    net::dispatch(acceptor_.get_executor(),
                  beast::bind_front_handler(&HttpListener::DoAccept, shared_from_this()));
}

void HttpListener::Stop() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
        beast::error_code ignored;
        self->acceptor_.close(ignored);
        self->pause_.cancel();
    });
}

void HttpListener::DoAccept() {
    acceptor_.async_accept(net::make_strand(ioc_),
                           beast::bind_front_handler(&HttpListener::OnAccept, shared_from_this()));
}

void HttpListener::OnAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) {
        return;
    }
    if (ec) {
        // Out of descriptors and the like: this connection is lost; the listener goes on after a
        // short pause instead of spinning.
        std::cerr << "accept: " << ec.message() << '\n';
        pause_.expires_after(std::chrono::milliseconds(100));
        pause_.async_wait([self = shared_from_this()](beast::error_code waitError) {
            if (!waitError) {
                self->DoAccept();
            }
        });
        return;
    }
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), router_, options_)->Run();
    DoAccept();
}
