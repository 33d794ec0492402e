#include "tests/catalogue/support/fakeorderserver.h"

#include "common/lineamounts.h"
#include "common/numbers.h"
#include "server/rpc/registry.h"
#include "tests/server/inprocessserver.h"

#include <algorithm>
#include <stdexcept>

namespace {

using F = FieldType;

// Builds a stock grid packet. An empty filter or "HEPSI" keeps every stock; otherwise a stock
// stays only if its barcode or name contains the filter, matched case-sensitively. Values are
// written in column order, so the Set calls must follow the column list exactly. IND1 is appended
// as the last column only when withInd1 is set.
PacketPtr StockPacket(const std::vector<FakeStock>& stocks, const std::string& filter, bool withInd1) {
    std::vector<ColumnDef> columns = {
        {"STOK_STOKNO", F::Integer}, {"BARKOD", F::String, 40},
        {"ADI", F::String, 100},     {"MARKA", F::String, 40},
        {"MODEL", F::String, 40},    {"FINISHKOD", F::String, 40},
        {"OEM1", F::String, 40},     {"KDV", F::Float},
        {"K", F::Integer},           {"Y", F::Integer},
        {"FIYAT", F::Float},         {"LISTEFIYAT1", F::Float},
        {"KAMPFIYAT", F::Float},     {"ESKIFIYAT", F::Float},
        {"NETFIYAT", F::Float},      {"KDVDAHIL", F::Float},
        {"IND2", F::Float},          {"IND3", F::Float},
        {"IND4", F::Float},          {"INDIRIMYAZI", F::String, 40},
        {"DURUM", F::Integer},       {"DEPO2", F::String, 3},
        {"RESIM", F::Integer},
    };
    if (withInd1) {
        columns.push_back({"IND1", F::Float});
    }
    auto p = std::make_shared<DataPacket>(columns);
    for (const FakeStock& s : stocks) {
        if (!filter.empty() && filter != "HEPSI" && s.barkod.find(filter) == std::string::npos &&
            s.adi.find(filter) == std::string::npos) {
            continue;
        }
        // c advances with each Set call, tying every value to the column at the same position.
        size_t r = p->AppendRow();
        size_t c = 0;
        p->SetInt(r, c++, s.stokno);
        p->SetString(r, c++, s.barkod);
        p->SetString(r, c++, s.adi);
        p->SetString(r, c++, s.marka);
        p->SetString(r, c++, s.model);
        p->SetString(r, c++, s.finishkod);
        // OEM1 is made from the stock number, so stock 7 shows "OEM-7".
        p->SetString(r, c++, "OEM-" + std::to_string(s.stokno));
        p->SetDouble(r, c++, s.kdv);
        p->SetInt(r, c++, s.k);
        p->SetInt(r, c++, s.y);
        p->SetDouble(r, c++, s.fiyat);
        p->SetDouble(r, c++, s.listefiyat1);
        p->SetDouble(r, c++, s.kampfiyat);
        // ESKIFIYAT is filled with the list price.
        p->SetDouble(r, c++, s.listefiyat1);
        p->SetDouble(r, c++, s.netfiyat);
        p->SetDouble(r, c++, s.kdvdahil);
        p->SetDouble(r, c++, s.ind2);
        p->SetDouble(r, c++, s.ind3);
        p->SetDouble(r, c++, s.ind4);
        p->SetString(r, c++, s.indirimyazi);
        p->SetInt(r, c++, s.durum);
        // DEPO2 reads "VAR" for any positive durum, otherwise "YOK".
        p->SetString(r, c++, s.durum > 0 ? "VAR" : "YOK");
        p->SetInt(r, c++, s.resim);
        if (withInd1) {
            p->SetDouble(r, c++, s.ind1);
        }
    }
    return p;
}

// Builds the basket packet from the stored lines. MARKA, MODEL, FINISHKOD, INDIRIMYAZI, DURUM,
// VERILISTARIHI and VEREN get fixed values for every row.
PacketPtr BasketPacket(const std::vector<FakeLine>& lines) {
    auto p = std::make_shared<DataPacket>(std::vector<ColumnDef>{
        {"SIRANO", F::Integer},
        {"SEC", F::Integer},
        {"STOKNO", F::Integer},
        {"BARKOD", F::String, 40},
        {"STOKADI", F::String, 100},
        {"MARKA", F::String, 40},
        {"MODEL", F::String, 40},
        {"FINISHKOD", F::String, 40},
        {"KDV", F::Float},
        {"MIKTAR", F::Float},
        {"BIRIMFIYAT", F::Float},
        {"INDIRIMORANI1", F::Float},
        {"INDIRIMORANI2", F::Float},
        {"INDIRIMORANI3", F::Float},
        {"INDIRIMORANI4", F::Float},
        {"TUTAR", F::Float},
        {"INDIRIMTUTAR", F::Float},
        {"VERGITUTARI", F::Float},
        {"NETTUTAR", F::Float},
        {"KDVLITUTAR", F::Float},
        {"INDIRIMYAZI", F::String, 40},
        {"DURUM", F::Integer},
        {"VERILISTARIHI", F::DateTime},
        {"VEREN", F::String, 40},
    });
    for (const FakeLine& l : lines) {
        size_t r = p->AppendRow();
        size_t c = 0;
        p->SetInt(r, c++, l.sirano);
        p->SetInt(r, c++, l.sec);
        p->SetInt(r, c++, l.stokno);
        p->SetString(r, c++, l.barkod);
        p->SetString(r, c++, l.stokadi);
        p->SetString(r, c++, "BOSCH");
        p->SetString(r, c++, "DOBLO");
        p->SetString(r, c++, "FK");
        p->SetDouble(r, c++, l.kdv);
        p->SetDouble(r, c++, l.miktar);
        p->SetDouble(r, c++, l.birimfiyat);
        p->SetDouble(r, c++, l.ind1);
        p->SetDouble(r, c++, l.ind2);
        p->SetDouble(r, c++, l.ind3);
        p->SetDouble(r, c++, l.ind4);
        p->SetDouble(r, c++, l.tutar);
        p->SetDouble(r, c++, l.indirimtutar);
        p->SetDouble(r, c++, l.vergitutari);
        // Net and tax-inclusive totals are derived here, not stored. Gross 100, discount 15 and
        // tax 17 give 85 and 102, each passed through IkiHaneYuvarla.
        p->SetDouble(r, c++, IkiHaneYuvarla(l.tutar - l.indirimtutar));
        p->SetDouble(r, c++, IkiHaneYuvarla(l.tutar - l.indirimtutar + l.vergitutari));
        p->SetString(r, c++, "");
        p->SetInt(r, c++, 1);
        p->SetDouble(r, c++, 45000.5);
        p->SetString(r, c++, "Ayşe");
    }
    return p;
}

// Builds a two-column ID and name list, used for both delivery types and cargo types.
PacketPtr Reader(const std::vector<std::pair<std::int32_t, std::string>>& rows) {
    auto p = std::make_shared<DataPacket>(std::vector<ColumnDef>{{"ID", F::Integer}, {"ADI", F::String, 50}});
    for (const auto& [id, name] : rows) {
        size_t r = p->AppendRow();
        p->SetInt(r, 0, id);
        p->SetString(r, 1, name);
    }
    return p;
}

void Compute(FakeLine& l) {
    // The figures the real server stores for a line.
    const LineFigures f =
        LineFiguresOf(l.birimfiyat, static_cast<long long>(l.miktar), l.kdv, l.ind1, l.ind2, l.ind3, l.ind4);
    l.tutar = f.gross;
    l.indirimtutar = f.discount;
    l.vergitutari = f.tax;
}

} // namespace

