// The basket page and the order confirmation against an in-process server that records
// every call.

#include "catalogue/tstokayarinti.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/dosyabildirimi.h"
#include "common/numbers.h"
#include "orders/radyogrubu.h"
#include "orders/sepetsayfasi.h"
#include "orders/tonaysip.h"
#include "tests/catalogue/support/fakeorderserver.h"
#include "tests/catalogue/support/modal.h"
#include "tests/catalogue/support/testpencere.h"
#include "tests/client/support/fakes.h"
#include "window/siparismodulu.h"
#include "window/style.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fills only the four FakeStock fields the basket tests use; every other field keeps its FakeStock
// default.
FakeStock Stock(std::int32_t stokno, const char* barkod, const char* adi, double fiyat) {
    FakeStock s;
    s.stokno = stokno;
    s.barkod = barkod;
    s.adi = adi;
    s.fiyat = fiyat;
    return s;
}

// Each test gets its own fake order server, message point and clock. Members are destroyed in
// reverse order, so the module goes before the window it was built on, and both go before the
// server they talk to.
class BasketTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // Comma decimal and dot grouping, so the totals read as "150,25".
        SetDefaultSeparators({U',', U'.'});
        // The window reaches this test's fake server through its port; some tests later swap that
        // port to cut the connection.
        pencere = std::make_unique<TestPencere>(server.Port());
        modul = std::make_unique<SiparisModulu>(*pencere);
        pencere->show();
    }
    SepetSayfasi& Sayfa() { return modul->Sepet(); }
    // Shows the basket page and waits for its load and its overdue check.
    void Show() {
        bool warned = false;
        // Connected before the page is shown so a warning written during the load is not missed.
        // Show waits until the load has finished and the warning has been written, in whichever
        // order they come.
        QObject::connect(&Sayfa(), &SepetSayfasi::UyariYazildi, &Sayfa(), [&] { warned = true; });
        pencere->SayfaGoster("ssepet");
        ASSERT_TRUE(WaitUntil([&] { return !Sayfa().Yukleniyor() && warned; }));
    }
    // Adds a line to the fake server with the stock number taken from nextSirano, quantity 1 and
    // tick sec, then overwrites its amounts. The tests expect the first line added to carry 500
    // and each next one to carry one more.
    FakeLine& Line(const char* barkod, const char* adi, double tutar, double indirim, double vergi, int sec) {
        FakeLine& l = server.AddLine(Stock(server.nextSirano, barkod, adi, tutar), 1, sec);
        l.tutar = tutar;
        l.indirimtutar = indirim;
        l.vergitutari = vergi;
        return l;
    }
    // The five total labels in one list, so a test compares them all in a single expectation.
    QStringList Totals() {
        return {Sayfa().aratoplaml->text(), Sayfa().indiriml->text(), Sayfa().nettutarl->text(),
                Sayfa().vergil->text(), Sayfa().geneltoplaml->text()};
    }
    // Messages are matched on their exact text, trailing spaces included, as in "Satırı silmek
    // istiyor musunuz ".
    std::vector<ShownMessage> Texts(const QString& text) {
        std::vector<ShownMessage> found;
        for (const ShownMessage& m : messages.Messages()) {
            if (m.request.text == text) {
                found.push_back(m);
            }
        }
        return found;
    }

    // Records every message the page shows, in order; Count and Messages read that record.
    ScriptedMessagePoint messages;
    FakeClock clock;
    FakeOrderServer server;
    std::unique_ptr<TestPencere> pencere;
    std::unique_ptr<SiparisModulu> modul;
};

