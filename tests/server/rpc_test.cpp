// Dispatch of calls over the catalogue, without sockets.

#include "server/rpc/dispatch.h"

#include "remote/wire.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Counts every handler run across all cases. Each test reads it before and after Dispatch, and the
// difference shows whether the handler was reached, which checks the table's last field.
std::atomic<int> handlerRuns{0};

// Builds a fresh registry for each test. KargolarVer picks its behaviour from its first parameter
// read as an Int32. Values 1 to 3 throw the three typed errors, 4 throws a std::runtime_error and
// 5 throws an int that is not an exception. Value 6 returns a string where a failure to write the
// result is expected, 7 returns no values, and any other value returns one null packet, which
// Success sees as [null].
std::shared_ptr<Registry> TestRegistry() {
    auto registry = std::make_shared<Registry>();
    registry->Add("KargolarVer", [](const std::vector<Value>& in) -> std::vector<Value> {
        ++handlerRuns;
        switch (std::get<std::int32_t>(in[0])) {
        case 1:
            throw BadRequestError("geçersiz kargo");
        case 2:
            throw NotFoundError("kargo yok");
        case 3:
            throw NotAvailableError("kargo kapalı");
        case 4:
            throw std::runtime_error("disk dolu");
        case 5:
            throw 42;
        case 6:
            return {std::string("a table was due")};
        case 7:
            return {};
        default:
            return {PacketPtr()};
        }
    });
    // Ignores its inputs and returns nothing. NoResult sends two parameters and expects the empty
    // result array.
    registry->Add("SepetSecimGuncelle", [](const std::vector<Value>&) -> std::vector<Value> {
        ++handlerRuns;
        return {};
    });
    return registry;
}

// One row of the table. On 200, answer is compared with the whole body; on any other status, it is
// searched for as a substring of the decoded error text. handlerRuns says whether the handler must
// have run.
struct DispatchCase {
    const char* name;
    const char* method;
    const char* body;
    int status;
    const char* answer; // the whole body, or a part of it for errors
    bool handlerRuns;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << c.name;
}

class Dispatching : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatching, AnswersWithStatusAndBody) {
    auto registry = TestRegistry();
    int before = handlerRuns;
    // Dispatch takes the method name and raw body directly, so routing, decoding and error mapping
    // are exercised without any connection.
    RpcAnswer answer = Dispatch(*registry, GetParam().method, GetParam().body);
    EXPECT_EQ(answer.status, GetParam().status) << answer.body;
    if (answer.status == 200) {
        EXPECT_EQ(answer.body, GetParam().answer);
    } else {
        // Error bodies must be JSON objects that open with the "error" key; the prefix is pinned
        // before the message is decoded.
        EXPECT_TRUE(answer.body.starts_with("{\"error\":\"")) << answer.body;
        EXPECT_NE(DecodeErrorText(answer.body).find(GetParam().answer), std::string::npos) << answer.body;
    }
    // For rejected requests the counter must not move, so a failure here means a check ran after
    // the handler instead of before it.
    EXPECT_EQ(handlerRuns - before, GetParam().handlerRuns ? 1 : 0) << "checks come before the handler";
}

// Names are matched exactly, so "kargolarver" gets 404. Malformed bodies and wrong parameters give
// 400, and a known method without a handler gives 501. NoHandlerButBadParameters expects 400
// rather than 501, so the parameter count is checked before the handler lookup. Thrown errors map
// as BadRequestError to 400, NotFoundError to 404 and NotAvailableError to 501; other exceptions
// and non-exceptions give 500, as does a result that cannot be written.
INSTANTIATE_TEST_SUITE_P(
    Rpc, Dispatching,
    ::testing::Values(
        DispatchCase{"Success", "KargolarVer", R"({"_parameters":[0]})", 200, R"({"result":[null]})", true},
        DispatchCase{"NoResult", "SepetSecimGuncelle", R"({"_parameters":[1,0]})", 200, R"({"result":[]})",
                     true},
        DispatchCase{"UnknownMethod", "Yok", R"({"_parameters":[]})", 404,
                     "TServerMethods1 has no method Yok", false},
        DispatchCase{"CaseMatters", "kargolarver", R"({"_parameters":[0]})", 404, "no method", false},
        DispatchCase{"NotJson", "KargolarVer", "<xml/>", 400, "malformed JSON", false},
        DispatchCase{"EmptyBody", "KargolarVer", "", 400, "KargolarVer: malformed JSON", false},
        DispatchCase{"NoParametersArray", "KargolarVer", R"({"_parameters":5})", 400, "_parameters", false},
        DispatchCase{"WrongCount", "KargolarVer", R"({"_parameters":[1,2]})", 400,
                     "expected 1 parameters, got 2", false},
        DispatchCase{"WrongKind", "KargolarVer", R"({"_parameters":[true]})", 400,
                     "expected an Int32, got a Boolean", false},
        DispatchCase{"NoHandler", "KargoVer", R"({"_parameters":[]})", 501, "KargoVer is not available yet",
                     false},
        DispatchCase{"NoHandlerButBadParameters", "KargoVer", R"({"_parameters":[1]})", 400, "expected 0",
                     false},
        DispatchCase{"BadRequestError", "KargolarVer", R"({"_parameters":[1]})", 400, "geçersiz kargo", true},
        DispatchCase{"NotFoundError", "KargolarVer", R"({"_parameters":[2]})", 404, "kargo yok", true},
        DispatchCase{"NotAvailableError", "KargolarVer", R"({"_parameters":[3]})", 501, "kargo kapalı", true},
        DispatchCase{"OtherException", "KargolarVer", R"({"_parameters":[4]})", 500, "KargolarVer: disk dolu",
                     true},
        DispatchCase{"NotAnException", "KargolarVer", R"({"_parameters":[5]})", 500, "unknown error", true},
        DispatchCase{"WrongResultKind", "KargolarVer", R"({"_parameters":[6]})", 500, "cannot be written",
                     true},
        DispatchCase{"MissingResult", "KargolarVer", R"({"_parameters":[7]})", 500, "cannot be written",
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
