// The statement, its invoice and collection windows, the card payment receipt and the card
// payment page, through the real main window against the real server with the demo data:
// logged in as the first demo dealer, whose statement holds every kind of movement.

#include "account/cariekstresayfasi.h"
#include "account/sanalpossayfasi.h"
#include "account/statementlogic.h"
#include "account/tayrinti_fatura.h"
#include "account/tayrinti_tahsilat.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/data/gridheader.h"
#include "client/data/gridmodel.h"
#include "client/dosyabildirimi.h"
#include "client/mesgulgosterge.h"
#include "common/numbers.h"
#include "notices/tacilisreklam.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/shellfake.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Drives the statement page of the main window end to end against a demo server process: each test
// logs in through the real login dialog, switches tabs to trigger loads, and checks grids, detail
// dialogs, saved files and shell launches. StatementRoad holds the shared set-up, the login and
// load helpers and the recording fakes for messages, exits, clock pauses and shell opens; Road()
// is one long scenario reused by the PostgreSQL subclass. Modal windows are handled by registering
// a WhenModal callback before the action that opens them. Expected amounts are formatted with
// kFormat, the same format the grids use, so texts compare exactly.
const QString kFormat = QString::fromLatin1(kAmountFormat);

// A PDF without its creation time: the server makes the receipt anew on each call, so two
// copies fetched a second apart differ only there.
std::string WithoutCreationDate(const std::string& pdf) {
    // The character class takes digits, Z, plus, minus and apostrophes only, so a stamp such as
    // "(D:123Z)" becomes "()" in both copies and only then do they compare equal.
    static const std::regex kCreationDate(R"(/CreationDate \(D:[0-9Z+\-']*\))");
    return std::regex_replace(pdf, kCreationDate, "/CreationDate ()");
}

void DoubleClick(DataGrid& grid, int record, int column) {
    // Focusing first makes the record current, so the page's double-click handler reads this row.
    grid.SetFocusedRecord(record);
    const QModelIndex index = grid.Model()->IndexOfRecord(record, column);
    // Scrolling before asking for visualRect keeps the rectangle inside the viewport; for an
    // off-screen row the click would land outside any cell.
    grid.View()->scrollTo(index);
    QTest::mouseDClick(grid.View()->viewport(), Qt::LeftButton, {}, grid.View()->visualRect(index).center());
}

// Captions come in visual order, so a reordered or hidden column changes the list compared
// against.
QStringList VisibleCaptions(const DataGrid& grid) {
    QStringList captions;
    for (int c : grid.VisibleColumns()) {
        captions << grid.ColumnCaption(c);
    }
    return captions;
}

// The body of a page of the web host.
QString Fetch(const QString& address) {
    QNetworkAccessManager manager;
    // The reply is declared after the manager, so it is destroyed first, while the manager that
    // made it still exists.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(address))));
    // Blocks until the reply finishes; the body is read as UTF-8, so accented text in the page
    // compares with QStringLiteral text.
    WaitUntil([&] { return reply->isFinished(); });
    return QString::fromUtf8(reply->readAll());
}