// Only the ticked lines count: 100 + 50,25 = 150,25, discount 10, net 140,25, tax 18 + 9,05 =
// 27,05 and grand total 167,30. The unticked 999 line is left out, yet the caption still counts
// all three lines.
TEST_F(BasketTest, PageLoadWritesCaptionTotalsAndWarning) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    Line("B-2", "BALATA", 50.25, 0, 9.05, 1);
    Line("C-3", "KAYIS", 999, 99, 99, 0);
    server.overdueText = "Vadesi geçmiş bakiyeniz var";
    Show();
    EXPECT_EQ(pencere->SayfaBasligi("ssepet"), QStringLiteral("3=Sepet"));
    EXPECT_EQ(Totals(),
              (QStringList{QStringLiteral("150,25"), QStringLiteral("10,00"), QStringLiteral("140,25"),
                           QStringLiteral("27,05"), QStringLiteral("167,30")}));
    EXPECT_EQ(Sayfa().lbluyarbakiye->text(), QStringLiteral("Vadesi geçmiş bakiyeniz var"));
    // The overdue check is asked with 3, the same value the order sends as _carino.
    EXPECT_EQ(AsInt(server.Calls("CariVadeGunGecmismiBul").at(0).inputs[0]), 3);
    EXPECT_TRUE(Sayfa().cxGrid2->isEnabled());
    // The footer sums every line, ticked or not.
    const int kdvDahil = Sayfa().cxGrid2->ColumnByField(QStringLiteral("KDVLITUTAR"));
    EXPECT_FALSE(Sayfa().cxGrid2->FooterText(kdvDahil).isEmpty());
}

// Each 0,004 rounds to 0 on its own line, so the subtotal is 0,00; summing first and rounding once
// would give 0,008 and so 0,01.
TEST_F(BasketTest, TinyAmountsRoundedAfterEveryLine) {
    Line("A-1", "FILTRE", 0.004, 0, 0, 1);
    Line("B-2", "BALATA", 0.004, 0, 0, 1);
    Show();
    EXPECT_EQ(Sayfa().aratoplaml->text(), QStringLiteral("0,00"));
}

TEST_F(BasketTest, DoubleClickInSecTogglesTheTickElsewhereOpensTheLine) {
    Line("A-1", "FILTRE", 100, 10, 18, 0);
    Show();
    DataGrid& grid = *Sayfa().cxGrid2;
    grid.SetFocusedRecord(0);
    // With the focus in SEC, the double click only flips the tick: one SepetSecimGuncelle call
    // with the line's number 500 and the new tick 1, and the subtotal follows at once.
    grid.SetFocusedColumn(grid.ColumnByField(QStringLiteral("SEC")));
    Sayfa().cxGridDBTableView1DblClick();
    auto ticks = server.Calls("SepetSecimGuncelle");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(AsInt(ticks[0].inputs[0]), 500);
    EXPECT_EQ(AsInt(ticks[0].inputs[1]), 1);
    EXPECT_EQ(Sayfa().aratoplaml->text(), QStringLiteral("100,00"));

    bool opened = false;
    // Registered before the action fires so the dialog is handled the moment it opens.
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        opened = true;
        EXPECT_EQ(d->indirimoran->text(), QStringLiteral("İndirim:"));
        d->ParcaliTus2->click();
    });
    grid.SetFocusedColumn(grid.ColumnByField(QStringLiteral("BARKOD")));
    pencere->Eylem("Deitir1")->trigger();
    EXPECT_TRUE(opened);
    // Still one call: opening the line from another column sends no tick.
    EXPECT_EQ(server.Calls("SepetSecimGuncelle").size(), 1u);
}

// A tick the server did not store is not shown either, and the user is told so: the order
// takes the server's ticks, so the totals must be those of what would be ordered.
struct TickFailure {
    const char* name;
    bool callFails;      // SepetSecimGuncelle raises; otherwise the connection does not open
    size_t tickAllCalls; // calls of "Hepsini Seç" before it gives up
};

class BasketTickFailure : public BasketTest, public ::testing::WithParamInterface<TickFailure> {};

