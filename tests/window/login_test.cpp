// The login against the real zubra-server with the demo data: wrong and right passwords, the
// main window after the login, an outdated client, an unknown computer.

#include "client/config.h"
#include "client/data/clientdataset.h"
#include "notices/tacilisreklam.h"
#include "remote/servermethods.h"
#include "requests/tdosyaindir.h"
#include "requests/tformistekyeni.h"
#include "salesdesk/tseccari.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/shellfake.h"
#include "tests/client/support/tinyhttpserver.h"
#include "tests/server/serverprocess.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <optional>

namespace {

// Acts once on the first modal window of type W that appears, from the event loop.
template <class W> class OnModal {
public:
    explicit OnModal(std::function<void(W*)> action) : action_(std::move(action)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget()); window && !done_) {
                done_ = true;
                timer_.stop();
                action_(window);
            }
        });
        timer_.start();
    }
    bool Done() const { return done_; }

private:
    std::function<void(W*)> action_;
    QTimer timer_;
    bool done_ = false;
};

class LoginTest : public DemoServerSuite {
protected:
    void SetUp() override {
        DemoServerSuite::SetUp();
        UseServer(*server, "DEMO-BAYI3");
    }
    void TearDown() override {
        DemoServerSuite::TearDown();
        SetMessageFontPointSize(0);
    }
    void UseServer(const ServerProcess& process, const char* identity) {
        ::UseServer(process, identity);
        ClientConfig config = CurrentConfig();
        config.downloadHost = download.Host().toStdString();
        SetCurrentConfig(config);
    }
    // A login dialog on the main connection and record of a prepared main window.
    std::unique_ptr<Tgirisform> Dialog(TForm1& form) {
        form.Hazirla();
        auto dialog = std::make_unique<Tgirisform>(&form);
        dialog->bagim = &form.bagc;
        dialog->Bilgim = &form.sbilgi;
        dialog->show();
        return dialog;
    }
    static void Type(Tgirisform& dialog, const QString& user, const QString& password) {
        dialog.adi->setText(user);
        dialog.sifre->setText(password);
    }

    TinyHttpServer download;
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    RecordingShellPoint shell;
    FakeClock clock;
};

