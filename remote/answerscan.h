#pragma once

// One-pass reading of large answers: the text of an answer in the plain form that EncodeAnswer
// writes is scanned once, every cell going straight into its column, with no parse tree in
// between. The scanner takes only that plain form (known keys in the encoder's order, each
// cell of its column's own JSON kind, numbers and texts it can read exactly) and gives up on
// anything else, from malformed JSON to a cell that needs converting. The caller then reads the
// text through simdjson's parse tree, which has the conversions and the error texts. Whatever
// the scanner reads, the tree reader reads to the same values.

#include "remote/catalogue.h"
#include "remote/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether an answer of the method is worth scanning: it carries a table and no record or stream.
bool ScansAnswer(const MethodSpec& method);
// The out parameters and the result of {"result":[...]}; nothing when the scanner gives up.
std::optional<std::vector<Value>> ScanAnswer(const MethodSpec& method, const std::string& body);
// A table value on its own, {"table":...} or null; nothing when the scanner gives up.
std::optional<PacketPtr> ScanTable(const std::string& json);

// The date texts of the wire as day numbers: "YYYY-MM-DD", "HH:MM:SS" and
// "YYYY-MM-DDTHH:MM:SS". False for any other text or an impossible date or time.
bool ParseWireDate(std::string_view text, double& out);
bool ParseWireTime(std::string_view text, double& out);
bool ParseWireDateTime(std::string_view text, double& out);