// Accepts either a 32-bit or a 64-bit integer; the 64-bit one is narrowed by cast. This and the
// two accessors below throw std::bad_variant_access if the value holds another type.
std::int32_t AsInt(const Value& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) {
        return *i;
    }
    return static_cast<std::int32_t>(std::get<std::int64_t>(v));
}

double AsDouble(const Value& v) {
    return std::get<double>(v);
}

std::string AsText(const Value& v) {
    return std::get<std::string>(v);
}

// Seeds the basket directly, without an RPC call. It numbers the line from the same counter as
// SepetEkle2, so sirano values stay unique. It returns the stored line so a test can adjust it.
FakeLine& FakeOrderServer::AddLine(const FakeStock& stock, double miktar, std::int32_t sec) {
    FakeLine l;
    l.sirano = nextSirano++;
    l.sec = sec;
    l.stokno = stock.stokno;
    l.barkod = stock.barkod;
    l.stokadi = stock.adi;
    l.miktar = miktar;
    l.birimfiyat = stock.fiyat;
    l.kdv = stock.kdv;
    l.ind1 = stock.ind1;
    l.ind2 = stock.ind2;
    l.ind3 = stock.ind3;
    l.ind4 = stock.ind4;
    Compute(l);
    basket.push_back(l);
    return basket.back();
}

