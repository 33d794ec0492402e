#pragma once

// Where line entry (catalogue/) and the basket page (orders/) meet. Neither folder includes the
// other's pages: the basket page implements SepetKaynagi, line entry implements
// SatirDegistirici, and the ordering module in window/ hands each to the other.

#include <cstdint>

class ClientDataSet;

// The basket as line entry needs it: the dataset `sepet` and its synchronous reload (which
// also writes the totals). The basket page implements it.
class SepetKaynagi {
public:
    virtual ~SepetKaynagi() = default;
    virtual ClientDataSet& Sepet() = 0;
    // Reloads `sepet` from the server on the user-interface thread and writes the totals.
    virtual void SepetAl() = 0;
};

// Line entry as the basket page needs it: the change dialog of a basket line. Line entry
// implements it.
class SatirDegistirici {
public:
    virtual ~SatirDegistirici() = default;
    // Change of the basket line with the SIRANO (the current line of `sepet`).
    virtual void SatirDegistir(std::int32_t sirano) = 0;
};
