/*
 * Wraps libsodium for the store: Argon2id password hashes in libsodium's self-describing string
 * form, verification, random hexadecimal tokens and SHA-256 hex digests. Every public function
 * calls EnsureSodium first. EnsureSodium runs sodium_init once, through a function-local static,
 * and throws Error if that one call failed. VerifyPassword turns any text without an Argon2 prefix
 * into a plain mismatch before libsodium ever parses it.
 */
#include "server/store/passwords.h"

#include "common/error.h"

#include <sodium.h>

#include <vector>

namespace {

// libsodium must be initialised once before use; sodium_init is safe to call from several
// threads and again after success.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw Error("libsodium cannot be initialised");
    }
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex writes two digits per byte plus a terminating NUL, so the buffer is one
    // longer than the text and pop_back drops the NUL; for 32 bytes, 65 are written and 64
    // returned.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

} // namespace

std::string HashPassword(std::string_view password) {
    EnsureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kPasswordOpsLimit, kPasswordMemLimit) != 0) {
        throw Error("the password cannot be hashed (out of memory)");
    }
    return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    EnsureSodium();
    if (!LooksLikePasswordHash(hash)) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool LooksLikePasswordHash(std::string_view text) {
    return text.starts_with("$argon2id$") || text.starts_with("$argon2i$");
}

std::string RandomHex(std::size_t bytes) {
    EnsureSodium();
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), buf.size());
    return Hex(buf.data(), buf.size());
}

std::string Sha256Hex(std::string_view text) {
    EnsureSodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return Hex(digest, sizeof digest);
}