TEST_F(LoginTest, WrongPasswordWarnsAndTheDialogStaysUsable) {
    TForm1 form;
    auto dialog = Dialog(form);
    Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("9999"));
    dialog->Button1->click();
    EXPECT_FALSE(dialog->Button1->isEnabled());
    EXPECT_EQ(dialog->Button1->text(), QStringLiteral("Bağlanıyor..."));
    ASSERT_TRUE(WaitUntil([&] { return messages.Count() == 1; }));
    const MessageRequest warning = messages.Messages().front().request;
    EXPECT_EQ(warning.text, QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"));
    EXPECT_EQ(warning.kind, mtUyari);
    EXPECT_EQ(warning.style, MessageStyle::Dialog);
    EXPECT_TRUE(dialog->Button1->isEnabled());
    EXPECT_EQ(dialog->Button1->text(), QStringLiteral("Giriş!"));
    EXPECT_EQ(dialog->focusWidget(), dialog->adi);
    EXPECT_EQ(dialog->adi->selectedText(), QStringLiteral("BAYI3"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(
        QFile::exists(QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/zubragroup/ayar.ini")))
        << "a refused pair is not remembered";
    EXPECT_TRUE(exits.Codes().empty());

    // The same dialog logs in with the right password; Enter in the password starts it.
    dialog->sifre->setText(QStringLiteral("1234"));
    dialog->sifre->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog->sifre, &enter);
    ASSERT_TRUE(WaitUntil([&] { return dialog->result() == QDialog::Accepted; }));
    EXPECT_EQ(messages.Count(), 1u);
    EXPECT_EQ(form.sbilgi.ADI(), "BAYI3");
    EXPECT_EQ(form.sbilgi.Disip(), "127.0.0.1");
    EXPECT_EQ(form.sbilgi.BILGISAYARID(), "DEMO-BAYI3");
}

// Guessing goes on until the server locks the pair of address and user name: the dialog then
// shows the server's own message with the seconds left, not the wrong-password warning.
TEST_F(LoginTest, ALockedLoginShowsTheServersMessage) {
    // A computer of its own: the lock is the recorded user's at this address, and the other cases
    // log in from here too.
    UseServer(*server, "DEMO-CARI-20");
    TForm1 form;
    auto dialog = Dialog(form);
    Type(*dialog, QStringLiteral("TAHMIN"), QStringLiteral("9999"));
    std::optional<MessageRequest> locked;
    for (int attempt = 0; attempt < 12 && !locked; ++attempt) {
        const size_t before = messages.Count();
        dialog->Button1->click();
        ASSERT_TRUE(WaitUntil([&] { return messages.Count() == before + 1; })) << attempt;
        const MessageRequest shown = messages.Messages().back().request;
        if (shown.text.startsWith(QStringLiteral("Çok fazla hatalı deneme."))) {
            locked = shown;
        } else {
            EXPECT_EQ(shown.text, QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"));
        }
        ASSERT_TRUE(WaitUntil([&] { return dialog->Button1->isEnabled(); }));
    }
    ASSERT_TRUE(locked) << "the server never locked the guessed name";
    EXPECT_TRUE(
        locked->text.contains(QRegularExpression(QStringLiteral(" \\d+ saniye sonra tekrar deneyin"))))
        << locked->text.toStdString();
    EXPECT_EQ(locked->kind, mtUyari);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(exits.Codes().empty());
    const std::string unlock =
        ServerProcess::Binary() + " admin --db '" + server->Database() + "' unlock BAYI20 >/dev/null";
    EXPECT_EQ(std::system(unlock.c_str()), 0);
}

// The demo's users were recorded with a dotless I ("BAYI3"); typed in small letters the name
// shows "BAYİ3" by the Turkish rule and still logs in.
TEST_F(LoginTest, NameTypedInSmallLettersLogsInAUserRecordedWithTheDotlessI) {
    TForm1 form;
    auto dialog = Dialog(form);
    for (QChar c : QStringLiteral("bayi3")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(dialog->adi, &press);
    }
    EXPECT_EQ(dialog->adi->text(), QStringLiteral("BAYİ3"));
    dialog->sifre->setText(QStringLiteral("1234"));
    dialog->Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return dialog->result() == QDialog::Accepted; }));
    EXPECT_EQ(messages.Count(), 0u);
}

TEST(GirisBilgisiEsitTest, ExactExceptForTheDottedCapitalI) {
    struct Case {
        const char* typed;
        const char* recorded;
        bool equal;
    };
    const Case cases[] = {{"BAYI3", "BAYI3", true}, {"BAYİ3", "BAYI3", true},  {"BAYI3", "BAYİ3", true},
                          {"BAYİ3", "BAYİ3", true}, {"bayi3", "BAYI3", false}, {"BAYI4", "BAYI3", false},
                          {"ŞİFRE", "ŞIFRE", true}, {"SIFRE", "ŞIFRE", false}, {"", "", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(GirisBilgisiEsit(QString::fromUtf8(c.typed), QString::fromUtf8(c.recorded)), c.equal)
            << c.typed << " / " << c.recorded;
    }
}

TEST_F(LoginTest, InactiveUserWithTheRightPairIsRefusedButRemembered) {
    UseServer(*server, "DEMO-PASIF");
    TForm1 form;
    auto dialog = Dialog(form);
    Type(*dialog, QStringLiteral("PASIF"), QStringLiteral("1234"));
    dialog->benihatirla->setChecked(false);
    dialog->Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return messages.Count() == 1; }));
    EXPECT_EQ(messages.Messages().front().request.text,
              QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    QFile settings(QString::fromUtf8(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/zubragroup/ayar.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("isim=PASIF"));
    EXPECT_FALSE(text.contains("1234")) << "a password is never written in the file";
    EXPECT_TRUE(text.contains(QStringLiteral("hatırla=0").toUtf8()));
}

struct TypeCase {
    const char* identity;
    const char* user;
    bool musteritus;
    bool kampanyali;
};

// Shows the case by its name in test listings.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.user;
}

class MainWindowLoginTest : public LoginTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(MainWindowLoginTest, RightPasswordOpensTheMainWindowWithItsHeader) {
    const TypeCase& c = GetParam();
    UseServer(*server, c.identity);
    std::shared_ptr<TSonucBilgisi> expected = server->LoginProxy(c.identity).login;
    ASSERT_TRUE(expected && expected->Varmi());

