// The load of scripts/soak.sh: simulated dealers through the real client proxy against a load
// balancer in front of several server instances that get killed and restarted under them.
//
//   soak_driver run --host H --port P --out FILE [--clients N] [--seconds S]
//       Each client is a dealer of its own account, or (every fourth) a sales representative
//       acting for an account of his that no other client uses, who looks up his accounts each
//       round. Again and again it searches the stock, puts three parts into the account's basket,
//       reads and ticks it, sends the order with a message of its own ("SOAK-c<client>-o<n>")
//       and reads the account's orders and statement. A call that loses
//       its connection is sent again on a new one with the same session (the client's own
//       retry), except the order and the basket line, whose outcome is then unknown: the client
//       empties its basket and starts the round again. Prints calls per second, p50 and p99 per
//       call kind and the errors by kind; writes one line per order attempt:
//       "<acked|unknown> <account> <message> <lines>".
//   soak_driver check --db URL --out FILE
//       Every acknowledged order is in the database exactly once with all its lines; an
//       unanswered one at most once and whole; no order is without lines. Exit status 0 when all
//       holds.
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
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Arguments {
    std::string mode, host = "127.0.0.1", port, out, db;
    int clients = 12;
    int seconds = 300;
};

struct Attempt {
    std::string status;
    std::int32_t account = 0;
    std::string message;
    std::size_t lines = 0;
};

// What all clients measured.
struct Figures {
    std::mutex mutex;
    std::map<std::string, std::vector<double>> milliseconds; // per call kind
    std::map<std::string, long> errors;                      // per call kind and error
    std::vector<Attempt> attempts;
    long reconnects = 0;
};

// The outcome of a call that lost its connection and may not be sent twice.
struct Unknown {};

// Every fourth client is a representative.
bool IsRepresentative(int number) {
    return number % 4 == 3;
}

class Client {
public:
    // A dealer logs in on his own computer; a representative on his, then takes the first of his
    // accounts that is not in `taken` (the accounts other clients order for) and adds it there.
    Client(const Arguments& a, Figures& figures, int number, std::set<std::int32_t>& taken)
        : a_(a), figures_(figures), number_(number), representative_(IsRepresentative(number)) {
        char identity[32];
        if (representative_) {
            std::snprintf(identity, sizeof identity, "DEMO-TEMSILCI%d", 1 + (number / 4) % 2);
        } else {
            std::snprintf(identity, sizeof identity, "DEMO-CARI-%02d", 4 + (number - number / 4) % 21);
        }
        identity_ = identity;
        Connect();
        record_ = LogIn(*connection_, identity_, DemoUser(identity_));
        session_ = connection_->Session()->Get();
        if (!representative_) {
            account_ = record_->CARINO();
            taken.insert(account_);
            return;
        }
        auto accounts = proxy_->CariAra(*record_, "");
        auto column = static_cast<size_t>(accounts->ColumnIndex("CARINO"));
        for (size_t r = 0; r < accounts->RowCount() && account_ == 0; ++r) {
            auto account = static_cast<std::int32_t>(accounts->AsInt(r, column));
            if (taken.insert(account).second) {
                account_ = account;
            }
        }
        if (account_ == 0) {
            throw Error(identity_ + " has no account left that no other client orders for");
        }
        record_->SetCARINO(account_);
    }

    int Number() const { return number_; }

