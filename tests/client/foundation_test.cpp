/*
 * Tests the client's base services, with fakes standing in for message boxes and the clock.
 * ScriptedMessagePoint records each message request and can answer it, and FakeClock records the
 * pauses asked for. Connection tests point a DSConnection at loopback ports that refuse, accept or
 * hang up, then check BaglantiAc's retries and the messages with their Turkish texts. Other tests
 * cover building message boxes, captions and sounds, Turkish upper case, background jobs whose
 * completion runs on the UI thread, page loads on a cloned connection, configuration from options
 * and environment, number separators, the exit point and Qt's own translations. Fixture tests
 * first make sure the application exists and drain pending jobs afterwards.
 */
#include "client/await.h"
#include "client/baglantiac.h"
#include "client/buyukharf.h"
#include "client/config.h"
#include "client/messages.h"
#include "client/numberlocale.h"
#include "client/pageload.h"
#include "client/qtturkce.h"
#include "client/sistemsesi.h"
#include "client/uithread.h"
#include "common/error.h"
#include "remote/connection.h"
#include "remote/servermethods.h"
#include "tests/client/support/fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
    // DrainJobs waits out background work started by the test so that none of it carries on into
    // the next test.
    void TearDown() override { DrainJobs(); }
};

// A loopback port on which nothing listens: bound once, noted, closed again.
quint16 ClosedPort() {
    // Port 0 lets the system choose a free port. Once the server is closed, a connection there is
    // refused, which the refused-connection test relies on.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// DSConnection keeps the port as a string, so the number is converted.
void PointAt(DSConnection& connection, quint16 port) {
    connection.HostName = "127.0.0.1";
    connection.Port = std::to_string(port);
}

// Matches the standard connection-failure box: a Dialog of kind mtHata with kBaglantiHatasiMetni,
// with only an OK button, and OK focused.
bool IsStandardFailure(const ShownMessage& shown) {
    return shown.request.style == MessageStyle::Dialog && shown.request.kind == mtHata &&
           shown.request.text == QString::fromUtf8(kBaglantiHatasiMetni) &&
           shown.request.buttons == std::vector<MsgButton>{MsgButton::OK} &&
           shown.request.focus == MsgButton::OK;
}

} // namespace

// Every flag value makes eleven attempts. Each one is reported by a Plain message naming the port,
// and there are eleven 500 ms pauses. Only flag 1 adds the standard failure dialog at the end, for
// 12 messages in all.
TEST_F(FoundationTest, BaglantiAcMakesElevenAttemptsAgainstAClosedPort) {
    for (int flag : {0, 1, 2}) {
        SCOPED_TRACE(flag);
        ScriptedMessagePoint messages;
        FakeClock clock;
        DSConnection connection;
        PointAt(connection, ClosedPort());

        EXPECT_FALSE(BaglantiAc(connection, flag));
        EXPECT_FALSE(connection.Connected());

        const auto shown = messages.Messages();
        const std::size_t finals = flag == 1 ? 1 : 0;
        ASSERT_EQ(shown.size(), 11 + finals);
        for (std::size_t i = 0; i < 11; ++i) {
            EXPECT_EQ(shown[i].request.style, MessageStyle::Plain);
            EXPECT_FALSE(shown[i].request.centreOnOwner) << "per-attempt box sits at the default position";
            EXPECT_TRUE(shown[i].request.text.contains(QString::fromStdString(connection.Port)))
                << "the error's own text: " << shown[i].request.text.toStdString();
        }
        if (finals == 1) {
            EXPECT_TRUE(IsStandardFailure(shown.back()));
        }
        EXPECT_EQ(clock.Pauses(), std::vector<std::chrono::milliseconds>(11, 500ms));
    }
}