    TForm1 form;
    OnModal<Tgirisform> login([&](Tgirisform* dialog) {
        Type(*dialog, QString::fromUtf8(c.user), QStringLiteral("1234"));
        dialog->Button1->click();
    });
    // A sales representative chooses his first customer.
    std::string chosen = expected->CariAdi();
    OnModal<Tseccari> selection([&](Tseccari* window) {
        window->sBitBtn2->click();
        ASSERT_GT(window->CARILER->RecordCount(), 0);
        chosen = window->CARILER->AsString(0, window->CARILER->FieldIndex(QStringLiteral("CARIADI")))
                     .toStdString();
        window->Button1->click();
    });
    // The demo greets with its opening advertisements once the start-up job has ended.
    OnModal<Tacilisreklam> advertisement([](Tacilisreklam* window) { window->Button1xxx->click(); });
    form.FormCreate(); // the login dialog is modal inside
    EXPECT_TRUE(login.Done());
    EXPECT_EQ(selection.Done(), c.musteritus);
    EXPECT_TRUE(exits.Codes().empty());
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
    DrainJobs();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zubra Group B2B Programı"));
    EXPECT_EQ(form.kullanicilbl->text(), QString::fromUtf8(c.user));
    EXPECT_EQ(form.cariadilbl->text(), QString::fromStdString(chosen));
    EXPECT_EQ(form.saticilbl->text(),
              QString::fromStdString(expected->SaticiAdi() + " Telefonu: " + expected->SaticiTelefon() +
                                     " email: " + expected->SaticiMail()));
    EXPECT_FALSE(form.saticilbl->text().startsWith(QStringLiteral(" Telefonu")));
    EXPECT_EQ(form.musteritus->isVisibleTo(&form), c.musteritus);
    EXPECT_EQ(form.R1->isVisible(), c.musteritus);
    EXPECT_EQ(form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(form.skampanyali)), c.kampanyali);
    EXPECT_EQ(form.Sayfalar()->currentIndex(), 0);
    EXPECT_EQ(messages.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Users, MainWindowLoginTest,
                         ::testing::Values(TypeCase{"DEMO-BAYI3", "BAYI3", false, true},
                                           TypeCase{"DEMO-BAYI4", "BAYI4", false, false},
                                           TypeCase{"DEMO-TEMSILCI1", "TEMSILCI1", true, true}),
                         [](const auto& info) { return std::string(info.param.user); });

// When the server has ended the session, the next call asks for the password again in the login
// dialog and then goes through; the main window keeps its login record and the program runs on.
TEST_F(LoginTest, AnEndedSessionAsksForThePasswordAgain) {
    TForm1 form;
    OnModal<Tgirisform> login([&](Tgirisform* dialog) {
        Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
        dialog->Button1->click();
    });
    OnModal<Tacilisreklam> advertisement([](Tacilisreklam* window) { window->Button1xxx->click(); });
    form.FormCreate();
    ASSERT_TRUE(login.Done());
    ASSERT_TRUE(exits.Codes().empty());
    DrainJobs();
    ASSERT_FALSE(form.bagc.Session()->Get().empty());

    form.bagc.Session()->Set("sunucunun-bitirdigi-oturum");
    bool askedAgain = false;
    OnModal<Tgirisform> again([&](Tgirisform* dialog) {
        askedAgain = dialog->yenidenGiris;
        Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
        dialog->Button1->click();
    });
    form.bagc.Open();
    TServerMethods1Client client(&form.bagc);
    auto cargo = client.KargoVer();
    ASSERT_TRUE(cargo);
    EXPECT_GT(cargo->RowCount(), 0u);
    EXPECT_TRUE(again.Done());
    EXPECT_TRUE(askedAgain);
    EXPECT_NE(form.bagc.Session()->Get(), "sunucunun-bitirdigi-oturum");
    EXPECT_EQ(form.sbilgi.ADI(), "BAYI3");
    EXPECT_TRUE(exits.Codes().empty());
    EXPECT_EQ(messages.Count(), 0u);
}

