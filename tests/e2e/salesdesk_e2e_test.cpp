// The sales representative's desk through the real main window against the real server with
// the demo data, for both demo representatives, on SQLite and (when ./test.sh runs a cluster)
// on PostgreSQL: the customer selection at the login (cancelled: the process ends with 0),
// searching and choosing a customer, ordering for him (the line is stored on his account),
// "Başka Cari Seç" to a second customer (stock list emptied, his basket shown), the three PDF
// reports read back with pdftotext, the size-0 case, the back-orders of a customer, and
// "Vazgeç". Beside it the pictures for the README.

#include "account/tbakiyesiparisler.h"
#include "account/ttarihsec.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/tstokayarinti.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/dosyabildirimi.h"
#include "common/numbers.h"
#include "notices/tacilisreklam.h"
#include "orders/sepetsayfasi.h"
#include "salesdesk/tseccari.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/shellfake.h"
#include "tests/server/businessfixture.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "window/siparismodulu.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

const NumberSeparators kTurkish{U',', U'.'};

struct Temsilci {
    const char* identity;
    const char* user;
    int tip;
    // Two of his customers, found by typing: the first by a word of its name, the second by its
    // city written in lower case.
    const char* arama1;
    const char* cari1;
    const char* arama2;
    const char* cari2;
};
const Temsilci kTemsilci1{"DEMO-TEMSILCI1", "TEMSILCI1", 1, "öztürk", "120.01.001", "izmir", "120.01.003"};
const Temsilci kTemsilci2{"DEMO-TEMSILCI2", "TEMSILCI2", 2, "yıldız", "120.01.002", "ıstanbul", "120.01.012"};

QString Text(const ClientDataSet& ds, int record, const char* field) {
    return ds.AsString(record, ds.FieldIndex(QString::fromLatin1(field)));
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

std::set<std::int64_t> Numbers(const DataPacket& p, const char* column) {
    std::set<std::int64_t> out;
    const auto c = static_cast<size_t>(p.ColumnIndex(column));
    for (size_t r = 0; r < p.RowCount(); ++r) {
        out.insert(p.AsInt(r, c));
    }
    return out;
}

std::set<std::int64_t> Numbers(const ClientDataSet& ds, const char* field) {
    std::set<std::int64_t> out;
    const int f = ds.FieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < ds.RecordCount(); ++r) {
        out.insert(ds.AsInteger(r, f));
    }
    return out;
}

void Configure(const ServerProcess& server, const char* identity) {
    ClientConfig config;
    config.serverPort = std::to_string(server.Port());
    config.webAddress = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/";
    config.computerId = identity;
    SetCurrentConfig(config);
    SetDefaultSeparators(kTurkish);
}

