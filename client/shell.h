#pragma once

// Handing files, web addresses and programs to the desktop, as the shell's "open" verb does:
// the distributor's web site, the request form, saved PDF documents, the downloaded setup
// program. Replaceable, so tests record what would have been opened instead of starting a
// browser or a program.

#include <QString>

class QWidget;

// How the opened window shows: maximised or normal, and which window of ours owns it, so that
// it comes in front of that window (on Windows the started program may take the foreground).
struct ShellWindowOptions {
    bool maximised = false;
    QWidget* owner = nullptr;
};

class ShellPoint {
public:
    virtual ~ShellPoint() = default;
    // Opens the target (a web address, a document or a program) with the desktop; a program
    // receives the parameters. Returns whether the desktop accepted it.
    virtual bool Open(const QString& target, const QString& parameters, const ShellWindowOptions& window) = 0;
};

// The shell point in use (the desktop unless one was installed).
ShellPoint& CurrentShellPoint();
// Installs a shell point (not owned; nullptr restores the desktop). Returns the previous one.
ShellPoint* SetShellPoint(ShellPoint* point);

// Opens a web address or file with the "open" verb in a normal window; parameters go to a
// program that is started this way.
bool ShellAc(const QString& target, const QString& parameters = QString(),
             const ShellWindowOptions& window = ShellWindowOptions());

// Installs a shell point for the life of the object.
class ScopedShellPoint {
public:
    explicit ScopedShellPoint(ShellPoint& point) : previous_(SetShellPoint(&point)) {}
    ~ScopedShellPoint() { SetShellPoint(previous_); }
    ScopedShellPoint(const ScopedShellPoint&) = delete;
    ScopedShellPoint& operator=(const ScopedShellPoint&) = delete;

private:
    ShellPoint* previous_;
};
