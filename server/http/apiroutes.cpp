/*
 * Registers the API port's routes on a Router: a health check, two POST addresses served directly
 * by registry handlers, and a prefix route that runs catalogue methods through Dispatch. Each call
 * route fills a CallContext from the Authorization header and the peer address, times the call on
 * a steady clock, and reports method, status and milliseconds to the logger when one is set.
 * Session routes turn the handler's thrown error types into statuses, while method routes take
 * status and body from Dispatch's answer. A 401 answer on either kind of route carries the same
 * Bearer challenge.
 */
#include "server/http/apiroutes.h"

#include "remote/authorization.h"
#include "server/rpc/dispatch.h"

#include <chrono>
#include <cstdio>

namespace http = boost::beast::http;

namespace {

// Everything after this prefix in the target path is the method name, so
// ".../TServerMethods1/Login" calls "Login".
constexpr std::string_view kMethodPrefix = "/datasnap/rest/TServerMethods1/";

// A POST address of the API beside the methods, answered by a registered handler that is no
// method of the catalogue: its one input is the request body; its output, when it has one, the
// answer body. The handler checks the session itself.
void AddSessionRoute(Router& router, const std::shared_ptr<const Registry>& registry,
                     const CallLogger& logger, const std::string& path, std::string_view name) {
    // The lambda holds its own copy of the registry pointer, keeping the registry alive for as
    // long as the route exists.
    router.AddExact(path, [registry, logger, name](const HttpRequest& request) {
        if (request.method() != http::verb::post) {
            auto response = ErrorResponse(HttpStatus::method_not_allowed, "Use POST");
            response.set(http::field::allow, "POST");
            return response;
        }
        // The lookup happens on each request, so a server without this handler answers 404 instead
        // of refusing the route.
        const Handler* handler = registry->Find(name);
        if (handler == nullptr) {
            return ErrorResponse(HttpStatus::not_found, "Not on this server");
        }
        auto start = std::chrono::steady_clock::now();
        CallContext call;
        call.authorization = std::string(request[http::field::authorization]);
        call.peerAddress = PeerAddress(request);
        // This answer stands when the handler returns nothing or its first value is not a string.
        HttpResponse response = JsonResponse(HttpStatus::ok, R"({"result":[]})");
        // Only these three error types become statuses; any other exception leaves the lambda.
        try {
            std::vector<Value> out = (*handler)({std::string(request.body())}, call);
            if (!out.empty() && std::holds_alternative<std::string>(out[0])) {
                response.body() = std::get<std::string>(out[0]);
            }
        } catch (const UnauthorizedError& e) {
            response = ErrorResponse(HttpStatus::unauthorized, e.what());
            response.set(http::field::www_authenticate, "Bearer realm=\"zubra\"");
        } catch (const ForbiddenError& e) {
            response = ErrorResponse(HttpStatus::forbidden, e.what());
        } catch (const BadRequestError& e) {
            response = ErrorResponse(HttpStatus::bad_request, e.what());
        }
        // The logger defaults to an empty std::function, and calling an empty one would throw.
        if (logger) {
            // The time includes error mapping, and the logged status is the one actually sent.
            std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
            logger(name, static_cast<int>(response.result_int()), elapsed.count());
        }
        return response;
    });
}

} // namespace

std::string CallLogLine(std::string_view method, int status, double milliseconds) {
    std::string line;
    // The name is cut before filtering, so the result has at most 80 characters; newlines and
    // bytes of 0x80 and above become '?', so "a\nb" logs as "a?b".
    for (char c : method.substr(0, 80)) {
        auto u = static_cast<unsigned char>(c);
        line += (u >= 0x20 && u < 0x7F) ? c : '?';
    }
    char tail[48];
    // For example, status 200 and 12.34 ms give " 200 12.3 ms"; snprintf truncates anything longer
    // than the buffer.
    std::snprintf(tail, sizeof tail, " %d %.1f ms", status, milliseconds);
    line += tail;
    return line;
}

void AddApiRoutes(Router& router, std::shared_ptr<const Registry> registry, CallLogger logger) {
    // HEAD is accepted alongside GET.
    router.AddExact("/datasnap/rest/health", [](const HttpRequest& request) {
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            return ErrorResponse(HttpStatus::method_not_allowed, "Use GET for the health check");
        }
        return JsonResponse(HttpStatus::ok, R"({"status":"ok"})");
    });
    AddSessionRoute(router, registry, logger, "/datasnap/rest/logout", kLogoutHandler);
    AddSessionRoute(router, registry, logger, "/datasnap/rest/cardlink", kCardLinkHandler);
    router.AddPrefix(std::string(kMethodPrefix), [registry, logger](const HttpRequest& request) {
        std::string_view method = TargetPath(request.target()).substr(kMethodPrefix.size());
        if (request.method() != http::verb::post) {
            auto response = ErrorResponse(HttpStatus::method_not_allowed, "Use POST to call a method");
            response.set(http::field::allow, "POST");
            return response;
        }
        auto start = std::chrono::steady_clock::now();
        CallContext call;
        call.authorization = std::string(request[http::field::authorization]);
        call.peerAddress = PeerAddress(request);
        // Dispatch supplies the status and body, and a login may also set call.newSession.
        RpcAnswer answer = Dispatch(*registry, method, request.body(), call);
        if (logger) {
            std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
            logger(method, answer.status, elapsed.count());
        }
        auto response = JsonResponse(static_cast<HttpStatus>(answer.status), std::move(answer.body));
        // The token header is only sent when the call produced one; no-store keeps caches from
        // keeping it.
        if (!call.newSession.empty()) {
            response.set(kSessionHeader, call.newSession);
            response.set(http::field::cache_control, "no-store");
        }
        if (answer.status == 401) {
            response.set(http::field::www_authenticate, "Bearer realm=\"zubra\"");
        }
        return response;
    });
}
