/*
 * Builds JSON responses and routes requests. Handle cuts the query off the target and scans the
 * routes in registration order, stopping at an exact match and otherwise keeping the longest
 * matching prefix. It then calls that route's handler and turns any exception the handler throws
 * into a 500 JSON error.
 */
#include "server/http/router.h"

#include "remote/wire.h"

namespace http = boost::beast::http;

HttpResponse JsonResponse(HttpStatus status, std::string body) {
    HttpResponse response{status, 11};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.set(http::field::server, "zubra-server");
    response.body() = std::move(body);
    return response;
}

HttpResponse ErrorResponse(HttpStatus status, std::string_view text) {
    return JsonResponse(status, EncodeError(text));
}

std::string_view TargetPath(std::string_view target) {
    // A missing '?' gives npos, and substr then keeps the whole target; "/a?b=1" gives "/a".
    return target.substr(0, target.find('?'));
}

void SetPeerAddress(HttpRequest& request, const std::string& address) {
    request.set(kPeerAddressField, address);
}

std::string PeerAddress(const HttpRequest& request) {
    return std::string(request[kPeerAddressField]);
}

void Router::AddExact(std::string path, RequestHandler handler) {
    routes_.push_back({std::move(path), false, std::move(handler)});
}

void Router::AddPrefix(std::string prefix, RequestHandler handler) {
    routes_.push_back({std::move(prefix), true, std::move(handler)});
}

HttpResponse Router::Handle(const HttpRequest& request) const {
    std::string_view path = TargetPath(request.target());
    // An exact path wins; otherwise the longest prefix.
    const Route* best = nullptr;
    for (const auto& route : routes_) {
        if (!route.prefix && path == route.path) {
            best = &route;
            break;
        }
        // A longer prefix replaces a shorter one, and of two equally long prefixes the one
        // registered first stays. An exact route still wins from any position, since the scan runs
        // until it meets one.
        if (route.prefix && path.starts_with(route.path) &&
            (best == nullptr || route.path.size() > best->path.size())) {
            best = &route;
        }
    }
    if (best == nullptr) {
        // The echoed path is cut to 200 characters, so a huge target cannot make a huge error
        // body.
        return ErrorResponse(HttpStatus::not_found, "No such path: " + std::string(path.substr(0, 200)));
    }
    try {
        return best->handler(request);
    } catch (const std::exception& e) {
        return ErrorResponse(HttpStatus::internal_server_error, e.what());
    } catch (...) {
        return ErrorResponse(HttpStatus::internal_server_error, "unknown error");
    }
}
