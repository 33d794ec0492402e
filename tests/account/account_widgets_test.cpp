// The account-history windows against an in-process server whose handlers record every call,
// so that each test sees exactly what the window sent: the order detail's totals and footer
// (always account 0), the back-order changes with their parameters, one footer call per row
// the focus passes, the order lines of stock 0, and what each window does when the server is
// not there.

#include "account/historylogic.h"
#include "account/tayrinti_fatura.h"
#include "account/tayrinti_siparis.h"
#include "account/tayrinti_tahsilat.h"
#include "account/tbakiyedegistir.h"
#include "account/tbakiyesiparisler.h"
#include "account/tfiyatdegistir.h"
#include "account/traporform.h"
#include "account/ttarihsec.h"
#include "account/ttumsiparisler.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/messages.h"
#include "remote/connection.h"
#include "server/rpc/registry.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/fakes.h"
#include "tests/server/inprocessserver.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Decimal comma and thousands dot, so the windows print totals such as "150,00".
const NumberSeparators kTurkish{U',', U'.'};

// One recorded handler call: the method name and the inputs exactly as the server received them.
struct Call {
    std::string method;
    std::vector<Value> inputs;
};

// One order line as the fake server lists it.
struct Line {
    // Each field fills one column of LinesPacket, in the order the columns are declared; the tax
    // column is computed, not stored.
    std::int32_t sirano, stokharNo, idno, stokno;
    double miktar, teslim, kalan, eldeki, fiyat, oran, tutar, indirim, kdv;
    std::string barkod;
};

// Builds the packet the list methods return. Each Line fills 4 integer columns and 10 float
// columns (the last one the computed tax), then its barcode and four fixed texts for the remaining
// string columns.
PacketPtr LinesPacket(const std::vector<Line>& lines) {
    using F = FieldType;
    auto p = std::make_shared<DataPacket>(std::vector<ColumnDef>{{"SIRANO", F::Integer},
                                                                 {"STOKHAR_NO", F::Integer},
                                                                 {"IDNO", F::Integer},
                                                                 {"STOK_STOKNO", F::Integer},
                                                                 {"MIKTAR", F::Float},
                                                                 {"TESLIMEDILEN", F::Float},
                                                                 {"KALAN", F::Float},
                                                                 {"ELDEKI", F::Float},
                                                                 {"BIRIMFIYAT", F::Float},
                                                                 {"INDIRIMORANI1", F::Float},
                                                                 {"TUTAR", F::Float},
                                                                 {"INDIRIMTUTAR", F::Float},
                                                                 {"KDV", F::Float},
                                                                 {"VERGITUTARI", F::Float},
                                                                 {"BARKOD", F::String, 50},
                                                                 {"ACIKLAMA", F::String, 50},
                                                                 {"FINISHKOD", F::String, 50},
                                                                 {"MARKA", F::String, 50},
                                                                 {"MODEL", F::String, 50}});
    for (const Line& l : lines) {
        const size_t r = p->AppendRow();
        size_t c = 0;
        // The four integer fields, in column order, widened to int64 for SetInt.
        for (std::int64_t v : {l.sirano, l.stokharNo, l.idno, l.stokno}) {
            p->SetInt(r, c++, v);
        }
        // The line's tax as the server figures it: its net amount times its rate.
        const double vergi = IkiHaneYuvarla((l.tutar - l.indirim) * l.kdv / 100);
        // The nine floats plus the tax. For the first detail test's lines, (100 - 10) * 8 / 100 =
        // 7.2 and (50 - 5) * 18 / 100 = 8.1.
        for (double v :
             {l.miktar, l.teslim, l.kalan, l.eldeki, l.fiyat, l.oran, l.tutar, l.indirim, l.kdv, vergi}) {
            p->SetDouble(r, c++, v);
        }
        for (const char* v : {l.barkod.c_str(), "Açıklama", "FK1", "BOSCH", "DOBLO"}) {
            p->SetString(r, c++, v);
        }
    }
    return p;
}

