// The account history as the user sees it, against the real services in-process on loopback
// over the demo database grown to a long history: "Önceki Siparişler" of a dealer with 5,000
// orders from showing the page to the grid attached and painted, and the order detail of a
// 500-line order from the menu item to the window shown and painted (its two loads on the main
// connection included). Beside each, the bare calls through the proxy in the same run.
// Median and 99th percentile.
//
// Usage: QT_QPA_PLATFORM=offscreen history_bench [--orders N] [--lines N] [--runs R]
#include "account/hesapgecmisimodulu.h"
#include "account/oncekisiparislersayfasi.h"
#include "account/tayrinti_siparis.h"
#include "bench/ordering_bench_support.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "common/numbers.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demologin.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace bench;

namespace {

// `orders` orders of two lines each for the account, and one more order of `lines` lines;
// returns the number of the long order.
std::int64_t GrowHistory(Store& store, std::int64_t account, int orders, int lines) {
    std::int64_t longOrder = 0;
    store.Write([&](soci::session& sql) {
        const std::int64_t user =
            QueryInt(sql, "SELECT MIN(id) FROM users WHERE account_id = :a", Params().Add("a", account));
        const std::int64_t parts = QueryInt(sql, "SELECT COUNT(*) FROM stock_items", Params());
        const std::int64_t firstPart = QueryInt(sql, "SELECT MIN(id) FROM stock_items", Params());
        auto addOrder = [&](int n, int lineCount) {
            char at[32];
            std::snprintf(at, sizeof at, "2020-%02d-%02dT%02d:%02d:00", 1 + n % 12, 1 + n % 28, 8 + n % 9,
                          n % 60);
            const std::int64_t order = QueryInt(
                sql,
                "INSERT INTO orders (account_id, ordered_at, status, delivery_type_id, cargo_type_id, "
                "message, placed_by) VALUES (:a, :at, :st, 1, 1, 'Deneme', :u) RETURNING id",
                Params().Add("a", account).Add("at", std::string(at)).Add("st", 2 + n % 6).Add("u", user));
            for (int l = 1; l <= lineCount; ++l) {
                Execute(
                    sql,
                    "INSERT INTO order_lines (order_id, line_no, stock_id, quantity, unit_price, "
                    "first_price, "
                    "rate1, rate2, rate3, rate4, tax_rate, delivered, remaining, added_at, added_by) VALUES "
                    "(:o, :n, :s, 3, 125.5, 125.5, 10, 5, 0, 0, 20, 1, 2, :at, :u)",
                    Params()
                        .Add("o", order)
                        .Add("n", l)
                        .Add("s", firstPart + (n * 7 + l) % parts)
                        .Add("at", std::string(at))
                        .Add("u", user));
            }
            return order;
        };
        for (int n = 0; n < orders; ++n) {
            addOrder(n, 2);
        }
        longOrder = addOrder(orders, lines);
    });
    return longOrder;
}

} // namespace

int main(int argc, char** argv) {
    const int orders = IntOption(argc, argv, "--orders", 5000);
    const int lines = IntOption(argc, argv, "--lines", 500);
    const int runs = IntOption(argc, argv, "--runs", 20);
    const auto app = StartWindows(argc, argv);
    const auto folder = RunFolder("history_bench");

    {
        Catalogue demo(folder, "demo", 0);
        LocalServer server(demo.store, 500);
        // The real main window, logged in as the login dialog does (without the dialog) as the
        // demo dealer; the bare calls go with the same session.
        TForm1 form;
        form.bagc.HostName = "127.0.0.1";
        form.bagc.Port = std::to_string(server.server->Port());
        auto login = LogIn(form.bagc, "DEMO-BAYI3", "BAYI3");
        server.connection->Session()->Set(form.bagc.Session()->Get());
        const std::int32_t carino = login->CARINO();
        const auto growStart = Clock::now();
        const auto longOrder = static_cast<std::int32_t>(GrowHistory(*demo.store, carino, orders, lines));
        const double growMs = Ms(growStart);

        form.sbilgi.Kopyala(*login);
        form.setWindowState(Qt::WindowNoState);
        form.resize(1600, 1000);
        form.show();
        QCoreApplication::processEvents();

        OncekiSiparislerSayfasi& sayfa = form.hesapModulu->OncekiSiparisler();
        bool done = false;
        QObject::connect(&sayfa, &OncekiSiparislerSayfasi::Yuklendi, &sayfa, [&done] { done = true; });
        std::vector<double> page, pageBare;
        for (int i = 0; i < runs + 2; ++i) {
            form.sPageControl1->setCurrentWidget(form.sstoklistesi);
            QCoreApplication::processEvents();
            done = false;
            const auto start = Clock::now();
            form.sPageControl1->setCurrentWidget(form.sonceki);
            RunUntil(done);
            sayfa.cxGrid3->View()->viewport()->repaint();
            const double ms = Ms(start);
            const auto callStart = Clock::now();
            server.client->OncekiSiparisler(carino);
            const double callMs = Ms(callStart);
            if (i >= 2) {
                page.push_back(ms);
                pageBare.push_back(callMs);
            }
        }

        std::vector<double> detail, detailBare;
        int shownLines = 0;
        QString total;
        for (int i = 0; i < runs + 2; ++i) {
            const auto start = Clock::now();
            std::unique_ptr<Tayrinti_siparis> window =
                Tayrinti_siparis::Ac(&form, form.bagc, form.sbilgi, longOrder);
            window->show();
            QCoreApplication::processEvents();
            window->cxGrid2->View()->viewport()->repaint();
            const double ms = Ms(start);
            shownLines = window->sepet->RecordCount();
            total = window->geneltoplaml->text();
            window->close();
            window.reset();
            const auto callStart = Clock::now();
            server.client->SiparisAyrintisi2(carino, longOrder);
            server.client->SiparisAytintisiDip(0, longOrder);
            const double callMs = Ms(callStart);
            if (i >= 2) {
                detail.push_back(ms);
                detailBare.push_back(callMs);
            }
        }

        const Figures p = Summarise(page), pb = Summarise(pageBare);
        const Figures d = Summarise(detail), db = Summarise(detailBare);
        std::printf("history grown by %d orders and one of %d lines in %.1f s (demo seeded in %.1f s)\n",
                    orders, lines, growMs / 1000, demo.seedSeconds);
        std::printf("previous orders page, %d orders: show->painted median %6.1f ms  p99 %6.1f ms | bare "
                    "OncekiSiparisler median %6.1f ms  p99 %6.1f ms\n",
                    sayfa.ONCEKILER->RecordCount(), p.median, p.p99, pb.median, pb.p99);
        std::printf("order detail, %d lines: menu->shown and painted median %6.1f ms  p99 %6.1f ms | bare "
                    "SiparisAyrintisi2 + SiparisAytintisiDip median %6.1f ms  p99 %6.1f ms | total %s\n",
                    shownLines, d.median, d.p99, db.median, db.p99, total.toUtf8().constData());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
