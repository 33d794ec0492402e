#pragma once

// Request and response types of the server's HTTP layer. The request body keeps spare capacity
// so that simdjson parses it in place.

#include "remote/paddedbody.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>
#include <string_view>

using HttpRequest = boost::beast::http::request<PaddedStringBody>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;
using HttpStatus = boost::beast::http::status;

// A response with a JSON body.
HttpResponse JsonResponse(HttpStatus status, std::string body);
// A response with the body {"error":"<text>"}.
HttpResponse ErrorResponse(HttpStatus status, std::string_view text);
// The path of a request target without its query.
std::string_view TargetPath(std::string_view target);

// The connection writes the caller's network address into this field of every request it hands
// on, replacing whatever the client sent; handlers read it with PeerAddress.
inline constexpr std::string_view kPeerAddressField = "X-Zubra-Peer";
void SetPeerAddress(HttpRequest& request, const std::string& address);
std::string PeerAddress(const HttpRequest& request);
