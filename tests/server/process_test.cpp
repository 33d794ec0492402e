// The protocol through the real zubra-server binary on a loopback port and the real proxy.

#include "tests/server/demoservertest.h"
#include "tests/server/serverprocess.h"

#include "common/error.h"
#include "remote/catalogue.h"
#include "remote/transport.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// The one server of this test program, on the demo data: calls need a session.
class ProcessTest : public DemoServerTest {};

// Sends raw bytes on a new socket and reads until the server closes it.
std::string RawExchange(unsigned short port, const std::string& request) {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    net::write(socket, net::buffer(request));
    std::string answer;
    boost::system::error_code ec;
    // Reading until the server closes ends in an end-of-file error. The error code swallows it, so
    // whatever arrived up to then is returned.
    net::read(socket, net::dynamic_buffer(answer), ec);
    return answer;
}

std::string Post(const std::string& method, const std::string& body) {
    // Builds a whole request whose Content-Length is the body's byte count. The half-request test
    // depends on that count to make the server wait for bytes that never come.
    return "POST /datasnap/rest/TServerMethods1/" + method + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

TEST_F(ProcessTest, HealthCheck) {
    std::string answer = RawExchange(
        server_->Port(), "GET /datasnap/rest/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    // The health answer's body must be exactly this JSON, right after the blank line that ends the
    // headers.
    EXPECT_TRUE(answer.ends_with("\r\n\r\n{\"status\":\"ok\"}")) << answer;
}

TEST_F(ProcessTest, UnknownPathIsJson404) {
    std::string answer =
        RawExchange(server_->Port(), "GET /nereye HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 ")) << answer;
    EXPECT_NE(answer.find("{\"error\":"), std::string::npos) << answer;
}

struct BadCall {
    const char* name;
    const char* method;
    const char* body;
    int status;
    const char* text;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const BadCall& call, std::ostream* os) {
    *os << call.name;
}

class ProcessBadCalls : public ProcessTest, public ::testing::WithParamInterface<BadCall> {};

// Each refused call leaves the kept-alive connection usable and the server serving.
TEST_P(ProcessBadCalls, AreRefusedAndTheServerKeepsServing) {
    auto proxy = server_->LoginProxy("DEMO-BAYI3");
    HttpAnswer answer =
        PostJson(*proxy.connection, MethodTarget(*proxy.connection, GetParam().method), GetParam().body);
    EXPECT_EQ(answer.status, GetParam().status) << answer.body;
    EXPECT_NE(answer.body.find(GetParam().text), std::string::npos) << answer.body;
    EXPECT_TRUE(answer.body.starts_with("{\"error\":\"")) << answer.body;
    // The call after this needs the same kept-alive connection, so a dropped connection stops the
    // test here.
    ASSERT_TRUE(proxy.connection->Connected());
    auto kargo = proxy->KargoVer();
    EXPECT_NE(kargo, nullptr);
}

// The name lambda makes each case's test name its name field, e.g.
// Process/ProcessBadCalls/AreRefusedAndTheServerKeepsServing/NotJson. In Int32OutOfRange,
// 4294967296 is 2^32, beyond any 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Process, ProcessBadCalls,
    ::testing::Values(
        BadCall{"TooManyParameters", "KargoVer", R"({"_parameters":[1]})", 400,
                "expected 0 parameters, got 1"},
        BadCall{"TooFewParameters", "KargolarVer", R"({"_parameters":[]})", 400,
                "expected 1 parameters, got 0"},
        BadCall{"StringForInt32", "KargolarVer", R"({"_parameters":["1"]})", 400, "gn, Int32"},
        BadCall{"FractionForInt32", "KargolarVer", R"({"_parameters":[1.5]})", 400, "fraction"},
        BadCall{"Int32OutOfRange", "KargolarVer", R"({"_parameters":[4294967296]})", 400, "range"},
        BadCall{"WrongRecord", "BalonGetir",
                R"({"_parameters":[{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})", 400,
                "expected an object of type baglantiu.TSonucBilgisi"},
        BadCall{"UnknownRecordType", "BalonGetir",
                R"({"_parameters":[{"type":"x.TYok","id":1,"fields":{}}]})", 400, "unknown object type"},
        BadCall{"NotJson", "KargoVer", "{_parameters:", 400, "malformed JSON"},
        BadCall{"NoParameters", "KargoVer", R"({"parameters":[]})", 400, "_parameters"},
        BadCall{"UnknownMethod", "KargoVerme", R"({"_parameters":[]})", 404, "KargoVerme"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessTest, UnknownMethodThroughTheTransportIsACallError) {
    auto proxy = server_->LoginProxy("DEMO-BAYI3");
    // A method the server does not have, called through the transport rather than as raw HTTP. The
    // 404 must reach the caller as a CallError that names the method.
    MethodSpec unknown{"BilinmeyenMetot", {}, ValueKind::Int32};
    try {
        CallServerMethod(*proxy.connection, unknown, {});
        FAIL() << "no error";
    } catch (const CallError& e) {
        EXPECT_NE(std::string(e.what()).find("BilinmeyenMetot"), std::string::npos) << e.what();
    }
}

TEST_F(ProcessTest, BodyOverTheLimitIs413AndEndsOnlyThatConnection) {
    auto proxy = server_->LoginProxy("DEMO-BAYI3");
    // A 20 MiB string parameter, five times the 4 MiB limit that the expected message names.
    std::string body = R"({"_parameters":[")" + std::string(20 * 1024 * 1024, 'a') + R"("]})";
    HttpAnswer answer = PostJson(*proxy.connection, MethodTarget(*proxy.connection, "BuyukGetir"), body);
    EXPECT_EQ(answer.status, 413);
    EXPECT_NE(answer.body.find("larger than 4 MiB"), std::string::npos) << answer.body;
    // The 413 closes only this connection. The logins that follow show that the server goes on
    // serving.
    EXPECT_FALSE(proxy.connection->Connected());

    // Through the proxy the same is an error of the call.
    auto second = server_->LoginProxy("DEMO-BAYI3");
    try {
        second->BuyukGetir(std::string(20 * 1024 * 1024, 'b'));
        FAIL() << "no error";
    } catch (const CallError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than 4 MiB"), std::string::npos) << e.what();
    }
    EXPECT_NE(server_->LoginProxy("DEMO-BAYI3")->KargoVer(), nullptr);
}

TEST_F(ProcessTest, ClientKilledMidRequestDisturbsNoOne) {
    auto proxy = server_->LoginProxy("DEMO-BAYI3");
    EXPECT_NE(proxy->KargoVer(), nullptr);

    net::io_context ioc;
    tcp::socket half(ioc);
    half.connect({net::ip::make_address("127.0.0.1"), server_->Port()});
    std::string body = R"({"_parameters":[7]})";
    std::string request = Post("KargolarVer", body);
    // Holds back half the body: the body is 19 bytes, 19/2 is 9, so 10 bytes are sent while
    // Content-Length promises 19. The server keeps waiting for the rest on this socket.
    net::write(half, net::buffer(request.data(), request.size() - body.size() / 2));

    // While the half request hangs, other clients are served.
    EXPECT_NE(proxy->KargoVer(), nullptr);
    EXPECT_NE(server_->LoginProxy("DEMO-BAYI3")->KargoVer(), nullptr);

    // A killed process's socket is reset, not closed politely.
    half.set_option(net::socket_base::linger(true, 0));
    half.close();
    // After the reset, both the earlier kept-alive proxy and a fresh login are still answered.
    EXPECT_NE(proxy->KargoVer(), nullptr);
    EXPECT_NE(server_->LoginProxy("DEMO-BAYI3")->KargoVer(), nullptr);
}

TEST_F(ProcessTest, MalformedHttpIs400) {
    std::string answer = RawExchange(server_->Port(), "BOZUK\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
    EXPECT_NE(server_->LoginProxy("DEMO-BAYI3")->KargoVer(), nullptr);
}

// The proxy keeps one prepared command per method name. A second KargoVer reuses the same object,
// so its execution count reaches 2 while the prepared count stays 1. Only a different method,
// TeslimVer, adds a second command.
TEST_F(ProcessTest, SameMethodTwicePreparesItsCommandOnce) {
    auto proxy = server_->LoginProxy("DEMO-BAYI3");
    proxy->KargoVer();
    const DSServerMethodCommand* first = proxy->Command("KargoVer");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Text(), "TServerMethods1.KargoVer");
    proxy->KargoVer();
    EXPECT_EQ(proxy->Command("KargoVer"), first);
    EXPECT_EQ(first->ExecutionCount(), 2);
    EXPECT_EQ(proxy->PreparedCommandCount(), 1u);
    proxy->TeslimVer();
    EXPECT_EQ(proxy->PreparedCommandCount(), 2u);
}

TEST_F(ProcessTest, LogsOneLinePerCall) {
    auto proxy = server_->LoginProxy("DEMO-BAYI3");
    // "x" where an Int32 is expected makes the call fail with 400, so the log line carries a known
    // status to search for.
    PostJson(*proxy.connection, MethodTarget(*proxy.connection, "KargolarVer"), R"({"_parameters":["x"]})");
    // The call hands its line to the log writer and does not wait for it: the line follows the
    // answer at once (a generous bound for a busy machine; no time is measured).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the log every 10 ms until the line appears or the deadline passes. The check below
    // then reports the log if the line never came.
    while (server_->Log().find("KargolarVer 400 ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(server_->Log().find("KargolarVer 400 "), std::string::npos) << server_->Log();
}

TEST(ProcessLife, StopsCleanlyOnSigtermAndKeepsTheFile) {
    // Stop is expected to return 0 after the server ends on SIGTERM. Start then runs it again on
    // the same database file, which must have survived the stop.
    ServerProcess server;
    EXPECT_NE(server.Proxy()->BuyukGetir(""), nullptr);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
    EXPECT_TRUE(std::filesystem::exists(server.DatabasePath()));
    server.Start();
    EXPECT_NE(server.Proxy()->BuyukGetir(""), nullptr);
}

// Each argument is wrapped in single quotes for the shell, and output is discarded. Returns the
// exit code, or -1 when the process did not exit normally, e.g. when a signal killed it.
int RunServer(const std::vector<std::string>& args) {
    std::string command = ServerProcess::Binary();
    for (const auto& a : args) {
        command += " '" + a + "'";
    }
    command += " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessLife, CommandLineMistakesAreRefused) {
    // Command-line mistakes exit with status 2, while --help exits with 0. Port 70000 is above
    // 65535, the highest TCP port.
    EXPECT_EQ(RunServer({"admin", "no-such-command"}), 2);
    EXPECT_EQ(RunServer({"--port", "70000"}), 2);
    EXPECT_EQ(RunServer({"--seed", "some"}), 2);
    EXPECT_EQ(RunServer({"--bogus"}), 2);
    EXPECT_EQ(RunServer({"--help"}), 0);
}

} // namespace
