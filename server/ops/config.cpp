/*
 * Reads the server's operational settings from a TOML file and the command line, and writes them
 * back out. ConfigAndCommandLine takes out --config, turns each top-level key of the file into a
 * "--flag=value" argument in the file's line order, and appends the remaining command-line words
 * after them. ParseOpsOption then checks and stores the mail, database-password and metrics
 * options, one name at a time. LoadSecrets reads the password files named by those options, and
 * FormatOpsOptions prints the current values as key = value lines in the file's own syntax.
 */
#include "server/ops/config.h"

#include "server/mail/message.h"

#include <toml++/toml.h>

#include <boost/asio/ip/address.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Names a place in the file as "path:line" for error messages.
std::string Origin(const std::string& path, const toml::source_region& where) {
    return path + ":" + std::to_string(where.begin.line);
}

// Turns a file key into its command-line flag by replacing each underscore with a hyphen. For
// example, mail_give_up becomes --mail-give-up.
std::string FlagOf(std::string_view key) {
    std::string flag = "--";
    for (char c : key) {
        flag += c == '_' ? '-' : c;
    }
    return flag;
}

// A key's value as the text of its flag.
std::string ValueText(const std::string& path, std::string_view key, const toml::node& node) {
    // Handles strings, integers, booleans and lists of strings. A list becomes one comma-joined
    // text, for example ["a", "b"] gives "a,b", the same form the option parsers split. Tables and
    // other value types are rejected with the file and line.
    if (auto s = node.value<std::string>(); s && node.is_string()) {
        return *s;
    }
    if (node.is_integer()) {
        return std::to_string(*node.value<std::int64_t>());
    }
    if (node.is_boolean()) {
        return *node.value<bool>() ? "true" : "false";
    }
    if (const toml::array* list = node.as_array()) {
        std::string joined;
        for (const toml::node& item : *list) {
            if (!item.is_string()) {
                throw ConfigError(Origin(path, item.source()) + ": the list of " + std::string(key) +
                                  " holds texts only");
            }
            joined += (joined.empty() ? "" : ",") + *item.value<std::string>();
        }
        return joined;
    }
    if (node.is_table()) {
        throw ConfigError(Origin(path, node.source()) + ": " + std::string(key) +
                          ": the configuration has no sections; write key = value lines");
    }
    throw ConfigError(Origin(path, node.source()) + ": " + std::string(key) +
                      " takes a text in quotes, a whole number, true/false or a list of texts");
}

// Parses a whole number in [low, high]. `used` must cover the whole text, so "30s" is rejected.
// Overflow and non-numeric text, which std::stol signals by throwing, end in the same error
// message.
int Number(const std::string& name, const std::string& text, int low, int high) {
    try {
        std::size_t used = 0;
        long value = std::stol(text, &used);
        if (used == text.size() && value >= low && value <= high) {
            return static_cast<int>(value);
        }
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(name + " needs a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not \"" + text + "\"");
}

// Checks a comma-separated list of mail addresses with SplitAddresses and stores it again joined
// with ", ".
std::string Addresses(const std::string& name, const std::string& text) {
    std::vector<std::string> list;
    if (!SplitAddresses(text, list)) {
        throw std::invalid_argument(name + " takes mail addresses separated by commas, not \"" + text + "\"");
    }
    std::string joined;
    for (const std::string& a : list) {
        joined += (joined.empty() ? "" : ", ") + a;
    }
    return joined;
}

std::string Joined(const std::vector<std::string>& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += (i ? ", " : "") + TomlString(list[i]);
    }
    return out + "]";
}

} // namespace

