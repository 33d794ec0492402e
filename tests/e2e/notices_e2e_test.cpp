// The notices and requests through the real main window against the real server with the
// demo data: after the login the notice line runs, the badges and banners show, the opening
// advertisement pages and leads to the campaign page; the announcements page lists the demo's
// announcements; "Mail Gönder" and "Şifre Değiştirme İsteği" reach the outbox that
// `zubra-server admin list-outbox` shows. Also the pictures of these windows for the README.

#include "client/config.h"
#include "client/kayanserit.h"
#include "notices/duyurumodulu.h"
#include "notices/duyurusayfasi.h"
#include "notices/resimgosterici.h"
#include "notices/tacilisreklam.h"
#include "requests/tkullanicikayit.h"
#include "requests/tmailform.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/server/serverprocess.h"
#include "window/style.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NoticesRoad : public DemoServerSuite {
protected:
    void SetUp() override {
        DemoServerSuite::SetUp();
        UseServer(*server, "DEMO-BAYI3");
    }
    // Logs in as BAYI3; `reklam` acts on the opening advertisement window once it has loaded
    // its first screen.
    void LogIn(TForm1& form, std::function<void(Tacilisreklam*)> reklam, QSize size = QSize(1400, 900)) {
        WhenModal<Tgirisform>([](Tgirisform* dialog) {
            dialog->adi->setText(QStringLiteral("BAYI3"));
            dialog->sifre->setText(QStringLiteral("1234"));
            dialog->Button1->click();
        });
        WhenModal<Tacilisreklam>([this, reklam](Tacilisreklam* window) {
            ASSERT_TRUE(WaitUntil([&] { return Loaded(window); }));
            reklamGoruldu = true;
            reklam(window);
        });
        form.FormCreate();
        ASSERT_TRUE(exits.Codes().empty()) << "the login was refused";
        form.setWindowState(Qt::WindowNoState);
        form.resize(size);
        form.show();
        ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
        ASSERT_TRUE(WaitUntil([&] { return reklamGoruldu; })) << "the opening advertisement was shown";
        DrainJobs();
    }
    static bool Loaded(Tacilisreklam* window) {
        return !window->Yukleniyor() && !window->Label2->text().isEmpty();
    }
    static void Key(Tacilisreklam* window, Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window->Button1xxx, &press); // the window sees it before its controls
    }
    QString Caption(TForm1& form, QWidget* page) {
        return form.Sayfalar()->tabText(form.Sayfalar()->indexOf(page));
    }
    // `zubra-server admin COMMAND ARGUMENTS` on the server's database; its output.
    QString Admin(const QStringList& command) {
        QProcess admin;
        admin.start(QString::fromStdString(ServerProcess::Binary()),
                    QStringList{QStringLiteral("admin"), QStringLiteral("--db"),
                                QString::fromStdString(server->Database())} +
                        command);
        EXPECT_TRUE(admin.waitForFinished(30000));
        EXPECT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
        return QString::fromUtf8(admin.readAllStandardOutput());
    }
    QString Outbox() { return Admin({QStringLiteral("list-outbox")}); }

    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    bool reklamGoruldu = false;
};

