// The services in-process, called through the registry with Value vectors, on a copy of a
// demo database per test: login record, stock search and prices, basket, orders, start-up calls.
#include "remote/authorization.h"
#include "remote/catalogue.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include "common/lineamounts.h"
#include "common/numbers.h"

#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

using Values = std::vector<Value>;

// Reads the int32 alternative of a handler's answer; std::get throws std::bad_variant_access if
// the handler answered another type, so such a test fails at once instead of reading a wrong
// value.
std::int32_t I(const Value& v) {
    return std::get<std::int32_t>(v);
}

// Seeds one demo database per suite and gives each test its own copy, with its own store and
// handler registry over that copy. Logins put session tokens into sessions_ by computer identity,
// and Call picks the token from the login record among its arguments, else from current_. Tests
// therefore call handlers just as the transport would, with an Authorization value, and check the
// store directly through Count and leases.
class ServicesTest : public ::testing::Test {
protected:
    // Seeding runs once for the suite; each test only copies the resulting demo.db in Open. The
    // store handle here is a local, so it is let go when this function returns.
    static void SetUpTestSuite() {
        master_ = new TempFolder("zubra-services");
        auto store = OpenStore("sqlite:" + master_->File("demo.db"));
        Seed(*store, "demo", 0);
    }
    static void TearDownTestSuite() { delete master_; }

    // Every test starts on the default config with BAYI3 logged in, and BAYI3's token becomes the
    // fallback, so calls that carry no login record still have a session.
    void SetUp() override {
        Open(ServiceConfig{});
        Login("DEMO-BAYI3");
        current_ = sessions_["DEMO-BAYI3"];
    }

    // Each test works on its own copy of the demo database.
    void Open(ServiceConfig config) {
        // The old registry is replaced and store_ released before the store is opened again, so
        // the previous handlers no longer hold the old store when the same file is reopened
        // (TheBasketSurvivesReopeningTheDatabase relies on this).
        registry_ = Registry();
        store_.reset();
        // The copy is made only on the first Open of a test: a later Open with another config, as
        // in BuyukGetirAnnouncesTheConfiguredVersion, keeps test.db and whatever this test already
        // wrote, and only rebuilds the handlers.
        if (dbPath_.empty()) {
            dbPath_ = folder_.File("test.db");
            fs::copy_file(master_->File("demo.db"), dbPath_);
        }
        store_ = OpenStore("sqlite:" + dbPath_);
        RegisterServices(registry_, store_, config);
    }

    // A call with the session of the login record it carries, else BAYI3's.
    Values Call(const std::string& method, Values in) {
        // Each argument is scanned and the last login record whose BILGISAYARID has a stored
        // session decides the token; a record with no stored session leaves the fallback. With
        // current_ cleared and no match, the call goes out with no authorization at all.
        std::string token = current_;
        for (const Value& v : in) {
            if (const auto* o = std::get_if<ObjectPtr>(&v)) {
                if (auto r = std::dynamic_pointer_cast<TSonucBilgisi>(*o);
                    r && sessions_.count(r->BILGISAYARID())) {
                    token = sessions_[r->BILGISAYARID()];
                }
            }
        }
        CallContext call;
        // An empty token gives an empty authorization value rather than a Bearer header with an
        // empty token; this is how the inactive-user case reaches the 401 refusal.
        call.authorization = token.empty() ? std::string() : BearerAuthorization(token);
        return CallWith(method, std::move(in), call);
    }

    // A call with the session of the demo user of a computer identity (logged in when needed).
    Values CallAs(const std::string& identity, const std::string& method, Values in) {
        // Logs in lazily, once per identity; later calls reuse the token stored in sessions_.
        if (!sessions_.count(identity)) {
            Login(identity);
        }
        CallContext call;
        call.authorization = BearerAuthorization(sessions_[identity]);
        return CallWith(method, std::move(in), call);
    }

    // A method name without a handler throws, so a misspelt method fails the test rather than
    // answering nothing. The context goes by reference so a handler can set newSession, which
    // Login reads back afterwards.
    Values CallWith(const std::string& method, Values in, CallContext& call) {
        const Handler* h = registry_.Find(method);
        if (h == nullptr) {
            throw std::runtime_error("no handler for " + method);
        }
        return (*h)(in, call);
    }

    // Logs in as the demo user of a computer identity ("DEMO-BAYI3": BAYI3, "DEMO-CARI-04": BAYI04)
    // with the demo password; the session is kept for the calls that carry this record.
    std::shared_ptr<TSonucBilgisi> Login(const std::string& identity, const std::string& password = "1234") {
        // User names follow the demo naming: "DEMO-CARI-05" gives "BAYI" + "05" = "BAYI05",
        // "DEMO-BAYI3" gives "BAYI3", and an identity without the DEMO- prefix is used as it
        // stands.
        std::string user = identity.starts_with("DEMO-CARI-") ? "BAYI" + identity.substr(10)
                           : identity.starts_with("DEMO-")    ? identity.substr(5)
                                                              : identity;
        CallContext call;
        // Login goes through BuyukGetir with Basic credentials and a loopback peer address; the
        // identity is its only argument.
        call.authorization = BasicAuthorization(user, password);
        call.peerAddress = "127.0.0.1";
        auto record = std::dynamic_pointer_cast<TSonucBilgisi>(
            std::get<ObjectPtr>(CallWith("BuyukGetir", {identity}, call)[0]));
        // Call matches records to sessions by BILGISAYARID, so writing the identity back is what
        // lets later calls that carry this record use its session.
        record->SetBILGISAYARID(identity); // the client writes its own identity back
        // A session is kept only when the handler issued one; a refused login, such as the
        // inactive PASIF user, leaves no entry, and calls carrying that record fall back to
        // current_.
        if (!call.newSession.empty()) {
            sessions_[identity] = call.newSession;
        }
        return record;
    }

    // How a call that may be refused ends: its answer, or the status of its refusal.
    static std::string Outcome(const std::function<std::int32_t()>& call) {
        try {
            return std::to_string(call());
        } catch (const ForbiddenError&) {
            return "403";
        } catch (const UnauthorizedError&) {
            return "401";
        }
    }

    PacketPtr Search(const std::string& text, const TSonucBilgisi& who) {
        // A fresh TSonucBilgisi filled by Kopyala from who goes out as the argument, so the
        // caller's own record object is never handed to the handler.
        auto copy = std::make_shared<TSonucBilgisi>();
        copy->Kopyala(who);
        return std::get<PacketPtr>(Call("StokAraGetir", {text, ObjectPtr(copy)})[0]);
    }

    PacketPtr Basket(std::int32_t account) { return std::get<PacketPtr>(Call("SepetVer2", {account})[0]); }

