#include "client/shell.h"

#ifdef _WIN32
#include "platform/shell.h"

#include <QDir>
#include <QWidget>
#endif

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <atomic>

namespace {

class DesktopShellPoint : public ShellPoint {
public:
    bool Open(const QString& target, const QString& parameters, const ShellWindowOptions& window) override {
#ifdef _WIN32
        // The shell's "open" verb itself: a program gets the parameter string exactly as given.
        const QString file = QFileInfo::exists(target) ? QDir::toNativeSeparators(target) : target;
        void* owner =
            window.owner != nullptr ? reinterpret_cast<void*>(window.owner->window()->winId()) : nullptr;
        return ShellOpen(file.toStdString(), parameters.toStdString(),
                         window.maximised ? ShellWindow::Maximised : ShellWindow::Normal, owner);
#else
        // The desktop's launcher decides how a started program's window shows.
        Q_UNUSED(window);
        if (!parameters.isEmpty()) {
            // A program with parameters (the setup's "/silent") is started detached.
            return QProcess::startDetached(target, QProcess::splitCommand(parameters));
        }
        // A path of an existing file opens as a file; anything else is read as an address.
        const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                                   : QUrl::fromUserInput(target);
        return url.isValid() && QDesktopServices::openUrl(url);
#endif
    }
};

DesktopShellPoint desktopShellPoint;
std::atomic<ShellPoint*> currentShellPoint{nullptr};

} // namespace

ShellPoint& CurrentShellPoint() {
    ShellPoint* point = currentShellPoint.load();
    return point != nullptr ? *point : desktopShellPoint;
}

ShellPoint* SetShellPoint(ShellPoint* point) {
    return currentShellPoint.exchange(point);
}

bool ShellAc(const QString& target, const QString& parameters, const ShellWindowOptions& window) {
    return CurrentShellPoint().Open(target, parameters, window);
}