// Handlers of the history methods over a little state, recording every call.
class HistoryServer {
public:
    // All handlers go into one registry, which the in-process server takes over once every method
    // is in place.
    HistoryServer() {
        auto registry = std::make_shared<Registry>();
        // Wraps each handler so that every call is appended to calls under the mutex before the
        // handler runs. The tests then read the calls through Calls and Clear under the same lock.
        auto on = [this, registry](const char* method,
                                   std::function<std::vector<Value>(const std::vector<Value>&)> f) {
            registry->Add(method, [this, method, f](const std::vector<Value>& in) {
                std::lock_guard lock(mutex);
                calls.push_back({method, in});
                return f(in);
            });
        };
        // The three list methods all return the same lines, so a test sets server.lines once,
        // whichever window it opens.
        on("SiparisAyrintisi2",
           [this](const std::vector<Value>&) -> std::vector<Value> { return {LinesPacket(lines)}; });
        on("BakiyelerVer2",
           [this](const std::vector<Value>&) -> std::vector<Value> { return {LinesPacket(lines)}; });
        on("TumSiparislerVer",
           [this](const std::vector<Value>&) -> std::vector<Value> { return {LinesPacket(lines)}; });
        // Returns a copy of the fixture's footer with the status "Durum <n>", where n is the
        // second input (the order number), so a test can see which order was asked. A second input
        // that is not an int32 makes std::get throw.
        on("SiparisAytintisiDip", [this](const std::vector<Value>& in) -> std::vector<Value> {
            auto dip = std::make_shared<TSiparisDipAyrinti>();
            dip->Kopyala(footer);
            dip->SetDurumu("Durum " + std::to_string(std::get<std::int32_t>(in[1])));
            return {ObjectPtr(dip)};
        });
        // All three change methods answer changeResult; a test sets it to 0 to have the server
        // refuse.
        for (const char* method : {"BakiyeDuzenle", "BakiyeDegistir", "BakiyeFiyatDegistir"}) {
            on(method, [this](const std::vector<Value>&) -> std::vector<Value> { return {changeResult}; });
        }
        server = std::make_unique<InProcessServer>(registry);
    }

    // Copies of the recorded calls of one method, in the order they came.
    std::vector<Call> Calls(const std::string& method) {
        std::lock_guard lock(mutex);
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.method == method) {
                out.push_back(c);
            }
        }
        return out;
    }
    // Lets a test forget the calls made while loading, so later checks see only what one action
    // sent.
    void Clear() {
        std::lock_guard lock(mutex);
        calls.clear();
    }

    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<Line> lines;
    TSiparisDipAyrinti footer;
    std::int32_t changeResult = 1;
    std::unique_ptr<InProcessServer> server;
};

// std::get throws when the value has another type, which fails the test instead of reading a wrong
// number.
std::int32_t Int(const Value& v) {
    return std::get<std::int32_t>(v);
}
double Dbl(const Value& v) {
    return std::get<double>(v);
}

// True when any message shown so far has exactly this text.
bool Shown(const ScriptedMessagePoint& messages, const QString& text) {
    for (const ShownMessage& m : messages.Messages()) {
        if (m.request.text == text) {
            return true;
        }
    }
    return false;
}

class HistoryWindows : public ::testing::Test {
protected:
    // Separators are set before any window formats a number. The account is number 7, and the
    // seller note is only blanks, which the detail test expects to add nothing.
    void SetUp() override {
        EnsureApplication();
        SetDefaultSeparators(kTurkish);
        connection = server.server->NewConnection();
        bilgi.SetCARINO(7);
        bilgi.SetMusteriTipi(3);
        bilgi.SetADI("BAYI7");
        server.footer.SetBizimMesaj("Hazırlandı.");
        server.footer.SetSizinMesaj("Acil");
        server.footer.SetSaticiNotu("   ");
    }
    // A connection to a loopback port where nothing listens.
    std::unique_ptr<DSConnection> Nowhere() {
        // Loopback port 1 has no listener, so the connection fails. The 500 ms timeout keeps the
        // failing tests short.
        auto c = std::make_unique<DSConnection>();
        c->HostName = "127.0.0.1";
        c->Port = "1";
        c->ConnectTimeout = std::chrono::milliseconds(500);
        return c;
    }

    HistoryServer server;
    std::unique_ptr<DSConnection> connection;
    TSonucBilgisi bilgi;
    ScriptedMessagePoint messages;
    FakeClock clock;
};