// Where "Vazgeç" is pressed on the re-login dialog while the server is slow to answer.
enum class VazgecAni {
    GiristenHemenSonra,   // the login job has not called the server yet
    SunucuCevabiTutarken, // the call waits for the paused server
    CevapGelirken,        // the server answers as the dialog goes
};

void PrintTo(VazgecAni an, std::ostream* os) {
    *os << static_cast<int>(an);
}

class CancelledReloginTest : public LoginTest, public ::testing::WithParamInterface<VazgecAni> {
protected:
    void TearDown() override {
        server->Resume();
        LoginTest::TearDown();
    }
};

// The call that met the ended session fails, the login job's late answer touches nothing of the
// dialog that is gone (an AddressSanitizer build catches any such touch), and the program runs on
// with its login record.
TEST_P(CancelledReloginTest, CancelWhileTheLoginRunsDropsItsAnswerSafely) {
    TForm1 form;
    OnModal<Tgirisform> login([&](Tgirisform* dialog) {
        Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
        dialog->Button1->click();
    });
    OnModal<Tacilisreklam> advertisement([](Tacilisreklam* window) { window->Button1xxx->click(); });
    form.FormCreate();
    ASSERT_TRUE(login.Done());
    DrainJobs();

    form.bagc.Session()->Set("sunucunun-bitirdigi-oturum");
    OnModal<Tgirisform> again([&](Tgirisform* dialog) {
        Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
        server->Pause();
        dialog->Button1->click();
        if (GetParam() != VazgecAni::GiristenHemenSonra) {
            // The login job is on its way to the server once the button says "Giriş!".
            WaitUntil([&] { return dialog->Button1->text() == QStringLiteral("Giriş!"); });
            QTest::qWait(300);
        }
        if (GetParam() == VazgecAni::CevapGelirken) {
            server->Resume();
        }
        dialog->Button2->click();
    });
    form.bagc.Open();
    bool failed = false;
    try {
        TServerMethods1Client client(&form.bagc);
        client.KargoVer();
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(again.Done());
    EXPECT_TRUE(failed) << "a cancelled re-login lets the call fail";
    // The program runs on: the next call that meets the ended session (the page loads' too)
    // asks again, and goes through after the login.
    OnModal<Tgirisform> third([&](Tgirisform* dialog) {
        Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
        dialog->Button1->click();
    });
    server->Resume();
    DrainJobs();
    QCoreApplication::processEvents();
    EXPECT_TRUE(exits.Codes().empty());
    EXPECT_EQ(form.sbilgi.ADI(), "BAYI3");

    TServerMethods1Client client(&form.bagc);
    auto cargo = client.KargoVer();
    ASSERT_TRUE(cargo);
    EXPECT_GT(cargo->RowCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Points, CancelledReloginTest,
                         ::testing::Values(VazgecAni::GiristenHemenSonra, VazgecAni::SunucuCevabiTutarken,
                                           VazgecAni::CevapGelirken));

TEST_F(LoginTest, UnknownComputerGetsTheRequestFormThenTheProcessEnds) {
    UseServer(*server, "BILINMEYEN-PC");
    TForm1 form;
    auto dialog = Dialog(form);
    Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
    QString caption;
    OnModal<Tformistekyeni> requestForm([&](Tformistekyeni* window) {
        caption = window->windowTitle();
        window->Button1->click(); // "Kapat"
    });
    dialog->Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return !exits.Codes().empty(); }));
    EXPECT_EQ(caption, QStringLiteral("Zubra Group B2B İstek Formu"));
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/formmailgonder.aspx?carino=0&kullanici= &id=BILINMEYEN-PC")
            .arg(server->WebPort());
    EXPECT_EQ(shell.targets, QStringList{address});
    EXPECT_EQ(exits.Codes(), std::vector<int>{0});
    EXPECT_EQ(messages.Count(), 0u);
}

// The client's settings pointed at a port where nothing listens.
void PointAtNoServer() {
    ClientConfig config;
    config.serverPort = "1";
    config.computerId = "DEMO-BAYI3";
    SetCurrentConfig(config);
}

TEST_F(LoginTest, ServerDownShowsTheConnectionError) {
    PointAtNoServer();
    TForm1 form;
    auto dialog = Dialog(form);
    Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
    dialog->Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return dialog->Button1->isEnabled(); }));
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 12u) << "eleven failed attempts, then the login's own message";
    EXPECT_EQ(shown.back().request.text, QStringLiteral("Bağlantı Kurulamadı !"));
    EXPECT_EQ(shown.back().request.kind, mtHata);
    EXPECT_TRUE(exits.Codes().empty());
}

