// The basket page load of a 200-line basket: from showing the page to the grid attached
// again with its totals written and painted (the overdue check runs beside it, as always),
// against the real services on loopback over the demo catalogue. Beside it the bare
// SepetVer2 call through the proxy, measured in the same run. Median and 99th percentile.
//
// Usage: QT_QPA_PLATFORM=offscreen orders_bench [--lines N] [--runs R]
#include "bench/ordering_bench_support.h"

#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "common/numbers.h"
#include "orders/sepetsayfasi.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace bench;

int main(int argc, char** argv) {
    int lines = 200;
    int runs = 40;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--lines") {
            lines = std::atoi(argv[i + 1]);
        } else if (name == "--runs") {
            runs = std::atoi(argv[i + 1]);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QuietMessages();
    SetDefaultSeparators({U',', U'.'});
    const auto folder =
        std::filesystem::temp_directory_path() / ("orders_bench_" + std::to_string(::getpid()));

    {
        Catalogue demo(folder, "demo", 0);
        LocalServer server(demo.store, 5000);
        Client client(server);
        TSonucBilgisi& login = client.pencere->sbilgi;

        // Fill the dealer's basket to `lines` lines with distinct parts.
        server.client->SepetHepsiniSil(login);
        auto parts = server.client->StokAraGetir("FREN", login);
        const auto more = server.client->StokAraGetir("FILTRE", login);
        const int id = parts->ColumnIndex("STOK_STOKNO");
        const int code = parts->ColumnIndex("BARKOD");
        const int name = parts->ColumnIndex("ADI");
        const int price = parts->ColumnIndex("FIYAT");
        int added = 0;
        for (const auto& packet : {parts, more}) {
            for (size_t r = 0; r < packet->RowCount() && added < lines; ++r) {
                if (server.client->SepetEkle2(
                        login, login.CARINO(), static_cast<std::int32_t>(packet->AsInt(r, id)),
                        packet->AsString(r, code), packet->AsString(r, name), 2, 20,
                        packet->AsDouble(r, price), 10, login.Sirano(), 0, 5, 0, 0) == 1) {
                    ++added;
                }
            }
        }

        SepetSayfasi& sayfa = client.modul->Sepet();
        bool done = false;
        QObject::connect(&sayfa, &SepetSayfasi::Yuklendi, &sayfa, [&done] { done = true; });
        QTabWidget* pages = client.pencere->sPageControl1;
        std::vector<double> total, bare;
        for (int i = 0; i < runs + 2; ++i) {
            pages->setCurrentIndex(0);
            done = false;
            const auto start = Clock::now();
            pages->setCurrentWidget(client.pencere->Sayfa("ssepet"));
            RunUntil(done);
            sayfa.cxGrid2->View()->viewport()->repaint();
            const double ms = Ms(start);
            const auto callStart = Clock::now();
            server.client->SepetVer2(login.CARINO());
            const double callMs = Ms(callStart);
            if (i >= 2) {
                total.push_back(ms);
                bare.push_back(callMs);
            }
        }
        const Figures t = Summarise(total);
        const Figures b = Summarise(bare);
        std::printf(
            "basket page load, %d lines: show->painted median %6.1f ms  p99 %6.1f ms | bare SepetVer2 "
            "median %6.1f ms  p99 %6.1f ms | totals %s\n",
            sayfa.sepet->RecordCount(), t.median, t.p99, b.median, b.p99,
            sayfa.geneltoplaml->text().toUtf8().constData());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
