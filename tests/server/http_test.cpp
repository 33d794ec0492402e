// The router as a plain function, and sessions on a loopback socket in-process.

#include "server/http/apiroutes.h"
#include "tests/server/inprocessserver.h"

#include "remote/transport.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

std::shared_ptr<Registry> EchoRegistry() {
    auto registry = std::make_shared<Registry>();
    registry->Add("KayanYaziGetir", [](const std::vector<Value>&) -> std::vector<Value> {
        return {std::string("Hoş geldiniz")};
    });
    return registry;
}

HttpRequest Request(http::verb verb, std::string target, std::string body = {}) {
    HttpRequest request{verb, target, 11};
    request.body() = std::move(body);
    request.prepare_payload();
    return request;
}

struct RouteCase {
    const char* name;
    http::verb verb;
    const char* target;
    const char* body;
    int status;
    const char* answer;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, MapsRequestsToResponses) {
    Router router;
    AddApiRoutes(router, EchoRegistry());
    router.AddPrefix("/web/",
                     [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("sayfa bozuk"); });
    HttpResponse response = router.Handle(Request(GetParam().verb, GetParam().target, GetParam().body));
    EXPECT_EQ(response.result_int(), static_cast<unsigned>(GetParam().status));
    EXPECT_EQ(response.body(), GetParam().answer);
    EXPECT_EQ(response[http::field::content_type], "application/json; charset=utf-8");
}

INSTANTIATE_TEST_SUITE_P(
    Http, Routing,
    ::testing::Values(
        RouteCase{"Health", http::verb::get, "/datasnap/rest/health", "", 200, R"({"status":"ok"})"},
        RouteCase{"HealthWithQuery", http::verb::get, "/datasnap/rest/health?x=1", "", 200,
                  R"({"status":"ok"})"},
        RouteCase{"HealthByPost", http::verb::post, "/datasnap/rest/health", "", 405,
                  R"({"error":"Use GET for the health check"})"},
        RouteCase{"Call", http::verb::post, "/datasnap/rest/TServerMethods1/KayanYaziGetir",
                  R"({"_parameters":[]})", 200, R"({"result":["Hoş geldiniz"]})"},
        RouteCase{"CallByGet", http::verb::get, "/datasnap/rest/TServerMethods1/KayanYaziGetir", "", 405,
                  R"({"error":"Use POST to call a method"})"},
        RouteCase{"UnknownMethod", http::verb::post, "/datasnap/rest/TServerMethods1/Yok",
                  R"({"_parameters":[]})", 404, R"({"error":"TServerMethods1 has no method Yok"})"},
        RouteCase{"UnknownPath", http::verb::get, "/datasnap/rest/TServerMethods2/X", "", 404,
                  R"({"error":"No such path: /datasnap/rest/TServerMethods2/X"})"},
        RouteCase{"ThrowingHandler", http::verb::get, "/web/a", "", 500, R"({"error":"sayfa bozuk"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CallLog, OneLineWithoutControlCharacters) {
    EXPECT_EQ(CallLogLine("KargoVer", 200, 1.25), "KargoVer 200 1.2 ms");
    EXPECT_EQ(CallLogLine("X\nKargoVer 200", 404, 0), "X?KargoVer 200 404 0.0 ms");
    EXPECT_EQ(CallLogLine(std::string(300, 'a'), 404, 0).size(), std::string(80, 'a').size() + 11);
}

// Writes raw bytes and reads until the server closes the connection.
std::string Exchange(unsigned short port, const std::string& bytes) {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    net::write(socket, net::buffer(bytes));
    std::string answer;
    boost::system::error_code ec;
    net::read(socket, net::dynamic_buffer(answer), ec);
    return answer;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(Sessions, KeepAliveServesRequestsInTurnOnOneConnection) {
    InProcessServer server(EchoRegistry());
    std::string call = "POST /datasnap/rest/TServerMethods1/KayanYaziGetir HTTP/1.1\r\nHost: x\r\n"
                       "Content-Length: 18\r\n\r\n{\"_parameters\":[]}";
    std::string last = "GET /datasnap/rest/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::string answer = Exchange(server.Port(), call + call + last);
    EXPECT_EQ(Count(answer, "HTTP/1.1 200 OK"), 3u) << answer;
    EXPECT_EQ(Count(answer, "Hoş geldiniz"), 2u) << answer;
}

TEST(Sessions, MalformedRequestIs400AndCloses) {
    InProcessServer server(EchoRegistry());
    std::string answer = Exchange(server.Port(), "GET / HTTP/9.9\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 Bad Request")) << answer;
    EXPECT_NE(answer.find("Malformed HTTP request"), std::string::npos) << answer;
}

TEST(Sessions, BodyOverTheLimitIs413AfterTheWholeBodyWasSent) {
    HttpServerOptions options;
    options.bodyLimit = 1024;
    InProcessServer server(EchoRegistry(), options);
    auto connection = server.NewConnection();
    connection->Open();
    std::string body = R"({"_parameters":[")" + std::string(4 * 1024 * 1024, 'x') + R"("]})";
    HttpAnswer answer = PostJson(*connection, "/datasnap/rest/TServerMethods1/BuyukGetir", body);
    EXPECT_EQ(answer.status, 413);
    EXPECT_FALSE(answer.keepAlive);
    EXPECT_FALSE(connection->Connected());
    // Exactly at the limit is fine.
    connection->Open();
    std::string fits(1024, ' ');
    fits.replace(0, 18, R"({"_parameters":[]})");
    answer = PostJson(*connection, "/datasnap/rest/TServerMethods1/KayanYaziGetir", fits);
    EXPECT_EQ(answer.status, 200) << answer.body;
}

TEST(Sessions, SilentClientIsDroppedAfterTheReadTimeOut) {
    HttpServerOptions options;
    options.readTimeout = std::chrono::milliseconds(100);
    InProcessServer server(EchoRegistry(), options);
    // Nothing sent: the server closes the connection without an answer.
    EXPECT_EQ(Exchange(server.Port(), ""), "");
}

} // namespace
