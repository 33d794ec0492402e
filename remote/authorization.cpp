/*
 * Builds and reads the values of the HTTP Authorization header: a Basic value from a user name and
 * password through base64, and a Bearer value from a session token. Both readers go through
 * AfterScheme, which matches the scheme name without regard to case, needs a space right after it
 * and trims blanks around the rest.
 */
#include "remote/authorization.h"

#include "common/codec.h"
#include "common/error.h"

namespace {

// The rest of the header after its scheme name (compared without regard to case, as HTTP
// does) and the blanks after it; nothing for another scheme.
std::optional<std::string_view> AfterScheme(std::string_view header, std::string_view scheme) {
    // The header must be longer than the scheme name and have a space just after it, so "Basic"
    // alone or "Basicx" is refused before the names are compared, and the index stays in range.
    if (header.size() <= scheme.size() || header[scheme.size()] != ' ') {
        return std::nullopt;
    }
    for (size_t i = 0; i < scheme.size(); ++i) {
        char a = header[i], b = scheme[i];
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) {
            return std::nullopt;
        }
    }
    std::string_view rest = header.substr(scheme.size());
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && rest.back() == ' ') {
        rest.remove_suffix(1);
    }
    return rest;
}

} // namespace

std::string BasicAuthorization(std::string_view user, std::string_view password) {
    std::string pair(user);
    pair += ':';
    pair += password;
    return "Basic " + Base64Encode(pair);
}

std::optional<BasicCredentials> ParseBasicAuthorization(std::string_view header) {
    auto encoded = AfterScheme(header, "Basic");
    // A header of only the scheme and blanks, such as "Basic   ", trims to an empty value and
    // counts as malformed.
    if (!encoded || encoded->empty()) {
        return std::nullopt;
    }
    std::string pair;
    try {
        // A value that the codec cannot decode throws ConvertError, which becomes nothing here
        // instead of reaching the caller.
        pair = Base64Decode(*encoded);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
    size_t colon = pair.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return BasicCredentials{pair.substr(0, colon), pair.substr(colon + 1)};
}

std::string BearerAuthorization(std::string_view token) {
    return "Bearer " + std::string(token);
}

std::string ParseBearerAuthorization(std::string_view header) {
    auto token = AfterScheme(header, "Bearer");
    // Another scheme and a bare "Bearer " both give an empty string, so a caller cannot tell the
    // two apart.
    return token ? std::string(*token) : std::string();
}
