// The statement page of an account with 20,000 movements: from showing "Cari Ekstre" to the
// running balance computed, the amounts formatted and the grid painted, against the real
// services on loopback. Beside it, in the same run, the bare CariEkstreVer call through the
// proxy and the running balance alone. Median and 99th percentile.
//
// Usage: QT_QPA_PLATFORM=offscreen statement_bench [--movements N] [--runs R]
#include "account/cariekstresayfasi.h"
#include "account/statementlogic.h"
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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace bench;

namespace {

// Replaces the statement of the account with `count` movements of every kind, a day apart.
void FillStatement(Store& store, long long account, int count) {
    // Entries are picked by i % 5; with the debit test below, the first, fourth and fifth kinds
    // are debits and the other two are credits.
    static const char* const kinds[] = {"Toptan Satış Faturası", "Tahsilat", "Satış İade Faturası", "Tediye",
                                        "Devir"};
    store.Write([&](soci::session& sql) {
        // Deleting first leaves the account with exactly count movements, however many earlier
        // runs left behind.
        Execute(sql, "DELETE FROM account_movements WHERE account_id = :a", Params().Add("a", account));
        for (int i = 0; i < count; ++i) {
            const bool debit = i % 5 == 0 || i % 5 == 3 || i % 5 == 4;
            // Example: i = 3 gives 100 + 111 + 0.03 = 211.03.
            const double amount = 100.0 + (i * 37 % 9000) + (i % 100) / 100.0;
            char day[16];
            // The year steps every 4000 movements (i = 0 gives 2010, i = 19999 gives 2014), the
            // month every 300, and the day is 1..28, so every date is valid. Example: i = 4305
            // gives "2011-03-22".
            std::snprintf(day, sizeof day, "20%02d-%02d-%02d", 10 + i / 4000, 1 + i / 300 % 12, 1 + i % 28);
            char document[16];
            // A seven-digit serial, e.g. "EVR0000001" for i = 0.
            std::snprintf(document, sizeof document, "EVR%07d", i + 1);
            Execute(sql,
                    "INSERT INTO account_movements (account_id, kind, document_no, moved_at, due_on, debit, "
                    "credit, description) VALUES (:a, :k, :no, :at, :due, :d, :c, :desc)",
                    Params()
                        .Add("a", account)
                        .Add("k", kinds[i % 5])
                        .Add("no", std::string(document))
                        .Add("at", std::string(day))
                        .Add("due", std::string(day))
                        .Add("d", debit ? amount : 0.0)
                        .Add("c", debit ? 0.0 : amount)
                        .Add("desc", std::string("Hareket ") + std::to_string(i + 1)));
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    const int movements = IntOption(argc, argv, "--movements", 20000);
    const int runs = IntOption(argc, argv, "--runs", 30);
    const auto app = StartWindows(argc, argv);
    const auto folder = RunFolder("statement_bench");

    {
        Catalogue demo(folder, "demo", 0);
        LocalServer server(demo.store, 500);
        TForm1 form;
        form.bagc.HostName = "127.0.0.1";
        form.bagc.Port = std::to_string(server.server->Port());
        // Logged in as the login dialog does; the bare calls go with the same session.
        auto login = LogIn(form.bagc, "DEMO-BAYI3", "BAYI3");
        // The bench's own connection takes the form's session, so the bare CariEkstreVer calls run
        // as the logged-in user.
        server.connection->Session()->Set(form.bagc.Session()->Get());
        form.sbilgi.Kopyala(*login);
        // The movements are written after the login because the account number comes from it.
        FillStatement(*demo.store, login->CARINO(), movements);
        form.setWindowState(Qt::WindowNoState);
        form.resize(1400, 900);
        form.show();
        // Lets the window lay itself out and paint once before any timing starts.
        QCoreApplication::processEvents();

        CariEkstreSayfasi& page = *form.cariEkstre;
        bool done = false;
        // Yuklendi raises the flag that RunUntil waits on, ending the timed part of each round.
        QObject::connect(&page, &CariEkstreSayfasi::Yuklendi, &page, [&done] { done = true; });
        std::vector<double> total, bare, balance;
        // Two extra rounds run as warm-up; only rounds with i >= 2 are recorded.
        for (int i = 0; i < runs + 2; ++i) {
            // Switching to the stock list first means the switch back to the statement tab starts
            // a new load in every round.
            form.sPageControl1->setCurrentWidget(form.sstoklistesi);
            done = false;
            const auto start = Clock::now();
            form.sPageControl1->setCurrentWidget(form.sccariekstre);
            RunUntil(done);
            // A direct repaint paints the grid at once, so the painting falls inside the measured
            // time.
            page.cxGrid4->View()->viewport()->repaint();
            const double ms = Ms(start);

            const auto callStart = Clock::now();
            // The answer is thrown away; only the round trip is timed.
            server.client->CariEkstreVer(login->CARINO());
            const double callMs = Ms(callStart);

            // A second, untimed call supplies a packet the page never touched, so the next timing
            // covers the running balance alone.
            std::shared_ptr<DataPacket> packet = server.client->CariEkstreVer(login->CARINO());
            const auto balanceStart = Clock::now();
            YuruyenBakiyeYaz(*packet);
            const double balanceMs = Ms(balanceStart);
            if (i >= 2) {
                total.push_back(ms);
                bare.push_back(callMs);
                balance.push_back(balanceMs);
            }
        }
        const Figures t = Summarise(total);
        const Figures b = Summarise(bare);
        const Figures r = Summarise(balance);
        // The last row's balance and D column are printed to show that the balance reached the end
        // of the statement.
        ClientDataSet& ekstre = *page.EKSTRE;
        std::printf(
            "statement page, %d movements: show->balance->painted median %6.1f ms  p99 %6.1f ms | bare "
            "CariEkstreVer median %6.1f ms  p99 %6.1f ms | running balance alone median %5.1f ms | last "
            "balance %s %s\n",
            ekstre.RecordCount(), t.median, t.p99, b.median, b.p99, r.median,
            ekstre.DisplayText(ekstre.RecordCount() - 1, ekstre.FieldIndex(QStringLiteral("BAKIYE")))
                .toUtf8()
                .constData(),
            ekstre.AsString(ekstre.RecordCount() - 1, ekstre.FieldIndex(QStringLiteral("D")))
                .toUtf8()
                .constData());
    }
    // The run folder is removed only after the block has closed, so the server, form and catalogue
    // are destroyed before their files go.
    std::filesystem::remove_all(folder);
    return 0;
}
