// Fuzz target: the server's reading of a call body against the method catalogue, as dispatch
// does before any handler runs. Input: a method name, a line break, the request body.
// A body that is not a valid call must be refused with ConvertError (answered 400); a call that
// was read must write out again and read back.
#include "fuzz/fuzzsupport.h"
#include "remote/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MethodAndBody input = SplitMethodAndBody(data, size);
    const MethodSpec* catalogued = FindMethod(input.method);
    if (catalogued == nullptr) {
        return 0;
    }
    std::vector<Value> inputs;
    try {
        inputs = DecodeCall(*catalogued, input.body);
    } catch (const ConvertError&) {
        return 0;
    }
    std::string again = EncodeCall(*catalogued, inputs);
    DecodeCall(*catalogued, again);
    return 0;
}
