#pragma once

#include "common/error.h"
#include "remote/catalogue.h"
#include "remote/value.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Errors a method handler throws to choose the answer's HTTP status; any other exception
// answers 500 with its text.
ZUBRA_DECLARE_ERROR(BadRequestError, Error);   // 400: parameters that make no sense
ZUBRA_DECLARE_ERROR(NotFoundError, Error);     // 404
ZUBRA_DECLARE_ERROR(NotAvailableError, Error); // 501: a catalogue method this server does not answer yet
ZUBRA_DECLARE_ERROR(UnauthorizedError, Error); // 401: no valid session
ZUBRA_DECLARE_ERROR(ForbiddenError, Error);    // 403: an account or document the caller may not see
ZUBRA_DECLARE_ERROR(TooManyError, Error);      // 429: the caller must wait (a locked login)

// What a handler knows of the call beyond its parameters, and what it adds to the answer.
struct CallContext {
    std::string authorization; // the request's Authorization header, as sent
    std::string peerAddress;   // the caller's network address ("" when not known)
    std::string newSession;    // set by the login: the session token the answer hands out
};

// A method handler. `inputs` holds the input parameters in declaration order, already checked
// against the catalogue: Int32 -> std::int32_t, Int64 -> std::int64_t, Double -> double,
// Bool -> bool, String -> std::string, Object -> ObjectPtr (null for a nil object; cast with
// std::dynamic_pointer_cast), Packet/Reader -> PacketPtr, Stream -> StreamBytes.
// It returns the out parameters in declaration order followed by the result (when the method
// has one), with the same C++ types. Handlers run on several threads at once.
using Handler = std::function<std::vector<Value>(const std::vector<Value>& inputs, CallContext& call)>;
// A handler that needs nothing of the call but its parameters.
using PlainHandler = std::function<std::vector<Value>(const std::vector<Value>& inputs)>;

// The handler of the API's logout address (no method of the catalogue, so never called through
// TServerMethods1).
inline constexpr std::string_view kLogoutHandler = "logout";
// The handler of the API's address that signs a card payment link; its one input is the request
// body (JSON), its one output the answer body.
inline constexpr std::string_view kCardLinkHandler = "cardlink";

// Method name -> handler, filled once at start-up, read-only afterwards.
class Registry {
public:
    void Add(std::string_view method, Handler handler) {
        handlers_[std::string(method)] = std::move(handler);
    }
    void Add(std::string_view method, PlainHandler handler) {
        Add(method,
            Handler([h = std::move(handler)](const std::vector<Value>& in, CallContext&) { return h(in); }));
    }
    const Handler* Find(std::string_view method) const {
        auto it = handlers_.find(std::string(method));
        return it == handlers_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Handler> handlers_;
};