TEST_F(NoticesRoad, AfterTheLoginTheNoticesShowAndTheAdvertisementLeadsToTheCampaignPage) {
    TForm1 form;
    std::vector<QString> positions;
    LogIn(form, [&](Tacilisreklam* window) {
        auto step = [&](Qt::Key key) {
            Key(window, key);
            ASSERT_TRUE(WaitUntil([&] { return Loaded(window); }));
            positions.push_back(window->Label2->text());
        };
        positions.push_back(window->Label2->text());
        step(Qt::Key_Left); // at the first: nothing
        step(Qt::Key_Right);
        step(Qt::Key_Right);
        step(Qt::Key_Right); // at the last: nothing
        step(Qt::Key_Left);
        step(Qt::Key_Left);
        EXPECT_EQ(window->arama, QStringLiteral("#KAMPANYA#"));
        EXPECT_FALSE(window->cxImage1->Resim().isNull());
        EXPECT_FALSE(window->Label1->text().isEmpty());
        QTest::mouseClick(window->cxImage1, Qt::LeftButton);
    });
    EXPECT_EQ(positions,
              (std::vector<QString>{QStringLiteral("1 / 3"), QStringLiteral("1 / 3"), QStringLiteral("2 / 3"),
                                    QStringLiteral("3 / 3"), QStringLiteral("3 / 3"), QStringLiteral("2 / 3"),
                                    QStringLiteral("1 / 3")}));
    EXPECT_EQ(form.Sayfalar()->currentWidget(), form.skampanyali) << "the picture led to the campaign page";

    // The notice line runs with the demo's notice.
    ASSERT_EQ(form.kayanyazi->OgeSayisi(), 1);
    EXPECT_TRUE(form.kayanyazi->Calisiyor());
    EXPECT_NE(form.kayanyazi->OgeMetni(0).indexOf(QStringLiteral("Zubra Group B2B")), -1);
    const int before = form.kayanyazi->Konum();
    ASSERT_TRUE(WaitUntil([&] { return form.kayanyazi->Konum() != before; })) << "it scrolls";

    // The badges of the demo dealer on the tabs.
    const std::pair<QWidget*, const char*> badges[] = {{form.ssepet, "Sepet"},
                                                       {form.syeniler, "Yeni Stoklar"},
                                                       {form.sTabSheetduyuru, "Duyurular"},
                                                       {form.sTabbakiyeler, "Bakiyeler"}};
    for (const auto& [page, word] : badges) {
        const QRegularExpression badge(QStringLiteral("^\\d+(,\\d+)?=") + QString::fromUtf8(word) + u'$');
        EXPECT_TRUE(badge.match(Caption(form, page)).hasMatch()) << Caption(form, page).toStdString();
    }
    EXPECT_EQ(Caption(form, form.sTabSheetduyuru), QStringLiteral("4=Duyurular"));
    EXPECT_NE(Caption(form, form.ssepet), QStringLiteral("0=Sepet")) << "the demo dealer has a basket";

    // The banners.
    ASSERT_NE(form.RxGIFAnimator1->movie(), nullptr);
    ASSERT_NE(form.RxGIFAnimator2->movie(), nullptr);
    EXPECT_GT(form.RxGIFAnimator2->height(), 0);
    EXPECT_TRUE(form.RealTimeMarquee1->isVisibleTo(&form));
    EXPECT_GT(form.Panel5->height(), 40);
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(NoticesRoad, AnnouncementsPageListsTheDemoAnnouncementsAndLeadsToTheirTargets) {
    TForm1 form;
    LogIn(form, [](Tacilisreklam* window) { Key(window, Qt::Key_A); }); // any other key closes it
    EXPECT_EQ(form.Sayfalar()->currentIndex(), 0) << "closed without effect on the main window";

    DuyuruSayfasi& page = form.duyuruModulu->Duyurular();
    bool loaded = false;
    QObject::connect(&page, &DuyuruSayfasi::Yuklendi, &page, [&] { loaded = true; });
    form.Sayfalar()->setCurrentWidget(form.sTabSheetduyuru);
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    QTableWidget* grid = page.cxGridduyuru;
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_FALSE(grid->item(0, DuyuruSayfasi::kDuyuru)->data(Qt::DecorationRole).value<QPixmap>().isNull());

    // Shown again: fetched again, no duplicates.
    form.Sayfalar()->setCurrentIndex(0);
    loaded = false;
    form.Sayfalar()->setCurrentWidget(form.sTabSheetduyuru);
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    EXPECT_EQ(grid->rowCount(), 4);

    int yeni = -1;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->item(r, DuyuruSayfasi::kArama)->text() == QStringLiteral("#YENİ#")) {
            yeni = r;
        }
    }
    ASSERT_GE(yeni, 0);
    const QModelIndex picture = grid->model()->index(yeni, DuyuruSayfasi::kDuyuru);
    grid->scrollTo(picture, QAbstractItemView::PositionAtTop);
    const QRect cell = grid->visualRect(picture);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                       QPoint(cell.center().x(), std::max(cell.top(), 0) + 20));

    EXPECT_EQ(form.Sayfalar()->currentWidget(), form.syeniler);
    DrainJobs();
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(NoticesRoad, MailAndPasswordRequestReachTheOutbox) {
    TForm1 form;
    LogIn(form, [](Tacilisreklam* window) { window->Button1xxx->click(); });

    bool sent = false;
    WhenModal<Tmailform>([&](Tmailform* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Mail Gönder"));
        window->baslik->setText(QStringLiteral("Fren balatası siparişi"));
        window->konu->setPlainText(QStringLiteral("Merhaba\niyi günler"));
        QObject::connect(window, &Tmailform::Gonderildi, window, [&sent, window](bool hata) {
            EXPECT_FALSE(hata);
            sent = true;
            // The sent mail has left the window: a second press sends nothing again.
            EXPECT_TRUE(window->baslik->text().isEmpty());
            EXPECT_TRUE(window->konu->toPlainText().isEmpty());
            window->Button1->click();
        });
        window->Button2->click();
    });
    form.M1->trigger();
    ASSERT_TRUE(sent);
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back().request.text, QStringLiteral("Mail Gönderildi !"));

    WhenModal<Tkullanicikayit>([&](Tkullanicikayit* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Şifre Değiştirme İsteği"));
        EXPECT_EQ(window->lblid->text(), QStringLiteral("Bilgisayar ID: DEMO-BAYI3"));
        EXPECT_EQ(window->kullaniciadi->text(), QStringLiteral("BAYI3"));
        EXPECT_FALSE(window->adres1->text().isEmpty()) << "the firm details come from the server";
        EXPECT_FALSE(window->telefon->text().isEmpty());
        // The contact and the mail the server knows are filled in already.
        EXPECT_FALSE(window->yetkili->text().isEmpty());
        EXPECT_FALSE(window->mail->text().isEmpty());
        window->yetkili->setText(QStringLiteral("MURAT KAYA"));
        window->sifre->setText(QStringLiteral("Yeni2024"));
        window->sifretekrar->setText(QStringLiteral("Yeni2024"));
        window->mail->setText(QStringLiteral("murat@ornek.com"));
        window->Button2->click();
        window->Button1->click();
    });
    form.N4->trigger();
    EXPECT_EQ(messages.Messages().back().request.text, QStringLiteral("İsteğiniz Gönderildi!"));

    const QString outbox = Outbox();
    EXPECT_NE(outbox.indexOf(QStringLiteral("Fren balatası siparişi")), -1) << outbox.toStdString();
    // The text as typed, with its line break, not wrapped in quotation marks.
    EXPECT_NE(outbox.indexOf(QStringLiteral("\"konu\":\"Merhaba\\niyi günler\"")), -1)
        << outbox.toStdString();
    EXPECT_NE(outbox.indexOf(QStringLiteral("Şifre Değiştirme İsteği")), -1);
    EXPECT_NE(outbox.indexOf(QStringLiteral("\"yetkili\":\"MURAT KAYA\"")), -1);
    EXPECT_NE(outbox.indexOf(QStringLiteral("DEMO-BAYI3")), -1);

    // The wanted password is kept only as its hash; the administrator gives it to the user, who
    // then logs in with it as typed.
    EXPECT_EQ(outbox.indexOf(QStringLiteral("Yeni2024")), -1) << "no password in clear";
    QString number;
    for (const QString& line : outbox.split(u'\n')) {
        if (line.contains(QStringLiteral("Şifre Değiştirme İsteği"))) {
            number = line.section(u'\t', 0, 0);
        }
    }
    ASSERT_FALSE(number.isEmpty()) << outbox.toStdString();
    Admin({QStringLiteral("apply-password-request"), number});
    ServerProxy proxy = server->Proxy();
    proxy.connection->SetLogin("BAYI3", "Yeni2024");
    EXPECT_EQ(proxy->BuyukGetir("DEMO-BAYI3")->ADI(), "BAYI3");
    Admin({QStringLiteral("set-password"), QStringLiteral("BAYI3"), QStringLiteral("1234")});
}

