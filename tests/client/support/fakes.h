#pragma once

// Test stand-ins for the client's replaceable points: a message point that answers from a
// script and records every message, a clock that records pauses without sleeping, an exit
// point that records the code instead of ending the process. Also a QApplication for the
// tests and a wait on a condition that keeps the event loop running.

#include "client/clock.h"
#include "client/exitpoint.h"
#include "client/messages.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// One message as the scripted point saw it.
struct ShownMessage {
    MessageRequest request;
    bool onUiThread = false;
    MsgButton answer = MsgButton::Cancel;
};

// Answers messages in the order queued; when the queue is empty it answers the focused button,
// else the first button. Installed for its own lifetime.
class ScriptedMessagePoint : public MessagePoint {
public:
    ScriptedMessagePoint();
    ~ScriptedMessagePoint() override;
    ScriptedMessagePoint(const ScriptedMessagePoint&) = delete;
    ScriptedMessagePoint& operator=(const ScriptedMessagePoint&) = delete;

    MsgButton Show(const MessageRequest& request) override;

    void Answer(MsgButton button);
    std::vector<ShownMessage> Messages() const;
    std::size_t Count() const;
    // Runs on every Show before answering (on the user-interface thread).
    std::function<void(const MessageRequest&)> onShow;

private:
    mutable std::mutex mutex_;
    std::deque<MsgButton> answers_;
    std::vector<ShownMessage> messages_;
    MessagePoint* previous_;
};

// Records pauses; never sleeps.
class FakeClock : public Clock {
public:
    FakeClock();
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void Sleep(std::chrono::milliseconds duration) override;
    std::vector<std::chrono::milliseconds> Pauses() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::chrono::milliseconds> pauses_;
    Clock* previous_;
};

// Thrown by a RecordingExitPoint that was asked to throw, so the code after an exit never runs.
struct ExitCalled : std::runtime_error {
    explicit ExitCalled(int exitCode) : std::runtime_error("exit"), code(exitCode) {}
    int code;
};

// Records exit codes; returns, or throws ExitCalled when throwOnExit is set.
class RecordingExitPoint : public ExitPoint {
public:
    explicit RecordingExitPoint(bool throwOnExit = false);
    ~RecordingExitPoint() override;
    RecordingExitPoint(const RecordingExitPoint&) = delete;
    RecordingExitPoint& operator=(const RecordingExitPoint&) = delete;

    void Exit(int code) override;
    std::vector<int> Codes() const;

private:
    mutable std::mutex mutex_;
    std::vector<int> codes_;
    bool throwOnExit_;
    ExitPoint* previous_;
};

// Creates the tests' application object (a ClientApplication) on first use (offscreen when no platform is
// set). Unless kOwnSessionBus is set, it points the session bus nowhere, so no test touches the
// desktop's own key store.
void EnsureApplication();

// Set by a test that started a session bus of its own (KeyStoreSession) before the application.
inline constexpr const char* kOwnSessionBus = "ZUBRA_TEST_OWN_SESSION_BUS";

// Processes events until the condition holds or the deadline passes; returns the condition.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::milliseconds(20000));

// Waits for every background job to end and delivers their completions.
void DrainJobs();