TEST_P(BasketTickFailure, TickTheServerDidNotStoreIsNotShown) {
    const TickFailure& c = GetParam();
    // Three unticked lines; the failure is set up only after Show so the page loads normally.
    Line("A-1", "FILTRE", 100, 0, 20, 0);
    Line("B-2", "BALATA", 50, 0, 10, 0);
    Line("C-3", "SILECEK", 30, 0, 6, 0);
    Show();
    const std::string port = pencere->bagc.Port;
    {
        // The flag is set under the server's mutex, because the fake server serves calls apart
        // from the test thread.
        std::lock_guard lock(server.Mutex());
        server.selectionFails = c.callFails;
    }
    if (!c.callFails) {
        pencere->bagc.Port = "1"; // nothing listens there
    }
    // From here on, the call log holds only the tick attempts below.
    server.ClearCalls();
    DataGrid& grid = *Sayfa().cxGrid2;
    grid.SetFocusedRecord(0);
    grid.SetFocusedColumn(grid.ColumnByField(QStringLiteral("SEC")));
    const size_t before = messages.Count();
    Sayfa().cxGridDBTableView1DblClick();
    // The user is told: the standard message for a connection that did not open, the tick's
    // own error for a call the server failed.
    ASSERT_GT(messages.Count(), before);
    EXPECT_EQ(messages.Messages().back().request.text,
              QString::fromUtf8(c.callFails ? kSecimKaydedilemedi : kBaglantiHatasiMetni));
    const size_t afterOne = messages.Count();
    Sayfa().Button4->click();
    // Button4 ticks every line, and it must add as many messages as the single tick did, that is
    // one.
    EXPECT_EQ(messages.Count() - afterOne, afterOne - before) << "told once, not once per line";
    // A raising server is called once by the double click and once by Button4 before it gives up;
    // with no connection, no call reaches the server.
    EXPECT_EQ(server.Calls("SepetSecimGuncelle").size(), (c.callFails ? 1u : 0u) + c.tickAllCalls);
    // Neither the failed single tick nor the failed tick-all left a tick on the page, so the
    // totals stay at 0,00.
    EXPECT_FALSE(SecimVarmi(*Sayfa().sepet));
    EXPECT_EQ(Sayfa().geneltoplaml->text(), QStringLiteral("0,00"));

    // Once the server takes it again, the tick shows.
    pencere->bagc.Port = port;
    {
        std::lock_guard lock(server.Mutex());
        server.selectionFails = false;
    }
    // The second line costs 50, so a stored tick shows as 50,00.
    grid.SetFocusedRecord(1);
    Sayfa().cxGridDBTableView1DblClick();
    EXPECT_EQ(Sayfa().aratoplaml->text(), QStringLiteral("50,00"));
}