// Types the text into the search box as the user does and presses Enter.
void Search(Tseccari& w, const char* text) {
    w.NEdit1->clear();
    w.NEdit1->setFocus();
    // One key per letter (Turkish letters too, which QTest::keyClicks cannot send).
    for (const QChar c : QString::fromUtf8(text)) {
        QTest::sendKeyEvent(QTest::Click, w.NEdit1, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(w.NEdit1, Qt::Key_Return);
}

// Answers the next date dialog: the dates given (the second only when it is asked), then "Seç";
// records whether the second date was asked for.
void AnswerDates(const QDate& first, const QDate& second, bool* twoAsked) {
    WhenModal<Ttarihsec>([=](Ttarihsec* d) {
        *twoAsked = d->DateTimePicker2->isVisibleTo(d) && d->Label2->isVisibleTo(d);
        d->DateTimePicker1->setDate(first);
        d->DateTimePicker2->setDate(second);
        d->Button1->click();
    });
}

class SalesDesk : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
        // The reports go to a documents folder of the test's own.
        documents = folder.path() + QStringLiteral("/belgeler");
        ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("/config")));
        QFile dirs(folder.path() + QStringLiteral("/config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    }
    void TearDown() override {
        DrainJobs();
        SetCurrentConfig(ClientConfig{});
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    // Logs the representative in; `choose` answers the customer selection.
    void LogIn(TForm1& form, const Temsilci& t, std::function<void(Tseccari*)> choose) {
        Configure(*server, t.identity);
        WhenModal<Tgirisform>([t](Tgirisform* dialog) {
            dialog->adi->setText(QString::fromLatin1(t.user));
            dialog->sifre->setText(QStringLiteral("1234"));
            dialog->Button1->click();
        });
        WhenModal<Tseccari>(std::move(choose));
        // The demo's opening advertisements follow the start-up job; this road closes them.
        WhenModal<Tacilisreklam>([](Tacilisreklam* window) { window->Button1xxx->click(); });
        form.FormCreate();
    }

    // The representative's whole road.
    void Road(const Temsilci& t);
    // The reports and back-orders of the customer list.
    void Reports(const Temsilci& t);

    QTemporaryDir folder;
    QString documents;
    ServerProcess* server = nullptr;
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    RecordingShellPoint shell;
    FakeClock clock;
};

void SalesDesk::Road(const Temsilci& t) {
    ServerProxy rep = server->LoginProxy(t.identity);
    auto counters = rep->TusSonuclariVer(*rep.login);
    const std::int32_t baskets = rep->SepetSayisi(*rep.login);

    // At the login the selection appears with its counters; closed by its title bar, the
    // process ends with 0.
    {
        TForm1 form;
        bool shown = false;
        LogIn(form, t, [&](Tseccari* w) {
            shown = true;
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Cari Seçimi"));
            EXPECT_EQ(w->sepettus->text(), baskets < 1 ? QString() : QString::number(baskets));
            EXPECT_EQ(w->alinditus->text(), QString::number(counters->Alindi()));
            EXPECT_EQ(w->onaylanditus->text(), QString::number(counters->Onaylandi()));
            EXPECT_EQ(w->goruldutus->text(), QString::number(counters->Goruldu()));
            EXPECT_EQ(w->parcalihazirlandi->text(), QString::number(counters->ParcaliHazirlandi()));
            EXPECT_EQ(w->hazirlanditus->text(), QString::number(counters->Hazirlandi()));
            EXPECT_EQ(w->sevktus->text(), QString::number(counters->SevkEdildi()));
            EXPECT_EQ(w->CARILER->RecordCount(), 0) << "the list is empty until the first search";
            EXPECT_FALSE(w->GroupBox1->isVisible());
            EXPECT_EQ(w->focusWidget(), w->NEdit1);
            w->reject();
        });
        EXPECT_TRUE(shown) << "no customer selection at the login";
        ASSERT_FALSE(exits.Codes().empty()) << "the process went on without a customer";
        EXPECT_EQ(exits.Codes().front(), 0);
        EXPECT_EQ(form.sbilgi.CARINO(), 0);
    }

    // Logged in again: a search, the details of the found customer, "Seç".
    const size_t exitsBefore = exits.Codes().size();
    TForm1 form;
    std::int32_t first = 0;
    LogIn(form, t, [&](Tseccari* w) {
        Search(*w, t.arama1);
        ASSERT_EQ(w->CARILER->RecordCount(), 1) << t.arama1;
        EXPECT_EQ(Text(*w->CARILER, 0, "CARIKOD"), QString::fromLatin1(t.cari1));
        EXPECT_EQ(w->cxGrid1->FocusedRecord(), 0);
        EXPECT_TRUE(w->GroupBox1->isVisible());
        EXPECT_EQ(w->AyrintiDegeri(QStringLiteral("CariKod:"))->text(), QString::fromLatin1(t.cari1));
        EXPECT_EQ(w->AyrintiDegeri(QStringLiteral("Cari Adı:"))->text(), Text(*w->CARILER, 0, "CARIADI"));
        EXPECT_TRUE(
            w->AyrintiDegeri(QStringLiteral("Bakiye:"))
                ->text()
                .startsWith(w->CARILER->DisplayText(0, w->CARILER->FieldIndex(QStringLiteral("TLBAKIYE")))));
        EXPECT_EQ(w->cxGrid1->FooterText(w->cxGrid1->ColumnByField(QStringLiteral("CARIKOD"))),
                  QStringLiteral("1"));
        EXPECT_EQ(w->NEdit1->selectedText(), w->NEdit1->text()) << "the next search can be typed at once";
        first = static_cast<std::int32_t>(
            w->CARILER->AsInteger(0, w->CARILER->FieldIndex(QStringLiteral("CARINO"))));
        w->Button1->click();
    });
    ASSERT_EQ(exits.Codes().size(), exitsBefore) << "the second login ended the process";
    ASSERT_GT(first, 0);
    form.setWindowState(Qt::WindowNoState);
    form.resize(1400, 900);
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
    DrainJobs();
    EXPECT_EQ(form.sbilgi.CARINO(), first);
    EXPECT_EQ(form.sbilgi.carikod(), t.cari1);
    EXPECT_TRUE(form.musteritus->isVisible());
    const QString firstName = form.cariadilbl->text();
    EXPECT_EQ(firstName.toStdString(), form.sbilgi.CariAdi());
    EXPECT_FALSE(firstName.isEmpty());

    // A part searched and put into the basket is stored on that customer's account.
    SiparisModulu& modul = *form.siparisModulu;
    StokListesiSayfasi& stokSayfasi = modul.StokListesi();
    modul.Ara(QStringLiteral("FREN DISKI"));
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    ASSERT_GT(stokSayfasi.stok->RecordCount(), 0);
    const QString code = Text(*stokSayfasi.stok, 0, "BARKOD");
    const std::int64_t stokno =
        stokSayfasi.stok->AsInteger(0, stokSayfasi.stok->FieldIndex(QStringLiteral("STOK_STOKNO")));
    const auto before = rep->SepetVer2(first);
    stokSayfasi.cxGrid1->SetFocusedRecord(0);
    bool added = false;
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        d->adet->setValue(2);
        d->ParcaliTus1->click();
        added = true;
    });
    stokSayfasi.cxGrid1DBTableView1DblClick();
    ASSERT_TRUE(added) << "the line-entry dialog did not open";
    DrainJobs();
    auto stored = rep->SepetVer2(first);
    const long line = [&] {
        const auto c = static_cast<size_t>(stored->ColumnIndex("STOK_STOKNO"));
        for (size_t r = 0; r < stored->RowCount(); ++r) {
            if (stored->AsInt(r, c) == stokno) {
                return static_cast<long>(r);
            }
        }
        return -1L;
    }();
    ASSERT_GE(line, 0) << "the line is not in the chosen customer's basket on the server";
    EXPECT_GE(stored->AsDouble(static_cast<size_t>(line), static_cast<size_t>(stored->ColumnIndex("MIKTAR"))),
              2);
    EXPECT_GE(stored->RowCount(), before->RowCount());

    // "Başka Cari Seç": a second customer, found by his city typed in lower case.
    std::int32_t second = 0;
    WhenModal<Tseccari>([&](Tseccari* w) {
        Search(*w, t.arama2);
        const int row = RecordOf(*w->CARILER, "CARIKOD", QString::fromLatin1(t.cari2));
        ASSERT_GE(row, 0) << t.arama2 << " did not find " << t.cari2;
        w->cxGrid1->SetFocusedRecord(row);
        second = static_cast<std::int32_t>(
            w->CARILER->AsInteger(row, w->CARILER->FieldIndex(QStringLiteral("CARINO"))));
        QTest::mouseDClick(
            w->cxGrid1->View()->viewport(), Qt::LeftButton, {},
            w->cxGrid1->View()->visualRect(w->cxGrid1->Model()->IndexOfRecord(row, 1)).center());
    });
    form.musteritus->click();
    ASSERT_GT(second, 0);
    ASSERT_NE(second, first);
    EXPECT_EQ(form.sbilgi.CARINO(), second);
    EXPECT_NE(form.cariadilbl->text(), firstName);
    EXPECT_EQ(form.cariadilbl->text().toStdString(), form.sbilgi.CariAdi());
    EXPECT_EQ(stokSayfasi.stok->RecordCount(), 0) << "the stock list of the first customer stays";
    EXPECT_EQ(form.sPageControl1->tabText(form.sPageControl1->indexOf(form.sstoklistesi)),
              QStringLiteral("0=Stok Listesi"));
    EXPECT_EQ(form.sPageControl1->currentWidget(), form.sstoklistesi);
    EXPECT_EQ(form.focusWidget(), form.araedit);

    // The basket page shows the second customer's basket.
    SepetSayfasi& sepet = modul.Sepet();
    form.sPageControl1->setCurrentWidget(form.ssepet);
    ASSERT_TRUE(WaitUntil([&] { return !sepet.Yukleniyor(); }));
    DrainJobs();
    EXPECT_EQ(Numbers(*sepet.sepet, "SIRANO"), Numbers(*rep->SepetVer2(second), "SIRANO"));
    EXPECT_EQ(RecordOf(*sepet.sepet, "BARKOD", code) >= 0,
              Numbers(*rep->SepetVer2(second), "STOK_STOKNO").count(stokno) > 0);

    // Closing the selection by its title bar keeps the customer, and still empties the list.
    form.sPageControl1->setCurrentWidget(form.sstoklistesi);
    modul.Ara(QStringLiteral("FREN DISKI"));
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    ASSERT_GT(stokSayfasi.stok->RecordCount(), 0);
    WhenModal<Tseccari>([](Tseccari* w) { w->reject(); });
    form.musteritus->click();
    EXPECT_EQ(form.sbilgi.CARINO(), second);
    EXPECT_EQ(stokSayfasi.stok->RecordCount(), 0);

    // "Vazgeç" ends the program, also from the main window.
    WhenModal<Tseccari>([](Tseccari* w) { w->Button2->click(); });
    form.musteritus->click();
    ASSERT_EQ(exits.Codes().size(), exitsBefore + 1) << "\"Vazgeç\" did not end the program";
    EXPECT_EQ(exits.Codes().back(), 0);
    EXPECT_EQ(messages.Count(), 0u);
}

