#pragma once

// The exchange's addresses on the API port, under /exchange/v1/, for an ERP connector that
// cannot reach the server's shell. Every one of them needs an integration key (Authorization:
// Bearer KEY); without one, with a revoked one or with a dealer's or representative's session
// token the answer is 401 and nothing changes.
//
//   POST /exchange/v1/import/KIND[?skip_bad=1][&full=1]   body: the CSV file (text/csv), or for
//        pictures a zip file (application/zip); answers the import's report as JSON: 200 when
//        it was applied, 422 when bad lines refused it, 400 when the file could not be read
//   GET  /exchange/v1/status                              the exchange at a glance (JSON)

#include "server/http/router.h"
#include "server/store/store.h"

#include <functional>
#include <memory>
#include <string>

// A handler of an exchange address; `keyName` is the name of the integration key the request
// carries (checked before the handler runs).
using ExchangeHandler = std::function<HttpResponse(const HttpRequest& request, const std::string& keyName)>;

// Adds the exchange's routes to the API port's router. Further exchange addresses (the feed)
// are added with AddExchangeRoute beside them.
void AddExchangeRoutes(Router& router, std::shared_ptr<Store> store);
// Adds one exchange address (exact path under /exchange/v1/) behind the key check.
void AddExchangeRoute(Router& router, std::shared_ptr<Store> store, std::string path,
                      ExchangeHandler handler);

// True for requests under /exchange/: they may run long (an import) and are answered on the
// worker pool.
bool IsExchangeRequest(const HttpRequest& request);
