/*
 * Support code for the ordering benchmarks: wall-clock timing in milliseconds, nearest-rank
 * summaries, a seeded SQLite catalogue, the services served in-process, and a window logged in
 * against them. Build them in order: a Catalogue, then a LocalServer over its store, then a Client
 * on that server. The Client copies its login session onto the server's own connection, so direct
 * proxy calls and window calls share one session.
 */
#include "bench/ordering_bench_support.h"

#include "client/messages.h"
#include "common/numbers.h"
#include "server/rpc/registry.h"
#include "server/services/services.h"
#include "tests/server/demologin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace bench {

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

Figures Summarise(std::vector<double> ms) {
    Figures f;
    f.runs = ms.size();
    if (ms.empty()) {
        return f;
    }
    std::sort(ms.begin(), ms.end());
    f.min = ms.front();
    // For an even count this takes the upper middle sample: with 4 samples it reads index 2.
    f.median = ms[ms.size() / 2];
    // Nearest rank: 40 samples give rank ceil(39.6) = 40, which is index 39 (the largest); 200
    // samples give rank 198, which is index 197.
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size())));
    f.p99 = ms[std::min(ms.size() - 1, rank == 0 ? 0 : rank - 1)];
    return f;
}

Catalogue::Catalogue(const std::filesystem::path& folder, const std::string& kind, int items) {
    std::filesystem::create_directories(folder);
    store = OpenStore("sqlite:" + (folder / (kind + ".db")).string());
    const auto start = Clock::now();
    Seed(*store, kind, items);
    seedSeconds = Ms(start) / 1000;
}

LocalServer::LocalServer(std::shared_ptr<Store> store, int cap) {
    auto registry = std::make_shared<Registry>();
    ServiceConfig config;
    config.searchRowCap = cap;
    RegisterServices(*registry, std::move(store), config);
    server = std::make_unique<InProcessServer>(registry, HttpServerOptions{}, 2);
    connection = server->NewConnection();
    connection->Open();
    client = std::make_unique<TServerMethods1Client>(connection.get());
}

Client::Client(LocalServer& server) {
    pencere = std::make_unique<TestPencere>(server.server->Port());
    // Logs in as the login dialog does, so the window's connection and the setup client carry
    // the session.
    auto login = LogIn(pencere->bagc, "DEMO-BAYI3", "BAYI3");
    // This must follow LogIn, because only then does the window's connection hold a session to
    // copy.
    server.connection->Session()->Set(pencere->bagc.Session()->Get());
    pencere->sbilgi.Kopyala(*login);
    modul = std::make_unique<SiparisModulu>(*pencere);
    modul->MusteriTipiKurallari(pencere->sbilgi.MusteriTipi());
    pencere->resize(1400, 900);
    pencere->show();
    QCoreApplication::processEvents();
}

void RunUntil(const bool& flag) {
    while (!flag) {
        // WaitForMoreEvents sleeps until an event arrives, so a slot on this thread must set the
        // flag.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

namespace {

class PrintingPoint : public MessagePoint {
public:
    MsgButton Show(const MessageRequest& request) override {
        std::fprintf(stderr, "message: %s\n", request.text.toUtf8().constData());
        // With no buttons it answers OK, so no message waits for a user.
        return request.buttons.empty() ? MsgButton::OK : request.buttons.front();
    }
};

} // namespace

void QuietMessages() {
    // The static keeps the installed pointer valid until the program exits.
    static PrintingPoint point;
    SetMessagePoint(&point);
}

int IntOption(int argc, char** argv, std::string_view name, int fallback) {
    // Stopping at i + 1 < argc guarantees a value follows the name; atoi yields 0 for a
    // non-numeric value.
    for (int i = 1; i + 1 < argc; ++i) {
        if (name == argv[i]) {
            return std::atoi(argv[i + 1]);
        }
    }
    return fallback;
}

std::unique_ptr<QApplication> StartWindows(int& argc, char** argv) {
    // This must be set before QApplication is constructed, since the platform is chosen then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    auto app = std::make_unique<QApplication>(argc, argv);
    QuietMessages();
    SetDefaultSeparators({U',', U'.'});
    return app;
}

std::filesystem::path RunFolder(const std::string& name) {
    // The process id keeps runs happening at the same time out of each other's folders.
    return std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
}

} // namespace bench
