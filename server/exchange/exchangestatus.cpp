#include "server/exchange/exchangestatus.h"

#include "server/exchange/importroad.h"
#include "server/store/query.h"

#include <mutex>

namespace {

std::mutex gSectionsMutex;

std::vector<StatusSectionMaker>& Sections() {
    static std::vector<StatusSectionMaker> sections;
    return sections;
}

// The last import of every kind: when, rows, bad lines, who, and how it ended.
StatusSection ImportsSection(Store& store) {
    StatusSection section{"imports", nlohmann::json::array(), ""};
    Store::Lease lease = store.Acquire();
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
        if (textLine.empty()) {
            std::snprintf(line, sizeof line, "%-14s %-19s\n", kind.c_str(), "never");
            textLine = line;
        }
        section.text += textLine;
        section.json.push_back(std::move(entry));
    }
    return section;
}

} // namespace

void AddExchangeStatusSection(StatusSectionMaker maker) {
    std::lock_guard<std::mutex> lock(gSectionsMutex);
    Sections().push_back(std::move(maker));
}

std::vector<StatusSection> ExchangeStatus(Store& store) {
    std::vector<StatusSection> out{ImportsSection(store)};
    std::vector<StatusSectionMaker> makers;
    {
        std::lock_guard<std::mutex> lock(gSectionsMutex);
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
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
