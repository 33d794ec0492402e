// The router as a plain function, and sessions on a loopback socket in-process.

#include "server/http/apiroutes.h"
#include "server/http/logwriter.h"
#include "server/http/slowcalls.h"
#include "tests/server/inprocessserver.h"

#include "remote/servermethods.h"
#include "remote/transport.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include <unistd.h>

namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

// A registry with one method, KayanYaziGetir, that ignores its arguments and returns one string;
// the routing and session tests look for that string in the answers.
std::shared_ptr<Registry> EchoRegistry() {
    auto registry = std::make_shared<Registry>();
    registry->Add("KayanYaziGetir", [](const std::vector<Value>&) -> std::vector<Value> {
        return {std::string("Hoş geldiniz")};
    });
    return registry;
}

// Builds an HTTP/1.1 request (version 11); prepare_payload sets Content-Length from the body so
// the router gets a complete message.
HttpRequest Request(http::verb verb, std::string target, std::string body = {}) {
    HttpRequest request{verb, target, 11};
    request.body() = std::move(body);
    request.prepare_payload();
    return request;
}

// One row of the routing table: the request to send, and the status and exact JSON body expected
// back.
struct RouteCase {
    const char* name;
    http::verb verb;
    const char* target;
    const char* body;
    int status;
    const char* answer;
};

// Lets gtest print a case by its name rather than by its bytes in failure messages.
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.name;
}

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, MapsRequestsToResponses) {
    Router router;
    AddApiRoutes(router, EchoRegistry());
    // A /web/ prefix whose handler always throws, so the ThrowingHandler case checks that the
    // exception comes back as a 500 with its message as the error.
    router.AddPrefix("/web/",
                     [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("sayfa bozuk"); });
    HttpResponse response = router.Handle(Request(GetParam().verb, GetParam().target, GetParam().body));
    EXPECT_EQ(response.result_int(), static_cast<unsigned>(GetParam().status));
    EXPECT_EQ(response.body(), GetParam().answer);
    // Every answer, error answers included, must carry the JSON content type.
    EXPECT_EQ(response[http::field::content_type], "application/json; charset=utf-8");
}

// The cases cover health by GET (a query string makes no difference) and by POST, a call by POST
// and by GET, an unknown method, an unknown path and a throwing handler; the last lambda names
// each test after its case.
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
    // The line holds the name, the status and the milliseconds with one decimal (1.25 shows as
    // 1.2); a newline in the name becomes '?', and a 300-character name is cut to 80, so the line
    // is 80 plus the 11 characters of " 404 0.0 ms".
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
    // read fills the string until the peer closes; the end-of-file error goes into ec instead of
    // being thrown, so the bytes received so far are returned.
    net::read(socket, net::dynamic_buffer(answer), ec);
    return answer;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Each new search starts one past the last match, so overlapping matches are counted too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Everything a descriptor received until its writer closed.
std::string ReadToEnd(int fd) {
    std::string text;
    char buf[4096];
    // read returns 0 once every write end is closed and -1 on error; either ends the loop.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

// Lines of several threads arrive whole, each thread's in its order.
TEST(CallLog, WriterKeepsEachLineWhole) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The reader runs from the start, so the pipe keeps draining while the four threads write.
    auto reader = std::async(std::launch::async, [fd = fds[0]] { return ReadToEnd(fd); });
    {
        // The writer is destroyed at the end of this block, after the threads are joined and
        // before the write end is closed below.
        LogWriter writer(fds[1]);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&writer, t] {
                for (int i = 0; i < 500; ++i) {
                    writer.Write("thread " + std::to_string(t) + " line " + std::to_string(i) +
                                 std::string(40, '.'));
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    ::close(fds[1]);
    std::string text = reader.get();
    ::close(fds[0]);
    // next[t] is the line number expected next from thread t, so any reordering within one thread
    // fails the check.
    int next[4] = {0, 0, 0, 0};
    size_t lines = 0;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(text.substr(at, end - at).c_str(), "thread %d line %d", &t, &i), 2);
        ASSERT_TRUE(t >= 0 && t < 4);
        EXPECT_EQ(i, next[t]++);
        // A line is whole when its length equals the offset of its first '.' plus the 40 dots; a
        // line that was cut, or mixed with another line's bytes, fails this check or the parse
        // above.
        EXPECT_EQ(end - at, text.find('.', at) - at + 40);
    }
    // 4 threads times 500 lines.
    EXPECT_EQ(lines, 2000u);
}

