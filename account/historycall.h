#pragma once

// How the account-history windows run a server call on a connection they were given: one
// attempt to open it (no retries), the call, the connection closed again on every path. A
// connection that does not open or a call that fails shows the error's own text as an error
// message and the action stops there.

#include <functional>

class DSConnection;

// Opens the connection (one attempt), runs the call, closes the connection. Returns false when
// the connection did not open or the call raised an error (its text was shown).
bool TekDenemeyleCagir(DSConnection& connection, const std::function<void()>& call);

// Runs the call on a connection that is already open; an error of the call is shown as an error
// message and answered with false. Errors that are not the program's own reach the caller.
bool HataGostererekCagir(const std::function<void()>& call);