std::string TomlString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Each key becomes one argument whose origin is its file and line, for use in error messages. Keys
// are rejected if they would name another configuration file or are command-line-only switches.
// Parse errors are rethrown as ConfigError with the line.
std::vector<OptionArgument> ReadConfigFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ConfigError(path + ": cannot read the configuration file");
    }
    std::stringstream text;
    text << in.rdbuf();
    toml::table table;
    try {
        table = toml::parse(text.str(), path);
    } catch (const toml::parse_error& e) {
        throw ConfigError(path + ":" + std::to_string(e.source().begin.line) + ": " +
                          std::string(e.description()));
    }
    // toml++ keeps keys in order of their names; the file's own order makes the later of two
    // lines that set one option win, as it would on the command line.
    std::vector<std::pair<std::size_t, OptionArgument>> lines;
    for (auto&& [key, node] : table) {
        std::string origin = Origin(path, key.source());
        if (key.str() == "config") {
            throw ConfigError(origin + ": a configuration file cannot name another one");
        }
        // What these switches do (print and stop) belongs to a command typed by hand; in the file a
        // service starts from they would end every start.
        if (key.str() == "help" || key.str() == "print_config") {
            throw ConfigError(origin + ": " + FlagOf(key.str()) +
                              " is a switch of the command line, not a setting of the file");
        }
        // The key's line number is kept only to restore the file's order below.
        lines.push_back(
            {key.source().begin.line, {FlagOf(key.str()) + "=" + ValueText(path, key.str(), node), origin}});
    }
    // The stable sort keeps entries with equal line numbers in the order toml++ gave them.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OptionArgument> out;
    for (auto& [line, argument] : lines) {
        out.push_back(std::move(argument));
    }
    return out;
}

// Removes both spellings of --config from the arguments. The file's arguments come first and the
// command-line words after them, so an option given on the command line comes later than the
// file's and wins. Without --config, the default path is read only if it exists; a named file that
// cannot be read is an error.
std::vector<OptionArgument> ConfigAndCommandLine(std::vector<std::string> args) {
    std::optional<std::string> path;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--config") {
            if (i + 1 >= args.size()) {
                throw ConfigError("--config needs a file");
            }
            path = args[++i];
        } else if (args[i].starts_with("--config=")) {
            path = args[i].substr(9);
        } else {
            rest.push_back(args[i]);
        }
    }
    std::vector<OptionArgument> out;
    if (path) {
        out = ReadConfigFile(*path);
    } else if (std::error_code ec; std::filesystem::exists(kDefaultConfigPath, ec)) {
        out = ReadConfigFile(kDefaultConfigPath);
    }
    // Command-line words get an empty origin, unlike file entries, which carry their file and
    // line.
    for (std::string& word : rest) {
        out.push_back({std::move(word), {}});
    }
    return out;
}

// The secret is the first line of the file, without its newline. An empty file is an error, but an
// empty first line yields an empty secret.
std::string ReadSecretFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        throw ConfigError(path + ": cannot read the secret from this file");
    }
    // Drops the carriage return left by a file saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// A switch with no inline value counts as true. Otherwise only the four true words and four false
// words are accepted, for example --order-mail=off gives false and --order-mail=maybe throws.
bool SwitchValue(const std::string& name, const std::optional<std::string>& inlineValue) {
    if (!inlineValue || *inlineValue == "true" || *inlineValue == "yes" || *inlineValue == "on" ||
        *inlineValue == "1") {
        return true;
    }
    if (*inlineValue == "false" || *inlineValue == "no" || *inlineValue == "off" || *inlineValue == "0") {
        return false;
    }
    throw std::invalid_argument(name + " is true or false, not \"" + *inlineValue + "\"");
}

