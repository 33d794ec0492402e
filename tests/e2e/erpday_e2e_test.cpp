// A business day between the distributor's ERP and zubra-server on a database that starts empty
// (--seed none): the ERP sends its master data through the HTTP door with its integration key and
// the dealers' users through the shell door; dealers order through the real API; the ERP reads
// the feed, books the orders and acknowledges them, then sends back the orders' states with
// delivered and remaining quantities, its invoices with their lines and the statement. The
// dealer's pages of the real client ("Önceki Siparişler", "Bakiyeler", "Cari Ekstre") against the
// real server then show exactly what the ERP sent. The same day again with the server killed
// between a feed read and its acknowledgement: the entries come again and every order is booked
// once. And the dealers' orders through HAProxy in front of two instances over PostgreSQL while
// one instance is killed: every order reaches the feed exactly once, none is lost.

#include "account/cariekstresayfasi.h"
#include "account/hesapgecmisimodulu.h"
#include "account/oncekisiparislersayfasi.h"
#include "account/tbakiyesiparisler.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/tstokayarinti.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/messages.h"
#include "common/numbers.h"
#include "orders/radyogrubu.h"
#include "orders/sepetsayfasi.h"
#include "orders/tonaysip.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/e2e/erpsimulator.h"
#include "tests/server/adminrun.h"
#include "tests/server/demologin.h"
#include "tests/server/haproxy.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "tests/server/tempfolder.h"
#include "window/siparismodulu.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using Json = nlohmann::json;

const NumberSeparators kTurkish{U',', U'.'};

// The distributor's master data: one representative, two dealers, one cargo company, one
// delivery type, three parts and a discount.
const char* const kMasterData[][2] = {
    {"reps", "code;name;phone\nT01;AHMET YILMAZ;0212 555 10 01\n"},
    {"accounts", "code;name;city;discount_rate;rep_code\n"
                 "120.01.001;ÖZGÜR OTO YEDEK PARÇA;İSTANBUL;0;T01\n"
                 "120.01.002;ÇAĞDAŞ OTOMOTİV;ANKARA;0;T01\n"},
    {"cargo", "type;company;sort_order\nANLAŞMALI KARGO;ARAS KARGO;1\n"},
    {"delivery", "name;sort_order\nKARGO İLE;1\n"},
    {"parts", "code;name;brand;main_group;tax_rate;list_price;quantity1;quantity2\n"
              "ZBD-101;FREN BALATASI ÖN;BOSCH;FREN;20;100,00;10;5\n"
              "ZBD-202;YAĞ FİLTRESİ;MANN;FİLTRE;20;50,00;10;0\n"
              "ZBD-303;SİLECEK SÜPÜRGESİ;VALEO;AKSESUAR;20;40,00;20;0\n"},
    {"discounts", "account_code;brand;rate1\n120.01.001;BOSCH;10\n"},
};

// The dealers' users, with the computers they log in from.
const char* const kUsers = "user;type;account_code;mail;computer\n"
                           "bayi001;3;120.01.001;bayi001@example.com.tr;ERP-DAY-PC-1\n"
                           "bayi002;3;120.01.002;bayi002@example.com.tr;ERP-DAY-PC-2\n";

struct Dealer {
    const char* user;
    const char* computer;
    const char* account;
};
// The users' names as the login dialog types them: the ERP's small letters become Turkish capitals.
const Dealer kDealers[] = {{"BAYİ001", "ERP-DAY-PC-1", "120.01.001"},
                           {"BAYİ002", "ERP-DAY-PC-2", "120.01.002"}};

// The orders of the day: who, what (part code, quantity) and the dealer's message, which
// tells the orders apart.
struct DayOrder {
    int dealer;
    std::vector<std::pair<std::string, int>> lines;
    std::string message;
};
const std::vector<DayOrder>& DayOrders() {
    static const std::vector<DayOrder> orders = {
        {0, {{"ZBD-101", 3}, {"ZBD-202", 2}}, "Gün siparişi 1"},
        {0, {{"ZBD-303", 4}}, "Gün siparişi 2"},
        {1, {{"ZBD-101", 1}}, "Gün siparişi 3"},
    };
    return orders;
}

std::int64_t Cell(const DataPacket& p, size_t row, const char* column) {
    const int c = p.ColumnIndex(column);
    if (c < 0) {
        throw std::runtime_error(std::string("no column ") + column);
    }
    return p.AsInt(row, static_cast<size_t>(c));
}

