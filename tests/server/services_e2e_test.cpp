// The services through the real proxy against the real zubra-server binary on a demo database:
// login, search, the basket and order road, a dealer's doctored price, an order with nothing
// ticked, the start-up calls, the basket and orders still there after the server restarts on
// the same file, and a dealer's reading calls answered while a long write holds the database.
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demoservertest.h"
#include "tests/server/serverprocess.h"

#include "common/error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

double Cell(const DataPacket& p, size_t row, const char* column) {
    int c = p.ColumnIndex(column);
    if (c < 0) {
        throw std::runtime_error(std::string("no column ") + column);
    }
    return p.AsDouble(row, static_cast<size_t>(c));
}

class ServicesEndToEnd : public DemoServerTest {
protected:
    // What the client does at login: the record for the identity with the user name and
    // password, then its own identity.
    static std::shared_ptr<TSonucBilgisi> Login(ServerProxy& proxy, const std::string& identity) {
        return LogIn(*proxy.connection, identity, DemoUser(identity));
    }
};

TEST_F(ServicesEndToEnd, LoginSearchBasketAndOrderSurviveARestart) {
    std::int32_t account = 0;
    std::int32_t orderedStock = 0, keptStock = 0;
    std::string session;
    {
        ServerProxy proxy = server_->Proxy();
        auto dealer = Login(proxy, "DEMO-BAYI3");
        ASSERT_TRUE(dealer->Varmi());
        EXPECT_EQ(dealer->MusteriTipi(), 3);
        account = dealer->CARINO();
        session = proxy.connection->Session()->Get();
        EXPECT_FALSE(proxy->BuyukGetir("NO-SUCH-COMPUTER")->Varmi());

        auto found = proxy->StokAraGetir("YAG FILTRESI", *dealer);
        ASSERT_GE(found->RowCount(), 2u);
        ASSERT_GE(found->ColumnIndex("IND1"), 0);

        EXPECT_EQ(proxy->SepetHepsiniSil(*dealer), 1); // the demo basket of this dealer has lines
        EXPECT_EQ(proxy->SepetVer2(account)->RowCount(), 0u);

        // Two lines: one with a doctored price that the server reprices.
        for (size_t r = 0; r < 2; ++r) {
            auto stock = static_cast<std::int32_t>(Cell(*found, r, "STOK_STOKNO"));
            double price = r == 0 ? 0.01 : Cell(*found, r, "FIYAT");
            ASSERT_EQ(proxy->SepetEkle2(*dealer, account, stock, "", "", 2, 20, price, 0, dealer->Sirano(),
                                        static_cast<std::int32_t>(Cell(*found, r, "K")), 0, 0, 0),
                      1);
        }
        auto basket = proxy->SepetVer2(account);
        ASSERT_EQ(basket->RowCount(), 2u);
        EXPECT_EQ(Cell(*basket, 0, "BIRIMFIYAT"), Cell(*found, 0, "FIYAT"));
        EXPECT_EQ(Cell(*basket, 0, "INDIRIMORANI1"), Cell(*found, 0, "IND1"));

        auto delivery = proxy->TeslimVer();
        auto cargo = proxy->KargoVer();
        ASSERT_GE(delivery->RowCount(), 2u);
        auto cargoType = static_cast<std::int32_t>(cargo->AsInt(0, 0));
        auto companies = proxy->KargolarVer(cargoType);
        ASSERT_GE(companies->RowCount(), 1u);
        auto company = static_cast<std::int32_t>(Cell(*companies, 0, "SIRANO"));
        auto deliveryType = static_cast<std::int32_t>(delivery->AsInt(1, 0));

        EXPECT_FALSE(
            proxy->SiparisKaydet(*dealer, account, deliveryType, cargoType, "", dealer->Sirano(), company));
        EXPECT_EQ(proxy->SepetVer2(account)->RowCount(), 2u);

        proxy->SepetSecimGuncelle(static_cast<std::int32_t>(Cell(*basket, 0, "SIRANO")), 1);
        orderedStock = static_cast<std::int32_t>(Cell(*basket, 0, "STOKNO"));
        keptStock = static_cast<std::int32_t>(Cell(*basket, 1, "STOKNO"));
        EXPECT_TRUE(proxy->SiparisKaydet(*dealer, account, deliveryType, cargoType, "Test", dealer->Sirano(),
                                         company));
        basket = proxy->SepetVer2(account);
        ASSERT_EQ(basket->RowCount(), 1u);
        EXPECT_EQ(Cell(*basket, 0, "STOKNO"), keptStock);
    }

    server_->Stop();
    server_->Start();

    // The session lives in the database: it still serves after the restart.
    ServerProxy proxy = server_->Proxy();
    proxy.connection->Session()->Set(session);
    auto basket = proxy->SepetVer2(account);
    ASSERT_EQ(basket->RowCount(), 1u);
    EXPECT_EQ(Cell(*basket, 0, "STOKNO"), keptStock);
    // The order went in with its line open: the back-order badge counts its quantity.
    auto dealer = Login(proxy, "DEMO-BAYI3");
    auto balloons = proxy->BalonGetir(*dealer);
    ASSERT_EQ(balloons->RowCount(), 1u);
    EXPECT_EQ(balloons->AsInt(0, 0), 1);
    EXPECT_GE(balloons->AsDouble(0, 4), 2);
    EXPECT_NE(orderedStock, keptStock);
}

TEST_F(ServicesEndToEnd, StartUpCalls) {
    ServerProxy proxy = server_->LoginProxy("DEMO-BAYI3");
    EXPECT_FALSE(proxy->KayanYaziGetir().empty());
    EXPECT_EQ(proxy->AcilisReklamAdet(), 3);
    auto ad = proxy->AcilisREklamVer(0);
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->Resim().substr(0, 4), "FFD8");
    EXPECT_EQ(proxy->AcilisEkranlarVer2()->Ekranlar().size(), 4u);
    std::int64_t size = 0;
    std::string banner = proxy->BannerResimVer3(size);
    EXPECT_EQ(size, static_cast<std::int64_t>(banner.size()));
    EXPECT_EQ(banner.substr(0, 2), "BM");
}

// A dealer whose session's idle timer is due reads his basket while another writer (a large
// import on SQLite) holds the database: the call is answered at once rather than refused with
// "database is locked" after the wait, and the timer moves with a later call.
TEST_F(ServicesEndToEnd, ReadsGoOnWhileALongWriteHoldsTheDatabase) {
    ServerProxy dealer = server_->LoginProxy("DEMO-CARI-05");
    const std::string key = Sha256Hex(dealer.connection->Session()->Get());
    auto store = Store::Open(server_->Database(), 1);
    auto lastSeen = [&] {
        Store::Lease lease = store->Acquire();
        return QueryInt(lease.Session(), "SELECT last_seen_at FROM sessions WHERE token_hash = :t",
                        Params().Add("t", key));
    };
    store->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE sessions SET last_seen_at = last_seen_at - 120 WHERE token_hash = :t",
                Params().Add("t", key));
    });
    const std::int64_t before = lastSeen();
    {
        Store::Lease held = store->Acquire();
        held.Session() << "BEGIN IMMEDIATE";
        EXPECT_NO_THROW(dealer->SepetVer2(dealer.login->CARINO()));
        EXPECT_NO_THROW(dealer->KargolarVer(1));
        held.Session() << "ROLLBACK";
    }
    EXPECT_EQ(lastSeen(), before);
    dealer->SepetVer2(dealer.login->CARINO());
    EXPECT_GT(lastSeen(), before);
}

} // namespace
