// The account history through the real main window against the real server with the demo data:
// a dealer sends an order the usual way, finds it under "Önceki Siparişler" with its lines and
// totals, opens its detail, then changes and deletes its balance on the page "Bakiyeler"; the
// server's stored state is read back through its own calls. The same road runs on PostgreSQL
// when ./test.sh provides a cluster. Beside it the stock menu's order lines and movements, the
// reports and the price change of a sales representative, and the pictures for the README.

#include "account/hesapgecmisimodulu.h"
#include "account/historylogic.h"
#include "account/oncekisiparislersayfasi.h"
#include "account/tayrinti_siparis.h"
#include "account/tbakiyedegistir.h"
#include "account/tbakiyesiparisler.h"
#include "account/tfiyatdegistir.h"
#include "account/thareket_stok.h"
#include "account/traporform.h"
#include "account/ttumsiparisler.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/tstokayarinti.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/gridmodel.h"
#include "client/messages.h"
#include "common/numbers.h"
#include "notices/tacilisreklam.h"
#include "orders/radyogrubu.h"
#include "orders/sepetsayfasi.h"
#include "orders/tonaysip.h"
#include "salesdesk/tseccari.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/server/demologin.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "window/siparismodulu.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Helpers here find records by a field's value, log a user in through the real dialogs and send
// one basket line. DealerRoad chains them and is run by both fixtures, one on the demo server and
// one on PostgreSQL. Each dialog is driven by a WhenModal handler registered before the call that
// opens it, and a flag set inside the handler proves it ran. ScriptedMessagePoint records every
// message box and supplies answers, and each check on the screen is matched by a check of the
// server's own calls. Configure must run before LogIn, since it selects the server identity and
// sets the default separators that the client's amounts and Amount both use.
const NumberSeparators kTurkish{U',', U'.'};

// Formats a value the way the client shows it. integerDigits is passed straight to FormatAmount,
// and only the grand total of the order detail passes 2.
QString Amount(double value, int integerDigits = 1) {
    return QString::fromStdString(FormatAmount(value, kTurkish, integerDigits));
}

// Returns the first record whose field, read as text, equals value.toString(). An int, a
// std::int64_t or a QString can therefore be matched alike; for example, IDNO 42 matches the text
// "42". A missing field or no match gives -1.
int RecordOf(const ClientDataSet& ds, const char* field, const QVariant& value) {
    const int f = ds.FieldIndex(QString::fromLatin1(field));
    for (int r = 0; f >= 0 && r < ds.RecordCount(); ++r) {
        if (ds.AsString(r, f) == value.toString()) {
            return r;
        }
    }
    return -1;
}

// The field name is not checked here; whatever FieldIndex returns for a misspelled name goes
// straight to AsFloat.
double Number(const ClientDataSet& ds, int record, const char* field) {
    return ds.AsFloat(record, ds.FieldIndex(QString::fromLatin1(field)));
}

QString Text(const ClientDataSet& ds, int record, const char* field) {
    return ds.AsString(record, ds.FieldIndex(QString::fromLatin1(field)));
}

// The row of a packet whose column holds the value; -1 when none does.
long RowOf(const DataPacket& p, const char* column, std::int64_t value) {
    // Compares as integers and returns the first matching row. A missing column makes c negative,
    // so the loop never runs and the result is -1.
    const int c = p.ColumnIndex(column);
    for (size_t r = 0; c >= 0 && r < p.RowCount(); ++r) {
        if (p.AsInt(r, static_cast<size_t>(c)) == value) {
            return static_cast<long>(r);
        }
    }
    return -1;
}

// Searches every message shown so far in the test, not just the latest. A text from an earlier
// step still counts, and only an exact text match does.
bool Shown(const ScriptedMessagePoint& messages, const QString& text) {
    for (const ShownMessage& m : messages.Messages()) {
        if (m.request.text == text) {
            return true;
        }
    }
    return false;
}

// The record is focused first, then scrolled into view so that visualRect gives a point inside the
// viewport. The double click lands on the centre of that cell.
void DoubleClick(DataGrid& grid, int record, int column) {
    grid.SetFocusedRecord(record);
    const QModelIndex index = grid.Model()->IndexOfRecord(record, column);
    grid.View()->scrollTo(index);
    QTest::mouseDClick(grid.View()->viewport(), Qt::LeftButton, {}, grid.View()->visualRect(index).center());
}

// Logs the user in with the demo password and shows the main window. A sales representative
// chooses the last customer of his list.
void LogIn(TForm1& form, const RecordingExitPoint& exits, const char* user) {
    // The handler is armed before FormCreate, which is where the login dialog appears.
    WhenModal<Tgirisform>([user](Tgirisform* dialog) {
        dialog->adi->setText(QString::fromLatin1(user));
        dialog->sifre->setText(QStringLiteral("1234"));
        dialog->Button1->click();
    });
    // Only users whose name starts with TEMSILCI get the Tseccari step. A dealer's road registers
    // no handler for it.
    if (QByteArray(user).startsWith("TEMSILCI")) {
        WhenModal<Tseccari>([](Tseccari* window) {
            window->sBitBtn2->click();
            // Picks the last record after sBitBtn2 is clicked. With an empty list this focuses -1.
            window->cxGrid1->SetFocusedRecord(window->CARILER->RecordCount() - 1);
            window->Button1->click();
        });
    }
    // The demo's opening advertisements follow the start-up job; this road closes them.
    WhenModal<Tacilisreklam>([](Tacilisreklam* window) { window->Button1xxx->click(); });
    // Every handler above is already waiting when FormCreate brings up the dialogs.
    form.FormCreate();
    // A refused login shows up as a recorded exit code. An ASSERT here only returns from LogIn, so
    // callers check HasFatalFailure afterwards.
    ASSERT_TRUE(exits.Codes().empty()) << "the login was refused";
    // A normal state and a fixed 1400 by 900 size, so that layout checks such as column widths do
    // not depend on the test screen.
    form.setWindowState(Qt::WindowNoState);
    form.resize(1400, 900);
    form.show();
    // The user label is filled only once the login has gone through, so the test waits for it
    // before draining the remaining jobs.
    ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
    DrainJobs();
}