// Fixture for every statement test; the recording members outlive each test body, and the tests
// read what they captured.
class StatementRoad : public DemoServerSuite {
protected:
    void SetUp() override {
        DemoServerSuite::SetUp();
        // Points the client at the suite's server with the first demo dealer's data.
        UseServer(*server, "DEMO-BAYI3");
        // Fixes the number separators, so the expected texts built with FormatNumber match what
        // the grids show on any machine locale.
        SetDefaultSeparators({U',', U'.'});
        // The documents folder of the test's own user.
        belgeler = folder.path() + QStringLiteral("/Belgeler");
        // Writes a user-dirs.dirs file under the test folder's config directory naming belgeler as
        // the documents directory, so receipts saved there land in a folder the test owns and can
        // list.
        QDir().mkpath(folder.path() + QStringLiteral("/config"));
        QFile dirs(folder.path() + QStringLiteral("/config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + belgeler.toUtf8() + "\"\n");
    }
    // Logs in as BAYI3 through the login dialog and shows the main window.
    void LogIn(TForm1& form) {
        // Registered before FormCreate, because FormCreate opens the login dialog modally and the
        // callback must already be waiting to fill and submit it.
        WhenModal<Tgirisform>([](Tgirisform* dialog) {
            dialog->adi->setText(QStringLiteral("BAYI3"));
            dialog->sifre->setText(QStringLiteral("1234"));
            dialog->Button1->click();
        });
        // The demo's opening advertisements follow the start-up job; this road closes them.
        WhenModal<Tacilisreklam>([](Tacilisreklam* window) { window->Button1xxx->click(); });
        form.FormCreate();
        // A refused login ends through the exit point, so any recorded exit code means the rest of
        // the test would run without a session.
        ASSERT_TRUE(exits.Codes().empty()) << "the login was refused";
        // A fixed, non-maximised size keeps grid geometry and click positions the same from run to
        // run.
        form.setWindowState(Qt::WindowNoState);
        form.resize(1400, 900);
        form.show();
        // The user label is filled only after login completes; waiting on it and then draining
        // jobs leaves no start-up work running when the test begins.
        ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
        DrainJobs();
    }
    // Shows "Cari Ekstre" and waits for its load.
    void ShowStatement(TForm1& form) {
        // The load starts on the tab change; if the statement tab is already current, no change
        // happens, which is why the tests switch to the stock list first to force a reload.
        form.sPageControl1->setCurrentWidget(form.sccariekstre);
        ASSERT_TRUE(WaitUntil([&] { return !form.cariEkstre->Yukleniyor(); }));
    }
    // The first statement row whose kind is the text; -1 when there is none.
    static int RowOfKind(ClientDataSet& ekstre, const QString& turadi) {
        const int field = ekstre.FieldIndex(QStringLiteral("TURADI"));
        for (int r = 0; r < ekstre.RecordCount(); ++r) {
            if (ekstre.AsString(r, field) == turadi) {
                return r;
            }
        }
        return -1;
    }
    static double Value(ClientDataSet& ds, int record, const char* field) {
        return ds.AsFloat(record, ds.FieldIndex(QString::fromLatin1(field)));
    }
    static std::int32_t Idno(ClientDataSet& ekstre, int record) {
        // Narrows the field value to the 32-bit id the proxy calls take.
        return static_cast<std::int32_t>(ekstre.AsInteger(record, ekstre.FieldIndex(QStringLiteral("IDNO"))));
    }
    // The messages that were shown with the text.
    std::vector<ShownMessage> MessagesWith(const QString& text) const {
        std::vector<ShownMessage> found;
        for (const ShownMessage& m : messages.Messages()) {
            if (m.request.text == text) {
                found.push_back(m);
            }
        }
        return found;
    }

    void Road();

    // Records every message request; tests read text, kind, style and buttons from it.
    ScriptedMessagePoint messages;
    // Collects exit codes, which LogIn uses to detect a refused login.
    RecordingExitPoint exits;
    // Records pauses, so a test can show that a failure caused no waits between retries.
    FakeClock clock;
    // Records each shell open with its target, parameters and window options; accepts decides
    // whether the open succeeds, and refused opens are recorded too.
    RecordingShellPoint shell;
    // Absolute path of the documents folder named in user-dirs.dirs; it is created on demand.
    QString belgeler;
};

// The road: log in, the statement with its balances, an invoice, a card collection with its
// receipt, a payment, and the card payment page.
void StatementRoad::Road() {
    TForm1 form;
    LogIn(form);
    ShowStatement(form);
    CariEkstreSayfasi& page = *form.cariEkstre;
    ClientDataSet& ekstre = *page.EKSTRE;
    DataGrid& grid = *page.cxGrid4;
    // At least five rows are needed for the invoice, collection, payment and other kinds the
    // scenario looks up.
    ASSERT_GE(ekstre.RecordCount(), 5);
    EXPECT_TRUE(messages.Messages().empty());
    // The busy animation must be hidden and the grid enabled again once loading has finished.
    EXPECT_FALSE(form.gifekstre->isVisible());
    EXPECT_TRUE(grid.isEnabled());

    EXPECT_EQ(VisibleCaptions(grid),
              (QStringList{QStringLiteral("Tarih"), QStringLiteral("Tür Adı"), QStringLiteral("Evrak No"),
                           QStringLiteral("Borç"), QStringLiteral("Alacak"), QStringLiteral("Kur"),
                           QStringLiteral("Bakiye"), QStringLiteral("D"), QStringLiteral("Açıklama")}));
    // IDNO and CARINO must not even be offered in the column chooser.
    EXPECT_FALSE(grid.ChooserCaptions().contains(QStringLiteral("IDNO")));
    EXPECT_FALSE(grid.ChooserCaptions().contains(QStringLiteral("CARINO")));

    // Every row's running balance and marker, and the amounts as the grid shows them.
    const int bakiyeColumn = grid.ColumnByField(QStringLiteral("BAKIYE"));
    const int dColumn = grid.ColumnByField(QStringLiteral("D"));
    // Sums in row order, the order the balance is computed in, so exact double equality holds; for
    // example debits 100 then 0 and credits 0 then 30 give running balances 100 and 70.
    double running = 0, borc = 0, alacak = 0;
    for (int r = 0; r < ekstre.RecordCount(); ++r) {
        running += Value(ekstre, r, "BORC") - Value(ekstre, r, "ALACAK");
        borc += Value(ekstre, r, "BORC");
        alacak += Value(ekstre, r, "ALACAK");
        EXPECT_EQ(Value(ekstre, r, "BAKIYE"), running) << "row " << r;
        EXPECT_EQ(grid.CellText(r, bakiyeColumn), FormatNumber(running, kFormat)) << "row " << r;
        // The marker is "B" only for a positive balance; zero and negative balances both show "A".
        EXPECT_EQ(grid.CellText(r, dColumn), running > 0 ? QStringLiteral("B") : QStringLiteral("A"))
            << "row " << r;
    }
    EXPECT_EQ(grid.FooterText(grid.ColumnByField(QStringLiteral("BORC"))), FormatNumber(borc, kFormat));
    EXPECT_EQ(grid.FooterText(grid.ColumnByField(QStringLiteral("ALACAK"))), FormatNumber(alacak, kFormat));
    // A separate login proxy asks the server directly, giving values independent of the window
    // under test.
    ServerProxy proxy = server->LoginProxy("DEMO-BAYI3");
    // The server's balance text must equal the grid's formatted last balance character for
    // character.
    EXPECT_EQ(grid.CellText(ekstre.RecordCount() - 1, bakiyeColumn),
              QString::fromStdString(proxy->CariDurumVer(form.sbilgi.CARINO())))
        << "the last running balance is the account's balance";

    // The save dialog of "Excel Kaydet" answers with a name in the test's folder.
    QString chosen = folder.path() + QStringLiteral("/fatura.xlsx");
    // Restores the default chooser on scope exit, including when an ASSERT leaves Road() early.
    struct ChooserBack {
        ~ChooserBack() { SetSaveFileChooser({}); }
    } chooserBack;
    // chosen is captured by reference, so changing it later changes the name offered to the
    // collection window's export.
    SetSaveFileChooser([&chosen](QWidget*, const QString& filter, const QString&) {
        EXPECT_EQ(filter, ExcelFileFilter());
        return chosen;
    });

    // A sales invoice, by double click.
    const int invoiceRow = RowOfKind(ekstre, QStringLiteral("Toptan Satış Faturası"));
    ASSERT_GE(invoiceRow, 0);
    const std::int32_t invoice = Idno(ekstre, invoiceRow);
    // Lines and totals are fetched before the double click, giving the expected values for the
    // dialog.
    const auto lines = proxy->FaturaGetir(form.sbilgi.CARINO(), invoice);
    const auto totals = proxy->FaturaAltGetir(invoice);
    bool invoiceShown = false;
    // Runs while the dialog is modal; invoiceShown proves the double click opened it.
    WhenModal<Tayrinti_fatura>([&](Tayrinti_fatura* w) {
        invoiceShown = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Evrak Ayrıntısı"));
        EXPECT_EQ(w->_evrakno->text(),
                  ekstre.AsString(invoiceRow, ekstre.FieldIndex(QStringLiteral("EVRAK"))));
        EXPECT_EQ(w->_evrakcinsi->text(), QStringLiteral("Toptan Satış Faturası"));
        EXPECT_EQ(w->_tarih->text(),
                  ekstre.DisplayText(invoiceRow, ekstre.FieldIndex(QStringLiteral("TARIH"))));
        // First server line supplies the seller name and term days shown in the header.
        EXPECT_EQ(w->_saticiadi->text().toStdString(),
                  lines->AsString(0, static_cast<size_t>(lines->ColumnIndex("SATICIADI"))));
        EXPECT_EQ(w->_vadegun->text().toStdString(),
                  lines->AsString(0, static_cast<size_t>(lines->ColumnIndex("STOKHAR_VADE"))));
        // The server's totals; the grand total is the movement's debit.
        EXPECT_EQ(w->geneltoplaml->text(), FormatNumber(Value(ekstre, invoiceRow, "BORC"), kFormat));
        // The two arrays pair each server total field with the label that shows it, index by
        // index.
        const char* fields[] = {"TOPLAM", "TOPLAMINDIRIM", "MATRAH", "KDVTUTAR", "KDVDAHIL"};
        QLabel* labels[] = {w->aratoplaml, w->indiriml, w->nettutarl, w->vergil, w->geneltoplaml};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(labels[i]->text(),
                      FormatNumber(totals->AsDouble(0, static_cast<size_t>(totals->ColumnIndex(fields[i]))),
                                   kFormat))
                << fields[i];
        }
        ASSERT_EQ(w->fatura->RecordCount(), static_cast<int>(lines->RowCount()));
        double quantity = 0;
        for (int r = 0; r < w->fatura->RecordCount(); ++r) {
            quantity += Value(*w->fatura, r, "STOKHAR_MIKTAR");
        }
        // The first column's footer shows the line count, not a sum.
        EXPECT_EQ(w->cxGrid1->FooterText(0), QString::number(w->fatura->RecordCount()));
        EXPECT_EQ(w->cxGrid1->FooterText(w->cxGrid1->ColumnByField(QStringLiteral("STOKHAR_MIKTAR"))),
                  FormatNumber(quantity, kFormat));
        EXPECT_EQ(
            VisibleCaptions(*w->cxGrid1).join(u'|'),
            QStringLiteral("Oem No|Açıklama|Finish Kod|Marka|Model|Ana Grup|Birim|Miktar|Birim Fiyat|Tutar|"
                           "%İnd1 |%İnd2|Kdv|İndirim Tutarı|Masraf Toplamı|Net Birim Fiyat|Net Tutar"));
        const QStringList offered = w->cxGrid1->ChooserCaptions();
        EXPECT_TRUE(offered.contains(QStringLiteral("İrsaliye No")));
        EXPECT_TRUE(offered.contains(QStringLiteral("Sipariş Tarihi")));
        EXPECT_FALSE(offered.contains(QStringLiteral("%İnd3")));
        EXPECT_FALSE(offered.contains(QStringLiteral("KurTL")));
        const QRect screen = w->screen()->geometry();
        // The dialog sizes itself from its screen: 80 pixels narrower and 150 shorter than the
        // screen.
        EXPECT_EQ(w->size(), QSize(screen.width() - 80, screen.height() - 150));
        // "Excel Kaydet": the lines as the grid shows them, under the chosen name with ".xls".
        w->Button2->click();
        // The chooser answered with ".xlsx", but the file written ends in ".xls", so the export
        // sets its own extension.
        EXPECT_GT(QFileInfo(folder.path() + QStringLiteral("/fatura.xls")).size(), 0);
        w->Kapat->click();
    });
    DoubleClick(grid, invoiceRow, grid.ColumnByField(QStringLiteral("EVRAK")));
    EXPECT_TRUE(invoiceShown);

