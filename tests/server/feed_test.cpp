// The feed out to the ERP: an order, a back-order change and an account request each become one
// entry in the transaction of the change, come back until acknowledged, and keep numbers that
// never repeat; two readers acknowledging at once book every entry once. Through the real
// binary and the admin command, and on the store of both databases.
#include "server/exchange/feedroutes.h"
#include "server/services/feed.h"
#include "tests/server/businessfixture.h"
#include "tests/server/rawhttp.h"
#include "tests/server/serverprocess.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

using Json = nlohmann::json;

std::int32_t IntCell(const DataPacket& p, size_t row, const char* column) {
    int c = p.ColumnIndex(column);
    if (c < 0) {
        throw std::runtime_error(std::string("no column ") + column);
    }
    return static_cast<std::int32_t>(p.AsInt(row, static_cast<size_t>(c)));
}

// `zubra-server admin feed` on the server's database with the given arguments, parsed.
Json AdminFeed(const ServerProcess& server, std::vector<std::string> more = {}) {
    std::vector<std::string> args{ServerProcess::Binary(), "admin", "--db", server.Database(), "feed"};
    args.insert(args.end(), more.begin(), more.end());
    int status = -1;
    std::string out = RunTool(args, "", status);
    EXPECT_EQ(status, 0) << out;
    return Json::parse(out);
}

std::vector<Json> OfKind(const Json& feed, const std::string& kind) {
    std::vector<Json> out;
    for (const Json& e : feed["entries"]) {
        if (e["kind"] == kind) {
            out.push_back(e);
        }
    }
    return out;
}

