// Notices and promotions: tab badges, the notice line, the overdue warning, opening
// advertisements, announcements and banners.
#include "server/services/context.h"

#include "common/codec.h"
#include "common/dates.h"
#include "common/links.h"
#include "common/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// Announcements and advertisements show from their first day to their last (either may be open).
constexpr const char* kShowsToday =
    " AND (shows_from = '' OR shows_from <= :today1) AND (shows_until = '' OR shows_until >= :today2)";

// kShowsToday names the date twice, once for each bound, so both names get today's date here and
// callers can append further parameters such as the offset.
Params Today(const ServiceContext& ctx) {
    std::string today = ctx.Today();
    return Params().Add("today1", today).Add("today2", today);
}

// Builds a single-row packet of five badge values for the account resolved from the login record:
// its basket line count, the count of new active stock, running campaigns (zero when the caller
// may not see campaigns), announcements showing today, and the summed remaining quantity.
std::vector<Value> BalonGetir(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in) {
    auto record = ArgLogin(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    soci::session& sql = lease.Session();
    std::int64_t account = RecordAccount(sql, caller, *record);
    std::string today = ctx.Today();
    auto out = std::make_shared<DataPacket>(std::vector<ColumnDef>{{"SEPET", FieldType::Integer},
                                                                   {"YENI", FieldType::Integer},
                                                                   {"KAMPANYA", FieldType::Integer},
                                                                   {"DUYURU", FieldType::Integer},
                                                                   {"BAKIYE", FieldType::Float}});
    // All five values go into this one row; column indexes 0 to 4 follow the ColumnDef order
    // above.
    size_t r = out->AppendRow();
    out->SetInt(
        r, 0,
        QueryInt(sql, "SELECT COUNT(*) FROM basket_lines WHERE account_id = :a", Params().Add("a", account)));
    // Counts across all stock rather than per account, so every caller gets the same number.
    out->SetInt(r, 1,
                QueryInt(sql, "SELECT COUNT(*) FROM stock_items WHERE is_new = 1 AND active = 1", Params()));
    // A campaign counts only while its stock item is active; a NULL start or end leaves that side
    // open, so starts_on NULL with ends_on equal to today still counts.
    out->SetInt(r, 2,
                caller.CampaignsAllowed()
                    ? QueryInt(sql,
                               "SELECT COUNT(*) FROM campaigns c JOIN stock_items s ON s.id = c.stock_id "
                               "WHERE s.active = 1 AND (c.starts_on IS NULL OR c.starts_on <= :t1) "
                               "AND (c.ends_on IS NULL OR c.ends_on >= :t2)",
                               Params().Add("t1", today).Add("t2", today))
                    : 0);
    // Uses the same kind, active flag and kShowsToday filter as AcilisEkranlarVer2, so this badge
    // equals the number of screens that call returns.
    out->SetInt(r, 3,
                QueryInt(sql,
                         std::string("SELECT COUNT(*) FROM opening_screens WHERE kind = 'announcement' AND "
                                     "active = 1") +
                             kShowsToday,
                         Today(ctx)));
    // The back-order badge: the quantity still to be delivered on the account's orders.
    out->SetDouble(
        r, 4,
        QueryDouble(sql,
                    "SELECT COALESCE(SUM(ol.remaining), 0) FROM order_lines ol JOIN orders o "
                    "ON o.id = ol.order_id WHERE o.account_id = :a AND o.status <> 8 AND ol.remaining > 0",
                    Params().Add("a", account)));
    return {PacketPtr(out)};
}

// Reads the notice_line setting on every call; the caller and arguments are ignored.
std::vector<Value> KayanYaziGetir(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    Store::Lease lease = ctx.store->Acquire();
    // Served with web links only, whoever stored it.
    return {WithWebLinksOnly(
        QueryText(lease.Session(), "SELECT value FROM settings WHERE name = 'notice_line'", Params()))};
}

// The warning shown on the basket page when the account has debts past their due date: the
// credits pay the oldest debts first; what stays unpaid of a debt due before today is overdue.
std::vector<Value> CariVadeGunGecmismiBul(const ServiceContext& ctx, const Caller& caller,
                                          const std::vector<Value>& in) {
    // The account comes straight from the argument, so CheckAccount is the only gate; a refused
    // caller gets an empty string, the same answer as an account with nothing overdue.
    std::int32_t account = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    if (!CheckAccount(lease.Session(), caller, account)) {
        return {std::string()};
    }
    // A blank due_on falls back to moved_at, and rows sort on that text and then id, so the
    // oldest-first order relies on the date text sorting like the date.
    auto p =
        QueryPacket(lease.Session(),
                    "SELECT debit, credit, CASE WHEN due_on = '' THEN moved_at ELSE due_on END AS due "
                    "FROM account_movements WHERE account_id = :a ORDER BY due, id",
                    Params().Add("a", account),
                    {{"debit", FieldType::Float}, {"credit", FieldType::Float}, {"due", FieldType::String}});
    // First pass pools every credit on the account, whatever its own date.
    double credit = 0;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        credit += p->AsDouble(r, 1);
    }
    double today = 0;
    ParseDateText(ctx.Today(), today);
    double overdue = 0;
    int days = 0;
    // Second pass spends the pool on debits in due order. Example: credits 150, debits 100 due ten
    // days ago and 80 due three days ago: the first is fully paid, the remaining 50 pays part of
    // the second, 30 stays open and overdue, and days becomes 3.
    for (size_t r = 0; r < p->RowCount(); ++r) {
        double debit = p->AsDouble(r, 0);
        // Rows without a debit are skipped here; their credit is already in the pool.
        if (debit <= 0) {
            continue;
        }
        double paid = std::min(debit, credit);
        credit -= paid;
        double open = debit - paid;
        double due = 0;
        std::string dueText = p->AsString(r, 2);
        // Open amounts under half a cent count as paid, and an unparseable due text or a due date
        // of today or later is not overdue; only the first ten characters are parsed, so a longer
        // text is cut before parsing.
        if (open < 0.005 || !ParseDateText(dueText.substr(0, 10), due) || due >= today) {
            continue;
        }
        overdue += open;
        // Keeps the largest gap across the overdue debts, so days reports the oldest one; lround
        // turns the difference into whole days.
        days = std::max(days, static_cast<int>(std::lround(today - due)));
    }
    // The zero test uses the rounded sum, the same amount the message prints.
    overdue = IkiHaneYuvarla(overdue);
    if (overdue <= 0) {
        return {std::string()};
    }
    return {"Vadesi geçmiş " + FormatAmount(overdue, NumberSeparators{U',', U'.'}) +
            " TL bakiyeniz bulunmaktadır (" + std::to_string(days) + " gün). Lütfen ödemenizi yapınız."};
}