    // The arguments follow SepetEkle2's order: record, account, stock narrowed to int32, two fixed
    // texts, quantity, tax rate 20, price, first discount, who.Sirano(), a zero, then discounts
    // two to four. The handler answers 1 when the line is stored and 0 when it is refused, as the
    // tests below check.
    std::int32_t Add(const TSonucBilgisi& who, std::int32_t account, std::int64_t stock, double qty,
                     double price, double d1 = 0, double d2 = 0, double d3 = 0, double d4 = 0) {
        auto copy = std::make_shared<TSonucBilgisi>();
        copy->Kopyala(who);
        return I(Call("SepetEkle2", {ObjectPtr(copy), account, static_cast<std::int32_t>(stock),
                                     std::string("X"), std::string("Y"), qty, 20.0, price, d1, who.Sirano(),
                                     std::int32_t{0}, d2, d3, d4})[0]);
    }

    // SepetGuncelle2 takes the line number where SepetEkle2 takes the zero, and a zero stock;
    // discounts two to four are always sent as zero here. The quantity sets the line's quantity
    // rather than adding to it.
    std::int32_t Change(const TSonucBilgisi& who, std::int32_t account, std::int32_t line, double qty,
                        double price, double d1 = 0) {
        auto copy = std::make_shared<TSonucBilgisi>();
        copy->Kopyala(who);
        return I(Call("SepetGuncelle2",
                      {ObjectPtr(copy), account, std::int32_t{0}, std::string("X"), std::string("Y"), qty,
                       20.0, price, d1, who.Sirano(), line, 0.0, 0.0, 0.0})[0]);
    }

    // Every order carries the message "Acil lütfen", which SiparisKaydetTakesExactlyTheTickedLines
    // reads back from the orders table.
    bool Order(const TSonucBilgisi& who, std::int32_t account, std::int32_t delivery, std::int32_t cargo,
               std::int32_t company) {
        auto copy = std::make_shared<TSonucBilgisi>();
        copy->Kopyala(who);
        return std::get<bool>(Call("SiparisKaydet", {ObjectPtr(copy), account, delivery, cargo,
                                                     std::string("Acil lütfen"), who.Sirano(), company})[0]);
    }

    // Counts go through a lease of the same store the handlers use, so they see what the handlers
    // wrote; the lease is given back at the end of the call.
    std::int64_t Count(const std::string& sql, Params params = Params()) {
        auto lease = store_->Acquire();
        return QueryInt(lease.Session(), sql, std::move(params));
    }

    // A part without a campaign, with its list price.
    std::int64_t PlainPart(double* listPrice = nullptr) {
        auto lease = store_->Acquire();
        std::int64_t id = QueryInt(
            lease.Session(),
            "SELECT MIN(id) FROM stock_items WHERE id NOT IN (SELECT stock_id FROM campaigns)", Params());
        if (listPrice != nullptr) {
            *listPrice = QueryDouble(lease.Session(), "SELECT list_price FROM stock_items WHERE id = :i",
                                     Params().Add("i", id));
        }
        return id;
    }

    // Empties an account's basket directly.
    void ClearBasket(std::int64_t account) {
        store_->Write([&](soci::session& sql) {
            Execute(sql, "DELETE FROM basket_lines WHERE account_id = :a", Params().Add("a", account));
        });
    }

    // Shared by every test of the suite: created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static TempFolder* master_;
    TempFolder folder_{"zubra-services"};
    // Empty until the first Open of a test; once set, later Opens reuse the same file.
    std::string dbPath_;
    std::shared_ptr<Store> store_;
    Registry registry_;
    std::map<std::string, std::string> sessions_; // computer identity -> session token
    // Token used by calls whose arguments carry no record with a stored session; tests clear it to
    // see how a call fares with only the record's own session.
    std::string current_;
};
// The master folder pointer starts null and is set only by SetUpTestSuite.
TempFolder* ServicesTest::master_ = nullptr;

// A missing column throws with its name, so a renamed column fails with a readable message instead
// of reading at a negative index cast to size_t. Integer columns come back as double too, which is
// why stock numbers are compared as doubles below.
double Cell(const DataPacket& p, size_t row, const char* column) {
    int c = p.ColumnIndex(column);
    if (c < 0) {
        throw std::runtime_error(std::string("no column ") + column);
    }
    return p.AsDouble(row, static_cast<size_t>(c));
}

// Same lookup as Cell, reading the cell as text.
std::string Text(const DataPacket& p, size_t row, const char* column) {
    int c = p.ColumnIndex(column);
    if (c < 0) {
        throw std::runtime_error(std::string("no column ") + column);
    }
    return p.AsString(row, static_cast<size_t>(c));
}

// Checks that a packet has the named columns with the kind of type each needs.
void ExpectColumns(const DataPacket& p, std::initializer_list<const char*> integers,
                   std::initializer_list<const char*> floats, std::initializer_list<const char*> strings) {
    // ASSERT_GE inside the lambda returns only from the lambda, so a missing column skips its type
    // check while the loops go on checking the other names.
    auto check = [&](const char* name, auto predicate, const char* kind) {
        int c = p.ColumnIndex(name);
        ASSERT_GE(c, 0) << "missing column " << name;
        EXPECT_TRUE(predicate(p.Column(static_cast<size_t>(c)).type)) << name << " should be " << kind;
    };
    // Each list demands an exact FieldType, so a Float column listed among the integers fails.
    for (const char* n : integers) {
        check(
            n, [](FieldType t) { return t == FieldType::Integer; }, "integer");
    }
    for (const char* n : floats) {
        check(
            n, [](FieldType t) { return t == FieldType::Float; }, "float");
    }
    for (const char* n : strings) {
        check(
            n, [](FieldType t) { return t == FieldType::String; }, "string");
    }
}

// One table case per demo computer: the user the record names, its type, whether it is active and
// whether it has an account; the two representatives have no account number.
TEST_F(ServicesTest, BuyukGetirAnswersTheRecordOfEachDemoComputer) {
    struct LoginCase {
        const char* identity;
        const char* user;
        int type;
        int active;
        bool account;
    };
    for (const LoginCase& c :
         {LoginCase{"DEMO-BAYI3", "BAYI3", 3, 1, true}, LoginCase{"DEMO-BAYI4", "BAYI4", 4, 1, true},
          LoginCase{"DEMO-TEMSILCI1", "TEMSILCI1", 1, 1, false},
          LoginCase{"DEMO-TEMSILCI2", "TEMSILCI2", 2, 1, false},
          LoginCase{"DEMO-PASIF", "PASIF", 3, 0, true}}) {
        auto r = Login(c.identity);
        EXPECT_TRUE(r->Varmi()) << c.identity;
        EXPECT_EQ(r->ADI(), c.user);
        // The typed password comes back only to a user who may log in.
        EXPECT_EQ(r->SIFRE(), c.active == 1 ? "1234" : "");
        EXPECT_EQ(r->MusteriTipi(), c.type);
        EXPECT_EQ(r->AKTIF(), c.active);
        // With the default config the record announces version 4;
        // BuyukGetirAnnouncesTheConfiguredVersion changes it through the config.
        EXPECT_EQ(r->Version(), 4);
        EXPECT_GT(r->Sirano(), 0);
        EXPECT_EQ(r->CARINO() > 0, c.account) << c.identity;
        EXPECT_FALSE(r->SaticiAdi().empty()) << c.identity;
    }
    // An unknown or empty identity still gets a record object, never null, only with Varmi false
    // and the same version; these calls run on BAYI3's session through current_.
    for (const char* unknown : {"NO-SUCH-COMPUTER", ""}) {
        auto r = std::dynamic_pointer_cast<TSonucBilgisi>(
            std::get<ObjectPtr>(Call("BuyukGetir", {std::string(unknown)})[0]));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->Varmi());
        EXPECT_EQ(r->Version(), 4);
    }
}