// The names become the suffixes of the test names.
INSTANTIATE_TEST_SUITE_P(Failures, BasketTickFailure,
                         ::testing::Values(TickFailure{"CallRaises", true, 1},
                                           TickFailure{"NoConnection", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BasketTest, TickAllMakesOneCallPerLine) {
    // Five equal lines still get their own numbers, 500 to 504.
    for (int i = 0; i < 5; ++i) {
        Line("A-1", "FILTRE", 10, 0, 2, 0);
    }
    Show();
    // Text in the search box lets the check below see that the focus goes back there after the
    // click; an inactive window holds no focus, so that case is let through.
    pencere->araedit->setText(QStringLiteral("ABC"));
    Sayfa().Button4->click();
    const auto ticks = server.Calls("SepetSecimGuncelle");
    ASSERT_EQ(ticks.size(), 5u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        // One call per line in grid order, each with tick 1.
        EXPECT_EQ(AsInt(ticks[i].inputs[0]), static_cast<int>(500 + i));
        EXPECT_EQ(AsInt(ticks[i].inputs[1]), 1);
    }
    EXPECT_EQ(Sayfa().aratoplaml->text(), QStringLiteral("50,00"));
    EXPECT_TRUE(pencere->araedit->hasFocus() || !pencere->isActiveWindow());
    server.ClearCalls();
    // Button5 unticks all lines: again one call per line, and the subtotal falls to 0,00.
    Sayfa().Button5->click();
    EXPECT_EQ(server.Calls("SepetSecimGuncelle").size(), 5u);
    EXPECT_EQ(Sayfa().aratoplaml->text(), QStringLiteral("0,00"));
}

TEST_F(BasketTest, DeleteLineSendsCodeDashDescription) {
    Line("A-1", "FILTRE", 100, 0, 20, 1);
    Line("B-2", "BALATA", 50, 0, 10, 1);
    Show();
    Sayfa().cxGrid2->SetFocusedRecord(0);
    // The queued Yes answers the delete question; the checks below show it was asked once, with No
    // focused.
    messages.Answer(MsgButton::Yes);
    pencere->Eylem("SatrSil1")->trigger();
    const auto deletes = server.Calls("SepetSatirSil");
    ASSERT_EQ(deletes.size(), 1u);
    // Input 1 is the line's number and input 2 its code and name joined with a dash.
    EXPECT_EQ(AsInt(deletes[0].inputs[1]), 500);
    EXPECT_EQ(AsText(deletes[0].inputs[2]), "A-1-FILTRE");
    const auto question = Texts(QStringLiteral("Satırı silmek istiyor musunuz "));
    ASSERT_EQ(question.size(), 1u);
    EXPECT_EQ(question[0].request.focus, MsgButton::No);
    EXPECT_EQ(Texts(QStringLiteral("Satır silindi !")).size(), 1u);
    // Deleting a ticked line lowers the totals at once.
    EXPECT_EQ(Sayfa().sepet->RecordCount(), 1);
    EXPECT_EQ(Sayfa().aratoplaml->text(), QStringLiteral("50,00"));
}

// A deletion the server refused is not reported as done: the lines are still there.
TEST_F(BasketTest, RefusedDeletionIsReportedAsSuch) {
    Line("A-1", "FILTRE", 100, 0, 20, 1);
    Line("B-2", "BALATA", 50, 0, 10, 1);
    Show();
    {
        std::lock_guard lock(server.Mutex());
        // From here on, the fake server refuses basket changes.
        server.basketRefuses = true;
    }
    Sayfa().cxGrid2->SetFocusedRecord(0);
    // One queued Yes for each of the two questions.
    messages.Answer(MsgButton::Yes);
    pencere->Eylem("SatrSil1")->trigger();
    messages.Answer(MsgButton::Yes);
    pencere->Eylem("HepsiniSil1")->trigger();
    EXPECT_TRUE(Texts(QStringLiteral("Satır silindi !")).empty());
    EXPECT_TRUE(Texts(QStringLiteral("Sepet Silindi !")).empty());
    for (const char* text : {kSatirSilinemedi, kSepetSilinemedi}) {
        const auto errors = Texts(QString::fromUtf8(text));
        ASSERT_EQ(errors.size(), 1u) << text;
        // Each refusal gives its own message once, of kind mtHata.
        EXPECT_EQ(errors[0].request.kind, mtHata);
    }
    EXPECT_EQ(Sayfa().sepet->RecordCount(), 2);
}

TEST_F(BasketTest, DeleteAnsweredNoDeletesNothing) {
    Line("A-1", "FILTRE", 100, 0, 20, 1);
    Show();
    Sayfa().cxGrid2->SetFocusedRecord(0);
    pencere->Eylem("SatrSil1")->trigger(); // the scripted point answers the focused "Hayır"
    pencere->Eylem("HepsiniSil1")->trigger();
    EXPECT_TRUE(server.Calls("SepetSatirSil").empty());
    EXPECT_TRUE(server.Calls("SepetHepsiniSil").empty());
}

TEST_F(BasketTest, DeleteAllOnAnEmptyBasketAsksNothing) {
    Show();
    pencere->Eylem("HepsiniSil1")->trigger();
    EXPECT_EQ(messages.Count(), 0u);
    Line("A-1", "FILTRE", 100, 0, 20, 1);
    // SepetAl reloads the basket so the page sees the line just added to the server.
    Sayfa().SepetAl();
    messages.Answer(MsgButton::Yes);
    pencere->Eylem("HepsiniSil1")->trigger();
    EXPECT_EQ(server.Calls("SepetHepsiniSil").size(), 1u);
    EXPECT_EQ(Texts(QStringLiteral("Sepet Silindi !")).size(), 1u);
    EXPECT_EQ(Sayfa().sepet->RecordCount(), 0);
}

TEST_F(BasketTest, NothingTickedSendsNothing) {
    Line("A-1", "FILTRE", 100, 0, 20, 0);
    Show();
    // Button1 starts the order; with no tick, it stops with a message before TeslimVer is called.
    Sayfa().Button1->click();
    EXPECT_EQ(Texts(QStringLiteral("Gönderilecek Parça Yok ")).size(), 1u);
    EXPECT_TRUE(server.Calls("TeslimVer").empty());
}

// The order dialog neither grows nor moves its summary when a company's notice appears under
// the list, with a notice of two lines too (it used to push everything under it down).
TEST_F(BasketTest, OrderDialogKeepsItsLayoutWhenTheNoticeAppears) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    server.overdueText =
        "Vadesi geçmiş 35.637,77 TL bakiyeniz bulunmaktadır (44 gün). Lütfen ödemenizi yapınız.";
    {
        std::lock_guard lock(server.Mutex());
        // Company 30 has one entry, 301, with a notice long enough to take two lines.
        server.companies.push_back(
            {30,
             {301, "Ambar",
              "Saat 16:00'ya kadar verilen siparişler aynı gün kargoya verilir; cumartesi "
              "günleri yalnızca sabah teslim alınır."}});
    }
    Show();
    // The visual style changes sizes, so the layout is measured as the program shows it. The style
    // sheet is cleared after the click so later tests run without it.
    ApplyVisualStyle(*qApp);                  // as the program looks
    std::vector<std::pair<int, int>> layouts; // dialog height, summary position
    QString longNotice;
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        // Events are processed first so the sizes are those after layout.
        QCoreApplication::processEvents();
        layouts.emplace_back(d->height(), d->Label2->y());
        // Each cargo type in turn, picking the second combo entry where there is one. The first
        // layout is taken before any pick, which makes four in all.
        for (int type : {1, 2, 0}) {
            d->boxkargo->Button(type)->click();
            if (d->kargocombo->count() > 1) {
                d->kargocombo->setCurrentIndex(1);
            }
            QCoreApplication::processEvents();
            layouts.emplace_back(d->height(), d->Label2->y());
            if (type == 2) {
                longNotice = d->uyarikargo->text();
            }
        }
        // Button2 ends the dialog without an order, as in OrderChecksInTheirOrder.
        d->Button2->click();
    });
    Sayfa().Button1->click();
    qApp->setStyleSheet(QString());
    EXPECT_TRUE(longNotice.startsWith(QStringLiteral("Saat 16:00"))) << "the two-line notice was shown";
    ASSERT_EQ(layouts.size(), 4u);
    for (size_t i = 1; i < layouts.size(); ++i) {
        EXPECT_EQ(layouts[i].first, layouts[0].first) << "height after cargo type " << i;
        EXPECT_EQ(layouts[i].second, layouts[0].second) << "summary after cargo type " << i;
    }
}

