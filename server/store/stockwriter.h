#pragma once

#include <soci/soci.h>

#include <memory>
#include <string>

// One stock item as the catalogue stores it.
struct StockItemRecord {
    std::string code; // BARKOD
    long long barcodeNo = 0;
    std::string name;
    std::string otherName;
    std::string brand;
    std::string model;
    std::string finishCode;
    std::string producerCode;
    std::string oem1, oem2, oem3, oem4;
    std::string oemNo;
    std::string unit = "ADET";
    std::string mainGroup;
    std::string specialCode;
    std::string dpCode;
    std::string pCode;
    double taxRate = 20;
    double listPrice = 0;
    bool isNew = false;
};

// Writes stock items with their search text and exact-match keys through statements prepared
// once, so that a large catalogue goes in quickly inside one transaction. Anything that adds
// stock (the seed, an import) goes through here so that the search keys are always complete.
class StockWriter {
public:
    explicit StockWriter(soci::session& sql);
    ~StockWriter();
    StockWriter(const StockWriter&) = delete;
    StockWriter& operator=(const StockWriter&) = delete;

    // Inserts the item and its keys; returns its stock number.
    long long Insert(const StockItemRecord& item);
    // Sets the status (0-5) and quantity of the item in warehouse 1 or 2.
    void SetLevel(long long stockId, int warehouse, int status, double quantity);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
