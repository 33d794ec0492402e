#pragma once

// The distributor's printed documents, each made from plain data: the card payment receipt
// ("sanalposodeme<n>.pdf" on the client), the account summary (report 6 for one account), the
// bulk receivables by due date (report 6 for account 0) and the purchase/sales table with the
// representative (report 7). Dates are "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" texts; amounts are
// printed "#,###,##0.00" with Turkish separators.

#include <string>
#include <vector>

// The firm that prints the documents.
inline constexpr const char* kDistributorName = "Zubra Group";

struct CardPaymentReceipt {
    int receiptNo = 0; // the card payment number (sirano)
    std::string accountCode;
    std::string accountName;
    std::string paidAt;
    double amount = 0;
    std::string currency = "TL";
    int installments = 1;
    std::string cardHolder; // as recorded; the receipt prints it masked
    std::string cardMask;   // the card number as recorded; only its first six and last four digits print
    std::string bank;
    std::string authCode;
    std::string reference;
    std::string status; // "approved", "demo", ...
    std::string printedAt;
};

// One movement of the account statement, with the running balance after it.
struct SummaryMovement {
    std::string date;
    std::string kind;
    std::string documentNo;
    std::string dueDate;
    std::string description;
    double debit = 0;
    double credit = 0;
    double balance = 0;
};

// A receivable still open on the report date: what is left of a debit after the credits paid
// the oldest due debits first.
struct OpenItem {
    std::string date;
    std::string dueDate;
    std::string kind;
    std::string documentNo;
    double open = 0;
    int daysOverdue = 0; // 0 when not yet due
};

struct AccountSummary {
    std::string asOf;
    std::string accountCode;
    std::string accountName;
    std::string representative;
    std::string address;
    std::string phone;
    std::string taxInfo;
    int paymentTermDays = 0;
    double debitTotal = 0;
    double creditTotal = 0;
    double balance = 0;                         // debit - credit up to the report date
    double overdue = 0;                         // open receivables due before the report date
    double notDue = 0;                          // open receivables due on or after it
    std::vector<OpenItem> openItems;            // by due date
    std::vector<SummaryMovement> lastMovements; // the latest movements, oldest first
    std::string printedAt;
};

// One account of the bulk receivables report: the open receivables by how far their due date is.
struct ReceivableRow {
    std::string accountCode;
    std::string accountName;
    std::string representative;
    double balance = 0;
    double overdue = 0;
    double due30 = 0;    // due within 0-30 days
    double due60 = 0;    // 31-60 days
    double due90 = 0;    // 61-90 days
    double dueLater = 0; // later
};

struct BulkReceivables {
    std::string asOf;
    std::string representative; // whose accounts; empty: every account the user may see
    std::vector<ReceivableRow> rows;
    std::string printedAt;
};

// One month (and representative) of the purchase/sales table. Amounts include tax.
struct MonthFigures {
    std::string month; // "YYYY-MM"
    std::string representative;
    int invoiceCount = 0;
    double sales = 0;
    double salesReturns = 0;
    double purchases = 0;
    double purchaseReturns = 0;
};

struct SalesTable {
    std::string from;
    std::string to;
    std::string accountCode;
    std::string accountName;
    std::string representative;
    double openingBalance = 0; // before `from`
    double closingBalance = 0; // at the end of `to`
    double collections = 0;    // credits of collections in the period
    std::vector<MonthFigures> months;
    std::string printedAt;
};

std::string CardPaymentReceiptPdf(const CardPaymentReceipt& receipt);
std::string AccountSummaryPdf(const AccountSummary& summary);
std::string BulkReceivablesPdf(const BulkReceivables& report);
std::string SalesTablePdf(const SalesTable& table);

// "AHMET YILMAZ" -> "AH*** YI****": the first two letters of every word (UTF-8 aware).
std::string MaskCardHolder(const std::string& name);
// Keeps the first six and the last four digits of a card number and stars the rest, whatever
// the recorded text held: "5400 6112 3456 1234" -> "5400 61** **** 1234"; an already masked
// "540061******1234" stays as it is. Shorter text keeps only its last four digits; characters
// other than digits, stars, blanks and hyphens are dropped.
std::string MaskCardNumber(const std::string& number);
// "2026-03-05" -> "05.03.2026", "2026-03-05T14:30:00" -> "05.03.2026 14:30"; other text as it is.
std::string DisplayDate(const std::string& text);
// "2026-03" -> "Mart 2026".
std::string DisplayMonth(const std::string& yearMonth);
// FormatAmount with Turkish separators: 1234.5 -> "1.234,50".
std::string Amount(double value);
