// The customer selection of a sales representative as he sees it, against the real services
// in-process on loopback over the demo database grown to 20,000 customers of his (two account
// movements each; 5,000 of them with a new order): a search typed into "Cari Seçimi" (Enter) to
// the list loaded and painted, the list of all his customers, and the status list "Yeni Alınan
// Siparişler" of 5,000 customers. Beside each, the bare call through the proxy in the same run.
// Median and 99th percentile.
//
// Usage: QT_QPA_PLATFORM=offscreen salesdesk_bench [--accounts N] [--listed N] [--runs R]
#include "bench/ordering_bench_support.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "common/numbers.h"
#include "remote/connection.h"
#include "salesdesk/tseccari.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demologin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <unistd.h>

using namespace bench;

namespace {

// `accounts` customers served by the second demo representative, with Turkish names, cities and
// contacts, two movements each (an invoice and a part payment); the first `listed` of them with
// a new order. Returns the number of customers in the first city, the one the search looks for.
int GrowCustomers(Store& store, int accounts, int listed) {
    static const char* const kWords[] = {"ANADOLU", "KARADENİZ", "EGE",    "MARMARA", "AKDENİZ", "TRAKYA",
                                         "DOĞU",    "GÜNEY",     "ÇAĞDAŞ", "ÖZGÜR",   "YILDIZ",  "ŞAHİN"};
    static const char* const kTrades[] = {"OTO",  "OTOMOTİV",    "YEDEK PARÇA", "DİZEL",
                                          "FREN", "SÜSPANSİYON", "OTO ELEKTRİK"};
    static const char* const kForms[] = {"LTD. ŞTİ.", "A.Ş.", "TİC.", "SAN. VE TİC. LTD. ŞTİ."};
    static const char* const kCities[] = {"ESKİŞEHİR", "İSTANBUL", "İZMİR",   "ANKARA", "MUĞLA",     "ÇORUM",
                                          "DÜZCE",     "AĞRI",     "KÜTAHYA", "ŞIRNAK", "BALIKESİR", "IĞDIR"};
    static const char* const kNames[] = {"AHMET",   "MEHMET", "AYŞE", "FATMA",
                                         "HÜSEYİN", "ÖMER",   "ŞULE", "İBRAHİM"};
    static const char* const kSurnames[] = {"YILMAZ", "KAYA",   "DEMİR",  "ÇELİK",
                                            "ŞAHİN",  "YILDIZ", "ÖZTÜRK", "AYDIN"};
    int inFirstCity = 0;
    store.Write([&](soci::session& sql) {
        const std::int64_t rep =
            QueryInt(sql, "SELECT sales_rep_id FROM users WHERE user_name = 'TEMSILCI2'", Params());
        const std::int64_t user =
            QueryInt(sql, "SELECT id FROM users WHERE user_name = 'TEMSILCI2'", Params());
        for (int i = 0; i < accounts; ++i) {
            char code[32];
            std::snprintf(code, sizeof code, "130.%02d.%05d", i % 100, i);
            const std::string name = std::string(kWords[i % 12]) + " " + kTrades[(i / 12) % 7] + " " +
                                     kSurnames[(i / 84) % 8] + " " + kForms[i % 4];
            const std::string city = kCities[(i * 7) % 12];
            inFirstCity += city == kCities[0] ? 1 : 0;
            const std::int64_t account = QueryInt(
                sql,
                "INSERT INTO accounts (code, name, contact, address1, district, city, phone1, email, "
                "tax_office, tax_no, sales_rep_id) VALUES (:c, :n, :k, 'SANAYİ SİTESİ 3. BLOK', 'MERKEZ', "
                ":city, '0212 555 00 00', 'bayi@example.com.tr', 'MERKEZ V.D.', '1234567890', :r) RETURNING "
                "id",
                Params()
                    .Add("c", std::string(code))
                    .Add("n", name)
                    .Add("k", std::string(kNames[i % 8]) + " " + kSurnames[(i / 8) % 8])
                    .Add("city", city)
                    .Add("r", rep));
            Execute(sql, "INSERT INTO rep_accounts (rep_id, account_id) VALUES (:r, :a)",
                    Params().Add("r", rep).Add("a", account));
            Execute(sql,
                    "INSERT INTO account_movements (account_id, kind, document_no, moved_at, due_on, debit) "
                    "VALUES (:a, 'Toptan Satış Faturası', 'ZBF', '2026-01-10T10:00:00', '2026-02-09', :d)",
                    Params().Add("a", account).Add("d", 1000.0 + i % 977));
            Execute(sql,
                    "INSERT INTO account_movements (account_id, kind, document_no, moved_at, credit) VALUES "
                    "(:a, 'Tahsilat', 'THS', '2026-01-20T10:00:00', 500)",
                    Params().Add("a", account));
            if (i < listed) {
                Execute(
                    sql,
                    "INSERT INTO orders (account_id, ordered_at, status, delivery_type_id, cargo_type_id, "
                    "placed_by) VALUES (:a, '2026-02-01T09:00:00', 2, 1, 1, :u)",
                    Params().Add("a", account).Add("u", user));
            }
        }
    });
    return inFirstCity;
}

void PressEnter(QLineEdit* edit) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

struct Measured {
    std::vector<double> shown, bare, shownCpu, bareCpu;
    int rows = 0;
};

// The processor time of the whole process (client and in-process server threads) in ms: on a
// machine shared with other work it shows what the step costs, whatever the wall clock says.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const int accounts = IntOption(argc, argv, "--accounts", 20000);
    const int listed = IntOption(argc, argv, "--listed", 5000);
    const int runs = IntOption(argc, argv, "--runs", 10);
    const auto app = StartWindows(argc, argv);
    const auto folder = RunFolder("salesdesk_bench");
    {
        Catalogue demo(folder, "demo", 0);
        const auto growStart = Clock::now();
        const int inFirstCity = GrowCustomers(*demo.store, accounts, listed);
        const double growMs = Ms(growStart);
        LocalServer server(demo.store, 500);

        // The window on a connection logged in as the login dialog does; the bare calls go with
        // the same session.
        DSConnection bag;
        bag.HostName = "127.0.0.1";
        bag.Port = std::to_string(server.server->Port());
        auto login = LogIn(bag, "DEMO-TEMSILCI2", "TEMSILCI2");
        server.connection->Session()->Set(bag.Session()->Get());
        Tseccari window;
        window.bag = &bag;
        window.bilgim = login.get();
        window.SepetSayisiYaz();
        window.TusSonuclari();
        window.resize(1266, 668);
        window.show();
        QCoreApplication::processEvents();

        auto measure = [&](const std::function<void()>& act, const std::function<void()>& bareCall) {
            Measured m;
            for (int i = 0; i < runs + 2; ++i) {
                const double cpu = CpuMs();
                const auto start = Clock::now();
                act();
                window.cxGrid1->View()->viewport()->repaint();
                const double ms = Ms(start);
                const double shownCpu = CpuMs() - cpu;
                const double callCpu = CpuMs();
                const auto callStart = Clock::now();
                bareCall();
                const double callMs = Ms(callStart);
                if (i >= 2) {
                    m.shown.push_back(ms);
                    m.bare.push_back(callMs);
                    m.shownCpu.push_back(shownCpu);
                    m.bareCpu.push_back(CpuMs() - callCpu);
                }
            }
            m.rows = window.CARILER->RecordCount();
            return m;
        };
        // The city typed as users type it: lower case, without the Turkish letters.
        const std::string city = "eskisehir";
        const Measured search = measure(
            [&] {
                window.NEdit1->setText(QString::fromStdString(city));
                PressEnter(window.NEdit1);
            },
            [&] { server.client->CariAra(*login, city); });
        const Measured all =
            measure([&] { window.sBitBtn2->click(); }, [&] { server.client->CariAra(*login, ""); });
        const Measured state =
            measure([&] { window.alinditus->click(); }, [&] { server.client->CariSepetVer(*login, 2); });

        std::printf(
            "%d customers grown in %.1f s (demo seeded in %.1f s); %d in the searched city, %d with a "
            "new order\n",
            accounts, growMs / 1000, demo.seedSeconds, inFirstCity, listed);
        auto print = [](const char* what, const Measured& m, const char* call) {
            const Figures s = Summarise(m.shown), b = Summarise(m.bare);
            const Figures sc = Summarise(m.shownCpu), bc = Summarise(m.bareCpu);
            std::printf("%-34s %6d rows: typed->painted median %6.1f ms  p99 %6.1f ms (processor %6.1f ms) | "
                        "bare %s median %6.1f ms  p99 %6.1f ms (processor %6.1f ms)\n",
                        what, m.rows, s.median, s.p99, sc.median, call, b.median, b.p99, bc.median);
        };
        print("search \"eskisehir\"", search, "CariAra");
        print("all customers (empty search)", all, "CariAra");
        print("status list \"Yeni Alınan\" (2)", state, "CariSepetVer");
    }
    std::filesystem::remove_all(folder);
    return 0;
}