// Called on a worker thread, every message must still be shown on the UI thread. The test thread
// waits with WaitUntil while the worker runs and joins it only once done is set.
TEST_F(FoundationTest, BaglantiAcFromAWorkerShowsItsMessagesOnTheUiThread) {
    ScriptedMessagePoint messages;
    FakeClock clock;
    DSConnection connection;
    PointAt(connection, ClosedPort());

    std::atomic<bool> done{false};
    // opened starts as true, so it is false only when BaglantiAc really returned false.
    std::atomic<bool> opened{true};
    std::thread worker([&] {
        opened = BaglantiAc(connection, 1);
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();

    EXPECT_FALSE(opened);
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 12u);
    for (const auto& message : shown) {
        EXPECT_TRUE(message.onUiThread);
    }
    EXPECT_TRUE(IsStandardFailure(shown.back()));
    EXPECT_EQ(clock.Pauses().size(), 11u);
}

// An already open connection is closed and a new one made. The server sees a second connection,
// the first socket becomes unconnected, and success brings no messages and no pauses.
TEST_F(FoundationTest, BaglantiAcClosesAnOpenConnectionAndOpensAgain) {
    ScriptedMessagePoint messages;
    FakeClock clock;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    DSConnection connection;
    PointAt(connection, server.serverPort());

    connection.Open();
    ASSERT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); }));
    // Keeps the server side of the first connection so that its closing can be seen.
    QPointer<QTcpSocket> first = server.nextPendingConnection();

    ASSERT_TRUE(BaglantiAc(connection, 1));
    EXPECT_TRUE(connection.Connected());
    EXPECT_TRUE(WaitUntil([&] { return server.hasPendingConnections(); })) << "a new connection is made";
    EXPECT_TRUE(WaitUntil([&] { return first->state() == QAbstractSocket::UnconnectedState; }))
        << "the old one is closed";
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_TRUE(clock.Pauses().empty());
}

// The default picks a button by its value, not by its place in the list. Value 1 focuses No
// whichever order the buttons are given in. Value 3 picks Cancel from OK/Cancel but nothing from
// Yes/No. A value that names no button of the dialog leaves neither a focus nor a default button.
TEST_F(FoundationTest, MesajGosterRelabelsButtonsAndFocusesTheDefault) {
    struct Case {
        std::vector<MsgButton> buttons;
        int defaultButton;
        std::optional<MsgButton> focus;
    };
    const Case cases[] = {
        {{MsgButton::Yes, MsgButton::No}, 1, MsgButton::No},
        {{MsgButton::Yes, MsgButton::No}, 0, MsgButton::Yes},
        {{MsgButton::Yes, MsgButton::No}, 7, std::nullopt},
        {{MsgButton::Yes, MsgButton::No}, 3, std::nullopt}, // names no button of the dialog
        {{MsgButton::All, MsgButton::Close, MsgButton::OK}, 11, std::nullopt},
        {{MsgButton::OK, MsgButton::Cancel}, 3, MsgButton::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultButton);
        const MessageRequest request =
            MesajIstegi(QStringLiteral("Silinsin mi?"), mtSoru, c.buttons, c.defaultButton);
        EXPECT_EQ(request.focus, c.focus);
        // Each built button carries ButtonText of its value, and the focused button is also the
        // box's default.
        auto built = BuildMessageBox(request, nullptr);
        ASSERT_EQ(built->buttons.size(), c.buttons.size());
        for (const auto& [button, value] : built->buttons) {
            EXPECT_EQ(button->text(), ButtonText(value));
        }
        if (c.focus) {
            ASSERT_NE(built->focus, nullptr);
            EXPECT_EQ(built->ButtonOf(built->focus), *c.focus);
            EXPECT_EQ(built->box->defaultButton(), built->focus);
        } else {
            EXPECT_EQ(built->focus, nullptr);
            EXPECT_EQ(built->box->defaultButton(), nullptr);
        }
        EXPECT_EQ(built->box->text(), QStringLiteral("Silinsin mi?"));
        // Plain-text format shows characters that look like markup exactly as written.
        EXPECT_EQ(built->box->textFormat(), Qt::PlainText);
    }

    // Given No before Yes, the box still lists Evet then Hayır, so buttons follow a fixed order.
    // The default value 1 still focuses Hayır.
    const MessageRequest yesNo = MesajIstegi(QStringLiteral("?"), mtSoru, {MsgButton::No, MsgButton::Yes}, 1);
    auto built = BuildMessageBox(yesNo, nullptr);
    QStringList texts;
    for (const auto& entry : built->buttons) {
        texts << entry.first->text();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Evet"), QStringLiteral("Hayır")}));
    EXPECT_EQ(built->focus->text(), QStringLiteral("Hayır"));
}

// Each known kind maps to its caption and sound; the unknown kind 9 gets an empty caption and no
// sound. MesajGoster returns the scripted answer No, and every such box is a Dialog centred on its
// owner.
TEST_F(FoundationTest, MesajGosterCaptionsSoundsAndAnswers) {
    const std::map<int, std::pair<QString, SystemSound>> expected = {
        {mtUyari, {QStringLiteral("Uyarı"), SystemSound::Exclamation}},
        {mtHata, {QStringLiteral("Hata"), SystemSound::CriticalStop}},
        {mtBilgi, {QStringLiteral("Bilgi"), SystemSound::Asterisk}},
        {mtSoru, {QStringLiteral("Soru"), SystemSound::Question}},
        {9, {QString(), SystemSound::None}},
    };
    for (const auto& [kind, captionAndSound] : expected) {
        SCOPED_TRACE(kind);
        ScriptedMessagePoint messages;
        messages.Answer(MsgButton::No);
        EXPECT_EQ(MesajGoster(QStringLiteral("Metin"), kind, {MsgButton::Yes, MsgButton::No}, 0, 0),
                  MsgButton::No);
        ASSERT_EQ(messages.Count(), 1u);
        const MessageRequest request = messages.Messages()[0].request;
        EXPECT_EQ(request.caption, captionAndSound.first);
        EXPECT_EQ(request.sound, captionAndSound.second);
        EXPECT_EQ(request.style, MessageStyle::Dialog);
        EXPECT_TRUE(request.centreOnOwner);
    }
}

// Shows a real modal box. The zero-delay timer fires only once the box's event loop runs; it reads
// the font and closes the box without pressing a button, which MesajGoster reports as Cancel.
TEST_F(FoundationTest, ClosingTheRealBoxWithoutAButtonAnswersCancel) {
    // Static so that the capture-less lambda given to SetSoundFunction can reach it; it is cleared
    // because it outlives each run.
    static std::vector<SystemSound> sounds;
    sounds.clear();
    SoundFunction previous = SetSoundFunction([](SystemSound sound) { sounds.push_back(sound); });
    SetMessageFontPointSize(15);
    int fontSize = 0;
    QTimer::singleShot(0, qApp, [&fontSize] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        fontSize = box->font().pointSize();
        box->close();
    });
    EXPECT_EQ(MesajGoster(QStringLiteral("Kapat"), mtSoru, {MsgButton::Yes, MsgButton::No}, 0, 1),
              MsgButton::Cancel);
    EXPECT_EQ(fontSize, 15);
    EXPECT_EQ(sounds, std::vector<SystemSound>{SystemSound::Question});
    // The font size is reset to 0 and the earlier sound function reinstalled, so later tests are
    // not affected.
    SetMessageFontPointSize(0);
    SetSoundFunction(previous);
}