void Configure(const ServerProcess& server, const char* identity) {
    // Called again with another identity by the tests that log in as TEMSILCI2, so the connection
    // matches the user typed into the dialog.
    UseServer(server, identity);
    SetDefaultSeparators(kTurkish);
}

// The detour through sstoklistesi makes the switch to page a real change even when page is already
// current. Qt emits currentChanged only on a change, and pages load when shown.
void ShowPage(TForm1& form, QWidget* page) {
    form.sPageControl1->setCurrentWidget(form.sstoklistesi);
    form.sPageControl1->setCurrentWidget(page);
}

// What the dealer ordered.
struct Ordered {
    // Not known when the order is sent; DealerRoad fills it from the server afterwards.
    std::int32_t idno = 0;
    std::int32_t sirano = 0; // the order line
    QString code, company, message;
    // Copied from the ticked basket line before sending, so the later pages can be compared with
    // what the basket showed.
    double tutar = 0, indirim = 0, net = 0, vergi = 0;
};

// Puts three of the first "FREN DISKI" part into the basket, ticks that line only and sends it
// with the first cargo type and its last company, as the ordering road does.
void SendOrder(TForm1& form, ScriptedMessagePoint& messages, Ordered& o) {
    // Both pages used below belong to the SiparisModulu found among the form's children.
    auto* modul = form.findChild<SiparisModulu*>();
    ASSERT_NE(modul, nullptr);
    StokListesiSayfasi& stokSayfasi = modul->StokListesi();
    SepetSayfasi& sepetSayfasi = modul->Sepet();
    // The search runs in the background; Araniyor stays true until its results are in stok.
    modul->Ara(QStringLiteral("FREN DISKI"));
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    ClientDataSet& stok = *stokSayfasi.stok;
    ASSERT_GT(stok.RecordCount(), 0);
    o.code = Text(stok, 0, "BARKOD");
    stokSayfasi.cxGrid1->SetFocusedRecord(0);
    bool added = false;
    // The dialog takes a quantity of 3 and is confirmed with ParcaliTus1. added becomes the proof
    // that the double click opened it.
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        d->adet->setValue(3);
        d->ParcaliTus1->click();
        added = true;
    });
    // The grid's double-click handler is called directly, acting on the record focused just above.
    stokSayfasi.cxGrid1DBTableView1DblClick();
    ASSERT_TRUE(added) << "the line-entry dialog did not open";

    ShowPage(form, form.ssepet);
    // Showing the basket starts its load; the basket is only read once Yukleniyor is false.
    ASSERT_TRUE(WaitUntil([&] { return !sepetSayfasi.Yukleniyor(); }));
    ClientDataSet& sepet = *sepetSayfasi.sepet;
    sepetSayfasi.Button5->click();
    // The line is found by barcode rather than by position, because the basket may hold lines from
    // earlier runs against the same server.
    const int line = RecordOf(sepet, "BARKOD", o.code);
    ASSERT_GE(line, 0);
    DoubleClick(*sepetSayfasi.cxGrid2, line, sepetSayfasi.cxGrid2->ColumnByField(QStringLiteral("SEC")));
    // Looked up again after the tick, so the checks below read the right record even if the
    // basket's records moved.
    const int ticked = RecordOf(sepet, "BARKOD", o.code);
    // SEC 1 means this line is ticked, and it is the only line the send will carry.
    ASSERT_EQ(sepet.AsInteger(ticked, sepet.FieldIndex(QStringLiteral("SEC"))), 1);
    o.tutar = Number(sepet, ticked, "TUTAR");
    o.indirim = Number(sepet, ticked, "INDIRIMTUTAR");
    o.net = Number(sepet, ticked, "NETTUTAR");
    o.vergi = Number(sepet, ticked, "VERGITUTARI");
    o.message = QStringLiteral("Geçmiş siparişlerde görünmeli");

    // On confirmation the handler picks the first cargo button, the last company in the combo box
    // and the message. It then presses Button1, keeping the company name for later checks.
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        d->boxkargo->Button(0)->click();
        d->kargocombo->setCurrentIndex(d->kargocombo->count() - 1);
        o.company = d->kargocombo->currentText();
        d->aciklamagir->setPlainText(o.message);
        d->Button1->click();
    });
    sepetSayfasi.Button1->click();
    // This exact text in a recorded message is the only sign on the client that the order was
    // accepted.
    ASSERT_TRUE(Shown(messages, QStringLiteral("Siparişiniz Gönderildi !")));
}

