// Fuzz target: the client's reading of an answer ({"result":[...]} with records, data packets
// and streams, or {"error":...}) for a method of the catalogue. Input: a method name, a line
// break, the answer body. An answer that cannot be read must be refused with ConvertError (the
// call then fails with a message); a table that was read must be readable cell by cell.
#include "fuzz/fuzzsupport.h"
#include "remote/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MethodAndBody input = SplitMethodAndBody(data, size);
    DecodeErrorText(input.body);
    const MethodSpec* catalogued = FindMethod(input.method);
    if (catalogued == nullptr) {
        return 0;
    }
    std::vector<Value> values;
    try {
        values = DecodeAnswer(*catalogued, input.body);
    } catch (const ConvertError&) {
        return 0;
    }
    for (const Value& value : values) {
        if (const auto* packet = std::get_if<PacketPtr>(&value); packet != nullptr && *packet) {
            const DataPacket& table = **packet;
            for (std::size_t r = 0; r < table.RowCount(); ++r) {
                for (std::size_t c = 0; c < table.ColumnCount(); ++c) {
                    table.AsString(r, c);
                }
            }
        }
    }
    return 0;
}
