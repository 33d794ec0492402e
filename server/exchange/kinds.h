#pragma once

// The pieces of the import road each kind is made of (see importroad.h).

#include "server/exchange/exchangecsv.h"
#include "server/exchange/importroad.h"

#include <soci/soci.h>

#include <exception>
#include <functional>
#include <string>

// Thrown inside the import's transaction when bad lines refuse the file: the transaction rolls
// back and the report tells the lines.
struct ImportRefused : std::exception {
    const char* what() const noexcept override { return "bad lines"; }
};

// The kinds that follow one table each (reps, accounts, rep-accounts, users, delivery, incoming,
// invoices, invoice-lines, collections, statement): true when `kind` is one of them, with the
// file imported into `report`.
bool ImportTableKind(Store& store, soci::session& sql, const std::string& kind, ExchangeCsv& csv,
                     const ImportOptions& options, ImportReport& report);

// Orders the ERP made, whole with their lines; changes of orders by number; cargo companies and
// types.
void ImportOrders(Store& store, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                  ImportReport& report);
void ImportOrderUpdates(Store& store, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                        ImportReport& report);
// Invoiced movements of parts, one row each (what the stock movements window shows): each
// document becomes an invoice, each row its line with the figures worked out as the screens do.
void ImportStockMovements(Store& store, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                          ImportReport& report);
void ImportCargo(Store& store, soci::session& sql, ExchangeCsv& csv, const ImportOptions& options,
                 ImportReport& report);

// Runs `apply` for an import of `kind` and records how it ended (applied, refused or failed)
// for the exchange status. A refused or failed import changed nothing: its report says so, with
// the failure's text; an applied one is marked applied.
ImportReport RecordedImport(Store& store, const std::string& kind, const ImportOptions& options,
                            const std::function<void(ImportReport&)>& apply);

// "line N: reason" for the messages.
std::string LineText(const BadLine& bad);
// Appends a bad line.
void AddBad(ImportReport& report, int line, std::string reason);
// Whether a full file may retire what it does not name: only when every line of it was read. A
// skipped bad line may have named something, which must not be retired for a typo; the report
// then says that nothing was retired.
bool FullFileRetires(ImportReport& report, const ImportOptions& options);
// Sorts the bad lines and refuses the file (throws ImportRefused) when it has any and bad lines
// are not skipped.
void RefuseIfBad(ImportReport& report, const ImportOptions& options);