// The dealer's whole road; the server is read back through its own calls.
void DealerRoad(const ServerProcess& server, ScriptedMessagePoint& messages,
                const RecordingExitPoint& exits) {
    TForm1 form;
    LogIn(form, exits, "BAYI3");
    // LogIn's ASSERTs return only from LogIn, so a refused login has to stop the road here.
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const std::int32_t carino = form.sbilgi.CARINO();
    Ordered o;
    SendOrder(form, messages, o);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");
    {
        // Takes the largest IDNO of the dealer's previous orders as the order just sent. With no
        // orders at all, idno stays 0.
        auto orders = proxy->OncekiSiparisler(carino);
        const int idno = orders->ColumnIndex("IDNO");
        for (size_t r = 0; r < orders->RowCount(); ++r) {
            o.idno = std::max<std::int32_t>(o.idno, static_cast<std::int32_t>(orders->AsInt(r, idno)));
        }
        auto lines = proxy->SiparisAyrintisi2(carino, o.idno);
        // One line is expected, because only one basket line was ticked.
        ASSERT_EQ(lines->RowCount(), 1u);
        o.sirano =
            static_cast<std::int32_t>(lines->AsInt(0, static_cast<size_t>(lines->ColumnIndex("SIRANO"))));
    }

    // "Önceki Siparişler": the order with its totals, loaded when the page is shown.
    HesapGecmisiModulu& modul = *form.hesapModulu;
    OncekiSiparislerSayfasi& onceki = modul.OncekiSiparisler();
    ShowPage(form, form.sonceki);
    // Showing the page starts its load, and ONCEKILER is read only after Yukleniyor turns false.
    ASSERT_TRUE(WaitUntil([&] { return !onceki.Yukleniyor(); }));
    ClientDataSet& orders = *onceki.ONCEKILER;
    const int row = RecordOf(orders, "IDNO", o.idno);
    ASSERT_GE(row, 0) << "the new order is not among the previous orders";
    EXPECT_EQ(Text(orders, row, "VEREN"), QStringLiteral("BAYI3"));
    EXPECT_EQ(Text(orders, row, "DURUM"), QStringLiteral("Alındı"));
    EXPECT_EQ(Text(orders, row, "KARGOADI"), o.company);
    EXPECT_EQ(Text(orders, row, "VERENINNOTU"), o.message);
    // The amounts are compared as the grid displays them, so the separators set by Configure are
    // part of the check.
    EXPECT_EQ(orders.DisplayText(row, orders.FieldIndex(QStringLiteral("NETTUTAR"))), Amount(o.net));
    EXPECT_EQ(orders.DisplayText(row, orders.FieldIndex(QStringLiteral("VERGI"))), Amount(o.vergi));
    // The page's TUTAR is expected to be the basket's net plus its tax. For example, a net of 100
    // and a tax of 20 should show as Amount(120).
    EXPECT_EQ(orders.DisplayText(row, orders.FieldIndex(QStringLiteral("TUTAR"))), Amount(o.net + o.vergi));
    DataGrid& grid = *onceki.cxGrid3;
    // Both note columns are expected at a width of 200.
    for (const char* field : {"VERENINNOTU", "ALANNOTU"}) {
        EXPECT_EQ(grid.ColumnWidth(grid.ColumnByField(QString::fromLatin1(field))), 200) << field;
    }
    // CARIKOD is hidden but still offered, while KURTL is not offered at all.
    EXPECT_FALSE(grid.ColumnVisible(grid.ColumnByField(QStringLiteral("CARIKOD"))));
    EXPECT_TRUE(grid.ColumnOffered(grid.ColumnByField(QStringLiteral("CARIKOD"))));
    EXPECT_FALSE(grid.ColumnOffered(grid.ColumnByField(QStringLiteral("KURTL"))));

    // "Siparişi İncele": the lines, the footer and the totals of the detail.
    grid.SetFocusedRecord(row);
    bool opened = false;
    WhenModal<Tayrinti_siparis>([&](Tayrinti_siparis* d) {
        opened = true;
        ClientDataSet& lines = *d->sepet;
        ASSERT_EQ(lines.RecordCount(), 1);
        EXPECT_EQ(Text(lines, 0, "BARKOD"), o.code);
        EXPECT_EQ(Number(lines, 0, "MIKTAR"), 3);
        EXPECT_EQ(Number(lines, 0, "TESLIMEDILEN"), 0);
        EXPECT_EQ(Number(lines, 0, "KALAN"), 3);
        // One order, one total: the tax the basket and "Önceki Siparişler" showed.
        const double net = IkiHaneYuvarla(o.tutar - o.indirim);
        EXPECT_EQ(d->aratoplaml->text(), Amount(o.tutar));
        EXPECT_EQ(d->indiriml->text(), Amount(o.indirim));
        EXPECT_EQ(d->nettutarl->text(), Amount(net));
        EXPECT_EQ(d->vergil->text(), Amount(o.vergi));
        EXPECT_EQ(d->geneltoplaml->text(), Amount(IkiHaneYuvarla(net + o.vergi), 2));
        EXPECT_EQ(d->_sipdurun->text(), QStringLiteral("Alındı"));
        EXPECT_EQ(d->_kargo->text(), o.company);
        EXPECT_EQ(d->_veren->text(), QStringLiteral("BAYI3"));
        EXPECT_EQ(d->_sizin->toPlainText(), o.message);
        // The footer of VERILISTARIHI counts lines, so one ordered line shows "1".
        EXPECT_EQ(d->cxGrid2->FooterText(d->cxGrid2->ColumnByField(QStringLiteral("VERILISTARIHI"))),
                  QStringLiteral("1"));
        // The screen less 100 by 150 (the small test screen is narrower than the window can be).
        const QRect screen = d->screen()->geometry();
        // Each side is expected to be the screen less the margin, unless the minimum size hint is
        // larger.
        EXPECT_EQ(d->width(), std::max(screen.width() - 100, d->minimumSizeHint().width()));
        EXPECT_EQ(d->height(), std::max(screen.height() - 150, d->minimumSizeHint().height()));
        d->Button1->click();
    });
    form.S1->trigger();
    ASSERT_TRUE(opened) << "the order detail did not open";

    // "Tüm Siparişler": every order line of the account (stock number 0).
    opened = false;
    WhenModal<Ttumsiparisler>([&](Ttumsiparisler* d) {
        opened = true;
        // A stock number of 0 asks for every order line of the account, the same argument passed
        // to TumSiparislerVer below.
        EXPECT_EQ(d->stokno, 0);
        EXPECT_EQ(static_cast<size_t>(d->bakiyesepet->RecordCount()),
                  proxy->TumSiparislerVer(carino, 0)->RowCount());
        EXPECT_GE(RecordOf(*d->bakiyesepet, "SIRANO", o.sirano), 0);
        EXPECT_FALSE(d->cxGrid1->ColumnVisible(d->cxGrid1->ColumnByField(QStringLiteral("DURUM"))))
            << "a dealer of type 3 sees no status";
        d->Button1->click();
    });
    form.T1->trigger();
    ASSERT_TRUE(opened) << "the order lines did not open";

    // "Bakiyeler": the line is a balance of 3; the new balance is 2.
    ShowPage(form, form.sTabbakiyeler);
    Tbakiyesiparisler* bakiye = modul.benimbakiyesiparisler;
    ASSERT_NE(bakiye, nullptr);
    // isVisibleTo on the page itself checks that Button1 is hidden inside the page, whether or not
    // the window is on screen.
    EXPECT_FALSE(bakiye->Button1->isVisibleTo(bakiye)) << "the page shows no \"Kapat\"";
    ClientDataSet& balances = *bakiye->bakiyesepet;
    // A balance refers to its order line through STOKHAR_NO, which holds the line's SIRANO.
    int line = RecordOf(balances, "STOKHAR_NO", o.sirano);
    ASSERT_GE(line, 0) << "the new order's line is no balance";
    EXPECT_EQ(Number(balances, line, "KALAN"), 3);
    // Focusing the line fills the page's _sipdurun and _sizin.
    bakiye->cxGrid2->SetFocusedRecord(line);
    EXPECT_EQ(bakiye->_sipdurun->text(), QStringLiteral("Alındı"));
    EXPECT_EQ(bakiye->_sizin->toPlainText(), o.message);

    opened = false;
    WhenModal<Tbakiyedegistir>([&](Tbakiyedegistir* d) {
        opened = true;
        // The dialog is expected to open with 1 as the new balance. The old balance, the ordered
        // quantity and the delivered quantity are expected as 3, 3 and 0.
        EXPECT_EQ(d->adet->value(), 1) << "the new balance starts at 1";
        EXPECT_EQ(d->eskibakiye->text(), QStringLiteral("3"));
        EXPECT_EQ(d->alinansiparis->text(), QStringLiteral("3"));
        EXPECT_EQ(d->teslimedilen->text(), QStringLiteral("0"));
        EXPECT_EQ(d->barkod->text(), o.code);
        d->adet->selectAll();
        // Typing 0 is accepted by the field, but Enter must not close the dialog with it.
        QTest::keyClicks(d->adet, QStringLiteral("0"));
        EXPECT_EQ(d->adet->text(), QStringLiteral("0"));
        QTest::keyClick(d->adet, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "Enter with 0 closed the dialog";
        d->adet->selectAll();
        QTest::keyClicks(d->adet, QStringLiteral("2"));
        // Enter with 2 confirms the change.
        QTest::keyClick(d->adet, Qt::Key_Return);
    });
    bakiye->B2->trigger();
    ASSERT_TRUE(opened) << "the balance dialog did not open";
    EXPECT_TRUE(Shown(messages, QStringLiteral("Bakiye Değiştirildi !")));
    // The line is found again because the list is reloaded after the change.
    line = RecordOf(balances, "STOKHAR_NO", o.sirano);
    ASSERT_GE(line, 0);
    EXPECT_EQ(Number(balances, line, "KALAN"), 2) << "the list was not reloaded";
    {
        // The stored balance is read back from the server, not from the client's list.
        auto stored = proxy->BakiyelerVer2(carino);
        const long r = RowOf(*stored, "STOKHAR_NO", o.sirano);
        ASSERT_GE(r, 0);
        EXPECT_EQ(stored->AsDouble(static_cast<size_t>(r), static_cast<size_t>(stored->ColumnIndex("KALAN"))),
                  2);
    }

    // "Bakiyeyi Sil" asks with "Hayır" preselected; "Evet" deletes the balance.
    bakiye->cxGrid2->SetFocusedRecord(line);
    // The answer is queued before B1 is triggered, so that the question which B1 asks receives
    // Yes.
    messages.Answer(MsgButton::Yes);
    bakiye->B1->trigger();
    // The balance disappears both from the page's list and from the server's BakiyelerVer2.
    EXPECT_EQ(RecordOf(balances, "STOKHAR_NO", o.sirano), -1);
    EXPECT_EQ(RowOf(*proxy->BakiyelerVer2(carino), "STOKHAR_NO", o.sirano), -1);
    // The order line itself stays, with a KALAN of 0.
    auto stored = proxy->SiparisAyrintisi2(carino, o.idno);
    ASSERT_EQ(stored->RowCount(), 1u);
    EXPECT_EQ(stored->AsDouble(0, static_cast<size_t>(stored->ColumnIndex("KALAN"))), 0);

    // Leaving the page frees its window; the next visit builds a new one.
    ShowPage(form, form.sonceki);
    // benimbakiyesiparisler becomes null once the window is freed. The wait also lets the previous
    // orders finish loading before the form is destroyed.
    ASSERT_TRUE(WaitUntil([&] { return modul.benimbakiyesiparisler.isNull() && !onceki.Yukleniyor(); }));
}

class HistoryRoad : public DemoServerSuite {
protected:
    // Every test in this suite starts as DEMO-BAYI3; the representative tests reconfigure
    // themselves.
    void SetUp() override {
        DemoServerSuite::SetUp();
        Configure(*server, "DEMO-BAYI3");
    }

    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    FakeClock clock;
};

TEST_F(HistoryRoad, OrderPreviousOrdersDetailAndBalances) {
    DealerRoad(*server, messages, exits);
}

// The same road on PostgreSQL, when ./test.sh runs a cluster.
class HistoryRoadPostgres : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override {
        // Without a PostgreSQL admin in the environment, the test is skipped rather than failed.
        if (!PgDatabase::Available()) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        ASSERT_TRUE(folder.isValid());
        // Config and data go to the temporary folder, so nothing of the user's own settings is
        // read or written.
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
        database = std::make_unique<PgDatabase>();
        ServerProcess::Options options;
        // The server starts with the demo seed in the fresh database, so the dealer road finds the
        // same demo data as on the default server.
        options.seed = "demo";
        options.database = database->Url();
        server = std::make_unique<ServerProcess>(options);
        server->Start();
        Configure(*server, "DEMO-BAYI3");
    }
    // Teardown goes in reverse order: pending jobs drain while the server still runs, and the
    // server stops before its database goes. Then the client config is reset and the environment
    // is restored.
    void TearDown() override {
        DrainJobs();
        server.reset();
        database.reset();
        SetCurrentConfig(ClientConfig{});
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    QTemporaryDir folder;
    std::unique_ptr<PgDatabase> database;
    std::unique_ptr<ServerProcess> server;
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    FakeClock clock;
};

TEST_F(HistoryRoadPostgres, OrderPreviousOrdersDetailAndBalances) {
    DealerRoad(*server, messages, exits);
}

// The part the first demo dealer ordered most often.
std::int64_t MostOrderedStock(const ServerProcess& server, std::int32_t carino) {
    // Counts each STOK_STOKNO among all the dealer's order lines, with 0 meaning every stock.
    auto lines = server.LoginProxy("DEMO-BAYI3")->TumSiparislerVer(carino, 0);
    std::map<std::int64_t, int> counts;
    const int stock = lines->ColumnIndex("STOK_STOKNO");
    for (size_t r = 0; r < lines->RowCount(); ++r) {
        ++counts[lines->AsInt(r, static_cast<size_t>(stock))];
    }
    // std::max_element keeps the first of equal counts, and the map is ordered by key, so a tie
    // goes to the smallest stock number. No lines gives -1.
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == counts.end() ? -1 : best->first;
}

TEST_F(HistoryRoad, StockMenuShowsTheOrderLinesAndMovementsOfTheFocusedStock) {
    TForm1 form;
    LogIn(form, exits, "BAYI3");
    const std::int32_t carino = form.sbilgi.CARINO();
    const std::int64_t stokno = MostOrderedStock(*server, carino);
    ASSERT_GT(stokno, 0);
    ServerProxy proxy = server->LoginProxy("DEMO-BAYI3");
    auto movements = proxy->StokHareketVer(carino, static_cast<std::int32_t>(stokno));
    // At least three movements are needed for the counts and averages checked below to mean
    // anything.
    ASSERT_GE(movements->RowCount(), 3u) << "the demo dealer's favourite part has few movements";
    // The barcode of the first movement is used as the search text for the stock list.
    const std::string code = movements->AsString(0, static_cast<size_t>(movements->ColumnIndex("BARKOD")));

    // Without a row in the stock list neither item opens anything.
    form.siparisModulu->StokListesiniBosalt();
    form.S3->trigger();
    form.StokHareketleri1->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(messages.Count(), 0u);

    form.siparisModulu->Ara(QString::fromStdString(code));
    StokListesiSayfasi& stokSayfasi = form.siparisModulu->StokListesi();
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    // The stock number is matched as text, because RecordOf compares strings.
    const int row = RecordOf(*stokSayfasi.stok, "STOK_STOKNO", QVariant::fromValue(stokno));
    ASSERT_GE(row, 0);
    stokSayfasi.cxGrid1->SetFocusedRecord(row);

    bool opened = false;
    WhenModal<Ttumsiparisler>([&](Ttumsiparisler* d) {
        opened = true;
        // The window receives the focused row's stock number, and each line it shows must carry
        // it.
        EXPECT_EQ(d->stokno, stokno);
        ClientDataSet& lines = *d->bakiyesepet;
        EXPECT_GE(lines.RecordCount(), 3);
        for (int r = 0; r < lines.RecordCount(); ++r) {
            EXPECT_EQ(lines.AsInteger(r, lines.FieldIndex(QStringLiteral("STOK_STOKNO"))), stokno);
        }
        // The footer of VERILISTARIHI shows the number of lines.
        EXPECT_EQ(d->cxGrid1->FooterText(d->cxGrid1->ColumnByField(QStringLiteral("VERILISTARIHI"))),
                  QString::number(lines.RecordCount()));
        const QRect screen = d->screen()->geometry();
        // The window is placed 50 pixels in from the screen's top left and is 100 narrower than
        // the screen.
        EXPECT_EQ(d->frameGeometry().topLeft(), screen.topLeft() + QPoint(50, 50));
        EXPECT_EQ(d->width(), screen.width() - 100);
        d->Button1->click();
    });
    form.S3->trigger();
    ASSERT_TRUE(opened) << "\"Siparişleri Göster\" opened nothing";

    opened = false;
    WhenModal<Thareket_stok>([&](Thareket_stok* d) {
        opened = true;
        ClientDataSet& har = *d->har;
        ASSERT_EQ(static_cast<size_t>(har.RecordCount()), movements->RowCount());
        DataGrid& grid = *d->cxGrid1;
        // MIKTAR's footer is expected to hold the row count, so for 5 movements it shows "5".
        EXPECT_EQ(grid.FooterText(grid.ColumnByField(QStringLiteral("MIKTAR"))),
                  QString::number(har.RecordCount()))
            << "a row count, not a sum";
        // Each of these four footers is parsed back with the Turkish separators and compared with
        // the column's mean, within 0.005.
        for (const char* field : {"NETBIRIMFIYAT", "NETTLTUTAR", "KDVDAHILBIRIMFIYAT", "KDVDAHILTUTAR"}) {
            double sum = 0;
            for (int r = 0; r < har.RecordCount(); ++r) {
                sum += Number(har, r, field);
            }
            double shown = 0;
            ASSERT_TRUE(
                ParseAmount(grid.FooterText(grid.ColumnByField(QString::fromLatin1(field))).toStdString(),
                            kTurkish, shown))
                << field;
            EXPECT_NEAR(shown, sum / har.RecordCount(), 0.005) << field << " is an average";
        }
        // The caption of TLTUTAR is expected to be the field name itself.
        EXPECT_EQ(grid.ColumnCaption(grid.ColumnByField(QStringLiteral("TLTUTAR"))),
                  QStringLiteral("TLTUTAR"));
        d->Button1->click();
    });
    form.StokHareketleri1->trigger();
    ASSERT_TRUE(opened) << "\"Stok Hareketleri\" opened nothing";

    // "Sipariş Bakiyeleriniz": the dealer's own back-order balances, whatever row has the focus.
    opened = false;
    WhenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler* d) {
        opened = true;
        // The window is expected to hold exactly as many balances as the server's BakiyelerVer2
        // returns for the account.
        EXPECT_EQ(static_cast<size_t>(d->bakiyesepet->RecordCount()),
                  proxy->BakiyelerVer2(carino)->RowCount());
        d->Button1->click();
    });
    form.B1->trigger();
    ASSERT_TRUE(opened) << "\"Sipariş Bakiyeleriniz\" opened nothing";
}