// The order detail's tax is the sum of its lines' tax at their own rates (8 % and 18 % here),
// as the basket and the order list have it, not a flat 20 % of the net.
TEST_F(HistoryWindows, OrderDetailTotalsAddTheLinesTaxAndFooterAskedWithAccountZero) {
    // Subtotal 100 + 50 = 150, discount 10 + 5 = 15, net 135. The tax is 7.2 + 8.1 = 15.3 and the
    // grand total is 135 + 15.3 = 150.3.
    server.lines = {{1, 11, 42, 5, 2, 0, 2, 0, 50, 10, 100, 10, 8, "A"},
                    {2, 12, 42, 6, 1, 0, 1, 0, 50, 10, 50, 5, 18, "B"}};
    auto window = Tayrinti_siparis::Ac(nullptr, *connection, bilgi, 42);
    EXPECT_EQ(window->aratoplaml->text(), QStringLiteral("150,00"));
    EXPECT_EQ(window->indiriml->text(), QStringLiteral("15,00"));
    EXPECT_EQ(window->nettutarl->text(), QStringLiteral("135,00"));
    EXPECT_EQ(window->vergil->text(), QStringLiteral("15,30"));
    EXPECT_EQ(window->geneltoplaml->text(), QStringLiteral("150,30"));
    EXPECT_EQ(window->sepet->RecordIndex(), 1) << "the cursor is left on the last line";
    const auto lines = server.Calls("SiparisAyrintisi2");
    ASSERT_EQ(lines.size(), 1u);
    // Asked with the fixture's account 7 and order 42.
    EXPECT_EQ(Int(lines[0].inputs[0]), 7);
    EXPECT_EQ(Int(lines[0].inputs[1]), 42);
    const auto footer = server.Calls("SiparisAytintisiDip");
    ASSERT_EQ(footer.size(), 1u);
    EXPECT_EQ(Int(footer[0].inputs[0]), 0) << "the footer is always asked with account 0";
    EXPECT_EQ(Int(footer[0].inputs[1]), 42);
    EXPECT_EQ(window->_sipdurun->text(), QStringLiteral("Durum 42"));
    EXPECT_EQ(window->_sizin->toPlainText(), QStringLiteral("Acil"));
    EXPECT_EQ(window->_bizim->toPlainText(), QStringLiteral("Hazırlandı."))
        << "a blank seller note adds nothing";
    EXPECT_FALSE(connection->Connected()) << "the main connection is closed after the loads";
}

TEST_F(HistoryWindows, OrderDetailWithoutLinesShowsZerosWithTwoIntegerDigits) {
    // A seller note with text is appended below a separator line and its heading.
    server.footer.SetSaticiNotu("Fiyat teyitli");
    auto window = Tayrinti_siparis::Ac(nullptr, *connection, bilgi, 9);
    for (QLabel* l : {window->aratoplaml, window->indiriml, window->nettutarl, window->vergil}) {
        EXPECT_EQ(l->text(), QStringLiteral("0,00"));
    }
    // With no lines, the grand total prints as "00,00" while the other totals print "0,00".
    EXPECT_EQ(window->geneltoplaml->text(), QStringLiteral("00,00"));
    EXPECT_EQ(window->_bizim->toPlainText(),
              QStringLiteral("Hazırlandı.\n----------------------\nSatıcı Notu:\nFiyat teyitli"));
}

TEST_F(HistoryWindows, OrderDetailWhoseConnectionDoesNotOpenStillOpensEmpty) {
    auto nowhere = Nowhere();
    auto window = Tayrinti_siparis::Ac(nullptr, *nowhere, bilgi, 9);
    int standard = 0;
    for (const ShownMessage& m : messages.Messages()) {
        // Counts only the standard connection-error text; the lines load and the footer load each
        // show it once.
        standard += m.request.text == QString::fromUtf8(kBaglantiHatasiMetni) ? 1 : 0;
    }
    EXPECT_EQ(standard, 2) << "each of the two loads says so itself";
    EXPECT_EQ(window->geneltoplaml->text(), QStringLiteral("00,00"));
    EXPECT_TRUE(window->_sipdurun->text().isEmpty());
    EXPECT_TRUE(window->_bizim->toPlainText().isEmpty());
}