TEST_F(BasketTest, OrderWithTheSecondDeliveryTypeAndTheOnlyCompany) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    // The unticked B-2 line is left out of the order amount: 100 − 10 + 18 = 108.
    Line("B-2", "BALATA", 50, 0, 10, 0);
    server.overdueText = "Vade uyarısı";
    Show();
    QString summary, warning, notice;
    int preselected = -1;
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        summary = d->Label2->text();
        warning = d->Label3->text();
        // The dialog comes up with the second delivery type already chosen and no cargo type
        // chosen.
        preselected = d->teslimbox->ItemIndex();
        EXPECT_EQ(d->boxkargo->ItemIndex(), -1);
        d->boxkargo->Button(1)->click(); // "Tek Firma": one company
        notice = d->uyarikargo->text();
        // With the one-company type, the combo goes straight to the fake server's only company.
        EXPECT_EQ(d->kargocombo->currentText(), QStringLiteral("MNG"));
        d->aciklamagir->setPlainText(QStringLiteral("Acil\nÖğleden önce"));
        d->Button1->click();
    });
    Sayfa().Button1->click();
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(notice, QStringLiteral("Tek firma notu"));
    EXPECT_EQ(warning, QStringLiteral("Vade uyarısı"));
    // The summary has three CR LF lines and ends with the amount in the page's number format.
    EXPECT_EQ(summary.split(QStringLiteral("\r\n")).size(), 3);
    EXPECT_TRUE(summary.endsWith(QStringLiteral("Tutar    : 108,00")));
    const auto orders = server.Calls("SiparisKaydet");
    ASSERT_EQ(orders.size(), 1u);
    const auto& in = orders[0].inputs;
    EXPECT_EQ(AsInt(in[1]), 3);                       // _carino
    EXPECT_EQ(AsInt(in[2]), 2);                       // _teslim: the preselected second type
    EXPECT_EQ(AsInt(in[3]), 20);                      // _kargo
    EXPECT_EQ(AsText(in[4]), "Acil\r\nÖğleden önce"); // line breaks as CR LF
    EXPECT_EQ(AsInt(in[5]), 7);                       // _verenid
    EXPECT_EQ(AsInt(in[6]), 201);                     // _kargoyeni
    EXPECT_EQ(Texts(QStringLiteral("Siparişiniz Gönderildi !")).size(), 1u);
    // Reloaded: only the unticked line is left.
    EXPECT_EQ(Sayfa().sepet->RecordCount(), 1);
    // The line left is unticked, so the grand total is 0,00.
    EXPECT_EQ(Sayfa().geneltoplaml->text(), QStringLiteral("0,00"));
}