TEST_F(HistoryRoad, TheSellersNoteStandsUnderTheDistributorsNote) {
    TForm1 form;
    LogIn(form, exits, "BAYI3");
    ServerProxy proxy = server->LoginProxy("DEMO-BAYI3");
    OncekiSiparislerSayfasi& onceki = form.hesapModulu->OncekiSiparisler();
    // Before the page was ever shown there is no focused order: nothing opens.
    bool early = false;
    // If S1 did open a window, that window would wait for input. The timer closes it on its next
    // tick and marks early, so the test fails instead of hanging.
    QTimer guard; // closes any window that would open, so the test cannot hang on it
    guard.setInterval(20);
    QObject::connect(&guard, &QTimer::timeout, &guard, [&early] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            early = true;
            modal->close();
        }
    });
    guard.start();
    form.S1->trigger();
    guard.stop();
    EXPECT_FALSE(early) << "\"Siparişi İncele\" opened an order without a focused row";
    // Only now is the page shown and loaded, which gives the grid rows to focus.
    ShowPage(form, form.sonceki);
    ASSERT_TRUE(WaitUntil([&] { return !onceki.Yukleniyor(); }));
    ClientDataSet& orders = *onceki.ONCEKILER;
    int row = -1;
    std::string note;
    // Stops at the first order whose footer has both a seller's note and BizimMesaj, asking the
    // server for each order in turn.
    for (int r = 0; r < orders.RecordCount() && row < 0; ++r) {
        auto dip = proxy->SiparisAytintisiDip(0, static_cast<std::int32_t>(Number(orders, r, "IDNO")));
        if (!dip->SaticiNotu().empty() && !dip->BizimMesaj().empty()) {
            row = r;
            note = dip->SaticiNotu();
        }
    }
    ASSERT_GE(row, 0) << "the demo dealer has no order with a seller's note";
    onceki.cxGrid3->SetFocusedRecord(row);
    bool opened = false;
    WhenModal<Tayrinti_siparis>([&](Tayrinti_siparis* d) {
        opened = true;
        // The seller's note is expected in the last three lines of _bizim: a dashed separator, the
        // heading "Satıcı Notu:" and the note itself.
        const QStringList lines = d->_bizim->toPlainText().split(u'\n');
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[lines.size() - 3], QStringLiteral("----------------------"));
        EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Satıcı Notu:"));
        EXPECT_EQ(lines.back(), QString::fromStdString(note));
        EXPECT_GT(d->sepet->RecordCount(), 0);
        d->Button1->click();
    });
    // A double click on the row has to open the same detail that S1 opens.
    DoubleClick(*onceki.cxGrid3, row, onceki.cxGrid3->ColumnByField(QStringLiteral("IDNO")));
    ASSERT_TRUE(opened) << "the double click opened nothing";
}

