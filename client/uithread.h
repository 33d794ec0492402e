#pragma once

// The synchronous hand-off to the user-interface thread.

#include <functional>

// True on the thread that runs the application's event loop (also when there is no
// application object yet).
bool IsUiThread();

// Runs the step on the user-interface thread and waits until it has finished; runs it directly
// when already there. An exception of the step is raised again in the caller.
void RunOnUiThread(const std::function<void()>& step);
