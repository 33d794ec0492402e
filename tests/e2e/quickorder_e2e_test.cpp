// The quick order and the reorder through the real main window against the real server with the
// demo data, on SQLite and (when ./test.sh runs a cluster) on PostgreSQL: a pasted list checked
// and added from the basket page, a .csv file opened from the stock menu, and an earlier order
// put into the basket again from the previous orders' menu.
#include "account/hesapgecmisimodulu.h"
#include "account/oncekisiparislersayfasi.h"
#include "account/tayrinti_siparis.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "common/numbers.h"
#include "notices/tacilisreklam.h"
#include "orders/sepetsayfasi.h"
#include "orders/thizlisiparis.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/server/demobackend.h"
#include "tests/server/serverprocess.h"
#include "window/siparismodulu.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

// Each test runs once for every backend that BothBackends() yields. The ApplicationFirst base is
// built before any member and destroyed after all of them, so every widget and fake below lives
// inside it.
class QuickOrderRoad : public ::testing::TestWithParam<Backend>, private ApplicationFirst {
protected:
    // The answers to the login dialog and the opening advertisements are registered before
    // FormCreate, because FormCreate shows them modally and a handler registered afterwards would
    // never run.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Under the XDG rules, the client's config and data files go to the temporary folder,
        // which is removed with the fixture.
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
        if (!StartDemoServer(GetParam(), database, server)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        ClientConfig config;
        config.serverPort = std::to_string(server->Port());
        config.webAddress = "http://127.0.0.1:" + std::to_string(server->WebPort()) + "/";
        config.computerId = "DEMO-BAYI3";
        SetCurrentConfig(config);
        SetDefaultSeparators({U',', U'.'});

        // A second, direct connection as the same dealer empties the server-side basket first.
        // ExpectBasketCount(2) in the pasted-list test only holds if the basket started empty.
        proxy = server->LoginProxy("DEMO-BAYI3");
        proxy->SepetHepsiniSil(*proxy.login);
        WhenModal<Tgirisform>([](Tgirisform* dialog) {
            dialog->adi->setText(QStringLiteral("BAYI3"));
            dialog->sifre->setText(QStringLiteral("1234"));
            dialog->Button1->click();
        });
        // The demo's opening advertisements follow the start-up job; close them.
        WhenModal<Tacilisreklam>([](Tacilisreklam* window) { window->Button1xxx->click(); });
        form = std::make_unique<TForm1>();
        form->FormCreate();
        // A refused login is recorded by the exit fake rather than ending the process, so an empty
        // list of codes means the login went through.
        ASSERT_TRUE(exits.Codes().empty()) << "the login was refused";
        form->setWindowState(Qt::WindowNoState);
        form->resize(1400, 900);
        form->show();
        // The user label is filled once the login data reaches the window. DrainJobs then lets the
        // remaining start-up jobs finish before the test acts.
        ASSERT_TRUE(WaitUntil([&] { return !form->kullanicilbl->text().isEmpty(); }));
        DrainJobs();
    }
    void TearDown() override {
        // The form goes first and its leftover jobs are drained while the server still runs. The
        // server is stopped before the database it uses is dropped.
        form.reset();
        DrainJobs();
        server.reset();
        database.reset();
        SetCurrentConfig(ClientConfig{});
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    // Dereferences the first SiparisModulu child and assumes the window has one.
    SiparisModulu& Modul() { return *form->findChild<SiparisModulu*>(); }
    // The basket as the page's dataset holds it: part code -> quantity.
    std::map<QString, double> Sepet() {
        ClientDataSet& sepet = *Modul().Sepet().sepet;
        std::map<QString, double> out;
        const int kod = sepet.FieldIndex(QStringLiteral("BARKOD")),
                  miktar = sepet.FieldIndex(QStringLiteral("MIKTAR"));
        for (int r = 0; r < sepet.RecordCount(); ++r) {
            out[sepet.AsString(r, kod)] = sepet.AsFloat(r, miktar);
        }
        return out;
    }
    // The basket tab counts the lines the basket holds after the action, at once and after the
    // counters' reload from the server.
    void ExpectBasketCount(int lines) {
        // The tab text puts the count before the name; two lines read "2=Sepet".
        QTabWidget& tabs = *form->sPageControl1;
        EXPECT_EQ(tabs.tabText(tabs.indexOf(form->ssepet)),
                  QString::number(lines) + QStringLiteral("=Sepet"));
        DrainJobs();
        EXPECT_EQ(tabs.tabText(tabs.indexOf(form->ssepet)),
                  QString::number(lines) + QStringLiteral("=Sepet"));
    }
    // This is a prefix match against every message shown so far, so a text with a tail after the
    // expected sentence still counts.
    bool Shown(const QString& text) const {
        for (const ShownMessage& m : messages.Messages()) {
            if (m.request.text.startsWith(text)) {
                return true;
            }
        }
        return false;
    }

    QTemporaryDir folder;
    std::unique_ptr<PgDatabase> database;
    std::unique_ptr<ServerProcess> server;
    ServerProxy proxy;
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    FakeClock clock;
    std::unique_ptr<TForm1> form;
};

TEST_P(QuickOrderRoad, PastedListFromTheBasketPage) {
    // The parts are looked up through the direct connection, so the codes come from the demo data
    // instead of being written into the test.
    auto found = proxy->StokAraGetir("FILTRE", *proxy.login);
    ASSERT_GE(found->RowCount(), 2u);
    auto cell = [&](size_t r, const char* c) {
        return QString::fromStdString(found->AsString(r, static_cast<size_t>(found->ColumnIndex(c))));
    };
    // Two rows are needed: row 0 gives a code, and row 1 gives both a code and an OEM number.
    const QString kod1 = cell(0, "BARKOD"), kod2 = cell(1, "BARKOD"), oem2 = cell(1, "OEM1");

    form->sPageControl1->setCurrentWidget(form->ssepet);
    // The dialog is opened only once the basket page has finished loading.
    ASSERT_TRUE(WaitUntil([&] { return !Modul().Sepet().Yukleniyor(); }));
    bool opened = false;
    // An ASSERT inside this handler only returns from the lambda. The `opened` flag lets the test
    // notice a dialog that never appeared.
    WhenModal<Thizlisiparis>([&](Thizlisiparis* d) {
        opened = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Hızlı Sipariş"));
        EXPECT_FALSE(d->SepeteEkle->isEnabled());
        // The header line is not a row, so four rows are expected. They are kod1 in lower case,
        // the OEM of row 1, an unknown code, and kod2 with "abc" as its quantity.
        d->yapistirilan->setPlainText(
            QStringLiteral("Stok Kodu\tMiktar\n%1\t2\n%2\t3\nYOK-99999\t1\n%3\tabc\n")
                .arg(kod1.toLower(), oem2, kod2));
        d->KontrolEt->click();
        ASSERT_EQ(d->Satirlar().size(), 4);
        // When the OEM number matches several parts, the part is picked by the STOK_STOKNO of
        // search row 1, so the row resolves to kod2's part.
        if (d->Durum(1) == SatirDurumu::BirdenFazla) {
            // The OEM number is shared by another part: the dealer picks this one.
            d->Sec(1, static_cast<std::int32_t>(
                          found->AsInt(1, static_cast<size_t>(found->ColumnIndex("STOK_STOKNO")))));
        }
        const SatirDurumu expected[] = {SatirDurumu::Bulundu, SatirDurumu::Bulundu, SatirDurumu::Bulunamadi,
                                        SatirDurumu::HataliMiktar};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d->Durum(i), expected[i]) << i;
            // Column 3 shows the status text, column 5 the part name and column 7 the price in the
            // FormatAmount format.
            EXPECT_EQ(d->satirlarTablosu->item(i, 3)->text(), DurumMetni(expected[i])) << i;
        }
        EXPECT_EQ(d->satirlarTablosu->item(0, 5)->text(), cell(0, "ADI"));
        EXPECT_EQ(d->satirlarTablosu->item(0, 7)->text(),
                  QString::fromStdString(
                      FormatAmount(found->AsDouble(0, static_cast<size_t>(found->ColumnIndex("FIYAT"))))));
        // The two bad rows do not block adding; only the two found rows are expected in the
        // basket.
        EXPECT_TRUE(d->SepeteEkle->isEnabled());
        d->SepeteEkle->click();
    });
    Modul().Sepet().HizliSiparis->click();
    ASSERT_TRUE(opened) << "the quick order did not open";
    EXPECT_TRUE(Shown(EklemeSonucMetni(2, 2)));
    auto sepet = Sepet();
    EXPECT_EQ(sepet.size(), 2u);
    // The key is kod1 as stored, so the lower-case input was matched to the stored code.
    EXPECT_EQ(sepet[kod1], 2);
    EXPECT_EQ(sepet[kod2], 3);
    ExpectBasketCount(2);
}

