#pragma once

// The distributor's back office on a port of its own: server-rendered pages in Turkish for the
// staff (computers and users, requests, notices and advertisements, imports, the outbox, orders,
// audits, versions). A cookie session from /login, a form token in every form, and the role of
// the staff member checked in one table before any page runs; every change is recorded in the
// staff log. It works through the same service functions as the API and the admin commands.

#include "server/http/router.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class Store;

struct OfficeOptions {
    // A session unused this long ends.
    std::chrono::minutes idle{30};
    // The session cookie is sent only over HTTPS (the port speaks TLS, or a proxy in front does).
    bool secureCookie = false;
    // Where the setup file lies (the web host serves it from there).
    std::string setupDir;
    // The client version the login record announces when none is set in the database.
    int expectedVersion = 4;
    // The clock of recorded times; empty: the system clock.
    std::function<std::chrono::system_clock::time_point()> clock;
};

// Forms take at most this much; uploads more, on their own addresses: pictures a little over
// their largest size, import files and the setup program much more.
inline constexpr std::size_t kOfficeFormLimit = 256 * 1024;
struct OfficeUploadPath {
    const char* prefix;
    std::size_t limit;
};
inline constexpr OfficeUploadPath kOfficeUploadPaths[] = {{"/announcements/", 4 * 1024 * 1024},
                                                          {"/banners/", 4 * 1024 * 1024},
                                                          {"/exchange/", 256ull * 1024 * 1024},
                                                          {"/versions/", 256ull * 1024 * 1024}};

// True for the requests that take time (a password hash, an import): answered on the workers.
bool IsSlowOfficeRequest(const HttpRequest& request);

void AddOfficeRoutes(Router& router, std::shared_ptr<Store> store, OfficeOptions options);
