#include "remote/transport.h"

#include "common/error.h"
#include "remote/authorization.h"
#include "remote/connection_impl.h"
#include "remote/paddedbody.h"
#include "remote/wire.h"

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <mutex>

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

// The largest answer the client reads (a 100,000-row table of 40 columns is about 60 MiB).
constexpr std::uint64_t kAnswerLimit = 1024ull * 1024 * 1024;

// True when the server has closed this kept-alive connection (it does so after a while without
// calls): the socket reads as ended, or broken, without waiting. Over TLS anything to read
// between calls is the server's closing alert.
bool ClosedByServer(boost::asio::ip::tcp::socket& socket, bool tls) {
    boost::system::error_code ec;
    socket.non_blocking(true, ec);
    if (ec) {
        return true;
    }
    char byte = 0;
    std::size_t n = socket.receive(boost::asio::buffer(&byte, 1), boost::asio::socket_base::message_peek, ec);
    boost::system::error_code ignored;
    socket.non_blocking(false, ignored);
    if (ec == boost::asio::error::would_block) {
        return false;
    }
    return ec || n == 0 || tls;
}

std::mutex reloginMutex;
ReloginHook reloginHook;

// After a 401: true when there is a new session to send the call with. Another call of the
// program may have logged in again meanwhile; then its session serves.
bool AskLoginAgain(DSConnection& connection, const std::string& tokenSent) {
    if (connection.Session()->Get() != tokenSent) {
        return true;
    }
    ReloginHook hook;
    {
        std::lock_guard lock(reloginMutex);
        hook = reloginHook;
    }
    // The hook runs without the lock held: it shows a dialog on the user-interface thread, which
    // a call waiting for the lock there would block.
    return hook && hook() && connection.Session()->Get() != tokenSent;
}

} // namespace

void SetReloginHook(ReloginHook hook) {
    std::lock_guard lock(reloginMutex);
    reloginHook = std::move(hook);
}

std::string MethodTarget(const DSConnection& connection, std::string_view method) {
    std::string target = "/";
    target += connection.DatasnapContext;
    if (!target.empty() && target.back() != '/') {
        target += '/';
    }
    target += "rest/TServerMethods1/";
    target += method;
    return target;
}

void EndServerSession(const DSConnection& connection) {
    const std::shared_ptr<SessionToken>& session = connection.Session();
    if (session->Get().empty()) {
        return;
    }
    // A connection of its own with short time-outs: the program is closing or a new login is
    // waiting, and a server out of reach must not hold either up for long.
    std::unique_ptr<DSConnection> clone = connection.CloneConnection();
    clone->ConnectTimeout = std::min(clone->ConnectTimeout, std::chrono::milliseconds(2000));
    clone->CallTimeout = std::min(clone->CallTimeout, std::chrono::milliseconds(3000));
    try {
        clone->Open();
        std::string target = "/" + clone->DatasnapContext;
        if (target.back() != '/') {
            target += '/';
        }
        PostJson(*clone, target + "rest/logout", std::string());
    } catch (const std::exception&) {
        // Unreachable: the session ends on the server when its idle time runs out.
    }
    session->Set(std::string());
}

std::string CardPaymentSignature(DSConnection& connection, std::int32_t carino, const std::string& firmasi,
                                 const std::string& bakiye) {
    std::string target = "/" + connection.DatasnapContext;
    if (target.back() != '/') {
        target += '/';
    }
    nlohmann::json request = {{"carino", carino}, {"firmasi", firmasi}, {"bakiye", bakiye}};
    HttpAnswer answer = PostJson(connection, target + "rest/cardlink", request.dump());
    nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || !body.is_object() || !body.contains("son") ||
        !body["son"].is_number_integer() || !body.contains("imza") || !body["imza"].is_string()) {
        std::string text =
            body.is_object() && body.contains("error") && body["error"].is_string()
                ? body["error"].get<std::string>()
                : "the card payment link was not signed (" + std::to_string(answer.status) + ")";
        throw CallError(text);
    }
    std::string signature = body["imza"].get<std::string>();
    if (signature.find_first_not_of("0123456789abcdef") != std::string::npos) {
        throw CallError("the card payment link's signature is malformed");
    }
    return "&son=" + std::to_string(body["son"].get<std::int64_t>()) + "&imza=" + signature;
}

