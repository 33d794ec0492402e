#pragma once

// Users' passwords are kept only as salted, slow hashes: libsodium's crypto_pwhash_str
// (Argon2id), whose text holds the algorithm, its cost, the salt and the hash
// ("$argon2id$v=19$m=19456,t=2,p=1$..."), so a hash keeps verifying when the cost changes.
//
// Cost: 19 MiB of memory and 2 passes, the smallest setting OWASP recommends for Argon2id. One
// hash takes about 50 ms on a small server core, so a login stays quick (and tests that log in
// many times stay fast) while guessing a stolen hash costs an attacker the same 19 MiB and
// 50 ms per try. libsodium's own "interactive" preset (64 MiB) takes about four times as long.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr unsigned long long kPasswordOpsLimit = 2;
inline constexpr std::size_t kPasswordMemLimit = 19u * 1024 * 1024;

// A new hash of the password with a random salt. Throws Error when libsodium fails (out of
// memory).
std::string HashPassword(std::string_view password);
// True when the password matches the hash; false for a wrong password and for a text that is
// no hash at all (an empty one included).
bool VerifyPassword(const std::string& hash, std::string_view password);
// True when the text is a hash this server writes (and no password kept in clear).
bool LooksLikePasswordHash(std::string_view text);

// `bytes` random bytes from the system's generator, as lower-case hexadecimal text.
std::string RandomHex(std::size_t bytes);
// SHA-256 of the text, as lower-case hexadecimal text.
std::string Sha256Hex(std::string_view text);
