/*
 * Runs a job's work on a pool worker, then posts its completion to the application object's thread
 * with a queued call. An exception from the work travels as an exception_ptr and is shown there
 * after the completion.
 */
#include "client/await.h"

#include "client/messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>

TAwait::TAwait(std::function<void()> work) : FAsync(std::move(work)) {}

void TAwait::Await(std::function<void()> completion) {
    Await(nullptr, std::move(completion));
}

void TAwait::Await(QObject* context, std::function<void()> completion) {
    // A null QPointer means the context was destroyed. guarded tells that apart from having no
    // context at all, in which case the completion always runs.
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    JobPool().start([work = std::move(FAsync), completion = std::move(completion), guard, guarded] {
        std::exception_ptr error;
        try {
            if (work) {
                work();
            }
        } catch (...) {
            error = std::current_exception();
        }
        // Without an application object nothing is posted, and the completion and the work's error
        // are dropped.
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            app,
            [completion, guard, guarded, error] {
                if (!guarded || !guard.isNull()) {
                    try {
                        if (completion) {
                            completion();
                        }
                    } catch (...) {
                        ShowApplicationError(std::current_exception());
                    }
                }
                if (error) {
                    ShowApplicationError(error);
                }
            },
            Qt::QueuedConnection);
    });
    // Clearing the moved-from function means a second Await runs no work but still posts its
    // completion.
    FAsync = nullptr;
}

std::shared_ptr<IAwait> Async(std::function<void()> work) {
    return std::make_shared<TAwait>(std::move(work));
}

QThreadPool& JobPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        // Gives at least 16 workers, otherwise four per ideal thread: 8 gives 32. Idle workers end
        // after 30 s.
        created->setMaxThreadCount(std::max(16, QThread::idealThreadCount() * 4));
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *pool;
}