// The balance window as the sales desk opens it for a representative of type 2: the stock
// figures, the first price and "Fiyat Değiştir"; the price change is stored as typed.
TEST_F(HistoryRoad, RepresentativeChangesAPrice) {
    Configure(*server, "DEMO-TEMSILCI2");
    TForm1 form;
    LogIn(form, exits, "TEMSILCI2");
    // Type 2 is what the window's checks below expect.
    ASSERT_EQ(form.sbilgi.MusteriTipi(), 2);
    const std::int32_t carino = 1; // the first demo dealer, served by both representatives
    std::int32_t sirano = 0;
    bool opened = false;
    WhenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler* w) {
        opened = true;
        // For this representative, the window is expected maximized, with F1 visible and the stock
        // and status columns shown.
        EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(w->F1->isVisible());
        DataGrid& grid = *w->cxGrid2;
        for (const char* field : {"ILKFIYAT", "ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS", "DURUM"}) {
            EXPECT_TRUE(grid.ColumnVisible(grid.ColumnByField(QString::fromLatin1(field)))) << field;
        }
        ClientDataSet& lines = *w->bakiyesepet;
        ASSERT_GT(lines.RecordCount(), 0);
        grid.SetFocusedRecord(0);
        // The line's STOKHAR_NO is kept, so the same line can be found again after the reload and
        // on the server.
        sirano = static_cast<std::int32_t>(Number(lines, 0, "STOKHAR_NO"));
        bool asked = false;
        WhenModal<Tfiyatdegistir>([&](Tfiyatdegistir* d) {
            asked = true;
            // The price field is expected to open with the line's current unit price followed by "
            // TL".
            EXPECT_EQ(d->_fiyat->text(), Amount(Number(lines, 0, "BIRIMFIYAT")) + QStringLiteral(" TL"));
            d->_fiyat->setFocus();
            d->_fiyat->clear();
            // Typing 100 as the price and 10 in _iskonto gives 90,00 in LBLNET and 108,00, which
            // is 90 plus 18, in LABELKDV.
            QTest::keyClicks(d->_fiyat, QStringLiteral("100"));
            d->_iskonto->setFocus();
            d->_iskonto->clear();
            QTest::keyClicks(d->_iskonto, QStringLiteral("10"));
            EXPECT_EQ(d->LBLNET->text(), QStringLiteral("90,00"));
            EXPECT_EQ(d->LABELKDV->text(), QStringLiteral("108,00"));
            d->Button1->click();
        });
        // The price dialog opens from inside the balance window's own handler, so its handler is
        // registered first.
        w->F1->trigger();
        EXPECT_TRUE(asked) << "the price dialog did not open";
        const int line = RecordOf(lines, "STOKHAR_NO", sirano);
        ASSERT_GE(line, 0);
        EXPECT_EQ(Number(lines, line, "BIRIMFIYAT"), 100) << "the list was not reloaded";
        w->Button1->click();
    });
    const std::int32_t chosen = form.sbilgi.CARINO();
    ASSERT_NE(chosen, carino);
    // Opens the window for account 1 while the form's login record keeps the account chosen at
    // login.
    Tbakiyesiparisler::SatisMasasindanAc(&form, form.bagc, form.sbilgi, carino);
    ASSERT_TRUE(opened);
    EXPECT_EQ(form.sbilgi.CARINO(), chosen) << "the desk's own login record was changed";
    bool told = false;
    // The message must match in text, caption and style at once. Any one message that does is
    // enough.
    for (const ShownMessage& m : messages.Messages()) {
        told = told ||
               (m.request.text == QStringLiteral("Fiyat Değiştirildi !") &&
                m.request.caption == QStringLiteral("Bilgi") && m.request.style == MessageStyle::StandardBox);
    }
    EXPECT_TRUE(told);
    // The server is expected to have stored the price and the discount exactly as they were typed.
    auto stored = server->LoginProxy("DEMO-TEMSILCI2")->BakiyelerVer2(carino);
    const long r = RowOf(*stored, "STOKHAR_NO", sirano);
    ASSERT_GE(r, 0);
    EXPECT_EQ(
        stored->AsDouble(static_cast<size_t>(r), static_cast<size_t>(stored->ColumnIndex("BIRIMFIYAT"))),
        100);
    EXPECT_EQ(
        stored->AsDouble(static_cast<size_t>(r), static_cast<size_t>(stored->ColumnIndex("INDIRIMORANI1"))),
        10);
}

