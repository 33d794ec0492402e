#pragma once

// The distributor's web host on the web port: product pictures ("resimgoster.ashx?id="), the
// request form ("formmailgonder.aspx"), the card payment page ("dodivakart.html") and the setup
// download ("/exe/ZubraGroupSetup.exe"). Each page is a plain request -> response function
// registered on the web port's router; malformed addresses and bodies answer 400, and every
// value a page echoes is HTML-escaped.

#include "server/http/router.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class Store; // server/store/store.h

struct WebHostOptions {
    std::string setupDir; // where ZubraGroupSetup.exe lies; empty: DefaultSetupDir
    std::string tlsCert;  // PEM certificate chain: with tlsKey both ports speak HTTPS
    std::string tlsKey;   // PEM private key
    // The clock of the recorded times (requests, demo payments); empty: the system clock.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// zubra-server's options of the web host; `value` gives the option's argument.
// Returns false when `name` is none of them.
bool ParseWebHostOption(const std::string& name, const std::function<std::string()>& value,
                        WebHostOptions& options);
inline constexpr const char* kWebHostUsage =
    "  --setup-dir DIR          folder of ZubraGroupSetup.exe for /exe/ (default: setup/ beside the SQLite "
    "file)\n"
    "  --tls-cert FILE          PEM certificate (chain) for HTTPS on both ports; needs --tls-key. The API\n"
    "                           port then speaks HTTPS only, the web port HTTPS and plain HTTP\n"
    "  --tls-key FILE           PEM private key of that certificate\n";

// The largest request body the web host takes (its forms); the web port refuses a larger one with
// 413 as soon as the request's header announces it, before the body is read.
inline constexpr std::size_t kWebHostBodyLimit = 64 * 1024;

// "setup" beside the SQLite database file; for PostgreSQL under $XDG_DATA_HOME/zubra-server.
std::string DefaultSetupDir(const Store* store);

// Registers the pages, and an HTML 404 page for every other path. With no store the pages that
// need the database answer 503.
void AddWebHostRoutes(Router& router, std::shared_ptr<Store> store, const WebHostOptions& options);
