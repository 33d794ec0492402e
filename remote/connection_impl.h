#pragma once

// Internals of DSConnection shared with the HTTP transport. Includes Asio and Beast: only
// the transport's and the connection's own sources include it.

#include "remote/connection.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <optional>

struct DSConnection::Impl {
    boost::asio::io_context ioc;
    std::optional<boost::beast::tcp_stream> stream; // engaged while open
    boost::beast::flat_buffer buffer;               // read buffer kept across keep-alive calls
};
