#pragma once

// The standard road of a page load: the page's busy indicator is shown and its grid detached,
// a background job opens a clone of the main connection and fills the page's dataset through
// the page's server call, and the completion re-attaches the grid and reports a failed
// connection with the standard message.

#include <QString>

#include <functional>
#include <memory>

class DSConnection;
class QObject;
class QTabWidget;
class QWidget;

// A page caption with a counter, as a load leaves it: the count, "=" and the title
// ("25=Stok Listesi"); the page control draws the count as a mark.
QString SayacliBaslik(long long count, const QString& title);

// What a page load does to the page's controls; each step runs on the user-interface thread.
// Steps left empty are skipped.
struct PageControls {
    std::function<void()> showBusy;   // make the busy indicator visible
    std::function<void()> detachGrid; // disable the grid, detach it from its dataset, begin a batch update
    std::function<void()> attachGrid; // re-attach the dataset, end the batch update, enable the grid
    std::function<void()> hideBusy;   // hide the busy indicator
};

// How the work treats an error of the server call.
enum class CallErrors {
    // The work catches it and sets the failure flag: the page shows the standard connection
    // failure message.
    Caught,
    // The error ends the work; the general error display shows it after the completion.
    Uncaught,
};

// The record shared by the two steps of one page load.
struct PageLoadJob {
    bool hata = false; // the clone did not open (or, with CallErrors::Caught, the call failed)
};

// The page's server call, run on the worker with the opened clone: create the method client,
// suspend the dataset's notifications, call, load the packet, format it, resume the
// notifications (also when the call throws), update the page caption through RunOnUiThread.
using PageCall = std::function<void(DSConnection& clone)>;

// Starts the load of a page (user-interface thread). The connection is cloned here, before the
// job starts, so the worker never reads the main connection. The completion is dropped when the
// page object is destroyed before the work ends. Returns the job record.
std::shared_ptr<PageLoadJob> PageLoad(QObject* page, const DSConnection& mainConnection,
                                      const PageControls& controls, CallErrors errors, PageCall call);

// Calls `show` each time `page` becomes the current page of `pages` (a page loads its data when
// it is shown), for as long as `context` lives. Nothing happens when either is missing.
void OnPageShown(QTabWidget* pages, QWidget* page, QObject* context, std::function<void()> show);
