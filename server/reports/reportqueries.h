#pragma once

// The PDF reports and card payment receipts of the server, gathered from the store.
//
// The RaporGetir and SAnalPosPdfVer handlers (server/services) call the two functions below and
// answer the bytes as their stream, with the byte count in the out parameter:
//
//   RaporGetir(raporno, bolum, idno, carino, saticiadi, tarih1, tarih2; out size):
//       std::string pdf = RaporPdf(*store, raporno, bolum, idno, carino, saticiadi, tarih1, tarih2);
//       stream = pdf, size = pdf.size()
//   SAnalPosPdfVer(sirano; out boy):
//       std::string pdf = SanalPosMakbuzPdf(*store, sirano);
//       stream = pdf, boy = pdf.size()
//
// An empty string means "nothing to report" (the client then writes no file): an unknown report
// number, an unknown or inaccessible account, no data in the period, dates that are no dates,
// an unknown card payment. They throw only when the database fails.

#include "server/reports/documents.h"
#include "server/store/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// RaporGetir. Report 6 with an account number: the account summary at tarih1 ("Cari Özeti");
// report 6 with account 0: the receivables by due date of every account the user may see
// ("Cari Toplu Alacak Vadeleri"), narrowed to one representative when `saticiadi` names one;
// report 7: the purchase/sales table per month and representative from tarih1 to tarih2 ("Cari
// Alış Satış Tablosu (Satıcılı)"). `idno` is the asking user's number (FSirano): a dealer gets
// reports of his own account only, a sales representative those of the accounts assigned to him;
// an unknown or inactive user gets nothing. `bolum` repeats the report number and is not used.
// `printedAt` ("YYYY-MM-DDTHH:MM:SS") defaults to the local time.
std::string RaporPdf(Store& store, int raporno, int bolum, int idno, int carino, const std::string& saticiadi,
                     double tarih1, double tarih2, const std::string& printedAt = {});

// SAnalPosPdfVer: the receipt of card payment `sirano`.
std::string SanalPosMakbuzPdf(Store& store, int sirano, const std::string& printedAt = {});

// The data behind the documents, for the functions above and their tests.

// Who asks for a report.
struct ReportViewer {
    bool known = false;
    int customerType = 0; // 1, 2 sales representatives; 3, 4 dealers
    std::int64_t accountId = 0;
    std::int64_t repId = 0;
    std::string repName;
};
ReportViewer LoadViewer(soci::session& sql, std::int64_t userId);
bool ViewerMaySee(soci::session& sql, const ReportViewer& viewer, std::int64_t accountId);

// One movement of an account's ledger, in statement order.
struct LedgerEntry {
    std::string date;    // "YYYY-MM-DD"
    std::string dueDate; // "YYYY-MM-DD"
    std::string kind;
    std::string documentNo;
    std::string description;
    double debit = 0;
    double credit = 0;
};
// What is still open of the debits on `asOf`: every credit pays the debits with the earliest due
// dates first (entries with the same due date in ledger order). By due date.
std::vector<OpenItem> OpenItems(const std::vector<LedgerEntry>& entries, const std::string& asOf);
// Days from `from` to `to` (both "YYYY-MM-DD"); 0 when either is no date.
int DaysBetween(const std::string& from, const std::string& to);

std::optional<CardPaymentReceipt> LoadCardPaymentReceipt(soci::session& sql, int sirano);
// Nothing for an unknown account or one without any movement up to `asOf`.
std::optional<AccountSummary> LoadAccountSummary(soci::session& sql, std::int64_t accountId,
                                                 const std::string& asOf, std::size_t lastMovements = 20);
BulkReceivables LoadBulkReceivables(soci::session& sql, const ReportViewer& viewer,
                                    const std::string& saticiadi, const std::string& asOf);
// Nothing for an unknown account or a period without invoices and movements. Every month of the
// period has a row.
std::optional<SalesTable> LoadSalesTable(soci::session& sql, std::int64_t accountId, const std::string& from,
                                         const std::string& to, const std::string& saticiadi);
