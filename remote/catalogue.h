#pragma once

#include <span>
#include <string_view>
#include <vector>

// Kinds of values that server methods take and return.
enum class ValueKind {
    None,   // no result
    Int32,  // Integer
    Int64,  // 64-bit integer (stream sizes)
    Double, // amounts, rates, day numbers
    Bool,
    String,
    Object, // a record of records.h, named by objectType
    Packet, // a data packet (OleVariant)
    Reader, // rows and typed columns (travels like a packet)
    Stream, // bytes; the size comes in an out parameter
};

std::string_view ValueKindName(ValueKind kind);

struct ParamSpec {
    std::string_view name;
    ValueKind kind;
    bool out = false;
    std::string_view objectType = {}; // wire type for Object parameters
};

struct MethodSpec {
    std::string_view name;
    std::vector<ParamSpec> params; // in declaration order, inputs and out parameters
    ValueKind result = ValueKind::None;
    std::string_view resultType = {}; // wire type for an Object result

    size_t InputCount() const;
    size_t OutCount() const;
};

// Every method of TServerMethods1 that the client calls, shared by the client proxy and the
// server's dispatch so that the two cannot disagree.
std::span<const MethodSpec> AllMethods();
// nullptr for a name the catalogue does not hold (exact, case-sensitive).
const MethodSpec* FindMethod(std::string_view name);
