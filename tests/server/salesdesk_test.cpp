// The sales desk's calls through the real server binary with the demo data, on SQLite and (when
// ZUBRA_TEST_PG_ADMIN is set) on PostgreSQL: the customer search with Turkish letters however
// they are typed, the status counters following the orders' states, and a representative who can
// neither choose nor, through the wire, act for a customer outside his rep_accounts.
#include "remote/catalogue.h"
#include "remote/transport.h"
#include "remote/wire.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demobackend.h"
#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::set<std::int64_t> Column(const DataPacket& p, const char* column) {
    std::set<std::int64_t> out;
    const auto c = static_cast<size_t>(p.ColumnIndex(column));
    for (size_t r = 0; r < p.RowCount(); ++r) {
        out.insert(p.AsInt(r, c));
    }
    return out;
}

class SalesDeskCalls : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!StartDemoServer(GetParam(), pg_, server_)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        store_ = Store::Open(server_->Database(), 1);
        rep1_ = server_->LoginProxy("DEMO-TEMSILCI1");
        rep2_ = server_->LoginProxy("DEMO-TEMSILCI2");
    }

    // The accounts a representative serves, as the database holds them.
    std::set<std::int64_t> Served(const char* user) {
        Store::Lease lease = store_->Acquire();
        auto p =
            QueryPacket(lease.Session(),
                        "SELECT r.account_id FROM rep_accounts r JOIN users u ON u.sales_rep_id = r.rep_id "
                        "JOIN accounts a ON a.id = r.account_id WHERE u.user_name = :u AND a.active = 1",
                        Params().Add("u", std::string(user)), {{"id", FieldType::LargeInt}});
        return Column(*p, "id");
    }

    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<ServerProcess> server_;
    std::shared_ptr<Store> store_;
    ServerProxy rep1_, rep2_;
};

TEST_P(SalesDeskCalls, TheSearchFindsTurkishLettersHoweverTheyAreTyped) {
    struct Case {
        const char* text;
        std::set<std::int64_t> rep2; // the demo accounts the second representative gets
    };
    const Case cases[] = {
        {"İSTANBUL", {1, 12}},
        {"istanbul", {1, 12}},
        {"ISTANBUL", {1, 12}},
        {"ıstanbul", {1, 12}},
        {"  BAĞCILAR ", {1}},       // a district, blanks around it
        {"bagcilar", {1}},          // without Turkish letters
        {"öztürk", {1}},            // the contact person and the name
        {"120.01.002", {2}},        // a code
        {"SAN. VE TİC.", {2}},      // within a name
        {"120.01.003", {}},         // not his customer
        {"YOK BÖYLE BİR CARİ", {}}, // nothing
        {"%", {}},                  // LIKE's characters are plain text
        {"_", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Column(*rep2_->CariAra(*rep2_.login, c.text), "CARINO"), c.rep2) << c.text;
    }
    EXPECT_EQ(Column(*rep2_->CariAra(*rep2_.login, ""), "CARINO"), Served("TEMSILCI2"));
}

// Texts typed into the accounts by hand hold doubled blanks, tabs and lower-case letters; the
// search folds them as it folds what is typed, on either database.
TEST_P(SalesDeskCalls, TheSearchFindsTextsWithDoubledBlanks) {
    store_->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE accounts SET contact = :k, district = :d WHERE id = 2",
                Params().Add("k", std::string("ŞULE  ÇAĞLAR")).Add("d", std::string("kağıthane\t\tsanayi ")));
    });
    struct Case {
        const char* text;
        std::set<std::int64_t> rep2;
    };
    const Case cases[] = {
        {"şule çağlar", {2}},
        {"SULE  CAGLAR", {2}},
        {"ŞULE  ÇAĞLAR", {2}},
        {"KAĞITHANE SANAYİ", {2}},
        {"kagithane sanayi şule çağlar", {2}}, // the district, then the contact
        {"ŞULE   X", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Column(*rep2_->CariAra(*rep2_.login, c.text), "CARINO"), c.rep2) << c.text;
    }
}

