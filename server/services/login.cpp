// Login: the login record recorded for a computer identity.
#include "server/services/context.h"

namespace {

std::vector<Value> BuyukGetir(const ServiceContext& ctx, const std::vector<Value>& in) {
    const std::string& identity = ArgString(in, 0);
    auto record = std::make_shared<TSonucBilgisi>();
    record->SetBILGISAYARID(identity);
    record->SetVersion(ctx.config.expectedVersion);
    if (identity.empty()) {
        return {ObjectPtr(record)};
    }
    Store::Lease lease = ctx.store->Acquire();
    record->SetVersion(ExpectedClientVersion(lease.Session(), ctx.config.expectedVersion));
    // A sales representative user is the representative himself; a dealer sees the
    // representative of his account.
    auto p = QueryPacket(lease.Session(),
                         "SELECT u.id, u.user_name, u.password, u.mail, u.customer_type, u.active, "
                         "COALESCE(a.id, 0), COALESCE(a.code, ''), COALESCE(a.name, ''), COALESCE(r.id, 0), "
                         "COALESCE(r.name, ''), COALESCE(r.phone, ''), COALESCE(r.mail, ''), c.computer_name "
                         "FROM computers c JOIN users u ON u.id = c.user_id "
                         "LEFT JOIN accounts a ON a.id = u.account_id "
                         "LEFT JOIN sales_reps r ON r.id = COALESCE(u.sales_rep_id, a.sales_rep_id) "
                         "WHERE c.identity = :id",
                         Params().Add("id", identity),
                         {{"id", FieldType::Integer},
                          {"user", FieldType::String},
                          {"password", FieldType::String},
                          {"mail", FieldType::String},
                          {"type", FieldType::Integer},
                          {"active", FieldType::Integer},
                          {"account", FieldType::Integer},
                          {"code", FieldType::String},
                          {"name", FieldType::String},
                          {"rep", FieldType::Integer},
                          {"repName", FieldType::String},
                          {"repPhone", FieldType::String},
                          {"repMail", FieldType::String},
                          {"computer", FieldType::String}});
    if (p->RowCount() == 0) {
        return {ObjectPtr(record)};
    }
    auto i32 = [&](size_t col) { return static_cast<std::int32_t>(p->AsInt(0, col)); };
    record->SetVarmi(true);
    record->SetSirano(i32(0));
    record->SetADI(p->AsString(0, 1));
    record->SetSIFRE(p->AsString(0, 2));
    record->SetKullanicimail(p->AsString(0, 3));
    record->SetMusteriTipi(i32(4));
    record->SetAKTIF(i32(5));
    record->SetCARINO(i32(6));
    record->Setcarikod(p->AsString(0, 7));
    record->SetCariAdi(p->AsString(0, 8));
    record->SetSaticiNo(i32(9));
    record->SetSaticiAdi(p->AsString(0, 10));
    record->SetSaticiTelefon(p->AsString(0, 11));
    record->SetSaticiMail(p->AsString(0, 12));
    record->SetBilgiSayarAdi(p->AsString(0, 13));
    return {ObjectPtr(record)};
}

} // namespace

void RegisterLogin(Registry& registry, ContextPtr ctx) {
    auto add = [&](const char* name, ServiceFunction fn) { AddService(registry, ctx, name, fn); };
    add("BuyukGetir", BuyukGetir);
}
