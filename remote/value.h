#pragma once

#include "remote/datapacket.h"
#include "remote/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

// The bytes of a stream result (pictures, PDF documents).
struct StreamBytes {
    std::string bytes;
};

using ObjectPtr = std::shared_ptr<WireObject>;
using PacketPtr = std::shared_ptr<DataPacket>;

// One parameter, out parameter or result of a server method. monostate is "no value" (a nil
// object travels as an ObjectPtr that is null).
using Value = std::variant<std::monostate, std::int32_t, std::int64_t, double, bool, std::string, ObjectPtr,
                           PacketPtr, StreamBytes>;
