#pragma once

#include "server/rpc/registry.h"

#include <string>
#include <string_view>

// The answer of one method call: HTTP status and JSON body.
struct RpcAnswer {
    int status = 200;
    std::string body;
};

// Runs one call of TServerMethods1 from its method name and request body. Every check happens
// before a handler runs: an unknown method answers 404; a body that is not JSON, has no
// "_parameters" array, or has parameters of the wrong number or kind answers 400; a catalogue
// method without a handler answers 501. A handler's BadRequestError, NotFoundError and
// NotAvailableError answer 400, 404 and 501, UnauthorizedError 401 and ForbiddenError 403; any
// other exception answers 500 with its text. `call` carries the request's credentials to the
// handler and a new session token back. Never throws.
RpcAnswer Dispatch(const Registry& registry, std::string_view method, const std::string& body,
                   CallContext& call);
// The same for a call without credentials.
RpcAnswer Dispatch(const Registry& registry, std::string_view method, const std::string& body);
