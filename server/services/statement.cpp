// The account statement and its documents: invoices with lines and totals, collections and
// payments, card payment numbers and receipts, and the balance as text.
#include "server/services/context.h"

#include "common/numbers.h"
#include "server/reports/reportqueries.h"
#include "server/store/cardlinks.h"

#include <nlohmann/json.hpp>

namespace {

// The account of an invoice, of a collection :id.
const char* const kInvoiceAccount = "SELECT account_id FROM invoices WHERE id = :id";
// Both queries take the document number as :id and are handed to CheckDocument together with that
// number.
const char* const kCollectionAccount = "SELECT account_id FROM collections WHERE id = :id";

// Movements in statement order: by date, then in the order they were booked. BAKIYE and D are
// the client's to fill; IDNO names the invoice or collection behind a movement (0 for others).
std::vector<Value> CariEkstreVer(const ServiceContext& ctx, const Caller& caller,
                                 const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    // The account check runs on the same leased session before any movement is read.
    CheckAccount(lease.Session(), caller, account);
    using F = FieldType;
    // Columns map to the field list by position. The two CASTs give BAKIYE and D typed placeholder
    // values. COALESCE takes the invoice number, else the collection number, else 0.
    return {
        QueryPacket(lease.Session(),
                    "SELECT m.account_id, m.moved_at, m.kind, m.document_no, m.debit, m.credit, m.currency, "
                    "CAST(0 AS DOUBLE PRECISION), CAST(' ' AS TEXT), COALESCE(m.invoice_id, m.collection_id, "
                    "0), m.description, m.due_on "
                    "FROM account_movements m WHERE m.account_id = :acc ORDER BY m.moved_at, m.id",
                    Params().Add("acc", account),
                    {{"CARINO", F::Integer},
                     {"TARIH", F::Date},
                     {"TURADI", F::String, 50},
                     {"EVRAK", F::String, 30},
                     {"BORC", F::Float},
                     {"ALACAK", F::Float},
                     {"KUR", F::String, 5},
                     {"BAKIYE", F::Float},
                     {"D", F::String, 1},
                     {"IDNO", F::Integer},
                     {"ACIKLAMA", F::String, 250},
                     {"VADE", F::Date}})};
}

// The lines of an invoice of the account; none when the invoice belongs to another account.
std::vector<Value> FaturaGetir(const ServiceContext& ctx, const Caller& caller,
                               const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    std::int32_t invoice = ArgInt(in, 1);
    Store::Lease lease = ctx.store->Acquire();
    CheckAccount(lease.Session(), caller, account);
    // The WHERE clause also binds :acc, so an invoice of another account gives no rows, even when
    // the caller may see both accounts.
    CheckDocument(lease.Session(), caller, kInvoiceAccount, invoice);
    using F = FieldType;
    // rate1 to rate4 fill INDIRIM1 to INDIRIM4, and the four literal zeros fill INDIRIM5 to
    // INDIRIM8. SUBSTR(…, 12, 8) takes the time part of a "YYYY-MM-DD HH:MM:SS" text. The currency
    // columns divide the local amounts by the rate, e.g. a unit price of 350 at rate 35 gives 10.
    // The LEFT JOINs keep invoices that have no sales rep or order.
    return {QueryPacket(
        lease.Session(),
        "SELECT s.oem_no, s.name, s.finish_code, s.brand, s.model, s.main_group, s.unit, l.quantity, "
        "l.unit_price, "
        "l.amount, l.rate1, l.rate2, l.rate3, l.rate4, 0, 0, 0, 0, l.tax_rate, l.discount_amount, "
        "l.expense_amount, l.expense1, l.expense2, l.net_unit_price, l.net_amount, l.tax_amount, "
        "s.special_code, "
        "s.code, i.issued_at, i.kind, i.document_no, i.waybill_no, i.waybill_date, l.note, "
        "SUBSTR(i.issued_at, 12, 8), i.due_days, COALESCE(CAST(i.order_id AS TEXT), ''), "
        "COALESCE(o.ordered_at, ''), i.waybill_kind, "
        "l.unit_price / i.exchange_rate, l.tax_amount / i.exchange_rate, l.amount / i.exchange_rate, "
        "l.discount_amount / i.exchange_rate, l.expense_amount / i.exchange_rate, "
        "l.net_unit_price / i.exchange_rate, l.net_amount / i.exchange_rate, i.exchange_rate, i.currency, "
        "COALESCE(r.name, ''), s.producer_code, s.dp_code, s.other_name, s.p_code, a.code, i.account_id, "
        "i.document_no, i.id "
        "FROM invoice_lines l JOIN invoices i ON i.id = l.invoice_id JOIN stock_items s ON s.id = l.stock_id "
        "JOIN accounts a ON a.id = i.account_id LEFT JOIN sales_reps r ON r.id = i.sales_rep_id "
        "LEFT JOIN orders o ON o.id = i.order_id WHERE i.id = :inv AND i.account_id = :acc ORDER BY "
        "l.line_no",
        Params().Add("inv", invoice).Add("acc", account),
        {{"OEMNO", F::String, 50},
         {"STOKADI", F::String, 100},
         {"FINISHKOD", F::String, 50},
         {"MARKA", F::String, 50},
         {"MODEL", F::String, 50},
         {"ANAGRUP", F::String, 50},
         {"BIRIM", F::String, 10},
         {"STOKHAR_MIKTAR", F::Float},
         {"STOKHAR_TLBIRIMFIYATI", F::Float},
         {"STOKHAR_TLTUTAR", F::Float},
         {"STOKHAR_INDIRIM1", F::Float},
         {"STOKHAR_INDIRIM2", F::Float},
         {"STOKHAR_INDIRIM3", F::Float},
         {"STOKHAR_INDIRIM4", F::Float},
         {"STOKHAR_INDIRIM5", F::Float},
         {"STOKHAR_INDIRIM6", F::Float},
         {"STOKHAR_INDIRIM7", F::Float},
         {"STOKHAR_INDIRIM8", F::Float},
         {"KDV", F::Float},
         {"STOKHAR_TOPLAMINDIRIM", F::Float},
         {"STOKHAR_TOPLAMMASRAF", F::Float},
         {"STOKHAR_MASRAF1", F::Float},
         {"STOKHAR_MASRAF2", F::Float},
         {"STOKHAR_NETTLBIRIMFIYATI", F::Float},
         {"STOKHAR_NETTLTUTAR", F::Float},
         {"STOKHAR_TLVERGI", F::Float},
         {"OZELKOD", F::String, 50},
         {"BARKOD", F::String, 50},
         {"STOKHAR_HAREKETTARIHI", F::Date},
         {"STOKHAR_HAREKETTIPI2", F::String, 50},
         {"EVRAKNO", F::String, 30},
         {"IRSALIYEEVRAKNO", F::String, 30},
         {"STOKHAR_IRSTARIHI", F::Date},
         {"SATIRACIKLMASI", F::String, 250},
         {"STOKHAR_SAAT", F::String, 8},
         {"STOKHAR_VADE", F::Integer},
         {"SIPARISEVRAKNO", F::String, 30},
         {"SIPARISTARIHI", F::Date},
         {"IRSALIYETIP2", F::String, 50},
         {"STOKHAR_DOVIZBIRIMFIYATI", F::Float},
         {"STOKHAR_DOVIZVERGI", F::Float},
         {"STOKHAR_DOVIZTUTAR", F::Float},
         {"STOKHAR_DOVIZTOPLAMINDIRIM", F::Float},
         {"STOKHAR_DOVIZTOPLAMMASRAF", F::Float},
         {"STOKHAR_NETDOVIZBIRIMFIYATI", F::Float},
         {"STOKHAR_NETDOVIZTUTAR", F::Float},
         {"STOKHAR_KURTL", F::Float},
         {"KUR_KURSIMGE", F::String, 5},
         {"SATICIADI", F::String, 50},
         {"URETICIKODU", F::String, 50},
         {"DPKOD", F::String, 25},
         {"ENADI", F::String, 100},
         {"PKOD", F::String, 25},
         {"STOKCARIKOD", F::String, 25},
         {"STOKHAR_CARINO", F::Integer},
         {"BELGENO", F::String, 30},
         {"IDNO", F::Integer}})};
}

// One row of invoice totals; none for an unknown invoice.
std::vector<Value> FaturaAltGetir(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    std::int32_t invoice = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    // Only the invoice number is taken. Access is decided by the invoice's own account through
    // kInvoiceAccount.
    CheckDocument(lease.Session(), caller, kInvoiceAccount, invoice);
    using F = FieldType;
    return {QueryPacket(lease.Session(),
                        "SELECT total, discount_total, expense_total, base, tax, total_with_tax, currency "
                        "FROM invoices WHERE id = :inv",
                        Params().Add("inv", invoice),
                        {{"TOPLAM", F::Float},
                         {"TOPLAMINDIRIM", F::Float},
                         {"TOPLAMMASRAF", F::Float},
                         {"MATRAH", F::Float},
                         {"KDVTUTAR", F::Float},
                         {"KDVDAHIL", F::Float},
                         {"KUR", F::String, 5}})};
}

// The rows of a collection or payment document.
std::vector<Value> Tahsilat(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in) {
    std::int32_t collection = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    CheckDocument(lease.Session(), caller, kCollectionAccount, collection);
    using F = FieldType;
    // The currency amount is the amount over the rate, e.g. 1000 at 25 gives 40. The time column
    // is cut out of collected_at as in FaturaGetir.
    return {
        QueryPacket(lease.Session(),
                    "SELECT collected_at, kind, instrument, document_no, due_on, amount, description, "
                    "reference, SUBSTR(collected_at, 12, 8), currency, exchange_rate, amount / exchange_rate "
                    "FROM collections WHERE id = :c",
                    Params().Add("c", collection),
                    {{"Tarih", F::Date},
                     {"Türü", F::String, 30},
                     {"Cins", F::String, 50},
                     {"EvrakNo", F::String, 30},
                     {"Vade", F::Date},
                     {"Tutar", F::Float},
                     {"Açıklama", F::String, 250},
                     {"Ref", F::String, 50},
                     {"Saat", F::String, 8},
                     {"Kur", F::String, 5},
                     {"KurTL", F::Float},
                     {"Döviz Tutar", F::Float}})};
}

// The card payment behind a collection, 0 when it was paid otherwise.
std::vector<Value> SanalposSiranoVer(const ServiceContext& ctx, const Caller& caller,
                                     const std::vector<Value>& in) {
    std::int32_t collection = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    CheckDocument(lease.Session(), caller, kCollectionAccount, collection);
    // Only approved card payments count, and with several the lowest number is answered. The
    // result is narrowed to 32 bits for the client.
    return {static_cast<std::int32_t>(QueryInt(lease.Session(),
                                               "SELECT MIN(id) FROM card_payments WHERE collection_id = :c "
                                               "AND status = 'approved'",
                                               Params().Add("c", collection)))};
}

// Answers the receipt PDF of a card payment as its byte count followed by the bytes as a stream.
std::vector<Value> SAnalPosPdfVer(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    std::int32_t payment = ArgInt(in, 0);
    {
        // The lease lives only in this block, so it is given back before SanalPosMakbuzPdf works
        // on the whole store.
        Store::Lease lease = ctx.store->Acquire();
        CheckDocument(lease.Session(), caller, "SELECT account_id FROM card_payments WHERE id = :id",
                      payment);
    }
    // A payment number of 0 or less gives an empty PDF and a size of 0.
    std::string pdf = payment > 0 ? SanalPosMakbuzPdf(*ctx.store, payment, ctx.Now()) : std::string();
    // The size is taken before the text is moved into the stream.
    auto size = static_cast<std::int64_t>(pdf.size());
    return {size, StreamBytes{std::move(pdf)}};
}

// The account's balance as text, debit minus credit ("1.250,00", "-9,50").
// The account's balance as CariDurumVer answers it.
std::string BalanceText(soci::session& sql, std::int64_t account) {
    // Debits minus credits over all movements of the account, e.g. debits of 1500 and credits of
    // 250 give 1250, shown as "1.250,00".
    double balance =
        QueryDouble(sql, "SELECT SUM(debit - credit) FROM account_movements WHERE account_id = :acc",
                    Params().Add("acc", account));
    // The value is rounded to two places, then written with a comma for decimals and a period for
    // thousands. CardLinkSign compares this exact text with the client's.
    return FormatAmount(IkiHaneYuvarla(balance), NumberSeparators{U',', U'.'});
}

std::vector<Value> CariDurumVer(const ServiceContext& ctx, const Caller& caller,
                                const std::vector<Value>& in) {
    std::int32_t account = ArgInt(in, 0);
    Store::Lease lease = ctx.store->Acquire();
    CheckAccount(lease.Session(), caller, account);
    return {BalanceText(lease.Session(), account)};
}

// The expiry and signature of the card payment page's address for the caller's account: the
// client adds them to the address it opens. The balance in the address must be the account's
// balance now; the name is signed as the client shows it.
std::vector<Value> CardLinkSign(const ServiceContext& ctx, const Caller& caller,
                                const std::vector<Value>& in) {
    // With no callback and exceptions turned off, text that is not JSON parses to a discarded
    // value. That value is not an object, so it fails the check below.
    nlohmann::json request = nlohmann::json::parse(ArgString(in, 0), nullptr, false);
    if (!request.is_object() || !request.contains("carino") || !request["carino"].is_number_integer() ||
        !request.contains("firmasi") || !request["firmasi"].is_string() || !request.contains("bakiye") ||
        !request["bakiye"].is_string()) {
        throw BadRequestError("the body must be {\"carino\":N,\"firmasi\":\"...\",\"bakiye\":\"...\"}");
    }
    std::int64_t account = request["carino"].get<std::int64_t>();
    // The upper bound is the largest 32-bit number, because the account is narrowed to
    // std::int32_t for CheckAccount.
    if (account <= 0 || account > 2147483647) {
        throw BadRequestError("carino must be an account number");
    }
    CardLink link;
    // The signed account text is the decimal form of the parsed number, not the client's own
    // spelling of it.
    link.carino = std::to_string(account);
    // As the page reads them from its address: without blanks around.
    auto trimmed = [](std::string text) {
        auto first = text.find_first_not_of(" \t");
        auto last = text.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    link.firmasi = trimmed(request["firmasi"].get<std::string>());
    link.bakiye = trimmed(request["bakiye"].get<std::string>());
    // The expiry is set now, 15 minutes on, before the database work.
    link.expires = ctx.EpochSeconds() + kCardLinkSeconds;
    // The signed text puts one value a line, so a name with a line break could move text from one
    // value into the next. The check applies to the trimmed name.
    if (link.firmasi.size() > 800 || link.firmasi.find_first_of("\r\n") != std::string::npos) {
        throw BadRequestError("firmasi is not an account name");
    }
    std::string key;
    // The account check, the balance comparison and the key lookup share one write transaction,
    // which CardLinkKey needs.
    ctx.store->Write([&](soci::session& sql) {
        CheckAccount(sql, caller, static_cast<std::int32_t>(account));
        // The client's balance must match the balance now, character for character. For example,
        // "1.250,00" is refused once the balance has become "1.100,00".
        if (BalanceText(sql, account) != link.bakiye) {
            throw BadRequestError("bakiye is not the account's balance");
        }
        key = CardLinkKey(sql);
    });
    // The answer is a JSON text: "son" carries the expiry and "imza" the hex signature.
    nlohmann::json answer = {{"son", link.expires}, {"imza", SignCardLink(key, link)}};
    return {answer.dump()};
}

} // namespace

void RegisterStatement(Registry& registry, ContextPtr ctx) {
    // Each function is registered under the name the client calls, with the shared context.
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("CariEkstreVer", CariEkstreVer);
    add("FaturaGetir", FaturaGetir);
    add("FaturaAltGetir", FaturaAltGetir);
    add("Tahsilat", Tahsilat);
    add("SanalposSiranoVer", SanalposSiranoVer);
    add("SAnalPosPdfVer", SAnalPosPdfVer);
    add("CariDurumVer", CariDurumVer);
    add(kCardLinkHandler.data(), CardLinkSign);
}