TEST_F(LoginTest, EnterWhileTheLoginRunsStartsNoSecondLogin) {
    PointAtNoServer();
    TForm1 form;
    auto dialog = Dialog(form);
    Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
    dialog->sifre->setFocus();
    for (int press = 0; press < 2; ++press) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog->sifre, &enter);
        EXPECT_FALSE(dialog->Button1->isEnabled()) << press;
    }
    ASSERT_TRUE(WaitUntil([&] { return dialog->Button1->isEnabled(); }));
    DrainJobs();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.Count(), 12u) << "one login: eleven failed attempts and its own message";
    EXPECT_TRUE(dialog->Button1->isEnabled());
}

// A server that expects client version 5 and serves a setup program on its web port.
class OutdatedClientTest : public LoginTest {
protected:
    static void SetUpTestSuite() {
        setupFolder = new QTemporaryDir;
        QFile setup(setupFolder->path() + QStringLiteral("/ZubraGroupSetup.exe"));
        setup.open(QIODevice::WriteOnly);
        setup.write(kSetup);
        setup.close();
        ServerProcess::Options options;
        options.seed = "demo";
        options.extraArguments = {"--expected-version", "5", "--setup-dir",
                                  setupFolder->path().toStdString()};
        server = new ServerProcess(options);
        server->Start();
    }
    static void TearDownTestSuite() {
        DemoServerSuite::TearDownTestSuite();
        delete setupFolder;
    }
    void SetUp() override {
        LoginTest::SetUp();
        ClientConfig config = CurrentConfig();
        config.downloadHost = "127.0.0.1:" + std::to_string(server->WebPort());
        SetCurrentConfig(config);
    }
    static constexpr const char* kSetup = "MZ setup program of the demo";
    static inline QTemporaryDir* setupFolder = nullptr;
};

TEST_F(OutdatedClientTest, UpdateWindowDownloadsSavesAndStartsTheSetup) {
    TForm1 form;
    auto dialog = Dialog(form);
    Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("yanlis"));
    QString message;
    // The setup is started from inside the update window, which is then the modal one.
    shell.onOpen = [&] {
        if (auto* window = qobject_cast<Tdosyaindir*>(QApplication::activeModalWidget())) {
            message = window->sLabel1->text();
        }
    };
    dialog->Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return !shell.targets.isEmpty(); }));
    EXPECT_TRUE(message.endsWith(QStringLiteral("Version: 5-4")));
    const QString saved =
        QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/ZubraGroupSetup.exe");
    EXPECT_EQ(shell.targets.first(), saved);
    EXPECT_EQ(shell.parameters_.first(), QStringLiteral("/silent"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(kSetup)) << "downloaded from the server's web port";
    ASSERT_FALSE(exits.Codes().empty());
    EXPECT_EQ(exits.Codes().front(), 0);
}

// Pictures of the login dialog and of the main window after the login, for the README. Runs
// only when ZUBRA_SCREENSHOTS names the folder to write them to (see README, "Screenshots").
TEST_F(LoginTest, Screenshots) {
    const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
    if (target.isEmpty()) {
        GTEST_SKIP() << "set ZUBRA_SCREENSHOTS to a folder to take the pictures";
    }
    ApplyVisualStyle(*qApp);
    TForm1 form;
    {
        auto dialog = Dialog(form);
        Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
        dialog->adi->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog->grab().save(target + QStringLiteral("/login.png")));
    }
    OnModal<Tgirisform> login([&](Tgirisform* dialog) {
        Type(*dialog, QStringLiteral("BAYI3"), QStringLiteral("1234"));
        dialog->Button1->click();
    });
    OnModal<Tacilisreklam> advertisement([](Tacilisreklam* window) { window->Button1xxx->click(); });
    form.FormCreate();
    form.setWindowState(Qt::WindowNoState);
    form.resize(1366, 768);
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
    DrainJobs();
    ASSERT_TRUE(form.grab().save(target + QStringLiteral("/main-window.png")));
    qApp->setStyleSheet(QString());
}

} // namespace
