#include "client/keystore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace {

// How long a store may take to answer before it counts as unreachable: a store that must ask
// the user to unlock it answers once he did, a missing one at once.
constexpr int kAnswerBoundMs = 20000;

KeyStoreStatus StatusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return KeyStoreStatus::Ok;
    case QKeychain::EntryNotFound:
        return KeyStoreStatus::NotFound;
    default:
        return KeyStoreStatus::Unreachable;
    }
}

// Runs a job and waits for its end; the user's input waits meanwhile. The job is owned here:
// on a timeout it is left to delete itself whenever the store answers late.
KeyStoreStatus Run(QKeychain::Job* job) {
    // Never the library's "insecure fallback", which would keep the password in a plain file.
    job->setInsecureFallback(false);
    job->setKey(QString::fromUtf8(kKeyStoreKey));
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerBoundMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        job->setAutoDelete(true);
        return KeyStoreStatus::Unreachable;
    }
    const KeyStoreStatus status = StatusOf(job->error());
    job->deleteLater();
    return status;
}

} // namespace

KeyStoreRead RememberedPasswordRead() {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromUtf8(kKeyStoreService));
    job->setAutoDelete(false);
    KeyStoreRead read;
    read.status = Run(job);
    if (read.status == KeyStoreStatus::Ok) {
        read.password = job->textData();
    }
    return read;
}

KeyStoreStatus RememberedPasswordWrite(const QString& password) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromUtf8(kKeyStoreService));
    job->setAutoDelete(false);
    job->setTextData(password);
    return Run(job);
}

KeyStoreStatus RememberedPasswordForget() {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromUtf8(kKeyStoreService));
    job->setAutoDelete(false);
    const KeyStoreStatus status = Run(job);
    return status == KeyStoreStatus::NotFound ? KeyStoreStatus::Ok : status;
}