TEST_F(HistoryWindows, BalanceChangesSendTheFocusedLine) {
    // Net amounts 480 - 48 = 432, 150 - 0 = 150 and 80 - 4 = 76 sum to 658. Their 20 % tax is 86.4
    // + 30 + 15.2 = 131.6, so the grand total is 789.6.
    server.lines = {{31, 301, 40, 5, 6, 2, 4, 9, 80, 10, 480, 48, 20, "A-1"},
                    {32, 302, 41, 6, 3, 0, 3, 0, 50, 0, 150, 0, 20, "B-2"},
                    {33, 303, 42, 7, 2, 0, 2, 1, 40, 5, 80, 4, 20, "C-3"}};
    Tbakiyesiparisler w;
    w.bagim = connection.get();
    w.bilgi = &bilgi;
    w.Gorunum(BakiyeGorunumuAl(BakiyeAcilisi::OncekiSiparisler, 2));
    w.resize(1200, 700);
    w.show();
    // Loads the balance list from the server; true when the load succeeded.
    ASSERT_TRUE(w.BakiyeAlalim());
    EXPECT_EQ(w.geneltoplaml->text(), QStringLiteral("789,60"));

    // One footer call for every row the focus passes, with account 0 and the row's order.
    server.Clear();
    // The focus starts on row 0, so the two Down presses reach rows 1 and 2. Their order numbers,
    // 41 and 42, go out as the footer's second input.
    w.cxGrid2->SetFocusedRecord(0);
    w.cxGrid2->View()->setFocus();
    QTest::keyClick(w.cxGrid2->View(), Qt::Key_Down);
    QTest::keyClick(w.cxGrid2->View(), Qt::Key_Down);
    const auto footers = server.Calls("SiparisAytintisiDip");
    ASSERT_EQ(footers.size(), 2u);
    EXPECT_EQ(Int(footers[0].inputs[0]), 0);
    EXPECT_EQ(Int(footers[0].inputs[1]), 41);
    EXPECT_EQ(Int(footers[1].inputs[1]), 42);
    EXPECT_EQ(w._sipdurun->text(), QStringLiteral("Durum 42"));

    // "Bakiyeyi Sil": the ordered quantity and the remaining balance; "Hayır" is preselected.
    w.cxGrid2->SetFocusedRecord(0);
    server.Clear();
    // The first click gets the preselected answer, so nothing is sent. The scripted "Evet" makes
    // the second click send the deletion.
    w.B1Click();
    EXPECT_TRUE(server.Calls("BakiyeDuzenle").empty()) << "deleted without \"Evet\"";
    messages.Answer(MsgButton::Yes);
    w.B1Click();
    auto sil = server.Calls("BakiyeDuzenle");
    ASSERT_EQ(sil.size(), 1u);
    auto k = std::dynamic_pointer_cast<TSonucBilgisi>(std::get<ObjectPtr>(sil[0].inputs[0]));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->CARINO(), 7);
    EXPECT_EQ(Int(sil[0].inputs[1]), 5);
    EXPECT_EQ(Int(sil[0].inputs[2]), 31);
    EXPECT_EQ(Int(sil[0].inputs[3]), 301);
    EXPECT_EQ(Dbl(sil[0].inputs[4]), 6);
    EXPECT_EQ(Dbl(sil[0].inputs[5]), 4);
    EXPECT_EQ(std::get<std::string>(sil[0].inputs[6]), "A-1");
    // A deletion reloads the list once.
    EXPECT_EQ(server.Calls("BakiyelerVer2").size(), 1u) << "reloaded once";

    // "Bakiye Değiştir": the entered balance in both quantities.
    w.cxGrid2->SetFocusedRecord(1);
    server.Clear();
    // The dialog is modal, so what it should do is arranged before the click that opens it.
    WhenModal<Tbakiyedegistir>([](Tbakiyedegistir* d) {
        // "3" is the remaining quantity of the focused second row.
        EXPECT_EQ(d->eskibakiye->text(), QStringLiteral("3"));
        EXPECT_TRUE(d->elimizde->isVisibleTo(d));
        d->adet->selectAll();
        QTest::keyClicks(d->adet, QStringLiteral("7"));
        d->Button1->click();
    });
    w.B2Click();
    auto degistir = server.Calls("BakiyeDegistir");
    ASSERT_EQ(degistir.size(), 1u);
    EXPECT_EQ(Int(degistir[0].inputs[2]), 32);
    EXPECT_EQ(Int(degistir[0].inputs[3]), 302);
    // The typed 7 is sent as both quantities.
    EXPECT_EQ(Dbl(degistir[0].inputs[4]), 7);
    EXPECT_EQ(Dbl(degistir[0].inputs[5]), 7);
    EXPECT_TRUE(Shown(messages, QStringLiteral("Bakiye Değiştirildi !")));

    // "Fiyat Değiştir": stock 0, the ordered quantity twice, the price and the rate as typed.
    w.cxGrid2->SetFocusedRecord(2);
    server.Clear();
    WhenModal<Tfiyatdegistir>([](Tfiyatdegistir* d) {
        // The third row's price 40 and rate 5 are shown with the currency.
        EXPECT_EQ(d->_fiyat->text(), QStringLiteral("40,00 TL"));
        EXPECT_EQ(d->_iskonto->text(), QStringLiteral("5,00 TL"));
        d->_fiyat->selectAll();
        QTest::keyClicks(d->_fiyat, QStringLiteral("100"));
        d->_iskonto->selectAll();
        QTest::keyClicks(d->_iskonto, QStringLiteral("10"));
        // 100 less 10 % is 90, and 90 plus the line's 20 % tax is 108.
        EXPECT_EQ(d->LBLNET->text(), QStringLiteral("90,00"));
        EXPECT_EQ(d->LABELKDV->text(), QStringLiteral("108,00"));
        d->Button1->click();
    });
    w.F1Click();
    auto fiyat = server.Calls("BakiyeFiyatDegistir");
    ASSERT_EQ(fiyat.size(), 1u);
    // The stock input is 0, not the row's stock 7.
    EXPECT_EQ(Int(fiyat[0].inputs[1]), 0);
    EXPECT_EQ(Int(fiyat[0].inputs[2]), 33);
    EXPECT_EQ(Int(fiyat[0].inputs[3]), 303);
    // The ordered 2 goes twice; the typed price and rate follow at inputs 7 and 8.
    EXPECT_EQ(Dbl(fiyat[0].inputs[4]), 2);
    EXPECT_EQ(Dbl(fiyat[0].inputs[5]), 2);
    EXPECT_EQ(Dbl(fiyat[0].inputs[7]), 100);
    EXPECT_EQ(Dbl(fiyat[0].inputs[8]), 10);
    bool told = false;
    for (const ShownMessage& m : messages.Messages()) {
        // The text alone is not enough: the caption and the message style must match as well.
        told = told ||
               (m.request.text == QStringLiteral("Fiyat Değiştirildi !") &&
                m.request.caption == QStringLiteral("Bilgi") && m.request.style == MessageStyle::StandardBox);
    }
    EXPECT_TRUE(told);
}

