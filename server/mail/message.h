#pragma once

#include <ctime>
#include <string>
#include <vector>

// One mail as it goes out: the addresses, the subject and a plain-text body, all UTF-8.
struct MailMessage {
    std::string from;
    std::vector<std::string> to;
    std::string replyTo; // empty: no Reply-To header
    std::string subject;
    std::string body;
    std::string messageId; // without the angle brackets; empty: none
};

// The message in the form SMTP carries (RFC 5322): CRLF line ends, the subject as an RFC 2047
// encoded word when it holds anything but plain ASCII, the body in UTF-8 as base64 so that
// every relay passes Turkish letters unchanged. `date` is the Date header's time.
std::string FormatMail(const MailMessage& message, std::time_t date);

// Whether `text` can stand as one address in a header and the SMTP envelope: ASCII, one "@", no
// blanks, controls, angle brackets, commas, quotes or semicolons (what could start another
// header or another recipient).
bool IsPlainAddress(const std::string& text);

// A comma-separated list of addresses as a list; false when any of them is not plain.
bool SplitAddresses(const std::string& text, std::vector<std::string>& out);

// `text` with control characters (CR and LF included) turned into blanks: safe inside a header.
std::string HeaderSafe(const std::string& text);
