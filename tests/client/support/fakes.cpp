/*
 * Each fake installs itself as the client's current message point, clock or exit point when
 * constructed and puts back the one it replaced when destroyed, so fakes nest and have to be
 * destroyed in reverse order of creation. Recordings sit behind a mutex, so background jobs can
 * record while the test reads, and readers get copies. EnsureApplication makes one application for
 * the whole run. WaitUntil and DrainJobs keep events flowing while they wait, so jobs blocked on
 * the user-interface thread can finish.
 */
#include "tests/client/support/fakes.h"

#include "client/await.h"
#include "client/clientapplication.h"
#include "client/uithread.h"

#include <QApplication>
#include <QThreadPool>

ScriptedMessagePoint::ScriptedMessagePoint() : previous_(SetMessagePoint(this)) {}

ScriptedMessagePoint::~ScriptedMessagePoint() {
    SetMessagePoint(previous_);
}

// onShow runs before the lock is taken, so the callback may call Messages or Count without
// deadlocking. A queued answer wins, then the focus, then the first button. For example, buttons
// {Yes, No} with focus No and an empty queue give No. With no buttons and no focus, the answer
// stays at the Cancel default.
MsgButton ScriptedMessagePoint::Show(const MessageRequest& request) {
    if (onShow) {
        onShow(request);
    }
    std::lock_guard lock(mutex_);
    ShownMessage shown;
    shown.request = request;
    shown.onUiThread = IsUiThread();
    if (!answers_.empty()) {
        shown.answer = answers_.front();
        answers_.pop_front();
    } else if (request.focus) {
        shown.answer = *request.focus;
    } else if (!request.buttons.empty()) {
        shown.answer = request.buttons.front();
    }
    messages_.push_back(shown);
    return shown.answer;
}

void ScriptedMessagePoint::Answer(MsgButton button) {
    std::lock_guard lock(mutex_);
    answers_.push_back(button);
}

std::vector<ShownMessage> ScriptedMessagePoint::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::size_t ScriptedMessagePoint::Count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
}

FakeClock::FakeClock() : previous_(SetClock(this)) {}

FakeClock::~FakeClock() {
    SetClock(previous_);
}

void FakeClock::Sleep(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    pauses_.push_back(duration);
}

std::vector<std::chrono::milliseconds> FakeClock::Pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

RecordingExitPoint::RecordingExitPoint(bool throwOnExit)
    : throwOnExit_(throwOnExit), previous_(SetExitPoint(this)) {}

RecordingExitPoint::~RecordingExitPoint() {
    SetExitPoint(previous_);
}

void RecordingExitPoint::Exit(int code) {
    {
        std::lock_guard lock(mutex_);
        codes_.push_back(code);
    }
    // The lock is released first, so the code stays recorded and no lock is held while the
    // exception unwinds.
    if (throwOnExit_) {
        throw ExitCalled(code);
    }
}

std::vector<int> RecordingExitPoint::Codes() const {
    std::lock_guard lock(mutex_);
    return codes_;
}

void EnsureApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Tests never reach the key store of the desktop they run on: without a bus of their own
    // (KeyStoreSession), the session bus is one that does not exist, as on a headless machine.
    if (!qEnvironmentVariableIsSet(kOwnSessionBus)) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zubra-tests-bus");
    }
    // Static, because the application keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "zubra-tests";
    static char* argv[] = {name, nullptr};
    new ClientApplication(argc, argv); // lives for the whole test run
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            // One more check at the deadline, so a change just before it still counts as success.
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        std::this_thread::yield();
    }
    return true;
}

void DrainJobs() {
    // Jobs may wait for the user-interface thread (messages), so keep delivering events while
    // waiting for the pool.
    WaitUntil([] { return JobPool().activeThreadCount() == 0; });
    // Once no thread is active, this only joins the pool; the posted completions are delivered
    // next.
    JobPool().waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
