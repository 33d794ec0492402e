// Fuzz target: the HTTP request path of both ports. The input bytes go through the sessions'
// request parser (with the body limit) and a parsed request through the plain request->response
// function, over the API port's routes (every method on a demo SQLite database) and the web
// host's pages. Whatever arrives, the server answers, with no crash and no leak.
//
// The harness logs the demo dealer in once, as the client does; an input whose Authorization is
// "Bearer FUZZ-SESSION" (as the seed corpus's calls are) carries that session's real token, so
// the calls get past the session check to the methods themselves.
#include "fuzz/fuzzsupport.h"
#include "remote/authorization.h"
#include "remote/catalogue.h"
#include "remote/wire.h"
#include "server/http/apiroutes.h"
#include "server/http/session.h"
#include "server/web/webhost.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>

namespace {

namespace http = boost::beast::http;

constexpr std::string_view kSessionPlaceholder = "Bearer FUZZ-SESSION";

struct Routers {
    Router api;
    Router web;
    std::string authorization; // "Bearer <token>" of the demo dealer's session
};

// The demo dealer's login through the API routes, as the login dialog sends it.
std::string LogIn(const Router& api) {
    const MethodSpec& login = *FindMethod("BuyukGetir");
    HttpRequest request{http::verb::post, "/datasnap/rest/TServerMethods1/BuyukGetir", 11};
    request.set(http::field::content_type, "application/json");
    request.set(http::field::authorization, BasicAuthorization("BAYI3", "1234"));
    request.body() = EncodeCall(login, {std::string("DEMO-BAYI3")});
    request.prepare_payload();
    HttpResponse response = AnswerRequest(api, request);
    auto token = response.find(std::string(kSessionHeader));
    if (token == response.end()) {
        __builtin_trap(); // the demo login must work, or the harness fuzzes nothing behind it
    }
    return BearerAuthorization(std::string(token->value()));
}

const Routers& TheRouters() {
    static const Routers* routers = [] {
        auto* r = new Routers;
        DemoServer demo = OpenDemoServer();
        AddApiRoutes(r->api, demo.registry);
        WebHostOptions options;
        options.setupDir = demo.folder;
        AddWebHostRoutes(r->web, demo.store, options);
        r->authorization = LogIn(r->api);
        return r;
    }();
    return *routers;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheRouters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    http::request_parser<PaddedStringBody> parser;
    parser.body_limit(HttpServerOptions{}.bodyLimit);
    parser.eager(true);
    boost::beast::error_code ec;
    boost::asio::const_buffer rest(data, size);
    while (rest.size() > 0 && !parser.is_done()) {
        std::size_t used = parser.put(rest, ec);
        if (ec == http::error::need_more) {
            break;
        }
        if (ec) {
            return 0;
        }
        rest += used;
        if (used == 0) {
            break;
        }
    }
    if (!parser.is_done()) {
        parser.put_eof(ec);
        if (ec || !parser.is_done()) {
            return 0;
        }
    }
    HttpRequest request = parser.release();
    const Routers& routers = TheRouters();
    if (auto found = request.find(http::field::authorization);
        found != request.end() && found->value() == kSessionPlaceholder) {
        request.set(http::field::authorization, routers.authorization);
    }
    bool api = TargetPath(request.target()).starts_with("/datasnap/");
    HttpResponse response = AnswerRequest(api ? routers.api : routers.web, request);
    if (response.body().size() > HttpServerOptions{}.bodyLimit * 64) {
        __builtin_trap();
    }
    return 0;
}
