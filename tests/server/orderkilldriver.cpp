// The ordering side of the kill test (scripts/kill-test.sh): concurrent dealers order through the
// real client proxy until the server dies under them, then, against the restarted server and its
// database, every order is checked.
//
//   order_kill_driver run --host H --port P --out FILE [--clients N] [--seconds S]
//       Each client is a dealer of its own account that, again and again, puts three parts into
//       its basket, ticks them and sends the order with a message of its own ("KILL-c<client>-o<n>").
//       Stops at the first connection error (the server was killed) or after S seconds, and writes
//       one line per order sent: "<acked|refused|unknown> <account> <message> <basket line ids>".
//   order_kill_driver check --db URL --out FILE --host H --port P
//       Checks the database against that file: every acknowledged order is there exactly once, an
//       unanswered one at most once; an order that is there has all its lines and its basket lines
//       are gone; one that is not there left its basket lines in place; no order has no lines.
//       Then orders once more through the restarted server. Exit status 0 when all holds.
#include "common/error.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demologin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
    std::string mode, host = "127.0.0.1", port, out, db;
    int clients = 8;
    int seconds = 40;
};

struct Attempt {
    std::string status; // acked | refused | unknown
    std::int32_t account = 0;
    std::string message;
    std::vector<std::int64_t> basketIds;
    std::vector<std::int64_t> basketStocks; // the part of each basket line
    std::vector<double> basketQuantities;   // and its quantity, which no other attempt uses
};

// A dealer logged in on a connection of its own. The one place that knows how a client logs in.
struct Dealer {
    std::unique_ptr<DSConnection> connection;
    std::unique_ptr<TServerMethods1Client> proxy;
    std::shared_ptr<TSonucBilgisi> record;
    std::int32_t account = 0;
};

Dealer LogIn(const Arguments& a, const std::string& identity) {
    Dealer dealer;
    dealer.connection = std::make_unique<DSConnection>();
    dealer.connection->HostName = a.host;
    dealer.connection->Port = a.port;
    dealer.connection->Open();
    dealer.proxy = std::make_unique<TServerMethods1Client>(dealer.connection.get());
    dealer.record = ::LogIn(*dealer.connection, identity, DemoUser(identity));
    dealer.account = dealer.record->CARINO();
    return dealer;
}

std::string Identity(int client) {
    char identity[32];
    std::snprintf(identity, sizeof identity, "DEMO-CARI-%02d", 4 + client % 21);
    return identity;
}

// What every order needs: parts to order and a cargo company.
struct Catalogue {
    std::vector<std::int32_t> parts;
    std::int32_t company = 0;
};

Catalogue FindCatalogue(Dealer& dealer) {
    Catalogue c;
    auto found = dealer.proxy->StokAraGetir("A", *dealer.record);
    auto column = static_cast<size_t>(found->ColumnIndex("STOK_STOKNO"));
    for (size_t r = 0; r < found->RowCount() && c.parts.size() < 12; ++r) {
        c.parts.push_back(static_cast<std::int32_t>(found->AsInt(r, column)));
    }
    c.company = static_cast<std::int32_t>(dealer.proxy->KargolarVer(1)->AsInt(0, 0));
    return c;
}

// Fills the basket with three parts, ticks them and sends the order; the attempt says how it
// went. Throws ConnectionError when the server goes away before the order is sent.
Attempt OrderOnce(Dealer& dealer, const Catalogue& catalogue, const std::string& message, int round) {
    for (int i = 0; i < 3; ++i) {
        std::int32_t part = catalogue.parts[static_cast<size_t>(round * 3 + i) % catalogue.parts.size()];
        // A quantity of this round's own, so that a line of another round that takes over a
        // deleted line's id (SQLite reuses the id of a deleted last row) is never taken for it.
        dealer.proxy->SepetEkle2(*dealer.record, dealer.account, part, "", "", 1 + i + 3 * (round % 3000), 20,
                                 0, 0, 0, 0, 0, 0, 0);
    }
    Attempt attempt;
    attempt.account = dealer.account;
    attempt.message = message;
    auto basket = dealer.proxy->SepetVer2(dealer.account);
    auto sirano = static_cast<size_t>(basket->ColumnIndex("SIRANO"));
    auto stokno = static_cast<size_t>(basket->ColumnIndex("STOKNO"));
    auto miktar = static_cast<size_t>(basket->ColumnIndex("MIKTAR"));
    for (size_t r = 0; r < basket->RowCount(); ++r) {
        attempt.basketIds.push_back(basket->AsInt(r, sirano));
        attempt.basketStocks.push_back(basket->AsInt(r, stokno));
        attempt.basketQuantities.push_back(basket->AsDouble(r, miktar));
        dealer.proxy->SepetSecimGuncelle(static_cast<std::int32_t>(basket->AsInt(r, sirano)), 1);
    }
    try {
        bool stored =
            dealer.proxy->SiparisKaydet(*dealer.record, dealer.account, 1, 1, message, 0, catalogue.company);
        attempt.status = stored ? "acked" : "refused";
    } catch (const ConnectionError&) {
        attempt.status = "unknown";
    }
    return attempt;
}

