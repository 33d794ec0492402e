#pragma once

// The credentials of a call in its HTTP headers, the same on both sides of the wire. The login's
// BuyukGetir carries the typed user name and password as "Authorization: Basic ..."; its answer
// hands out a session token in the header below, and every later call carries that token as
// "Authorization: Bearer <token>".

#include <optional>
#include <string>
#include <string_view>

// The answer header of a successful login that holds the new session token.
inline constexpr std::string_view kSessionHeader = "X-Zubra-Session";

struct BasicCredentials {
    std::string user;
    std::string password;
};

// "Basic " + base64 of "user:password" (UTF-8).
std::string BasicAuthorization(std::string_view user, std::string_view password);
// The user name and password of a Basic header; nothing for another scheme or a malformed one.
// The user name ends at the first ':', so the password may hold ':' itself.
std::optional<BasicCredentials> ParseBasicAuthorization(std::string_view header);

// "Bearer " + token.
std::string BearerAuthorization(std::string_view token);
// The token of a Bearer header; empty for another scheme.
std::string ParseBearerAuthorization(std::string_view header);