// Returns false for any name outside these options, leaving them to the caller. `value` is called
// only by options that take a value; --order-mail reads just the inline value. Bad values throw
// std::invalid_argument with the flag's name.
bool ParseOpsOption(const std::string& name, const std::optional<std::string>& inlineValue,
                    const std::function<std::string()>& value, OpsOptions& options) {
    MailSettings& mail = options.mail;
    if (name == "--smtp-url") {
        std::string url = value();
        if (!url.empty() && !url.starts_with("smtp://") && !url.starts_with("smtps://")) {
            throw std::invalid_argument("--smtp-url is smtp://HOST[:PORT] or smtps://HOST[:PORT], not \"" +
                                        url + "\"");
        }
        mail.smtp.url = url;
    } else if (name == "--smtp-user") {
        mail.smtp.user = value();
    } else if (name == "--smtp-password-file") {
        options.smtpPasswordFile = value();
    } else if (name == "--smtp-timeout") {
        mail.smtp.timeoutSeconds = Number(name, value(), 1, 3600);
    } else if (name == "--mail-from") {
        std::string from = value();
        if (!from.empty() && !IsPlainAddress(from)) {
            throw std::invalid_argument("--mail-from takes one mail address, not \"" + from + "\"");
        }
        mail.from = from;
    } else if (name == "--mail-to-requests") {
        mail.toRequests = Addresses(name, value());
    } else if (name == "--mail-to-mails") {
        mail.toMails = Addresses(name, value());
    } else if (name == "--mail-to-password-requests") {
        mail.toPasswordRequests = Addresses(name, value());
    } else if (name == "--mail-retry") {
        mail.retrySeconds = Number(name, value(), 1, 86400);
    } else if (name == "--mail-give-up") {
        mail.giveUpSeconds = Number(name, value(), 1, 365 * 86400);
    } else if (name == "--mail-poll") {
        mail.pollSeconds = Number(name, value(), 1, 3600);
    } else if (name == "--order-mail") {
        options.orderMail = SwitchValue(name, inlineValue);
    } else if (name == "--db-password-file") {
        options.dbPasswordFile = value();
    } else if (name == "--metrics-from") {
        std::string text = value();
        options.metricsFrom.clear();
        std::stringstream list(text);
        for (std::string item; std::getline(list, item, ',');) {
            auto first = item.find_first_not_of(' ');
            if (first == std::string::npos) {
                continue;
            }
            // Keeps the text from the first to the last non-space character.
            item = item.substr(first, item.find_last_not_of(' ') - first + 1);
            boost::system::error_code ec;
            boost::asio::ip::make_address(item, ec);
            if (ec) {
                throw std::invalid_argument("--metrics-from takes IP addresses separated by commas, not \"" +
                                            item + "\"");
            }
            options.metricsFrom.push_back(item);
        }
    } else {
        return false;
    }
    return true;
}

// Must run after the options are parsed, since it reads the files those options named. The
// database password goes into PGPASSWORD, the environment variable that libpq reads, replacing any
// value already set.
void LoadSecrets(OpsOptions& options) {
    if (!options.smtpPasswordFile.empty()) {
        options.mail.smtp.password = ReadSecretFile(options.smtpPasswordFile);
    }
    if (!options.dbPasswordFile.empty()) {
        ::setenv("PGPASSWORD", ReadSecretFile(options.dbPasswordFile).c_str(), 1);
    }
}

// Prints the keys with underscores, matching the file's keys, and strings quoted by TomlString.
// The address lists are printed as the ", "-joined texts they are stored as, and metrics_from as a
// TOML array.
std::string FormatOpsOptions(const OpsOptions& o) {
    const MailSettings& m = o.mail;
    std::string out;
    auto text = [&](const char* key, const std::string& value) {
        out += key + (" = " + TomlString(value)) + "\n";
    };
    auto number = [&](const char* key, int value) { out += key + (" = " + std::to_string(value)) + "\n"; };
    text("db_password_file", o.dbPasswordFile);
    text("smtp_url", m.smtp.url);
    text("smtp_user", m.smtp.user);
    text("smtp_password_file", o.smtpPasswordFile);
    number("smtp_timeout", m.smtp.timeoutSeconds);
    text("mail_from", m.from);
    text("mail_to_requests", m.toRequests);
    text("mail_to_mails", m.toMails);
    text("mail_to_password_requests", m.toPasswordRequests);
    number("mail_retry", m.retrySeconds);
    number("mail_give_up", m.giveUpSeconds);
    number("mail_poll", m.pollSeconds);
    out += std::string("order_mail = ") + (o.orderMail ? "true" : "false") + "\n";
    out += "metrics_from = " + Joined(o.metricsFrom) + "\n";
    return out;
}
