#pragma once

// A shell point for the tests: records what would have been opened with the desktop.

#include "app/shell.h"

#include <QStringList>

class RecordingShellPoint : public ShellPoint {
public:
    RecordingShellPoint() : scope_(*this) {}
    bool Open(const QString& target, const QString& parameters) override {
        targets.append(target);
        parameters_.append(parameters);
        return true;
    }
    QStringList targets;
    QStringList parameters_;

private:
    ScopedShellPoint scope_;
};