// The dealer's order through the real API, as the client sends it: the parts found by their codes
// go into the emptied basket, every line is ticked, and the order goes with the first delivery
// type, cargo type and company. Answers whether the server stored an order.
bool OrderThroughApi(TServerMethods1Client& api, const TSonucBilgisi& dealer, const DayOrder& order) {
    const std::int32_t account = dealer.CARINO();
    api.SepetHepsiniSil(dealer);
    for (const auto& [code, quantity] : order.lines) {
        auto found = api.StokAraGetir(code, dealer);
        const int barkod = found->ColumnIndex("BARKOD");
        size_t row = 0;
        while (row < found->RowCount() && found->AsString(row, static_cast<size_t>(barkod)) != code) {
            ++row;
        }
        if (row == found->RowCount()) {
            throw std::runtime_error("part " + code + " not found");
        }
        const double price = found->AsDouble(row, static_cast<size_t>(found->ColumnIndex("FIYAT")));
        if (api.SepetEkle2(dealer, account, static_cast<std::int32_t>(Cell(*found, row, "STOK_STOKNO")), "",
                           "", quantity, 20, price, 0, dealer.Sirano(),
                           static_cast<std::int32_t>(Cell(*found, row, "K")), 0, 0, 0) != 1) {
            throw std::runtime_error("part " + code + " not added");
        }
    }
    auto basket = api.SepetVer2(account);
    for (size_t r = 0; r < basket->RowCount(); ++r) {
        api.SepetSecimGuncelle(static_cast<std::int32_t>(Cell(*basket, r, "SIRANO")), 1);
    }
    const auto cargoType = static_cast<std::int32_t>(api.KargoVer()->AsInt(0, 0));
    const auto company = static_cast<std::int32_t>(api.KargolarVer(cargoType)->AsInt(0, 0));
    const auto delivery = static_cast<std::int32_t>(api.TeslimVer()->AsInt(0, 0));
    return api.SiparisKaydet(dealer, account, delivery, cargoType, order.message, dealer.Sirano(), company);
}

// What the ERP decides for each order after booking it, and sends back: the order's state and
// note, and per line what was delivered and what remains (or that the line is cancelled).
struct Outcome {
    int status;
    const char* statusName;
    const char* note;
    // Per line of the order, in its order: delivered and remaining, or -1 remaining for a
    // cancelled line.
    std::vector<std::pair<int, int>> lines;
};
const Outcome kOutcomes[] = {
    {5, "Parçalı Hazırlandı", "İlk parti yolda", {{2, 1}, {0, -1}}},
    {7, "Sevk Edildi", "Sevk edildi, irsaliye ekte", {{4, 0}}},
    {3, "Onaylandı", "Stoktan karşılanacak", {{0, 1}}},
};

std::string Money(double v) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << v;
    return out.str();
}

double Round2(double v) {
    return static_cast<double>(std::llround(v * 100)) / 100;
}

// The ERP's files for the booked orders: their states, the invoices of what was delivered with
// their lines, and each dealer's statement (an opening balance, the invoices, a cash
// collection). Keeps what it sent for the pages to be compared with.
struct ErpAnswer {
    std::string ordersUpdate = "order_no;status;distributor_note;line_no;delivered;remaining;cancelled\n";
    std::string invoices =
        "document_no;account_code;kind;issued_at;due_days;order_no;total;discount_total;base;"
        "tax;total_with_tax\n";
    std::string invoiceLines = "document_no;line_no;part_code;quantity;unit_price;rate1;tax_rate;amount;"
                               "discount_amount;net_unit_price;net_amount;tax_amount\n";
    std::string statement = "account_code;kind;document_no;date;debit;credit;currency;note\n";
    struct Movement {
        std::string kind, document;
        double debit = 0, credit = 0;
    };
    std::map<std::string, std::vector<Movement>> movements; // by account code
    std::map<std::int64_t, const Outcome*> outcomes;        // by order number
};

