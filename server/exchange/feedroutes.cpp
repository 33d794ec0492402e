/*
 * Puts the feed out on the API port as two exchange routes. One reads the oldest unacknowledged
 * entries; the other acknowledges entries by number under the calling key's name. Both go through
 * AddExchangeRoute, so the key check has passed before either handler runs. Each handler then
 * checks its method, size and input before touching the store.
 */
#include "server/exchange/feedroutes.h"

#include "common/dates.h"
#include "server/exchange/exchangeroutes.h"
#include "server/services/feed.h"
#include "server/web/webtext.h"

#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include <charconv>

namespace {

namespace http = boost::beast::http;

constexpr int kDefaultFeedLimit = 100;

// A 405 that names the allowed method in the Allow header.
HttpResponse MethodNotAllowed(const char* allowed) {
    HttpResponse response = ErrorResponse(HttpStatus::method_not_allowed, "Method not allowed");
    response.set(http::field::allow, allowed);
    return response;
}

// The "limit" of the query: the default without one, nothing when it is no whole number in range.
std::optional<int> FeedLimit(std::string_view target) {
    auto fields = ParseQuery(TargetQuery(target), false);
    if (!fields) {
        return std::nullopt;
    }
    auto text = FieldValue(*fields, "limit");
    if (!text) {
        return kDefaultFeedLimit;
    }
    int limit = 0;
    // from_chars must consume the whole value, so "50x" or an empty value fails, as do 0 and
    // anything above kFeedReadLimit. A query that cannot be parsed fails too, and the route
    // answers 400.
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), limit);
    if (ec != std::errc{} || end != text->data() + text->size() || limit < 1 || limit > kFeedReadLimit) {
        return std::nullopt;
    }
    return limit;
}

} // namespace

std::optional<std::vector<std::int64_t>> ParseFeedAck(std::string_view body, std::string& why) {
    // Parsed with exceptions off: malformed JSON comes back as a discarded value instead of
    // throwing.
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("ids") || !json["ids"].is_array()) {
        why = "The body must be {\"ids\":[...]}";
        return std::nullopt;
    }
    const auto& ids = json["ids"];
    if (ids.empty() || ids.size() > static_cast<size_t>(kFeedReadLimit)) {
        why = "Between 1 and " + std::to_string(kFeedReadLimit) + " ids are acknowledged at once";
        return std::nullopt;
    }
    std::vector<std::int64_t> out;
    out.reserve(ids.size());
    for (const auto& id : ids) {
        // Any non-integer (1.5, "7", null) or an id below 1 refuses the whole list; nothing is
        // returned in part.
        if (!id.is_number_integer() || id.get<std::int64_t>() < 1) {
            why = "Each id must be a positive whole number";
            return std::nullopt;
        }
        out.push_back(id.get<std::int64_t>());
    }
    return out;
}

void AddFeedRoutes(Router& router, std::shared_ptr<Store> store) {
    AddExchangeRoute(
        router, store, "/exchange/v1/feed", [store](const HttpRequest& request, const std::string&) {
            if (request.method() != http::verb::get) {
                return MethodNotAllowed("GET");
            }
            std::optional<int> limit = FeedLimit(request.target());
            if (!limit) {
                return ErrorResponse(HttpStatus::bad_request, "limit must be a whole number from 1 to " +
                                                                  std::to_string(kFeedReadLimit));
            }
            return JsonResponse(HttpStatus::ok, FeedJson(ReadFeed(*store, *limit)));
        });
    AddExchangeRoute(
        router, store, "/exchange/v1/feed/ack", [store](const HttpRequest& request, const std::string& key) {
            if (request.method() != http::verb::post) {
                return MethodNotAllowed("POST");
            }
            // The size is checked first, so an oversized body gets 413 without being parsed.
            if (request.body().size() > kFeedAckBodyLimit) {
                return ErrorResponse(HttpStatus::payload_too_large, "The acknowledgement is too large");
            }
            std::string why;
            auto ids = ParseFeedAck(request.body(), why);
            if (!ids) {
                return ErrorResponse(HttpStatus::bad_request, why);
            }
            // The key's name goes with the acknowledgement, and the answer carries the count
            // AcknowledgeFeed returns.
            std::int64_t acknowledged = AcknowledgeFeed(*store, *ids, key, LocalDateTimeText());
            return JsonResponse(HttpStatus::ok, nlohmann::json{{"acknowledged", acknowledged}}.dump());
        });
}