TEST_F(BasketTest, OrderChecksInTheirOrder) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    Show();
    {
        std::lock_guard lock(server.Mutex());
        // Cleared after Show but before the dialog opens, so the dialog finds no delivery type.
        server.deliveryTypes.clear();
    }
    QStringList warnings;
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        d->Button1->click(); // no delivery type at all
        // Each warning is read back as the last message shown.
        warnings << messages.Messages().back().request.text;
        // reject ends the first dialog; Button1 is then clicked again for a second dialog.
        d->reject();
    });
    Sayfa().Button1->click();
    {
        std::lock_guard lock(server.Mutex());
        // With one delivery type the first check passes, so the next warnings come from the cargo
        // checks in order.
        server.deliveryTypes = {{5, "Tek Tür"}};
    }
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        EXPECT_EQ(d->teslimbox->ItemIndex(), 0); // a single entry is selected
        d->Button1->click();
        warnings << messages.Messages().back().request.text;
        d->boxkargo->Button(2)->click(); // a cargo type without companies
        EXPECT_EQ(d->kargocombo->count(), 1);
        d->Button1->click();
        warnings << messages.Messages().back().request.text;
        d->boxkargo->Button(0)->click(); // two companies: none chosen yet
        // Index 0 is no company, so this warns the same as the empty combo.
        EXPECT_EQ(d->kargocombo->currentIndex(), 0);
        d->Button1->click();
        warnings << messages.Messages().back().request.text;
        d->kargocombo->setCurrentIndex(2);
        // Picking a company shows that company's notice.
        EXPECT_EQ(d->uyarikargo->text(), QStringLiteral("Pazartesi yok"));
        d->Button2->click();
    });
    Sayfa().Button1->click();
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Lütfen Teslim Durumu Seçiniz !"),
                                     QStringLiteral("Lütfen Kargo Türünü Seçiniz !"),
                                     QStringLiteral("Lütfen Kargo  Seçiniz !"),
                                     QStringLiteral("Lütfen Kargo  Seçiniz !")}));
    EXPECT_TRUE(server.Calls("SiparisKaydet").empty());
}

TEST_F(BasketTest, RefusedOrderKeepsTheBasket) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    // The fake server answers the order with a refusal.
    server.orderResult = false;
    Show();
    WhenModal<TONAYSIP>([](TONAYSIP* d) {
        d->boxkargo->Button(1)->click();
        d->Button1->click();
    });
    // Loads are counted just before the order, so the check below shows the refused order does not
    // reload the basket.
    const size_t loads = server.Calls("SepetVer2").size();
    Sayfa().Button1->click();
    const auto error = Texts(QStringLiteral("Sipariş Göndermede Hata"));
    ASSERT_EQ(error.size(), 1u);
    EXPECT_EQ(error[0].request.kind, mtHata);
    EXPECT_EQ(server.Calls("SepetVer2").size(), loads);
    EXPECT_EQ(Sayfa().sepet->RecordCount(), 1);
}