    void Run(Clock::time_point deadline) {
        Call("SepetHepsiniSil", true, [&] { proxy_->SepetHepsiniSil(*record_); });
        std::vector<std::int32_t> parts;
        Call("StokAraGetir", true, [&] {
            auto found = proxy_->StokAraGetir("FILTRE", *record_);
            auto column = static_cast<size_t>(found->ColumnIndex("STOK_STOKNO"));
            for (size_t r = 0; r < found->RowCount() && parts.size() < 30; ++r) {
                parts.push_back(static_cast<std::int32_t>(found->AsInt(r, column)));
            }
        });
        std::int32_t company = 0;
        Call("KargolarVer", true,
             [&] { company = static_cast<std::int32_t>(proxy_->KargolarVer(1)->AsInt(0, 0)); });
        const char* searches[] = {"FILTRE", "YAG", "BALATA", "AMORTISOR", "BUJI"};
        for (int round = 0; Clock::now() < deadline && parts.size() >= 3; ++round) {
            try {
                if (representative_) {
                    Call("CariAra", true, [&] { proxy_->CariAra(*record_, searches[round % 5]); });
                }
                Call("StokAraGetir", true, [&] { proxy_->StokAraGetir(searches[round % 5], *record_); });
                for (int i = 0; i < 3; ++i) {
                    std::int32_t part = parts[static_cast<size_t>(round * 3 + i) % parts.size()];
                    Call("SepetEkle2", false, [&] {
                        proxy_->SepetEkle2(*record_, account_, part, "", "", 1 + i + 3 * (round % 3000), 20,
                                           0, 0, 0, 0, 0, 0, 0);
                    });
                }
                std::vector<std::int32_t> lines;
                Call("SepetVer2", true, [&] {
                    lines.clear();
                    auto basket = proxy_->SepetVer2(account_);
                    auto sirano = static_cast<size_t>(basket->ColumnIndex("SIRANO"));
                    for (size_t r = 0; r < basket->RowCount(); ++r) {
                        lines.push_back(static_cast<std::int32_t>(basket->AsInt(r, sirano)));
                    }
                });
                for (std::int32_t line : lines) {
                    Call("SepetSecimGuncelle", true, [&] { proxy_->SepetSecimGuncelle(line, 1); });
                }
                Attempt attempt{"unknown", account_,
                                "SOAK-c" + std::to_string(number_) + "-o" + std::to_string(round),
                                lines.size()};
                try {
                    bool stored = false;
                    Call("SiparisKaydet", false, [&] {
                        stored = proxy_->SiparisKaydet(*record_, account_, 1, 1, attempt.message, 0, company);
                    });
                    attempt.status = stored ? "acked" : "refused";
                } catch (const Unknown&) {
                }
                {
                    std::lock_guard lock(figures_.mutex);
                    figures_.attempts.push_back(attempt);
                }
                if (attempt.status != "acked") {
                    Call("SepetHepsiniSil", true, [&] { proxy_->SepetHepsiniSil(*record_); });
                }
                Call("OncekiSiparisler", true, [&] { proxy_->OncekiSiparisler(account_); });
                Call("CariEkstreVer", true, [&] { proxy_->CariEkstreVer(account_); });
            } catch (const Unknown&) {
                Call("SepetHepsiniSil", true, [&] { proxy_->SepetHepsiniSil(*record_); });
            }
        }
    }

private:
    void Connect() {
        connection_ = std::make_unique<DSConnection>();
        connection_->HostName = a_.host;
        connection_->Port = a_.port;
        connection_->Open();
        proxy_ = std::make_unique<TServerMethods1Client>(connection_.get());
        if (!session_.empty()) {
            connection_->Session()->Set(session_);
        }
    }

