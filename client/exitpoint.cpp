#include "client/exitpoint.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Flushes the standard streams and ends the process without running destructors or exit
// handlers: windows stay as they are and nothing is saved.
class ProcessExitPoint : public ExitPoint {
public:
    void Exit(int code) override {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
};

ProcessExitPoint processExitPoint;
std::atomic<ExitPoint*> currentExitPoint{nullptr};

} // namespace

ExitPoint& CurrentExitPoint() {
    ExitPoint* point = currentExitPoint.load();
    return point != nullptr ? *point : processExitPoint;
}

ExitPoint* SetExitPoint(ExitPoint* point) {
    return currentExitPoint.exchange(point);
}

void EndProcess(int code) {
    CurrentExitPoint().Exit(code);
}