// Each message kind maps to a desktop sound name of its own, and SystemSound::None maps to none.
TEST(SistemSesiTest, EachMessageKindHasADesktopSoundOfItsOwn) {
    const std::pair<int, const char*> kinds[] = {{mtBilgi, "dialog-information"},
                                                 {mtUyari, "dialog-warning"},
                                                 {mtHata, "dialog-error"},
                                                 {mtSoru, "window-question"}};
    for (const auto& [kind, name] : kinds) {
        const MessageRequest request = MesajIstegi(QStringLiteral("x"), kind, {MsgButton::OK}, -1);
        ASSERT_NE(MasaustuSesAdi(request.sound), nullptr) << kind;
        EXPECT_STREQ(MasaustuSesAdi(request.sound), name) << kind;
    }
    EXPECT_EQ(MasaustuSesAdi(SystemSound::None), nullptr);
}

TEST(BuyukHarfTest, TurkishUpperCaseAndTheDottedCapitalI) {
    struct Case {
        QString typed;
        QString shown;
    };
    const Case cases[] = {{QStringLiteral("bayi3"), QStringLiteral("BAYİ3")},
                          {QStringLiteral("ışık"), QStringLiteral("IŞIK")},
                          {QStringLiteral("çğöşü"), QStringLiteral("ÇĞÖŞÜ")},
                          {QStringLiteral("BAYI3"), QStringLiteral("BAYI3")},
                          {QStringLiteral("ab1"), QStringLiteral("AB1")}};
    for (const Case& c : cases) {
        EXPECT_EQ(TurkceBuyukHarf(c.typed), c.shown) << c.typed.toStdString();
    }
    EXPECT_EQ(NoktaliIKatla(QStringLiteral("BAYİ3")), QStringLiteral("BAYI3"));
    EXPECT_EQ(NoktaliIKatla(QStringLiteral("ŞİFRE")), QStringLiteral("ŞIFRE"));
}

