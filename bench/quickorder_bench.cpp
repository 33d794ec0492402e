// The quick order of a 500-line paste against a large generated catalogue, through the real
// services in-process behind the real HTTP layer on loopback (SQLite):
//   shown  "Kontrol Et" in the window to its table filled and painted (the server's exact match
//          of every code, the dealer's prices, the table);
//   added  "Sepete Ekle" to the lines stored in one call (the message box answered at once);
// beside each the bare call through the proxy (SepetTopluKontrol, SepetTopluEkle) in the same
// run. The paste holds codes, OEM numbers and barcodes spread over the catalogue and a few
// unknown codes. Median, minimum and 99th percentile of the runs.
//
// Usage: QT_QPA_PLATFORM=offscreen quickorder_bench [--items N] [--lines L] [--runs R] [--folder DIR]
//   --items   parts of the generated catalogue (default 1000000)
//   --folder  where the catalogue is made and kept for the next run (default: a temporary folder)
#include "bench/ordering_bench_support.h"

#include "common/numbers.h"
#include "orders/thizlisiparis.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace bench;

namespace {

// The paste: every 50th line an OEM number, every 17th a barcode number, 10 unknown codes, the
// rest part codes; quantities 1 to 9.
struct Paste {
    QString text;
    std::shared_ptr<DataPacket> table;
};
Paste MakePaste(Store& store, int lines) {
    auto lease = store.Acquire();
    const std::int64_t parts = QueryInt(lease.Session(), "SELECT COUNT(*) FROM stock_items", Params());
    const std::int64_t step = std::max<std::int64_t>(1, parts / lines);
    auto rows = QueryPacket(
        lease.Session(),
        "SELECT code, oem1, barcode_no FROM stock_items WHERE id % :s = 0 ORDER BY id LIMIT :n",
        Params().Add("s", step).Add("n", lines),
        {{"code", FieldType::String}, {"oem", FieldType::String}, {"barcode", FieldType::LargeInt}});
    Paste p;
    p.table = std::make_shared<DataPacket>(std::vector<ColumnDef>{
        {"SATIR", FieldType::Integer}, {"KOD", FieldType::String, 100}, {"MIKTAR", FieldType::Float}});
    p.text = QStringLiteral("Stok Kodu\tMiktar\n");
    for (int i = 0; i < lines; ++i) {
        const size_t r = static_cast<size_t>(i) % std::max<size_t>(1, rows->RowCount());
        std::string code = i % 50 == 7 && !rows->AsString(r, 1).empty() ? rows->AsString(r, 1)
                           : i % 17 == 3                                ? std::to_string(rows->AsInt(r, 2))
                           : i % 53 == 11                               ? "YOK-" + std::to_string(i)
                                                                        : rows->AsString(r, 0);
        const int quantity = i % 9 + 1;
        p.text += QString::fromStdString(code) + u'\t' + QString::number(quantity) + u'\n';
        const size_t row = p.table->AppendRow();
        p.table->SetInt(row, 0, i + 1);
        p.table->SetString(row, 1, code);
        p.table->SetDouble(row, 2, quantity);
    }
    return p;
}

void Print(const char* what, const Figures& f, const Figures* bare) {
    std::printf("%-34s median %8.1f ms   min %8.1f ms   p99 %8.1f ms", what, f.median, f.min, f.p99);
    if (bare != nullptr && bare->median > 0) {
        std::printf("   / bare %4.2f", f.median / bare->median);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    int items = 1000000, lines = 500, runs = 15;
    std::string folderArg;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--items") {
            items = std::atoi(argv[i + 1]);
        } else if (name == "--lines") {
            lines = std::atoi(argv[i + 1]);
        } else if (name == "--runs") {
            runs = std::atoi(argv[i + 1]);
        } else if (name == "--folder") {
            folderArg = argv[i + 1];
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QuietMessages();
    SetDefaultSeparators({U',', U'.'});
    const bool temporary = folderArg.empty();
    const std::filesystem::path folder = temporary ? std::filesystem::temp_directory_path() /
                                                         ("quickorder_bench_" + std::to_string(::getpid()))
                                                   : std::filesystem::path(folderArg);
    {
        Catalogue catalogue(folder, "bench", items);
        std::int64_t parts = 0;
        {
            auto lease = catalogue.store->Acquire();
            parts = QueryInt(lease.Session(), "SELECT COUNT(*) FROM stock_items", Params());
        }
        std::printf("catalogue: %lld parts (seeded in %.0f s)\n", static_cast<long long>(parts),
                    catalogue.seedSeconds);
        LocalServer server(catalogue.store, 500);
        Client client(server);
        TSonucBilgisi& login = client.pencere->sbilgi;
        const std::int32_t carino = login.CARINO();
        Paste paste = MakePaste(*catalogue.store, lines);

        std::vector<double> shown, added, bareCheck, bareAdd;
        int found = 0, stored = 0;
        for (int run = 0; run < runs; ++run) {
            server.client->SepetHepsiniSil(login);
            auto start = Clock::now();
            auto check = server.client->SepetTopluKontrol(login, carino, paste.table);
            bareCheck.push_back(Ms(start));
            start = Clock::now();
            server.client->SepetTopluEkle(login, carino, paste.table);
            bareAdd.push_back(Ms(start));
            server.client->SepetHepsiniSil(login);

            Thizlisiparis dialog(*client.pencere, client.pencere.get());
            dialog.show();
            dialog.yapistirilan->setPlainText(paste.text);
            QCoreApplication::processEvents();
            start = Clock::now();
            dialog.KontrolEtClick();
            dialog.satirlarTablosu->viewport()->repaint();
            shown.push_back(Ms(start));
            found = 0;
            for (int i = 0; i < dialog.Satirlar().size(); ++i) {
                found += dialog.Durum(i) == SatirDurumu::Bulundu ? 1 : 0;
            }
            start = Clock::now();
            dialog.SepeteEkleClick();
            added.push_back(Ms(start));
            stored = dialog.Eklenen();
            (void)check;
        }
        std::printf("%d pasted lines: %d found, %d added per run; %d runs\n", lines, found, stored, runs);
        const Figures bc = Summarise(bareCheck), ba = Summarise(bareAdd);
        Print("shown (Kontrol Et to painted)", Summarise(shown), &bc);
        Print("SepetTopluKontrol through the proxy", bc, nullptr);
        Print("added (Sepete Ekle, one call)", Summarise(added), &ba);
        Print("SepetTopluEkle through the proxy", ba, nullptr);
        server.client->SepetHepsiniSil(login);
    }
    if (temporary) {
        std::filesystem::remove_all(folder);
    }
    return 0;
}