// Counts today's active ads with the same filter AcilisREklamVer pages through, so positions 0 to
// count minus one each return a screen unless the table changes between calls.
std::vector<Value> AcilisReklamAdet(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    Store::Lease lease = ctx.store->Acquire();
    return {static_cast<std::int32_t>(QueryInt(
        lease.Session(),
        std::string("SELECT COUNT(*) FROM opening_screens WHERE kind = 'ad' AND active = 1") + kShowsToday,
        Today(ctx)))};
}

// Fills a screen from row r of a packet laid out by ScreenColumns: column 1 gives the sort number,
// 2 the title, 3 the target, and column 0 the id for a separate picture read. With no picture
// bytes the image stays unset; present bytes go through HexKodla.
std::shared_ptr<TAcilisEkran> Screen(const ServiceContext& ctx, soci::session& sql, const DataPacket& p,
                                     size_t r) {
    auto screen = std::make_shared<TAcilisEkran>();
    screen->SetSiraNo(static_cast<std::int32_t>(p.AsInt(r, 1)));
    screen->SetBaslik(p.AsString(r, 2));
    screen->SetArama(p.AsString(r, 3));
    auto bytes = ctx.store->ReadBlob(sql, "SELECT picture FROM opening_screens WHERE id = ?", p.AsInt(r, 0));
    if (bytes) {
        screen->SetResim(HexKodla(*bytes));
    }
    return screen;
}

