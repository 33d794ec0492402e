#pragma once

#include "server/http/router.h"
#include "server/rpc/registry.h"

#include <functional>
#include <memory>
#include <string_view>

// Told about each finished call: method name (as asked), HTTP status, milliseconds.
using CallLogger = std::function<void(std::string_view method, int status, double milliseconds)>;

// The API port's routes: GET /datasnap/rest/health answers {"status":"ok"}; POST
// /datasnap/rest/TServerMethods1/<Method> runs the method through the registry (405 for
// another verb), handing it the request's Authorization header and the caller's address, and
// answering a session token the login hands out in the X-Zubra-Session header.
void AddApiRoutes(Router& router, std::shared_ptr<const Registry> registry, CallLogger logger = {});

// One log line for a call: "<method> <status> <ms> ms", the method name cut to 80 printable
// characters so that a caller cannot forge log lines.
std::string CallLogLine(std::string_view method, int status, double milliseconds);
