#pragma once

// The program's one way of ending itself at once with an exit code (a refused login, a
// confirmed close...): no window is closed and nothing else runs. Replaceable, so tests observe
// the exit instead of dying.

class ExitPoint {
public:
    virtual ~ExitPoint() = default;
    // Ends the process with the code. A test point may return (or throw) instead.
    virtual void Exit(int code) = 0;
};

// The exit point in use (the real one unless one was installed).
ExitPoint& CurrentExitPoint();
// Installs an exit point (not owned; nullptr restores the real one). Returns the previous one.
ExitPoint* SetExitPoint(ExitPoint* point);

// Ends the process at once with the code through the current exit point. Callers return right
// after it, since a test's exit point comes back.
void EndProcess(int code);

class ScopedExitPoint {
public:
    explicit ScopedExitPoint(ExitPoint& point) : previous_(SetExitPoint(&point)) {}
    ~ScopedExitPoint() { SetExitPoint(previous_); }
    ScopedExitPoint(const ScopedExitPoint&) = delete;
    ScopedExitPoint& operator=(const ScopedExitPoint&) = delete;

private:
    ExitPoint* previous_;
};