// Built once on first use and shared by both screen queries; its order must match their SELECT
// lists and the indexes Screen reads.
const std::vector<ColumnDef>& ScreenColumns() {
    static const std::vector<ColumnDef> cols{{"id", FieldType::LargeInt},
                                             {"sort", FieldType::Integer},
                                             {"title", FieldType::String},
                                             {"target", FieldType::String}};
    return cols;
}

// One opening advertisement by its 0-based position; a position out of range gives an empty
// record (the client shows nothing new) rather than an error.
std::vector<Value> AcilisREklamVer(const ServiceContext& ctx, const Caller&, const std::vector<Value>& in) {
    // A negative position is answered before any lease is taken.
    std::int32_t position = ArgInt(in, 0);
    if (position < 0) {
        return {ObjectPtr(std::make_shared<TAcilisEkran>())};
    }
    Store::Lease lease = ctx.store->Acquire();
    // LIMIT 1 OFFSET picks the position-th ad in sort_order then id order; id breaks ties, so
    // equal sort values still give each ad a stable position.
    auto p = QueryPacket(
        lease.Session(),
        std::string(
            "SELECT id, sort_order, title, target FROM opening_screens WHERE kind = 'ad' AND active = 1") +
            kShowsToday + " ORDER BY sort_order, id LIMIT 1 OFFSET :o",
        Today(ctx).Add("o", position), ScreenColumns());
    if (p->RowCount() == 0) {
        return {ObjectPtr(std::make_shared<TAcilisEkran>())};
    }
    return {ObjectPtr(Screen(ctx, lease.Session(), *p, 0))};
}

// Returns every announcement showing today in sort_order then id order, reading each picture on
// the same lease, all wrapped in one TAcilisEkranlariki.
std::vector<Value> AcilisEkranlarVer2(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    Store::Lease lease = ctx.store->Acquire();
    auto p = QueryPacket(lease.Session(),
                         std::string("SELECT id, sort_order, title, target FROM opening_screens WHERE kind = "
                                     "'announcement' AND active = 1") +
                             kShowsToday + " ORDER BY sort_order, id",
                         Today(ctx), ScreenColumns());
    std::vector<std::shared_ptr<TAcilisEkran>> screens;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        screens.push_back(Screen(ctx, lease.Session(), *p, r));
    }
    auto list = std::make_shared<TAcilisEkranlariki>();
    list->SetEkranlar(std::move(screens));
    return {ObjectPtr(list)};
}

// Returns two values, the byte count and then the bytes; a slot with no row yields size 0 and an
// empty stream rather than an error.
std::vector<Value> Banner(const ServiceContext& ctx, int slot) {
    Store::Lease lease = ctx.store->Acquire();
    auto bytes = ctx.store->ReadBlob(lease.Session(), "SELECT bytes FROM banners WHERE slot = ?", slot);
    StreamBytes stream{bytes ? std::move(*bytes) : std::string()};
    // The size is read from the stream because the blob's bytes were moved into it.
    auto size = static_cast<std::int64_t>(stream.bytes.size());
    return {size, std::move(stream)};
}

// The three entry points differ only in the slot they pass: 1, 2 and 3.
std::vector<Value> BannerResimVer(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    return Banner(ctx, 1);
}

std::vector<Value> BannerResimVer2(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    return Banner(ctx, 2);
}

std::vector<Value> BannerResimVer3(const ServiceContext& ctx, const Caller&, const std::vector<Value>&) {
    return Banner(ctx, 3);
}

} // namespace

// Each handler is registered under the string given here, with the shared ctx captured by the
// lambda.
void RegisterNotices(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("BalonGetir", BalonGetir);
    add("KayanYaziGetir", KayanYaziGetir);
    add("CariVadeGunGecmismiBul", CariVadeGunGecmismiBul);
    add("AcilisReklamAdet", AcilisReklamAdet);
    add("AcilisREklamVer", AcilisREklamVer);
    add("AcilisEkranlarVer2", AcilisEkranlarVer2);
    // Header banner and top strip are GIF pictures, the bottom strip a BMP.
    add("BannerResimVer", BannerResimVer);
    add("BannerResimVer2", BannerResimVer2);
    add("BannerResimVer3", BannerResimVer3);
}
