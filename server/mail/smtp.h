#pragma once

#include "server/mail/message.h"

#include <string>

// Where mail goes: an SMTP server as "smtp://host:587" (STARTTLS: required when a user logs
// in, so that the password never crosses the network in clear; used when offered otherwise) or
// "smtps://host:465" (TLS from the start).
struct SmtpSettings {
    std::string url;
    std::string user;
    std::string password;
    int timeoutSeconds = 30;
};

// Sends one message through libcurl's SMTP. Returns an empty text when the server took the
// message, else what went wrong (for the outbox's last error; never holds the password).
std::string SendMail(const SmtpSettings& smtp, const MailMessage& message);
