#pragma once

// A Beast body held in a std::string that always keeps a few spare bytes of capacity after
// its end, so that simdjson can parse it in place without copying. Used for call bodies on
// the server and for answers on the client. Includes Beast: only transport and server sources
// include it.

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

// Spare capacity kept behind a parsed JSON text (at least simdjson's SIMDJSON_PADDING).
inline constexpr std::size_t kJsonPadding = 64;

struct PaddedStringBody {
    using value_type = std::string;

    static std::uint64_t size(const value_type& body) { return body.size(); }

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec) {
            if (length && *length < body_.max_size() - kJsonPadding) {
                body_.reserve(static_cast<std::size_t>(*length) + kJsonPadding);
            }
            ec = {};
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::beast::error_code& ec) {
            std::size_t n = boost::asio::buffer_size(buffers);
            std::size_t len = body_.size();
            if (body_.capacity() < len + n + kJsonPadding) {
                body_.reserve(std::max(body_.capacity() * 2, len + n + kJsonPadding));
            }
            body_.resize(len + n);
            ec = {};
            return boost::asio::buffer_copy(boost::asio::buffer(body_.data() + len, n), buffers);
        }

        void finish(boost::beast::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
    };

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

        void init(boost::beast::error_code& ec) { ec = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            return {{boost::asio::const_buffer(body_.data(), body_.size()), false}};
        }

    private:
        const value_type& body_;
    };
};
