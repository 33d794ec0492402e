#pragma once

// Shared by the fuzz targets and the seed corpus maker.

#include "remote/catalogue.h"
#include "remote/value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Registry;
class Store;

// A fuzz input of the decoder targets: a method name, a line break, then the JSON text.
struct MethodAndBody {
    std::string_view method;
    std::string body;
};
MethodAndBody SplitMethodAndBody(const std::uint8_t* data, std::size_t size);

// The services over a demo SQLite database in a temporary folder (removed at exit), as the real
// server registers them.
struct DemoServer {
    std::shared_ptr<Store> store;
    std::shared_ptr<const Registry> registry;
    std::string folder; // also the web host's setup folder
};
DemoServer OpenDemoServer();

// Plausible inputs of a call of `method` for the demo business: the dealer's login record for
// records, the dealer's account for account numbers, small numbers and short texts elsewhere.
std::vector<Value> SampleInputs(const MethodSpec& method, const ObjectPtr& login, std::int32_t account);