void SalesDesk::Reports(const Temsilci& t) {
    ServerProxy rep = server->LoginProxy(t.identity);
    const size_t exitsBefore = exits.Codes().size();
    TForm1 form;
    LogIn(form, t, [](Tseccari* w) {
        w->sBitBtn2->click();
        w->Button1->click();
    });
    ASSERT_EQ(exits.Codes().size(), exitsBefore) << "the login ended the process";
    DrainJobs();

    // The selection from the main window, listing every customer of his.
    bool opened = false;
    WhenModal<Tseccari>([&](Tseccari* w) {
        opened = true;
        w->NEdit1->setText(QStringLiteral("YOK BOYLE BIR CARI"));
        w->sBitBtn2->click();
        EXPECT_TRUE(w->NEdit1->text().isEmpty());
        ClientDataSet& cariler = *w->CARILER;
        EXPECT_EQ(Numbers(cariler, "CARINO"), Numbers(*rep->CariAra(*rep.login, ""), "CARINO"));
        const int row = RecordOf(cariler, "CARIKOD", QString::fromLatin1(t.cari1));
        ASSERT_GE(row, 0);
        w->cxGrid1->SetFocusedRecord(row);
        const auto carino =
            static_cast<std::int32_t>(cariler.AsInteger(row, cariler.FieldIndex(QStringLiteral("CARINO"))));
        const QString name = Text(cariler, row, "CARIADI");
        const QDate today = QDate::currentDate();
        auto read = [](const QString& path) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            return PdfText(file.readAll().toStdString());
        };

        // "Cari Özeti Göster": one date; report 6 of the customer, rapor<6 + CARINO>.pdf.
        const QString ozet = documents + QStringLiteral("/rapor%1.pdf").arg(6 + carino);
        bool two = true;
        AnswerDates(today, today, &two);
        w->C1->trigger();
        EXPECT_FALSE(two) << "the summary asks for one date";
        ASSERT_TRUE(QFile::exists(ozet));
        EXPECT_EQ(shell.targets.value(shell.targets.size() - 1), ozet);
        // The program says where the report went.
        ASSERT_EQ(messages.Count(), 1u);
        EXPECT_EQ(messages.Messages().back().request.text, PdfKaydedildiMetni(ozet, true));
        std::string text = read(ozet);
        EXPECT_NE(text.find("Cari Özeti"), std::string::npos) << text;
        EXPECT_NE(text.find(name.toStdString()), std::string::npos) << text;

        // "Cari Alış Satış Tablosu (Satıcılı)": two dates; rapor<7 + CARINO>.pdf.
        const QString tablo = documents + QStringLiteral("/rapor%1.pdf").arg(7 + carino);
        AnswerDates(today.addYears(-1), today, &two);
        w->CariAlSatTablosuSatcl1->trigger();
        EXPECT_TRUE(two) << "the table asks for two dates";
        ASSERT_TRUE(QFile::exists(tablo));
        text = read(tablo);
        EXPECT_NE(text.find("Cari Alış Satış Tablosu (Satıcılı)"), std::string::npos) << text;
        EXPECT_NE(text.find(name.toStdString()), std::string::npos) << text;

        // "Cari Toplu Alacak Vadeleri": no customer, always rapor6.pdf; a type 1 user sends his
        // own name and gets his own customers, a type 2 user sends ".".
        const QString toplu = documents + QStringLiteral("/rapor6.pdf");
        AnswerDates(today, today, &two);
        w->CariTopluAlacakVadeleri1->trigger();
        EXPECT_FALSE(two);
        ASSERT_TRUE(QFile::exists(toplu));
        text = read(toplu);
        EXPECT_NE(text.find("Cari Toplu Alacak Vadeleri"), std::string::npos) << text;
        EXPECT_NE(text.find(t.tip == 1 ? "Temsilci: MURAT KAYA" : "Temsilci: Tümü"), std::string::npos)
            << text;
        for (const std::int64_t foreign : {2, 3}) {
            // An account he does not serve never appears (rep 1 serves the odd ones).
            if (Numbers(cariler, "CARINO").count(foreign) == 0) {
                char account[16];
                std::snprintf(account, sizeof account, "120.01.%03d", static_cast<int>(foreign));
                EXPECT_EQ(text.find(account), std::string::npos) << account;
            }
        }

        // A report the server does not have (no movement before 1950): the old file is deleted
        // and nothing is opened, without a message.
        const qsizetype openedBefore = shell.targets.size();
        AnswerDates(QDate(1950, 1, 1), QDate(1950, 1, 1), &two);
        w->C1->trigger();
        EXPECT_FALSE(QFile::exists(ozet)) << "the old summary was kept";
        EXPECT_EQ(shell.targets.size(), openedBefore);

        // Cancelling the date dialog cancels the report.
        WhenModal<Ttarihsec>([](Ttarihsec* d) { d->reject(); });
        w->CariTopluAlacakVadeleri1->trigger();
        EXPECT_EQ(shell.targets.size(), openedBefore);

        // "Bakiyelerini Göster": the customer's back-orders, maximised; "İlk Fiyat" and
        // "Fiyat Değiştir" for type 2 only; the selection's record is not changed.
        const std::int32_t own = form.sbilgi.CARINO();
        bool balances = false;
        WhenModal<Tbakiyesiparisler>([&](Tbakiyesiparisler* b) {
            balances = true;
            EXPECT_TRUE(b->windowState() & Qt::WindowMaximized);
            EXPECT_EQ(b->F1->isVisible(), t.tip == 2);
            DataGrid& grid = *b->cxGrid2;
            EXPECT_EQ(grid.ColumnVisible(grid.ColumnByField(QStringLiteral("ILKFIYAT"))), t.tip == 2);
            for (const char* field : {"ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"}) {
                EXPECT_TRUE(grid.ColumnVisible(grid.ColumnByField(QString::fromLatin1(field)))) << field;
            }
            EXPECT_EQ(Numbers(*b->bakiyesepet, "STOKHAR_NO"),
                      Numbers(*rep->BakiyelerVer2(carino), "STOKHAR_NO"));
            b->Button1->click();
        });
        w->B1->trigger();
        EXPECT_TRUE(balances) << "\"Bakiyelerini Göster\" opened nothing";
        EXPECT_EQ(form.sbilgi.CARINO(), own);

        // A status list: the customers with orders in that state.
        w->alinditus->click();
        EXPECT_EQ(Numbers(cariler, "CARINO"), Numbers(*rep->CariSepetVer(*rep.login, 2), "CARINO"));
        w->reject();
    });
    form.musteritus->click();
    EXPECT_TRUE(opened);
    // Three reports came, each with the word where it went; nothing else was said.
    ASSERT_EQ(messages.Count(), 3u);
    for (const ShownMessage& shown : messages.Messages()) {
        EXPECT_TRUE(shown.request.text.startsWith(QStringLiteral("PDF kaydedildi:\n")))
            << shown.request.text.toStdString();
    }
}