// The work runs off the UI thread and the completion on it. workThread is already set when the
// completion runs, so the completion comes after the work. Await returns before the completion has
// run.
TEST_F(FoundationTest, JobCompletionRunsOnTheUiThreadAfterTheWork) {
    const QThread* uiThread = QThread::currentThread();
    std::atomic<const QThread*> workThread{nullptr};
    const QThread* completionThread = nullptr;
    bool done = false;
    QObject context;
    Async([&] { workThread = QThread::currentThread(); })->Await(&context, [&] {
        completionThread = QThread::currentThread();
        done = workThread.load() != nullptr;
    });
    EXPECT_FALSE(done) << "Await returns at once";
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_NE(workThread.load(), uiThread);
    EXPECT_EQ(completionThread, uiThread);
}

// The work spins until release, so the context is deleted while the job is still running. The work
// still finishes, but the completion bound to the deleted context is never called.
TEST_F(FoundationTest, CompletionOfADestroyedContextIsDropped) {
    std::atomic<bool> release{false};
    std::atomic<bool> workEnded{false};
    bool completed = false;
    auto* context = new QObject;
    Async([&] {
        while (!release) {
            std::this_thread::yield();
        }
        workEnded = true;
    })->Await(context, [&] { completed = true; });
    delete context;
    release = true;
    DrainJobs();
    EXPECT_TRUE(workEnded);
    EXPECT_FALSE(completed);
}

// An exception escaping the work does not reach Await's caller. Once the completion has run, the
// exception's text is shown as an ErrorDisplay message on the UI thread. shownBeforeCompletion
// starts at 99, so only a completion that actually ran can set it to 0.
TEST_F(FoundationTest, UncaughtErrorOfTheWorkIsShownAfterTheCompletion) {
    ScriptedMessagePoint messages;
    std::size_t shownBeforeCompletion = 99;
    bool completed = false;
    QObject context;
    Async([] { throw CallError("StokAraGetir: sunucu hatası"); })->Await(&context, [&] {
        shownBeforeCompletion = messages.Count();
        completed = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return messages.Count() == 1; }));
    EXPECT_TRUE(completed);
    EXPECT_EQ(shownBeforeCompletion, 0u);
    const auto shown = messages.Messages()[0];
    EXPECT_EQ(shown.request.style, MessageStyle::ErrorDisplay);
    EXPECT_EQ(shown.request.text, QStringLiteral("StokAraGetir: sunucu hatası"));
    EXPECT_TRUE(shown.onUiThread);
}

