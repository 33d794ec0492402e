#pragma once

#include <functional>

// Runs a user-interface handler and shows an error it did not catch in the application's
// general error display, so that no error leaves a handler through the event loop.
void RunGuarded(const std::function<void()>& handler);