int Run(const Arguments& a) {
    Dealer setup = LogIn(a, Identity(0));
    Catalogue catalogue = FindCatalogue(setup);
    if (catalogue.parts.size() < 3) {
        std::fprintf(stderr, "order_kill_driver: not enough parts found\n");
        return 1;
    }
    std::mutex mutex;
    std::vector<Attempt> attempts;
    std::vector<std::string> failures; // errors other than the server's going away
    auto deadline = Clock::now() + std::chrono::seconds(a.seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < a.clients; ++c) {
        threads.emplace_back([&, c] {
            try {
                Dealer dealer = LogIn(a, Identity(c));
                dealer.proxy->SepetHepsiniSil(*dealer.record);
                for (int o = 0; Clock::now() < deadline; ++o) {
                    Attempt attempt = OrderOnce(dealer, catalogue,
                                                "KILL-c" + std::to_string(c) + "-o" + std::to_string(o), o);
                    std::lock_guard lock(mutex);
                    attempts.push_back(attempt);
                    if (attempt.status != "acked") {
                        return;
                    }
                }
            } catch (const ConnectionError&) {
                // The server went away between two orders.
            } catch (const std::exception& e) {
                std::fprintf(stderr, "order_kill_driver: client %d: %s\n", c, e.what());
                std::lock_guard lock(mutex);
                failures.push_back(e.what());
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::ofstream out(a.out);
    std::map<std::string, int> counts;
    for (const Attempt& attempt : attempts) {
        out << attempt.status << ' ' << attempt.account << ' ' << attempt.message << ' ';
        for (size_t i = 0; i < attempt.basketIds.size(); ++i) {
            out << (i ? "," : "") << attempt.basketIds[i] << ':' << attempt.basketStocks[i] << ':'
                << attempt.basketQuantities[i];
        }
        out << '\n';
        ++counts[attempt.status];
    }
    std::printf("order_kill_driver: %d orders acknowledged, %d unanswered, %d refused\n", counts["acked"],
                counts["unknown"], counts["refused"]);
    return failures.empty() ? 0 : 1;
}

std::vector<Attempt> ReadAttempts(const std::string& file) {
    std::vector<Attempt> attempts;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Attempt attempt;
        std::string ids;
        fields >> attempt.status >> attempt.account >> attempt.message >> ids;
        std::istringstream list(ids);
        for (std::string entry; std::getline(list, entry, ',');) {
            std::istringstream parts(entry);
            std::string id, stock, quantity;
            std::getline(parts, id, ':');
            std::getline(parts, stock, ':');
            std::getline(parts, quantity, ':');
            attempt.basketIds.push_back(std::stoll(id));
            attempt.basketStocks.push_back(std::stoll(stock));
            attempt.basketQuantities.push_back(std::stod(quantity));
        }
        attempts.push_back(attempt);
    }
    return attempts;
}

int Check(const Arguments& a) {
    std::vector<Attempt> attempts = ReadAttempts(a.out);
    auto store = Store::Open(a.db, 1);
    auto lease = store->Acquire();
    soci::session& sql = lease.Session();
    int faults = 0;
    auto fault = [&](const std::string& text) {
        std::fprintf(stderr, "order_kill_driver: %s\n", text.c_str());
        ++faults;
    };
    int acked = 0, committedUnanswered = 0, unanswered = 0;
    for (const Attempt& attempt : attempts) {
        std::int64_t orders = QueryInt(sql, "SELECT COUNT(*) FROM orders WHERE message = :m",
                                       Params().Add("m", attempt.message));
        std::int64_t order = QueryInt(sql, "SELECT MIN(id) FROM orders WHERE message = :m",
                                      Params().Add("m", attempt.message));
        std::int64_t lines =
            QueryInt(sql, "SELECT COUNT(*) FROM order_lines WHERE order_id = :o", Params().Add("o", order));
        // A line of the attempt is still there when its id holds the same account's same part in
        // the attempt's own quantity: SQLite gives the id of a deleted last row to the next new
        // row, which may be another attempt's line.
        std::int64_t basketLeft = 0;
        for (size_t i = 0; i < attempt.basketIds.size(); ++i) {
            basketLeft += QueryInt(sql,
                                   "SELECT COUNT(*) FROM basket_lines WHERE id = :i AND account_id = :a AND "
                                   "stock_id = :s AND quantity = :q",
                                   Params()
                                       .Add("i", attempt.basketIds[i])
                                       .Add("a", attempt.account)
                                       .Add("s", attempt.basketStocks[i])
                                       .Add("q", attempt.basketQuantities[i]));
        }
        auto size = static_cast<std::int64_t>(attempt.basketIds.size());
        if (attempt.status == "acked") {
            ++acked;
        } else if (attempt.status == "unknown") {
            ++unanswered;
            committedUnanswered += orders == 1 ? 1 : 0;
        }
        if (attempt.status == "refused") {
            fault(attempt.message + ": the server refused the order");
        } else if (attempt.status == "acked" && orders != 1) {
            fault(attempt.message + ": acknowledged, but " + std::to_string(orders) +
                  " orders in the database");
        } else if (orders > 1) {
            fault(attempt.message + ": " + std::to_string(orders) + " orders in the database");
        } else if (orders == 1 && (lines != size || basketLeft != 0)) {
            fault(attempt.message + ": the order has " + std::to_string(lines) + " of " +
                  std::to_string(size) + " lines and " + std::to_string(basketLeft) +
                  " of its basket lines are still there");
        } else if (orders == 0 && basketLeft != size) {
            fault(attempt.message + ": not stored, but " + std::to_string(size - basketLeft) +
                  " of its basket lines are gone");
        }
    }
    std::int64_t bare = QueryInt(sql,
                                 "SELECT COUNT(*) FROM orders o WHERE NOT EXISTS "
                                 "(SELECT 1 FROM order_lines l WHERE l.order_id = o.id)",
                                 Params());
    if (bare != 0) {
        fault(std::to_string(bare) + " orders without lines");
    }
    if (acked == 0) {
        fault("no order was acknowledged before the kill");
    }

    // The restarted server takes orders again.
    Dealer dealer = LogIn(a, Identity(0));
    Catalogue catalogue = FindCatalogue(dealer);
    dealer.proxy->SepetHepsiniSil(*dealer.record);
    if (OrderOnce(dealer, catalogue, "KILL-after-restart", 0).status != "acked") {
        fault("the restarted server did not take an order");
    }
    std::printf(
        "order_kill_driver: %d acknowledged orders all there once; %d unanswered at the kill, %d of them "
        "stored whole, none in part; %s\n",
        acked, unanswered, committedUnanswered, faults ? "FAULTS FOUND" : "all checks passed");
    return faults ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    Arguments a;
    if (argc > 1) {
        a.mode = argv[1];
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        if (name == "--host") {
            a.host = value;
        } else if (name == "--port") {
            a.port = value;
        } else if (name == "--out") {
            a.out = value;
        } else if (name == "--db") {
            a.db = value;
        } else if (name == "--clients") {
            a.clients = std::max(1, std::min(21, std::atoi(value.c_str())));
        } else if (name == "--seconds") {
            a.seconds = std::max(1, std::atoi(value.c_str()));
        }
    }
    try {
        if (a.mode == "run" && !a.port.empty() && !a.out.empty()) {
            return Run(a);
        }
        if (a.mode == "check" && !a.port.empty() && !a.out.empty() && !a.db.empty()) {
            return Check(a);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "order_kill_driver: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: order_kill_driver run|check --host H --port P --out FILE [--db URL] "
                         "[--clients N] [--seconds S]\n");
    return 2;
}
