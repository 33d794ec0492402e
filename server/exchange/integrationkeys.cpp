/*
 * Creates, revokes, lists and checks the integration keys that open the exchange addresses. Only a
 * SHA-256 hash of each key is stored, so the key text is returned once, at creation. A row with an
 * empty revoked_at is an active key. Revoking sets that time, and a new key under a revoked name
 * replaces that row. IntegrationKeyName reads the Bearer key from a request, and
 * IntegrationKeyNameOf maps it to the key's name.
 */
#include "server/exchange/integrationkeys.h"

#include "common/dates.h"
#include "common/error.h"
#include "server/store/passwords.h"
#include "server/store/query.h"

#include <boost/beast/http/field.hpp>

namespace {

// A key is this prefix and 32 random bytes in hexadecimal: 256 bits, so a plain hash keeps it
// (no guessing to slow down), and the prefix tells an operator what the text is.
constexpr const char* kKeyPrefix = "zbx_";

} // namespace

std::string AddIntegrationKey(Store& store, const std::string& name) {
    if (name.empty() || name.size() > 100 || name.find_first_of(" \t\r\n") != std::string::npos) {
        throw Error("an integration key's name is one word of at most 100 characters");
    }
    const std::string key = kKeyPrefix + RandomHex(32);
    bool inUse = false;
    store.Write([&](soci::session& sql) {
        // The default "none" marks a name with no row. An empty revoked_at means an active key,
        // which blocks a new one under that name.
        std::string revoked = QueryText(sql, "SELECT revoked_at FROM integration_keys WHERE name = :n",
                                        Params().Add("n", name), "none");
        if (revoked.empty()) {
            inUse = true;
            return;
        }
        // A revoked row under this name is deleted first, so the new key can take the name.
        if (revoked != "none") {
            Execute(sql, "DELETE FROM integration_keys WHERE name = :n", Params().Add("n", name));
        }
        Execute(sql, "INSERT INTO integration_keys (name, key_hash, created_at) VALUES (:n, :h, :at)",
                Params().Add("n", name).Add("h", Sha256Hex(key)).Add("at", LocalDateTimeText()));
    });
    // Thrown after Write returns, since the lambda only returned without writing.
    if (inUse) {
        throw Error("the integration key " + name + " is in use; revoke it first");
    }
    return key;
}

bool RevokeIntegrationKey(Store& store, const std::string& name) {
    long long n = 0;
    store.Write([&](soci::session& sql) {
        // Only an active key is touched, so revoking an unknown or already revoked name returns
        // false.
        n = Execute(sql, "UPDATE integration_keys SET revoked_at = :at WHERE name = :n AND revoked_at = ''",
                    Params().Add("at", LocalDateTimeText()).Add("n", name));
    });
    return n > 0;
}

std::vector<IntegrationKeyInfo> ListIntegrationKeys(Store& store) {
    Store::Lease lease = store.Acquire();
    // Newest keys first, by id; revoked keys stay in the list with their revoke time.
    auto p = QueryPacket(
        lease.Session(), "SELECT name, created_at, revoked_at FROM integration_keys ORDER BY id DESC",
        Params(),
        {{"name", FieldType::String}, {"created", FieldType::String}, {"revoked", FieldType::String}});
    std::vector<IntegrationKeyInfo> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        out.push_back({p->AsString(r, 0), p->AsString(r, 1), p->AsString(r, 2)});
    }
    return out;
}

std::optional<std::string> IntegrationKeyNameOf(Store& store, const std::string& key) {
    // Texts without the prefix, or longer than 200 characters, are turned away without a query.
    if (key.rfind(kKeyPrefix, 0) != 0 || key.size() > 200) {
        return std::nullopt;
    }
    Store::Lease lease = store.Acquire();
    std::string name = QueryText(lease.Session(),
                                 "SELECT name FROM integration_keys WHERE key_hash = :h AND revoked_at = ''",
                                 Params().Add("h", Sha256Hex(key)));
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

std::optional<std::string> IntegrationKeyName(Store& store, const HttpRequest& request) {
    auto header = request[boost::beast::http::field::authorization];
    std::string text(header.data(), header.size());
    if (text.size() < 7) {
        return std::nullopt;
    }
    // The scheme is compared without regard to case, so "Bearer ", "bearer " and "BEARER " all
    // pass.
    std::string scheme = text.substr(0, 7);
    for (char& c : scheme) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (scheme != "bearer ") {
        return std::nullopt;
    }
    std::string key = text.substr(7);
    // Trailing spaces and tabs, and leading spaces, are dropped before the lookup; an empty key
    // then fails the prefix check.
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
        key.pop_back();
    }
    while (!key.empty() && key.front() == ' ') {
        key.erase(0, 1);
    }
    return IntegrationKeyNameOf(store, key);
}
