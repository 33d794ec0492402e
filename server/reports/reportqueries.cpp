/*
 * Gathers the figures of the account summary, the bulk receivables list, the monthly sales table
 * and the card payment receipt from the database, and turns them into PDF bytes. RaporPdf and
 * SanalPosMakbuzPdf lease one session, load the asking user and check access, fill a data struct
 * through the Load functions, and hand the session back before drawing. On the ledger path,
 * LoadLedgers reads movements in statement order and derives their due dates. OpenItems then
 * settles all credits against the debits that fall due earliest. FillBuckets and
 * LoadAccountSummary sort the open rest by days overdue or days ahead. An empty result string
 * means there is nothing to report.
 */
#include "server/reports/reportqueries.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "server/store/query.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <string_view>

namespace {

// A rounded amount under this threshold counts as zero: an open rest below it is dropped, and a
// bulk row whose balance and buckets all stay below it is left out.
constexpr double kCent = 0.005;
// Day numbers of 1900-01-01 and 9999-12-31: the dates a report accepts.
constexpr double kFirstDay = 2;
constexpr double kLastDay = 2958465;
// A period longer than this lists only the months that have figures.
constexpr int kMonthsListedWhole = 120;

// A date argument of RaporGetir as "YYYY-MM-DD"; nothing for NaN, infinities and days outside
// 1900-9999.
std::optional<std::string> DateOfArgument(double dayNumber) {
    // The upper test is against kLastDay + 1, so any fraction of the last day still passes; the
    // fraction (time of day) is cut off below, so 45000.75 becomes day 45000.
    if (!std::isfinite(dayNumber) || dayNumber < kFirstDay || dayNumber >= kLastDay + 1) {
        return std::nullopt;
    }
    return DateText(std::floor(dayNumber));
}

// Shifts a "YYYY-MM-DD" date by whole days through its day number; text that does not parse comes
// back unchanged, so a ledger entry with a broken date keeps that text as its due date.
std::string AddDays(const std::string& date, int days) {
    double day = 0;
    if (!ParseDateText(date, day)) {
        return date;
    }
    return DateText(day + days);
}

// True when any of the pieces occurs anywhere in the text; the match is case-sensitive, which is
// why the callers list every spelling and case they accept.
bool Contains(const std::string& text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view part) { return text.find(part) != std::string::npos; });
}

// Classifies an invoice kind as a return by substring; it is tested independently of IsPurchase,
// so one kind can count as both a purchase and a return.
bool IsReturn(const std::string& kind) {
    return Contains(kind, {"İade", "iade", "İADE", "IADE", "Iade"});
}

// Kinds that match neither this nor IsReturn count as plain sales in LoadSalesTable.
bool IsPurchase(const std::string& kind) {
    return Contains(kind, {"Alış", "alış", "ALIŞ", "Alis", "ALIS"});
}

// Strips spaces, tabs, CR and LF at both ends; text made only of those gives an empty string.
std::string Trimmed(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return {};
    }
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

std::string JoinNonEmpty(std::initializer_list<std::string> parts, const std::string& separator) {
    std::string out;
    for (const std::string& p : parts) {
        std::string t = Trimmed(p);
        if (t.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += separator;
        }
        out += t;
    }
    return out;
}