HttpAnswer PostJson(DSConnection& connection, std::string_view target, std::string body) {
    if (!connection.Connected()) {
        throw CallError("The connection to the server is not open");
    }
    auto& impl = connection.Internals();
    if (ClosedByServer(*impl.Socket(), impl.tlsStream.has_value())) {
        // The server never saw this call, so it is sent once, on a new connection.
        connection.Close();
        connection.Open();
    }

    http::request<http::string_body> request{http::verb::post, std::string(target), 11};
    request.set(http::field::host, connection.HostName + ":" + connection.Port);
    request.set(http::field::user_agent, "zubra-b2b");
    request.set(http::field::content_type, "application/json");
    if (std::string authorization = connection.Authorization(); !authorization.empty()) {
        request.set(http::field::authorization, authorization);
    }
    request.keep_alive(true);
    request.body() = std::move(body);
    request.prepare_payload();

    http::response_parser<PaddedStringBody> parser;
    parser.body_limit(kAnswerLimit);

    beast::error_code error;
    bool finished = false;
    impl.ioc.restart();
    // The same exchange over a plain or a TLS stream.
    auto exchange = [&](auto& stream) {
        beast::get_lowest_layer(stream).expires_after(connection.CallTimeout);
        http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
            if (ec) {
                error = ec;
                finished = true;
                return;
            }
            http::async_read(stream, impl.buffer, parser, [&](beast::error_code readError, std::size_t) {
                error = readError;
                finished = true;
            });
        });
        // The stream's expiry ends the operations at the call time-out, so run() always returns.
        impl.ioc.run();
        beast::get_lowest_layer(stream).expires_never();
    };
    if (impl.tlsStream) {
        exchange(*impl.tlsStream);
    } else {
        exchange(*impl.stream);
    }
    if (!finished || error) {
        std::string text =
            !finished ? std::string("the call did not finish")
            : error == beast::error::timeout
                ? "No answer from the server within " + std::to_string(connection.CallTimeout.count()) + " ms"
            : error == http::error::end_of_stream ? std::string("The server closed the connection")
                                                  : error.message();
        const ConnectionFailure failure =
            finished && error == beast::error::timeout ? ConnectionFailure::NoAnswer
            : finished && (error == http::error::end_of_stream || error == boost::asio::error::eof ||
                           error == boost::asio::error::connection_reset ||
                           error == boost::asio::error::broken_pipe)
                ? ConnectionFailure::Closed
                : ConnectionFailure::Other;
        connection.Close();
        throw ConnectionError(text, failure, connection.HostName + ":" + connection.Port);
    }

    auto response = parser.release();
    if (auto token = response.find(kSessionHeader); token != response.end() && !token->value().empty()) {
        connection.Session()->Set(std::string(token->value()));
    }
    HttpAnswer answer;
    answer.status = static_cast<int>(response.result_int());
    answer.keepAlive = response.keep_alive();
    answer.body = std::move(response.body());
    if (!answer.keepAlive) {
        connection.Close();
    }
    return answer;
}

std::vector<Value> CallServerMethod(DSConnection& connection, const MethodSpec& method,
                                    const std::vector<Value>& inputs) {
    std::string body;
    try {
        body = EncodeCall(method, inputs);
    } catch (const ConvertError& e) {
        throw CallError(std::string(method.name) + ": " + e.what());
    }
    std::string tokenSent = connection.Session()->Get();
    HttpAnswer answer = PostJson(connection, MethodTarget(connection, method.name), body);
    if (answer.status == 401 && AskLoginAgain(connection, tokenSent)) {
        answer = PostJson(connection, MethodTarget(connection, method.name), std::move(body));
    }
    if (answer.status != 200) {
        std::string text = DecodeErrorText(answer.body);
        if (text.empty()) {
            text = std::string(method.name) + ": the server answered with HTTP status " +
                   std::to_string(answer.status);
        }
        throw CallError(text);
    }
    try {
        return DecodeAnswer(method, answer.body);
    } catch (const ConvertError& e) {
        throw CallError(std::string(method.name) + ": the answer cannot be read: " + e.what());
    }
}