class SalesDeskSqlite : public SalesDesk {
protected:
    static void SetUpTestSuite() {
        ServerProcess::Options options;
        options.seed = "demo";
        shared = new ServerProcess(options);
        shared->Start();
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        SalesDesk::SetUp();
        server = shared;
    }
    static inline ServerProcess* shared = nullptr;
};

TEST_F(SalesDeskSqlite, FirstRepresentativeChoosesOrdersAndSwitches) {
    Road(kTemsilci1);
}

TEST_F(SalesDeskSqlite, SecondRepresentativeChoosesOrdersAndSwitches) {
    Road(kTemsilci2);
}

TEST_F(SalesDeskSqlite, ReportsAndBackOrdersOfTheFirstRepresentative) {
    Reports(kTemsilci1);
}

TEST_F(SalesDeskSqlite, ReportsAndBackOrdersOfTheSecondRepresentative) {
    Reports(kTemsilci2);
}

// A row whose CARINO is not above 0 is not chosen: the window stays open and the login record
// keeps what it had.
TEST_F(SalesDeskSqlite, ARowWithoutACustomerNumberIsNotChosen) {
    TSonucBilgisi record;
    record.SetCARINO(5);
    record.SetCariAdi("ESKİ");
    Tseccari w;
    w.bilgim = &record;
    DataPacket packet({{"CARINO", FieldType::Integer},
                       {"CARIKOD", FieldType::String, 25},
                       {"CARIADI", FieldType::String, 100}});
    packet.AppendRow();
    packet.SetInt(0, 0, 0);
    packet.SetString(0, 1, "120.99.000");
    packet.SetString(0, 2, "NUMARASIZ");
    w.CARILER->LoadPacket(packet);
    w.show();
    w.cxGrid1->SetFocusedRecord(0);
    w.Button1->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(record.CARINO(), 5);
    EXPECT_EQ(record.CariAdi(), "ESKİ");
    // Without a focused row "Seç" does nothing either.
    w.cxGrid1->View()->setCurrentIndex(QModelIndex());
    w.Button1->click();
    EXPECT_TRUE(w.isVisible());
}

