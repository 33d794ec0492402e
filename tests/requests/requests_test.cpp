/*
 * Tests the setup download window and the request form window against local fakes, along with the
 * text builders they use. DownloadTest starts a tiny HTTP server and points the download host at
 * it. It also redirects the user data location to a temporary folder, so each download is fetched
 * from the fake and saved inside that folder. The shell, exit and message points record what the
 * window hands on, and the tests read those records after the window hides itself. Failed answers
 * run as a parameterised suite.
 */
#include "client/config.h"
#include "requests/tdosyaindir.h"
#include "requests/tformistekyeni.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/shellfake.h"
#include "tests/client/support/tinyhttpserver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(GuncellemeMesajiTest, NamesBothVersions) {
    // In both calls the last number stays 4 while the first follows the argument, so 5 gives "5-4"
    // and 3 gives "3-4".
    EXPECT_EQ(GuncellemeMesaji(5), QStringLiteral("Zubra Group B2B Programının\r\nYeni versiyonu "
                                                  "indirilecektir\r\nLütfen Bekleyiniz...!\r\nVersion: 5-4"));
    EXPECT_TRUE(GuncellemeMesaji(3).endsWith(QStringLiteral("Version: 3-4")));
}

TEST(IndirmeBilgisiTest, PercentAndMegabytesWithTheLocaleSeparator) {
    // The total is 3460300 bytes (3.30 Mb) and read is 1574436 bytes. Divided by 1048576, that is
    // 1.50 Mb and 45.50 percent.
    const qint64 total = static_cast<qint64>(3.3 * 1024 * 1024);
    const qint64 read = static_cast<qint64>(total * 0.455);
    // The separator pair sets the decimal mark: with comma first the figures read 45,50 and 1,50,
    // and with dot first they read 100.00 and 3.30.
    EXPECT_EQ(IndirmeBilgisi(read, total, NumberSeparators{U',', U'.'}),
              QStringLiteral("Bilgi: %45,50  İndirilen: 1,50/3,30 Mb"));
    EXPECT_EQ(IndirmeBilgisi(total, total, NumberSeparators{U'.', U','}),
              QStringLiteral("Bilgi: %100.00  İndirilen: 3.30/3.30 Mb"));
}

TEST(IstekFormuAdresiTest, BuiltAsItIsWithoutEncoding) {
    // The id's space and the one-space user part reach the query as they are, with no percent
    // encoding.
    EXPECT_EQ(IstekFormuAdresi(QStringLiteral("http://www.ornek.com/"), QStringLiteral("AB 12")),
              QStringLiteral("http://www.ornek.com/formmailgonder.aspx?carino=0&kullanici= &id=AB 12"));
}

// Makes the application before the fixture's members, whose sockets need its event loop.
struct ApplicationFirst {
    ApplicationFirst() { EnsureApplication(); }
};

// Bases are built before members, so ApplicationFirst runs before the server and the temporary
// folder are made.
class DownloadTest : public ::testing::Test, private ApplicationFirst {
protected:
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(folder.isValid());
        // The saved setup and the old file written by a test live in the temporary folder and
        // vanish with it.
        qputenv("XDG_DATA_HOME", folder.path().toUtf8());
        ClientConfig config;
        config.downloadHost = server.Host().toStdString();
        SetCurrentConfig(config);
    }
    void TearDown() override {
        SetCurrentConfig(ClientConfig{});
        qunsetenv("XDG_DATA_HOME");
    }
    // Runs the window as the login does and returns once it has finished.
    void Run(Tdosyaindir& window) {
        window.show();
        // The window hides itself once its work ends. If WaitUntil fails, the window never
        // finished and the test stops here.
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }));
    }

    QTemporaryDir folder;
    TinyHttpServer server;
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    RecordingShellPoint shell;
};