// A descriptor nobody reads does not hold the callers up: lines over the limit are dropped
// and counted, and the count is written once the descriptor takes lines again.
TEST(CallLog, WriterDropsLinesInsteadOfWaiting) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::future<std::string> reader;
    {
        // The reader does not start until all 20000 lines are written, so the pipe fills and Write
        // has to return without waiting; 4096 is the limit handed to the writer.
        LogWriter writer(fds[1], 4096);
        for (int i = 0; i < 20000; ++i) {
            writer.Write("KargoVer 200 0.1 ms " + std::to_string(i));
        }
        // The reader starts while the writer still exists, so the pipe drains and the writer can
        // write the dropped-lines count before it goes.
        reader = std::async(std::launch::async, [fd = fds[0]] { return ReadToEnd(fd); });
    }
    ::close(fds[1]);
    std::string text = reader.get();
    ::close(fds[0]);
    // Fewer than 20000 lines arrived, which shows that lines were dropped rather than delayed.
    EXPECT_LT(Count(text, "KargoVer"), 20000u);
    EXPECT_NE(text.find("log lines dropped: the log could not keep up"), std::string::npos);
}

TEST(Sessions, KeepAliveServesRequestsInTurnOnOneConnection) {
    InProcessServer server(EchoRegistry());
    std::string call = "POST /datasnap/rest/TServerMethods1/KayanYaziGetir HTTP/1.1\r\nHost: x\r\n"
                       "Content-Length: 18\r\n\r\n{\"_parameters\":[]}";
    std::string last = "GET /datasnap/rest/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::string answer = Exchange(server.Port(), call + call + last);
    // Three 200s (two calls and one health check) and the greeting twice show that every pipelined
    // request was answered on the one connection.
    EXPECT_EQ(Count(answer, "HTTP/1.1 200 OK"), 3u) << answer;
    EXPECT_EQ(Count(answer, "Hoş geldiniz"), 2u) << answer;
}

TEST(Sessions, MalformedRequestIs400AndCloses) {
    InProcessServer server(EchoRegistry());
    // The parser rejects HTTP/9.9; the 400 is followed by a close, and Exchange needs that close
    // to return.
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
    // A 4 MiB string argument against a 1024-byte limit: the client sends all of it and still gets
    // a 413.
    std::string body = R"({"_parameters":[")" + std::string(4 * 1024 * 1024, 'x') + R"("]})";
    HttpAnswer answer = PostJson(*connection, "/datasnap/rest/TServerMethods1/BuyukGetir", body);
    EXPECT_EQ(answer.status, 413);
    // After a 413 the server does not keep the connection, and the client sees it closed.
    EXPECT_FALSE(answer.keepAlive);
    EXPECT_FALSE(connection->Connected());
    // Exactly at the limit is fine.
    connection->Open();
    std::string fits(1024, ' ');
    // 1024 spaces with the first 18 replaced by the empty-parameters JSON make a body of exactly
    // bodyLimit bytes; the trailing spaces are JSON whitespace.
    fits.replace(0, 18, R"({"_parameters":[]})");
    answer = PostJson(*connection, "/datasnap/rest/TServerMethods1/KayanYaziGetir", fits);
    EXPECT_EQ(answer.status, 200) << answer.body;
}

TEST(Sessions, SilentClientIsDroppedAfterTheReadTimeOut) {
    HttpServerOptions options;
    // A 100 ms read time-out keeps the test short.
    options.readTimeout = std::chrono::milliseconds(100);
    InProcessServer server(EchoRegistry(), options);
    // Nothing sent: the server closes the connection without an answer.
    EXPECT_EQ(Exchange(server.Port(), ""), "");
}

TEST(Sessions, BodyAnnouncedOverTheLimitIs413BeforeItIsSent) {
    HttpServerOptions options;
    options.bodyLimit = 64 * 1024;
    InProcessServer server(EchoRegistry(), options);
    // Only the header goes out; the answer comes without waiting for the 5 MB it announces, and
    // a client that asked first is not told to go on.
    for (const char* expect : {"", "Expect: 100-continue\r\n"}) {
        // Labels failures with this round's Expect header, which is empty in the first round.
        SCOPED_TRACE(expect);
        std::string answer =
            Exchange(server.Port(), std::string("POST /datasnap/rest/TServerMethods1/KayanYaziGetir "
                                                "HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n") +
                                        expect + "\r\n");
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 Payload Too Large")) << answer;
        EXPECT_NE(answer.find("larger than 64 KiB"), std::string::npos) << answer;
        EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
    }
}

