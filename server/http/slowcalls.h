#pragma once

#include "server/http/httptypes.h"

#include <string_view>

// The method calls that may take long: PDF reports, large lists, searches, the opening screens'
// pictures and the login (its password check is slow on purpose). The API port answers them on
// its worker pool, apart from the I/O threads, so that they never hold up accepts, small calls
// or the health check.
bool IsSlowMethod(std::string_view method);

// True for a POST of one of those methods under /datasnap/rest/TServerMethods1/.
bool IsSlowApiRequest(const HttpRequest& request);