ErpAnswer AnswerOrders(const std::map<std::int64_t, Json>& booked) {
    ErpAnswer a;
    std::map<std::string, int> opened;
    for (const auto& [number, entry] : booked) {
        const std::string message = entry.at("message");
        size_t index = 0;
        while (index < DayOrders().size() && DayOrders()[index].message != message) {
            ++index;
        }
        if (index == DayOrders().size()) {
            throw std::runtime_error("an order the day did not place: " + message);
        }
        const Outcome& outcome = kOutcomes[index];
        a.outcomes[number] = &outcome;
        const std::string order = std::to_string(number);
        const std::string account = entry.at("account");
        a.ordersUpdate += order + ";" + std::to_string(outcome.status) + ";" + outcome.note + ";;;;\n";
        const Json& lines = entry.at("lines");
        const std::string document = "ZBF-" + order;
        double total = 0, discount = 0, base = 0, tax = 0;
        int invoiced = 0;
        for (size_t l = 0; l < lines.size(); ++l) {
            const Json& line = lines[l];
            const auto [delivered, remaining] = outcome.lines.at(l);
            const std::string lineNo = std::to_string(line.at("line_no").get<int>());
            a.ordersUpdate += order + ";;;" + lineNo + ";" + std::to_string(delivered) + ";" +
                              (remaining < 0 ? "0;1" : std::to_string(remaining) + ";0") + "\n";
            if (delivered == 0) {
                continue;
            }
            const double price = line.at("unit_price");
            const double rate = line.at("rates")[0];
            const double netPrice = line.at("net_unit_price");
            const double amount = Round2(delivered * price);
            const double net = Round2(delivered * netPrice);
            const double lineTax = Round2(net * 0.2);
            total += amount;
            discount += amount - net;
            base += net;
            tax += lineTax;
            a.invoiceLines += document + ";" + std::to_string(++invoiced) + ";" +
                              line.at("part").get<std::string>() + ";" + std::to_string(delivered) + ";" +
                              Money(price) + ";" + Money(rate) + ";20;" + Money(amount) + ";" +
                              Money(amount - net) + ";" + Money(netPrice) + ";" + Money(net) + ";" +
                              Money(lineTax) + "\n";
        }
        auto& movements = a.movements[account];
        if (opened[account]++ == 0) {
            a.statement += account + ";Devir;DV-" + account + ";01.12.2026;1000.00;;TL;Açılış bakiyesi\n";
            movements.push_back({"Devir", "DV-" + account, 1000, 0});
            a.statement += account + ";Nakit Tahsilat;TH-" + account + ";12.12.2026;;250.00;TL;Kasa\n";
            movements.push_back({"Nakit Tahsilat", "TH-" + account, 0, 250});
        }
        if (invoiced > 0) {
            const double withTax = Round2(base + tax);
            a.invoices += document + ";" + account + ";Satış Faturası;13.12.2026 17:00;30;" + order + ";" +
                          Money(total) + ";" + Money(discount) + ";" + Money(base) + ";" + Money(tax) + ";" +
                          Money(withTax) + "\n";
            a.statement +=
                account + ";Satış Faturası;" + document + ";13.12.2026;" + Money(withTax) + ";;TL;\n";
            movements.push_back({"Satış Faturası", document, withTax, 0});
        }
    }
    return a;
}

// `zubra-server admin import users` on the server's database: the users' first passwords by user.
std::map<std::string, std::string> ImportUsers(const ServerProcess& server, const TempFolder& folder) {
    const std::string file = folder.File("users.csv");
    const std::string passwords = folder.File("passwords.txt");
    std::ofstream(file) << kUsers;
    AdminOutput out =
        RunServerAdmin({"--db", server.Database(), "import", "users", "--passwords", passwords, file});
    EXPECT_EQ(out.status, 0) << out.out;
    std::map<std::string, std::string> found;
    std::ifstream in(passwords);
    for (std::string line; std::getline(in, line);) {
        const auto semicolon = line.find(';');
        if (semicolon != std::string::npos && line.substr(0, semicolon) != "user") {
            found[line.substr(0, semicolon)] = line.substr(semicolon + 1);
        }
    }
    return found;
}

std::string LastWord(const std::string& text) {
    const auto end = text.find_last_not_of(" \n");
    const auto start = text.find_last_of(" \n", end);
    return text.substr(start + 1, end - start);
}

int RecordOf(const ClientDataSet& ds, const char* field, const QString& value) {
    const int f = ds.FieldIndex(QString::fromLatin1(field));
    for (int r = 0; f >= 0 && r < ds.RecordCount(); ++r) {
        if (ds.AsString(r, f) == value) {
            return r;
        }
    }
    return -1;
}