TEST_P(QuickOrderRoad, CsvFileFromTheStockMenu) {
    auto found = proxy->StokAraGetir("FREN", *proxy.login);
    ASSERT_GE(found->RowCount(), 1u);
    const QString kod =
        QString::fromStdString(found->AsString(0, static_cast<size_t>(found->ColumnIndex("BARKOD"))));
    const QString path = folder.filePath(QStringLiteral("liste.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is semicolon-separated, has a header, and quotes its fields. The description "FREN,
    // ÖN" holds a comma that must not split the field, and the quantity 5 is in the third column.
    file.write(QStringLiteral("Parça Kodu;Açıklama;Adet\n\"%1\";\"FREN, ÖN\";5\n").arg(kod).toUtf8());
    file.close();

    // The menu entry is found by its object name, not by its caption.
    QAction* action = form->popstok->findChild<QAction*>(QString::fromLatin1(kHizliSiparisEylemi));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Hızlı Sipariş"));
    bool opened = false;
    WhenModal<Thizlisiparis>([&](Thizlisiparis* d) {
        opened = true;
        // The file is read straight in the dialog, with no file chooser.
        ASSERT_TRUE(d->DosyaOku(path));
        ASSERT_EQ(d->Satirlar().size(), 1);
        EXPECT_EQ(d->Satirlar()[0].miktar, 5);
        EXPECT_EQ(d->Durum(0), SatirDurumu::Bulundu);
        d->SepeteEkle->click();
    });
    action->trigger();
    ASSERT_TRUE(opened);
    // If the code is missing, operator[] inserts it with 0, so a failure shows 0 against 5.
    EXPECT_EQ(Sepet()[kod], 5);
}

TEST_P(QuickOrderRoad, ReorderFromThePreviousOrders) {
    OncekiSiparislerSayfasi& onceki = form->hesapModulu->OncekiSiparisler();
    form->sPageControl1->setCurrentWidget(form->sonceki);
    ASSERT_TRUE(WaitUntil([&] { return !onceki.Yukleniyor(); }));
    ASSERT_GT(onceki.ONCEKILER->RecordCount(), 0);
    // The first previous order is focused, and its id is the one the menu action works on.
    onceki.cxGrid3->SetFocusedRecord(0);
    const std::int32_t idno = onceki.OdakliSiparis();
    auto lines = proxy->SiparisAyrintisi2(proxy.login->CARINO(), idno);
    std::map<QString, double> ordered;
    // Quantities are summed per code, because the same code may sit on several lines of the order.
    for (size_t r = 0; r < lines->RowCount(); ++r) {
        ordered[QString::fromStdString(
            lines->AsString(r, static_cast<size_t>(lines->ColumnIndex("BARKOD"))))] +=
            lines->AsDouble(r, static_cast<size_t>(lines->ColumnIndex("MIKTAR")));
    }
    ASSERT_FALSE(ordered.empty());

    QAction* action = form->poponceki->findChild<QAction*>(QStringLiteral("TekrarSiparis1"));
    ASSERT_NE(action, nullptr);
    // The Yes answer is queued before the trigger, since the action asks its question modally.
    messages.Answer(MsgButton::Yes);
    action->trigger();
    // The sentence counts the order's detail lines, while the tab counts distinct codes in the
    // basket.
    EXPECT_TRUE(Shown(QStringLiteral("%1 satır bugünkü fiyatlarla sepete eklendi.").arg(lines->RowCount())));
    EXPECT_EQ(Sepet(), ordered);
    ExpectBasketCount(static_cast<int>(ordered.size()));
}

// Pictures for the README: the quick order after "Kontrol Et" with every state of a line (a part
// two items share picked from its drop-down list), and the order detail with "Tekrar Sipariş".
// Runs only when ZUBRA_SCREENSHOTS names the folder to write them to.
TEST_P(QuickOrderRoad, Screenshots) {
    // This test is skipped on PostgreSQL, and whenever ZUBRA_SCREENSHOTS is empty.
    const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
    if (target.isEmpty() || GetParam().postgresql) {
        GTEST_SKIP() << "set ZUBRA_SCREENSHOTS to a folder to take the pictures (SQLite run only)";
    }
    ApplyVisualStyle(*qApp);
    auto save = [&](QWidget& widget, const char* name) {
        // Pending events are processed before the grab, so the widget is captured as it was last
        // changed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(target + u'/' + QString::fromLatin1(name))) << name;
    };
    auto found = proxy->StokAraGetir("FREN DISKI", *proxy.login);
    // Rows 0 to 4 are all used in the pasted list.
    ASSERT_GE(found->RowCount(), 5u);
    auto cell = [&](size_t r, const char* c) {
        return QString::fromStdString(found->AsString(r, static_cast<size_t>(found->ColumnIndex(c))));
    };
    // A second part with the OEM number of the third, as a distributor's catalogue has them.
    const QString oem = cell(2, "OEM1");
    {
        // A twin part sharing the OEM of row 2 is written straight into the store. It receives
        // that part's search keys except the part's own code, and a stock level of 0, so pasting
        // the OEM matches more than one part.
        auto store = OpenStore(server->Database());
        store->Write([&](soci::session& sql) {
            std::int64_t twin =
                QueryInt(sql,
                         "INSERT INTO stock_items (code, name, brand, list_price, oem1, oem_no) "
                         "VALUES ('FRD-90001', 'FREN DİSKİ ÖN (MUADİL)', 'TRW', 1450, :o1, :o2) "
                         "RETURNING id",
                         Params().Add("o1", oem.toStdString()).Add("o2", oem.toStdString()));
            Execute(sql,
                    "INSERT INTO stock_keys (key_text, stock_id) SELECT DISTINCT k.key_text, :t FROM "
                    "stock_keys k "
                    "JOIN stock_items s ON s.id = k.stock_id WHERE s.oem1 = :o AND k.key_text <> s.code",
                    Params().Add("t", twin).Add("o", oem.toStdString()));
            Execute(sql,
                    "INSERT INTO stock_levels (stock_id, warehouse, status, quantity) VALUES (:s, 1, 3, 0)",
                    Params().Add("s", twin));
        });
    }
    form->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    form->sPageControl1->setCurrentWidget(form->ssepet);
    ASSERT_TRUE(WaitUntil([&] { return !Modul().Sepet().Yukleniyor(); }));
    WhenModal<Thizlisiparis>([&](Thizlisiparis* d) {
        d->resize(1200, 560);
        // The pasted lines hold a code, an OEM, the shared OEM, an unknown code, a quantity of 0
        // and a lower-case code.
        d->yapistirilan->setPlainText(
            QStringLiteral("Stok Kodu\tMiktar\n%1\t4\n%2\t2\n%3\t1\nYOK-12345\t3\n%4\t0\n%5\t10")
                .arg(cell(0, "BARKOD"), cell(1, "OEM1"), oem, cell(3, "BARKOD"),
                     cell(4, "BARKOD").toLower()));
        d->KontrolEt->click();
        save(*d, "hizli-siparis.png");
        // Rejecting the dialog after the picture adds nothing to the basket.
        d->reject();
    });
    Modul().Sepet().HizliSiparis->click();

    OncekiSiparislerSayfasi& onceki = form->hesapModulu->OncekiSiparisler();
    form->sPageControl1->setCurrentWidget(form->sonceki);
    ASSERT_TRUE(WaitUntil([&] { return !onceki.Yukleniyor(); }));
    onceki.cxGrid3->SetFocusedRecord(0);
    WhenModal<Tayrinti_siparis>([&](Tayrinti_siparis* d) {
        // The detail window must show the "Tekrar Sipariş" button; Button1 then closes it.
        EXPECT_TRUE(d->Button3->isVisible());
        EXPECT_EQ(d->Button3->text(), QStringLiteral("Tekrar Sipariş"));
        save(*d, "tekrar-siparis.png");
        d->Button1->click();
    });
    form->S1->trigger();
    // The style sheet is applied to the whole application, so it is cleared here for the tests
    // that follow.
    qApp->setStyleSheet(QString());
}

// The tests are named by BackendName, one instance per backend.
INSTANTIATE_TEST_SUITE_P(Backends, QuickOrderRoad, BothBackends(), BackendName);

} // namespace