TEST_F(ServicesTest, BuyukGetirAnnouncesTheConfiguredVersion) {
    ServiceConfig config;
    config.expectedVersion = 5;
    // Reopens with the new config on this test's existing copy, then logs in again so the new
    // handlers answer.
    Open(config);
    EXPECT_EQ(Login("DEMO-BAYI3")->Version(), 5);
}

// The search packet must carry every stock-list column the client reads, each with the right field
// type.
TEST_F(ServicesTest, StokAraGetirCarriesEveryColumnOfTheStockList) {
    auto p = Search("FREN", *Login("DEMO-BAYI3"));
    ASSERT_GT(p->RowCount(), 0u);
    ExpectColumns(*p, {"DURUM", "STOK_STOKNO", "RESIM", "BARKOD_BARKODNO", "Y", "K"},
                  {"KALAN", "KDV", "ALINANSIPARIS", "VERILENSIPARIS", "LISTEFIYAT1", "KAMPFIYAT", "FIYAT",
                   "NETFIYAT", "KDVDAHIL", "IND1", "IND2", "IND3", "IND4"},
                  {"DEPO2", "OEM1", "OEM2", "OEM3", "OEM4", "BARKOD", "ADI", "FINISHKOD", "URETICIKODU",
                   "DIGERADI", "DPKOD", "OEMNO", "BIRIM", "MARKA", "MODEL", "ANAGRUP", "OZELKOD", "PKOD",
                   "INDIRIMYAZI"});
}

TEST_F(ServicesTest, StokAraGetirFindsByCodeAndOemFirst) {
    auto who = Login("DEMO-BAYI3");
    auto lease = store_->Acquire();
    // The packet names its own columns, so the third one is called "oem" though the query selects
    // oem2. The first part with a non-empty oem2 is taken.
    auto part = QueryPacket(
        lease.Session(), "SELECT id, code, oem2 FROM stock_items WHERE oem2 <> '' ORDER BY id LIMIT 1",
        Params(), {{"id", FieldType::Integer}, {"code", FieldType::String}, {"oem", FieldType::String}});
    ASSERT_EQ(part->RowCount(), 1u);
    // Searching by the code and then by the OEM number must both put that part on the first row,
    // so an exact code or OEM match ranks ahead of name matches.
    for (const std::string& text : {part->AsString(0, 1), part->AsString(0, 2)}) {
        auto p = Search(text, *who);
        ASSERT_GT(p->RowCount(), 0u) << text;
        EXPECT_EQ(Cell(*p, 0, "STOK_STOKNO"), static_cast<double>(part->AsInt(0, 0))) << text;
    }
}

TEST_F(ServicesTest, StokAraGetirMatchesNamesWithOrWithoutTurkishLetters) {
    auto who = Login("DEMO-BAYI3");
    // The same search typed in plain upper case and in Turkish lower case must find the same rows
    // in the same order, and every found name holds the Turkish spelling.
    auto folded = Search("YAG FILTRESI", *who);
    auto turkish = Search("yağ filtresi", *who);
    ASSERT_GT(folded->RowCount(), 0u);
    ASSERT_EQ(folded->RowCount(), turkish->RowCount());
    for (size_t r = 0; r < folded->RowCount(); ++r) {
        EXPECT_NE(Text(*folded, r, "ADI").find("YAĞ FİLTRESİ"), std::string::npos);
        EXPECT_EQ(Cell(*folded, r, "STOK_STOKNO"), Cell(*turkish, r, "STOK_STOKNO"));
    }
    // Texts with quotes, LIKE wildcards, SQL fragments and bare boolean words must be taken as
    // plain search text without throwing; the table still has rows afterwards.
    for (const char* odd : {"' OR 1=1 --", "%", "_", "\"", "x'); DROP TABLE stock_items; --", "AND OR NOT"}) {
        EXPECT_NO_THROW(Search(odd, *who)) << odd;
    }
    EXPECT_GT(Count("SELECT COUNT(*) FROM stock_items"), 0);
}

TEST_F(ServicesTest, StokAraGetirPricesForTheAccount) {
    auto who = Login("DEMO-BAYI3");
    auto p = Search("FREN", *who);
    bool sawCampaign = false, sawPlain = false;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        double price = Cell(*p, r, "FIYAT");
        double d[4] = {Cell(*p, r, "IND1"), Cell(*p, r, "IND2"), Cell(*p, r, "IND3"), Cell(*p, r, "IND4")};
        // K above zero marks a campaign row: its price is the campaign price, below the list
        // price, with no account discounts added on top.
        if (Cell(*p, r, "K") > 0) {
            sawCampaign = true;
            EXPECT_EQ(price, Cell(*p, r, "KAMPFIYAT"));
            EXPECT_LT(price, Cell(*p, r, "LISTEFIYAT1"));
            EXPECT_EQ(d[0] + d[1] + d[2] + d[3], 0); // no account discount on top of a campaign
        } else {
            // Rows without a campaign are priced at the list price with the account's discount,
            // and every demo account has a first discount above zero.
            sawPlain = true;
            EXPECT_EQ(price, Cell(*p, r, "LISTEFIYAT1"));
            EXPECT_EQ(Cell(*p, r, "KAMPFIYAT"), 0);
            EXPECT_GT(d[0], 0); // every demo account has a discount
        }
        // TutarHesapla for quantity 1 gives the unit amounts; the packet's net and tax-included
        // prices are compared with exact equality, so they have to come out exactly as
        // TutarHesapla computes them.
        LineAmounts a = TutarHesapla(price, 1, Cell(*p, r, "KDV"), d[0], d[1], d[2], d[3]);
        EXPECT_EQ(Cell(*p, r, "NETFIYAT"), a.netUnit);
        EXPECT_EQ(Cell(*p, r, "KDVDAHIL"), a.taxIncludedUnit);
        std::string depo2 = Text(*p, r, "DEPO2");
        // DEPO2 is one of two texts only, and DURUM stays within 0 to 5 on every row.
        EXPECT_TRUE(depo2 == "VAR" || depo2 == "YOK");
        EXPECT_GE(Cell(*p, r, "DURUM"), 0);
        EXPECT_LE(Cell(*p, r, "DURUM"), 5);
    }
    EXPECT_TRUE(sawCampaign);
    EXPECT_TRUE(sawPlain);
}

// BAYI4 has no campaigns: no row of its search is marked or priced as a campaign, and its campaign
// list is empty.
TEST_F(ServicesTest, DealersWithoutCampaignsSeeNoCampaignPrices) {
    auto p = Search("FREN", *Login("DEMO-BAYI4"));
    ASSERT_GT(p->RowCount(), 0u);
    for (size_t r = 0; r < p->RowCount(); ++r) {
        EXPECT_EQ(Cell(*p, r, "K"), 0);
        EXPECT_EQ(Cell(*p, r, "KAMPFIYAT"), 0);
    }
    auto campaigns =
        std::get<PacketPtr>(CallAs("DEMO-BAYI4", "KampanyaliVer2", {std::int32_t{2}, std::int32_t{4}})[0]);
    EXPECT_EQ(campaigns->RowCount(), 0u);
}

