// The representatives' audit record (rep_audit).
#include "server/services/audit.h"

#include "server/services/pricing.h"

#include <cstdio>
#include <ostream>

namespace {

// Formats with two decimals for prices in the audit texts, so 12.5 becomes "12.50".
std::string Fixed2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// "; discounts 10+5" from the four rates that stand from column `first` on in the first row.
std::string DiscountsPart(const DataPacket& p, size_t first) {
    // Reads only row 0: columns first to first+3 hold the four rates. When DiscountText gives an
    // empty string, the part reads "discounts 0".
    DiscountRates rates{
        {p.AsDouble(0, first), p.AsDouble(0, first + 1), p.AsDouble(0, first + 2), p.AsDouble(0, first + 3)}};
    std::string discounts = DiscountText(rates);
    return "; discounts " + (discounts.empty() ? "0" : discounts);
}

// Describes one basket line as "quantity …; price …; discounts …". The caller's condition picks
// the line. Only the first matching row is used, and an empty string means no line matched.
std::string LineText(soci::session& sql, const std::string& where, Params params) {
    auto p = QueryPacket(
        sql, "SELECT quantity, unit_price, rate1, rate2, rate3, rate4 FROM basket_lines WHERE " + where,
        std::move(params),
        {{"q", FieldType::Float},
         {"p", FieldType::Float},
         {"r1", FieldType::Float},
         {"r2", FieldType::Float},
         {"r3", FieldType::Float},
         {"r4", FieldType::Float}});
    if (p->RowCount() == 0) {
        return {};
    }
    // Price is column 1 and the rates start at column 2, following the SELECT order above.
    return "quantity " + FormatQuantity(p->AsDouble(0, 0)) + "; price " + Fixed2(p->AsDouble(0, 1)) +
           DiscountsPart(*p, 2);
}

} // namespace

// Uses %g, so whole quantities lose their decimals: 3.0 becomes "3" and 2.5 stays "2.5". %g keeps
// six significant digits, so 1234567 becomes "1.23457e+06".
std::string FormatQuantity(double quantity) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", quantity);
    return buf;
}

// Records the change only when the caller is a sales representative. Other callers leave rep_audit
// untouched.
void AuditRepChange(const ServiceContext& ctx, soci::session& sql, const Caller& caller, std::int64_t account,
                    const AuditEntry& entry) {
    if (caller.IsRep()) {
        AuditChange(ctx, sql, caller, account, entry);
    }
}

// Writes one rep_audit row unconditionally, stamped with ctx.Now() and the caller's user id and
// name.
void AuditChange(const ServiceContext& ctx, soci::session& sql, const Caller& caller, std::int64_t account,
                 const AuditEntry& entry) {
    // The subject goes through ClipText with a limit of 250 and the before and after texts with
    // 500 each. The entry's stock and document ids are stored as given.
    Execute(
        sql,
        "INSERT INTO rep_audit (happened_at, user_id, user_name, account_id, action, stock_id, document_id, "
        "subject, before_text, after_text) VALUES (:t, :u, :n, :a, :k, :s, :d, :j, :b, :f)",
        Params()
            .Add("t", ctx.Now())
            .Add("u", caller.userId)
            .Add("n", caller.userName)
            .Add("a", account)
            .Add("k", entry.action)
            .Add("s", entry.stock)
            .Add("d", entry.document)
            .Add("j", ClipText(entry.subject, 250))
            .Add("b", ClipText(entry.before, 500))
            .Add("f", ClipText(entry.after, 500)));
}

// Finds the basket line by account and stock pair rather than by line id.
std::string BasketLineText(soci::session& sql, std::int64_t account, std::int64_t stock) {
    return LineText(sql, "account_id = :a AND stock_id = :s", Params().Add("a", account).Add("s", stock));
}

std::string BasketLineTextById(soci::session& sql, std::int64_t line) {
    return LineText(sql, "id = :id", Params().Add("id", line));
}

// Like the basket text, but adds the remaining quantity. The column offsets shift by one, so price
// is column 2 and the rates start at column 3.
std::string OrderLineText(soci::session& sql, std::int64_t line) {
    auto p =
        QueryPacket(sql,
                    "SELECT quantity, remaining, unit_price, rate1, rate2, rate3, rate4 FROM order_lines "
                    "WHERE id = :id",
                    Params().Add("id", line),
                    {{"q", FieldType::Float},
                     {"rest", FieldType::Float},
                     {"p", FieldType::Float},
                     {"r1", FieldType::Float},
                     {"r2", FieldType::Float},
                     {"r3", FieldType::Float},
                     {"r4", FieldType::Float}});
    if (p->RowCount() == 0) {
        return {};
    }
    return "quantity " + FormatQuantity(p->AsDouble(0, 0)) + "; remaining " +
           FormatQuantity(p->AsDouble(0, 1)) + "; price " + Fixed2(p->AsDouble(0, 2)) + DiscountsPart(*p, 3);
}

// Gives "code-name" for the stock item, for example "A12-Bolt", or an empty string when the id has
// no row.
std::string StockSubject(soci::session& sql, std::int64_t stock) {
    auto p = QueryPacket(sql, "SELECT code, name FROM stock_items WHERE id = :s", Params().Add("s", stock),
                         {{"code", FieldType::String}, {"name", FieldType::String}});
    return p->RowCount() == 0 ? std::string() : p->AsString(0, 0) + "-" + p->AsString(0, 1);
}

// Writes the account's audit entries as tab-separated lines to `out` and returns true. When the
// code is unknown, it sets `error` and returns false, writing nothing.
bool WriteRepAudit(soci::session& sql, const std::string& accountCode, const std::string& since,
                   std::ostream& out, std::string& error) {
    std::int64_t account =
        QueryInt(sql, "SELECT id FROM accounts WHERE code = :c", Params().Add("c", accountCode));
    // A result of 0 is taken to mean there is no account with this code.
    if (account == 0) {
        error = "no account with the code " + accountCode;
        return false;
    }
    // `since` is inclusive. The id breaks ties between entries with the same time, so their order
    // is stable.
    auto p =
        QueryPacket(sql,
                    "SELECT happened_at, user_name, action, subject, document_id, before_text, after_text "
                    "FROM rep_audit WHERE account_id = :a AND happened_at >= :s ORDER BY happened_at, id",
                    Params().Add("a", account).Add("s", since),
                    {{"at", FieldType::String},
                     {"user", FieldType::String},
                     {"action", FieldType::String},
                     {"subject", FieldType::String},
                     {"document", FieldType::LargeInt},
                     {"before", FieldType::String},
                     {"after", FieldType::String}});
    for (size_t r = 0; r < p->RowCount(); ++r) {
        std::string subject = p->AsString(r, 3);
        // A nonzero document id is appended to the subject: "A12-Bolt" with document 42 gives
        // "A12-Bolt #42", and an empty subject gives "#42".
        if (p->AsInt(r, 4) != 0) {
            subject += (subject.empty() ? "" : " ") + std::string("#") + std::to_string(p->AsInt(r, 4));
        }
        std::string before = p->AsString(r, 5), after = p->AsString(r, 6);
        // Columns are time, user, action and subject, then "before -> after". Each empty side is
        // shown as "-", so a new value reads "- -> quantity 3; …".
        out << p->AsString(r, 0) << "\t" << p->AsString(r, 1) << "\t" << p->AsString(r, 2) << "\t" << subject
            << "\t" << (before.empty() ? "-" : before) << " -> " << (after.empty() ? "-" : after) << "\n";
    }
    return true;
}
