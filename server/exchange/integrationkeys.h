#pragma once

// Integration keys: what an ERP connector shows to the exchange addresses (Authorization:
// Bearer KEY). A key is random, shown once when made and kept only as its SHA-256; it opens the
// /exchange/ addresses and nothing else (sessions of dealers and representatives are another
// table, and a key is never one of them).

#include "server/http/httptypes.h"
#include "server/store/store.h"

#include <optional>
#include <string>
#include <vector>

// Makes a key named `name` and answers it; throws Error when a key of that name is in use.
std::string AddIntegrationKey(Store& store, const std::string& name);
// Ends the key named `name`; false when there is no such key in use.
bool RevokeIntegrationKey(Store& store, const std::string& name);
// Every key made: its name, when it was made and when revoked ("" while in use), newest first.
struct IntegrationKeyInfo {
    std::string name, createdAt, revokedAt;
};
std::vector<IntegrationKeyInfo> ListIntegrationKeys(Store& store);
// The name of the key in use that `key` is, if any.
std::optional<std::string> IntegrationKeyNameOf(Store& store, const std::string& key);
// The name of the key the request carries as "Authorization: Bearer KEY", if it is one in use.
std::optional<std::string> IntegrationKeyName(Store& store, const HttpRequest& request);
