/*
 * Wraps the delivery of every event in a catch-all, so an exception from any handler reaches the
 * general error display.
 */
#include "client/clientapplication.h"

#include "client/messages.h"

#include <exception>

ClientApplication::ClientApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ClientApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowApplicationError(std::current_exception());
        return false;
    }
}
