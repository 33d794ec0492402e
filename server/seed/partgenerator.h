#pragma once

#include "server/store/stockwriter.h"

#include <cstdint>
#include <string>

// A small deterministic random source (splitmix64), the same on every machine and library.
class SeedRandom {
public:
    explicit SeedRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    // A whole number in [lo, hi].
    int Int(int lo, int hi);
    // A real number in [lo, hi).
    double Real(double lo, double hi);
    bool Chance(double p) { return Real(0, 1) < p; }

private:
    std::uint64_t state_;
};

// One generated part with what the catalogue keeps beside it. Part i is always the same part,
// whatever the size of the catalogue, so the demo and the large benchmark catalogues share
// their first parts.
struct GeneratedPart {
    StockItemRecord item;
    int status1 = 0;          // warehouse 1 status 0-5
    double quantity1 = 0;     // warehouse 1 quantity
    int status2 = 0;          // warehouse 2 status (1 "VAR" or 0 "YOK")
    double quantity2 = 0;     // warehouse 2 quantity
    double campaignPrice = 0; // > 0 for a campaign item
    double incoming = 0;      // quantity on supplier orders
    int shape = 0;            // what its picture shows
};
GeneratedPart GeneratePart(int index);

// A small product photo of the part (JPEG).
std::string PartPicture(const GeneratedPart& part, int index);