// A connection that is open and idle, for the caps.
struct IdleConnection {
    // Only connects and sends nothing, so the server holds an open, idle connection.
    explicit IdleConnection(unsigned short port) : socket(ioc) {
        socket.connect({net::ip::make_address("127.0.0.1"), port});
    }
    // True when the server closed the connection (reads end at once) rather than waiting for a
    // request.
    bool ClosedByServer() {
        // A blocking socket with a two-second SO_RCVTIMEO: on a connection the server keeps open,
        // the read times out with an error other than eof or reset, which gives false.
        socket.non_blocking(false);
        struct timeval wait {
            2, 0
        };
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte = 0;
        boost::system::error_code ec;
        socket.read_some(net::buffer(&byte, 1), ec);
        return ec == net::error::eof || ec == net::error::connection_reset;
    }
    net::io_context ioc;
    tcp::socket socket;
};

TEST(Sessions, ConnectionsOverACapAreClosedAtOnce) {
    struct Case {
        const char* name;
        std::size_t total;
        std::size_t perAddress;
    } cases[] = {{"per server", 3, 0}, {"per address", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServerOptions options;
        options.maxConnections = c.total;
        options.maxConnectionsPerAddress = c.perAddress;
        InProcessServer server(EchoRegistry(), options);
        std::vector<std::unique_ptr<IdleConnection>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<IdleConnection>(server.Port()));
        }
        IdleConnection refused(server.Port());
        EXPECT_TRUE(refused.ClosedByServer());
        // One of the three closes: its place is free again.
        open.front().reset();
        bool served = false;
        // Up to 100 tries 20 ms apart, about two seconds, for the server to notice the close and
        // take a new connection.
        for (int attempt = 0; attempt < 100 && !served; ++attempt) {
            auto connection = server.NewConnection();
            connection->Open();
            try {
                served = TServerMethods1Client(connection.get()).KayanYaziGetir() == "Hoş geldiniz";
            } catch (const ConnectionError&) {
                // The server has not seen the close yet.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        EXPECT_TRUE(served);
    }
}

TEST(Sessions, HealthAndSmallCallsAnswerWhileSlowCallsFillTheWorkers) {
    // The report blocks until the test lets it go.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Counts the reports that have entered the handler; while release is unset, no more of them
    // than there are workers can be inside at once.
    std::atomic<int> running = 0;
    auto registry = EchoRegistry();
    registry->Add("RaporGetir", [released, &running](const std::vector<Value>&) -> std::vector<Value> {
        ++running;
        released.wait();
        // Returns a count of 3 and three bytes, so each report's size below is 3.
        return {std::int64_t{3}, StreamBytes{"pdf"}};
    });
    ASSERT_TRUE(IsSlowMethod("RaporGetir"));
    ASSERT_FALSE(IsSlowMethod("KayanYaziGetir"));
    HttpServerOptions options;
    // Two worker threads serve the requests that slowRequest picks out; the server also runs on
    // two I/O threads, set by the last argument.
    options.workers = std::make_shared<net::thread_pool>(2);
    options.slowRequest = IsSlowApiRequest;
    InProcessServer server(registry, options, 2);

    // Four reports on two workers (and as many connections as I/O threads twice over).
    std::vector<std::future<std::size_t>> reports;
    for (int i = 0; i < 4; ++i) {
        reports.push_back(std::async(std::launch::async, [&server] {
            auto connection = server.NewConnection();
            connection->Open();
            std::int64_t size = 0;
            auto pdf = TServerMethods1Client(connection.get()).RaporGetir(6, 0, 1, 1, "", 1, 2, size);
            return pdf.size();
        }));
    }
    // Waits until both workers are held inside the handler, so the pool is full before the health
    // check and the small call go out.
    while (running < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::string health =
        Exchange(server.Port(), "GET /datasnap/rest/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(health.starts_with("HTTP/1.1 200 OK")) << health;
    auto connection = server.NewConnection();
    connection->Open();
    EXPECT_EQ(TServerMethods1Client(connection.get()).KayanYaziGetir(), "Hoş geldiniz");
    // Still 2: the other two reports stayed queued, not running, while the health check and the
    // small call were answered.
    EXPECT_EQ(running, 2) << "the reports were still waiting for a worker meanwhile";

    // Lets every report finish, the held ones and the queued ones; each future then yields the
    // 3-byte result.
    release.set_value();
    for (auto& report : reports) {
        EXPECT_EQ(report.get(), 3u);
    }
    // Waits for the pool's threads, which ran the handler that refers to running, before that
    // local is destroyed.
    options.workers->join();
}

} // namespace