TEST_F(BasketTest, OrderWithoutConnectionShowsBothFailures) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    Show();
    const std::string port = pencere->bagc.Port;
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        d->boxkargo->Button(1)->click();
        pencere->bagc.Port = "1"; // the connection is lost before the order goes out
        d->Button1->click();
    });
    const size_t before = messages.Count();
    Sayfa().Button1->click();
    pencere->bagc.Port = port;
    EXPECT_TRUE(server.Calls("SiparisKaydet").empty());
    const auto& shown = messages.Messages();
    ASSERT_GE(shown.size(), before + 2);
    // The connection error comes first and the order error right after it.
    EXPECT_EQ(shown[shown.size() - 2].request.text, QString::fromUtf8(kBaglantiHatasiMetni));
    EXPECT_EQ(shown.back().request.text, QStringLiteral("Sipariş Göndermede Hata"));
    EXPECT_EQ(Sayfa().sepet->RecordCount(), 1);
}

TEST_F(BasketTest, ExcelKaydetWritesTheGridToAnXlsFile) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    Show();
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("sepet.xlsx"));
    QString proposed;
    // The chooser replaces the save dialog: it checks the filter, records the proposed name and
    // answers with an .xlsx path.
    SetSaveFileChooser([&](QWidget*, const QString& filter, const QString& name) {
        EXPECT_EQ(filter, ExcelFileFilter());
        proposed = name;
        return chosen;
    });
    const size_t before = messages.Count();
    Sayfa().Button2->click();
    // Reset so later tests get the real dialog.
    SetSaveFileChooser({});
    // The file is written under .xls even though .xlsx was chosen.
    const QString written = dir.filePath(QStringLiteral("sepet.xls"));
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(QFileInfo(proposed).fileName(),
              QStringLiteral("Sepet-") + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".xls"));
    // The program says where the file went.
    ASSERT_EQ(messages.Count(), before + 1);
    EXPECT_EQ(messages.Messages().back().request.text, DosyaKaydedildiMetni(written));
    EXPECT_EQ(messages.Messages().back().request.kind, mtBilgi);
}

// The save dialog opens in the user's documents folder, not the program's working folder.
TEST_F(BasketTest, ExcelKaydetAsksInTheDocumentsFolder) {
    Line("A-1", "FILTRE", 100, 10, 18, 1);
    Show();
    // A made-up home with an XDG user-dirs file that points the documents folder into the
    // temporary dir, read through XDG_CONFIG_HOME.
    QTemporaryDir home;
    const QString documents = home.filePath(QStringLiteral("Belgeler"));
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    dirs.close();
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the click and put back right after it.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QString opened;
    QStringList proposed;
    // The real file dialog is caught when it opens, read and cancelled.
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        opened = d->directory().absolutePath();
        proposed = d->selectedFiles();
        d->reject();
    });
    const size_t before = messages.Count();
    Sayfa().Button2->click();
    qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(opened, QDir(documents).absolutePath());
    EXPECT_EQ(proposed, QStringList{QDir(documents).filePath(QStringLiteral("Sepet-") +
                                                             QDate::currentDate().toString(Qt::ISODate) +
                                                             QStringLiteral(".xls"))})
        << "the dialog proposes the page and the day";
    EXPECT_EQ(messages.Count(), before) << "a cancelled save says nothing";
    // No file is written after a cancel.
    EXPECT_TRUE(QDir(documents).entryList(QDir::Files).isEmpty());
}

TEST_F(BasketTest, CustomerTypeRulesOfTheBasketGrid) {
    DataGrid& grid = *Sayfa().cxGrid2;
    // Before any customer-type rule, DURUM shows and KALAN is hidden.
    const int durum = grid.ColumnByField(QStringLiteral("DURUM"));
    const int kalan = grid.ColumnByField(QStringLiteral("KALAN"));
    EXPECT_TRUE(grid.ColumnVisible(durum));
    EXPECT_FALSE(grid.ColumnVisible(kalan));
    // Rule 3 hides DURUM and also takes it out of the offered columns.
    modul->MusteriTipiKurallari(3);
    EXPECT_FALSE(grid.ColumnVisible(durum));
    EXPECT_FALSE(grid.ColumnOffered(durum));
    // A second window and module get rule 2, so the two rule sets do not mix.
    TestPencere other(server.Port());
    SiparisModulu rep(other);
    rep.MusteriTipiKurallari(2);
    EXPECT_TRUE(rep.Sepet().cxGrid2->ColumnVisible(kalan));
}

} // namespace