// With the cap set to 7 the FREN search, which matches more parts in the demo data, stops at
// exactly 7 rows.
TEST_F(ServicesTest, SearchStopsAtTheConfiguredRowCap) {
    ServiceConfig config;
    config.searchRowCap = 7;
    Open(config);
    EXPECT_EQ(Search("FREN", *Login("DEMO-BAYI3"))->RowCount(), 7u);
}

TEST_F(ServicesTest, NewAndCampaignListsCarryTheirColumns) {
    auto account = Login("DEMO-BAYI3")->CARINO();
    // Every row of the new-items list has Y set to 1.
    auto fresh = std::get<PacketPtr>(Call("YenilerVer2", {account})[0]);
    ASSERT_GT(fresh->RowCount(), 0u);
    for (size_t r = 0; r < fresh->RowCount(); ++r) {
        EXPECT_EQ(Cell(*fresh, r, "Y"), 1);
    }
    auto campaigns = std::get<PacketPtr>(Call("KampanyaliVer2", {account, std::int32_t{3}})[0]);
    ASSERT_GT(campaigns->RowCount(), 0u);
    ExpectColumns(*campaigns, {"STOK_STOKNO", "DURUM", "Y", "K", "RESIM"},
                  {"FIYAT", "ESKIFIYAT", "INDIRIM", "NETFIYAT", "KDVDAHIL", "IND1"},
                  {"BARKOD", "ADI", "INDIRIMYAZI"});
    // Each campaign row is marked with K, is cheaper than its old price and shows a discount above
    // zero.
    for (size_t r = 0; r < campaigns->RowCount(); ++r) {
        EXPECT_GT(Cell(*campaigns, r, "K"), 0);
        EXPECT_LT(Cell(*campaigns, r, "FIYAT"), Cell(*campaigns, r, "ESKIFIYAT"));
        EXPECT_GT(Cell(*campaigns, r, "INDIRIM"), 0);
    }
}

TEST_F(ServicesTest, ResimVer5AnswersTheJpegOrNothing) {
    // Picks the lowest stock id that has a picture and the lowest one without, straight from the
    // tables.
    std::int64_t pictured = Count("SELECT MIN(stock_id) FROM pictures");
    std::int64_t bare =
        Count("SELECT MIN(id) FROM stock_items WHERE id NOT IN (SELECT stock_id FROM pictures)");
    // ResimVer5 answers two values: the byte count first and the stream second; the count must
    // equal the stream's length and the stream starts with the JPEG marker bytes.
    auto out = Call("ResimVer5", {static_cast<std::int32_t>(pictured)});
    auto bytes = std::get<StreamBytes>(out[1]).bytes;
    EXPECT_EQ(std::get<std::int64_t>(out[0]), static_cast<std::int64_t>(bytes.size()));
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    // A part without a picture, an id the demo data does not use and a negative id all answer a
    // zero count and an empty stream rather than an error.
    for (std::int64_t none : {bare, std::int64_t{999999}, std::int64_t{-1}}) {
        auto empty = Call("ResimVer5", {static_cast<std::int32_t>(none)});
        EXPECT_EQ(std::get<std::int64_t>(empty[0]), 0);
        EXPECT_TRUE(std::get<StreamBytes>(empty[1]).bytes.empty());
    }
}

TEST_F(ServicesTest, BasketAddChangeTickAndDelete) {
    auto dealer = Login("DEMO-BAYI3");
    std::int32_t account = dealer->CARINO();
    ClearBasket(account);
    double list = 0;
    std::int64_t stock = PlainPart(&list);

    // A new line starts unticked, carries the adding user's name in VEREN and has every column the
    // basket page reads.
    ASSERT_EQ(Add(*dealer, account, stock, 2, list), 1);
    auto basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    ExpectColumns(
        *basket, {"SIRANO", "SEC", "STOKNO", "CARINO", "VERENIDNO", "IDNO", "STOK_STOKNO", "DURUM"},
        {"MIKTAR", "BIRIMFIYAT", "TUTAR", "INDIRIMORANI1", "INDIRIMORANI2", "INDIRIMORANI3", "INDIRIMORANI4",
         "INDIRIMTUTAR", "NETBIRIMFIYAT", "KDV", "VERGITUTARI", "NETTUTAR", "KDVLITUTAR", "KALAN", "KURTL"},
        {"BARKOD",   "FINISHKOD", "OEMNO",   "STOKADI", "INDIRIMYAZI", "KUR",     "SAAT", "ACIKLAMA",
         "VEREN",    "CARIKOD",   "CARIADI", "OEM1",    "OEM2",        "OEM3",    "OEM4", "URETICIKODU",
         "DIGERADI", "DPKOD",     "MARKA",   "MODEL",   "ANAGRUP",     "OZELKOD", "PKOD"});
    EXPECT_EQ(Cell(*basket, 0, "STOKNO"), static_cast<double>(stock));
    EXPECT_EQ(Cell(*basket, 0, "SEC"), 0);
    EXPECT_EQ(Text(*basket, 0, "VEREN"), "BAYI3");
    // The line amounts follow the client's line entry, and add up the way the basket page adds.
    double d1 = Cell(*basket, 0, "INDIRIMORANI1"), d2 = Cell(*basket, 0, "INDIRIMORANI2");
    // The expected amounts are recomputed from the line's own discounts with TutarHesapla for
    // quantity 2 at tax rate 20; the gross goes through IkiHaneYuvarla before being compared.
    LineAmounts a = TutarHesapla(list, 2, 20, d1, d2, 0, 0);
    EXPECT_EQ(Cell(*basket, 0, "TUTAR"), IkiHaneYuvarla(a.gross));
    EXPECT_EQ(Cell(*basket, 0, "NETBIRIMFIYAT"), a.netUnit);
    // The tax is the net amount times the rate, as the invoice has it.
    const double net = IkiHaneYuvarla(a.netUnit * 2);
    EXPECT_EQ(Cell(*basket, 0, "VERGITUTARI"), IkiHaneYuvarla(net * 20 / 100));
    EXPECT_EQ(Cell(*basket, 0, "KDVLITUTAR"), IkiHaneYuvarla(net + IkiHaneYuvarla(net * 20 / 100)));
    // Gross less discount plus tax must match the tax-included total within 0.001, so the columns
    // add up as shown.
    EXPECT_NEAR(Cell(*basket, 0, "TUTAR") - Cell(*basket, 0, "INDIRIMTUTAR") +
                    Cell(*basket, 0, "VERGITUTARI"),
                Cell(*basket, 0, "KDVLITUTAR"), 0.001);
    auto line = static_cast<std::int32_t>(Cell(*basket, 0, "SIRANO"));

    // A second add of the same part adds to the line already there.
    ASSERT_EQ(Add(*dealer, account, stock, 3, list), 1);
    basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    EXPECT_EQ(Cell(*basket, 0, "MIKTAR"), 5);

    // A change sets the quantity outright: the line goes from 5 to 7, not to 12.
    EXPECT_EQ(Change(*dealer, account, line, 7, list), 1);
    EXPECT_EQ(Cell(*Basket(account), 0, "MIKTAR"), 7);

    // Adds that would take the line past the largest quantity a line holds are refused whole.
    ASSERT_EQ(Add(*dealer, account, stock, 1000000 - 7, list), 1);
    EXPECT_EQ(Add(*dealer, account, stock, 1, list), 0);
    EXPECT_EQ(Cell(*Basket(account), 0, "MIKTAR"), 1000000);
    EXPECT_EQ(Change(*dealer, account, line, 7, list), 1);

    // Tick values 1 and 0 are stored as sent; any other value is refused with BadRequestError.
    // These calls carry no record, so they run on BAYI3's session.
    Call("SepetSecimGuncelle", {line, std::int32_t{1}});
    EXPECT_EQ(Cell(*Basket(account), 0, "SEC"), 1);
    Call("SepetSecimGuncelle", {line, std::int32_t{0}});
    EXPECT_EQ(Cell(*Basket(account), 0, "SEC"), 0);
    EXPECT_THROW(Call("SepetSecimGuncelle", {line, std::int32_t{2}}), BadRequestError);

    auto copy = std::make_shared<TSonucBilgisi>();
    copy->Kopyala(*dealer);
    // Deleting a line answers 1; deleting the same line again answers 0 because it is already
    // gone.
    EXPECT_EQ(I(Call("SepetSatirSil", {ObjectPtr(copy), line, std::string("A-1-FILTRE")})[0]), 1);
    EXPECT_EQ(Basket(account)->RowCount(), 0u);
    EXPECT_EQ(I(Call("SepetSatirSil", {ObjectPtr(copy), line, std::string("again")})[0]), 0);

    // Clearing the whole basket answers 1 when lines were removed and 0 when the basket was
    // already empty.
    ASSERT_EQ(Add(*dealer, account, stock, 1, list), 1);
    ASSERT_EQ(Add(*dealer, account, stock + 1, 1, list), 1);
    EXPECT_EQ(I(Call("SepetHepsiniSil", {ObjectPtr(copy)})[0]), 1);
    EXPECT_EQ(Basket(account)->RowCount(), 0u);
    EXPECT_EQ(I(Call("SepetHepsiniSil", {ObjectPtr(copy)})[0]), 0);
}

