#pragma once

// Signed links to the card payment page. The API hands a dealer's client, for his own session and
// account, the expiry and signature of the page's address values; the web host takes a payment
// only for an address whose signature matches and whose time has not run out. The key lives in
// the database, so every instance behind a load balancer signs and checks alike.

#include <soci/soci.h>

#include <cstdint>
#include <string>
#include <string_view>

// How long a signed link opens the page and takes a payment.
inline constexpr std::int64_t kCardLinkSeconds = 15 * 60;

// The values a link signs: the account number, the account name and the balance text as the
// address carries them, and the expiry (seconds since 1970).
struct CardLink {
    std::string carino;
    std::string firmasi;
    std::string bakiye;
    std::int64_t expires = 0;
};

// The signing key, made (32 random bytes) the first time it is needed. Call it in a write
// transaction.
std::string CardLinkKey(soci::session& sql);
// The key when one has been made; empty otherwise (no link was ever signed).
std::string ExistingCardLinkKey(soci::session& sql);

// HMAC-SHA-256 of the link's values under the key, as 64 hexadecimal characters.
std::string SignCardLink(const std::string& key, const CardLink& link);
// True when `signature` is the link's, compared in constant time.
bool CardLinkSigned(const std::string& key, const CardLink& link, std::string_view signature);