TEST_F(HistoryWindows, AChangeTheServerRefusedIsNotReportedAsDone) {
    server.lines = {{31, 301, 40, 5, 6, 2, 4, 9, 80, 10, 480, 48, 20, "A-1"}};
    // With 0 the server refuses every change, so neither success message may appear.
    server.changeResult = 0;
    Tbakiyesiparisler w;
    w.bagim = connection.get();
    w.bilgi = &bilgi;
    ASSERT_TRUE(w.BakiyeAlalim());
    w.cxGrid2->SetFocusedRecord(0);
    // Accepts the dialog with its preset values; the call is still sent.
    WhenModal<Tbakiyedegistir>([](Tbakiyedegistir* d) { d->Button1->click(); });
    w.B2Click();
    EXPECT_EQ(server.Calls("BakiyeDegistir").size(), 1u);
    EXPECT_FALSE(Shown(messages, QStringLiteral("Bakiye Değiştirildi !")));
    EXPECT_TRUE(Shown(messages, QString::fromUtf8(kBakiyeDegistirilemedi)));
    WhenModal<Tfiyatdegistir>([](Tfiyatdegistir* d) { d->Button1->click(); });
    w.F1Click();
    EXPECT_FALSE(Shown(messages, QStringLiteral("Fiyat Değiştirildi !")));
    EXPECT_TRUE(Shown(messages, QString::fromUtf8(kFiyatDegistirilemedi)));
}

