// Fuzz target: the client's reading of an answer ({"result":[...]} with records, data packets
// and streams, or {"error":...}) for a method of the catalogue. Input: a method name, a line
// break, the answer body. An answer that cannot be read must be refused with ConvertError (the
// call then fails with a message); a table that was read must be readable cell by cell. Answers
// with tables are first scanned in one pass: whatever the scan reads must be what the reading
// through the parse tree gives, and what one refuses the other refuses too.
#include "fuzz/fuzzsupport.h"
#include "remote/packetcolumn.h"
#include "remote/wire.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

[[noreturn]] void Disagree(const char* what) {
    std::fprintf(stderr, "the one-pass reading and the parse tree disagree: %s\n", what);
    std::abort();
}

void ExpectSamePacket(const PacketPtr& a, const PacketPtr& b) {
    if ((a == nullptr) != (b == nullptr)) {
        Disagree("a null table");
    }
    if (a == nullptr) {
        return;
    }
    if (a->ColumnCount() != b->ColumnCount() || a->RowCount() != b->RowCount()) {
        Disagree("the shape of a table");
    }
    for (std::size_t c = 0; c < a->ColumnCount(); ++c) {
        const ColumnDef& x = a->Column(c);
        const ColumnDef& y = b->Column(c);
        if (x.name != y.name || x.type != y.type || x.size != y.size) {
            Disagree("a column");
        }
        for (std::size_t r = 0; r < a->RowCount(); ++r) {
            // AsString writes numbers in their shortest exact form, so equal texts are equal
            // values (down to the sign of zero).
            if (a->IsNull(r, c) != b->IsNull(r, c) || a->AsString(r, c) != b->AsString(r, c)) {
                Disagree("a cell");
            }
        }
    }
}

template <typename T> bool SameScalar(const Value& a, const Value& b) {
    const auto* x = std::get_if<T>(&a);
    return x == nullptr || *x == std::get<T>(b);
}

void ExpectSameValues(const std::vector<Value>& a, const std::vector<Value>& b) {
    if (a.size() != b.size()) {
        Disagree("the number of values");
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].index() != b[i].index()) {
            Disagree("the kind of a value");
        }
        if (const auto* packet = std::get_if<PacketPtr>(&a[i])) {
            ExpectSamePacket(*packet, std::get<PacketPtr>(b[i]));
        } else if (const auto* object = std::get_if<ObjectPtr>(&a[i])) {
            if ((*object == nullptr) != (std::get<ObjectPtr>(b[i]) == nullptr)) {
                Disagree("a null record");
            }
        } else if (const auto* stream = std::get_if<StreamBytes>(&a[i])) {
            if (stream->bytes != std::get<StreamBytes>(b[i]).bytes) {
                Disagree("a stream");
            }
        } else if (const auto* d = std::get_if<double>(&a[i])) {
            double e = std::get<double>(b[i]);
            if (*d != e || std::signbit(*d) != std::signbit(e)) {
                Disagree("a number");
            }
        } else if (!SameScalar<std::int32_t>(a[i], b[i]) || !SameScalar<std::int64_t>(a[i], b[i]) ||
                   !SameScalar<bool>(a[i], b[i]) || !SameScalar<std::string>(a[i], b[i])) {
            Disagree("a value");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MethodAndBody input = SplitMethodAndBody(data, size);
    DecodeErrorText(input.body);
    const MethodSpec* catalogued = FindMethod(input.method);
    if (catalogued == nullptr) {
        return 0;
    }
    std::optional<std::vector<Value>> values, byTree;
    try {
        values = DecodeAnswer(*catalogued, input.body);
    } catch (const ConvertError&) {
    }
    try {
        byTree = DecodeAnswerByTree(*catalogued, input.body);
    } catch (const ConvertError&) {
    }
    if (values.has_value() != byTree.has_value()) {
        Disagree(values ? "the scan read an answer the parse tree refuses"
                        : "the scan refused a good answer");
    }
    if (!values) {
        return 0;
    }
    ExpectSameValues(*values, *byTree);
    for (const Value& value : *values) {
        if (const auto* packet = std::get_if<PacketPtr>(&value); packet != nullptr && *packet) {
            const DataPacket& table = **packet;
            for (std::size_t r = 0; r < table.RowCount(); ++r) {
                for (std::size_t c = 0; c < table.ColumnCount(); ++c) {
                    table.AsString(r, c);
                }
            }
            // The client looks its columns up by name: one that is not there is an error that
            // names it, and the position of a failed lookup reads nothing.
            for (const char* name : {"SONUC", "SIRANO", "STOK_STOKNO"}) {
                if (table.ColumnIndex(name) >= 0) {
                    continue;
                }
                try {
                    ColumnAt(table, name);
                    std::abort();
                } catch (const MissingColumnError&) {
                }
                if (table.RowCount() > 0) {
                    try {
                        table.AsString(0, static_cast<std::size_t>(table.ColumnIndex(name)));
                        std::abort();
                    } catch (const MissingColumnError&) {
                    }
                }
            }
        }
    }
    return 0;
}