// The ledger of the given accounts up to `asOf`, keyed by account. A debit without its own due
// date falls due after the account's payment term.
std::map<std::int64_t, std::vector<LedgerEntry>>
LoadLedgers(soci::session& sql, const std::string& accountFilter, Params params, const std::string& asOf) {
    // accountFilter is spliced into the SQL text; it must refer to accounts through the alias a
    // and bind its names through params. Rows come ordered by account, time and id, so each vector
    // below is in statement order.
    auto p = QueryPacket(
        sql,
        "SELECT m.account_id, m.moved_at, m.due_on, m.kind, m.document_no, m.description, m.debit, "
        "m.credit, a.payment_term_days FROM account_movements m JOIN accounts a ON a.id = "
        "m.account_id WHERE " +
            accountFilter + " AND SUBSTR(m.moved_at, 1, 10) <= :asof ORDER BY m.account_id, m.moved_at, m.id",
        params.Add("asof", asOf),
        {{"account", FieldType::LargeInt},
         {"moved", FieldType::String},
         {"due", FieldType::String},
         {"kind", FieldType::String},
         {"doc", FieldType::String},
         {"desc", FieldType::String},
         {"debit", FieldType::Float},
         {"credit", FieldType::Float},
         {"term", FieldType::Integer}});
    std::map<std::int64_t, std::vector<LedgerEntry>> ledgers;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        LedgerEntry e;
        // Only the first 10 characters are kept, the "YYYY-MM-DD" part, which is also what the
        // :asof comparison in the query uses.
        e.date = p->AsString(r, 1).substr(0, 10);
        std::string due = p->AsString(r, 2).substr(0, 10);
        // Column 8 is the account's payment term: a movement with no due date and a 30-day term
        // falls due 30 days after its own date.
        e.dueDate = due.empty() ? AddDays(e.date, static_cast<int>(p->AsInt(r, 8))) : due;
        e.kind = p->AsString(r, 3);
        e.documentNo = p->AsString(r, 4);
        e.description = p->AsString(r, 5);
        e.debit = p->AsDouble(r, 6);
        e.credit = p->AsDouble(r, 7);
        // operator[] creates an account's vector on its first row, so an account without movements
        // up to asOf gets no key at all; LoadBulkReceivables relies on this to skip such accounts.
        ledgers[p->AsInt(r, 0)].push_back(std::move(e));
    }
    return ledgers;
}

// The open receivables of one ledger sorted into the columns of the bulk report.
void FillBuckets(ReceivableRow& row, const std::vector<LedgerEntry>& ledger, const std::string& asOf) {
    for (const LedgerEntry& e : ledger) {
        // The balance counts every entry up to asOf, collections included, while the buckets below
        // count only the open rest of debits and are summed unrounded.
        row.balance += e.debit - e.credit;
    }
    row.balance = IkiHaneYuvarla(row.balance);
    for (const OpenItem& item : OpenItems(ledger, asOf)) {
        // Anything past due goes to overdue, whatever its age.
        if (item.daysOverdue > 0) {
            row.overdue += item.open;
            continue;
        }
        // Days from asOf ahead to the due date, 0 or more here: due today gives 0 and lands in
        // due30, 45 days ahead lands in due60, and 91 lands in dueLater.
        int ahead = DaysBetween(asOf, item.dueDate);
        (ahead <= 30   ? row.due30
         : ahead <= 60 ? row.due60
         : ahead <= 90 ? row.due90
                       : row.dueLater) += item.open;
    }
}

} // namespace

// Both texts are cut to 10 characters and turned into day numbers; the difference is rounded to
// the nearest whole day and is negative when `to` lies before `from`.
int DaysBetween(const std::string& from, const std::string& to) {
    double a = 0, b = 0;
    if (!ParseDateText(from.substr(0, 10), a) || !ParseDateText(to.substr(0, 10), b)) {
        return 0;
    }
    return static_cast<int>(std::lround(b - a));
}

// The first pass splits each entry into a debit part, kept per entry, and a credit part, pooled in
// paid; the pool covers credits of every date, not only those before a given debit.
std::vector<OpenItem> OpenItems(const std::vector<LedgerEntry>& entries, const std::string& asOf) {
    struct Debit {
        const LedgerEntry* entry;
        double amount;
    };
    std::vector<Debit> debits;
    double paid = 0;
    for (const LedgerEntry& e : entries) {
        // A negative debit is a credit and the other way round.
        double debit = std::max(e.debit, 0.0) + std::max(-e.credit, 0.0);
        double credit = std::max(e.credit, 0.0) + std::max(-e.debit, 0.0);
        if (debit > 0) {
            debits.push_back({&e, debit});
        }
        paid += credit;
    }
    // stable_sort keeps ledger order among equal due dates, and "YYYY-MM-DD" strings compare in
    // date order.
    std::stable_sort(debits.begin(), debits.end(),
                     [](const Debit& a, const Debit& b) { return a.entry->dueDate < b.entry->dueDate; });
    std::vector<OpenItem> open;
    for (Debit& d : debits) {
        // Each debit takes as much of the pool as it can: debits of 100 and 50 with credits of 120
        // leave the first closed and 30 open on the second.
        double used = std::min(paid, d.amount);
        paid -= used;
        // The rest is rounded to two places, so floating residue such as 0.0000001 is dropped by
        // the test below.
        double left = IkiHaneYuvarla(d.amount - used);
        if (left < kCent) {
            continue;
        }
        OpenItem item;
        item.date = d.entry->date;
        item.dueDate = d.entry->dueDate;
        item.kind = d.entry->kind;
        item.documentNo = d.entry->documentNo;
        item.open = left;
        // Days past the due date on asOf, floored at 0 so that a debit not yet due shows 0.
        item.daysOverdue = std::max(0, DaysBetween(d.entry->dueDate, asOf));
        open.push_back(std::move(item));
    }
    return open;
}

