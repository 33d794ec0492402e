#pragma once

// The feed out on the API port, for the ERP's connector:
//   GET  /exchange/v1/feed?limit=N   the oldest entries not yet acknowledged (default 100)
//   POST /exchange/v1/feed/ack       {"ids":[...]} acknowledges entries by number
// Both need an integration key ("Authorization: Bearer KEY"); without a valid one: 401.

#include "server/http/router.h"
#include "server/store/store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest acknowledgement body: 10,000 numbers of up to 19 digits with their commas.
inline constexpr std::size_t kFeedAckBodyLimit = 256 * 1024;

void AddFeedRoutes(Router& router, std::shared_ptr<Store> store);

// The acknowledgement body's entry numbers; nothing when it is not {"ids":[n, ...]} with 1 to
// kFeedReadLimit positive whole numbers, `why` then says what is wrong.
std::optional<std::vector<std::int64_t>> ParseFeedAck(std::string_view body, std::string& why);
