// The quick order and the reorder through the real main window against the real server with the
// demo data, on SQLite and (when ./test.sh runs a cluster) on PostgreSQL: a pasted list checked
// and added from the basket page, a .csv file opened from the stock menu, and an earlier order
// put into the basket again from the previous orders' menu.
#include "account/hesapgecmisimodulu.h"
#include "account/oncekisiparislersayfasi.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "common/numbers.h"
#include "notices/tacilisreklam.h"
#include "orders/sepetsayfasi.h"
#include "orders/thizlisiparis.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "window/siparismodulu.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <map>

namespace {

struct Backend {
    const char* name;
    bool postgresql;
};

class QuickOrderRoad : public ::testing::TestWithParam<Backend>, private ApplicationFirst {
protected:
    void SetUp() override {
        ServerProcess::Options options;
        options.seed = "demo";
        if (GetParam().postgresql) {
            if (!PgDatabase::Available()) {
                GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
            }
            database = std::make_unique<PgDatabase>();
            options.database = database->Url();
        }
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
        server = std::make_unique<ServerProcess>(options);
        server->Start();
        ClientConfig config;
        config.serverPort = std::to_string(server->Port());
        config.webAddress = "http://127.0.0.1:" + std::to_string(server->WebPort()) + "/";
        config.computerId = "DEMO-BAYI3";
        SetCurrentConfig(config);
        SetDefaultSeparators({U',', U'.'});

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
        ASSERT_TRUE(exits.Codes().empty()) << "the login was refused";
        form->setWindowState(Qt::WindowNoState);
        form->resize(1400, 900);
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return !form->kullanicilbl->text().isEmpty(); }));
        DrainJobs();
    }
    void TearDown() override {
        form.reset();
        DrainJobs();
        server.reset();
        database.reset();
        SetCurrentConfig(ClientConfig{});
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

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
    auto found = proxy->StokAraGetir("FILTRE", *proxy.login);
    ASSERT_GE(found->RowCount(), 2u);
    auto cell = [&](size_t r, const char* c) {
        return QString::fromStdString(found->AsString(r, static_cast<size_t>(found->ColumnIndex(c))));
    };
    const QString kod1 = cell(0, "BARKOD"), kod2 = cell(1, "BARKOD"), oem2 = cell(1, "OEM1");

    form->sPageControl1->setCurrentWidget(form->ssepet);
    ASSERT_TRUE(WaitUntil([&] { return !Modul().Sepet().Yukleniyor(); }));
    bool opened = false;
    WhenModal<Thizlisiparis>([&](Thizlisiparis* d) {
        opened = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Hızlı Sipariş"));
        EXPECT_FALSE(d->SepeteEkle->isEnabled());
        d->yapistirilan->setPlainText(
            QStringLiteral("Stok Kodu\tMiktar\n%1\t2\n%2\t3\nYOK-99999\t1\n%3\tabc\n")
                .arg(kod1.toLower(), oem2, kod2));
        d->KontrolEt->click();
        ASSERT_EQ(d->Satirlar().size(), 4);
        if (d->Durum(1) == SatirDurumu::BirdenFazla) {
            // The OEM number is shared by another part: the dealer picks this one.
            d->Sec(1, static_cast<std::int32_t>(
                          found->AsInt(1, static_cast<size_t>(found->ColumnIndex("STOK_STOKNO")))));
        }
        const SatirDurumu expected[] = {SatirDurumu::Bulundu, SatirDurumu::Bulundu, SatirDurumu::Bulunamadi,
                                        SatirDurumu::HataliMiktar};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d->Durum(i), expected[i]) << i;
            EXPECT_EQ(d->satirlarTablosu->item(i, 3)->text(), DurumMetni(expected[i])) << i;
        }
        EXPECT_EQ(d->satirlarTablosu->item(0, 5)->text(), cell(0, "ADI"));
        EXPECT_EQ(d->satirlarTablosu->item(0, 7)->text(),
                  QString::fromStdString(
                      FormatAmount(found->AsDouble(0, static_cast<size_t>(found->ColumnIndex("FIYAT"))))));
        EXPECT_TRUE(d->SepeteEkle->isEnabled());
        d->SepeteEkle->click();
    });
    Modul().Sepet().HizliSiparis->click();
    ASSERT_TRUE(opened) << "the quick order did not open";
    EXPECT_TRUE(Shown(EklemeSonucMetni(2, 2)));
    auto sepet = Sepet();
    EXPECT_EQ(sepet.size(), 2u);
    EXPECT_EQ(sepet[kod1], 2);
    EXPECT_EQ(sepet[kod2], 3);
}

TEST_P(QuickOrderRoad, CsvFileFromTheStockMenu) {
    auto found = proxy->StokAraGetir("FREN", *proxy.login);
    ASSERT_GE(found->RowCount(), 1u);
    const QString kod =
        QString::fromStdString(found->AsString(0, static_cast<size_t>(found->ColumnIndex("BARKOD"))));
    const QString path = folder.filePath(QStringLiteral("liste.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("Parça Kodu;Açıklama;Adet\n\"%1\";\"FREN, ÖN\";5\n").arg(kod).toUtf8());
    file.close();

    QAction* action = form->popstok->findChild<QAction*>(QString::fromLatin1(kHizliSiparisEylemi));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Hızlı Sipariş"));
    bool opened = false;
    WhenModal<Thizlisiparis>([&](Thizlisiparis* d) {
        opened = true;
        ASSERT_TRUE(d->DosyaOku(path));
        ASSERT_EQ(d->Satirlar().size(), 1);
        EXPECT_EQ(d->Satirlar()[0].miktar, 5);
        EXPECT_EQ(d->Durum(0), SatirDurumu::Bulundu);
        d->SepeteEkle->click();
    });
    action->trigger();
    ASSERT_TRUE(opened);
    EXPECT_EQ(Sepet()[kod], 5);
}

TEST_P(QuickOrderRoad, ReorderFromThePreviousOrders) {
    OncekiSiparislerSayfasi& onceki = form->hesapModulu->OncekiSiparisler();
    form->sPageControl1->setCurrentWidget(form->sonceki);
    ASSERT_TRUE(WaitUntil([&] { return !onceki.Yukleniyor(); }));
    ASSERT_GT(onceki.ONCEKILER->RecordCount(), 0);
    onceki.cxGrid3->SetFocusedRecord(0);
    const std::int32_t idno = onceki.OdakliSiparis();
    auto lines = proxy->SiparisAyrintisi2(proxy.login->CARINO(), idno);
    std::map<QString, double> ordered;
    for (size_t r = 0; r < lines->RowCount(); ++r) {
        ordered[QString::fromStdString(
            lines->AsString(r, static_cast<size_t>(lines->ColumnIndex("BARKOD"))))] +=
            lines->AsDouble(r, static_cast<size_t>(lines->ColumnIndex("MIKTAR")));
    }
    ASSERT_FALSE(ordered.empty());

    QAction* action = form->poponceki->findChild<QAction*>(QStringLiteral("TekrarSiparis1"));
    ASSERT_NE(action, nullptr);
    messages.Answer(MsgButton::Yes);
    action->trigger();
    EXPECT_TRUE(Shown(QStringLiteral("%1 satır bugünkü fiyatlarla sepete eklendi.").arg(lines->RowCount())));
    EXPECT_EQ(Sepet(), ordered);
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickOrderRoad,
                         ::testing::Values(Backend{"SQLite", false}, Backend{"PostgreSQL", true}),
                         [](const ::testing::TestParamInfo<Backend>& info) { return info.param.name; });

} // namespace