ReportViewer LoadViewer(soci::session& sql, std::int64_t userId) {
    ReportViewer v;
    // A non-positive id, an unknown user or a user whose active flag is not 1 all give a viewer
    // with known false, which every caller treats as no access.
    if (userId <= 0) {
        return v;
    }
    auto p = QueryPacket(
        sql,
        "SELECT u.customer_type, u.active, COALESCE(u.account_id, 0), COALESCE(u.sales_rep_id, 0), "
        "COALESCE(r.name, '') FROM users u LEFT JOIN sales_reps r ON r.id = u.sales_rep_id "
        "WHERE u.id = :id",
        Params().Add("id", userId),
        {{"type", FieldType::Integer},
         {"active", FieldType::Integer},
         {"account", FieldType::LargeInt},
         {"rep", FieldType::LargeInt},
         {"repName", FieldType::String}});
    if (p->RowCount() == 0 || p->AsInt(0, 1) != 1) {
        return v;
    }
    v.known = true;
    v.customerType = static_cast<int>(p->AsInt(0, 0));
    v.accountId = p->AsInt(0, 2);
    v.repId = p->AsInt(0, 3);
    v.repName = p->AsString(0, 4);
    return v;
}

bool ViewerMaySee(soci::session& sql, const ReportViewer& viewer, std::int64_t accountId) {
    if (!viewer.known || accountId <= 0) {
        return false;
    }
    // Dealers (types 3 and 4) see only their own account; representatives (types 1 and 2) see the
    // accounts linked to their rep id in rep_accounts; any other type sees none.
    if (viewer.customerType == 3 || viewer.customerType == 4) {
        return viewer.accountId == accountId;
    }
    if (viewer.customerType == 1 || viewer.customerType == 2) {
        return QueryInt(sql, "SELECT COUNT(*) FROM rep_accounts WHERE rep_id = :r AND account_id = :a",
                        Params().Add("r", viewer.repId).Add("a", accountId)) > 0;
    }
    return false;
}

std::optional<CardPaymentReceipt> LoadCardPaymentReceipt(soci::session& sql, int sirano) {
    // A non-positive number returns nothing without running a query.
    if (sirano <= 0) {
        return std::nullopt;
    }
    auto p =
        QueryPacket(sql,
                    "SELECT p.paid_at, p.amount, p.installments, p.card_mask, p.card_holder, p.bank, "
                    "p.auth_code, p.reference, p.status, a.code, a.name FROM card_payments p JOIN accounts a "
                    "ON a.id = p.account_id WHERE p.id = :id",
                    Params().Add("id", sirano),
                    {{"paid", FieldType::String},
                     {"amount", FieldType::Float},
                     {"inst", FieldType::Integer},
                     {"mask", FieldType::String},
                     {"holder", FieldType::String},
                     {"bank", FieldType::String},
                     {"auth", FieldType::String},
                     {"ref", FieldType::String},
                     {"status", FieldType::String},
                     {"code", FieldType::String},
                     {"name", FieldType::String}});
    if (p->RowCount() == 0) {
        return std::nullopt;
    }
    CardPaymentReceipt r;
    // The receipt number is the card payment's own id.
    r.receiptNo = sirano;
    r.paidAt = p->AsString(0, 0);
    r.amount = p->AsDouble(0, 1);
    r.installments = static_cast<int>(p->AsInt(0, 2));
    r.cardMask = p->AsString(0, 3);
    r.cardHolder = p->AsString(0, 4);
    r.bank = p->AsString(0, 5);
    r.authCode = p->AsString(0, 6);
    r.reference = p->AsString(0, 7);
    r.status = p->AsString(0, 8);
    r.accountCode = p->AsString(0, 9);
    r.accountName = p->AsString(0, 10);
    return r;
}

