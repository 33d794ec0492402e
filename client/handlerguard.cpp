/*
 * Catches any exception a handler throws and passes it on for display.
 */
#include "client/handlerguard.h"

#include "client/messages.h"

#include <exception>

void RunGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowApplicationError(std::current_exception());
    }
}
