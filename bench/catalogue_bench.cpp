// The stock search as the user sees it: from Enter in the search box to the stock grid
// attached again and painted, for 1,000 and 5,000 result rows, against the real services on
// loopback over the demo catalogue and a generated large one. For each case it prints the
// median and 99th percentile, and beside them the bare StokAraGetir call through the proxy
// (HTTP, dispatch, search, prices, packet) measured in the same run, so the client's own share
// (decode, load, format, attach, paint) shows as the difference.
//
// The server's search normally answers at most 500 rows; the benchmark raises that cap to the
// row count it measures. The demo catalogue holds 2,400 parts, so its largest result is 2,400.
//
// Usage: QT_QPA_PLATFORM=offscreen catalogue_bench [--items N] [--runs R] [--folder DIR]
//   --items  parts of the large catalogue (default 200000)
//   --runs   measured searches per case (default 40; two more warm up)
//   --folder where the databases are made (default: a temporary folder, removed at the end)
#include "bench/ordering_bench_support.h"

#include "catalogue/stoklistesi.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "common/numbers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace bench;

namespace {

// A search text whose result reaches the cap: the first of a few broad texts that does, else
// the broadest ("-10" is in the codes of the demo's first thousand parts and of about one part
// in twenty of a large catalogue).
std::string BroadText(LocalServer& server, const TSonucBilgisi& login, int cap, size_t* rows) {
    const char* candidates[] = {"FREN", "-10", "-11", "RENAULT", "FIAT", "ARKA"};
    std::string best;
    *rows = 0;
    for (const char* text : candidates) {
        const size_t n = server.client->StokAraGetir(text, login)->RowCount();
        if (n > *rows) {
            *rows = n;
            best = text;
        }
        if (n >= static_cast<size_t>(cap)) {
            break;
        }
    }
    return best;
}

void Case(const char* catalogueName, std::shared_ptr<Store> store, int cap, int runs) {
    LocalServer server(store, cap);
    Client client(server);
    size_t rows = 0;
    const std::string text = BroadText(server, client.pencere->sbilgi, cap, &rows);

    StokListesiSayfasi& sayfa = client.modul->StokListesi();
    bool done = false;
    QObject::connect(&sayfa, &StokListesiSayfasi::AramaBitti, &sayfa, [&done] { done = true; });
    std::vector<double> total, bare;
    for (int i = 0; i < runs + 2; ++i) {
        client.pencere->araedit->setText(QString::fromStdString(text));
        done = false;
        const auto start = Clock::now();
        QTest::keyClick(client.pencere->araedit, Qt::Key_Return);
        RunUntil(done);
        sayfa.cxGrid1->View()->viewport()->repaint();
        const double ms = Ms(start);
        const auto callStart = Clock::now();
        server.client->StokAraGetir(text, client.pencere->sbilgi);
        const double callMs = Ms(callStart);
        if (i >= 2) {
            total.push_back(ms);
            bare.push_back(callMs);
        }
    }
    const Figures t = Summarise(total);
    const Figures b = Summarise(bare);
    std::printf("%-22s %6d rows (\"%s\")  Enter->painted median %7.1f ms  p99 %7.1f ms | bare call median "
                "%7.1f ms  p99 %7.1f ms | client share %4.0f %%\n",
                catalogueName, sayfa.stok->RecordCount(), text.c_str(), t.median, t.p99, b.median, b.p99,
                t.median > 0 ? 100 * (t.median - b.median) / t.median : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int items = 200000;
    int runs = 40;
    std::filesystem::path folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--items") {
            items = std::atoi(argv[i + 1]);
        } else if (name == "--runs") {
            runs = std::atoi(argv[i + 1]);
        } else if (name == "--folder") {
            folder = argv[i + 1];
        }
    }
    const bool temporary = folder.empty();
    if (temporary) {
        folder = std::filesystem::temp_directory_path() / ("catalogue_bench_" + std::to_string(::getpid()));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QuietMessages();
    SetDefaultSeparators({U',', U'.'});

    {
        Catalogue demo(folder / "demo", "demo", 0);
        std::printf("demo catalogue seeded in %.1f s\n", demo.seedSeconds);
        Case("demo", demo.store, 1000, runs);
        Case("demo", demo.store, 5000, runs);
    }
    {
        Catalogue large(folder / "bench", "bench", items);
        std::printf("%d-part catalogue seeded in %.1f s\n", items, large.seedSeconds);
        const std::string name = std::to_string(items) + " parts";
        Case(name.c_str(), large.store, 1000, runs);
        Case(name.c_str(), large.store, 5000, runs);
    }
    if (temporary) {
        std::filesystem::remove_all(folder);
    }
    return 0;
}
