#pragma once

// Background jobs. A job is started on the user-interface thread with
//     Async(work)->Await(window, completion);
// The work runs on a worker of the job pool; the completion runs afterwards on the
// user-interface thread, unless the context object (normally the window that started the job)
// has been destroyed meanwhile. An error that the work did not catch is raised again on the
// user-interface thread after the completion and shown by the application's general error
// display. Works never touch widgets: they hand short steps to the user-interface thread with
// RunOnUiThread (uithread.h) or leave them to the completion. Several jobs may run at once;
// nothing orders their completions.

#include <functional>
#include <memory>

class QObject;
class QThreadPool;

class IAwait {
public:
    virtual ~IAwait() = default;
    // Starts the job and returns at once; the completion runs on the user-interface thread.
    virtual void Await(std::function<void()> completion) = 0;
    // As above; the completion is dropped when the context object is gone by then.
    virtual void Await(QObject* context, std::function<void()> completion) = 0;
};

// A job whose work is kept until Await starts it.
class TAwait : public IAwait {
public:
    explicit TAwait(std::function<void()> work);
    void Await(std::function<void()> completion) override;
    void Await(QObject* context, std::function<void()> completion) override;

private:
    std::function<void()> FAsync;
};

// A job for the work, to be started with Await.
std::shared_ptr<IAwait> Async(std::function<void()> work);

// The workers of the background jobs. Their number is generous, because works often wait for
// the user (a message shown through the user-interface thread) rather than for the processor.
QThreadPool& JobPool();