TEST_F(HistoryRoad, ReportsLoadOnlyOnShowAndKeepTheirPages) {
    Configure(*server, "DEMO-TEMSILCI2");
    TForm1 form;
    LogIn(form, exits, "TEMSILCI2");
    // R1 is expected to be visible for this representative; the test reads it before triggering
    // it.
    ASSERT_TRUE(form.R1->isVisible());
    bool opened = false;
    WhenModal<Traporform>([&](Traporform* d) {
        opened = true;
        EXPECT_TRUE(d->windowState() & Qt::WindowMaximized);
        // Both dates are expected to open on today.
        EXPECT_EQ(d->tarih1->date(), QDate::currentDate());
        EXPECT_EQ(d->tarih2->date(), QDate::currentDate());
        // Opening the window must not load the orders; only Button1 does.
        EXPECT_FALSE(d->siparis->Active() && d->siparis->RecordCount() > 0) << "loaded before \"Göster\"";
        d->Button1->click();
        EXPECT_GT(d->siparis->RecordCount(), 0) << "no orders taken today";
        // After loading, the orders are grouped, every group starts collapsed and the first group
        // has a footer for TUTAR.
        ASSERT_GT(d->cxGridSiparis->GroupCount(), 0);
        for (int g = 0; g < d->cxGridSiparis->GroupCount(); ++g) {
            EXPECT_FALSE(d->cxGridSiparis->GroupExpanded(g));
        }
        const int tutar = d->cxGridSiparis->ColumnByField(QStringLiteral("TUTAR"));
        EXPECT_FALSE(d->cxGridSiparis->GroupFooterText(0, tutar).isEmpty());
        // Switching to the stock page alone must load nothing; Button1 loads that page as well.
        d->PageControl1->setCurrentWidget(d->tabstok);
        EXPECT_FALSE(d->stok->Active() && d->stok->RecordCount() > 0) << "the page loaded without \"Göster\"";
        d->Button1->click();
        EXPECT_GT(d->stok->RecordCount(), 0) << "nothing invoiced today";
        const int siparisler = d->siparis->RecordCount();
        d->PageControl1->setCurrentWidget(d->tabsiparis);
        // Going back to the orders page keeps the loaded orders without reloading them.
        EXPECT_EQ(d->siparis->RecordCount(), siparisler);
        d->reject();
    });
    form.R1->trigger();
    ASSERT_TRUE(opened) << "\"Raporlar\" opened nothing";
}

