#pragma once

// The program's one clock for pauses, replaceable so tests run without real sleeps.

#include <chrono>

class Clock {
public:
    virtual ~Clock() = default;
    // Waits for the given time on the calling thread.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The clock in use (the system clock unless one was installed).
Clock& CurrentClock();
// Installs a clock (not owned; nullptr restores the system clock). Returns the previous one.
Clock* SetClock(Clock* clock);

// Pauses the calling thread through the current clock.
void Pause(std::chrono::milliseconds duration);

// Installs a clock for the life of the object.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
    ~ScopedClock() { SetClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};
