#pragma once

#include "server/store/store.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a catalogue load carries per part, in the order of the staging table's columns.
enum class StockField {
    Code,
    BarcodeNo,
    Name,
    OtherName,
    Brand,
    Model,
    FinishCode,
    ProducerCode,
    Oem1,
    Oem2,
    Oem3,
    Oem4,
    OemNo,
    Unit,
    MainGroup,
    SpecialCode,
    DpCode,
    PCode,
    TaxRate,
    ListPrice,
    IsNew,
    Quantity1,
    Status1,
    Quantity2,
    Status2,
    CampaignPrice, // 0 ends the part's campaign
    CampaignStart, // YYYY-MM-DD
    CampaignEnd,
};
inline constexpr std::size_t kStockFieldCount = static_cast<std::size_t>(StockField::CampaignEnd) + 1;

// One part of a load, every value as text ("12.5" for numbers). A value left out keeps what
// the catalogue holds for a known part and takes the column's default for a new one.
struct StockLoadRow {
    int line = 0; // where the part came from, for the messages
    std::array<std::optional<std::string>, kStockFieldCount> values;
    // Worked out from the values by PrepareSearch (StockLoader::Add does it when not done yet):
    // the search text, the exact-match keys, and whether the row gives any searched value.
    bool searchReady = false;
    bool searchGiven = false;
    std::string searchText;
    std::vector<std::string> keys;

    std::optional<std::string>& operator[](StockField f) { return values[static_cast<std::size_t>(f)]; }
    const std::optional<std::string>& operator[](StockField f) const {
        return values[static_cast<std::size_t>(f)];
    }
};

// Works out the row's search text and keys. It touches no database, so a thread that reads the
// file can do it while the loader writes.
void PrepareSearch(StockLoadRow& row);

// Loads many parts at once inside the caller's write transaction (best Store::WriteBulk's): the
// rows go into a staging table first (SQLite: one prepared insert; PostgreSQL: COPY), then a few
// set statements bring them into the catalogue. Known codes are updated, new codes become parts; a full load
// also retires (active = 0) every part its file does not name and drops their stock and campaigns. When many
// search texts change the search index is rebuilt once instead of row by row. As the whole load is one
// transaction, searches see the old or the new catalogue, never half.
class StockLoader {
public:
    enum class Mode { Full, Update };
    StockLoader(Store& store, soci::session& sql, Mode mode);
    ~StockLoader();
    StockLoader(const StockLoader&) = delete;
    StockLoader& operator=(const StockLoader&) = delete;

    // Stages one part. Codes must be unique within a load (the reader checks).
    void Add(const StockLoadRow& row);

    struct Outcome {
        long long added = 0;   // new parts
        long long changed = 0; // known parts whose values changed
        long long retired = 0; // parts a full load did not name
        // Parts only the catalogue can judge (a new code without a name), by line.
        std::vector<std::pair<int, std::string>> problems;
        // What the operator should know of a load that went through all the same.
        std::vector<std::string> notes;
    };
    // Brings the staged parts into the catalogue. When a staged part has a problem, nothing
    // is changed and the problems are returned, unless `skipBad` leaves those parts out.
    // `progress` hears the name of each step.
    Outcome Apply(bool skipBad, const std::function<void(const std::string&)>& progress = {});
    // A full file some of whose lines were skipped: the parts it does not name are kept rather
    // than retired, since a skipped line may have named them.
    void KeepUnnamed();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