TEST_F(HistoryWindows, BalanceWindowWithoutServerShowsTheErrorAndNoList) {
    auto nowhere = Nowhere();
    Tbakiyesiparisler w;
    w.bagim = nowhere.get();
    w.bilgi = &bilgi;
    EXPECT_FALSE(w.BakiyeAlalim());
    // A single error message shows that the load tries once.
    ASSERT_EQ(messages.Count(), 1u) << "one attempt, no retries";
    EXPECT_EQ(messages.Messages()[0].request.style, MessageStyle::ErrorDisplay);
    EXPECT_EQ(w.bakiyesepet->RecordCount(), 0);
}

TEST_F(HistoryWindows, BalanceDialogStartsAtOneAndNeverClosesOnZero) {
    Tbakiyedegistir d;
    d.show();
    EXPECT_EQ(d.adet->value(), 1);
    // The quantity is the dialog's first focus (its focus widget, whether or not the test's
    // window is the active one).
    EXPECT_EQ(d.focusWidget(), d.adet);
    struct Case {
        const char* typed;
        bool closes;
    };
    // Typing 0 leaves the dialog open. 1000 (the top of the range) and 12 close it, and the new
    // balance is the typed number.
    for (const Case& c : {Case{"0", false}, Case{"1000", true}, Case{"12", true}}) {
        d.show();
        // Resets the result so each case is judged on its own Return.
        d.setResult(0);
        d.adet->selectAll();
        QTest::keyClicks(d.adet, QString::fromLatin1(c.typed));
        QTest::keyClick(d.adet, Qt::Key_Return);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.closes) << c.typed;
        if (c.closes) {
            EXPECT_EQ(d.YeniBakiye(), std::stoi(c.typed));
        }
    }
    // The buttons step within 1 and 1000.
    d.adet->setValue(1);
    // Stepping below 1 or above 1000 leaves the value where it is.
    d.adet->stepBy(-1);
    EXPECT_EQ(d.adet->value(), 1);
    d.adet->setValue(1000);
    d.adet->stepBy(1);
    EXPECT_EQ(d.adet->value(), 1000);
}

TEST_F(HistoryWindows, PriceDialogStopsTheDiscountAtAHundred) {
    Tfiyatdegistir d;
    // Fills the dialog with a price of 100 and a discount of 0.
    d.Doldur(100, 0);
    d.show();
    d.activateWindow();
    // The window must be active so that moving the focus later takes effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(d.LBLNET->text(), QStringLiteral("100,00")) << "a discount of 0 leaves the price";
    d._iskonto->setFocus();
    d._iskonto->selectAll();
    // While 150 is still being typed the net shows "00,00"; leaving the field caps the discount at
    // 100.
    QTest::keyClicks(d._iskonto, QStringLiteral("150"));
    EXPECT_EQ(d.LBLNET->text(), QStringLiteral("00,00"));
    d._fiyat->setFocus();
    EXPECT_EQ(d._iskonto->text(), QStringLiteral("100,00 TL"));
}

// "Fiyat Değiştir" takes no empty, unreadable, zero or negative price for one: it says so and
// stays open, and nothing is sent.
TEST_F(HistoryWindows, PriceDialogRefusesAnEmptyZeroOrNegativePrice) {
    // Each input gets a fresh dialog, so no earlier result or message affects the next case.
    for (const char* typed : {"", "0", "0,00", "-5", "TL", ","}) {
        Tfiyatdegistir d;
        d.Doldur(40, 5);
        d.show();
        d._fiyat->setFocus();
        d._fiyat->selectAll();
        // Delete removes the selected text, so the empty case really leaves the field empty.
        QTest::keyClick(d._fiyat, Qt::Key_Delete);
        QTest::keyClicks(d._fiyat, QString::fromLatin1(typed));
        // Counting before the click proves that exactly one message comes from it.
        const size_t before = messages.Count();
        d.Button1->click();
        EXPECT_NE(d.result(), QDialog::Accepted) << typed;
        ASSERT_EQ(messages.Count(), before + 1) << typed;
        EXPECT_EQ(messages.Messages().back().request.text,
                  QStringLiteral("Lütfen sıfırdan büyük bir fiyat giriniz !"));
        // The focus goes back to the price field for correction.
        EXPECT_EQ(d.focusWidget(), d._fiyat) << typed;
    }
}

