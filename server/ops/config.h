#pragma once

#include "server/mail/delivery.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The configuration file: /etc/zubra/server.conf unless --config names another. It is TOML,
// one `key = value` a line; every key is a command-line flag of the same name (`smtp_url` is
// --smtp-url) and the flags given on the command line come after the file's, so they win.
inline constexpr const char* kDefaultConfigPath = "/etc/zubra/server.conf";

// One setting on its way to the option parser: the flag, its value and where it came from
// ("FILE:LINE" for a line of the file, empty for the command line).
struct OptionArgument {
    std::string text; // "--flag=value" (a key of the file) or one word of the command line
    std::string origin;
};

// A configuration file that cannot be used; the text names the file and the line.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's keys as "--flag=value" arguments in the file's order, each with its line; a
// boolean is "true" or "false", a list of texts its items joined by commas. A syntax error, a
// section or a value of another kind throws ConfigError naming the line.
std::vector<OptionArgument> ReadConfigFile(const std::string& path);

// Takes "--config FILE" (or "--config=FILE") out of `args` and reads that file; without one,
// reads /etc/zubra/server.conf when it exists (a missing default file means all defaults). The
// file's arguments come first, then the remaining command-line words.
std::vector<OptionArgument> ConfigAndCommandLine(std::vector<std::string> args);

// The first line of a file that holds a secret (a password kept out of the configuration file
// and the process list). Throws ConfigError when it cannot be read.
std::string ReadSecretFile(const std::string& path);

// The options of running it for real: mail delivery, secrets from files, metrics.
struct OpsOptions {
    MailSettings mail;                    // smtp_url, smtp_user, mail_from, mail_to_*, retries
    std::string smtpPasswordFile;         // the SMTP password, read at start
    std::string dbPasswordFile;           // the PostgreSQL password, read at start
    bool orderMail = false;               // a confirmation mail for every order
    std::vector<std::string> metricsFrom; // addresses besides loopback that may read /metrics
};

// Parses one of these options: true when `name` is one of them. `inlineValue` is what followed
// "=" on the flag, `value` takes the flag's value (the inline one, else the next word). Throws
// std::invalid_argument with a clear text for a bad value.
bool ParseOpsOption(const std::string& name, const std::optional<std::string>& inlineValue,
                    const std::function<std::string()>& value, OpsOptions& options);

// An on/off flag's value: none, "true", "yes", "on" or "1" for on; "false", "no", "off" or "0"
// for off. Throws std::invalid_argument otherwise.
bool SwitchValue(const std::string& name, const std::optional<std::string>& inlineValue);

// Reads the secret files the options name into the settings (and PostgreSQL's password into
// PGPASSWORD, where libpq takes it from). Throws ConfigError.
void LoadSecrets(OpsOptions& options);

// The options as lines of the configuration file (secrets only by their files).
std::string FormatOpsOptions(const OpsOptions& options);

// A value as TOML writes it: a quoted, escaped string.
std::string TomlString(const std::string& text);

inline constexpr const char* kOpsUsage =
    "  --config FILE            the configuration file (default /etc/zubra/server.conf when it exists);\n"
    "                           every key there is one of these flags (smtp_url = \"...\" is --smtp-url),\n"
    "                           flags on the command line win\n"
    "  --print-config           print the settings in force as a configuration file and stop\n"
    "  --db-password-file FILE  the PostgreSQL password, first line of FILE\n"
    "  --smtp-url URL           SMTP server for the outbox: smtp://host:587 (STARTTLS) or smtps://host:465\n"
    "  --smtp-user NAME         SMTP login (STARTTLS is then required)\n"
    "  --smtp-password-file FILE\n"
    "                           the SMTP password, first line of FILE\n"
    "  --smtp-timeout SECONDS   longest time of one delivery (default 30)\n"
    "  --mail-from ADDRESS      sender of every mail\n"
    "  --mail-to-requests ADDRESSES\n"
    "                           where account requests of the web form go (comma-separated)\n"
    "  --mail-to-mails ADDRESSES\n"
    "                           where the dealers' mails go\n"
    "  --mail-to-password-requests ADDRESSES\n"
    "                           where password-change requests go\n"
    "  --mail-retry SECONDS     pause after a failed try, doubled for each further one up to an hour\n"
    "                           (default 60)\n"
    "  --mail-give-up SECONDS   a mail still not sent this long after its first try is marked failed\n"
    "                           (default 172800, two days)\n"
    "  --mail-poll SECONDS      how often the outbox is looked at (default 5)\n"
    "  --order-mail[=false]     a confirmation mail to the dealer (and the representative who\n"
    "                           placed it) for every order (default off)\n"
    "  --metrics-from ADDRESSES addresses besides loopback that may read GET /metrics (comma-separated)\n";
