#pragma once

// A shell point for the tests: records what would have been opened with the desktop, and
// answers as a desktop that did (or, with accepts false, did not) open it.

#include "client/shell.h"

#include <QStringList>

#include <functional>
#include <vector>

class RecordingShellPoint : public ShellPoint {
public:
    RecordingShellPoint() : scope_(*this) {}
    bool Open(const QString& target, const QString& parameters, const ShellWindowOptions& window) override {
        targets.append(target);
        parameters_.append(parameters);
        windows.push_back(window);
        if (onOpen) {
            onOpen();
        }
        return accepts;
    }
    bool accepts = true;
    // Runs on every opening, while the opener still waits for the answer.
    std::function<void()> onOpen;
    QStringList targets;
    QStringList parameters_;
    std::vector<ShellWindowOptions> windows;

private:
    ScopedShellPoint scope_;
};
