#pragma once

#include "server/rpc/registry.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class Store; // server/store/store.h

struct ServiceConfig {
    int expectedVersion = 4; // the client version the login record announces
    int searchRowCap = 500;  // most rows a stock search answers
    // A session not used for this long ends; the next call answers 401 and the client asks for
    // the password again.
    std::chrono::seconds sessionIdle{12 * 3600};
    // Where failed and refused logins are told (a line of text each); empty tells nobody.
    std::function<void(const std::string&)> log;
    // The server's clock (dates of basket lines and orders, overdue checks, campaign periods);
    // empty means the system clock. Tests set a fixed time.
    std::function<std::chrono::system_clock::time_point()> clock;
    // A confirmation mail for every order, written to the outbox with the order.
    bool orderMail = false;
};

// Opens "sqlite:PATH" or "postgresql://..." and brings the schema to the current version.
// Throws Error with a clear text when the database cannot be opened or migrated.
std::shared_ptr<Store> OpenStore(const std::string& dbUrl);

// Fills an empty database: "demo" (the demo business), "bench" (the demo accounts and a
// generated catalogue of `items` parts) or "none". A database that holds data is left as it is.
void Seed(Store& store, const std::string& kind, int items);

// Registers a handler for every catalogue method this server answers.
void RegisterServices(Registry& registry, std::shared_ptr<Store> store, const ServiceConfig& config);
