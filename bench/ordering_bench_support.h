#pragma once

// Shared by the catalogue and basket benchmarks: a real server in-process (the services over
// a seeded SQLite catalogue, behind the real HTTP and dispatch layers on loopback) and the
// ordering pages in a small main window logged in as the demo dealer.

#include "remote/servermethods.h"
#include "tests/catalogue/support/testpencere.h"
#include "tests/server/inprocessserver.h"
#include "window/siparismodulu.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QApplication;
class Store;

namespace bench {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from);

struct Figures {
    double median = 0, p99 = 0, min = 0;
    size_t runs = 0;
};
// Median and 99th percentile (nearest rank) of the samples.
Figures Summarise(std::vector<double> ms);

// A seeded catalogue in a folder of its own ("demo" or "bench" with `items` parts).
struct Catalogue {
    Catalogue(const std::filesystem::path& folder, const std::string& kind, int items);
    std::shared_ptr<Store> store;
    double seedSeconds = 0;
};

// The services over the catalogue with a stock search answering at most `cap` rows.
struct LocalServer {
    LocalServer(std::shared_ptr<Store> store, int cap);
    std::unique_ptr<InProcessServer> server;
    // A proxy on a connection of its own.
    std::unique_ptr<DSConnection> connection;
    std::unique_ptr<TServerMethods1Client> client;
};

// The ordering pages in a window logged in as DEMO-BAYI3.
struct Client {
    explicit Client(LocalServer& server);
    std::unique_ptr<TestPencere> pencere;
    std::unique_ptr<SiparisModulu> modul;
};

// Runs the event loop until the flag is set (waiting for events, not spinning).
void RunUntil(const bool& flag);

// Installs a message point that prints every message and answers its first button.
void QuietMessages();

// The integer after `name` among the program's arguments ("--runs 20"), or `fallback`.
int IntOption(int argc, char** argv, std::string_view name, int fallback);

// The application of a benchmark that paints real windows: offscreen unless QT_QPA_PLATFORM
// says otherwise, quiet messages, the program's default separators.
std::unique_ptr<QApplication> StartWindows(int& argc, char** argv);

// A folder of its own for one run of the benchmark `name` under the temporary folder.
std::filesystem::path RunFolder(const std::string& name);

} // namespace bench
