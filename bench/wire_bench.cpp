// Decoding a large table answer: our DecodeAnswer (simdjson DOM parse plus filling the
// columnar DataPacket) against a bare simdjson parse of the same bytes. Prints sizes, times
// and the ratio.

#include "remote/catalogue.h"
#include "remote/wire.h"

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr size_t kRows = 20000;
constexpr int kRepeats = 9;

PacketPtr BigTable() {
    std::vector<ColumnDef> columns;
    const FieldType types[] = {
        FieldType::Integer,  FieldType::Integer,  FieldType::String,  FieldType::String, FieldType::Currency,
        FieldType::Float,    FieldType::String,   FieldType::Boolean, FieldType::Date,   FieldType::String,
        FieldType::LargeInt, FieldType::Currency, FieldType::String,  FieldType::Float,  FieldType::Integer,
        FieldType::DateTime, FieldType::String,   FieldType::Bcd,     FieldType::String, FieldType::Integer};
    for (int i = 0; i < 40; ++i) {
        FieldType t = types[i % 20];
        columns.push_back({"KOLON" + std::to_string(i), t, t == FieldType::String ? 100 : 0});
    }
    auto p = std::make_shared<DataPacket>(columns);
    p->Reserve(kRows);
    std::mt19937 random(42);
    const char* words[] = {"Fren", "Balatası", "Ön",       "Arka", "Amortisör", "Şanzıman",
                           "Yağ",  "Filtresi", "Çamurluk", "Ayna", "Sağ",       "Sol",
                           "Buji", "Rulman",   "Conta",    "Kayış"};
    for (size_t r = 0; r < kRows; ++r) {
        p->AppendRow();
        for (size_t c = 0; c < columns.size(); ++c) {
            if (random() % 23 == 0) {
                continue; // null
            }
            switch (columns[c].type) {
            case FieldType::Integer:
            case FieldType::LargeInt:
                p->SetInt(r, c, static_cast<std::int64_t>(random() % 1000000));
                break;
            case FieldType::Boolean:
                p->SetBool(r, c, random() % 2 == 0);
                break;
            case FieldType::Date:
                p->SetDouble(r, c, 45000 + random() % 1000);
                break;
            case FieldType::DateTime:
                p->SetDouble(r, c, 45000 + (random() % 100000) / 100.0);
                break;
            case FieldType::String: {
                std::string text;
                int n = 1 + static_cast<int>(random() % 5);
                for (int w = 0; w < n; ++w) {
                    text += words[random() % 16];
                    text += ' ';
                }
                text += std::to_string(random() % 10000);
                p->SetString(r, c, text);
                break;
            }
            default:
                p->SetDouble(r, c, static_cast<double>(random() % 10000000) / 100.0);
            }
        }
    }
    return p;
}

double MedianMs(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    const MethodSpec* method = FindMethod("StokAraGetir");
    PacketPtr table = BigTable();
    std::string body;
    double encodeMs = MedianMs([&] { body = EncodeAnswer(*method, {table}); });
    double mib = static_cast<double>(body.size()) / (1024 * 1024);
    // The transport reads answers into a buffer with spare capacity, so simdjson parses in place.
    body.reserve(body.size() + 64);

    simdjson::dom::parser parser;
    simdjson::padded_string padded(body);
    size_t elements = 0;
    double parseMs = MedianMs([&] {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) {
            std::abort();
        }
        elements += root.is_object() ? 1 : 0;
    });

    size_t rows = 0;
    double decodeMs = MedianMs([&] {
        auto values = DecodeAnswer(*method, body);
        rows = std::get<PacketPtr>(values[0])->RowCount();
    });
    if (rows != kRows || elements == 0) {
        std::fprintf(stderr, "decode lost rows\n");
        return 1;
    }

    std::printf("table answer: %zu rows x 40 columns, %.1f MiB of JSON\n", kRows, mib);
    std::printf("encode (EncodeAnswer)            %8.1f ms  %7.0f MiB/s\n", encodeMs, mib / encodeMs * 1000);
    std::printf("bare simdjson DOM parse          %8.1f ms  %7.0f MiB/s\n", parseMs, mib / parseMs * 1000);
    std::printf("our decode (DecodeAnswer)        %8.1f ms  %7.0f MiB/s\n", decodeMs, mib / decodeMs * 1000);
    std::printf("ratio decode / bare parse        %8.2f\n", decodeMs / parseMs);
    std::printf("(the decode writes a fresh packet each time; on machines where page faults are dear,\n"
                " GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824 shows the cost without them)\n");
    return 0;
}