    // Reconnects until the balancer answers again (an instance was killed, or the database is
    // restarting); the session is kept.
    void Reconnect() {
        for (int i = 0; i < 600; ++i) {
            try {
                Connect();
                std::lock_guard lock(figures_.mutex);
                ++figures_.reconnects;
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        throw Error("the balancer did not answer for a minute");
    }

    void Call(const std::string& kind, bool again, const std::function<void()>& call) {
        for (int tries = 0;; ++tries) {
            auto start = Clock::now();
            std::string error;
            bool lost = false;
            try {
                call();
                std::chrono::duration<double, std::milli> took = Clock::now() - start;
                std::lock_guard lock(figures_.mutex);
                figures_.milliseconds[kind].push_back(took.count());
                return;
            } catch (const ConnectionError& e) {
                error = "connection lost";
                lost = true;
            } catch (const std::exception& e) {
                error = std::string(e.what()).substr(0, 60);
            }
            {
                std::lock_guard lock(figures_.mutex);
                ++figures_.errors[kind + ": " + error];
            }
            if (lost) {
                Reconnect();
                if (!again) {
                    throw Unknown{};
                }
            } else {
                // An error the server answered (the database restarting): nothing was written;
                // try again after a pause.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            if (tries > 300) {
                throw Error(kind + " failed again and again: " + error);
            }
        }
    }

    const Arguments& a_;
    Figures& figures_;
    int number_;
    bool representative_;
    std::string identity_;
    std::unique_ptr<DSConnection> connection_;
    std::unique_ptr<TServerMethods1Client> proxy_;
    std::shared_ptr<TSonucBilgisi> record_;
    std::int32_t account_ = 0;
    std::string session_;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

int Run(const Arguments& a) {
    Figures figures;
    auto start = Clock::now();
    auto deadline = start + std::chrono::seconds(a.seconds);
    std::vector<std::thread> threads;
    int failed = 0;
    std::mutex failMutex;
    // The clients log in one after the other, dealers first, so that each representative picks an
    // account no dealer orders for.
    std::vector<std::unique_ptr<Client>> clients(static_cast<size_t>(a.clients));
    std::set<std::int32_t> taken;
    for (bool representatives : {false, true}) {
        for (int c = 0; c < a.clients; ++c) {
            if (IsRepresentative(c) != representatives) {
                continue;
            }
            try {
                clients[static_cast<size_t>(c)] = std::make_unique<Client>(a, figures, c, taken);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "soak_driver: client %d did not start: %s\n", c, e.what());
                ++failed;
            }
        }
    }
    for (auto& client : clients) {
        if (!client) {
            continue;
        }
        threads.emplace_back([&, c = client.get()] {
            try {
                c->Run(deadline);
            } catch (const std::exception& e) {
                std::lock_guard lock(failMutex);
                std::fprintf(stderr, "soak_driver: client %d stopped: %s\n", c->Number(), e.what());
                ++failed;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::chrono::duration<double> took = Clock::now() - start;
    long calls = 0;
    std::printf("%-20s %8s %10s %10s\n", "call", "calls", "p50 ms", "p99 ms");
    for (const auto& [kind, values] : figures.milliseconds) {
        calls += static_cast<long>(values.size());
        std::printf("%-20s %8zu %10.1f %10.1f\n", kind.c_str(), values.size(), Percentile(values, 0.5),
                    Percentile(values, 0.99));
    }
    std::printf("calls per second: %.1f over %.0f s with %d clients; %ld reconnections\n",
                static_cast<double>(calls) / took.count(), took.count(), a.clients, figures.reconnects);
    std::printf("errors by kind:%s\n", figures.errors.empty() ? " none" : "");
    for (const auto& [kind, n] : figures.errors) {
        std::printf("  %6ld  %s\n", n, kind.c_str());
    }
    std::ofstream out(a.out);
    std::map<std::string, int> counts;
    for (const Attempt& attempt : figures.attempts) {
        out << attempt.status << ' ' << attempt.account << ' ' << attempt.message << ' ' << attempt.lines
            << '\n';
        ++counts[attempt.status];
    }
    std::printf("orders: %d acknowledged, %d unanswered, %d refused; %d clients stopped\n", counts["acked"],
                counts["unknown"], counts["refused"], failed);
    return failed == 0 ? 0 : 1;
}

int Check(const Arguments& a) {
    auto store = Store::Open(a.db, 1);
    auto lease = store->Acquire();
    soci::session& sql = lease.Session();
    int faults = 0, acked = 0, unanswered = 0, storedUnanswered = 0;
    auto fault = [&](const std::string& text) {
        std::fprintf(stderr, "soak check: %s\n", text.c_str());
        ++faults;
    };
    std::ifstream in(a.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Attempt attempt;
        fields >> attempt.status >> attempt.account >> attempt.message >> attempt.lines;
        std::int64_t orders =
            QueryInt(sql, "SELECT COUNT(*) FROM orders WHERE message = :m AND account_id = :a",
                     Params().Add("m", attempt.message).Add("a", attempt.account));
        std::int64_t lines =
            QueryInt(sql,
                     "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id WHERE "
                     "o.message = :m",
                     Params().Add("m", attempt.message));
        auto size = static_cast<std::int64_t>(attempt.lines);
        if (attempt.status == "acked") {
            ++acked;
            if (orders != 1 || lines != size) {
                fault(attempt.message + ": acknowledged with " + std::to_string(size) +
                      " lines; in the database " + std::to_string(orders) + " orders with " +
                      std::to_string(lines) + " lines");
            }
        } else if (attempt.status == "unknown") {
            ++unanswered;
            storedUnanswered += orders == 1 ? 1 : 0;
            if (orders > 1 || (orders == 1 && lines != size)) {
                fault(attempt.message + ": unanswered; in the database " + std::to_string(orders) +
                      " orders with " + std::to_string(lines) + " lines");
            }
        } else {
            fault(attempt.message + ": refused by the server");
        }
    }
    std::int64_t bare = QueryInt(sql,
                                 "SELECT COUNT(*) FROM orders o WHERE NOT EXISTS (SELECT 1 FROM order_lines "
                                 "l WHERE l.order_id = o.id)",
                                 Params());
    if (bare != 0) {
        fault(std::to_string(bare) + " orders without lines");
    }
    std::printf(
        "soak check: %d acknowledged orders each there once with all lines; %d unanswered, %d of them "
        "stored whole; %s\n",
        acked, unanswered, storedUnanswered, faults ? "FAULTS FOUND" : "all checks passed");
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
        if (a.mode == "check" && !a.out.empty() && !a.db.empty()) {
            return Check(a);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak_driver: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: soak_driver run --host H --port P --out FILE [--clients N] [--seconds S]\n"
                         "       soak_driver check --db URL --out FILE\n");
    return 2;
}
