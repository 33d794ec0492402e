/*
 * Builds the client's settings from the environment first and then from the command line, so an
 * option overwrites a variable's value for the same setting. A table ties each option and variable
 * to a member pointer of ClientConfig, which lets one loop serve every setting. Each value passes
 * one check in Assign; a refused value leaves the earlier value and adds a note. The settings in
 * force are kept behind a mutex as an immutable copy and handed out by value.
 */
#include "client/config.h"

#include "platform/identity.h"

#include <QByteArray>
#include <QtGlobal>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

struct Setting {
    const char* option;
    const char* variable;
    // Assign compares this member pointer to decide which checks apply to the value.
    std::string ClientConfig::*field;
};

const Setting kSettings[] = {
    {"--host", "ZUBRA_SERVER_HOST", &ClientConfig::serverHost},
    {"--port", "ZUBRA_SERVER_PORT", &ClientConfig::serverPort},
    {"--protocol", "ZUBRA_SERVER_PROTOCOL", &ClientConfig::serverProtocol},
    {"--web", "ZUBRA_WEB_ADDRESS", &ClientConfig::webAddress},
    {"--download-host", "ZUBRA_DOWNLOAD_HOST", &ClientConfig::downloadHost},
    {"--identity", kComputerIdVariable, &ClientConfig::computerId},
};

// The whole text must be a decimal number from 1 to 65535: "80" passes, "80x" fails because
// parsing stops before the x, and "0" or "70000" fail the range check.
bool ValidPort(const std::string& text) {
    int port = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    return error == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535;
}

// Stores a value, checking what needs checking; returns false for a value that is refused.
bool Assign(ClientConfig& config, const Setting& setting, const std::string& value) {
    // This also guards stored.back() below, which needs a non-empty string.
    if (value.empty()) {
        return false;
    }
    if (setting.field == &ClientConfig::serverPort && !ValidPort(value)) {
        return false;
    }
    if (setting.field == &ClientConfig::serverProtocol && value != "http" && value != "https") {
        return false;
    }
    std::string stored = value;
    // A value such as "site" is stored as "site/"; a value already ending in a slash is kept as it
    // is.
    if (setting.field == &ClientConfig::webAddress && stored.back() != '/') {
        stored += '/'; // pages are addressed relative to the site root
    }
    config.*setting.field = std::move(stored);
    return true;
}

std::mutex configMutex;
std::shared_ptr<const ClientConfig> currentConfig = std::make_shared<const ClientConfig>();

} // namespace

std::optional<std::string> SystemEnvironment(const char* name) {
    if (const char* value = std::getenv(name)) {
        return std::string(value);
    }
    return std::nullopt;
}

ClientConfig ParseClientConfig(const std::vector<std::string>& arguments,
                               const EnvironmentLookup& environment) {
    ClientConfig config;
    for (const Setting& setting : kSettings) {
        // An empty lookup function or an empty variable leaves the default untouched and adds no
        // note.
        if (auto value = environment ? environment(setting.variable) : std::nullopt;
            value && !value->empty()) {
            if (!Assign(config, setting, *value)) {
                config.notes.push_back(std::string(setting.variable) + ": ignored value \"" + *value + "\"");
            }
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const Setting* matched = nullptr;
        std::optional<std::string> value;
        for (const Setting& setting : kSettings) {
            const std::string option = setting.option;
            if (argument == option) {
                matched = &setting;
                if (i + 1 < arguments.size()) {
                    // The next argument is taken as the value even when it starts with "--", and
                    // the index skips past it. A bare option at the end of the list has no value.
                    value = arguments[++i];
                }
            } else if (argument.rfind(option + "=", 0) == 0) {
                matched = &setting;
                value = argument.substr(option.size() + 1);
            }
            if (matched != nullptr) {
                break;
            }
        }
        if (matched == nullptr) {
            config.notes.push_back("ignored argument \"" + argument + "\"");
        } else if (!value) {
            config.notes.push_back(std::string(matched->option) + ": missing value");
        } else if (!Assign(config, *matched, *value)) {
            config.notes.push_back(std::string(matched->option) + ": ignored value \"" + *value + "\"");
        }
    }
    return config;
}

ClientConfig CurrentConfig() {
    std::lock_guard lock(configMutex);
    // It returns a copy made under the lock, so a caller never sees a configuration that is half
    // replaced.
    return *currentConfig;
}

void SetCurrentConfig(const ClientConfig& config) {
    {
        std::lock_guard lock(configMutex);
        currentConfig = std::make_shared<const ClientConfig>(config);
    }
    // An empty identity leaves any value the variable already holds in the environment unchanged.
    if (!config.computerId.empty()) {
        qputenv(kComputerIdVariable, QByteArray::fromStdString(config.computerId));
    }
}