TEST_F(ServicesTest, ADealersDoctoredPriceIsRepricedARepresentativesIsKept) {
    auto dealer = Login("DEMO-BAYI3");
    std::int32_t account = dealer->CARINO();
    ClearBasket(account);
    double list = 0;
    std::int64_t stock = PlainPart(&list);
    // The record even claims to be a sales representative: the server goes by its own user.
    auto doctored = std::make_shared<TSonucBilgisi>();
    doctored->Kopyala(*dealer);
    // The copy claims type 1, the representatives' type, and asks for a 0.01 price with 99 on
    // every discount; the server goes by the session's user, so the line gets the list price and
    // the dealer's own discount.
    doctored->SetMusteriTipi(1);
    ASSERT_EQ(Add(*doctored, account, stock, 1, 0.01, 99, 99, 99, 99), 1);
    auto basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    EXPECT_EQ(Cell(*basket, 0, "BIRIMFIYAT"), list);
    EXPECT_LT(Cell(*basket, 0, "INDIRIMORANI1"), 99);
    auto line = static_cast<std::int32_t>(Cell(*basket, 0, "SIRANO"));
    // A change with the same doctored values is repriced in the same way.
    ASSERT_EQ(Change(*doctored, account, line, 2, 0.01, 99), 1);
    EXPECT_EQ(Cell(*Basket(account), 0, "BIRIMFIYAT"), list);
    EXPECT_LT(Cell(*Basket(account), 0, "INDIRIMORANI1"), 99);

    // The second representative serves this dealer and sets his own price and discounts.
    auto rep = Login("DEMO-TEMSILCI2");
    // The representative's record is pointed at the dealer's account; TEMSILCI2 serves it, so his
    // price and discounts are stored as sent.
    rep->SetCARINO(account);
    ASSERT_EQ(Add(*rep, account, stock + 1, 1, 123.45, 7, 2.5), 1);
    basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 2u);
    EXPECT_EQ(Cell(*basket, 1, "BIRIMFIYAT"), 123.45);
    EXPECT_EQ(Cell(*basket, 1, "INDIRIMORANI1"), 7);
    EXPECT_EQ(Cell(*basket, 1, "INDIRIMORANI2"), 2.5);
    // The discount text joins the non-zero rates with "+" and writes the fraction with a decimal
    // comma: 7 and 2.5 give "7+2,5".
    EXPECT_EQ(Text(*basket, 1, "INDIRIMYAZI"), "7+2,5");
    EXPECT_EQ(Text(*basket, 1, "VEREN"), "TEMSILCI2");
    line = static_cast<std::int32_t>(Cell(*basket, 1, "SIRANO"));
    // A representative's change keeps his new price of 100 as well.
    ASSERT_EQ(Change(*rep, account, line, 3, 100, 10), 1);
    EXPECT_EQ(Cell(*Basket(account), 1, "BIRIMFIYAT"), 100);
}