    // A collection paid by card, by "Hareket İncele"; its receipt with "PDF Al", twice.
    const int cardRow = RowOfKind(ekstre, QStringLiteral("Tahsilat"));
    ASSERT_GE(cardRow, 0);
    const std::int32_t collection = Idno(ekstre, cardRow);
    // Zero would mean no card payment behind the collection, and then there is no receipt to
    // check.
    const std::int32_t sirano = proxy->SanalposSiranoVer(collection);
    ASSERT_GT(sirano, 0) << "the first dealer's first collection was paid by card";
    std::int64_t size = 0;
    // size is an out parameter, compared after the dialog with the byte length of the returned
    // receipt.
    const std::string receipt = proxy->SAnalPosPdfVer(sirano, size);
    // For example, a sirano of 7 gives belgeler followed by "/sanalposodeme7.pdf".
    const QString path =
        belgeler + QStringLiteral("/sanalposodeme") + QString::number(sirano) + QStringLiteral(".pdf");
    bool collectionShown = false;
    WhenModal<Tayrinti_tahsilat>([&](Tayrinti_tahsilat* w) {
        collectionShown = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Evrak Ayrıntı"));
        EXPECT_EQ(w->sirano, sirano);
        // The window uses the main form's connection itself, not a copy.
        EXPECT_EQ(w->con, &form.bagc);
        EXPECT_TRUE(w->belgeyaz->isVisible());
        EXPECT_EQ(w->belgeyaz->text(), QStringLiteral("PDF Al"));
        ASSERT_EQ(w->TAH->RecordCount(), 1);
        EXPECT_EQ(Value(*w->TAH, 0, "Tutar"), Value(ekstre, cardRow, "ALACAK"));
        EXPECT_EQ(VisibleCaptions(*w->cxGrid1).join(u'|'),
                  QStringLiteral("Tarih|Türü|Cins|Vade|Tutar|Açıklama"));
        EXPECT_EQ(w->cxGrid1->CellText(0, w->cxGrid1->ColumnByField(QStringLiteral("Tutar"))),
                  FormatNumber(Value(ekstre, cardRow, "ALACAK"), kFormat));

        w->belgeyaz->click();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // Only the creation stamp may differ, since the server builds the PDF again for each
        // request.
        EXPECT_EQ(WithoutCreationDate(file.readAll().toStdString()), WithoutCreationDate(receipt));
        file.close();
        // The saved PDF is handed to the shell to open, exactly once per click.
        ASSERT_EQ(shell.targets.size(), 1);
        EXPECT_EQ(shell.targets.at(0), path);
        // The program says where the receipt went.
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages().back().request.text, PdfKaydedildiMetni(path, true));

        // The same receipt again overwrites the same file.
        QFile::remove(path);
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("eski");
        stale.close();
        w->belgeyaz->click();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(WithoutCreationDate(file.readAll().toStdString()), WithoutCreationDate(receipt));
        EXPECT_EQ(shell.targets.size(), 2);
        // The folder holds exactly one file whose name is MakbuzDosyaAdi(sirano), so repeated
        // saves reuse the same name.
        EXPECT_EQ(QDir(belgeler).entryList(QDir::Files), QStringList{MakbuzDosyaAdi(sirano)});
        // Without a PDF viewer the receipt is still there, and the program says where.
        shell.accepts = false;
        w->belgeyaz->click();
        shell.accepts = true;
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(messages.Messages().back().request.text, PdfKaydedildiMetni(path, false));
        EXPECT_EQ(messages.Messages().back().request.kind, mtUyari);
        // No extension is given here, and the export still writes "tahsilat.xls".
        chosen = folder.path() + QStringLiteral("/tahsilat");
        w->Button2->click();
        EXPECT_GT(QFileInfo(folder.path() + QStringLiteral("/tahsilat.xls")).size(), 0);
        w->Kapat->click();
    });
    // H1 opens the focused row, so focusing must come first.
    grid.SetFocusedRecord(cardRow);
    form.H1->trigger();
    EXPECT_TRUE(collectionShown);
    EXPECT_EQ(static_cast<std::int64_t>(receipt.size()), size);

    // A payment to the account opens the same window, without "PDF Al".
    const int paymentRow = RowOfKind(ekstre, QStringLiteral("Tediye"));
    ASSERT_GE(paymentRow, 0);
    bool paymentShown = false;
    WhenModal<Tayrinti_tahsilat>([&](Tayrinti_tahsilat* w) {
        paymentShown = true;
        // A sirano of zero marks a movement without a card payment, and the PDF button stays
        // hidden.
        EXPECT_EQ(w->sirano, 0);
        EXPECT_FALSE(w->belgeyaz->isVisible());
        ASSERT_EQ(w->TAH->RecordCount(), 1);
        EXPECT_EQ(w->TAH->AsString(0, w->TAH->FieldIndex(QStringLiteral("Türü"))), QStringLiteral("Tediye"));
        w->Kapat->click();
    });
    grid.SetFocusedRecord(paymentRow);
    form.H1->trigger();
    EXPECT_TRUE(paymentShown);

    // The card payment page with the account's balance.
    form.sanalPos->chromeYolu = [] { return std::string("/usr/bin/google-chrome"); };
    form.sPageControl1->setCurrentWidget(form.ss);
    // The three receipt clicks, including the refused one, take the first three entries, so the
    // page is the fourth.
    ASSERT_EQ(shell.targets.size(), 4) << "three receipts, then the page";
    EXPECT_EQ(shell.targets.at(3), QStringLiteral("/usr/bin/google-chrome"));
    // Maximised and owned by the main window, so that it comes in front of it.
    EXPECT_TRUE(shell.windows.at(3).maximised);
    // An owner window is required so the browser window comes to the front of the main window.
    EXPECT_EQ(shell.windows.at(3).owner, &form);
    // The balance, then the expiry and signature the server gave for the address.
    const QString opened = shell.parameters_.at(3);
    const QString balance =
        QStringLiteral("&bakiye=") + QString::fromStdString(proxy->CariDurumVer(form.sbilgi.CARINO()));
    // The balance is followed directly by the expiry parameter, then the signature; both come from
    // the server.
    EXPECT_TRUE(opened.contains(balance + QStringLiteral("&son="))) << opened.toStdString();
    EXPECT_TRUE(opened.contains(QStringLiteral("&imza="))) << opened.toStdString();
    // No message but the words where the saved files went.
    for (const ShownMessage& shown : messages.Messages()) {
        EXPECT_TRUE(shown.request.text.startsWith(QStringLiteral("PDF kaydedildi:\n")) ||
                    shown.request.text.startsWith(QStringLiteral("Dosya kaydedildi:\n")))
            << shown.request.text.toStdString();
    }
}