FakeOrderServer::FakeOrderServer() {
    auto registry = std::make_shared<Registry>();
    // Wraps each handler so the call is recorded before the handler runs. Record takes mutex_
    // itself, so it is called before the lock below is taken, not inside it.
    auto on = [this, registry](const char* method,
                               std::function<std::vector<Value>(const std::vector<Value>&)> f) {
        registry->Add(method, [this, method, f](const std::vector<Value>& in) {
            Record(method, in);
            std::lock_guard lock(mutex_);
            return f(in);
        });
    };
    on("StokAraGetir", [this](const std::vector<Value>& in) -> std::vector<Value> {
        std::string text = AsText(in[0]);
        // Only leading spaces are removed. An all-space text becomes empty and so returns every
        // stock.
        text.erase(0, text.find_first_not_of(' '));
        // searchWithoutInd1 lets a test send search results that lack the IND1 column.
        return {StockPacket(stocks, text, !searchWithoutInd1)};
    });
    on("YenilerVer2", [this](const std::vector<Value>&) -> std::vector<Value> {
        std::vector<FakeStock> news;
        std::copy_if(stocks.begin(), stocks.end(), std::back_inserter(news),
                     [](const FakeStock& s) { return s.y == 1; });
        return {StockPacket(news, "", true)};
    });
    on("KampanyaliVer2", [this](const std::vector<Value>&) -> std::vector<Value> {
        std::vector<FakeStock> camp;
        std::copy_if(stocks.begin(), stocks.end(), std::back_inserter(camp),
                     [](const FakeStock& s) { return s.k > 0; });
        return {StockPacket(camp, "", true)};
    });
    on("SepetVer2",
       [this](const std::vector<Value>&) -> std::vector<Value> { return {BasketPacket(basket)}; });
    // Returns 0 without changes while basketRefuses is set, otherwise 1. Fields are read by
    // position: 2 stock number, 3 barcode, 4 name, 5 quantity, 6 VAT, 7 unit price, 8 and 11 to 13
    // the four discounts. Positions 0, 1, 9 and 10 are ignored.
    on("SepetEkle2", [this](const std::vector<Value>& in) -> std::vector<Value> {
        if (basketRefuses) {
            return {std::int32_t{0}};
        }
        FakeLine l;
        l.sirano = nextSirano++;
        l.stokno = AsInt(in[2]);
        l.barkod = AsText(in[3]);
        l.stokadi = AsText(in[4]);
        l.miktar = AsDouble(in[5]);
        l.kdv = AsDouble(in[6]);
        l.birimfiyat = AsDouble(in[7]);
        l.ind1 = AsDouble(in[8]);
        l.ind2 = AsDouble(in[11]);
        l.ind3 = AsDouble(in[12]);
        l.ind4 = AsDouble(in[13]);
        Compute(l);
        basket.push_back(l);
        return {std::int32_t{1}};
    });
    // Finds the line by the sirano at position 10 and returns 0 if none matches. VAT and the other
    // stock fields are left as they were.
    on("SepetGuncelle2", [this](const std::vector<Value>& in) -> std::vector<Value> {
        if (basketRefuses) {
            return {std::int32_t{0}};
        }
        for (FakeLine& l : basket) {
            if (l.sirano == AsInt(in[10])) {
                l.miktar = AsDouble(in[5]);
                l.birimfiyat = AsDouble(in[7]);
                l.ind1 = AsDouble(in[8]);
                l.ind2 = AsDouble(in[11]);
                l.ind3 = AsDouble(in[12]);
                l.ind4 = AsDouble(in[13]);
                Compute(l);
                return {std::int32_t{1}};
            }
        }
        return {std::int32_t{0}};
    });
    // Throws while selectionFails is set, so tests see a failed call. An unknown sirano changes
    // nothing and still succeeds.
    on("SepetSecimGuncelle", [this](const std::vector<Value>& in) -> std::vector<Value> {
        if (selectionFails) {
            throw std::runtime_error("the basket line is locked");
        }
        for (FakeLine& l : basket) {
            if (l.sirano == AsInt(in[0])) {
                l.sec = AsInt(in[1]);
            }
        }
        return {};
    });
    // Removes by the sirano at position 1 and reports 1 even when no line matched.
    on("SepetSatirSil", [this](const std::vector<Value>& in) -> std::vector<Value> {
        if (basketRefuses) {
            return {std::int32_t{0}};
        }
        std::erase_if(basket, [&](const FakeLine& l) { return l.sirano == AsInt(in[1]); });
        return {std::int32_t{1}};
    });
    on("SepetHepsiniSil", [this](const std::vector<Value>&) -> std::vector<Value> {
        if (basketRefuses) {
            return {std::int32_t{0}};
        }
        basket.clear();
        return {std::int32_t{1}};
    });
    on("TeslimVer",
       [this](const std::vector<Value>&) -> std::vector<Value> { return {Reader(deliveryTypes)}; });
    on("KargoVer", [this](const std::vector<Value>&) -> std::vector<Value> { return {Reader(cargoTypes)}; });
    // Returns only the companies whose type equals the type at position 0.
    on("KargolarVer", [this](const std::vector<Value>& in) -> std::vector<Value> {
        auto p = std::make_shared<DataPacket>(std::vector<ColumnDef>{
            {"SIRANO", F::Integer}, {"ADI", F::String, 50}, {"UYARI", F::String, 200}});
        for (const auto& [type, company] : companies) {
            if (type == AsInt(in[0])) {
                size_t r = p->AppendRow();
                p->SetInt(r, 0, company.sirano);
                p->SetString(r, 1, company.adi);
                p->SetString(r, 2, company.uyari);
            }
        }
        return {p};
    });
    // A true or nonzero orderResult removes the selected lines (sec 1) from the basket. The result
    // is returned to the client unchanged.
    on("SiparisKaydet", [this](const std::vector<Value>&) -> std::vector<Value> {
        if (orderResult) {
            std::erase_if(basket, [](const FakeLine& l) { return l.sec == 1; });
        }
        return {orderResult};
    });
    // Returns the reported size and the picture bytes as two separate values, so a test can make
    // them disagree.
    on("ResimVer5", [this](const std::vector<Value>&) -> std::vector<Value> {
        return {pictureSize, StreamBytes{picture}};
    });
    on("CariVadeGunGecmismiBul",
       [this](const std::vector<Value>&) -> std::vector<Value> { return {overdueText}; });
    // The server starts only after every handler is registered.
    server_ = std::make_unique<InProcessServer>(registry);
}

FakeOrderServer::~FakeOrderServer() = default;

unsigned short FakeOrderServer::Port() const {
    return server_->Port();
}

void FakeOrderServer::Record(const std::string& method, const std::vector<Value>& inputs) {
    std::lock_guard lock(mutex_);
    calls_.push_back({method, inputs});
}

// Returns a copy taken under the lock, so the caller can read it while handlers keep recording.
std::vector<FakeCall> FakeOrderServer::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Keeps the recorded order, filtered to one method name.
std::vector<FakeCall> FakeOrderServer::Calls(const std::string& method) const {
    std::lock_guard lock(mutex_);
    std::vector<FakeCall> found;
    for (const FakeCall& c : calls_) {
        if (c.method == method) {
            found.push_back(c);
        }
    }
    return found;
}

void FakeOrderServer::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}
