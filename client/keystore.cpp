/*
 * Maps the remembered-password calls onto QtKeychain read, write and delete jobs under one fixed
 * service and key. Each public function creates a job and hands it to Start, which configures and
 * runs it. When the job finishes, its error is converted to KeyStoreStatus and passed to the
 * caller's callback.
 */
#include "client/keystore.h"

#include <qt6keychain/keychain.h>

#include <QPointer>

namespace {

KeyStoreStatus StatusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return KeyStoreStatus::Ok;
    case QKeychain::EntryNotFound:
        return KeyStoreStatus::NotFound;
    default:
        // Every other library error counts as an unreachable store.
        return KeyStoreStatus::Unreachable;
    }
}

// Starts a job that deletes itself once it ended; `done` runs then, if the context (when one
// was given) still exists.
void Start(QKeychain::Job* job, QObject* context, std::function<void(QKeychain::Job&)> done) {
    // Never the library's "insecure fallback", which would keep the password in a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(QString::fromUtf8(kKeyStoreKey));
    // hadContext tells a null context apart from one deleted later, since both leave the QPointer
    // null.
    const bool hadContext = context != nullptr;
    QPointer<QObject> guard(context);
    // The job is the receiver, so the connection lives as long as the job, which deletes itself
    // after finishing.
    QObject::connect(job, &QKeychain::Job::finished, job, [hadContext, guard, done](QKeychain::Job* ended) {
        if (done && (!hadContext || guard)) {
            done(*ended);
        }
    });
    job->start();
}

} // namespace

void RememberedPasswordRead(QObject* context, std::function<void(const KeyStoreRead&)> done) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromUtf8(kKeyStoreService));
    Start(job, context, [done](QKeychain::Job& ended) {
        KeyStoreRead read;
        read.status = StatusOf(ended.error());
        if (read.status == KeyStoreStatus::Ok) {
            // The password is filled in only on success; otherwise it stays empty.
            read.password = static_cast<QKeychain::ReadPasswordJob&>(ended).textData();
        }
        if (done) {
            done(read);
        }
    });
}

void RememberedPasswordWrite(const QString& password, QObject* context,
                             std::function<void(KeyStoreStatus)> done) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromUtf8(kKeyStoreService));
    job->setTextData(password);
    Start(job, context, [done](QKeychain::Job& ended) {
        if (done) {
            done(StatusOf(ended.error()));
        }
    });
}

void RememberedPasswordForget(QObject* context, std::function<void(KeyStoreStatus)> done) {
    auto* job = new QKeychain::DeletePasswordJob(QString::fromUtf8(kKeyStoreService));
    Start(job, context, [done](QKeychain::Job& ended) {
        const KeyStoreStatus status = StatusOf(ended.error());
        if (done) {
            // An absent entry is reported as Ok, since either way no password is left.
            done(status == KeyStoreStatus::NotFound ? KeyStoreStatus::Ok : status);
        }
    });
}