TEST_F(ServicesTest, UntrustedBasketCallsChangeNothing) {
    auto dealer = Login("DEMO-BAYI3");
    auto other = Login("DEMO-BAYI4");
    auto inactive = Login("DEMO-PASIF");
    // Each record below is logged in once, so Call can find its session through its identity.
    auto rep1 = Login("DEMO-TEMSILCI1"); // does not serve the BAYI4 account
    std::int32_t account = dealer->CARINO();
    ClearBasket(account);
    double list = 0;
    std::int64_t stock = PlainPart(&list);
    ASSERT_EQ(Add(*dealer, account, stock, 1, list), 1);
    auto line = static_cast<std::int32_t>(Cell(*Basket(account), 0, "SIRANO"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct AddCase {
        const char* what;
        const TSonucBilgisi* who;
        std::int32_t account;
        std::int64_t stock;
        double qty;
        double price;
        double d1;
        // The expected outcome per case is the answer as text or the refusal status, as Outcome
        // produces it.
        const char* outcome; // "0": refused; "403": not the caller's; "401": no session
    };
    // Out-of-range quantities (0, negative, fractional, NaN, 1e12 over the line cap), an unknown
    // stock and account 0 are refused with 0; another dealer's or another representative's account
    // gives 403; the inactive user, who got no session at login, gives 401.
    const AddCase adds[] = {
        {"quantity 0", dealer.get(), account, stock + 1, 0, list, 0, "0"},
        {"negative quantity", dealer.get(), account, stock + 1, -3, list, 0, "0"},
        {"fractional quantity", dealer.get(), account, stock + 1, 1.5, list, 0, "0"},
        {"quantity not a number", dealer.get(), account, stock + 1, nan, list, 0, "0"},
        {"huge quantity", dealer.get(), account, stock + 1, 1e12, list, 0, "0"},
        {"unknown stock", dealer.get(), account, 99999999, 1, list, 0, "0"},
        {"another dealer's account", other.get(), account, stock + 1, 1, list, 0, "403"},
        {"inactive user", inactive.get(), inactive->CARINO(), stock + 1, 1, list, 0, "401"},
        {"representative of another account", rep1.get(), other->CARINO(), stock + 1, 1, list, 0, "403"},
        {"no account", dealer.get(), 0, stock + 1, 1, list, 0, "0"},
    };
    std::string dealerSession = current_;
    for (const AddCase& c : adds) {
        // With current_ empty, each call carries only the session of the record it sends; the
        // inactive user has none, so its call goes out without authorization.
        current_.clear(); // the record's own session, or none
        EXPECT_EQ(Outcome([&] { return Add(*c.who, c.account, c.stock, c.qty, c.price, c.d1); }), c.outcome)
            << c.what;
    }
    // Restores BAYI3's token for the calls that follow, which carry no record of their own or rely
    // on the fallback.
    current_ = dealerSession;
    auto rep2 = Login("DEMO-TEMSILCI2");
    // TEMSILCI2 may set prices, but not a negative one, an infinite one, one too large for the
    // totals, one just above ten million, or a discount above 100.
    EXPECT_EQ(Add(*rep2, account, stock + 1, 1, -5), 0) << "negative price";
    EXPECT_EQ(Add(*rep2, account, stock + 1, 1, inf), 0) << "infinite price";
    EXPECT_EQ(Add(*rep2, account, stock + 1, 1, 1e308), 0) << "a price the totals cannot hold";
    EXPECT_EQ(Add(*rep2, account, stock + 1, 1, 10000000.01), 0) << "a price over ten million";
    EXPECT_EQ(Add(*rep2, account, stock + 1, 1, 10, 150), 0) << "discount over 100";

    EXPECT_EQ(Change(*dealer, account, line, 0, list), 0) << "change to quantity 0";
    // Another dealer cannot change this account's line, neither naming this account nor naming his
    // own.
    EXPECT_EQ(Outcome([&] { return Change(*other, account, line, 5, list); }), "403")
        << "another dealer changes the line";
    EXPECT_EQ(Outcome([&] { return Change(*other, other->CARINO(), line, 5, list); }), "403")
        << "the line under another account";
    EXPECT_EQ(Change(*dealer, account, 99999999, 5, list), 0) << "unknown line";
    auto otherCopy = std::make_shared<TSonucBilgisi>();
    otherCopy->Kopyala(*other);
    // The copy names the first dealer's account while carrying BAYI4's session; removing a line or
    // the whole basket is refused with 403.
    otherCopy->SetCARINO(account); // claims the first dealer's account
    EXPECT_EQ(Outcome([&] {
                  return I(Call("SepetSatirSil", {ObjectPtr(otherCopy), line, std::string("x")})[0]);
              }),
              "403");
    EXPECT_EQ(Outcome([&] { return I(Call("SepetHepsiniSil", {ObjectPtr(otherCopy)})[0]); }), "403");

    // After all the refused calls the basket is as before: one line, quantity 1, list price, and
    // no row at all for the part the refused adds named.
    auto basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    EXPECT_EQ(Cell(*basket, 0, "MIKTAR"), 1);
    EXPECT_EQ(Cell(*basket, 0, "BIRIMFIYAT"), list);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM basket_lines WHERE stock_id = :s", Params().Add("s", stock + 1)),
              0);
    // A call whose login record is null is refused as a bad request.
    EXPECT_THROW(Call("SepetEkle2", {ObjectPtr(), account, std::int32_t{1}, std::string(), std::string(), 1.0,
                                     20.0, 1.0, 0.0, std::int32_t{1}, std::int32_t{0}, 0.0, 0.0, 0.0}),
                 BadRequestError);
}

TEST_F(ServicesTest, SiparisKaydetTakesExactlyTheTickedLines) {
    auto dealer = Login("DEMO-BAYI3");
    std::int32_t account = dealer->CARINO();
    ClearBasket(account);
    double list = 0;
    std::int64_t stock = PlainPart(&list);
    // Three lines are made for three neighbouring stock ids with quantities 1, 2 and 3; the first
    // and third are ticked.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Add(*dealer, account, stock + i, 1 + i, list), 1);
    }
    auto basket = Basket(account);
    Call("SepetSecimGuncelle", {static_cast<std::int32_t>(Cell(*basket, 0, "SIRANO")), std::int32_t{1}});
    Call("SepetSecimGuncelle", {static_cast<std::int32_t>(Cell(*basket, 2, "SIRANO")), std::int32_t{1}});
    // The delivery type, cargo type and company are the lowest ids, with the company taken from
    // that cargo type, so the three fit together.
    std::int32_t delivery = static_cast<std::int32_t>(Count("SELECT MIN(id) FROM delivery_types"));
    std::int32_t cargo = static_cast<std::int32_t>(Count("SELECT MIN(cargo_type_id) FROM cargo_companies"));
    std::int32_t company = static_cast<std::int32_t>(
        Count("SELECT MIN(id) FROM cargo_companies WHERE cargo_type_id = :c", Params().Add("c", cargo)));
    std::int64_t ordersBefore = Count("SELECT COUNT(*) FROM orders");

    ASSERT_TRUE(Order(*dealer, account, delivery, cargo, company));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM orders"), ordersBefore + 1);
    std::int64_t order = Count("SELECT MAX(id) FROM orders");
    auto lease = store_->Acquire();
    auto lines = QueryPacket(lease.Session(),
                             "SELECT stock_id, quantity, delivered, remaining, line_no FROM order_lines "
                             "WHERE order_id = :o ORDER BY line_no",
                             Params().Add("o", order),
                             {{"stock", FieldType::Integer},
                              {"qty", FieldType::Float},
                              {"delivered", FieldType::Float},
                              {"remaining", FieldType::Float},
                              {"no", FieldType::Integer}});
    // Only the ticked lines become order lines: stock with quantity 1 and stock+2 with quantity 3,
    // numbered from 1, nothing delivered yet, and the remaining quantity equal to the ordered one.
    ASSERT_EQ(lines->RowCount(), 2u);
    EXPECT_EQ(lines->AsInt(0, 0), stock);
    EXPECT_EQ(lines->AsDouble(0, 1), 1);
    EXPECT_EQ(lines->AsInt(1, 0), stock + 2);
    EXPECT_EQ(lines->AsDouble(1, 1), 3);
    for (size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(lines->AsDouble(r, 2), 0);
        EXPECT_EQ(lines->AsDouble(r, 3), lines->AsDouble(r, 1));
        EXPECT_EQ(lines->AsInt(r, 4), static_cast<std::int64_t>(r + 1));
    }
    EXPECT_EQ(
        QueryText(lease.Session(), "SELECT message FROM orders WHERE id = :o", Params().Add("o", order)),
        "Acil lütfen");
    // The ordered lines leave the basket and the unticked stock+1 line stays.
    basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    EXPECT_EQ(Cell(*basket, 0, "STOKNO"), static_cast<double>(stock + 1));
}