// From a worker, RunOnUiThread blocks until the step has run on the UI thread and rethrows the
// step's exception in the worker. On the UI thread itself, the step runs at once.
TEST_F(FoundationTest, RunOnUiThreadFromAWorkerWaitsForTheStep) {
    const QThread* uiThread = QThread::currentThread();
    const QThread* stepThread = nullptr;
    std::atomic<bool> done{false};
    bool stepRanBeforeReturn = false;
    bool errorReachedWorker = false;
    std::thread worker([&] {
        bool ran = false;
        RunOnUiThread([&] {
            stepThread = QThread::currentThread();
            ran = true;
        });
        stepRanBeforeReturn = ran;
        try {
            RunOnUiThread([] { throw CallError("x"); });
        } catch (const CallError&) {
            errorReachedWorker = true;
        }
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(stepThread, uiThread);
    EXPECT_TRUE(stepRanBeforeReturn);
    EXPECT_TRUE(errorReachedWorker);

    bool direct = false;
    RunOnUiThread([&] { direct = true; });
    EXPECT_TRUE(direct) << "runs directly on the user-interface thread";
}

namespace {

// Records the control steps of a page load in order.
struct PageRecorder {
    std::vector<std::string> steps;
    // Each control appends its name, so a test can check the order in which PageLoad calls them.
    PageControls Controls() {
        PageControls controls;
        controls.showBusy = [this] { steps.push_back("busy"); };
        controls.detachGrid = [this] { steps.push_back("detach"); };
        controls.attachGrid = [this] { steps.push_back("attach"); };
        controls.hideBusy = [this] { steps.push_back("idle"); };
        return controls;
    }
};

} // namespace

// The main connection points at a closed port, and PageLoad works on a copy of it. Busy and detach
// happen before PageLoad returns. The failing attempts run in the background, followed by attach
// and idle, and only then the standard message. The callback never runs and job->hata is set.
TEST_F(FoundationTest, PageLoadWithUnreachableServerShowsTheStandardMessageAfterTheCompletion) {
    ScriptedMessagePoint messages;
    FakeClock clock;
    PageRecorder page;
    QObject pageObject;
    DSConnection main;
    PointAt(main, ClosedPort());
    std::atomic<bool> called{false};
    // Only the Dialog-style message is added as a step, so the eleven Plain attempt messages stay
    // out of the order check.
    messages.onShow = [&](const MessageRequest& request) {
        if (request.style == MessageStyle::Dialog) {
            page.steps.push_back("standard message");
        }
    };

    auto job = PageLoad(&pageObject, main, page.Controls(), CallErrors::Caught,
                        [&](DSConnection&) { called = true; });
    EXPECT_EQ(page.steps, (std::vector<std::string>{"busy", "detach"}));
    ASSERT_TRUE(WaitUntil([&] { return page.steps.size() == 5; }));
    EXPECT_EQ(page.steps, (std::vector<std::string>{"busy", "detach", "attach", "idle", "standard message"}));
    EXPECT_TRUE(job->hata);
    EXPECT_FALSE(called);
    EXPECT_EQ(messages.Count(), 12u) << "eleven attempt messages, then the standard one";
    EXPECT_FALSE(main.Connected()) << "the main connection is never used by the page";
}

// With a reachable server the callback gets an open clone and throws. Caught sets job->hata and
// shows the standard failure dialog. Uncaught leaves hata false and shows the error's own text as
// ErrorDisplay. Either way the steps end with idle.
TEST_F(FoundationTest, PageLoadCallErrorVariants) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    DSConnection main;
    PointAt(main, server.serverPort());

    for (CallErrors mode : {CallErrors::Caught, CallErrors::Uncaught}) {
        SCOPED_TRACE(mode == CallErrors::Caught ? "caught" : "uncaught");
        ScriptedMessagePoint messages;
        FakeClock clock;
        PageRecorder page;
        QObject pageObject;
        std::atomic<bool> cloneWasOpen{false};
        auto job = PageLoad(&pageObject, main, page.Controls(), mode, [&](DSConnection& clone) {
            cloneWasOpen = clone.Connected();
            throw CallError("SepetGetir: tablo yok");
        });
        // Four steps are expected: busy, detach, attach, idle.
        ASSERT_TRUE(WaitUntil([&] { return page.steps.size() == 4 && messages.Count() == 1; }));
        // Draining first ensures the job has ended before its state and messages are read.
        DrainJobs();
        EXPECT_TRUE(cloneWasOpen);
        const auto shown = messages.Messages();
        ASSERT_EQ(shown.size(), 1u);
        if (mode == CallErrors::Caught) {
            EXPECT_TRUE(job->hata);
            EXPECT_TRUE(IsStandardFailure(shown[0]));
        } else {
            EXPECT_FALSE(job->hata);
            EXPECT_EQ(shown[0].request.style, MessageStyle::ErrorDisplay);
            EXPECT_EQ(shown[0].request.text, QStringLiteral("SepetGetir: tablo yok"));
        }
        EXPECT_EQ(page.steps.back(), "idle");
    }
}

// Two loads start back to back. Each detach is matched by an attach, so the counter is back at 0
// after both completions, leaving the grid attached.
TEST_F(FoundationTest, TwoQuickLoadsBothCompleteAndLeaveTheGridAttached) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ScriptedMessagePoint messages;
    DSConnection main;
    PointAt(main, server.serverPort());
    int detached = 0;
    int completions = 0;
    PageControls controls;
    controls.detachGrid = [&] { ++detached; };
    controls.attachGrid = [&] {
        --detached;
        ++completions;
    };
    QObject pageObject;
    std::atomic<int> calls{0};
    PageLoad(&pageObject, main, controls, CallErrors::Uncaught, [&](DSConnection&) { ++calls; });
    PageLoad(&pageObject, main, controls, CallErrors::Uncaught, [&](DSConnection&) { ++calls; });
    ASSERT_TRUE(WaitUntil([&] { return completions == 2; }));
    EXPECT_EQ(detached, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(messages.Count(), 0u);
}

// An exception thrown from a timer slot is shown as ErrorDisplay with its text, and the event loop
// keeps running, since the second timer still fires.
TEST_F(FoundationTest, ErrorOfAnEventHandlerReachesTheGeneralErrorDisplay) {
    ScriptedMessagePoint messages;
    bool after = false;
    QObject receiver;
    QTimer::singleShot(0, &receiver, [] { throw CallError("SepetSil: kayıt yok"); });
    QTimer::singleShot(1, &receiver, [&after] { after = true; });
    ASSERT_TRUE(WaitUntil([&] { return after; })) << "the program goes on";
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].request.style, MessageStyle::ErrorDisplay);
    EXPECT_EQ(messages.Messages()[0].request.text, QStringLiteral("SepetSil: kayıt yok"));
}

