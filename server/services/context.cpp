#include "server/services/context.h"

#include "common/lineamounts.h"
#include "common/numbers.h"

#include <cmath>
#include <ctime>

namespace {

std::string FormatLocal(std::chrono::system_clock::time_point t, const char* format) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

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
    return FormatLocal(config.clock ? config.clock() : std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%S");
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

AccountDiscounts AccountDiscounts::Load(soci::session& sql, std::int64_t accountId) {
    AccountDiscounts d;
    d.base_ =
        QueryDouble(sql, "SELECT discount_rate FROM accounts WHERE id = :a", Params().Add("a", accountId));
    auto p = QueryPacket(sql,
                         "SELECT brand, main_group, rate1, rate2, rate3, rate4 FROM account_discounts WHERE "
                         "account_id = :a",
                         Params().Add("a", accountId),
                         {{"brand", FieldType::String},
                          {"grp", FieldType::String},
                          {"r1", FieldType::Float},
                          {"r2", FieldType::Float},
                          {"r3", FieldType::Float},
                          {"r4", FieldType::Float}});
    for (size_t r = 0; r < p->RowCount(); ++r) {
        Rule rule{p->AsString(r, 0), p->AsString(r, 1), {}};
        for (size_t i = 0; i < 4; ++i) {
            rule.rates.rates[i] = p->AsDouble(r, 2 + i);
        }
        d.rules_.push_back(std::move(rule));
    }
    return d;
}

DiscountRates AccountDiscounts::For(const std::string& brand, const std::string& group) const {
    const Rule* best = nullptr;
    int bestScore = -1;
    for (const Rule& r : rules_) {
        bool brandOk = r.brand.empty() || r.brand == brand;
        bool groupOk = r.group.empty() || r.group == group;
        if (!brandOk || !groupOk) {
            continue;
        }
        int score = (r.brand.empty() ? 0 : 2) + (r.group.empty() ? 0 : 1);
        if (score > bestScore) {
            best = &r;
            bestScore = score;
        }
    }
    if (best != nullptr) {
        return best->rates;
    }
    DiscountRates d;
    d.rates[0] = base_;
    return d;
}

std::string DiscountText(const DiscountRates& rates) {
    std::string text;
    for (double r : rates.rates) {
        if (r > 0) {
            if (!text.empty()) {
                text += "+";
            }
            text += FormatGeneral(r, NumberSeparators{U',', U'.'});
        }
    }
    return text;
}

ItemPrice PriceItem(double listPrice, double campaignPrice, int campaignFlag, double taxRate,
                    const DiscountRates& accountRates) {
    ItemPrice p;
    p.listPrice = listPrice;
    bool campaign = campaignFlag > 0 && campaignPrice > 0;
    if (campaign) {
        p.campaignPrice = campaignPrice;
        p.campaignFlag = campaignFlag;
        p.price = campaignPrice;
    } else {
        p.price = listPrice;
        p.discounts = accountRates;
    }
    p.discountText = DiscountText(p.discounts);
    const auto& d = p.discounts.rates;
    LineAmounts a = TutarHesapla(p.price, 1, taxRate, d[0], d[1], d[2], d[3]);
    p.netPrice = a.netUnit;
    p.taxIncluded = a.taxIncludedUnit;
    return p;
}

LineFigures LineFiguresOf(double unitPrice, double quantity, double taxRate, const DiscountRates& rates) {
    const auto& d = rates.rates;
    return LineFiguresOf(unitPrice, std::llround(quantity), taxRate, d[0], d[1], d[2], d[3]);
}
