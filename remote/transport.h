#pragma once

#include "remote/catalogue.h"
#include "remote/connection.h"
#include "remote/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The HTTP transport of server calls: one HTTP/1.1 POST per call over the connection's open
// socket, kept alive between calls. Synchronous; the connection's CallTimeout bounds one whole
// call (sending and answer). It never opens a connection itself.

#include <functional>

// Status and body of one HTTP answer.
struct HttpAnswer {
    int status = 0;
    std::string body;
    bool keepAlive = true;
};

// Asks the user to log in again when the server answers a call 401 (the session ended: idle
// too long, the user deactivated, the server's database renewed). Called on the thread of the
// call; answers true when a new session is there, and the call is then sent once more. The
// window sets it after the first login; without one a 401 is an error of the call like any
// other.
using ReloginHook = std::function<bool()>;
void SetReloginHook(ReloginHook hook);

// "/<DatasnapContext>rest/TServerMethods1/<method>", e.g. "/datasnap/rest/TServerMethods1/KargoVer".
std::string MethodTarget(const DSConnection& connection, std::string_view method);

// Posts a JSON body to the target and reads the whole answer. The call carries the
// connection's Authorization header; a session token in the answer (X-Zubra-Session) becomes the
// session of the connection and its clones.
// Throws CallError when the connection is not open; ConnectionError when the socket breaks or
// the call times out, and then the connection is closed. An answer that asks to close the
// connection closes it after reading.
HttpAnswer PostJson(DSConnection& connection, std::string_view target, std::string body);

// Ends the session the connection and its clones share: "POST /<DatasnapContext>rest/logout" on
// a connection of its own, then forgets the token here. Best effort and quick: when the server
// cannot be reached the token is forgotten all the same. Does nothing without a session.
void EndServerSession(const DSConnection& connection);

// The end of the card payment page's address for the account, its name and balance text as the
// address carries them: "&son=<expiry>&imza=<signature>", signed by the server for this
// connection's session. The page takes nothing without it. Throws CallError when the server
// refuses (no session, not the caller's account, not the account's balance now), ConnectionError
// as PostJson; the connection must be open.
std::string CardPaymentSignature(DSConnection& connection, std::int32_t carino, const std::string& firmasi,
                                 const std::string& bakiye);

// Runs one server method: sends the inputs, returns the out parameters then the result. An
// answer 401 asks for the login again through the re-login hook and, when that succeeds, sends
// the call once more.
// Throws CallError with the server's text for an error answer, or when the answer cannot be
// read; ConnectionError as PostJson.
std::vector<Value> CallServerMethod(DSConnection& connection, const MethodSpec& method,
                                    const std::vector<Value>& inputs);
