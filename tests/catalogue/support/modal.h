#pragma once

// Drives modal dialogs from a test: the action runs once the next modal dialog of the type is
// shown (from inside its own event loop), so a test can fill it and close it.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

void WhenModalWidget(const std::function<bool(QWidget*)>& action);

template <class T> void WhenModal(std::function<void(T*)> action) {
    WhenModalWidget([action](QWidget* w) {
        auto* dialog = qobject_cast<T*>(w);
        if (dialog == nullptr || !dialog->isVisible()) {
            return false;
        }
        action(dialog);
        return true;
    });
}
