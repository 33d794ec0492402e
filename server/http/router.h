#pragma once

#include "server/http/httptypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Turns one request into its response; runs on the server's worker threads, several at once.
using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

// Request handling as a plain function from request to response, testable without sockets.
// Handlers are registered by exact path or by path prefix (the longest match wins); the API
// port registers the method calls and the health check, the web port registers the pages of
// the web host. Filled at start-up, read-only while serving.
class Router {
public:
    void AddExact(std::string path, RequestHandler handler);
    void AddPrefix(std::string prefix, RequestHandler handler);

    // The handler's response; 404 JSON for a path no handler serves; 500 JSON when the handler
    // throws. The session sets version and keep-alive.
    HttpResponse Handle(const HttpRequest& request) const;

private:
    struct Route {
        std::string path;
        bool prefix = false;
        RequestHandler handler;
    };
    std::vector<Route> routes_;
};