TEST_F(StatementRoad, StatementInvoiceCardCollectionReceiptAndPaymentPage) {
    Road();
}

// The same road against a server on PostgreSQL (when ZUBRA_TEST_PG_ADMIN names a test cluster).
class StatementRoadPostgreSQL : public StatementRoad {
protected:
    // Runs once for the suite; without a test cluster, server stays null and SetUp skips each
    // test.
    static void SetUpTestSuite() {
        if (!PgDatabase::Available()) {
            return;
        }
        database = new PgDatabase;
        ServerProcess::Options options;
        options.seed = "demo";
        options.database = database->Url();
        // Starts a server seeded with the demo data on the cluster's database instead of the
        // default store.
        server = new ServerProcess(options);
        server->Start();
    }
    static void TearDownTestSuite() {
        // The server goes first, while the database it uses still exists; both are nulled so later
        // suites see no stale pointers.
        delete server;
        server = nullptr;
        delete database;
        database = nullptr;
    }
    void SetUp() override {
        if (server == nullptr) {
            // Skipping returns from SetUp before the base set-up, so no login is attempted.
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        StatementRoad::SetUp();
    }
    static inline PgDatabase* database = nullptr;
};

TEST_F(StatementRoadPostgreSQL, StatementInvoiceCardCollectionReceiptAndPaymentPage) {
    Road();
}

TEST_F(StatementRoad, FiltersKeepTheBalancesAndHeadersDoNotSort) {
    TForm1 form;
    LogIn(form);
    ShowStatement(form);
    DataGrid& grid = *form.cariEkstre->cxGrid4;
    const int count = form.cariEkstre->EKSTRE->RecordCount();
    ASSERT_GE(count, 5);
    const int bakiye = grid.ColumnByField(QStringLiteral("BAKIYE"));
    // The balances as first shown, kept as the reference for the filtered and clicked states.
    QStringList balances;
    for (int r = 0; r < count; ++r) {
        balances << grid.CellText(r, bakiye);
    }
    std::vector<int> inOrder(static_cast<size_t>(count));
    std::iota(inOrder.begin(), inOrder.end(), 0);
    // Shown records in identity order 0..count-1 mean the grid displays the data set order.
    ASSERT_EQ(grid.ShownRecords(), inOrder);

    // Only the sales invoices: each keeps the balance computed over the whole statement.
    const QString kind = QStringLiteral("Toptan Satış Faturası");
    const int turadi = grid.ColumnByField(QStringLiteral("TURADI"));
    // Filtering by kind hides rows but must not recompute balances over the visible rows only.
    grid.SetColumnFilter(turadi, {kind});
    ASSERT_TRUE(grid.IsFiltered());
    // The bounds prove the filter both kept some rows and hid others.
    ASSERT_GE(grid.ShownRecordCount(), 2);
    ASSERT_LT(grid.ShownRecordCount(), count);
    for (int r : grid.ShownRecords()) {
        EXPECT_EQ(grid.CellText(r, turadi), kind);
        EXPECT_EQ(grid.CellText(r, bakiye), balances.at(r)) << "row " << r;
    }
    grid.ClearFilters();

    // A click on a column header leaves the order in which the balance was computed.
    EXPECT_FALSE(grid.SortingEnabled());
    for (const char* field : {"BAKIYE", "TARIH", "TURADI"}) {
        const int logical = grid.ColumnByField(QString::fromLatin1(field));
        // Clicks six pixels inside the section's left edge, at half the header height, so the
        // click hits that header section.
        const QPoint at(grid.Header()->sectionViewportPosition(logical) + 6, grid.Header()->height() / 2);
        QTest::mouseClick(grid.Header()->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(grid.ShownRecords(), inOrder) << field;
    }
    for (int r = 0; r < count; ++r) {
        EXPECT_EQ(grid.CellText(r, bakiye), balances.at(r));
    }
}

TEST_F(StatementRoad, MovementsWithoutADocumentAndNoFocusedRowOpenNothing) {
    TForm1 form;
    LogIn(form);
    CariEkstreSayfasi& page = *form.cariEkstre;
    int opened = 0;
    // Counts the window and rejects it from a zero-delay timer, which runs once the dialog's own
    // event loop is running; an immediate reject would come before the dialog is shown.
    auto close = [&opened](QDialog* w) {
        ++opened;
        QTimer::singleShot(0, w, &QDialog::reject);
    };
    // The page signals each window it opens, so counting needs no WhenModal callback.
    QObject::connect(&page, &CariEkstreSayfasi::FaturaAcildi, &page, [&](Tayrinti_fatura* w) { close(w); });
    QObject::connect(&page, &CariEkstreSayfasi::TahsilatAcildi, &page,
                     [&](Tayrinti_tahsilat* w) { close(w); });

    // Before the first load there is no row to look at.
    form.H1->trigger();
    page.cxGridDBTableView4DblClick();
    EXPECT_EQ(opened, 0);

    ShowStatement(form);
    ClientDataSet& ekstre = *page.EKSTRE;
    const int carried = RowOfKind(ekstre, QStringLiteral("Devir"));
    ASSERT_GE(carried, 0);
    page.cxGrid4->SetFocusedRecord(carried);
    // A carried-over balance row has no document, so nothing opens.
    form.H1->trigger();
    EXPECT_EQ(opened, 0) << "a carried-over balance has no document";

    // A return invoice is an invoice too.
    const int ret = RowOfKind(ekstre, QStringLiteral("Satış İade Faturası"));
    ASSERT_GE(ret, 0);
    int lines = 0;
    // Connected after the counting slot, so both run for the return invoice: one schedules the
    // close, the other reads the line count.
    QObject::connect(&page, &CariEkstreSayfasi::FaturaAcildi, &page,
                     [&lines](Tayrinti_fatura* w) { lines = w->fatura->RecordCount(); });
    page.cxGrid4->SetFocusedRecord(ret);
    form.H1->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_GE(lines, 1);
}

TEST_F(StatementRoad, ReceiptWithoutBytesOrConnectionLeavesNoFileAndOpensNothing) {
    TForm1 form;
    LogIn(form);
    QDir().mkpath(belgeler);
    // Writes an old receipt at the path MakbuzYolu gives, so each case can show whether that file
    // is removed.
    auto stale = [this](std::int32_t sirano) {
        const QString path = MakbuzYolu(belgeler, sirano);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("eski makbuz");
        return path;
    };

    // A card payment number the server has no receipt for: size 0.
    Tayrinti_tahsilat window(&form);
    // An id with no receipt on the server, so the download returns no bytes.
    window.Hazirla(&form.bagc, 99999);
    EXPECT_TRUE(window.belgeyaz->isVisibleTo(&window));
    const QString none = stale(99999);
    window.belgeyazClick();
    // An empty download removes the stale file and writes nothing in its place.
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_TRUE(shell.targets.isEmpty());
    EXPECT_TRUE(messages.Messages().empty());
    // The download closes the connection when it ends, even when nothing came back.
    EXPECT_FALSE(form.bagc.Connected()) << "the connection is closed after the download";

    // A connection that does not open: one attempt, its own error text, nothing written.
    auto dead = form.bagc.CloneConnection();
    dead->Port = "1";
    window.Hazirla(dead.get(), 5);
    const QString unopened = stale(5);
    window.belgeyazClick();
    EXPECT_FALSE(QFile::exists(unopened));
    EXPECT_TRUE(shell.targets.isEmpty());
    // One message and no clock pauses show the failure is reported at once, with no retry loop.
    ASSERT_EQ(messages.Count(), 1u) << "no retries";
    EXPECT_EQ(messages.Messages().at(0).request.style, MessageStyle::ErrorDisplay);
    EXPECT_FALSE(messages.Messages().at(0).request.text.isEmpty());
    EXPECT_TRUE(clock.Pauses().empty());
}

TEST_F(StatementRoad, FailedLoadKeepsTheRowsWithTheirBalancesAndSaysSo) {
    TForm1 form;
    LogIn(form);
    ShowStatement(form);
    ClientDataSet& ekstre = *form.cariEkstre->EKSTRE;
    const int count = ekstre.RecordCount();
    ASSERT_GT(count, 0);
    const double last = Value(ekstre, count - 1, "BAKIYE");

    // Later loads on the form's connection now fail; switching away and back forces the reload.
    form.bagc.Port = "1";
    form.sPageControl1->setCurrentWidget(form.sstoklistesi);
    ShowStatement(form);
    const auto failures = MessagesWith(QString::fromUtf8(kBaglantiHatasiMetni));
    // Exactly one connection error, so the failure is reported once.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].request.kind, mtHata);
    // The failed load leaves the earlier rows and their balances untouched.
    EXPECT_EQ(ekstre.RecordCount(), count);
    EXPECT_EQ(Value(ekstre, count - 1, "BAKIYE"), last);
    EXPECT_TRUE(form.cariEkstre->cxGrid4->isEnabled());
    // The grid stays enabled and attached to the data, and the busy animation is hidden again.
    EXPECT_TRUE(form.cariEkstre->cxGrid4->Attached());
    EXPECT_FALSE(form.gifekstre->isVisible());
}

TEST_F(StatementRoad, PaymentPageOpensInChromeWithTheAccountAndItsBalance) {
    TForm1 form;
    LogIn(form);
    form.sanalPos->chromeYolu = [] { return std::string("/usr/bin/chromium"); };
    ServerProxy proxy = server->LoginProxy("DEMO-BAYI3");
    const std::string balance = proxy->CariDurumVer(form.sbilgi.CARINO());
    const QString site = QString::fromStdString(CurrentConfig().webAddress);
    // The expected address starts with the configured site and carries the account number, branch,
    // encoded firm name and balance in this order.
    const QString address =
        site + QStringLiteral("dodivakart.html?carino=1&sube=MERKEZ&firmasi=") +
        QStringLiteral("%C3%96ZT%C3%9CRK%20OTO%20YEDEK%20PAR%C3%87A%20LTD.%20%C5%9ET%C4%B0.") +
        QStringLiteral("&bakiye=") + QString::fromStdString(balance);

    form.sPageControl1->setCurrentWidget(form.ss);
    ASSERT_EQ(shell.targets, QStringList{QStringLiteral("/usr/bin/chromium")});
    // The address, then the expiry and signature the server gave for it.
    const QString opened = shell.parameters_.at(0);
    // The address must be followed by the expiry, so nothing is inserted between the balance and
    // the server's parameters.
    EXPECT_TRUE(opened.startsWith(address + QStringLiteral("&son="))) << opened.toStdString();
    EXPECT_TRUE(opened.contains(QStringLiteral("&imza="))) << opened.toStdString();
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.ss);
    EXPECT_TRUE(messages.Messages().empty());

    // The page reads the name and the balance from that address.
    const QString html = Fetch(opened);
    EXPECT_TRUE(html.contains(QStringLiteral("<td>ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.</td>")))
        << html.toStdString();
    EXPECT_TRUE(
        html.contains(QStringLiteral("<td>") + QString::fromStdString(balance) + QStringLiteral("</td>")));

    // Each show asks again and opens again; a name with "&", "#", "%" and quotes arrives whole.
    form.sbilgi.SetCariAdi("A&B #5 %20 \"OTO\"");
    form.sPageControl1->setCurrentWidget(form.sstoklistesi);
    form.sPageControl1->setCurrentWidget(form.ss);
    // Switching away and back produced a second launch, so each show builds a new address.
    ASSERT_EQ(shell.targets.size(), 2);
    const QString second = Fetch(shell.parameters_.at(1));
    EXPECT_TRUE(second.contains(QStringLiteral("<td>A&amp;B #5 %20 &quot;OTO&quot;</td>")))
        << second.toStdString();
}

// Without Chrome (always off Windows) the page opens in the desktop's default browser; only a
// desktop that has none gets the word that a web browser is needed.
TEST_F(StatementRoad, PaymentPageWithoutChromeOpensTheDefaultBrowser) {
    TForm1 form;
    LogIn(form);
#ifndef Q_OS_WIN
    // Off Windows the lookup is left unset.
    EXPECT_FALSE(form.sanalPos->chromeYolu) << "no Chrome look-up off Windows";
#endif
    // An empty and a blank path both count as no browser found.
    for (const char* found : {"", "  "}) {
        form.sanalPos->chromeYolu = [found] { return std::string(found); };
        form.sPageControl1->setCurrentWidget(form.sstoklistesi);
        form.sPageControl1->setCurrentWidget(form.ss);
    }
    ASSERT_EQ(shell.targets.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(shell.targets.at(i).contains(QStringLiteral("dodivakart.html?carino=1&sube=MERKEZ")))
            << shell.targets.at(i).toStdString();
        // With no browser path, the address itself is the shell target and no parameters are
        // passed.
        EXPECT_TRUE(shell.parameters_.at(i).isEmpty());
        EXPECT_TRUE(shell.windows.at(static_cast<size_t>(i)).maximised);
        EXPECT_EQ(shell.windows.at(static_cast<size_t>(i)).owner, &form);
    }
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.ss);