std::optional<AccountSummary> LoadAccountSummary(soci::session& sql, std::int64_t accountId,
                                                 const std::string& asOf, std::size_t lastMovements) {
    auto a =
        QueryPacket(sql,
                    "SELECT a.code, a.name, a.address1, a.address2, a.district, a.city, a.phone1, a.phone2, "
                    "a.tax_office, a.tax_no, a.payment_term_days, COALESCE(r.name, '') FROM accounts a LEFT "
                    "JOIN sales_reps r ON r.id = a.sales_rep_id WHERE a.id = :a",
                    Params().Add("a", accountId),
                    {{"code", FieldType::String},
                     {"name", FieldType::String},
                     {"a1", FieldType::String},
                     {"a2", FieldType::String},
                     {"district", FieldType::String},
                     {"city", FieldType::String},
                     {"p1", FieldType::String},
                     {"p2", FieldType::String},
                     {"office", FieldType::String},
                     {"taxno", FieldType::String},
                     {"term", FieldType::Integer},
                     {"rep", FieldType::String}});
    if (a->RowCount() == 0) {
        return std::nullopt;
    }
    // If the account had no movement up to asOf, its ledger is empty and the summary is dropped
    // below, even though the account itself exists.
    auto ledgers = LoadLedgers(sql, "m.account_id = :a", Params().Add("a", accountId), asOf);
    const std::vector<LedgerEntry>& ledger = ledgers[accountId];
    if (ledger.empty()) {
        return std::nullopt;
    }
    AccountSummary s;
    s.asOf = asOf;
    s.accountCode = a->AsString(0, 0);
    s.accountName = a->AsString(0, 1);
    std::string place = JoinNonEmpty({a->AsString(0, 4), a->AsString(0, 5)}, "/");
    s.address = JoinNonEmpty({a->AsString(0, 2), a->AsString(0, 3), place}, ", ");
    s.phone = JoinNonEmpty({a->AsString(0, 6), a->AsString(0, 7)}, ", ");
    s.taxInfo = JoinNonEmpty({a->AsString(0, 8), a->AsString(0, 9)}, " / ");
    s.paymentTermDays = static_cast<int>(a->AsInt(0, 10));
    s.representative = a->AsString(0, 11);

    double running = 0;
    std::vector<SummaryMovement> moves;
    for (const LedgerEntry& e : ledger) {
        s.debitTotal += e.debit;
        s.creditTotal += e.credit;
        // The running balance is rounded at every step, so each row's figure matches the two-place
        // amounts shown; its last value becomes the balance.
        running = IkiHaneYuvarla(running + e.debit - e.credit);
        // Only a debit falls due; a collection shows no due date of its own.
        moves.push_back({e.date, e.kind, e.documentNo, e.debit > 0 ? e.dueDate : "", e.description, e.debit,
                         e.credit, running});
    }
    s.debitTotal = IkiHaneYuvarla(s.debitTotal);
    s.creditTotal = IkiHaneYuvarla(s.creditTotal);
    s.balance = running;
    s.openItems = OpenItems(ledger, asOf);
    // Open items past due add to overdue and the rest to notDue; both totals are rounded after
    // summing.
    for (const OpenItem& item : s.openItems) {
        (item.daysOverdue > 0 ? s.overdue : s.notDue) += item.open;
    }
    s.overdue = IkiHaneYuvarla(s.overdue);
    s.notDue = IkiHaneYuvarla(s.notDue);
    // Keeps the last lastMovements rows: 25 movements with the default of 20 start at index 5, and
    // with 20 or fewer all are kept; the size test avoids an unsigned wrap.
    size_t first = moves.size() > lastMovements ? moves.size() - lastMovements : 0;
    s.lastMovements.assign(moves.begin() + static_cast<std::ptrdiff_t>(first), moves.end());
    return s;
}

