// Fuzz target: the HTTP request path of both ports. The input bytes go through the sessions'
// request parser (with the body limit) and a parsed request through the plain request->response
// function, over the API port's routes (every method on a demo SQLite database) and the web
// host's pages. Whatever arrives, the server answers, with no crash and no leak.
#include "fuzz/fuzzsupport.h"
#include "server/http/apiroutes.h"
#include "server/http/session.h"
#include "server/web/webhost.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>

namespace {

namespace http = boost::beast::http;

struct Routers {
    Router api;
    Router web;
};

const Routers& TheRouters() {
    static const Routers* routers = [] {
        auto* r = new Routers;
        DemoServer demo = OpenDemoServer();
        AddApiRoutes(r->api, demo.registry);
        WebHostOptions options;
        options.setupDir = demo.folder;
        AddWebHostRoutes(r->web, demo.store, options);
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
    bool api = TargetPath(request.target()).starts_with("/datasnap/");
    HttpResponse response = AnswerRequest(api ? routers.api : routers.web, request);
    if (response.body().size() > HttpServerOptions{}.bodyLimit * 64) {
        __builtin_trap();
    }
    return 0;
}