TEST(FeedEndToEnd, AnOrderAChangeAndARequestGoOutOnceUntilAcknowledged) {
    ServerProcess::Options options;
    options.seed = "demo";
    ServerProcess server(options);
    server.Start();
    // The demo's own history is no change of a dealer's: the feed starts empty.
    EXPECT_TRUE(AdminFeed(server)["entries"].empty());

    ServerProxy proxy = server.Proxy();
    auto dealer = LogIn(*proxy.connection, "DEMO-BAYI3", DemoUser("DEMO-BAYI3"));
    ASSERT_TRUE(dealer->Varmi());
    std::int32_t account = dealer->CARINO();
    proxy->SepetHepsiniSil(*dealer);
    auto found = proxy->StokAraGetir("YAG FILTRESI", *dealer);
    ASSERT_GE(found->RowCount(), 2u);
    for (size_t r = 0; r < 2; ++r) {
        ASSERT_EQ(proxy->SepetEkle2(*dealer, account, IntCell(*found, r, "STOK_STOKNO"), "", "", 3, 20,
                                    found->AsDouble(r, static_cast<size_t>(found->ColumnIndex("FIYAT"))), 0,
                                    dealer->Sirano(), IntCell(*found, r, "K"), 0, 0, 0),
                  1);
    }
    auto cargoType = static_cast<std::int32_t>(proxy->KargoVer()->AsInt(0, 0));
    auto company = static_cast<std::int32_t>(proxy->KargolarVer(cargoType)->AsInt(0, 0));
    auto delivery = static_cast<std::int32_t>(proxy->TeslimVer()->AsInt(0, 0));
    // Nothing ticked: no order, no entry.
    ASSERT_FALSE(proxy->SiparisKaydet(*dealer, account, delivery, cargoType, "", dealer->Sirano(), company));
    EXPECT_TRUE(AdminFeed(server)["entries"].empty());

    auto basket = proxy->SepetVer2(account);
    proxy->SepetSecimGuncelle(IntCell(*basket, 0, "SIRANO"), 1);
    ASSERT_TRUE(
        proxy->SiparisKaydet(*dealer, account, delivery, cargoType, "Acele", dealer->Sirano(), company));

    // The new order's line, cancelled by the dealer: a change of the order after it was placed.
    auto balances = proxy->BakiyelerVer2(account);
    std::int32_t order = 0, line = 0;
    for (size_t r = 0; r < balances->RowCount(); ++r) {
        if (IntCell(*balances, r, "SIPARISNO") > order) {
            order = IntCell(*balances, r, "SIPARISNO");
            line = IntCell(*balances, r, "SIRANO");
        }
    }
    ASSERT_EQ(proxy->BakiyeDuzenle(*dealer, 0, 0, line, 0, 0, ""), 1);

    // A password-change request: the wanted password never leaves the server, not even hashed.
    ASSERT_GT(proxy->MailGonserCari(dealer->BILGISAYARID(), "Şifre Değiştirme İsteği", "ÖZ OTO", "", "", "",
                                    "", "", "", "", "", "Çağrı Öz", "BAYI3", "Gizli5678", "cagri@example.com",
                                    ""),
              0);

    Json first = AdminFeed(server);
    ASSERT_EQ(first["entries"].size(), 3u) << first.dump(1);
    auto orders = OfKind(first, kFeedOrder);
    ASSERT_EQ(orders.size(), 1u);
    const Json& placed = orders[0];
    EXPECT_EQ(placed["order"], order);
    EXPECT_EQ(placed["account"], dealer->carikod());
    EXPECT_EQ(placed["placed_by"], DemoUser("DEMO-BAYI3"));
    EXPECT_EQ(placed["message"], "Acele");
    EXPECT_EQ(placed["cargo_company"]["id"], company);
    ASSERT_EQ(placed["lines"].size(), 1u);
    EXPECT_EQ(placed["lines"][0]["quantity"], 3);
    EXPECT_EQ(placed["lines"][0]["remaining"], 3);
    EXPECT_FALSE(placed["lines"][0]["part"].get<std::string>().empty());
    EXPECT_DOUBLE_EQ(placed["total"].get<double>(),
                     placed["net_total"].get<double>() + placed["tax_total"].get<double>());

    auto changes = OfKind(first, kFeedOrderLineChange);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]["order"], order);
    EXPECT_EQ(changes[0]["action"], "back-order-cancel");
    EXPECT_EQ(changes[0]["line"]["remaining"], 0);
    EXPECT_EQ(changes[0]["line"]["cancelled"], 3);

    auto requests = OfKind(first, kFeedAccountRequest);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["fields"]["yetkili"], "Çağrı Öz");
    EXPECT_EQ(requests[0]["fields"]["sifre_istendi"], true);
    EXPECT_EQ(first.dump().find("argon"), std::string::npos);
    EXPECT_EQ(first.dump().find("Gizli5678"), std::string::npos);

    // Entries in the order they were written, each with its own number.
    EXPECT_LT(first["entries"][0]["id"], first["entries"][1]["id"]);
    EXPECT_LT(first["entries"][1]["id"], first["entries"][2]["id"]);

    // Not acknowledged: the same entries again, also after a restart.
    server.Stop();
    server.Start();
    EXPECT_EQ(AdminFeed(server, {"--limit", "2"})["entries"],
              Json(std::vector<Json>{first["entries"][0], first["entries"][1]}));
    EXPECT_EQ(AdminFeed(server, {"--ack"}), first);
    EXPECT_TRUE(AdminFeed(server)["entries"].empty());
}

std::string LastWord(const std::string& text) {
    auto end = text.find_last_not_of(" \n");
    auto start = text.find_last_of(" \n", end);
    return text.substr(start + 1, end - start);
}