// A balance window on the dealer's account opened directly: no focused row does nothing, and
// a customer type 0 sees no "Elimizde:" value.
TEST_F(HistoryRoad, BalanceWindowWithoutRowAndForTypeZero) {
    // Here the window is built without a main form, on a connection and login of its own.
    std::unique_ptr<DSConnection> connection = server->NewConnection();
    // The :: selects the server-side LogIn, not the LogIn of this file that takes a TForm1.
    auto login = ::LogIn(*connection, "DEMO-BAYI3", "BAYI3");
    ServerProxy proxy = server->LoginProxy("DEMO-BAYI3");
    {
        Tbakiyesiparisler w;
        // The connection and login record are set before BakiyeAlalim, which loads the list
        // through them.
        w.bagim = connection.get();
        w.bilgi = login.get();
        ASSERT_TRUE(w.BakiyeAlalim());
        ASSERT_GT(w.bakiyesepet->RecordCount(), 0);
        // No focused row: the three items do nothing.
        w.cxGrid2->View()->setCurrentIndex(QModelIndex());
        ASSERT_EQ(w.cxGrid2->FocusedRecord(), -1);
        // The click handlers are called directly; without a focused row, each one is expected to
        // show no message.
        w.B1Click();
        w.B2Click();
        w.F1Click();
        EXPECT_EQ(messages.Count(), 0u);
    }
    TSonucBilgisi typeZero;
    // A copy of the login with customer type 0, so the real login record keeps its own type.
    typeZero.Kopyala(*login);
    typeZero.SetMusteriTipi(0);
    Tbakiyesiparisler w;
    w.bagim = connection.get();
    w.bilgi = &typeZero;
    ASSERT_TRUE(w.BakiyeAlalim());
    // More than one record is needed, because record 1 is focused below.
    ASSERT_GT(w.bakiyesepet->RecordCount(), 1);
    // The totals of the list, as the order detail computes them.
    std::vector<SiparisSatiri> satirlar;
    for (int r = 0; r < w.bakiyesepet->RecordCount(); ++r) {
        satirlar.push_back({Number(*w.bakiyesepet, r, "TUTAR"), Number(*w.bakiyesepet, r, "INDIRIMTUTAR"),
                            Number(*w.bakiyesepet, r, "VERGITUTARI")});
    }
    EXPECT_EQ(w.geneltoplaml->text(), ToplamMetinleri(SiparisToplamHesapla(satirlar), kTurkish).genel);
    // The footer follows the focus.
    w.show();
    w.cxGrid2->SetFocusedRecord(1);
    auto dip = proxy->SiparisAytintisiDip(0, static_cast<std::int32_t>(Number(*w.bakiyesepet, 1, "IDNO")));
    EXPECT_EQ(w._sipdurun->text(), QString::fromStdString(dip->Durumu()));
    bool opened = false;
    WhenModal<Tbakiyedegistir>([&](Tbakiyedegistir* d) {
        opened = true;
        // For customer type 0, elimizde is expected to be hidden inside the dialog.
        EXPECT_FALSE(d->elimizde->isVisibleTo(d));
        // Button2 closes the dialog, and no change message may follow.
        d->Button2->click();
    });
    w.B2Click();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(Shown(messages, QStringLiteral("Bakiye Değiştirildi !")));
}

