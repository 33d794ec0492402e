/*
 * Holds the process-wide pause clock in an atomic pointer. A null pointer falls back to a static
 * clock that really sleeps the thread, so there is a working clock before anything is installed.
 */
#include "client/clock.h"

#include <atomic>
#include <thread>

namespace {

class SystemClock : public Clock {
public:
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

SystemClock systemClock;
std::atomic<Clock*> currentClock{nullptr};

} // namespace

Clock& CurrentClock() {
    Clock* clock = currentClock.load();
    return clock != nullptr ? *clock : systemClock;
}

Clock* SetClock(Clock* clock) {
    return currentClock.exchange(clock);
}

void Pause(std::chrono::milliseconds duration) {
    CurrentClock().Sleep(duration);
}