// The title is the count, an equals sign, then the title, also for a count of 0.
TEST(SayacliBaslik, CountEqualsTitle) {
    EXPECT_EQ(SayacliBaslik(25, QStringLiteral("Stok Listesi")), QStringLiteral("25=Stok Listesi"));
    EXPECT_EQ(SayacliBaslik(0, QStringLiteral("Stok Listesi")), QStringLiteral("0=Stok Listesi"));
}

// Options win over the environment, and the environment wins over the defaults. Both the "--port
// 2222" and "--port=2222" forms are accepted, and a web address without a trailing slash gets one,
// as the environment case shows.
TEST(ConfigTest, DefaultsEnvironmentAndOptions) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Env environment;
        std::vector<std::string> arguments;
        ClientConfig expected;
    };
    // Builds an expected configuration; the protocol defaults to http.
    auto make = [](std::string host, std::string port, std::string web, std::string download, std::string id,
                   std::string protocol = "http") {
        ClientConfig config;
        config.serverHost = std::move(host);
        config.serverPort = std::move(port);
        config.serverProtocol = std::move(protocol);
        config.webAddress = std::move(web);
        config.downloadHost = std::move(download);
        config.computerId = std::move(id);
        return config;
    };
    // In the last case, every bad or unknown input leaves the defaults in place: a non-numeric
    // port in the environment, --port 70000, --protocol ftp, the -platform pair and a --host with
    // no value.
    const Case cases[] = {
        {"defaults",
         {},
         {},
         make("127.0.0.1", "9090", "https://www.zubragroup.com.tr/", "127.0.0.1:8080", "")},
        {"environment",
         {{"ZUBRA_SERVER_HOST", "b2b.ornek.com"},
          {"ZUBRA_SERVER_PORT", "9191"},
          {"ZUBRA_WEB_ADDRESS", "https://www.ornek.com"},
          {"ZUBRA_DOWNLOAD_HOST", "indir.ornek.com"},
          {"ZUBRA_COMPUTER_ID", "PC-7"},
          {"ZUBRA_SERVER_PROTOCOL", "https"}},
         {},
         make("b2b.ornek.com", "9191", "https://www.ornek.com/", "indir.ornek.com", "PC-7", "https")},
        {"options win over environment",
         {{"ZUBRA_SERVER_HOST", "env-host"},
          {"ZUBRA_SERVER_PORT", "1111"},
          {"ZUBRA_COMPUTER_ID", "ENV"},
          {"ZUBRA_SERVER_PROTOCOL", "http"}},
         {"--host", "opt-host", "--port=2222", "--web", "http://w/", "--download-host", "d:1", "--identity",
          "OPT", "--protocol=https"},
         make("opt-host", "2222", "http://w/", "d:1", "OPT", "https")},
        {"unknown options and bad values are ignored",
         {{"ZUBRA_SERVER_PORT", "port"}},
         {"--verbose", "--port", "70000", "--protocol", "ftp", "-platform", "offscreen", "--host"},
         make("127.0.0.1", "9090", "https://www.zubragroup.com.tr/", "127.0.0.1:8080", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment comes in through a lookup function, so each case supplies it from its
        // own map instead of the process environment.
        const ClientConfig config =
            ParseClientConfig(c.arguments, [&](const char* name) -> std::optional<std::string> {
                auto it = c.environment.find(name);
                return it == c.environment.end() ? std::nullopt : std::optional<std::string>(it->second);
            });
        EXPECT_EQ(config.serverHost, c.expected.serverHost);
        EXPECT_EQ(config.serverPort, c.expected.serverPort);
        EXPECT_EQ(config.webAddress, c.expected.webAddress);
        EXPECT_EQ(config.downloadHost, c.expected.downloadHost);
        EXPECT_EQ(config.computerId, c.expected.computerId);
        EXPECT_EQ(config.serverProtocol, c.expected.serverProtocol);
    }
    // These two problems, an unknown option and a non-numeric port, leave two notes.
    const ClientConfig noisy =
        ParseClientConfig({"--verbose", "--port", "x"}, [](const char*) { return std::nullopt; });
    EXPECT_EQ(noisy.notes.size(), 2u);
}

TEST(NumberLocaleTest, SeparatorsFollowTheLocale) {
    const NumberSeparators turkish = SeparatorsOf(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(turkish.decimal, U',');
    EXPECT_EQ(turkish.thousands, U'.');
    const NumberSeparators english = SeparatorsOf(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(english.decimal, U'.');
    EXPECT_EQ(english.thousands, U',');
}

// EndProcess goes through the installed exit point. A recording point keeps the codes in order.
// One built with true throws ExitCalled carrying the code. Once both are gone, the process really
// exits with the given code.
TEST(ExitPointTest, EndProcessGoesThroughTheInstalledPoint) {
    {
        RecordingExitPoint exits;
        EndProcess(0);
        EndProcess(3);
        EXPECT_EQ(exits.Codes(), (std::vector<int>{0, 3}));
    }
    {
        RecordingExitPoint exits(true);
        try {
            EndProcess(7);
            ADD_FAILURE() << "a throwing exit point does not come back";
        } catch (const ExitCalled& exit) {
            EXPECT_EQ(exit.code, 7);
        }
    }
    // The threadsafe style re-runs the test binary for the death-test child instead of forking the
    // current process as it stands.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndProcess(5), ::testing::ExitedWithCode(5), "");
}

namespace {

// A loopback server that takes one connection, reads what comes and closes it without an
// answer, on a thread of its own (the client's call blocks the test's thread).
class ClosingServer {
public:
    // Binding loopback to port 0 lets the system choose a port, and getsockname reads it back.
    ClosingServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 1);
        // Accepts one client, reads once and closes without writing, so the client sees the
        // connection closed in the middle of its call.
        thread_ = std::thread([this] {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client >= 0) {
                char buffer[4096];
                (void)::recv(client, buffer, sizeof buffer, 0);
                ::close(client);
            }
        });
    }
    // Shutting the listening socket down wakes an accept still waiting if no client came, so join
    // does not hang.
    ~ClosingServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

// A lost server meets every page load at once: while its message is open, the same message
// from the other loads opens no second box (they go on as if it was answered); another text
// still shows, and once the box is closed the message shows again.
TEST_F(FoundationTest, SameMessageIsNotShownAgainWhileItIsOpen) {
    ScriptedMessagePoint messages;
    std::atomic<int> done{0};
    // inside keeps the nested MesajGoster, and any repeat, from re-entering this handler.
    bool inside = false;
    messages.onShow = [&](const MessageRequest& request) {
        // Acts only on the first connection-error box. onShow runs before that message is
        // recorded, so the other text shown inside comes first in Messages.
        if (inside || request.text != QString::fromUtf8(kBaglantiHatasiMetni)) {
            return;
        }
        inside = true;
        for (int i = 0; i < 3; ++i) {
            // Three background calls are made while the box is open. Each must end without opening
            // a box of its own, so all three completions arrive while this handler waits.
            Async([] { BaglantiHatasiGoster(); })->Await([&done] { ++done; });
        }
        EXPECT_TRUE(WaitUntil([&] { return done == 3; }));
        MesajGoster(QStringLiteral("Başka bir mesaj"), mtBilgi, {MsgButton::OK});
        inside = false;
    };
    BaglantiHatasiGoster();
    ASSERT_EQ(messages.Count(), 2u) << "one box of the lost server, and the other text";
    EXPECT_EQ(messages.Messages()[0].request.text, QStringLiteral("Başka bir mesaj"));
    EXPECT_EQ(messages.Messages()[1].request.text, QString::fromUtf8(kBaglantiHatasiMetni));
    // The first box has returned, so it is closed, and a new call shows the message again as the
    // third one.
    messages.onShow = nullptr;
    BaglantiHatasiGoster();
    EXPECT_EQ(messages.Count(), 3u) << "closed, it shows again";
}

} // namespace

// The connection errors are told in the program's words, not in the system's English.
TEST_F(FoundationTest, ConnectionErrorsAreToldInTurkish) {
    // Each failure kind has its own Turkish text with the endpoint. The English system text given
    // to ConnectionError never appears.
    const struct {
        ConnectionFailure failure;
        const char* text;
    } cases[] = {
        {ConnectionFailure::Refused, "Sunucuya bağlanılamadı (sunucu:9090): bağlantı reddedildi."},
        {ConnectionFailure::TimedOut, "Sunucuya bağlanılamadı (sunucu:9090): zaman aşımı."},
        {ConnectionFailure::NotFound, "Sunucu adresi bulunamadı (sunucu:9090)."},
        {ConnectionFailure::Unreachable, "Sunucuya ulaşılamıyor (sunucu:9090)."},
        {ConnectionFailure::Tls, "Sunucuyla güvenli bağlantı kurulamadı (sunucu:9090)."},
        {ConnectionFailure::Closed, "Sunucu bağlantıyı kapattı (sunucu:9090)."},
        {ConnectionFailure::NoAnswer, "Sunucu zamanında yanıt vermedi (sunucu:9090)."},
        {ConnectionFailure::Other, "Sunucuyla bağlantı kurulamadı (sunucu:9090)."},
    };
    for (const auto& c : cases) {
        const ConnectionError error("sunucu:9090: Connection refused", c.failure, "sunucu:9090");
        EXPECT_EQ(HataMetni(error).toStdString(), c.text);
    }
    // A fault of the program itself shows no English either; the server's own texts stay.
    EXPECT_EQ(HataMetni(std::out_of_range("vector::_M_range_check")),
              QStringLiteral("Beklenmeyen bir hata oluştu."));
    EXPECT_EQ(HataMetni(CallError("SepetSil: kayıt yok")), QStringLiteral("SepetSil: kayıt yok"));
}

// A refused connection is reported in the first attempt message, with host and port.
TEST_F(FoundationTest, BaglantiAcTellsARefusedConnectionInTurkish) {
    ScriptedMessagePoint messages;
    FakeClock clock;
    DSConnection connection;
    const quint16 port = ClosedPort();
    PointAt(connection, port);
    EXPECT_FALSE(BaglantiAc(connection, 0));
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown.front().request.text,
              QStringLiteral("Sunucuya bağlanılamadı (127.0.0.1:%1): bağlantı reddedildi.").arg(port));
}

