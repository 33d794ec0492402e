/*
 * Converts bytes to and from hexadecimal and base64 text, and percent-encodes text for URL values.
 * Every hex output shares the same upper-case digit table. HexValue is the single digit reader,
 * used both by the URL encoder's escape check and by the hex decoder. The decoders throw
 * ConvertError on characters outside their alphabet. The encoders accept any bytes, and empty
 * input gives empty output.
 */
#include "common/codec.h"

#include "common/error.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

} // namespace

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string UrlKodla(std::string_view text) {
    std::string out;
    // In the worst case every byte becomes three characters.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // An existing escape such as "%2F" is copied whole and its two digits are skipped, so
        // encoded text is not encoded twice; a "%" without two hex digits falls into the printable
        // range and is copied as it is.
        if (byte == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.append(text.substr(i, 3));
            i += 2;
        } else if (byte >= 0x21 && byte <= 0x7E) {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    }
    return out;
}

std::string HexCoz(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2 + 1);
    // The loop steps two characters at a time; an odd length leaves one last digit that becomes a
    // byte of its own value, so "ABC" gives the bytes 0xAB and 0x0C.
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexValue(hex[i]);
        if (high < 0) {
            throw ConvertError("'" + std::string(hex.substr(i, 2)) + "' is not a valid hexadecimal value");
        }
        if (i + 1 == hex.size()) {
            out += static_cast<char>(high);
            break;
        }
        int low = HexValue(hex[i + 1]);
        if (low < 0) {
            throw ConvertError("'" + std::string(hex.substr(i, 2)) + "' is not a valid hexadecimal value");
        }
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

std::string HexKodla(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    return out;
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    // The length rounds the input up to whole three-byte groups: four bytes need eight characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each full group of three bytes is packed into 24 bits and read out as four 6-bit alphabet
    // indices.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                          static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "=": the byte
    // 'M' becomes "TQ==".
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) {
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    // The table is built once; it maps each alphabet character to its index 0..63 and every other
    // byte to -1.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i) {
            t[static_cast<unsigned char>(kBase64[i])] = i;
        }
        return t;
    }();
    // Only whole four-character blocks are accepted, so text with missing padding or embedded line
    // breaks throws.
    if (text.size() % 4 != 0) {
        throw ConvertError("malformed base64 text");
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + static_cast<size_t>(k)];
            // "=" counts as padding only in the third or fourth place of the last block; a data
            // character after padding is refused, so "TQ=A" throws.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else {
                v[k] = table[static_cast<unsigned char>(c)];
                if (v[k] < 0 || pad > 0) {
                    throw ConvertError("malformed base64 text");
                }
            }
        }
        std::uint32_t n = (static_cast<std::uint32_t>(v[0]) << 18) |
                          (static_cast<std::uint32_t>(v[1]) << 12) | (static_cast<std::uint32_t>(v[2]) << 6) |
                          static_cast<std::uint32_t>(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        // One padding character drops the block's last byte and two drop the last two, so "TQ=="
        // yields only 'M'.
        if (pad < 2) {
            out += static_cast<char>((n >> 8) & 0xFF);
        }
        if (pad < 1) {
            out += static_cast<char>(n & 0xFF);
        }
    }
    return out;
}