// Pictures for the README: the main window with its badges, banners and notice line, the
// opening advertisement, the announcements page and the two request windows. Taken only when
// ZUBRA_SCREENSHOTS names a folder (see README, "Screenshots").
TEST_F(NoticesRoad, Screenshots) {
    const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
    if (target.isEmpty()) {
        GTEST_SKIP() << "set ZUBRA_SCREENSHOTS to a folder to take the pictures";
    }
    ApplyVisualStyle(*qApp);
    TForm1 form;
    LogIn(
        form,
        [&](Tacilisreklam* window) {
            QTest::qWait(300);
            EXPECT_TRUE(window->grab().save(target + QStringLiteral("/acilis-reklami.png")));
            window->Button1xxx->click();
        },
        QSize(1366, 768));
    QTest::qWait(9000); // the notice line and the bottom strip have run in
    EXPECT_TRUE(form.grab().save(target + QStringLiteral("/duyurular-ana-pencere.png")));

    DuyuruSayfasi& page = form.duyuruModulu->Duyurular();
    bool loaded = false;
    QObject::connect(&page, &DuyuruSayfasi::Yuklendi, &page, [&] { loaded = true; });
    form.Sayfalar()->setCurrentWidget(form.sTabSheetduyuru);
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    QTest::qWait(300);
    EXPECT_TRUE(form.grab().save(target + QStringLiteral("/duyurular.png")));

    WhenModal<Tmailform>([&](Tmailform* window) {
        window->baslik->setText(QStringLiteral("Fren balatası siparişi"));
        window->konu->setPlainText(
            QStringLiteral("Merhaba,\n\nGeçen haftaki siparişimizdeki balatalar ne zaman "
                           "gönderilir?\n\nİyi çalışmalar"));
        QTest::qWait(200);
        EXPECT_TRUE(window->grab().save(target + QStringLiteral("/mail-gonder.png")));
        window->Button1->click();
    });
    form.M1->trigger();
    WhenModal<Tkullanicikayit>([&](Tkullanicikayit* window) {
        window->yetkili->setText(QStringLiteral("MURAT KAYA"));
        window->mail->setText(QStringLiteral("murat@ornek.com"));
        QTest::qWait(200);
        EXPECT_TRUE(window->grab().save(target + QStringLiteral("/sifre-degistirme-istegi.png")));
        window->Button1->click();
    });
    form.N4->trigger();
    qApp->setStyleSheet(QString());
}

} // namespace
