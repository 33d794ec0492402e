#pragma once

#include "server/store/store.h"

#include <memory>
#include <string>
#include <vector>

// A small business in a temporary, migrated database, for the report and web-host tests:
//
//   sales_reps  1 "Ahmet Yılmaz", 2 "Şule Çelik"
//   accounts    1 "120.01.001" "ÖZ OTO YEDEK PARÇA" (rep 1, 30 days), 2 "120.01.002" "Güneş Otomotiv"
//               (rep 2, 60 days), 3 "120.01.003" "İpek Ticaret" (rep 1, no movements)
//   users       1 "ahmet" type 1 rep 1; 2 "sule" type 2 rep 2; 3 "ozoto" type 3 account 1;
//               4 "eski" type 1 rep 1, inactive
//   rep_accounts  rep 1: accounts 1, 3; rep 2: accounts 1, 2
//   account 1   2026-01-15 "Satış Faturası" 1200 (due 2026-02-14), 2026-02-01 "Tahsilat" 500 (card
//               payment 1), 2026-02-10 "Satış Faturası" 600 (due 2026-03-12), 2026-02-20 "Satış İade
//               Faturası" 100, 2026-03-05 "Alış Faturası" 50 (by rep 2)
//   account 2   2026-02-01 "Satış Faturası" 300 without a due date (falls due 2026-04-02)
//   card_payments 1: account 1, 500, "AHMET YILMAZ", "540061******1234", reference "REF-0001"
//   stock_items 1 "FR-100" with a picture (kPictureBytes), 2 "FR-200" without one
//
// SQLite in a temporary folder by default; PostgreSQL (a database of its own on the cluster of
// $ZUBRA_TEST_PG_ADMIN, dropped afterwards) when asked for.
class BusinessFixture {
public:
    enum class Kind { Sqlite, Postgresql };
    explicit BusinessFixture(Kind kind = Kind::Sqlite);
    ~BusinessFixture();
    BusinessFixture(const BusinessFixture&) = delete;
    BusinessFixture& operator=(const BusinessFixture&) = delete;

    // False when PostgreSQL was asked for and no test cluster is configured.
    static bool Available(Kind kind);

    Store& GetStore() { return *store_; }
    std::shared_ptr<Store> SharedStore() { return store_; }
    const std::string& Folder() const { return folder_; }

    static const std::string kPictureBytes;

private:
    void Fill();

    Kind kind_;
    std::string folder_;
    std::string database_; // PostgreSQL database name
    std::shared_ptr<Store> store_;
};

// Runs a program with arguments and gives its standard output; the exit status in `status`.
std::string RunTool(const std::vector<std::string>& args, const std::string& input, int& status);
// The text pdftotext finds in the PDF (layout kept), or "" when it cannot read it.
std::string PdfText(const std::string& pdf);
// True when "qpdf --check" accepts the bytes.
bool QpdfAccepts(const std::string& pdf);
