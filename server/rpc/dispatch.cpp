/*
 * Turns one named RPC call into an HTTP status and a JSON body. It finds the method in the
 * catalogue, decodes the body against its spec, looks up a handler, runs it and encodes its
 * outputs. Each stage catches its own failures and maps them to a status, and an outer catch turns
 * anything left into 500, so a call always gets an answer.
 */
#include "server/rpc/dispatch.h"

#include "remote/wire.h"

namespace {

// Every error answer carries its text encoded by EncodeError.
RpcAnswer Failure(int status, std::string_view text) {
    return {status, EncodeError(text)};
}

} // namespace

// Runs with a default CallContext, so handlers see empty credentials and any new session token is
// dropped.
RpcAnswer Dispatch(const Registry& registry, std::string_view method, const std::string& body) {
    CallContext call;
    return Dispatch(registry, method, body, call);
}

RpcAnswer Dispatch(const Registry& registry, std::string_view method, const std::string& body,
                   CallContext& call) {
    try {
        const MethodSpec* spec = FindMethod(method);
        if (spec == nullptr) {
            return Failure(404, "TServerMethods1 has no method " + std::string(method));
        }
        std::vector<Value> inputs;
        try {
            // Decoding happens before the handler lookup, so a malformed body answers 400 even for
            // a method that has no handler.
            inputs = DecodeCall(*spec, body);
        } catch (const ConvertError& e) {
            return Failure(400, std::string(method) + ": " + e.what());
        }
        const Handler* handler = registry.Find(method);
        // A registered but empty std::function counts as missing.
        if (handler == nullptr || !*handler) {
            return Failure(501, std::string(method) + " is not available yet");
        }
        std::vector<Value> outsAndResult;
        try {
            outsAndResult = (*handler)(inputs, call);
        } catch (const UnauthorizedError& e) {
            return Failure(401, e.what());
        } catch (const ForbiddenError& e) {
            return Failure(403, e.what());
        } catch (const TooManyError& e) {
            return Failure(429, e.what());
        } catch (const BadRequestError& e) {
            return Failure(400, e.what());
        } catch (const NotFoundError& e) {
            return Failure(404, e.what());
        } catch (const NotAvailableError& e) {
            return Failure(501, e.what());
        } catch (const std::exception& e) {
            return Failure(500, std::string(method) + ": " + e.what());
        } catch (...) {
            return Failure(500, std::string(method) + ": unknown error");
        }
        try {
            // An encoding failure gets its own 500 text, separate from the text of handler
            // failures.
            return {200, EncodeAnswer(*spec, outsAndResult)};
        } catch (const std::exception& e) {
            return Failure(500, std::string(method) + ": the answer cannot be written: " + e.what());
        }
    } catch (const std::exception& e) {
        // Out of memory and the like: still an answer, never a crash.
        return Failure(500, std::string(method) + ": " + e.what());
    }
}
