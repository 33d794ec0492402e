#pragma once

#include "server/http/router.h"
#include "server/rpc/registry.h"

#include <functional>
#include <memory>
#include <string_view>

#include <cstddef>

// The largest request body of the API's calls. The largest real call is a quick order of 5,000
// lines (the most one call takes) with codes of the longest kind (bench/bodysize_bench prints
// its size); the limit leaves it room and refuses anything far larger before it is read.
inline constexpr std::size_t kApiBodyLimit = 4 * 1024 * 1024;
// The ERP's imports are files of their own size: a larger limit of their own, for requests that
// carry an integration key (Authorization: Bearer).
inline constexpr std::string_view kImportPathPrefix = "/exchange/v1/import/";
inline constexpr std::size_t kDefaultImportBodyLimit = 512ull * 1024 * 1024;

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