// The feed's addresses on the API port: only an integration key opens them; a read changes
// nothing, also when the server is killed between a read and its acknowledgement.
TEST(FeedDoor, ReadAndAcknowledgeWithAnIntegrationKeyOnly) {
    ServerProcess::Options options;
    options.seed = "demo";
    ServerProcess server(options);
    server.Start();
    int status = -1;
    std::string made =
        RunTool({ServerProcess::Binary(), "admin", "--db", server.Database(), "add-integration-key", "erp"},
                "", status);
    ASSERT_EQ(status, 0) << made;
    const std::string key = "Bearer " + LastWord(made);

    // An account request from the web form of an unknown computer: one entry.
    HttpAnswer form =
        SendHttp(server.WebPort(), "POST", "/formmailgonder.aspx?carino=0&kullanici=%20&id=NEW-PC-1", "",
                 "application/x-www-form-urlencoded",
                 "firmaadi=Yeni+Oto&adres1=Cad.+1&ilce=Merkez&sehir=Bursa&telefon=0224&yetkili=Ay%C5%9Fe&"
                 "kullaniciadi=AYSE&sifre=Parola12&mail=a%40b.tr");
    ASSERT_EQ(form.status, 200) << form.body;

    ServerProxy dealer = server.LoginProxy("DEMO-BAYI3");
    const std::string session = "Bearer " + dealer.connection->Session()->Get();
    struct Refused {
        const char* method;
        const char* target;
        std::string authorization;
        int status;
    } refused[] = {
        {"GET", "/exchange/v1/feed", "", 401},          {"GET", "/exchange/v1/feed", "Bearer not-a-key", 401},
        {"GET", "/exchange/v1/feed", session, 401},     {"POST", "/exchange/v1/feed/ack", session, 401},
        {"GET", "/exchange/v1/feed?limit=0", key, 400}, {"GET", "/exchange/v1/feed?limit=10001", key, 400},
        {"GET", "/exchange/v1/feed?limit=x", key, 400}, {"POST", "/exchange/v1/feed", key, 405},
        {"GET", "/exchange/v1/feed/ack", key, 405},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(
            SendHttp(server.Port(), r.method, r.target, r.authorization, "application/json", R"({"ids":[1]})")
                .status,
            r.status)
            << r.method << " " << r.target << " " << r.authorization;
    }

    HttpAnswer read = SendHttp(server.Port(), "GET", "/exchange/v1/feed?limit=10", key);
    ASSERT_EQ(read.status, 200) << read.body;
    Json entries = Json::parse(read.body)["entries"];
    ASSERT_EQ(entries.size(), 1u) << read.body;
    EXPECT_EQ(entries[0]["kind"], kFeedAccountRequest);
    EXPECT_EQ(entries[0]["request_kind"], "istekformu");
    EXPECT_EQ(entries[0]["computer"], "NEW-PC-1");
    EXPECT_EQ(entries[0]["fields"]["yetkili"], "Ayşe");
    EXPECT_EQ(read.body.find("Parola12"), std::string::npos);

    // Killed after the read: the entry is still there, the same, after the restart.
    server.Kill();
    server.Start();
    HttpAnswer again = SendHttp(server.Port(), "GET", "/exchange/v1/feed", key);
    EXPECT_EQ(Json::parse(again.body)["entries"], entries);

    std::string ack = R"({"ids":[)" + std::to_string(entries[0]["id"].get<std::int64_t>()) + "]}";
    EXPECT_EQ(
        SendHttp(server.Port(), "POST", "/exchange/v1/feed/ack", key, "application/json", "{\"ids\":[1,")
            .status,
        400);
    HttpAnswer done = SendHttp(server.Port(), "POST", "/exchange/v1/feed/ack", key, "application/json", ack);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(Json::parse(done.body)["acknowledged"], 1);
    // Sent twice (an answer lost on the way): harmless.
    EXPECT_EQ(
        Json::parse(SendHttp(server.Port(), "POST", "/exchange/v1/feed/ack", key, "application/json", ack)
                        .body)["acknowledged"],
        0);
    EXPECT_TRUE(
        Json::parse(SendHttp(server.Port(), "GET", "/exchange/v1/feed", key).body)["entries"].empty());

    // The status shows the backlog; a revoked key opens nothing any more.
    HttpAnswer state = SendHttp(server.Port(), "GET", "/exchange/v1/status", key);
    ASSERT_EQ(state.status, 200);
    EXPECT_EQ(Json::parse(state.body)["feed"]["unacknowledged"], 0);
    RunTool({ServerProcess::Binary(), "admin", "--db", server.Database(), "revoke-integration-key", "erp"},
            "", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(SendHttp(server.Port(), "GET", "/exchange/v1/feed", key).status, 401);
}

// The feed on the store of one database.
class FeedStore : public ::testing::TestWithParam<BusinessFixture::Kind> {
protected:
    void SetUp() override {
        if (!BusinessFixture::Available(GetParam())) {
            GTEST_SKIP() << "no PostgreSQL test cluster";
        }
        fixture_ = std::make_unique<BusinessFixture>(GetParam());
    }
    // `count` entries of the fixture's card payment.
    void Write(int count) {
        fixture_->GetStore().Write([&](soci::session& sql) {
            for (int i = 0; i < count; ++i) {
                FeedCardPayment(sql, 1, "2026-12-13T10:00:00");
            }
        });
    }
    std::unique_ptr<BusinessFixture> fixture_;
};

TEST_P(FeedStore, ReadsTheOldestAcknowledgesOnceAndNeverReusesANumber) {
    Store& store = fixture_->GetStore();
    Write(3);
    auto firstTwo = ReadFeed(store, 2);
    ASSERT_EQ(firstTwo.size(), 2u);
    Json payment = Json::parse(firstTwo[0].json);
    EXPECT_EQ(payment["kind"], kFeedCardPayment);
    EXPECT_EQ(payment["receipt"], 1);
    EXPECT_EQ(payment["account"], "120.01.001");
    EXPECT_EQ(payment["card_holder"], "AHMET YILMAZ");
    EXPECT_EQ(ReadFeedBacklog(store).count, 3);

    // Acknowledging is idempotent; unknown numbers are left alone.
    EXPECT_EQ(AcknowledgeFeed(store, {firstTwo[0].id, firstTwo[0].id, 999999}, "erp", "2026-12-13T10:01:00"),
              1);
    EXPECT_EQ(AcknowledgeFeed(store, {firstTwo[0].id}, "erp", "2026-12-13T10:02:00"), 0);
    auto rest = ReadFeed(store, 100);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].id, firstTwo[1].id);
    EXPECT_EQ(ReadFeedBacklog(store).oldestAt, "2026-12-13T10:00:00");

    // Even once the old entries are removed, a new entry gets a number never handed out before.
    std::int64_t highest = rest.back().id;
    store.Write([](soci::session& sql) { Execute(sql, "DELETE FROM exchange_feed", Params()); });
    Write(1);
    auto fresh = ReadFeed(store, 10);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_GT(fresh[0].id, highest);
}

