#pragma once

// The exchange at a glance: one section per subject (the last import of every kind; others,
// such as the feed out, add their own), as text for `admin exchange-status` and as JSON for
// GET /exchange/v1/status.

#include "server/store/store.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

struct StatusSection {
    std::string name;    // the JSON member ("imports", ...)
    nlohmann::json json; // its value
    std::string text;    // the lines the admin command prints
};

using StatusSectionMaker = std::function<StatusSection(Store&)>;

// Adds a section after the imports' (at start-up, before any status is asked for).
void AddExchangeStatusSection(StatusSectionMaker maker);
// Every section, the imports' first.
std::vector<StatusSection> ExchangeStatus(Store& store);
// {"<name>": <json>, ...}
std::string ExchangeStatusJson(Store& store);
