#pragma once

#include "remote/catalogue.h"
#include "remote/connection.h"
#include "remote/value.h"

#include <string>
#include <string_view>
#include <vector>

// The HTTP transport of server calls: one HTTP/1.1 POST per call over the connection's open
// socket, kept alive between calls. Synchronous; the connection's CallTimeout bounds one whole
// call (sending and answer). It never opens a connection itself.

// Status and body of one HTTP answer.
struct HttpAnswer {
    int status = 0;
    std::string body;
    bool keepAlive = true;
};

// "/<DatasnapContext>rest/TServerMethods1/<method>", e.g. "/datasnap/rest/TServerMethods1/KargoVer".
std::string MethodTarget(const DSConnection& connection, std::string_view method);

// Posts a JSON body to the target and reads the whole answer.
// Throws CallError when the connection is not open; ConnectionError when the socket breaks or
// the call times out, and then the connection is closed. An answer that asks to close the
// connection closes it after reading.
HttpAnswer PostJson(DSConnection& connection, std::string_view target, std::string body);

// Runs one server method: sends the inputs, returns the out parameters then the result.
// Throws CallError with the server's text for an error answer, or when the answer cannot be
// read; ConnectionError as PostJson.
std::vector<Value> CallServerMethod(DSConnection& connection, const MethodSpec& method,
                                    const std::vector<Value>& inputs);
