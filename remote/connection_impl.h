#pragma once

// Internals of DSConnection shared with the HTTP transport. Includes Asio and Beast: only
// the transport's and the connection's own sources include it.

#include "remote/connection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <memory>
#include <optional>

struct DSConnection::Impl {
    boost::asio::io_context ioc;
    std::optional<boost::beast::tcp_stream> stream; // engaged while open over plain HTTP
    // Engaged instead while open over HTTPS (CommunicationProtocol "https"), with its context.
    std::optional<boost::beast::ssl_stream<boost::beast::tcp_stream>> tlsStream;
    std::unique_ptr<boost::asio::ssl::context> tls;
    boost::beast::flat_buffer buffer; // read buffer kept across keep-alive calls

    // The TCP socket of the open connection; nullptr while closed.
    boost::asio::ip::tcp::socket* Socket() {
        return stream ? &stream->socket() : tlsStream ? &tlsStream->next_layer().socket() : nullptr;
    }
};
