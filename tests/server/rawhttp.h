#pragma once

// One HTTP/1.1 request to a test server on a new loopback connection, written by hand (no
// client library in between), and its answer.

#include <string>

struct HttpAnswer {
    int status = 0;
    std::string body;
};

// `authorization` and `type` become the Authorization and Content-Type headers when not empty.
HttpAnswer SendHttp(unsigned short port, const std::string& method, const std::string& target,
                    const std::string& authorization, const std::string& type = "",
                    const std::string& body = "");
