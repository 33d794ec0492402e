#include "client/config.h"
#include "client/messages.h"
#include "notices/duyurumodulu.h"
#include "platform/identity.h"
#include "tests/client/support/fakes.h"
#include "window/clientstart.h"
#include "window/style.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        qApp->setStyleSheet(QString());
    }
    void TearDown() override {
        SetCurrentConfig(ClientConfig{});
        qunsetenv(kComputerIdVariable);
        SetMessageFontPointSize(0);
    }
};

} // namespace

TEST_F(WindowTest, FormCreateSetsTitlesIdentityConnectionAndWebItem) {
    ClientConfig config;
    config.serverHost = "sunucu.ornek.com";
    config.serverPort = "9191";
    config.serverProtocol = "https";
    config.webAddress = "http://www.ornek.com/";
    config.computerId = "DEMO-PC";
    SetCurrentConfig(config);

    TForm1 form;
    form.Hazirla();

    // The title is the application's own, never a display name that the platform would append
    // to every title bar ("Zubra Group B2B Programı — Zubra Group B2B").
    EXPECT_EQ(CurrentApplicationTitle(), QStringLiteral("Zubra Group B2B"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(form.windowIconText(), QStringLiteral("Zubra Group B2B"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zubra Group B2B Programı"));
    EXPECT_EQ(MessageFontPointSize(), 15);

    EXPECT_EQ(form.sbilgi.BilgiSayarAdi(), BilgisayarAdiAl());
    EXPECT_EQ(form.sbilgi.BilgisayarKullanici(), KullaniciAdiAl());
    EXPECT_EQ(form.sbilgi.Icip(), IcIpAl());
    EXPECT_EQ(form.sbilgi.BILGISAYARID(), "DEMO-PC");
    EXPECT_EQ(form.sbilgi.MusteriTipi(), 1) << "the rest of the record keeps its defaults";

    EXPECT_EQ(form.bagc.HostName, "sunucu.ornek.com");
    EXPECT_EQ(form.bagc.Port, "9191");
    EXPECT_EQ(form.bagc.CommunicationProtocol, "https");
    EXPECT_EQ(form.bagc.DatasnapContext, "datasnap/");
    EXPECT_FALSE(form.bagc.Connected()) << "the main connection opens only where a caller opens it";

    auto* menu = form.findChild<QMenu*>(QStringLiteral("Genelmenu"));
    ASSERT_NE(menu, nullptr);
    auto* item = menu->findChild<QAction*>(QStringLiteral("httpwwwquvoracom1"));
    ASSERT_EQ(item, form.httpwwwquvoracom1);
    EXPECT_EQ(item->text(), QStringLiteral("http://www.ornek.com/"));

    AnaPencere& pencere = form;
    EXPECT_EQ(&pencere.Baglanti(), &form.bagc);
    EXPECT_EQ(&pencere.Bilgi(), &form.sbilgi);
    EXPECT_EQ(pencere.Sayfalar(), form.findChild<QTabWidget*>(QStringLiteral("sPageControl1")));
    EXPECT_EQ(pencere.Pencere(), &form);

    EXPECT_EQ(form.duyuruModulu->_acilisadet, 0);
    ASSERT_NE(form.acilisIsi, nullptr);
    EXPECT_EQ(form.acilisIsi->form, &form);
    EXPECT_EQ(form.acilisIsi->duyurular, form.duyuruModulu);
}

TEST_F(WindowTest, StyleFromResourcesOrErrorAndDefaultLook) {
    ScriptedMessagePoint messages;
    ASSERT_TRUE(QFile::exists(QString::fromUtf8(kStyleSheetResource)));
    EXPECT_TRUE(ApplyVisualStyle(*qApp));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(messages.Count(), 0u);

    qApp->setStyleSheet(QString());
    EXPECT_FALSE(ApplyVisualStyle(*qApp, QStringLiteral(":/style/yok.qss")));
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "the default look stays";
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].request.kind, mtHata);
}

TEST_F(WindowTest, StartClientTakesOptionsAndIgnoresUnknownOnes) {
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    // The login dialog opens inside the creation step; "Vazgeç" leaves it.
    QTimer cancel;
    cancel.setInterval(10);
    QObject::connect(&cancel, &QTimer::timeout, &cancel, [] {
        if (auto* login = qobject_cast<Tgirisform*>(QApplication::activeModalWidget())) {
            login->Button2->click();
        }
    });
    cancel.start();
    auto form =
        StartClient(*qApp, {QStringLiteral("--bilinmeyen"), QStringLiteral("--host"), QStringLiteral("h1"),
                            QStringLiteral("--port"), QStringLiteral("sekiz"), QStringLiteral("--web"),
                            QStringLiteral("http://w:81"), QStringLiteral("--identity=KIMLIK")});
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->bagc.HostName, "h1");
    EXPECT_EQ(form->bagc.Port, "9090");
    EXPECT_EQ(form->httpwwwquvoracom1->text(), QStringLiteral("http://w:81/"));
    EXPECT_EQ(form->sbilgi.BILGISAYARID(), "KIMLIK");
    EXPECT_EQ(BilgisayarIdAl(), "KIMLIK");
    EXPECT_EQ(messages.Count(), 0u);
    ASSERT_FALSE(exits.Codes().empty()) << "a cancelled login ends the process";
    EXPECT_EQ(exits.Codes().front(), 0);
}