QString Text(const ClientDataSet& ds, int record, const char* field) {
    return ds.AsString(record, ds.FieldIndex(QString::fromLatin1(field)));
}

double Number(const ClientDataSet& ds, int record, const char* field) {
    return ds.AsFloat(record, ds.FieldIndex(QString::fromLatin1(field)));
}

class ErpDay : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
        SetDefaultSeparators(kTurkish);
    }
    void TearDown() override {
        DrainJobs();
        SetCurrentConfig(ClientConfig{});
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    // The morning: the master data through the HTTP door, the users through the shell door;
    // answers the users' first passwords.
    std::map<std::string, std::string> Morning(const ServerProcess& server, const ErpSimulator& erp);
    // The real client logged in as the dealer, its window shown.
    void LogInClient(TForm1& form, const ServerProcess& server, const Dealer& dealer,
                     const std::string& password);
    // Whether the server is killed between the feed's first read and its acknowledgement.
    void Day(bool killBeforeAcknowledging);
    // The dealer's pages in the real client show the ERP's answer for his orders.
    void CheckPages(const ServerProcess& server, const Dealer& dealer, const std::string& password,
                    const ErpAnswer& answer, const ErpSimulator& erp);

    QTemporaryDir folder;
    TempFolder files{"erpday"};
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    FakeClock clock;
};

std::map<std::string, std::string> ErpDay::Morning(const ServerProcess& server, const ErpSimulator& erp) {
    for (const auto& [kind, csv] : kMasterData) {
        ErpSimulator::Imported imported = erp.Import(kind, csv);
        EXPECT_EQ(imported.status, 200) << kind << ": " << imported.body.dump();
        EXPECT_TRUE(imported.body["bad_lines"].empty()) << kind;
    }
    return ImportUsers(server, files);
}

