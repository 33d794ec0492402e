/*
 * Runs a function on the thread owning the application object, blocks until it returns, and
 * carries its exception back to the calling thread.
 */
#include "client/uithread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>

bool IsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& step) {
    // Calling directly here matters, because a blocking queued call made from the receiver's own
    // thread would deadlock.
    if (IsUiThread()) {
        step();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&step, &error] {
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) {
        std::rethrow_exception(error);
    }
}
