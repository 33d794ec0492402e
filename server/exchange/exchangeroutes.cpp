/*
 * Serves the ERP's exchange addresses under /exchange/: file imports, a status query, and a 404
 * for any other address. Every route resolves the integration key with IntegrationKeyName before
 * anything else and answers 401 without one. An import takes its kind from the path after the
 * import prefix, checks the method, the kind and the media type in that order, and hands the body
 * to RunImport for CSV or RunPictureImport for a zip. The resulting ImportReport becomes a JSON
 * answer whose status follows from `applied` and `failure`.
 */
#include "server/exchange/exchangeroutes.h"

#include "common/utf8.h"
#include "server/exchange/exchangestatus.h"
#include "server/exchange/importroad.h"
#include "server/exchange/integrationkeys.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace http = boost::beast::http;

namespace {

constexpr std::string_view kImportPrefix = "/exchange/v1/import/";

HttpResponse Unauthorized() {
    auto response =
        ErrorResponse(HttpStatus::unauthorized, "an integration key is needed (Authorization: Bearer KEY)");
    response.set(http::field::www_authenticate, "Bearer realm=\"zubra-exchange\"");
    return response;
}

// The value of a query parameter ("" when missing).
std::string QueryValue(std::string_view target, std::string_view name) {
    // The first parameter with the name wins, with no percent-decoding. A name with no '=' counts
    // as "1", so "?skip_bad" turns that option on.
    auto q = target.find('?');
    if (q == std::string_view::npos) {
        return {};
    }
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        auto eq = pair.find('=');
        if (pair.substr(0, eq) == name) {
            return eq == std::string_view::npos ? std::string("1") : std::string(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return {};
}

// Drops parameters after ';', lowers the text and cuts trailing blanks: "Text/CSV; charset=utf-8"
// gives "text/csv".
std::string MediaType(const HttpRequest& request) {
    std::string type(request[http::field::content_type]);
    type = type.substr(0, type.find(';'));
    for (char& c : type) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    while (!type.empty() && type.back() == ' ') {
        type.pop_back();
    }
    return type;
}

HttpResponse Import(Store& store, const HttpRequest& request, const std::string& keyName) {
    if (request.method() != http::verb::post) {
        auto response = ErrorResponse(HttpStatus::method_not_allowed, "Use POST to import a file");
        response.set(http::field::allow, "POST");
        return response;
    }
    // The kind is whatever follows the import prefix, e.g. ".../import/stock" gives "stock".
    std::string kind(TargetPath(request.target()).substr(kImportPrefix.size()));
    if (!IsImportKind(kind)) {
        // The client's kind is cut to 40 bytes and passed through SanitizeUtf8 before it is echoed
        // back.
        return ErrorResponse(HttpStatus::not_found,
                             "no kind of data \"" + SanitizeUtf8(kind.substr(0, 40)) + "\"");
    }
    ImportOptions options;
    options.who = keyName;
    // Only the exact value "1" turns an option on; "true" leaves it off.
    options.skipBad = QueryValue(request.target(), "skip_bad") == "1";
    options.full = QueryValue(request.target(), "full") == "1";
    options.totalBytes = request.body().size();
    const std::string type = MediaType(request);
    ImportReport report;
    if (kind == "pictures") {
        if (type != "application/zip") {
            return ErrorResponse(HttpStatus::unsupported_media_type,
                                 "pictures come as a zip file (application/zip)");
        }
        // libzip reads a file: the body goes to a private temporary one for the import.
        char path[] = "/tmp/zubra-pictures-XXXXXX";
        // mkstemp fills in the XXXXXX and creates the file, returning its descriptor.
        int fd = ::mkstemp(path);
        if (fd < 0) {
            return ErrorResponse(HttpStatus::internal_server_error, "no room for the pictures");
        }
        const std::string& body = request.body();
        // A single write call; a short write counts as a failure.
        bool written = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
        ::close(fd);
        if (written) {
            report = RunPictureImport(store, path, options);
        }
        ::unlink(path);
        if (!written) {
            return ErrorResponse(HttpStatus::internal_server_error, "no room for the pictures");
        }
    } else {
        if (type != "text/csv") {
            return ErrorResponse(HttpStatus::unsupported_media_type, "the file comes as text/csv");
        }
        if (kind == "users") {
            // New users' initial passwords go to a file only the operator reads, on the server.
            options.passwordsFile.clear();
        }
        // The body is copied into the stream that RunImport reads.
        std::istringstream in(std::string(request.body()));
        report = RunImport(store, kind, in, options);
    }
    // An applied report gives 200, an unapplied one with no failure text gives 422, and one with
    // failure text gives 400.
    HttpStatus status = report.applied           ? HttpStatus::ok
                        : report.failure.empty() ? HttpStatus::unprocessable_entity
                                                 : HttpStatus::bad_request;
    return JsonResponse(status, ImportReportJson(report));
}

} // namespace

void AddExchangeRoute(Router& router, std::shared_ptr<Store> store, std::string path,
                      ExchangeHandler handler) {
    // The lambda holds its own shared_ptr, so the store lives as long as the route does.
    router.AddExact(std::move(path), [store, handler](const HttpRequest& request) {
        auto key = IntegrationKeyName(*store, request);
        if (!key) {
            return Unauthorized();
        }
        return handler(request, *key);
    });
}

void AddExchangeRoutes(Router& router, std::shared_ptr<Store> store) {
    // Any path under the import prefix lands here, and Import itself rejects unknown kinds with a
    // 404.
    router.AddPrefix(std::string(kImportPrefix), [store](const HttpRequest& request) {
        auto key = IntegrationKeyName(*store, request);
        if (!key) {
            return Unauthorized();
        }
        return Import(*store, request, *key);
    });
    AddExchangeRoute(
        router, store, "/exchange/v1/status", [store](const HttpRequest& request, const std::string&) {
            if (request.method() != http::verb::get) {
                auto response = ErrorResponse(HttpStatus::method_not_allowed, "Use GET for the status");
                response.set(http::field::allow, "GET");
                return response;
            }
            return JsonResponse(HttpStatus::ok, ExchangeStatusJson(*store));
        });
    // Any other exchange address: the key first, so that nobody learns which addresses exist.
    router.AddPrefix("/exchange/", [store](const HttpRequest& request) {
        if (!IntegrationKeyName(*store, request)) {
            return Unauthorized();
        }
        return ErrorResponse(HttpStatus::not_found, "no such exchange address");
    });
}

// Checks only the path, not the method or the key.
bool IsExchangeRequest(const HttpRequest& request) {
    return TargetPath(request.target()).starts_with("/exchange/");
}
