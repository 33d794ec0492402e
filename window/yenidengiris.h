#pragma once

// Asking for the password again while the program runs: when the server answers a call 401
// (the session ended), the login dialog opens once more, and the call is sent again after a
// successful login instead of failing, together with every later call.

class DSConnection;
class QWidget;

// Sets the connection layer's re-login hook: the login dialog, owned by `owner`, on the main
// connection `bagc`, shown on the user-interface thread whatever thread the call runs on. The
// main window's own login record keeps its account (a sales representative's chosen account
// stays chosen). Calls that get 401 while the dialog is open wait for it.
void YenidenGirisKur(QWidget* owner, DSConnection* bagc);
// Removes the hook (the owner is going).
void YenidenGirisKaldir();