BulkReceivables LoadBulkReceivables(soci::session& sql, const ReportViewer& viewer,
                                    const std::string& saticiadi, const std::string& asOf) {
    BulkReceivables report;
    report.asOf = asOf;
    // An unknown viewer gets an empty report, which RaporPdf turns into no PDF.
    if (!viewer.known) {
        return report;
    }
    // Whose accounts: a dealer his own, a sales representative the ones assigned to him; a name
    // of a representative narrows that to the accounts of that representative.
    std::string filter;
    Params params;
    if (viewer.customerType == 3 || viewer.customerType == 4) {
        filter = "a.id = :own";
        params.Add("own", viewer.accountId);
    } else if (viewer.customerType == 1 || viewer.customerType == 2) {
        filter = "a.id IN (SELECT account_id FROM rep_accounts WHERE rep_id = :rep)";
        params.Add("rep", viewer.repId);
        // Only type 1 puts its own representative name in the header; type 2 leaves it blank
        // unless a name below sets it.
        report.representative = viewer.customerType == 1 ? viewer.repName : "";
    } else {
        return report;
    }
    std::string wanted = Trimmed(saticiadi);
    // Empty text or a lone "." means no narrowing; a lookup result that is not positive also
    // leaves both the filter and the header unchanged.
    if (!wanted.empty() && wanted != ".") {
        std::int64_t repId = QueryInt(sql, "SELECT id FROM sales_reps WHERE name = :n ORDER BY id",
                                      Params().Add("n", wanted), 0);
        if (repId > 0) {
            filter += " AND a.sales_rep_id = :named";
            params.Add("named", repId);
            report.representative = wanted;
        }
    }
    // This query and LoadLedgers both alias accounts as a, so the same filter and params select
    // the same accounts in both.
    auto accounts = QueryPacket(sql,
                                "SELECT a.id, a.code, a.name, COALESCE(r.name, '') FROM accounts a LEFT JOIN "
                                "sales_reps r ON r.id = a.sales_rep_id WHERE " +
                                    filter + " ORDER BY a.code",
                                params,
                                {{"id", FieldType::LargeInt},
                                 {"code", FieldType::String},
                                 {"name", FieldType::String},
                                 {"rep", FieldType::String}});
    auto ledgers = LoadLedgers(sql, filter, params, asOf);
    for (size_t r = 0; r < accounts->RowCount(); ++r) {
        auto it = ledgers.find(accounts->AsInt(r, 0));
        // Accounts without movements up to asOf get no row.
        if (it == ledgers.end()) {
            continue;
        }
        ReceivableRow row;
        row.accountCode = accounts->AsString(r, 1);
        row.accountName = accounts->AsString(r, 2);
        row.representative = accounts->AsString(r, 3);
        FillBuckets(row, it->second, asOf);
        // A row stays when either its balance or its open buckets reach kCent, so an account with
        // everything settled is left out.
        bool anything = std::abs(row.balance) >= kCent ||
                        row.overdue + row.due30 + row.due60 + row.due90 + row.dueLater >= kCent;
        if (anything) {
            report.rows.push_back(std::move(row));
        }
    }
    return report;
}

