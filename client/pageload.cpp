/*
 * Runs a page load in two halves that share a PageLoadJob record. On the user-interface thread it
 * runs the page's show-busy and detach steps and clones the main connection; a background job then
 * opens the clone, runs the page's call and closes the clone. The completion, bound to the page,
 * re-attaches the grid, hides the indicator and shows the connection failure message when the
 * job's flag is set. The file also builds counter captions and ties a callback to a tab becoming
 * current.
 */
#include "client/pageload.h"

#include "client/await.h"
#include "client/baglantiac.h"
#include "client/messages.h"
#include "remote/connection.h"

#include <QPointer>
#include <QTabWidget>

namespace {

// Empty steps of PageControls are skipped, so a page can leave any of them out.
void Run(const std::function<void()>& step) {
    if (step) {
        step();
    }
}

} // namespace

std::shared_ptr<PageLoadJob> PageLoad(QObject* page, const DSConnection& mainConnection,
                                      const PageControls& controls, CallErrors errors, PageCall call) {
    auto job = std::make_shared<PageLoadJob>();
    Run(controls.showBusy);
    Run(controls.detachGrid);

    std::shared_ptr<DSConnection> clone = mainConnection.CloneConnection();
    Async([job, clone, errors, call = std::move(call)]() mutable {
        // When the clone does not open, the job sets the flag and returns without running the
        // call.
        if (!BaglantiAc(*clone, 0)) {
            clone.reset();
            job->hata = true;
            return;
        }
        // With Caught, any exception, including non-standard ones, becomes the failure flag; with
        // Uncaught it leaves the job and skips Close.
        if (errors == CallErrors::Caught) {
            try {
                if (call) {
                    call(*clone);
                }
            } catch (...) {
                job->hata = true;
            }
        } else if (call) {
            call(*clone); // an error ends the work here and reaches the general error display
        }
        clone->Close();
        clone.reset();
    })->Await(page, [job, controls] {
        Run(controls.attachGrid);
        Run(controls.hideBusy);
        if (job->hata) {
            BaglantiHatasiGoster();
        }
    });
    return job;
}

QString SayacliBaslik(long long count, const QString& title) {
    return QString::number(count) + u'=' + title;
}

void OnPageShown(QTabWidget* pages, QWidget* page, QObject* context, std::function<void()> show) {
    if (pages == nullptr || page == nullptr) {
        return;
    }
    // The QPointer turns null when the page is destroyed, so a later tab change calls nothing; Qt
    // ends the connection when context is destroyed.
    QObject::connect(pages, &QTabWidget::currentChanged, context,
                     [pages, target = QPointer<QWidget>(page), show = std::move(show)](int index) {
                         if (target && pages->widget(index) == target) {
                             show();
                         }
                     });
}
