/*
 * Keeps the card link signing key in the settings table and signs link values with it. CardLinkKey
 * reads the key, or stores a new one first. SignCardLink takes an HMAC over the link's values
 * joined by line breaks. CardLinkSigned recomputes that signature and compares it with the one
 * given.
 */
#include "server/store/cardlinks.h"

#include "server/store/passwords.h"
#include "server/store/query.h"

#include <sodium.h>

namespace {

constexpr const char* kKeySetting = "card_link_key";

} // namespace

std::string ExistingCardLinkKey(soci::session& sql) {
    return QueryText(sql, "SELECT value FROM settings WHERE name = :n", Params().Add("n", kKeySetting));
}

std::string CardLinkKey(soci::session& sql) {
    std::string key = ExistingCardLinkKey(sql);
    // An empty text means no key is stored yet. The insert is followed by a second read, so the
    // key returned is always the stored one.
    if (key.empty()) {
        // Two instances making it at once keep the one stored first.
        Execute(sql, "INSERT INTO settings (name, value) VALUES (:n, :v) ON CONFLICT (name) DO NOTHING",
                Params().Add("n", kKeySetting).Add("v", RandomHex(32)));
        key = ExistingCardLinkKey(sql);
    }
    return key;
}

std::string SignCardLink(const std::string& key, const CardLink& link) {
    // One value a line: none of them holds a line break the page would accept.
    std::string text =
        link.carino + "\n" + link.firmasi + "\n" + link.bakiye + "\n" + std::to_string(link.expires);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // The buffer holds two hex characters a byte plus the terminating zero that sodium_bin2hex
    // writes.
    char hex[2 * sizeof mac + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

bool CardLinkSigned(const std::string& key, const CardLink& link, std::string_view signature) {
    std::string expected = SignCardLink(key, link);
    // An empty key never verifies. The length test comes first because sodium_memcmp compares
    // exactly the length it is given.
    return !key.empty() && signature.size() == expected.size() &&
           sodium_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}