TEST_F(HistoryWindows, AllOrderLinesAskForStockZero) {
    server.lines = {{31, 301, 40, 5, 6, 2, 4, 9, 80, 10, 480, 48, 20, "A-1"}};
    bool opened = false;
    // The status column is hidden and not offered to show either.
    WhenModal<Ttumsiparisler>([&](Ttumsiparisler* d) {
        opened = true;
        EXPECT_EQ(d->bakiyesepet->RecordCount(), 1);
        EXPECT_FALSE(d->cxGrid1->ColumnVisible(d->cxGrid1->ColumnByField(QStringLiteral("DURUM"))));
        EXPECT_FALSE(d->cxGrid1->ColumnOffered(d->cxGrid1->ColumnByField(QStringLiteral("DURUM"))));
        d->Button1->click();
    });
    Ttumsiparisler::Ac(nullptr, *connection, bilgi, 0);
    ASSERT_TRUE(opened);
    const auto calls = server.Calls("TumSiparislerVer");
    ASSERT_EQ(calls.size(), 1u);
    // The account 7 goes first and the stock 0 second.
    EXPECT_EQ(Int(calls[0].inputs[0]), 7);
    EXPECT_EQ(Int(calls[0].inputs[1]), 0);

    // Without the server the error is shown and no window opens.
    auto nowhere = Nowhere();
    Ttumsiparisler::Ac(nullptr, *nowhere, bilgi, 0);
    // Only the connection error was shown; the earlier successful open showed nothing.
    EXPECT_EQ(messages.Count(), 1u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(HistoryWindows, DateDialogAsksForOneOrTwoDays) {
    // Runs the dialog once asking for two dates and once asking for one.
    for (bool two : {true, false}) {
        QDate first, second;
        WhenModal<Ttarihsec>([&](Ttarihsec* d) {
            EXPECT_EQ(d->DateTimePicker1->date(), QDate::currentDate());
            EXPECT_EQ(d->DateTimePicker2->isVisible(), two);
            EXPECT_EQ(d->Label2->isVisible(), two);
            d->DateTimePicker1->setDate(QDate(2024, 3, 1));
            d->DateTimePicker2->setDate(QDate(2024, 3, 31));
            d->Button1->click();
        });
        // Passing no second date asks for one day only, and the second QDate stays default.
        ASSERT_TRUE(Ttarihsec::TarihSor(nullptr, first, two ? &second : nullptr));
        EXPECT_EQ(first, QDate(2024, 3, 1));
        EXPECT_EQ(second, two ? QDate(2024, 3, 31) : QDate());
    }
    // A rejected dialog makes TarihSor return false.
    WhenModal<Ttarihsec>([](Ttarihsec* d) { d->reject(); });
    QDate first;
    EXPECT_FALSE(Ttarihsec::TarihSor(nullptr, first, nullptr));
}

// The order detail, the order lines, both report grids, the invoice and the collection show the
// one look of the account windows ("VS2010"), not the grid's default.
TEST(AccountGridLook, EveryAccountWindowGridHasTheVs2010Look) {
    EnsureApplication();
    Tayrinti_siparis detail;
    Ttumsiparisler lines;
    Traporform reports;
    Tayrinti_fatura invoice;
    Tayrinti_tahsilat collection;
    // Only the header background, the header text and the grey row colour are compared.
    const GridLook vs2010 = DataGrid::Vs2010Look();
    for (QWidget* window :
         std::initializer_list<QWidget*>{&detail, &lines, &reports, &invoice, &collection}) {
        const QList<DataGrid*> grids = window->findChildren<DataGrid*>();
        ASSERT_FALSE(grids.isEmpty()) << window->objectName().toStdString();
        for (const DataGrid* grid : grids) {
            const std::string name = (window->objectName() + u'/' + grid->objectName()).toStdString();
            EXPECT_EQ(grid->Look().headerBack, vs2010.headerBack) << name;
            EXPECT_EQ(grid->Look().headerText, vs2010.headerText) << name;
            EXPECT_EQ(grid->Look().greyRow, vs2010.greyRow) << name;
        }
    }
    // The report window must carry two grids, so neither one is missed.
    EXPECT_EQ(reports.findChildren<DataGrid*>().size(), 2) << "both report grids";
}

} // namespace
