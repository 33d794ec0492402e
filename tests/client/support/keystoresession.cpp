/*
 * Starts a private D-Bus session daemon and a keyring daemon serving the Secret Service on it,
 * both inside a temporary home, then switches this process's session bus to the private one. The
 * constructor stops at the first failing step and leaves a message in error_. ready_ is set only
 * once the service's name shows up on the bus. Daemons that started before a failure keep running
 * until the destructor stops them. Setting kOwnSessionBus keeps EnsureApplication from replacing
 * the private bus address.
 */
#include "tests/client/support/keystoresession.h"

#include "tests/client/support/fakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <unistd.h>

KeyStoreSession::KeyStoreSession() {
    if (!home_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    QDir(home_.path()).mkpath(QStringLiteral("data"));
    QDir(home_.path()).mkpath(QStringLiteral("run"));
    // The runtime folder must be usable by its owner only, as the base-directory rules require.
    QFile::setPermissions(home_.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Each daemon in a session of its own: whatever it signals at its end stays there.
    for (QProcess* process : {&bus_, &keyring_}) {
        process->setChildProcessModifier([] { setsid(); });
    }
    bus_.setProgram(QStringLiteral("dbus-daemon"));
    bus_.setArguments(
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    bus_.start();
    // --print-address=1 writes the address to standard output, so the wait for readable output is
    // the wait for the address.
    if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000)) {
        error_ = QStringLiteral("dbus-daemon did not start (package dbus)");
        return;
    }
    const QByteArray address = bus_.readLine().trimmed();
    if (address.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon printed no address");
        return;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    // The home and data folders point into the temporary folder, so the keyring daemon creates a
    // fresh keyring and never touches the user's own.
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path() + QStringLiteral("/run"));
    keyring_.setProcessEnvironment(env);
    keyring_.setProgram(QStringLiteral("gnome-keyring-daemon"));
    // --unlock reads the keyring's password from the standard input and creates the keyring.
    keyring_.setArguments(
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    keyring_.start();
    if (!keyring_.waitForStarted(5000)) {
        error_ = QStringLiteral("gnome-keyring-daemon did not start (package gnome-keyring)");
        return;
    }
    // No event loop runs here: the password is written out before the channel closes.
    keyring_.write("zubra-test");
    keyring_.waitForBytesWritten(5000);
    keyring_.closeWriteChannel();

    // From here on this process talks to the private bus only.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv(kOwnSessionBus, "1");

    // The daemon takes its name on the bus a moment after it started.
    QProcess names;
    QElapsedTimer waited;
    waited.start();
    // Polls for up to about ten seconds, with a pause of 50 ms between tries. Each listing of
    // names may take up to five seconds.
    while (waited.elapsed() < 10000) {
        names.setProcessEnvironment(env);
        names.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.ListNames")});
        names.waitForFinished(5000);
        if (names.readAllStandardOutput().contains("org.freedesktop.secrets")) {
            ready_ = true;
            return;
        }
        QThread::msleep(50);
    }
    // The keyring daemon's error output usually says why it never registered.
    error_ = QStringLiteral("the Secret Service did not appear on the bus: ") +
             QString::fromUtf8(keyring_.readAllStandardError());
}

KeyStoreSession::~KeyStoreSession() {
    // Stopped in reverse order of starting. Each process gets three seconds to end after terminate
    // before it is killed.
    for (QProcess* process : {&keyring_, &bus_}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
}