// The server accepts and closes without answering, so the call throws ConnectionError. Passed to
// ShowApplicationError, it appears as one ErrorDisplay message with the closed-connection text.
TEST_F(FoundationTest, AServerThatClosesTheConnectionIsToldInTurkish) {
    ScriptedMessagePoint messages;
    ClosingServer server;
    DSConnection connection;
    PointAt(connection, server.Port());
    connection.Open();
    try {
        TServerMethods1Client(&connection).KargoVer();
        ADD_FAILURE() << "the call did not fail";
    } catch (const ConnectionError&) {
        ShowApplicationError(std::current_exception());
    }
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].request.style, MessageStyle::ErrorDisplay);
    EXPECT_EQ(messages.Messages()[0].request.text,
              QStringLiteral("Sunucu bağlantıyı kapattı (127.0.0.1:%1).").arg(server.Port()));
}

// Qt's own dialogs speak Turkish: the save dialog, the standard buttons.
TEST_F(FoundationTest, QtsOwnTextsAreTurkish) {
    // QtTurkceYukle loads Qt's Turkish translation into the application; if it fails, the message
    // lists the folders that were searched.
    ASSERT_TRUE(QtTurkceYukle(*QCoreApplication::instance()))
        << "qtbase_tr.qm not found in " << QtCeviriKlasorleri().join(u' ').toStdString();
    const struct {
        const char* context;
        const char* english;
        const char* turkish;
    } texts[] = {{"QFileDialog", "Save As", "Farklı Kaydet"},
                 {"QFileDialog", "Look in:", "Arama konumu:"},
                 {"QPlatformTheme", "Cancel", "İptal"},
                 {"QPlatformTheme", "Save", "Kaydet"}};
    // Texts are looked up by context and source text, the same way Qt's own dialogs look them up.
    for (const auto& t : texts) {
        EXPECT_EQ(QCoreApplication::translate(t.context, t.english).toStdString(), t.turkish) << t.english;
    }
}