TEST_F(DownloadTest, SavesTheSetupStartsItSilentlyAndEnds) {
    server.body = QByteArray(300000, 'x');
    const QString path = Tdosyaindir::KayitYolu();
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old setup");
    }
    auto window = Tdosyaindir::Yeni(nullptr, 5);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dosya İndir"));
    EXPECT_EQ(window->Adres(),
              QStringLiteral("http://") + server.Host() + QStringLiteral("/exe/ZubraGroupSetup.exe"));
    Run(*window);

    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray& head = server.requests.first();
    EXPECT_TRUE(head.startsWith("GET /exe/ZubraGroupSetup.exe HTTP/1.1"));
    EXPECT_TRUE(head.contains("Accept-Language: en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4"));
    EXPECT_TRUE(head.contains("User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
    EXPECT_TRUE(head.contains("Accept: text/html,application/xhtml+xml"));
    // Accept-Encoding comes from the network layer, which unpacks what it announces.
    const qsizetype encoding = head.indexOf("Accept-Encoding: ");
    ASSERT_GE(encoding, 0);
    // Only the text from the header name to its CRLF is searched, so "gzip, deflate" must sit on
    // the Accept-Encoding line itself.
    EXPECT_TRUE(head.mid(encoding, head.indexOf("\r\n", encoding) - encoding).contains("gzip, deflate"));

    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The content must equal the body alone, so the file written before the run is overwritten,
    // not appended to.
    EXPECT_EQ(saved.readAll(), server.body) << "the old file is replaced by the download";
    // The download is launched once, by its native path, with /silent. Exit code 0 is recorded
    // even after success.
    ASSERT_EQ(shell.targets.size(), 1);
    EXPECT_EQ(shell.targets.first(), QDir::toNativeSeparators(path));
    EXPECT_EQ(shell.parameters_.first(), QStringLiteral("/silent"));
    EXPECT_EQ(exits.Codes(), std::vector<int>{0});
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_EQ(window->ProgressBar1->value(), window->ProgressBar1->maximum());
    EXPECT_TRUE(window->bilgi->text().startsWith(QStringLiteral("Bilgi: %100")));

    // Activating the window again starts nothing new.
    window->FormActivate();
    EXPECT_EQ(server.requests.size(), 1);
}

// A server answer that must fail the download. Status, reason and body are served unchanged, and
// inMessage is a fragment the error box must contain.
struct FailedTransfer {
    const char* name;
    int status;
    QByteArray reason;
    QByteArray body;
    const char* inMessage;
};

// Shows the case by its name in test listings.
void PrintTo(const FailedTransfer& c, std::ostream* os) {
    *os << c.name;
}

class FailedDownloadTest : public DownloadTest, public ::testing::WithParamInterface<FailedTransfer> {};

TEST_P(FailedDownloadTest, ShowsTheErrorSavesNothingStartsNothingAndEnds) {
    const FailedTransfer& c = GetParam();
    server.status = c.status;
    server.reason = c.reason;
    server.body = c.body;
    auto window = Tdosyaindir::Yeni(nullptr, 3);
    Run(*window);

    // Each failure opens exactly one standard error box with the fixed heading. No file or launch
    // follows, and the process still ends with 0.
    ASSERT_EQ(messages.Count(), 1u);
    const MessageRequest box = messages.Messages().front().request;
    EXPECT_EQ(box.style, MessageStyle::StandardBox);
    EXPECT_EQ(box.kind, mtHata);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Hata Oluştu !\r\nHata: "))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.inMessage))) << box.text.toStdString();
    EXPECT_FALSE(QFile::exists(Tdosyaindir::KayitYolu()));
    EXPECT_TRUE(shell.targets.isEmpty());
    EXPECT_EQ(exits.Codes(), std::vector<int>{0});
}

// The lambda makes each case's name its test name, so names must stay letters, digits or
// underscores. EmptyBody shows that a 200 answer with no body still fails.
INSTANTIATE_TEST_SUITE_P(
    Transfers, FailedDownloadTest,
    ::testing::Values(FailedTransfer{"NotFound", 404, "Not Found", "<html>yok</html>", "HTTP 404 Not Found"},
                      FailedTransfer{"ServerError", 500, "Internal Server Error", "hata", "HTTP 500"},
                      FailedTransfer{"EmptyBody", 200, "OK", QByteArray(), "boş"}),
    [](const auto& info) { return std::string(info.param.name); });

// Port 1 refuses the connection, so the error comes from the network rather than from an HTTP
// status. The box and the exit code stay the same.
TEST_F(DownloadTest, NoConnectionShowsTheErrorAndEnds) {
    ClientConfig config;
    config.downloadHost = "127.0.0.1:1"; // nothing listens there
    SetCurrentConfig(config);
    auto window = Tdosyaindir::Yeni(nullptr, 5);
    Run(*window);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_TRUE(
        messages.Messages().front().request.text.startsWith(QStringLiteral("Hata Oluştu !\r\nHata: ")));
    EXPECT_TRUE(shell.targets.isEmpty());
    EXPECT_EQ(exits.Codes(), std::vector<int>{0});
}

// The first argument acts as the total length and the second as bytes read. A zero total leaves
// label and bar untouched, while 200 and 100 set the maximum to 200 and the value to 100.
TEST_F(DownloadTest, ProgressWithoutLengthChangesNothing) {
    auto window = Tdosyaindir::Yeni(nullptr, 5);
    window->bilgi->setText(QStringLiteral("önce"));
    window->NetHTTPClient1ReceiveData(0, 100);
    EXPECT_EQ(window->bilgi->text(), QStringLiteral("önce"));
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    window->NetHTTPClient1ReceiveData(200, 100);
    EXPECT_EQ(window->ProgressBar1->maximum(), 200);
    EXPECT_EQ(window->ProgressBar1->value(), 100);
}

TEST(RequestFormTest, OpensTheAddressInTheBrowserAndClosesWithKapat) {
    EnsureApplication();
    RecordingShellPoint shell;
    Tformistekyeni window;
    window.setWindowTitle(QStringLiteral("Zubra Group B2B İstek Formu"));
    const QString address = IstekFormuAdresi(QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("PC1"));
    // Ac hands the address to the shell point. The label then shows it, and Kapat closes the
    // dialog as accepted.
    window.Ac(address);
    window.show();
    EXPECT_EQ(shell.targets, QStringList{address});
    EXPECT_TRUE(window.sitem->text().contains(address));
    EXPECT_EQ(window.Button1->text(), QStringLiteral("Kapat"));
    window.Button1->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST(RequestFormTest, SaysSoWhenTheDesktopCannotOpenTheForm) {
    EnsureApplication();
    RecordingShellPoint shell;
    // When the shell refuses, the label says the form could not be opened rather than that it
    // opened. It still ends with the address.
    shell.accepts = false;
    Tformistekyeni window;
    const QString address = IstekFormuAdresi(QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("PC1"));
    window.Ac(address);
    window.show();
    EXPECT_EQ(shell.targets, QStringList{address});
    const QString text = window.sitem->text();
    EXPECT_TRUE(text.contains(QStringLiteral("açılamadı"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("tarayıcınızda açıldı"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(address)) << "the address stays there to be copied";
    EXPECT_EQ(window.size(), QSize(780, 555));
}

} // namespace
