// Decoding a large table answer: our DecodeAnswer (one pass over the text straight into the
// columnar DataPacket) against a bare simdjson DOM parse of the same bytes. The two run in turn,
// round by round, so that a busy machine slows both alike. Prints sizes, the median and the
// fastest time of each, the ratios (also round by round), and the page faults of one decode.

#include "remote/catalogue.h"
#include "remote/wire.h"

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr size_t kRows = 20000;
constexpr int kRepeats = 21;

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

double Ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Times {
    std::vector<double> ms;
    void Sort() { std::sort(ms.begin(), ms.end()); }
    double Median() const { return ms[ms.size() / 2]; }
    double Fastest() const { return ms.front(); }
};

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace

int main() {
    const MethodSpec* method = FindMethod("StokAraGetir");
    PacketPtr table = BigTable();
    std::string body;
    Times encode;
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        body = EncodeAnswer(*method, {table});
        encode.ms.push_back(Ms(start, std::chrono::steady_clock::now()));
    }
    encode.Sort();
    double mib = static_cast<double>(body.size()) / (1024 * 1024);
    // The transport reads answers into a buffer with spare capacity, so simdjson parses in place.
    body.reserve(body.size() + 64);

    simdjson::dom::parser parser;
    simdjson::padded_string padded(body);
    Times parse, decode;
    long faults = 0;
    for (int i = 0; i < kRepeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) || !root.is_object()) {
            std::abort();
        }
        auto parsed = std::chrono::steady_clock::now();
        long faultsBefore = MinorFaults();
        auto values = DecodeAnswer(*method, body);
        auto decoded = std::chrono::steady_clock::now();
        faults = MinorFaults() - faultsBefore;
        if (std::get<PacketPtr>(values[0])->RowCount() != kRows) {
            std::fprintf(stderr, "decode lost rows\n");
            return 1;
        }
        parse.ms.push_back(Ms(start, parsed));
        decode.ms.push_back(Ms(parsed, decoded));
    }
    // Each round's decode against the parse just before it: the two then ran on a machine in
    // the same state, so that the median of these ratios shakes off changes of the load between
    // rounds better than the ratio of the medians.
    Times rounds;
    for (int i = 0; i < kRepeats; ++i) {
        rounds.ms.push_back(decode.ms[static_cast<size_t>(i)] / parse.ms[static_cast<size_t>(i)]);
    }
    rounds.Sort();
    parse.Sort();
    decode.Sort();

    std::printf(
        "table answer: %zu rows x 40 columns, %.1f MiB of JSON; %d rounds, parse and decode in turn\n", kRows,
        mib, kRepeats);
    std::printf("                                   median  fastest\n");
    std::printf("encode (EncodeAnswer)            %8.1f %8.1f ms  %7.0f MiB/s\n", encode.Median(),
                encode.Fastest(), mib / encode.Median() * 1000);
    std::printf("bare simdjson DOM parse          %8.1f %8.1f ms  %7.0f MiB/s\n", parse.Median(),
                parse.Fastest(), mib / parse.Median() * 1000);
    std::printf("our decode (DecodeAnswer)        %8.1f %8.1f ms  %7.0f MiB/s\n", decode.Median(),
                decode.Fastest(), mib / decode.Median() * 1000);
    std::printf("ratio decode / bare parse        %8.2f %8.2f\n", decode.Median() / parse.Median(),
                decode.Fastest() / parse.Fastest());
    std::printf("ratio round by round, median     %8.2f\n", rounds.Median());
    std::printf("page faults of one decode        %8ld (%.1f MiB of fresh memory)\n", faults,
                static_cast<double>(faults) * 4096 / (1024 * 1024));
    std::printf(
        "(the decode writes a fresh packet each time; on machines where page faults are dear,\n"
        " GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=1073741824\n"
        " shows the cost without them)\n");
    return 0;
}