    // A desktop with no browser to open the address.
    shell.accepts = false;
    form.sPageControl1->setCurrentWidget(form.sstoklistesi);
    form.sPageControl1->setCurrentWidget(form.ss);
    const auto warnings = MessagesWith(QString::fromUtf8(kSanalPosTarayiciYok));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].request.kind, mtUyari);
    EXPECT_EQ(
        warnings[0].request.text,
        QStringLiteral("Ödeme sayfası bir web tarayıcısında açılır.\r\nLütfen bir web tarayıcısı kurunuz !"));
    // The page tab stays current after the warning.
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.ss);
}

TEST_F(StatementRoad, PaymentPageWithoutBalanceGoesBackToTheStockList) {
    TForm1 form;
    LogIn(form);
    form.sanalPos->chromeYolu = [] { return std::string("/usr/bin/chromium"); };
    // The balance request fails, so the page cannot be built.
    form.bagc.Port = "1";
    form.sPageControl1->setCurrentWidget(form.ss);
    const auto errors = MessagesWith(QStringLiteral("Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].request.kind, mtHata);
    EXPECT_EQ(errors[0].request.buttons, std::vector<MsgButton>{MsgButton::OK});
    // The balance failure switches the tab to the stock list, and no browser is launched.
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.sstoklistesi);
    EXPECT_TRUE(shell.targets.isEmpty());
}

// Pictures for the README: the statement, the invoice and the collection windows, and the first
// page of the card payment receipt. Runs only when ZUBRA_SCREENSHOTS names the folder.
TEST_F(StatementRoad, Screenshots) {
    const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
    if (target.isEmpty()) {
        GTEST_SKIP() << "set ZUBRA_SCREENSHOTS to a folder to take the pictures";
    }
    // The visual style changes the whole application; the style sheet is cleared at the end so
    // later tests in the same process are not affected.
    ApplyVisualStyle(*qApp);
    TForm1 form;
    LogIn(form);
    auto save = [&](QWidget& widget, const char* name) {
        // Pending events are processed before grabbing, so layout and painting are done when the
        // picture is taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(target + u'/' + QString::fromLatin1(name))) << name;
    };
    form.resize(1366, 768);
    ShowStatement(form);
    CariEkstreSayfasi& page = *form.cariEkstre;
    ClientDataSet& ekstre = *page.EKSTRE;
    page.cxGrid4->SetFocusedRecord(RowOfKind(ekstre, QStringLiteral("Toptan Satış Faturası")));
    save(form, "cari-ekstre.png");

    WhenModal<Tayrinti_fatura>([&](Tayrinti_fatura* w) {
        save(*w, "fatura-ayrintisi.png");
        w->Kapat->click();
    });
    page.H1Click();

    QString receipt;
    WhenModal<Tayrinti_tahsilat>([&](Tayrinti_tahsilat* w) {
        save(*w, "tahsilat-ayrintisi.png");
        w->belgeyaz->click();
        // The last shell target is the receipt just saved by the PDF click.
        if (!shell.targets.isEmpty()) {
            receipt = shell.targets.last();
        }
        w->Kapat->click();
    });
    page.cxGrid4->SetFocusedRecord(RowOfKind(ekstre, QStringLiteral("Tahsilat")));
    page.H1Click();
    ASSERT_FALSE(receipt.isEmpty());
    QProcess pdftoppm;
    // Renders only page 1 at 80 dpi into one image whose name is the given prefix with ".png"
    // added.
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                    QStringLiteral("-singlefile"), receipt, target + QStringLiteral("/sanalpos-makbuzu")});
    // The 60-second limit stops a hung render from blocking the test run.
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    EXPECT_EQ(pdftoppm.exitCode(), 0);
    qApp->setStyleSheet(QString());
}

} // namespace