TEST_F(ServicesTest, SiparisKaydetRefusesAndChangesNothing) {
    auto dealer = Login("DEMO-BAYI3");
    std::int32_t account = dealer->CARINO();
    ClearBasket(account);
    double list = 0;
    std::int64_t stock = PlainPart(&list);
    ASSERT_EQ(Add(*dealer, account, stock, 1, list), 1);
    std::int32_t delivery = static_cast<std::int32_t>(Count("SELECT MIN(id) FROM delivery_types"));
    std::int32_t cargo = static_cast<std::int32_t>(Count("SELECT MIN(cargo_type_id) FROM cargo_companies"));
    std::int32_t company = static_cast<std::int32_t>(
        Count("SELECT MIN(id) FROM cargo_companies WHERE cargo_type_id = :c", Params().Add("c", cargo)));
    std::int32_t otherCompany = static_cast<std::int32_t>(
        Count("SELECT MIN(id) FROM cargo_companies WHERE cargo_type_id <> :c", Params().Add("c", cargo)));
    std::int64_t orders = Count("SELECT COUNT(*) FROM orders");

    // With no line ticked the order is refused with false; the line is ticked right after so each
    // case below fails only for its own reason.
    EXPECT_FALSE(Order(*dealer, account, delivery, cargo, company)) << "nothing ticked";
    Call("SepetSecimGuncelle",
         {static_cast<std::int32_t>(Cell(*Basket(account), 0, "SIRANO")), std::int32_t{1}});
    struct RefusedCase {
        const char* what;
        std::int32_t delivery, cargo, company;
    };
    // An unknown delivery type, cargo type or company, or a company of a different cargo type, is
    // refused with false rather than an exception.
    for (const RefusedCase& c :
         {RefusedCase{"unknown delivery type", 9999, cargo, company},
          RefusedCase{"unknown cargo type", delivery, 9999, company},
          RefusedCase{"unknown company", delivery, cargo, 9999},
          RefusedCase{"company of another cargo type", delivery, cargo, otherCompany}}) {
        EXPECT_FALSE(Order(*dealer, account, c.delivery, c.cargo, c.company)) << c.what;
    }
    // BAYI4's record on this account throws ForbiddenError instead of answering false.
    EXPECT_THROW(Order(*Login("DEMO-BAYI4"), account, delivery, cargo, company), ForbiddenError)
        << "another dealer";
    // No refused order was written, and the basket keeps its line still ticked.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM orders"), orders);
    EXPECT_EQ(Basket(account)->RowCount(), 1u);
    EXPECT_EQ(Cell(*Basket(account), 0, "SEC"), 1);
}

TEST_F(ServicesTest, OrderChoices) {
    // The delivery choices have an integer id column followed by a text column.
    auto deliveries = std::get<PacketPtr>(Call("TeslimVer", {})[0]);
    ASSERT_GE(deliveries->RowCount(), 2u);
    EXPECT_EQ(deliveries->Column(0).type, FieldType::Integer);
    EXPECT_EQ(deliveries->Column(1).type, FieldType::String);
    auto cargoTypes = std::get<PacketPtr>(Call("KargoVer", {})[0]);
    ASSERT_GE(cargoTypes->RowCount(), 3u);
    std::vector<size_t> companies;
    // The companies of each cargo type are read with that type's id from the first column.
    for (size_t r = 0; r < cargoTypes->RowCount(); ++r) {
        auto p =
            std::get<PacketPtr>(Call("KargolarVer", {static_cast<std::int32_t>(cargoTypes->AsInt(r, 0))})[0]);
        ExpectColumns(*p, {"SIRANO"}, {}, {"ADI", "UYARI"});
        companies.push_back(p->RowCount());
    }
    // Every cargo type has a company to choose.
    EXPECT_EQ(std::find(companies.begin(), companies.end(), 0u), companies.end());
    EXPECT_NE(std::find(companies.begin(), companies.end(), 1u), companies.end());
}

TEST_F(ServicesTest, StartUpCalls) {
    auto dealer = Login("DEMO-BAYI3");
    // BalonGetir answers one row of five columns, four integers then a float; the first is the
    // number of basket lines of the account, the second and third are above zero and the fourth is
    // 4 in the demo data.
    auto balloons = std::get<PacketPtr>(Call("BalonGetir", {ObjectPtr(dealer)})[0]);
    ASSERT_EQ(balloons->RowCount(), 1u);
    ASSERT_EQ(balloons->ColumnCount(), 5u);
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(balloons->Column(c).type, FieldType::Integer);
    }
    EXPECT_EQ(balloons->Column(4).type, FieldType::Float);
    EXPECT_EQ(balloons->AsInt(0, 0), Count("SELECT COUNT(*) FROM basket_lines WHERE account_id = :a",
                                           Params().Add("a", dealer->CARINO())));
    EXPECT_GT(balloons->AsInt(0, 1), 0);
    EXPECT_GT(balloons->AsInt(0, 2), 0);
    EXPECT_EQ(balloons->AsInt(0, 3), 4);

    EXPECT_NE(std::get<std::string>(Call("KayanYaziGetir", {})[0]).find("<B>"), std::string::npos);
    // The demo has three opening ads; the first one's Resim text starts with "FFD8", the hex of
    // the JPEG marker.
    EXPECT_EQ(I(Call("AcilisReklamAdet", {})[0]), 3);
    auto ad = std::dynamic_pointer_cast<TAcilisEkran>(
        std::get<ObjectPtr>(Call("AcilisREklamVer", {std::int32_t{0}})[0]));
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->Arama(), "#KAMPANYA#");
    EXPECT_EQ(ad->Resim().substr(0, 4), "FFD8");
    // Index 3 is one past the last of the three ads; it, 99 and -1 still answer an object, with an
    // empty picture.
    for (std::int32_t outside : {3, 99, -1}) {
        auto none = std::dynamic_pointer_cast<TAcilisEkran>(
            std::get<ObjectPtr>(Call("AcilisREklamVer", {outside})[0]));
        ASSERT_TRUE(none) << outside;
        EXPECT_TRUE(none->Resim().empty());
    }
    auto list =
        std::dynamic_pointer_cast<TAcilisEkranlariki>(std::get<ObjectPtr>(Call("AcilisEkranlarVer2", {})[0]));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Ekranlar().size(), 4u);
    EXPECT_EQ(list->Ekranlar()[1]->Arama(), "#YENİ#");

    struct BannerCase {
        const char* method;
        const char* magic;
    };
    // Each banner call answers a byte count and a stream; the count must equal the stream length
    // and rfind with position 0 checks that the stream begins with the format's signature.
    for (const BannerCase& b :
         {BannerCase{"BannerResimVer", "GIF89a"}, BannerCase{"BannerResimVer2", "GIF89a"},
          BannerCase{"BannerResimVer3", "BM"}}) {
        auto out = Call(b.method, {});
        const std::string& bytes = std::get<StreamBytes>(out[1]).bytes;
        EXPECT_EQ(std::get<std::int64_t>(out[0]), static_cast<std::int64_t>(bytes.size())) << b.method;
        EXPECT_EQ(bytes.rfind(b.magic, 0), 0u) << b.method;
    }
}

