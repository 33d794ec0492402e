#pragma once

// The JSON wire form of calls and answers (docs/protocol.md): scalars as JSON numbers, strings
// and Booleans; records as {"type","id","fields"} objects with "ref" for a repeated object and
// null for nil; tables as {"table":{"columns":[...],"rows":[[...]]}}; streams as
// {"stream":"<base64>"}. Encoding is hand-written for speed and field order; decoding uses
// simdjson. Both the client proxy and the server's dispatch use these functions.

#include "common/error.h"
#include "remote/catalogue.h"
#include "remote/value.h"

#include <string>
#include <string_view>
#include <vector>

// A JSON text that does not have the wire form the catalogue asks for: malformed JSON, a value
// of the wrong kind, an unknown object type, a malformed table.
ZUBRA_DECLARE_ERROR(WireFormatError, ConvertError);

// The body of a call: {"_parameters":[p0, p1, ...]} with the input parameters in declaration
// order. Throws WireFormatError when an input does not hold a value of its declared kind.
std::string EncodeCall(const MethodSpec& method, const std::vector<Value>& inputs);
// The input parameters of a call body, checked strictly against the catalogue: the count and
// every kind (a string is no Int32, 2.5 is no Int32, 2^31 is no Int32, an object must be of
// the declared type). Throws WireFormatError with a text naming the offending parameter.
std::vector<Value> DecodeCall(const MethodSpec& method, const std::string& body);

// The body of a successful answer: {"result":[out1, ..., result]}.
std::string EncodeAnswer(const MethodSpec& method, const std::vector<Value>& outsAndResult);
// The out parameters and the result of an answer body. Throws WireFormatError. Answers with
// tables in the plain form EncodeAnswer writes are scanned in one pass straight into their
// columns (remote/answerscan.h); every other answer, and every malformed one, is read through
// simdjson's parse tree, which names what is wrong.
std::vector<Value> DecodeAnswer(const MethodSpec& method, const std::string& body);
// The same reading through the parse tree alone: the fuzz target checks that both agree.
std::vector<Value> DecodeAnswerByTree(const MethodSpec& method, const std::string& body);

// {"error":"<text>"}
std::string EncodeError(std::string_view text);
// The text of an {"error":...} body; empty when the body has no such form.
std::string DecodeErrorText(const std::string& body);

// One value on its own, as it appears inside "_parameters" or "result". Objects are numbered
// from 1 within the value. `objectType`, when given, is the only record type accepted on decode.
std::string EncodeValue(ValueKind kind, const Value& value);
Value DecodeValue(ValueKind kind, const std::string& json, std::string_view objectType = {});

// Appends the JSON string literal of UTF-8 text (invalid UTF-8 sequences become U+FFFD).
void AppendJsonString(std::string& out, std::string_view text);