TEST_P(FeedStore, TwoReadersAcknowledgingAtOnceBookEveryEntryOnce) {
    Store& store = fixture_->GetStore();
    constexpr int kEntries = 300;
    Write(kEntries);
    std::atomic<std::int64_t> acknowledged{0};
    std::mutex mutex;
    std::multiset<std::int64_t> booked;
    auto reader = [&](const std::string& name) {
        for (int round = 0; round < 200; ++round) {
            auto entries = ReadFeed(store, 7);
            if (entries.empty()) {
                return;
            }
            std::vector<std::int64_t> ids;
            for (const auto& e : entries) {
                ids.push_back(e.id);
            }
            // An ERP books what its acknowledgement took: an entry the other reader took first
            // is not booked twice.
            std::int64_t mine = AcknowledgeFeed(store, ids, name, "2026-12-13T11:00:00");
            acknowledged += mine;
            std::lock_guard<std::mutex> lock(mutex);
            for (auto id : ids) {
                booked.insert(id);
            }
        }
    };
    std::thread a(reader, "a"), b(reader, "b");
    a.join();
    b.join();
    EXPECT_EQ(acknowledged.load(), kEntries);
    EXPECT_EQ(std::set<std::int64_t>(booked.begin(), booked.end()).size(), static_cast<size_t>(kEntries));
    EXPECT_EQ(ReadFeedBacklog(store).count, 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, FeedStore,
                         ::testing::Values(BusinessFixture::Kind::Sqlite, BusinessFixture::Kind::Postgresql),
                         [](const auto& info) {
                             return info.param == BusinessFixture::Kind::Sqlite ? "Sqlite" : "Postgresql";
                         });

TEST(FeedAck, RefusesWhatIsNoListOfEntryNumbers) {
    struct Case {
        const char* body;
        bool ok;
    } cases[] = {
        {R"({"ids":[1,2,3]})", true}, {R"({"ids":[]})", false},
        {R"({"ids":[0]})", false},    {R"({"ids":[-4]})", false},
        {R"({"ids":[1.5]})", false},  {R"({"ids":["7"]})", false},
        {R"({"ids":7})", false},      {R"([1,2])", false},
        {R"({"ids":[1,)", false},     {"", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ParseFeedAck(c.body, why).has_value(), c.ok) << c.body;
        EXPECT_EQ(why.empty(), c.ok) << c.body;
    }
    std::string many = R"({"ids":[)";
    for (int i = 1; i <= kFeedReadLimit + 1; ++i) {
        many += (i > 1 ? "," : "") + std::to_string(i);
    }
    std::string why;
    EXPECT_FALSE(ParseFeedAck(many + "]}", why).has_value());
}

} // namespace
