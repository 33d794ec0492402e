/*
 * Turns a MailMessage into the text an SMTP relay carries: header lines ending in CRLF, a subject
 * whose control characters are blanked and which is RFC 2047 encoded when needed, and a body with
 * CRLF line ends sent as base64 in 76-character lines. Base64 serves both the subject's encoded
 * words and the body, while PlainAscii and CharLength decide whether the subject is encoded and
 * where it is split. IsPlainAddress and SplitAddresses check address lists before they reach a
 * header or the SMTP envelope.
 */
#include "server/mail/message.h"

#include <cstdio>

namespace {

// Standard base64 with "=" padding; an empty input gives an empty output.
std::string Base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three bytes: 4 input bytes make 2 groups, so 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each full 3-byte group becomes one 24-bit value and then four 6-bit indexes, e.g. "Man" =
    // 0x4D616E gives 19, 22, 5, 46, which is "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left gives two characters and "=="; two bytes left give three characters and one
    // "=".
    if (i + 1 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1])
                                                                      << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += '=';
    }
    return out;
}

bool PlainAscii(const std::string& text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Only printable ASCII counts as plain, so a tab or any UTF-8 byte of 0x80 and above makes
        // the subject go out encoded.
        if (u < 0x20 || u > 0x7E) {
            return false;
        }
    }
    return true;
}

// The length of the UTF-8 character that starts with `lead`.
std::size_t CharLength(unsigned char lead) {
    // The lead byte alone picks the length: 0xF0 and above is 4, 0xE0 and above is 3, 0xC0 and
    // above is 2, anything lower is 1.
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// A header value of any text: as it is when plain ASCII and short, else as encoded words
// ("=?UTF-8?B?...?=") of whole characters, each short enough for a line of its own, joined by
// folding white space.
std::string EncodedHeader(const std::string& text) {
    // Plain text of up to 900 bytes stays as it is; longer plain text is encoded too, so that it
    // is folded into short words.
    if (PlainAscii(text) && text.size() <= 900) {
        return text;
    }
    // 45 bytes give 60 characters of base64: with the wrapper a word stays under 76.
    constexpr std::size_t kChunk = 45;
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size()) {
            std::size_t len = CharLength(static_cast<unsigned char>(text[end]));
            // The word grows one whole character at a time while it stays within 45 bytes, so a
            // multi-byte letter is never cut between two words; with two-byte letters a word takes
            // 22 of them (44 bytes), because a 23rd would make 46.
            if (end + len - pos > kChunk) {
                break;
            }
            end += len;
        }
        // Takes at least one byte, so the outer loop always moves on and ends.
        if (end == pos) {
            end = std::min(text.size(), pos + 1);
        }
        if (!out.empty()) {
            // CRLF plus a space folds the header onto the next line; the blank between two encoded
            // words is dropped by the reader.
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + Base64(text.substr(pos, end - pos)) + "?=";
        pos = end;
    }
    return out;
}

} // namespace

std::string HeaderSafe(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and DEL become blanks; bytes of 0x80 and above stay, so UTF-8
        // letters pass to the encoding step.
        if (u < 0x20 || u == 0x7F) {
            c = ' ';
        }
    }
    return out;
}

bool IsPlainAddress(const std::string& text) {
    auto at = text.find('@');
    // Rejects an empty text, more than 254 bytes, no "@", "@" first or last, or a second "@".
    if (text.empty() || text.size() > 254 || at == std::string::npos || at == 0 || at + 1 == text.size() ||
        text.find('@', at + 1) != std::string::npos) {
        return false;
    }
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Any byte up to the space or from DEL up fails, so an address with non-ASCII letters is
        // not plain.
        if (u <= 0x20 || u >= 0x7F || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '\\' ||
            c == '(' || c == ')') {
            return false;
        }
    }
    return true;
}

bool SplitAddresses(const std::string& text, std::vector<std::string>& out) {
    out.clear();
    std::size_t pos = 0;
    // The "<=" lets the part after the last comma be read as well; blank parts are skipped, so
    // "a@x, ,b@y" gives two addresses and an empty text gives an empty list with true.
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        std::string part = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        auto first = part.find_first_not_of(" \t");
        auto last = part.find_last_not_of(" \t");
        // Trims spaces and tabs at both ends; a part of only blanks becomes empty.
        part = first == std::string::npos ? std::string() : part.substr(first, last - first + 1);
        if (!part.empty()) {
            // One bad part fails the whole list; `out` then holds only the addresses before it.
            if (!IsPlainAddress(part)) {
                return false;
            }
            out.push_back(part);
        }
        if (comma == std::string::npos) {
            break;
        }
        pos = comma + 1;
    }
    return true;
}

std::string FormatMail(const MailMessage& message, std::time_t date) {
    char when[64];
    std::tm tm{};
    // The time is broken down in UTC, which is why the zone is written as a fixed +0000.
    gmtime_r(&date, &tm);
    std::strftime(when, sizeof when, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    std::string to;
    for (const std::string& address : message.to) {
        // Recipients are joined with ", " in the order given.
        to += (to.empty() ? "" : ", ") + address;
    }
    std::string out;
    out += "Date: " + std::string(when) + "\r\n";
    out += "From: " + message.from + "\r\n";
    out += "To: " + to + "\r\n";
    if (!message.replyTo.empty()) {
        out += "Reply-To: " + message.replyTo + "\r\n";
    }
    if (!message.messageId.empty()) {
        out += "Message-ID: <" + HeaderSafe(message.messageId) + ">\r\n";
    }
    out += "Subject: " + EncodedHeader(HeaderSafe(message.subject)) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "\r\n";
    // The body with CRLF line ends, in base64 lines of 76 characters.
    std::string body;
    for (std::size_t i = 0; i < message.body.size(); ++i) {
        char c = message.body[i];
        // A lone LF gets a CR in front and an existing CRLF is kept, so "a\r\nb\nc" becomes
        // "a\r\nb\r\nc".
        if (c == '\n' && (i == 0 || message.body[i - 1] != '\r')) {
            body += '\r';
        }
        body += c;
    }
    std::string encoded = Base64(body);
    // The last line may be shorter than 76; an empty body gives no body lines at all.
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        out += encoded.substr(i, 76) + "\r\n";
    }
    return out;
}