void ErpDay::LogInClient(TForm1& form, const ServerProcess& server, const Dealer& dealer,
                         const std::string& password) {
    UseServer(server, dealer.computer);
    WhenModal<Tgirisform>([&](Tgirisform* dialog) {
        dialog->adi->setText(QString::fromUtf8(dealer.user));
        dialog->sifre->setText(QString::fromStdString(password));
        dialog->Button1->click();
        // A refused login shows a message and keeps the dialog open: close it, the test fails.
        WaitUntil([&] { return !dialog->isVisible() || !messages.Messages().empty(); });
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    form.FormCreate();
    if (!exits.Codes().empty()) {
        std::string shown;
        for (const ShownMessage& m : messages.Messages()) {
            shown += m.request.text.toStdString() + "\n";
        }
        FAIL() << "the login was refused:\n" << shown;
    }
    form.setWindowState(Qt::WindowNoState);
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
    DrainJobs();
}

void ErpDay::Day(bool killBeforeAcknowledging) {
    ServerProcess server;
    server.Start();
    AdminOutput made = RunServerAdmin({"--db", server.Database(), "add-integration-key", "erp"});
    ASSERT_EQ(made.status, 0) << made.out;
    ErpSimulator erp(server.Port(), LastWord(made.out));

    const std::map<std::string, std::string> passwords = Morning(server, erp);
    ASSERT_EQ(passwords.size(), 2u);

    // The dealers order through the real API.
    std::vector<ServerProxy> apis;
    std::vector<std::shared_ptr<TSonucBilgisi>> logins;
    for (const Dealer& d : kDealers) {
        apis.push_back(server.Proxy());
        logins.push_back(LogIn(*apis.back().connection, d.computer, d.user, passwords.at(d.user)));
        ASSERT_TRUE(logins.back() && logins.back()->Sirano() > 0)
            << "the login of " << d.user << " was refused";
    }
    for (const DayOrder& o : DayOrders()) {
        ASSERT_TRUE(
            OrderThroughApi(*apis[static_cast<size_t>(o.dealer)], *logins[static_cast<size_t>(o.dealer)], o))
            << o.message;
    }
    apis.clear();

    // The ERP reads the feed and books the orders; each as it was placed, still "Alındı".
    std::vector<Json> first = erp.Read();
    ASSERT_EQ(first.size(), DayOrders().size());
    std::vector<std::int64_t> ids = erp.Book(first);
    for (const Json& entry : first) {
        EXPECT_EQ(entry["kind"], "order");
        EXPECT_EQ(entry["status_name"], "Alındı");
    }
    if (killBeforeAcknowledging) {
        server.Kill();
        server.Start();
        erp.SetPort(server.Port());
        // Not acknowledged: the same entries again; the ERP knows them and books none twice.
        std::vector<Json> again = erp.Read();
        EXPECT_EQ(again, first);
        ids = erp.Book(again);
        EXPECT_EQ(erp.RepeatedEntries(), static_cast<int>(first.size()));
    }
    EXPECT_EQ(erp.Acknowledge(ids), static_cast<int>(first.size()));
    EXPECT_EQ(erp.Acknowledge(ids), 0) << "a second acknowledgement changed something";
    EXPECT_TRUE(erp.Read().empty());
    EXPECT_EQ(erp.RepeatedOrders(), 0);
    ASSERT_EQ(erp.Orders().size(), DayOrders().size());
    for (const DayOrder& o : DayOrders()) {
        int found = 0;
        for (const auto& [number, entry] : erp.Orders()) {
            if (entry["message"] == o.message) {
                ++found;
                EXPECT_EQ(entry["account"], kDealers[o.dealer].account);
                ASSERT_EQ(entry["lines"].size(), o.lines.size());
                for (size_t l = 0; l < o.lines.size(); ++l) {
                    EXPECT_EQ(entry["lines"][l]["part"], o.lines[l].first);
                    EXPECT_EQ(entry["lines"][l]["quantity"], o.lines[l].second);
                }
            }
        }
        EXPECT_EQ(found, 1) << o.message;
    }

    // The afternoon: the ERP's answer, its invoices and the statement.
    const ErpAnswer answer = AnswerOrders(erp.Orders());
    for (const auto& [kind, csv] :
         std::vector<std::pair<std::string, std::string>>{{"orders-update", answer.ordersUpdate},
                                                          {"invoices", answer.invoices},
                                                          {"invoice-lines", answer.invoiceLines},
                                                          {"statement", answer.statement}}) {
        ErpSimulator::Imported imported = erp.Import(kind, csv);
        ASSERT_EQ(imported.status, 200) << kind << ": " << imported.body.dump() << "\n" << csv;
    }
    // The ERP's answers are no dealer's change: the feed stays empty.
    EXPECT_TRUE(erp.Read().empty());

    for (const Dealer& d : kDealers) {
        SCOPED_TRACE(d.user);
        CheckPages(server, d, passwords.at(d.user), answer, erp);
        if (HasFatalFailure()) {
            return;
        }
    }
}

void ErpDay::CheckPages(const ServerProcess& server, const Dealer& dealer, const std::string& password,
                        const ErpAnswer& answer, const ErpSimulator& erp) {
    TForm1 form;
    LogInClient(form, server, dealer, password);
    if (HasFatalFailure()) {
        return;
    }

    // The orders of this dealer, by number, with what the ERP decided.
    std::map<std::int64_t, const Json*> mine;
    for (const auto& [number, entry] : erp.Orders()) {
        if (entry["account"] == dealer.account) {
            mine[number] = &entry;
        }
    }
    ASSERT_FALSE(mine.empty());

    // "Önceki Siparişler": every order with the state and the note the ERP sent.
    HesapGecmisiModulu& modul = *form.hesapModulu;
    OncekiSiparislerSayfasi& onceki = modul.OncekiSiparisler();
    form.sPageControl1->setCurrentWidget(form.sonceki);
    ASSERT_TRUE(WaitUntil([&] { return !onceki.Yukleniyor(); }));
    ClientDataSet& orders = *onceki.ONCEKILER;
    EXPECT_EQ(orders.RecordCount(), static_cast<int>(mine.size()));
    for (const auto& [number, entry] : mine) {
        const int row = RecordOf(orders, "IDNO", QString::number(number));
        ASSERT_GE(row, 0) << "order " << number;
        const Outcome& outcome = *answer.outcomes.at(number);
        EXPECT_EQ(Text(orders, row, "DURUM"), QString::fromUtf8(outcome.statusName));
        EXPECT_EQ(Text(orders, row, "ALANNOTU"), QString::fromUtf8(outcome.note));
        EXPECT_EQ(Text(orders, row, "VERENINNOTU"), QString::fromStdString(entry->at("message")));
    }

    // "Bakiyeler": exactly the lines with something remaining, with the ERP's remaining quantity.
    form.sPageControl1->setCurrentWidget(form.sTabbakiyeler);
    ASSERT_TRUE(WaitUntil([&] { return !modul.benimbakiyesiparisler.isNull(); }));
    DrainJobs();
    ClientDataSet& balances = *modul.benimbakiyesiparisler->bakiyesepet;
    int remainingLines = 0;
    for (const auto& [number, entry] : mine) {
        const Outcome& outcome = *answer.outcomes.at(number);
        const Json& lines = entry->at("lines");
        for (size_t l = 0; l < lines.size(); ++l) {
            const int remaining = outcome.lines[l].second;
            const int row =
                RecordOf(balances, "STOKHAR_NO", QString::number(lines[l].at("line_id").get<std::int64_t>()));
            if (remaining <= 0) {
                EXPECT_EQ(row, -1) << "order " << number << " line " << l << " is done, yet shown";
                continue;
            }
            ++remainingLines;
            ASSERT_GE(row, 0) << "order " << number << " line " << l;
            EXPECT_EQ(Number(balances, row, "KALAN"), remaining);
        }
    }
    EXPECT_EQ(balances.RecordCount(), remainingLines);

    // "Cari Ekstre": the ERP's movements, in their order, with their amounts and the running balance.
    form.sPageControl1->setCurrentWidget(form.sccariekstre);
    ASSERT_TRUE(WaitUntil([&] { return !form.cariEkstre->Yukleniyor(); }));
    ClientDataSet& ekstre = *form.cariEkstre->EKSTRE;
    const auto& sent = answer.movements.at(dealer.account);
    ASSERT_EQ(ekstre.RecordCount(), static_cast<int>(sent.size()));
    double balance = 0;
    for (const auto& m : sent) {
        const int row = RecordOf(ekstre, "EVRAK", QString::fromStdString(m.document));
        ASSERT_GE(row, 0) << m.document;
        EXPECT_EQ(Text(ekstre, row, "TURADI"), QString::fromStdString(m.kind)) << m.document;
        EXPECT_DOUBLE_EQ(Number(ekstre, row, "BORC"), m.debit) << m.document;
        EXPECT_DOUBLE_EQ(Number(ekstre, row, "ALACAK"), m.credit) << m.document;
        balance += m.debit - m.credit;
    }
    EXPECT_NEAR(Number(ekstre, ekstre.RecordCount() - 1, "BAKIYE"), balance, 0.005);
}

TEST_F(ErpDay, WhatTheErpSendsIsWhatTheDealerSees) {
    Day(false);
}

TEST_F(ErpDay, AServerKilledBetweenReadAndAcknowledgementBooksEveryOrderOnce) {
    Day(true);
}

// An order the dealer sends from the real client (the stock list, the line dialog, the basket,
// the confirmation) is one entry of the feed, whole, until the ERP acknowledges it.
TEST_F(ErpDay, AnOrderSentFromTheClientIsInTheFeedOnce) {
    ServerProcess server;
    server.Start();
    AdminOutput made = RunServerAdmin({"--db", server.Database(), "add-integration-key", "erp"});
    ASSERT_EQ(made.status, 0) << made.out;
    ErpSimulator erp(server.Port(), LastWord(made.out));
    const std::map<std::string, std::string> passwords = Morning(server, erp);
    const Dealer& dealer = kDealers[0];
    TForm1 form;
    LogInClient(form, server, dealer, passwords.at(dealer.user));
    ASSERT_FALSE(HasFatalFailure());

    auto* modul = form.findChild<SiparisModulu*>();
    ASSERT_NE(modul, nullptr);
    StokListesiSayfasi& stokSayfasi = modul->StokListesi();
    modul->Ara(QStringLiteral("ZBD-202"));
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    ClientDataSet& stok = *stokSayfasi.stok;
    const int row = RecordOf(stok, "BARKOD", QStringLiteral("ZBD-202"));
    ASSERT_GE(row, 0);
    stokSayfasi.cxGrid1->SetFocusedRecord(row);
    bool added = false;
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        d->adet->setValue(4);
        d->ParcaliTus1->click();
        added = true;
    });
    stokSayfasi.cxGrid1DBTableView1DblClick();
    ASSERT_TRUE(added) << "the line-entry dialog did not open";

    SepetSayfasi& sepetSayfasi = modul->Sepet();
    form.sPageControl1->setCurrentWidget(form.ssepet);
    ASSERT_TRUE(WaitUntil([&] { return !sepetSayfasi.Yukleniyor(); }));
    sepetSayfasi.Button4->click(); // "Hepsini Seç"
    const QString message = QStringLiteral("İstemciden gönderildi");
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        d->boxkargo->Button(0)->click();
        d->kargocombo->setCurrentIndex(d->kargocombo->count() - 1);
        d->aciklamagir->setPlainText(message);
        d->Button1->click();
        if (d->isVisible()) {
            ADD_FAILURE() << "the confirmation did not take the cargo company";
            d->reject();
        }
    });
    sepetSayfasi.Button1->click();
    bool sent = false;
    for (const ShownMessage& m : messages.Messages()) {
        sent = sent || m.request.text == QStringLiteral("Siparişiniz Gönderildi !");
    }
    ASSERT_TRUE(sent) << "the order was not sent";

    // Read twice before the acknowledgement: the same one entry; after it, none.
    const std::vector<Json> first = erp.Read();
    ASSERT_EQ(first.size(), 1u);
    const Json& entry = first[0];
    EXPECT_EQ(entry["kind"], "order");
    EXPECT_EQ(entry["account"], dealer.account);
    EXPECT_EQ(entry["placed_by"], dealer.user);
    EXPECT_EQ(entry["message"], message.toStdString());
    ASSERT_EQ(entry["lines"].size(), 1u);
    EXPECT_EQ(entry["lines"][0]["part"], "ZBD-202");
    EXPECT_EQ(entry["lines"][0]["quantity"], 4);
    EXPECT_EQ(erp.Read(), first);
    EXPECT_EQ(erp.Acknowledge(erp.Book(first)), 1);
    EXPECT_TRUE(erp.Read().empty());
}

