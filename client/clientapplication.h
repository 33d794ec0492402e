#pragma once

// The client's application object. An error that escapes an event handler (a button's click,
// a timer, a menu item) is shown by the application's general error display instead of ending
// the program; the handler's remaining work is skipped.

#include <QApplication>

class ClientApplication : public QApplication {
    Q_OBJECT

public:
    ClientApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