TEST_F(ServicesTest, OverdueWarningCountsWhatTheCreditsLeaveOpen) {
    ServiceConfig config;
    // The clock is fixed at noon on 30 June 2025 in local time; tm_mon counts from 0, so 5 is
    // June, and tm_isdst -1 lets mktime decide daylight saving.
    std::tm noon{};
    noon.tm_year = 2025 - 1900;
    noon.tm_mon = 5;
    noon.tm_mday = 30;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    auto now = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    config.clock = [now] { return now; };
    Open(config);
    std::int64_t account = Count("SELECT account_id FROM users WHERE user_name = 'BAYI3'");
    struct MovementCase {
        const char* due;
        double debit, credit;
    };
    store_->Write([&](soci::session& sql) {
        // The account's demo movements are deleted first so only the four below count.
        Execute(sql, "DELETE FROM account_movements WHERE account_id = :a", Params().Add("a", account));
        // Debits of 1000 due 1 May, 500 due 20 June and 800 due 30 July, and a credit of 400. The
        // credit covers the oldest debt: May leaves 600 open, June 500 more, and July is not due
        // yet.
        for (const MovementCase& m :
             {MovementCase{"2025-05-01", 1000, 0}, MovementCase{"2025-06-20", 500, 0},
              MovementCase{"2025-07-30", 800, 0}, MovementCase{"2025-06-01", 0, 400}}) {
            Execute(sql,
                    "INSERT INTO account_movements (account_id, kind, moved_at, due_on, debit, credit) "
                    "VALUES (:a, 'x', :d, :d2, :b, :c)",
                    Params()
                        .Add("a", account)
                        .Add("d", m.due)
                        .Add("d2", m.due)
                        .Add("b", m.debit)
                        .Add("c", m.credit));
        }
    });
    std::string warning =
        std::get<std::string>(Call("CariVadeGunGecmismiBul", {static_cast<std::int32_t>(account)})[0]);
    // 600 plus 500 gives the overdue total 1100, written with a dot for thousands and a comma for
    // the fraction.
    EXPECT_NE(warning.find("1.100,00 TL"), std::string::npos) << warning; // 600 of May and 500 of June
    // 60 days is the age of the oldest open due date: 1 May to 31 May is 30 days, to 30 June 60.
    EXPECT_NE(warning.find("(60 gün)"), std::string::npos) << warning;
    // A credit of 1100 clears both overdue debts, so the warning turns empty; the July debt is
    // open but not due.
    store_->Write([&](soci::session& sql) {
        Execute(sql,
                "INSERT INTO account_movements (account_id, kind, moved_at, debit, credit) VALUES (:a, 'x', "
                "'2025-06-25', 0, 1100)",
                Params().Add("a", account));
    });
    EXPECT_EQ(std::get<std::string>(Call("CariVadeGunGecmismiBul", {static_cast<std::int32_t>(account)})[0]),
              "");
    // Account 0 gets an empty warning rather than an error.
    EXPECT_EQ(std::get<std::string>(Call("CariVadeGunGecmismiBul", {std::int32_t{0}})[0]), "");
}

// Every catalogue method has a handler; the ones this server does not answer yet say so with a
// clear text, and the ones of the login, catalogue, basket, order and start-up subjects never do.
TEST_F(ServicesTest, EveryMethodIsRegisteredAndTheUnansweredOnesSaySo) {
    const std::vector<std::string> answered = {
        "BuyukGetir",       "StokAraGetir",    "ResimVer5",
        "YenilerVer2",      "KampanyaliVer2",  "SepetVer2",
        "SepetEkle2",       "SepetGuncelle2",  "SepetSecimGuncelle",
        "SepetSatirSil",    "SepetHepsiniSil", "TeslimVer",
        "KargoVer",         "KargolarVer",     "SiparisKaydet",
        "BalonGetir",       "KayanYaziGetir",  "CariVadeGunGecmismiBul",
        "AcilisReklamAdet", "AcilisREklamVer", "AcilisEkranlarVer2",
        "BannerResimVer",   "BannerResimVer2", "BannerResimVer3"};
    // Every method of the catalogue must have a handler; each is called with default inputs built
    // from its parameter list, out parameters left out.
    for (const MethodSpec& m : AllMethods()) {
        std::string name(m.name);
        ASSERT_NE(registry_.Find(name), nullptr) << name;
        Values in;
        for (const ParamSpec& p : m.params) {
            if (p.out) {
                continue;
            }
            switch (p.kind) {
            case ValueKind::Int32:
                in.emplace_back(std::int32_t{0});
                break;
            case ValueKind::Int64:
                in.emplace_back(std::int64_t{0});
                break;
            case ValueKind::Double:
                in.emplace_back(0.0);
                break;
            case ValueKind::Bool:
                in.emplace_back(false);
                break;
            case ValueKind::Object:
                // Object parameters get a fresh wire object of the declared type; Call finds no
                // stored session for it unless its identity matches one, so these calls use
                // current_.
                in.emplace_back(ObjectPtr(CreateWireObject(p.objectType)));
                break;
            default:
                in.emplace_back(std::string());
                break;
            }
        }
        try {
            Call(name, in);
        } catch (const NotAvailableError& e) {
            EXPECT_EQ(std::find(answered.begin(), answered.end(), name), answered.end()) << name;
            EXPECT_EQ(std::string(e.what()), name + " is not available yet");
        } catch (const std::exception&) {
            // Answering default inputs with an error of the call is fine here.
        }
    }
}

TEST_F(ServicesTest, ConcurrentAddsOfOnePartMakeOneLine) {
    auto dealer = Login("DEMO-BAYI3");
    std::int32_t account = dealer->CARINO();
    ClearBasket(account);
    double list = 0;
    std::int64_t stock = PlainPart(&list);
    std::vector<std::thread> threads;
    std::atomic<int> stored{0};
    // Eight threads add one of the same part at once; all eight must be stored and end as one line
    // of quantity 8, with no duplicate line and no lost add. Add copies the shared dealer record
    // for each call.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] { stored += Add(*dealer, account, stock, 1, list); });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(stored.load(), 8);
    auto basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    EXPECT_EQ(Cell(*basket, 0, "MIKTAR"), 8);
}

TEST_F(ServicesTest, TheBasketSurvivesReopeningTheDatabase) {
    auto dealer = Login("DEMO-BAYI3");
    std::int32_t account = dealer->CARINO();
    ClearBasket(account);
    double list = 0;
    std::int64_t stock = PlainPart(&list);
    ASSERT_EQ(Add(*dealer, account, stock, 4, list), 1);
    // Open keeps dbPath_, so after releasing the store it reopens the same test.db; the line of
    // quantity 4 must still be there.
    Open(ServiceConfig{}); // closes the store and opens the same file again
    auto basket = Basket(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    EXPECT_EQ(Cell(*basket, 0, "MIKTAR"), 4);
}

} // namespace