std::optional<SalesTable> LoadSalesTable(soci::session& sql, std::int64_t accountId, const std::string& from,
                                         const std::string& to, const std::string& saticiadi) {
    auto a =
        QueryPacket(sql,
                    "SELECT a.code, a.name, COALESCE(r.name, '') FROM accounts a LEFT JOIN sales_reps r ON "
                    "r.id = a.sales_rep_id WHERE a.id = :a",
                    Params().Add("a", accountId),
                    {{"code", FieldType::String}, {"name", FieldType::String}, {"rep", FieldType::String}});
    if (a->RowCount() == 0) {
        return std::nullopt;
    }
    SalesTable t;
    t.from = from;
    t.to = to;
    t.accountCode = a->AsString(0, 0);
    t.accountName = a->AsString(0, 1);
    std::string accountRep = a->AsString(0, 2);
    std::string sent = Trimmed(saticiadi);
    // A representative name sent by the caller (neither empty nor ".") heads the table; otherwise
    // the account's own representative does.
    t.representative = sent.empty() || sent == "." ? accountRep : sent;

    auto inv =
        QueryPacket(sql,
                    "SELECT SUBSTR(i.issued_at, 1, 7), COALESCE(r.name, ''), i.kind, COUNT(*), "
                    "SUM(i.total_with_tax) FROM invoices i LEFT JOIN sales_reps r ON r.id = i.sales_rep_id "
                    "WHERE i.account_id = :a AND SUBSTR(i.issued_at, 1, 10) >= :f AND "
                    "SUBSTR(i.issued_at, 1, 10) <= :t GROUP BY SUBSTR(i.issued_at, 1, 7), COALESCE(r.name, "
                    "''), i.kind",
                    Params().Add("a", accountId).Add("f", from).Add("t", to),
                    {{"month", FieldType::String},
                     {"rep", FieldType::String},
                     {"kind", FieldType::String},
                     {"count", FieldType::LargeInt},
                     {"sum", FieldType::Float}});
    // Keyed by month and then representative, so iteration visits months in ascending order with
    // all representatives of a month together, which the month loop below relies on.
    std::map<std::pair<std::string, std::string>, MonthFigures> figures;
    for (size_t r = 0; r < inv->RowCount(); ++r) {
        std::string rep = inv->AsString(r, 1);
        // Invoices without a representative are filed under the account's representative and add
        // into that key's figures.
        if (rep.empty()) {
            rep = accountRep;
        }
        MonthFigures& m = figures[{inv->AsString(r, 0), rep}];
        m.month = inv->AsString(r, 0);
        m.representative = rep;
        m.invoiceCount += static_cast<int>(inv->AsInt(r, 3));
        std::string kind = inv->AsString(r, 2);
        double amount = inv->AsDouble(r, 4);
        bool purchase = IsPurchase(kind);
        // A purchase kind adds to purchaseReturns or purchases, and any other kind to salesReturns
        // or sales, depending on whether a return word occurs in it.
        bool back = IsReturn(kind);
        (purchase ? (back ? m.purchaseReturns : m.purchases) : (back ? m.salesReturns : m.sales)) += amount;
    }

    Params period = Params().Add("a", accountId).Add("f", from).Add("t", to);
    std::int64_t movements = QueryInt(sql,
                                      "SELECT COUNT(*) FROM account_movements WHERE account_id = :a AND "
                                      "SUBSTR(moved_at, 1, 10) >= :f AND SUBSTR(moved_at, 1, 10) <= :t",
                                      period);
    // A period with no invoices and no movements gives no table, even when an opening balance
    // exists.
    if (figures.empty() && movements == 0) {
        return std::nullopt;
    }
    // The opening balance counts movements strictly before `from`; the closing balance counts
    // those up to and including `to`.
    t.openingBalance = IkiHaneYuvarla(QueryDouble(sql,
                                                  "SELECT SUM(debit - credit) FROM account_movements WHERE "
                                                  "account_id = :a AND SUBSTR(moved_at, 1, 10) < :f",
                                                  Params().Add("a", accountId).Add("f", from)));
    t.closingBalance = IkiHaneYuvarla(QueryDouble(sql,
                                                  "SELECT SUM(debit - credit) FROM account_movements WHERE "
                                                  "account_id = :a AND SUBSTR(moved_at, 1, 10) <= :t",
                                                  Params().Add("a", accountId).Add("t", to)));
    // Collections are only the credits tied to a collection record within the period.
    t.collections =
        IkiHaneYuvarla(QueryDouble(sql,
                                   "SELECT SUM(credit) FROM account_movements WHERE account_id = :a AND "
                                   "collection_id IS NOT NULL AND SUBSTR(moved_at, 1, 10) >= :f AND "
                                   "SUBSTR(moved_at, 1, 10) <= :t",
                                   period));

    // Every month of the period, in order; months without invoices as rows of zeros.
    int y1 = std::stoi(from.substr(0, 4)), m1 = std::stoi(from.substr(5, 2));
    int y2 = std::stoi(to.substr(0, 4)), m2 = std::stoi(to.substr(5, 2));
    // A period from month 11 of one year to month 2 of the next gives 1*12 + (2 - 11) + 1 = 4
    // months.
    int span = (y2 - y1) * 12 + (m2 - m1) + 1;
    auto next = figures.begin();
    for (int i = 0, y = y1, m = m1; i < span; ++i) {
        // Seven characters for "YYYY-MM" plus the terminating null.
        char key[8];
        std::snprintf(key, sizeof key, "%04d-%02d", y, m);
        bool any = false;
        // Consumes every representative's figures for this month; the cursor only moves forward,
        // which works because the query returns only months inside the period and the map keeps
        // them sorted.
        for (; next != figures.end() && next->first.first == key; ++next) {
            MonthFigures f = next->second;
            f.sales = IkiHaneYuvarla(f.sales);
            f.salesReturns = IkiHaneYuvarla(f.salesReturns);
            f.purchases = IkiHaneYuvarla(f.purchases);
            f.purchaseReturns = IkiHaneYuvarla(f.purchaseReturns);
            t.months.push_back(f);
            any = true;
        }
        // Months without figures get a row of zeros only when the period spans at most
        // kMonthsListedWhole months.
        if (!any && span <= kMonthsListedWhole) {
            MonthFigures empty;
            empty.month = key;
            t.months.push_back(empty);
        }
        // Month 13 rolls over to month 1 of the next year.
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return t;
}

std::string RaporPdf(Store& store, int raporno, int /*bolum*/, int idno, int carino,
                     const std::string& saticiadi, double tarih1, double tarih2,
                     const std::string& printedAt) {
    // Only reports 6 and 7 are produced; any other number gives an empty string before any
    // database work.
    if (raporno != 6 && raporno != 7) {
        return {};
    }
    std::optional<std::string> d1 = DateOfArgument(tarih1);
    std::optional<std::string> d2 = DateOfArgument(tarih2);
    // Both dates must be valid even for report 6, which reads only tarih1.
    if (!d1 || !d2 || carino < 0) {
        return {};
    }
    std::string stamp = printedAt.empty() ? LocalDateTimeText() : printedAt;
    // The data first, on a leased session; the drawing after the session went back to the pool.
    std::optional<BulkReceivables> bulk;
    std::optional<AccountSummary> summary;
    std::optional<SalesTable> table;
    {
        Store::Lease lease = store.Acquire();
        soci::session& sql = lease.Session();
        // Unknown or inactive users end here with no PDF.
        ReportViewer viewer = LoadViewer(sql, idno);
        if (!viewer.known) {
            return {};
        }
        // Report 6 on account 0 is the bulk list; report 7 needs an account, so report 7 with
        // account 0 leaves everything empty and yields no PDF.
        if (raporno == 6 && carino == 0) {
            bulk = LoadBulkReceivables(sql, viewer, saticiadi, *d1);
        } else if (carino > 0 && ViewerMaySee(sql, viewer, carino)) {
            if (raporno == 6) {
                summary = LoadAccountSummary(sql, carino, *d1);
            } else {
                // The dates are ordered first, so either argument order works, because
                // "YYYY-MM-DD" strings sort as dates.
                table = LoadSalesTable(sql, carino, std::min(*d1, *d2), std::max(*d1, *d2), saticiadi);
            }
        }
    }
    // A bulk report without rows draws nothing.
    if (bulk && !bulk->rows.empty()) {
        bulk->printedAt = stamp;
        return BulkReceivablesPdf(*bulk);
    }
    if (summary) {
        summary->printedAt = stamp;
        return AccountSummaryPdf(*summary);
    }
    if (table) {
        table->printedAt = stamp;
        return SalesTablePdf(*table);
    }
    return {};
}

std::string SanalPosMakbuzPdf(Store& store, int sirano, const std::string& printedAt) {
    std::optional<CardPaymentReceipt> receipt;
    {
        Store::Lease lease = store.Acquire();
        // The session is held only while loading, and drawing happens after it returns to the
        // pool; an unknown or non-positive number gives an empty string.
        receipt = LoadCardPaymentReceipt(lease.Session(), sirano);
    }
    if (!receipt) {
        return {};
    }
    receipt->printedAt = printedAt.empty() ? LocalDateTimeText() : printedAt;
    return CardPaymentReceiptPdf(*receipt);
}
