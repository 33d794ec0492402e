/*
 * Builds the exchange status as named sections, each with a JSON value and text lines. The imports
 * and feed sections are always built first, from the import_runs table and the feed backlog.
 * Sections added at start-up through AddExchangeStatusSection follow, in the order they were
 * added. ExchangeStatusJson turns the list into one object keyed by section name, so two sections
 * with the same name leave only the later value.
 */
#include "server/exchange/exchangestatus.h"

#include "common/dates.h"
#include "server/exchange/importroad.h"
#include "server/services/feed.h"
#include "server/store/query.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Guards the list of added section makers; ExchangeStatus holds it only long enough to copy the
// list.
std::mutex gSectionsMutex;

std::vector<StatusSectionMaker>& Sections() {
    // A function-local static, so the list exists before any start-up caller adds to it, whatever
    // the order in which files are initialised.
    static std::vector<StatusSectionMaker> sections;
    return sections;
}

// The last import of every kind: when, rows, bad lines, who, and how it ended.
StatusSection ImportsSection(Store& store) {
    StatusSection section{"imports", nlohmann::json::array(), ""};
    Store::Lease lease = store.Acquire();
    // The correlated subquery keeps, for each kind, only the run with the highest id, so at most
    // one row per kind comes back.
    auto runs =
        QueryPacket(lease.Session(),
                    "SELECT r.kind, r.finished_at, r.rows_read, r.added, r.changed, r.retired, r.bad_lines, "
                    "r.who, r.outcome, r.full_file FROM import_runs r WHERE r.id = (SELECT MAX(x.id) FROM "
                    "import_runs x WHERE x.kind = r.kind)",
                    Params(),
                    {{"kind", FieldType::String},
                     {"at", FieldType::String},
                     {"rows", FieldType::LargeInt},
                     {"added", FieldType::LargeInt},
                     {"changed", FieldType::LargeInt},
                     {"retired", FieldType::LargeInt},
                     {"bad", FieldType::LargeInt},
                     {"who", FieldType::String},
                     {"outcome", FieldType::String},
                     {"full", FieldType::LargeInt}});
    char line[256];
    std::snprintf(line, sizeof line, "%-14s %-19s %9s %9s %-9s %s\n", "kind", "last import", "rows", "bad",
                  "outcome", "who");
    section.text += line;
    // Walks the known kinds rather than the rows. The section therefore lists every kind in
    // ImportKinds' order, including kinds never imported, and leaves out any kind stored in
    // import_runs that ImportKinds does not name.
    for (const std::string& kind : ImportKinds()) {
        nlohmann::json entry = {{"kind", kind}, {"last_import", nullptr}};
        std::string textLine;
        for (std::size_t r = 0; r < runs->RowCount(); ++r) {
            if (runs->AsString(r, 0) != kind) {
                continue;
            }
            entry["last_import"] = {{"at", runs->AsString(r, 1)},    {"rows_read", runs->AsInt(r, 2)},
                                    {"added", runs->AsInt(r, 3)},    {"changed", runs->AsInt(r, 4)},
                                    {"retired", runs->AsInt(r, 5)},  {"bad_lines", runs->AsInt(r, 6)},
                                    {"who", runs->AsString(r, 7)},   {"outcome", runs->AsString(r, 8)},
                                    {"full", runs->AsInt(r, 9) != 0}};
            std::snprintf(line, sizeof line, "%-14s %-19s %9lld %9lld %-9s %s\n", kind.c_str(),
                          runs->AsString(r, 1).c_str(), static_cast<long long>(runs->AsInt(r, 2)),
                          static_cast<long long>(runs->AsInt(r, 6)), runs->AsString(r, 8).c_str(),
                          runs->AsString(r, 7).c_str());
            textLine = line;
        }
        // No row for this kind: the text says "never" and the JSON keeps last_import as null.
        if (textLine.empty()) {
            std::snprintf(line, sizeof line, "%-14s %-19s\n", kind.c_str(), "never");
            textLine = line;
        }
        section.text += textLine;
        section.json.push_back(std::move(entry));
    }
    return section;
}

// What the ERP has not yet acknowledged of the feed out: how many entries, and since when.
StatusSection FeedSection(Store& store) {
    FeedBacklog backlog = ReadFeedBacklog(store);
    StatusSection section{"feed", {{"unacknowledged", backlog.count}, {"oldest_at", nullptr}}, ""};
    if (backlog.count > 0) {
        section.json["oldest_at"] = backlog.oldestAt;
        // The age in whole seconds, from the two local times as day numbers.
        double oldest = 0, now = 0;
        long long age = 0;
        // Both times are day numbers, so the difference times 86400 is seconds: an oldest entry at
        // noon read at 18:00 the same day gives 0.25 × 86400 = 21600. A negative difference (the
        // clock set back) is clamped to 0, and an unparsable time leaves the age at 0.
        if (ParseDateTimeText(backlog.oldestAt, oldest) && ParseDateTimeText(LocalDateTimeText(), now)) {
            age = std::max(0LL, std::llround((now - oldest) * 86400));
        }
        section.json["oldest_age_seconds"] = age;
        section.text = "feed: " + std::to_string(backlog.count) +
                       " entries not acknowledged, the oldest from " + backlog.oldestAt + " (" +
                       std::to_string(age) + " s ago)\n";
    } else {
        section.text = "feed: every entry acknowledged\n";
    }
    return section;
}

} // namespace

void AddExchangeStatusSection(StatusSectionMaker maker) {
    std::lock_guard<std::mutex> lock(gSectionsMutex);
    Sections().push_back(std::move(maker));
}

std::vector<StatusSection> ExchangeStatus(Store& store) {
    std::vector<StatusSection> out{ImportsSection(store), FeedSection(store)};
    std::vector<StatusSectionMaker> makers;
    {
        std::lock_guard<std::mutex> lock(gSectionsMutex);
        // Copied under the lock and called after it, so a slow maker does not hold up
        // AddExchangeStatusSection.
        makers = Sections();
    }
    for (const auto& make : makers) {
        out.push_back(make(store));
    }
    return out;
}

std::string ExchangeStatusJson(Store& store) {
    nlohmann::json out = nlohmann::json::object();
    for (StatusSection& s : ExchangeStatus(store)) {
        out[s.name] = std::move(s.json);
    }
    // error_handler_t::replace puts the replacement character in place of invalid UTF-8 in stored
    // text instead of letting dump throw.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