// Pictures for the README: the previous orders page, the order detail, the back-orders page and
// the report window. Runs only when ZUBRA_SCREENSHOTS names the folder to write them to.
TEST_F(HistoryRoad, Screenshots) {
    // An empty or unset ZUBRA_SCREENSHOTS skips the test.
    const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
    if (target.isEmpty()) {
        GTEST_SKIP() << "set ZUBRA_SCREENSHOTS to a folder to take the pictures";
    }
    ApplyVisualStyle(*qApp);
    // Pending events are processed before each grab, so the picture shows the latest layout. A
    // failed save is reported with the file's name.
    auto save = [&](QWidget& widget, const char* name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(target + u'/' + QString::fromLatin1(name))) << name;
    };
    {
        TForm1 form;
        LogIn(form, exits, "BAYI3");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The form covers the whole primary screen for the pictures.
        form.setGeometry(screen);
        OncekiSiparislerSayfasi& onceki = form.hesapModulu->OncekiSiparisler();
        ShowPage(form, form.sonceki);
        ASSERT_TRUE(WaitUntil([&] { return !onceki.Yukleniyor(); }));
        // Prefers an order in the state "Parçalı Hazırlandı". When there is none, row is -1 and
        // max focuses the first record.
        const int row = RecordOf(*onceki.ONCEKILER, "DURUM", QStringLiteral("Parçalı Hazırlandı"));
        onceki.cxGrid3->SetFocusedRecord(std::max(row, 0));
        save(form, "onceki-siparisler.png");
        WhenModal<Tayrinti_siparis>([&](Tayrinti_siparis* d) {
            save(*d, "siparis-ayrintisi.png");
            d->Button1->click();
        });
        form.S1->trigger();
        ShowPage(form, form.sTabbakiyeler);
        QCoreApplication::processEvents();
        save(form, "bakiyeler.png");
    }
    // The report pictures need a representative, so the server identity is switched before the
    // second login.
    Configure(*server, "DEMO-TEMSILCI2");
    TForm1 form;
    LogIn(form, exits, "TEMSILCI2");
    WhenModal<Traporform>([&](Traporform* d) {
        d->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        // The report spans the last 30 days, so the first group has orders to show when expanded.
        d->tarih1->setDate(QDate::currentDate().addDays(-30));
        d->Button1->click();
        d->cxGridSiparis->SetGroupExpanded(0, true);
        save(*d, "raporlar.png");
        d->reject();
    });
    form.R1->trigger();
    // Clears the application's style sheet once the pictures are taken.
    qApp->setStyleSheet(QString());
}

} // namespace
