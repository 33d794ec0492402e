// Account requests and mail: the firm details known for a computer, and the requests and mails
// a user sends from the program, kept in the outbox for the office.
#include "server/services/context.h"
#include "server/services/feed.h"

#include "server/store/passwords.h"

#include <nlohmann/json.hpp>

namespace {

// The longest text kept per field of a request.
constexpr std::size_t kMaxFieldBytes = 4000;
// The outbox kind of a request about the account (a password change), as against a free mail.
constexpr const char* kRequestKind = "istek";

// The details of the account of the user registered for a computer identity; an empty record
// for an unknown computer. The user's password is never handed out. Only the caller's own
// computer (and user number, when one is given) may be asked for.
std::vector<Value> MobilCariBilgisiGetir(const ServiceContext& ctx, const Caller& caller,
                                         const std::vector<Value>& in) {
    std::int32_t user = ArgInt(in, 0);
    const std::string& identity = ArgString(in, 1);
    if ((user != 0 && user != caller.userId) || (!identity.empty() && identity != caller.computerId)) {
        throw ForbiddenError("Only the details of one's own computer are given");
    }
    auto info = std::make_shared<TMobilCariBilgisi>();
    if (identity.empty()) {
        return {ObjectPtr(info)};
    }
    Store::Lease lease = ctx.store->Acquire();
    using F = FieldType;
    auto p = QueryPacket(
        lease.Session(),
        "SELECT COALESCE(a.id, 0), COALESCE(a.code, ''), COALESCE(a.name, ''), COALESCE(a.address1, ''), "
        "COALESCE(a.address2, ''), COALESCE(a.district, ''), COALESCE(a.city, ''), COALESCE(a.country, ''), "
        "COALESCE(a.phone1, ''), COALESCE(a.phone2, ''), COALESCE(a.fax1, ''), COALESCE(a.fax2, ''), "
        "COALESCE(a.gsm, ''), COALESCE(a.email, ''), COALESCE(a.tax_office, ''), COALESCE(a.tax_no, ''), "
        "COALESCE(a.contact, ''), COALESCE(a.special_code, ''), COALESCE(a.main_group, ''), "
        "COALESCE(a.sub_group, ''), COALESCE(r.name, ''), COALESCE(r.mail, ''), COALESCE(r.phone, ''), "
        "u.user_name, u.mail, "
        "(SELECT COALESCE(SUM(m.debit), 0) FROM account_movements m WHERE m.account_id = a.id), "
        "(SELECT COALESCE(SUM(m.credit), 0) FROM account_movements m WHERE m.account_id = a.id) "
        "FROM computers c JOIN users u ON u.id = c.user_id LEFT JOIN accounts a ON a.id = u.account_id "
        "LEFT JOIN sales_reps r ON r.id = COALESCE(a.sales_rep_id, u.sales_rep_id) WHERE c.identity = :id",
        Params().Add("id", identity),
        {{"id", F::Integer},     {"code", F::String},     {"name", F::String},     {"a1", F::String},
         {"a2", F::String},      {"district", F::String}, {"city", F::String},     {"country", F::String},
         {"p1", F::String},      {"p2", F::String},       {"f1", F::String},       {"f2", F::String},
         {"gsm", F::String},     {"email", F::String},    {"office", F::String},   {"taxno", F::String},
         {"contact", F::String}, {"special", F::String},  {"main", F::String},     {"sub", F::String},
         {"rep", F::String},     {"repmail", F::String},  {"repphone", F::String}, {"user", F::String},
         {"mail", F::String},    {"debit", F::Float},     {"credit", F::Float}});
    if (p->RowCount() == 0) {
        return {ObjectPtr(info)};
    }
    auto s = [&](size_t col) { return p->AsString(0, col); };
    info->SetBILGISAYARID(identity);
    info->SetCARINO(static_cast<std::int32_t>(p->AsInt(0, 0)));
    info->SetCARIKOD(s(1));
    info->SetCARIADI(s(2));
    info->SetADRES1(s(3));
    info->SetADRES2(s(4));
    info->SetILCE(s(5));
    info->SetSEHIR(s(6));
    info->SetULKE(s(7));
    info->SetTEL1(s(8));
    info->SetTEL2(s(9));
    info->SetFAX1(s(10));
    info->SetFAX2(s(11));
    info->SetGSM(s(12));
    info->SetEMAIL(s(13));
    info->SetVERGIDAIRESI(s(14));
    info->SetVERGINO(s(15));
    info->SetYETKILI(s(16));
    info->SetOzelKod(s(17));
    info->SetAnaGrup(s(18));
    info->SetAltGrup(s(19));
    info->SetSATICIADI(s(20));
    info->SetSATICIMAIL(s(21));
    info->SetSATICITELEFON(s(22));
    info->SetKULLANICIADI(s(23));
    info->SetMAIL(s(24));
    double debit = p->AsDouble(0, 25), credit = p->AsDouble(0, 26);
    info->SetTLBORC(debit);
    info->SetTLALACAK(credit);
    info->SetTLBAKIYE(debit - credit);
    return {ObjectPtr(info)};
}

// The sixteen fields of a request, in call order, then `konu` for the plain mail.
constexpr const char* kFieldNames[] = {
    "idsi", "baslik", "firmaadi", "adres1",       "adres2", "ilce", "sehir",      "telefon", "fax",
    "vd",   "vn",     "yetkili",  "kullaniciadi", "sifre",  "mail", "kargoambar", "konu"};

// The position of the wanted password among the fields.
constexpr size_t kPasswordField = 13;

// Keeps a request or mail in the outbox with the time, the computer identity, the user who
// sent it and every field; answers its number. The wanted password is kept only as its salted
// hash (`zubra-server admin apply-password-request N` gives it to the user), never in clear.
// The computer identity must be the caller's own.
std::vector<Value> StoreRequest(const ServiceContext& ctx, const Caller& caller, const std::vector<Value>& in,
                                const char* kind, size_t fieldCount) {
    if (ArgString(in, 0) != caller.computerId) {
        throw ForbiddenError("A request is sent from one's own computer only");
    }
    nlohmann::ordered_json fields;
    std::string body;
    for (size_t i = 0; i < fieldCount; ++i) {
        std::string value = ClipText(ArgString(in, i), kMaxFieldBytes);
        if (i == kPasswordField) {
            fields[kFieldNames[i]] = value.empty() ? std::string() : HashPassword(value);
            body += std::string(kFieldNames[i]) + ": " + (value.empty() ? "" : "********") + "\n";
            continue;
        }
        fields[kFieldNames[i]] = value;
        body += std::string(kFieldNames[i]) + ": " + value + "\n";
    }
    fields["kullanici_no"] = caller.userId;
    std::string identity = fields["idsi"].get<std::string>();
    std::string subject = fields["baslik"].get<std::string>();
    std::int64_t number = 0;
    ctx.store->Write([&](soci::session& sql) {
        number = QueryInt(
            sql,
            "INSERT INTO outbox (created_at, kind, computer_id, subject, body, fields) VALUES "
            "(:at, :kind, :computer, :subject, :body, :fields) RETURNING id",
            Params()
                .Add("at", ctx.Now())
                .Add("kind", kind)
                .Add("computer", identity)
                .Add("subject", subject)
                .Add("body", body)
                .Add("fields", fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
        // A request about the account reaches the ERP too; a free mail stays with the office.
        if (std::string_view(kind) == kRequestKind) {
            FeedAccountRequest(sql, number, ctx.Now());
        }
    });
    return {static_cast<std::int32_t>(number)};
}

std::vector<Value> MailGonserCari(const ServiceContext& ctx, const Caller& caller,
                                  const std::vector<Value>& in) {
    return StoreRequest(ctx, caller, in, kRequestKind, 16);
}

std::vector<Value> MailGonserCariNormal(const ServiceContext& ctx, const Caller& caller,
                                        const std::vector<Value>& in) {
    return StoreRequest(ctx, caller, in, "mail", 17);
}

} // namespace

void RegisterRequests(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("MobilCariBilgisiGetir", MobilCariBilgisiGetir);
    add("MailGonserCari", MailGonserCari);
    add("MailGonserCariNormal", MailGonserCariNormal);
}
