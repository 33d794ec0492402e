// The size of the API's largest real call: a quick order (SepetTopluEkle) of 5,000 lines, the
// most one call takes, as the client encodes it, with codes of several kinds. The API's body
// limit is chosen from these figures.
#include "remote/catalogue.h"
#include "remote/datapacket.h"
#include "remote/records.h"
#include "remote/wire.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Builds 5,000 order lines that all use `code` and returns the byte size of the encoded
// SepetTopluEkle call.
std::size_t QuickOrderBytes(const std::string& code) {
    auto lines = std::make_shared<DataPacket>(std::vector<ColumnDef>{{"SATIR", FieldType::Integer},
                                                                     {"KOD", FieldType::String, 100},
                                                                     {"MIKTAR", FieldType::Float},
                                                                     {"STOKNO", FieldType::Integer}});
    for (int i = 0; i < 5000; ++i) {
        size_t r = lines->AppendRow();
        // The numbers are kept wide: 100000 + i always has six digits, and 2000000000 + i has ten,
        // close to the int32 maximum.
        lines->SetInt(r, 0, 100000 + i);
        lines->SetString(r, 1, code);
        lines->SetDouble(r, 2, 10000);
        lines->SetInt(r, 3, 2000000000 + i);
    }
    auto record = std::make_shared<TSonucBilgisi>();
    // The login record goes into the request too, so its text fields are filled with long values.
    record->SetADI("KULLANICI ADI UZUN");
    record->SetCariAdi(std::string(100, 'X'));
    record->SetBILGISAYARID(std::string(64, 'F'));
    const MethodSpec* spec = FindMethod("SepetTopluEkle");
    // The arguments are, in order, the login record, an int32 at its maximum, and the line packet.
    return EncodeCall(*spec, {ObjectPtr(record), std::int32_t{2147483647}, PacketPtr(lines)}).size();
}

} // namespace

int main() {
    std::string turkish;
    for (int i = 0; i < 50; ++i) {
        // "Ğ" and "Ş" take two UTF-8 bytes each, so 50 pairs make 100 characters and 200 bytes.
        turkish += "ĞŞ";
    }
    const struct {
        const char* name;
        std::string code;
    } kinds[] = {
        {"typical part code (13 characters)", "04465-0K240-A"},
        {"longest code, ASCII (100 characters)", std::string(100, 'A')},
        {"longest code, Turkish letters (100 characters, 200 bytes)", turkish},
        {"longest code, quotes escaped (100 characters)", std::string(100, '"')},
    };
    std::printf("quick order of 5000 lines, request body:\n");
    for (const auto& kind : kinds) {
        std::size_t bytes = QuickOrderBytes(kind.code);
        // MiB is the byte count divided by 1,048,576.
        std::printf("  %-60s %9zu bytes (%.2f MiB)\n", kind.name, bytes,
                    static_cast<double>(bytes) / (1024 * 1024));
    }
    return 0;
}