TEST_P(SalesDeskCalls, CountersCountTheOrdersOfEachState) {
    auto before = rep1_->TusSonuclariVer(*rep1_.login);
    // One received order of his becomes approved, another one is cancelled.
    std::vector<std::int64_t> received;
    {
        Store::Lease lease = store_->Acquire();
        auto p = QueryPacket(lease.Session(),
                             "SELECT o.id FROM orders o JOIN rep_accounts r ON r.account_id = o.account_id "
                             "JOIN users u ON u.sales_rep_id = r.rep_id WHERE u.user_name = 'TEMSILCI1' AND "
                             "o.status = 2 ORDER BY o.id",
                             Params(), {{"id", FieldType::LargeInt}});
        for (size_t r = 0; r < p->RowCount(); ++r) {
            received.push_back(p->AsInt(r, 0));
        }
    }
    ASSERT_GE(received.size(), 2u) << "the demo data has too few new orders for the first representative";
    store_->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE orders SET status = 3 WHERE id = :id", Params().Add("id", received[0]));
        Execute(sql, "UPDATE orders SET status = 8 WHERE id = :id", Params().Add("id", received[1]));
    });
    auto after = rep1_->TusSonuclariVer(*rep1_.login);
    EXPECT_EQ(after->Alindi(), before->Alindi() - 2);
    EXPECT_EQ(after->Onaylandi(), before->Onaylandi() + 1);
    EXPECT_EQ(after->Goruldu(), before->Goruldu());
    EXPECT_EQ(after->ParcaliHazirlandi(), before->ParcaliHazirlandi());
    EXPECT_EQ(after->Hazirlandi(), before->Hazirlandi());
    EXPECT_EQ(after->SevkEdildi(), before->SevkEdildi());
    // The basket count is the length of the basket list.
    EXPECT_EQ(static_cast<size_t>(rep1_->SepetSayisi(*rep1_.login)),
              rep1_->CariSepetVer(*rep1_.login, 1)->RowCount());
}

// The first representative serves the odd accounts (and not the second dealer's, 2).
TEST_P(SalesDeskCalls, ARepresentativeNeitherChoosesNorActsForAnotherCustomer) {
    const std::set<std::int64_t> served = Served("TEMSILCI1");
    ASSERT_FALSE(served.empty());
    ASSERT_EQ(served.count(2), 0u);

    // Choosing: no list of the desk offers another account.
    EXPECT_EQ(Column(*rep1_->CariAra(*rep1_.login, ""), "CARINO"), served);
    EXPECT_EQ(rep1_->CariAra(*rep1_.login, "120.01.002")->RowCount(), 0u);
    for (std::int32_t n = 1; n <= 7; ++n) {
        for (std::int64_t account : Column(*rep1_->CariSepetVer(*rep1_.login, n), "CARINO")) {
            EXPECT_EQ(served.count(account), 1u) << "list " << n << " offers account " << account;
        }
    }

    // Acting through the wire with account 2 written into his login record, as a client that
    // skipped the desk would: refused (403), nothing changed.
    auto forged = std::make_shared<TSonucBilgisi>();
    forged->Kopyala(*rep1_.login);
    forged->SetCARINO(2);
    ServerProxy dealer = server_->LoginProxy("DEMO-BAYI4");
    const size_t basket = dealer->SepetVer2(2)->RowCount();
    auto stocks = dealer->StokAraGetir("FREN", *dealer.login);
    ASSERT_GT(stocks->RowCount(), 0u);
    const auto stock =
        static_cast<std::int32_t>(stocks->AsInt(0, static_cast<size_t>(stocks->ColumnIndex("STOK_STOKNO"))));
    struct Call {
        const char* method;
        std::vector<Value> inputs;
    };
    const Call calls[] = {
        {"StokAraGetir", {std::string("FREN"), ObjectPtr(forged)}},
        {"SepetEkle2",
         {ObjectPtr(forged), std::int32_t{2}, stock, std::string(), std::string(), 1.0, 20.0, 1.0, 0.0,
          rep1_.login->Sirano(), std::int32_t{0}, 0.0, 0.0, 0.0}},
        {"SepetVer2", {std::int32_t{2}}},
        {"SepetHepsiniSil", {ObjectPtr(forged)}},
        {"BalonGetir", {ObjectPtr(forged)}},
        {"BakiyelerVer2", {std::int32_t{2}}},
        {"RaporGetir",
         {std::int32_t{6}, std::int32_t{6}, rep1_.login->Sirano(), std::int32_t{2}, std::string("."), 46000.0,
          46000.0}},
    };
    for (const Call& c : calls) {
        const MethodSpec* spec = FindMethod(c.method);
        ASSERT_NE(spec, nullptr) << c.method;
        HttpAnswer answer = PostJson(*rep1_.connection, MethodTarget(*rep1_.connection, c.method),
                                     EncodeCall(*spec, c.inputs));
        EXPECT_EQ(answer.status, 403) << c.method << ": " << answer.body;
    }
    EXPECT_EQ(dealer->SepetVer2(2)->RowCount(), basket);
}

INSTANTIATE_TEST_SUITE_P(Databases, SalesDeskCalls, BothBackends(), BackendName);

} // namespace
