#include "tests/server/rawhttp.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

HttpAnswer SendHttp(unsigned short port, const std::string& method, const std::string& target,
                    const std::string& authorization, const std::string& type, const std::string& body) {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (!authorization.empty()) {
        request += "Authorization: " + authorization + "\r\n";
    }
    if (!type.empty()) {
        request += "Content-Type: " + type + "\r\n";
    }
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    net::write(socket, net::buffer(request));
    std::string text;
    boost::system::error_code ec;
    // The end of stream arrives as an error; catching it in `ec` keeps the text already read.
    net::read(socket, net::dynamic_buffer(text), ec);
    HttpAnswer answer;
    if (text.size() > 12) {
        // The status is the three characters at offsets 9 to 11, after "HTTP/1.1 "; a shorter
        // reply leaves status 0.
        answer.status = std::stoi(text.substr(9, 3));
    }
    auto split = text.find("\r\n\r\n");
    answer.body = split == std::string::npos ? "" : text.substr(split + 4);
    return answer;
}