// The same roads on PostgreSQL, when ./test.sh runs a cluster.
class SalesDeskPostgres : public SalesDesk {
protected:
    void SetUp() override {
        if (!PgDatabase::Available()) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        SalesDesk::SetUp();
        database = std::make_unique<PgDatabase>();
        ServerProcess::Options options;
        options.seed = "demo";
        options.database = database->Url();
        own = std::make_unique<ServerProcess>(options);
        own->Start();
        server = own.get();
    }
    void TearDown() override {
        SalesDesk::TearDown();
        own.reset();
        database.reset();
    }
    std::unique_ptr<PgDatabase> database;
    std::unique_ptr<ServerProcess> own;
};

TEST_F(SalesDeskPostgres, BothRepresentativesChooseOrderSwitchAndFetchReports) {
    Road(kTemsilci1);
    ASSERT_FALSE(HasFatalFailure());
    Reports(kTemsilci2);
}

// Pictures for the README: the customer selection with a customer's details, and the first page
// of a report. Runs only when ZUBRA_SCREENSHOTS names the folder to write them to.
TEST_F(SalesDeskSqlite, Screenshots) {
    const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
    if (target.isEmpty()) {
        GTEST_SKIP() << "set ZUBRA_SCREENSHOTS to a folder to take the pictures";
    }
    ApplyVisualStyle(*qApp);
    TForm1 form;
    LogIn(form, kTemsilci2, [&](Tseccari* w) {
        w->sBitBtn2->click();
        const int row = RecordOf(*w->CARILER, "CARIKOD", QStringLiteral("120.01.001"));
        w->cxGrid1->SetFocusedRecord(std::max(row, 0));
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(target + QStringLiteral("/cari-secimi.png")));
        const QString pdf = documents + QStringLiteral("/rapor7.pdf");
        bool two = false;
        AnswerDates(QDate::currentDate(), QDate::currentDate(), &two);
        w->C1->trigger();
        ASSERT_TRUE(QFile::exists(pdf));
        // The first page as a picture, as a PDF viewer shows it.
        const QString png = target + QStringLiteral("/rapor-cari-ozeti");
        const int status = std::system(("pdftoppm -png -r 80 -f 1 -l 1 -singlefile '" + pdf.toStdString() +
                                        "' '" + png.toStdString() + "'")
                                           .c_str());
        EXPECT_EQ(status, 0);
        w->Button1->click();
    });
    qApp->setStyleSheet(QString());
}

} // namespace
