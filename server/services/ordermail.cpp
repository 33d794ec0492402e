/*
 * Composes a plain-text order confirmation from the order head, account, delivery and cargo names
 * and the order lines, then inserts it as a row of the outbox table through the session it is
 * given. QueueOrderConfirmation chooses recipients first, the dealer's address and, for a
 * representative caller, the user's or representative's address, and returns before reading the
 * lines when neither is usable. UsableAddress screens each candidate and Quantity prints line
 * quantities compactly. No mail is sent here; the row waits in the outbox.
 */
#include "server/services/ordermail.h"

#include <cstdio>

namespace {

// Whether the text can be one address of the mail (the delivery checks it again).
bool UsableAddress(const std::string& text) {
    // Needs an @ with text on both sides and no whitespace, comma, semicolon, angle bracket or
    // quote, so one value cannot carry several recipients; a@b passes, while @b and a@ fail.
    auto at = text.find('@');
    return at != std::string::npos && at > 0 && at + 1 < text.size() &&
           text.find_first_of(" \t\r\n,;<>\"") == std::string::npos;
}

std::string Quantity(double value) {
    // %g drops trailing zeros, so 3 prints as 3 and 2.5 as 2.5, but with six significant digits
    // 1234567 prints as 1.23457e+06.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

void QueueOrderConfirmation(const ServiceContext& ctx, soci::session& sql, const Caller& caller,
                            std::int64_t order, std::int64_t account) {
    // Matching both order id and account means an order of another account gives no row and
    // nothing is queued; the LEFT JOINs keep the order when a delivery type, cargo type or company
    // is missing, printing an empty name.
    auto head = QueryPacket(
        sql,
        "SELECT a.code, a.name, a.email, o.ordered_at, COALESCE(d.name, ''), "
        "COALESCE(c.name, ''), COALESCE(k.name, ''), o.message FROM orders o "
        "JOIN accounts a ON a.id = o.account_id "
        "LEFT JOIN delivery_types d ON d.id = o.delivery_type_id "
        "LEFT JOIN cargo_types c ON c.id = o.cargo_type_id "
        "LEFT JOIN cargo_companies k ON k.id = o.cargo_company_id WHERE o.id = :o AND o.account_id = :a",
        Params().Add("o", order).Add("a", account),
        {{"code", FieldType::String},
         {"name", FieldType::String},
         {"email", FieldType::String},
         {"at", FieldType::String},
         {"delivery", FieldType::String},
         {"cargo", FieldType::String},
         {"company", FieldType::String},
         {"message", FieldType::String}});
    if (head->RowCount() == 0) {
        return;
    }
    std::string to;
    std::string dealer = head->AsString(0, 2);
    // An unusable dealer address is dropped without stopping a mail to the representative.
    if (UsableAddress(dealer)) {
        to = dealer;
    }
    std::string rep;
    if (caller.IsRep()) {
        // The user's own mail wins; when it is blank the linked sales rep's mail is used, and an
        // empty string when neither exists.
        rep =
            QueryText(sql,
                      "SELECT CASE WHEN u.mail <> '' THEN u.mail ELSE COALESCE(r.mail, '') END FROM users u "
                      "LEFT JOIN sales_reps r ON r.id = u.sales_rep_id WHERE u.id = :u",
                      Params().Add("u", caller.userId));
        // A rep address equal to the dealer's is not added twice, and rep is cleared whenever it
        // is not added, so reply_to stays empty.
        if (UsableAddress(rep) && rep != dealer) {
            to += (to.empty() ? "" : ", ") + rep;
        } else {
            rep.clear();
        }
    }
    if (to.empty()) {
        return;
    }
    auto lines =
        QueryPacket(sql,
                    "SELECT l.line_no, s.code, s.name, l.quantity FROM order_lines l JOIN stock_items s "
                    "ON s.id = l.stock_id WHERE l.order_id = :o ORDER BY l.line_no",
                    Params().Add("o", order),
                    {{"no", FieldType::Integer},
                     {"code", FieldType::String},
                     {"name", FieldType::String},
                     {"quantity", FieldType::Float}});
    std::string number = std::to_string(order);
    std::string body = "Sayın " + head->AsString(0, 1) + ",\n\n" + number +
                       " numaralı siparişiniz alınmıştır.\n\n"
                       "Sipariş No: " +
                       number + "\nTarih: " + head->AsString(0, 3) + "\nCari: " + head->AsString(0, 0) + " " +
                       head->AsString(0, 1) + "\nTeslim: " + head->AsString(0, 4) +
                       "\nKargo: " + head->AsString(0, 5) + " / " + head->AsString(0, 6) + "\n";
    if (!head->AsString(0, 7).empty()) {
        body += "Açıklama: " + head->AsString(0, 7) + "\n";
    }
    body += "\nSıra  Stok Kodu  Stok Adı  Miktar\n";
    // Lines print in line_no order; the closing total counts lines, not quantities.
    for (std::size_t r = 0; r < lines->RowCount(); ++r) {
        body += std::to_string(lines->AsInt(r, 0)) + "  " + lines->AsString(r, 1) + "  " +
                lines->AsString(r, 2) + "  " + Quantity(lines->AsDouble(r, 3)) + "\n";
    }
    body += "\nToplam " + std::to_string(lines->RowCount()) + " kalem.\n";
    // Runs on the caller's session, so the outbox row commits or rolls back together with that
    // transaction; reply_to carries the representative's address or stays empty.
    Execute(sql,
            "INSERT INTO outbox (created_at, kind, subject, body, recipient, reply_to) VALUES "
            "(:at, 'siparis', :subject, :body, :to, :reply)",
            Params()
                .Add("at", ctx.Now())
                .Add("subject", "Siparişiniz alındı - No " + number)
                .Add("body", body)
                .Add("to", to)
                .Add("reply", rep));
}
