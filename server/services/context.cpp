#include "server/services/context.h"

#include "common/dates.h"

namespace {

template <class T> const T& Get(const std::vector<Value>& in, std::size_t i, const char* kind) {
    if (i >= in.size()) {
        throw BadRequestError("parameter " + std::to_string(i) + " is missing");
    }
    const T* v = std::get_if<T>(&in[i]);
    if (v == nullptr) {
        throw BadRequestError("parameter " + std::to_string(i) + " must be " + kind);
    }
    return *v;
}

} // namespace

std::string ServiceContext::Now() const {
    return LocalDateTimeText(config.clock ? config.clock() : std::chrono::system_clock::now());
}

std::string ServiceContext::Today() const {
    return Now().substr(0, 10);
}

std::int32_t ArgInt(const std::vector<Value>& in, std::size_t i) {
    return Get<std::int32_t>(in, i, "an integer");
}

double ArgDouble(const std::vector<Value>& in, std::size_t i) {
    return Get<double>(in, i, "a number");
}

const std::string& ArgString(const std::vector<Value>& in, std::size_t i) {
    return Get<std::string>(in, i, "a string");
}

std::shared_ptr<TSonucBilgisi> ArgLogin(const std::vector<Value>& in, std::size_t i) {
    auto record = std::dynamic_pointer_cast<TSonucBilgisi>(Get<ObjectPtr>(in, i, "a login record"));
    if (!record) {
        throw BadRequestError("parameter " + std::to_string(i) + " must be a login record, not nil");
    }
    return record;
}

std::string ClipText(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

Caller ResolveCaller(soci::session& sql, const TSonucBilgisi& record) {
    static const char* const kColumns =
        "SELECT u.id, u.active, u.customer_type, COALESCE(u.account_id, 0), COALESCE(u.sales_rep_id, 0), "
        "u.user_name FROM users u ";
    std::vector<ColumnDef> cols{{"id", FieldType::LargeInt},  {"active", FieldType::Integer},
                                {"type", FieldType::Integer}, {"account", FieldType::LargeInt},
                                {"rep", FieldType::LargeInt}, {"name", FieldType::String}};
    PacketPtr p;
    if (!record.BILGISAYARID().empty()) {
        p = QueryPacket(sql,
                        std::string(kColumns) + "JOIN computers c ON c.user_id = u.id WHERE c.identity = :id",
                        Params().Add("id", record.BILGISAYARID()), cols);
    }
    if ((!p || p->RowCount() == 0) && record.Sirano() > 0) {
        p = QueryPacket(sql, std::string(kColumns) + "WHERE u.id = :id", Params().Add("id", record.Sirano()),
                        cols);
    }
    Caller c;
    if (!p || p->RowCount() == 0) {
        return c;
    }
    c.known = true;
    c.userId = p->AsInt(0, 0);
    c.active = p->AsInt(0, 1) == 1;
    c.customerType = static_cast<int>(p->AsInt(0, 2));
    c.accountId = p->AsInt(0, 3);
    c.repId = p->AsInt(0, 4);
    c.userName = p->AsString(0, 5);
    return c;
}

bool CanActFor(soci::session& sql, const Caller& caller, std::int64_t accountId) {
    if (accountId <= 0) {
        return false;
    }
    if (caller.IsDealer()) {
        return caller.accountId == accountId;
    }
    if (caller.IsRep()) {
        return QueryInt(sql, "SELECT COUNT(*) FROM rep_accounts WHERE rep_id = :r AND account_id = :a",
                        Params().Add("r", caller.repId).Add("a", accountId)) > 0;
    }
    return false;
}
