#include "tests/catalogue/support/modal.h"

#include <QElapsedTimer>

void WhenModalWidget(const std::function<bool(QWidget*)>& action) {
    auto* timer = new QTimer(qApp);
    auto* age = new QElapsedTimer;
    age->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, age, action] {
        QWidget* modal = QApplication::activeModalWidget();
        // Give up after a minute so that a test that never opens the dialog cannot leak a timer.
        if ((modal != nullptr && action(modal)) || age->elapsed() > 60000) {
            timer->stop();
            timer->deleteLater();
            delete age;
        }
    });
    timer->start();
}
