#pragma once

// The client's settings: where the application server, the distributor's web site and the
// download host are. Built-in defaults suit the local demo (./run.sh), except the web site, whose
// default is the distributor's HTTPS site (./run.sh gives the demo server's); each setting can be
// changed by an environment variable, and a command-line option wins over both:
//
//   --host HOST            ZUBRA_SERVER_HOST    application server host      (127.0.0.1)
//   --port PORT            ZUBRA_SERVER_PORT    application server port      (9090)
//   --protocol http|https  ZUBRA_SERVER_PROTOCOL calls over plain HTTP or TLS (http)
//   --web URL              ZUBRA_WEB_ADDRESS    distributor's web site root  (https://www.zubragroup.com.tr/)
//   --download-host HOST   ZUBRA_DOWNLOAD_HOST  host of the update download  (127.0.0.1:8080)
//   --identity ID          ZUBRA_COMPUTER_ID    computer identity to log in with (demo, tests)
//
// Options may also be written as --host=HOST. Unknown options and bad values are ignored with
// a note; the program starts anyway.

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ClientConfig {
    std::string serverHost = "127.0.0.1";
    std::string serverPort = "9090";
    std::string serverProtocol = "http";                       // or "https"
    std::string webAddress = "https://www.zubragroup.com.tr/"; // always ends with "/"
    std::string downloadHost = "127.0.0.1:8080";
    std::string computerId;         // empty: the computer's own identity
    std::vector<std::string> notes; // ignored options and values, for the log
};

using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
std::optional<std::string> SystemEnvironment(const char* name);

// Reads the settings from the arguments (without the program name) and the environment.
ClientConfig ParseClientConfig(const std::vector<std::string>& arguments,
                               const EnvironmentLookup& environment = SystemEnvironment);

// The settings in force for this run (the defaults until SetCurrentConfig).
ClientConfig CurrentConfig();
// Makes the settings current; a computer identity is put into ZUBRA_COMPUTER_ID, where
// BilgisayarIdAl finds it.
void SetCurrentConfig(const ClientConfig& config);
