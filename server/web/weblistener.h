#pragma once

#include "server/http/router.h"
#include "server/http/server.h"
#include "server/web/webhost.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>

// The web port's listener. Without a certificate it hands every connection to the plain HTTP
// session of server/http. With a certificate and key (WebHostOptions::tlsCert, tlsKey) it looks
// at the first byte a client sends: a TLS handshake gets an HTTPS session (web/tlssession.cpp),
// anything else the plain session, so pictures keep working over http:// while the card payment
// page is opened over https:// on the same port.
class WebListener : public std::enable_shared_from_this<WebListener> {
public:
    // Binds and listens at once; loads the certificate and key when given. Throws Error with a
    // clear text when it cannot.
    WebListener(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
                std::shared_ptr<const Router> router, const WebHostOptions& options,
                HttpServerOptions httpOptions = {});
    // The bound port (the chosen one when the endpoint asked for port 0).
    unsigned short Port() const;
    bool Secure() const { return tls_ != nullptr; }
    // Starts accepting.
    void Run();
    // Stops accepting; open sessions end on their own.
    void Stop();

private:
    void DoAccept();
    void OnAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);

    boost::asio::io_context& ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::shared_ptr<const Router> router_;
    HttpServerOptions httpOptions_;
    std::shared_ptr<boost::asio::ssl::context> tls_;
};

// A TLS server context with the PEM certificate chain and private key (TLS 1.2 and later).
// Throws Error naming the file when one cannot be loaded or they do not belong together.
std::shared_ptr<boost::asio::ssl::context> LoadTlsContext(const std::string& certFile,
                                                          const std::string& keyFile);