// Sends a call again on a new connection until it is answered: for calls that only read, or set
// what they set (asking twice does no harm).
template <class Call> auto Again(DSConnection& connection, Call call) {
    for (int attempt = 1;; ++attempt) {
        try {
            connection.Open();
            return call();
        } catch (const std::exception&) {
            if (attempt == 50) {
                throw;
            }
            connection.Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

// True when an order with the dealer's message is among the account's previous orders.
bool Placed(TServerMethods1Client& api, DSConnection& connection, std::int32_t account,
            const std::string& message) {
    auto orders = Again(connection, [&] { return api.OncekiSiparisler(account); });
    const int column = orders->ColumnIndex("VERENINNOTU");
    for (size_t r = 0; r < orders->RowCount(); ++r) {
        if (orders->AsString(r, static_cast<size_t>(column)) == message) {
            return true;
        }
    }
    return false;
}

// A dealer's orders through the balancer, as a careful client sends them: a call that fails is
// sent again, except the two whose outcome is then unknown. A basket line that may have been
// added empties the basket and the order starts again; an order that may have been stored is
// looked for among the previous orders (by its message) before it is sent again.
void OrderThroughBalancer(TServerMethods1Client& api, DSConnection& connection, const TSonucBilgisi& dealer,
                          const DayOrder& order) {
    const std::int32_t account = dealer.CARINO();
    for (int round = 1;; ++round) {
        ASSERT_LT(round, 20) << order.message << " could not be placed";
        try {
            connection.Open();
            OrderThroughApi(api, dealer, order);
            return;
        } catch (const std::exception&) {
            connection.Close();
        }
        if (Placed(api, connection, account, order.message)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST(ErpDayBalanced, EveryOrderReachesTheFeedOnceWhileAnInstanceIsKilled) {
    const std::string binary = HaproxyBinary();
    if (binary.empty()) {
        GTEST_SKIP() << "haproxy is not installed";
    }
    if (!PgDatabase::Available()) {
        GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
    }
    PgDatabase database;
    ServerProcess::Options options;
    options.database = database.Url();
    ServerProcess a(options);
    a.Start();
    ServerProcess b(options);
    b.Start();
    const unsigned short front = FreeLoopbackPort();
    const std::string config = a.Folder() + "/haproxy.cfg";
    std::ofstream(config) << HaproxyConfig(front, {a.Port(), b.Port()});
    Haproxy haproxy(binary, config);

    AdminOutput made = RunServerAdmin({"--db", database.Url(), "add-integration-key", "erp"});
    ASSERT_EQ(made.status, 0) << made.out;
    ErpSimulator erp(front, LastWord(made.out));
    // The master data through the balancer, once it answers.
    for (const auto& [kind, csv] : kMasterData) {
        ErpSimulator::Imported imported;
        for (int attempt = 0; attempt < 100 && imported.status != 200; ++attempt) {
            imported = erp.Import(kind, csv);
            if (imported.status != 200) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ASSERT_EQ(imported.status, 200) << kind << ": " << imported.body.dump();
    }
    TempFolder files("erpday-balanced");
    const std::string usersFile = files.File("users.csv");
    std::ofstream(usersFile) << kUsers;
    AdminOutput users = RunServerAdmin(
        {"--db", database.Url(), "import", "users", "--passwords", files.File("passwords.txt"), usersFile});
    ASSERT_EQ(users.status, 0) << users.out;
    std::map<std::string, std::string> passwords;
    {
        std::ifstream in(files.File("passwords.txt"));
        for (std::string line; std::getline(in, line);) {
            passwords[line.substr(0, line.find(';'))] = line.substr(line.find(';') + 1);
        }
    }

    // Each dealer sends his orders through the balancer; half-way instance a is killed.
    constexpr int kOrdersPerDealer = 12;
    std::atomic<int> sent{0};
    std::vector<std::vector<DayOrder>> plans(std::size(kDealers));
    for (size_t d = 0; d < plans.size(); ++d) {
        for (int i = 0; i < kOrdersPerDealer; ++i) {
            plans[d].push_back({static_cast<int>(d),
                                {{"ZBD-101", 1 + i % 3}, {"ZBD-303", 2}},
                                "Dengeli sipariş " + std::to_string(d) + "-" + std::to_string(i)});
        }
    }
    std::vector<std::string> failures(plans.size());
    std::vector<std::thread> dealers;
    for (size_t d = 0; d < plans.size(); ++d) {
        dealers.emplace_back([&, d] {
            try {
                DSConnection connection;
                connection.HostName = "127.0.0.1";
                connection.Port = std::to_string(front);
                auto login = Again(connection, [&] {
                    return LogIn(connection, kDealers[d].computer, kDealers[d].user,
                                 passwords.at(kDealers[d].user));
                });
                if (!login || login->Sirano() <= 0) {
                    failures[d] = "login refused";
                    return;
                }
                TServerMethods1Client api(&connection);
                for (const DayOrder& o : plans[d]) {
                    OrderThroughBalancer(api, connection, *login, o);
                    ++sent;
                }
            } catch (const std::exception& e) {
                failures[d] = e.what();
            }
        });
    }
    std::atomic<bool> finished{false};
    std::thread killer([&] {
        while (sent < kOrdersPerDealer && !finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        a.Kill();
    });
    // The ERP's connector reads and acknowledges meanwhile; a read or an acknowledgement that
    // fails is simply done again on the next round.
    std::thread connector([&] {
        while (!finished) {
            try {
                erp.Drain(5);
            } catch (const std::exception&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (std::thread& t : dealers) {
        t.join();
    }
    finished = true;
    killer.join();
    connector.join();
    for (const std::string& f : failures) {
        EXPECT_TRUE(f.empty()) << f;
    }
    EXPECT_FALSE(a.Running());
    EXPECT_NE(a.Log().find("SiparisKaydet"), std::string::npos) << "instance a took no order";

    // The ERP reads and acknowledges the rest through the balancer: every order once, none lost.
    erp.Drain(7);
    EXPECT_EQ(erp.RepeatedOrders(), 0);
    std::map<std::string, int> byMessage;
    for (const auto& [number, entry] : erp.Orders()) {
        ++byMessage[entry.at("message").get<std::string>()];
        EXPECT_EQ(entry.at("lines").size(), 2u) << number;
    }
    for (const auto& plan : plans) {
        for (const DayOrder& o : plan) {
            EXPECT_EQ(byMessage[o.message], 1) << o.message;
        }
    }
    EXPECT_EQ(erp.Orders().size(), plans.size() * kOrdersPerDealer);
    EXPECT_TRUE(erp.Read().empty());
}

} // namespace
