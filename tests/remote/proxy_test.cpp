// TServerMethods1Client and the HTTP transport against the server's own HTTP and dispatch
// layers, run in-process over handlers that this test registers.

#include "remote/servermethods.h"

#include "common/error.h"
#include "remote/authorization.h"
#include "remote/transport.h"
#include "tests/server/inprocessserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace {

// The login record the BuyukGetir handler answers. Tests compare results with a fresh call, so
// every field set here must survive the round trip, including a seller name with quotes and
// Turkish letters.
std::shared_ptr<TSonucBilgisi> Login() {
    auto k = std::make_shared<TSonucBilgisi>();
    k->SetBILGISAYARID("DEMO-BAYI3");
    k->SetCariAdi("Öztürk Oto");
    k->SetCARINO(1042);
    k->SetVarmi(true);
    k->SetMusteriTipi(3);
    k->SetVersion(4);
    k->SetSaticiAdi("Ayşe \"Satış\"");
    return k;
}

// Every field is fixed or depends on no, so two calls with the same number give equal records and
// a result can be matched to the number sent.
std::shared_ptr<TAcilisEkran> Screen(int no) {
    auto e = std::make_shared<TAcilisEkran>();
    e->SetSiraNo(no);
    e->SetResim("FFD8");
    e->SetBaslik("Başlık " + std::to_string(no));
    e->SetArama("#YENİ#");
    return e;
}

// A packet with an integer KOD column, a string ADI column of width 50 and three rows. Row index r
// holds KOD r+1 and 'Kargo r+1', so row 2 reads 'Kargo 3'.
PacketPtr Table() {
    auto p = std::make_shared<DataPacket>(
        std::vector<ColumnDef>{{"KOD", FieldType::Integer, 0}, {"ADI", FieldType::String, 50}});
    for (int i = 1; i <= 3; ++i) {
        size_t r = p->AppendRow();
        p->SetInt(r, 0, i);
        p->SetString(r, 1, "Kargo " + std::to_string(i));
    }
    return p;
}

// Handlers that answer fixed records and remember what they received.
class ProxyTest : public ::testing::Test {
protected:
    // Each handler takes the decoded inputs in parameter order and returns its results as a
    // vector. Handlers that write fixture fields run on the server's threads and take mutex_.
    ProxyTest() {
        auto registry = std::make_shared<Registry>();
        registry->Add("BuyukGetir", [](const std::vector<Value>& in) -> std::vector<Value> {
            // The name YOK gets a null object, which the client must turn into nullptr.
            if (std::get<std::string>(in[0]) == "YOK") {
                return {ObjectPtr()};
            }
            return {ObjectPtr(Login())};
        });
        registry->Add("StokAraGetir", [this](const std::vector<Value>& in) -> std::vector<Value> {
            std::lock_guard lock(mutex_);
            receivedKod_ = std::get<std::string>(in[0]);
            receivedLogin_ = std::dynamic_pointer_cast<TSonucBilgisi>(std::get<ObjectPtr>(in[1]));
            return {Table()};
        });
        registry->Add("TusSonuclariVer", [](const std::vector<Value>&) -> std::vector<Value> {
            auto t = std::make_shared<TTusSonuclari>();
            // Only two counters are set, so the client must give the third its default 0.
            t->SetAlindi(1);
            t->SetGoruldu(6);
            return {ObjectPtr(t)};
        });
        registry->Add("SiparisAytintisiDip", [](const std::vector<Value>&) -> std::vector<Value> {
            auto d = std::make_shared<TSiparisDipAyrinti>();
            d->SetDurumu("Sevk Edildi");
            d->SetKargoCinsi("Alıcı Ödemeli");
            return {ObjectPtr(d)};
        });
        registry->Add("MobilCariBilgisiGetir", [](const std::vector<Value>&) -> std::vector<Value> {
            auto c = std::make_shared<TMobilCariBilgisi>();
            c->SetCARIADI("Güneş Otomotiv");
            c->SetTLBORC(1500.75);
            c->SetTLBAKIYE(-0.5);
            return {ObjectPtr(c)};
        });
        registry->Add("AcilisREklamVer", [](const std::vector<Value>& in) -> std::vector<Value> {
            return {ObjectPtr(Screen(std::get<std::int32_t>(in[0])))};
        });
        registry->Add("AcilisEkranlarVer2", [](const std::vector<Value>&) -> std::vector<Value> {
            auto shared = Screen(2);
            auto list = std::make_shared<TAcilisEkranlariki>();
            // The same record twice and a null entry, so the transport must keep the shared record
            // as one object and pass the null through.
            list->SetEkranlar({Screen(1), shared, nullptr, shared});
            return {ObjectPtr(list)};
        });
        registry->Add("ResimVer5", [](const std::vector<Value>& in) -> std::vector<Value> {
            // Results come as the size first, then the bytes; number 0 answers size 0 and no
            // bytes.
            if (std::get<std::int32_t>(in[0]) == 0) {
                return {std::int64_t{0}, StreamBytes{}};
            }
            return {std::int64_t{5}, StreamBytes{std::string("\xFF\xD8\x00\xFF\xD9", 5)}};
        });
        registry->Add("RaporGetir", [](const std::vector<Value>& in) -> std::vector<Value> {
            // Joins inputs 0, 4 and 5, so a parameter sent at the wrong position changes the text;
            // the size result is the text's byte count.
            std::string text = std::to_string(std::get<std::int32_t>(in[0])) + "|" +
                               std::get<std::string>(in[4]) + "|" + std::to_string(std::get<double>(in[5]));
            return {std::int64_t(text.size()), StreamBytes{text}};
        });
        registry->Add("SepetSecimGuncelle", [this](const std::vector<Value>& in) -> std::vector<Value> {
            std::lock_guard lock(mutex_);
            ticks_.emplace_back(std::get<std::int32_t>(in[0]), std::get<std::int32_t>(in[1]));
            // No results: the client method has no return value.
            return {};
        });
        registry->Add("SiparisKaydet",
                      [](const std::vector<Value>&) -> std::vector<Value> { return {true}; });
        registry->Add("CariVadeGunGecmismiBul", [](const std::vector<Value>&) -> std::vector<Value> {
            return {std::string("Vadesi geçmiş")};
        });
        registry->Add("SepetHepsiniSil", [](const std::vector<Value>&) -> std::vector<Value> {
            // The error text has Turkish letters and must reach the caller unchanged.
            throw BadRequestError("Sepet boş değil mi?");
        });
        registry->Add("KargolarVer", [this](const std::vector<Value>&) -> std::vector<Value> {
            // Blocks until Release or the destructor sets release_, so the client's time limit
            // runs out first.
            release_.get_future().wait();
            return {Table()};
        });
        registry->Add("KargoVer", [](const std::vector<Value>&) -> std::vector<Value> { return {Table()}; });
        // The connection is opened here, so each test starts with a connected client.
        server_ = std::make_unique<InProcessServer>(registry);
        connection_ = server_->NewConnection();
        connection_->Open();
        client_ = std::make_unique<TServerMethods1Client>(connection_.get());
    }
    ~ProxyTest() override {
        // A handler still waiting must end before the server's threads are joined.
        if (!released_) {
            release_.set_value();
        }
    }
    void Release() {
        released_ = true;
        release_.set_value();
    }

    std::mutex mutex_;
    std::string receivedKod_;
    std::shared_ptr<TSonucBilgisi> receivedLogin_;
    // The input pairs of SepetSecimGuncelle, in the order the calls arrived.
    std::vector<std::pair<int, int>> ticks_;
    std::promise<void> release_;
    bool released_ = false;
    std::unique_ptr<InProcessServer> server_;
    std::unique_ptr<DSConnection> connection_;
    std::unique_ptr<TServerMethods1Client> client_;
};

// Each record kind comes back through its client method with the values its handler set.
TEST_F(ProxyTest, EveryRecordComesBackWithItsFields) {
    auto login = client_->BuyukGetir("DEMO-BAYI3");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(*login, *Login());

    auto tus = client_->TusSonuclariVer(*Login());
    ASSERT_NE(tus, nullptr);
    EXPECT_EQ(tus->Alindi(), 1);
    EXPECT_EQ(tus->Goruldu(), 6);
    EXPECT_EQ(tus->Onaylandi(), 0);

    auto dip = client_->SiparisAytintisiDip(1, 2);
    ASSERT_NE(dip, nullptr);
    EXPECT_EQ(dip->Durumu(), "Sevk Edildi");
    EXPECT_EQ(dip->KargoCinsi(), "Alıcı Ödemeli");

    auto cari = client_->MobilCariBilgisiGetir(1, "X");
    ASSERT_NE(cari, nullptr);
    EXPECT_EQ(cari->CARIADI(), "Güneş Otomotiv");
    EXPECT_DOUBLE_EQ(cari->TLBORC(), 1500.75);
    EXPECT_DOUBLE_EQ(cari->TLBAKIYE(), -0.5);

    auto reklam = client_->AcilisREklamVer(7);
    ASSERT_NE(reklam, nullptr);
    EXPECT_EQ(*reklam, *Screen(7));

    auto list = client_->AcilisEkranlarVer2();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Ekranlar().size(), 4u);
    EXPECT_EQ(*list->Ekranlar()[0], *Screen(1));
    EXPECT_EQ(*list->Ekranlar()[1], *Screen(2));
    // The null entry stays null, and the repeated record comes back as one shared pointer.
    EXPECT_EQ(list->Ekranlar()[2], nullptr);
    EXPECT_EQ(list->Ekranlar()[1], list->Ekranlar()[3]) << "a \"ref\" gives the same record";
}

TEST_F(ProxyTest, NilResultIsNullptr) {
    EXPECT_EQ(client_->BuyukGetir("YOK"), nullptr);
}

TEST_F(ProxyTest, LoginParameterArrivesAsACopyWithEveryField) {
    TSonucBilgisi mine;
    mine.Kopyala(*Login());
    // Quotes, %, _, ; and -- must reach the handler as the exact text.
    auto packet = client_->StokAraGetir("fren 'balata' %_;--", mine);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->RowCount(), 3u);
    EXPECT_EQ(packet->AsString(2, 1), "Kargo 3");
    std::lock_guard lock(mutex_);
    EXPECT_EQ(receivedKod_, "fren 'balata' %_;--");
    ASSERT_NE(receivedLogin_, nullptr);
    EXPECT_EQ(*receivedLogin_, mine);
    EXPECT_EQ(mine, *Login()) << "the caller's record is left as it was";
}

TEST_F(ProxyTest, StreamComesWithItsSize) {
    // Starts at -1, so a size output the call never writes is caught.
    std::int64_t boy = -1;
    std::string bytes = client_->ResimVer5(12, boy);
    EXPECT_EQ(boy, 5);
    EXPECT_EQ(bytes, std::string("\xFF\xD8\x00\xFF\xD9", 5));
    bytes = client_->ResimVer5(0, boy);
    EXPECT_EQ(boy, 0);
    EXPECT_TRUE(bytes.empty());

    std::int64_t size = 0;
    // The handler's text is 3|Ayşe| followed by std::to_string(45000.5), which prints six
    // decimals; the size counts bytes, so ş adds two.
    std::string report = client_->RaporGetir(3, 1, 2, 1042, "Ayşe", 45000.5, 45100, size);
    EXPECT_EQ(report, "3|Ayşe|45000.500000");
    EXPECT_EQ(size, static_cast<std::int64_t>(report.size()));
}

TEST_F(ProxyTest, ScalarsAndMethodWithoutResult) {
    // Two calls without results; the handler records both, in order.
    client_->SepetSecimGuncelle(15, 1);
    client_->SepetSecimGuncelle(16, 0);
    EXPECT_TRUE(client_->SiparisKaydet(*Login(), 1042, 1, 2, "açıklama", 0, 3));
    EXPECT_EQ(client_->CariVadeGunGecmismiBul(1042), "Vadesi geçmiş");
    std::lock_guard lock(mutex_);
    EXPECT_EQ(ticks_, (std::vector<std::pair<int, int>>{{15, 1}, {16, 0}}));
}

TEST_F(ProxyTest, CommandIsPreparedOnceAndResultsOutliveTheNextCall) {
    // No command exists before a method's first call; it is prepared then and reused.
    EXPECT_EQ(client_->Command("BuyukGetir"), nullptr);
    auto first = client_->BuyukGetir("A");
    const DSServerMethodCommand* command = client_->Command("BuyukGetir");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->Text(), "TServerMethods1.BuyukGetir");
    EXPECT_EQ(DSServerMethodCommand::CommandType, "DataSnap.ServerMethod");
    auto second = client_->BuyukGetir("YOK");
    EXPECT_EQ(client_->Command("BuyukGetir"), command);
    // Both calls ran on the one prepared command, and only one method has been called so far.
    EXPECT_EQ(command->ExecutionCount(), 2);
    EXPECT_EQ(client_->PreparedCommandCount(), 1u);
    // Positions: input 0, then the result.
    EXPECT_EQ(std::get<std::string>(command->Parameter(0)), "YOK");
    // The parameters hold the last call's values: the input YOK and a null result.
    EXPECT_EQ(std::get<ObjectPtr>(command->Parameter(1)), nullptr);
    // The first result is the caller's own and still whole.
    ASSERT_NE(first, nullptr);
    // The second call did not overwrite the object the first call returned.
    EXPECT_EQ(*first, *Login());
    EXPECT_EQ(second, nullptr);

    // A second method adds its own prepared command.
    client_->KargoVer();
    EXPECT_EQ(client_->PreparedCommandCount(), 2u);
}

TEST_F(ProxyTest, ServerErrorIsACallErrorWithItsTextAndTheConnectionStays) {
    try {
        client_->SepetHepsiniSil(*Login());
        FAIL() << "no error";
    } catch (const CallError& e) {
        EXPECT_STREQ(e.what(), "Sepet boş değil mi?");
    }
    // A server error leaves the connection open.
    EXPECT_TRUE(connection_->Connected());
    try {
        // SepetSayisi has no handler in this fixture, and the answer is a call error with this
        // text.
        client_->SepetSayisi(*Login());
        FAIL() << "no error";
    } catch (const CallError& e) {
        EXPECT_STREQ(e.what(), "SepetSayisi is not available yet");
    }
    // The connection still serves calls after both errors.
    EXPECT_NE(client_->KargoVer(), nullptr);
}

TEST_F(ProxyTest, CallOnAClosedConnectionIsACallError) {
    connection_->Close();
    // A closed connection fails as a CallError, not a ConnectionError, and opening it again
    // restores calls.
    EXPECT_THROW(client_->KargoVer(), CallError);
    connection_->Open();
    EXPECT_NE(client_->KargoVer(), nullptr);
}

TEST_F(ProxyTest, NullConnectionIsRefused) {
    EXPECT_THROW(TServerMethods1Client(nullptr), CallError);
}

TEST_F(ProxyTest, TimeOutClosesTheConnection) {
    // KargolarVer's handler blocks, so the call outlasts the 200 ms limit.
    connection_->CallTimeout = std::chrono::milliseconds(200);
    EXPECT_THROW(client_->KargolarVer(1), ConnectionError);
    EXPECT_FALSE(connection_->Connected());
    // Lets the blocked handler end; the connection stays closed, so the next call is a CallError.
    Release();
    EXPECT_THROW(client_->KargoVer(), CallError);
}

TEST_F(ProxyTest, ServerGoneIsAConnectionError) {
    EXPECT_NE(client_->KargoVer(), nullptr);
    // Once the server is destroyed, the next call fails as a ConnectionError and leaves the
    // connection marked as closed.
    server_.reset();
    EXPECT_THROW(client_->KargoVer(), ConnectionError);
    EXPECT_FALSE(connection_->Connected());
}

TEST(IdleConnection, ClosedByTheServerIsOpenedAgainForTheNextCall) {
    auto registry = std::make_shared<Registry>();
    std::atomic<int> calls{0};
    registry->Add("SepetSayisi",
                  [&](const std::vector<Value>&) -> std::vector<Value> { return {std::int32_t(++calls)}; });
    HttpServerOptions options;
    // The server drops a connection idle for 30 ms; the test waits 200 ms between calls.
    options.idleTimeout = std::chrono::milliseconds(30);
    InProcessServer server(registry, options);
    auto connection = server.NewConnection();
    connection->Open();
    TServerMethods1Client client(connection.get());
    auto login = std::make_shared<TSonucBilgisi>();
    EXPECT_EQ(client.SepetSayisi(*login), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // past the server's idle time
    // The second call succeeds after the server dropped the idle connection, and the handler ran
    // once per call.
    EXPECT_EQ(client.SepetSayisi(*login), 2);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(connection->Connected());
}

// The login connection sends the typed user name and password; the session the answer hands out
// goes, as "Bearer", with every later call of the connection it was cloned from and of every
// other clone; the server sees the caller's address.
TEST(Session, LoginCredentialsThenTheSharedTokenTravelInTheAuthorizationHeader) {
    auto registry = std::make_shared<Registry>();
    std::mutex mutex;
    std::vector<std::string> seen;
    std::string peer;
    registry->Add("BuyukGetir",
                  Handler([&](const std::vector<Value>&, CallContext& call) -> std::vector<Value> {
                      std::lock_guard lock(mutex);
                      seen.push_back(call.authorization);
                      peer = call.peerAddress;
                      // The session token handed out with the login answer, which later calls must
                      // send as Bearer.
                      call.newSession = "jeton-1";
                      return {ObjectPtr(std::make_shared<TSonucBilgisi>())};
                  }));
    registry->Add("KargoVer",
                  Handler([&](const std::vector<Value>&, CallContext& call) -> std::vector<Value> {
                      std::lock_guard lock(mutex);
                      seen.push_back(call.authorization);
                      return {PacketPtr()};
                  }));
    InProcessServer server(registry);
    auto main = server.NewConnection();
    auto worker = main->CloneConnection(); // cloned before the login: it still shares the session
    {
        // A separate clone carries the credentials. It ends at the closing brace, yet the session
        // stays with the other clones.
        auto login = main->CloneConnection();
        login->SetLogin("BAYI3", "şifre:1");
        login->Open();
        TServerMethods1Client(login.get()).BuyukGetir("PC");
    }
    // main and worker open only after the login, so their first calls already carry the token.
    main->Open();
    worker->Open();
    TServerMethods1Client(main.get()).KargoVer();
    TServerMethods1Client(worker.get()).KargoVer();
    // Three calls in order: the login, then main, then worker.
    ASSERT_EQ(seen.size(), 3u);
    auto basic = ParseBasicAuthorization(seen[0]);
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->user, "BAYI3");
    // The password holds a ':' and still comes back whole, so the user name ends at the first ':'.
    EXPECT_EQ(basic->password, "şifre:1");
    EXPECT_EQ(seen[1], "Bearer jeton-1");
    EXPECT_EQ(seen[2], "Bearer jeton-1");
    // The in-process server is reached over the loopback address.
    EXPECT_EQ(peer, "127.0.0.1");
}

TEST(Session, AuthorizationHeadersAreReadStrictly) {
    struct Case {
        const char* header;
        bool basic;
        const char* user;
        const char* password;
        const char* bearer;
    };
    // The word Basic is matched in any case. A missing ':', text that is not base64, or no
    // credentials at all give nothing. Bearer needs a blank after the word, and a header that is
    // not a bearer one gives an empty token.
    for (const Case& c : {Case{"Basic QkFZSTM6MTIzNA==", true, "BAYI3", "1234", ""},
                          Case{"basic QkFZSTM6MTIzNA==", true, "BAYI3", "1234", ""},
                          Case{"Basic QkFZSTM=", false, "", "", ""}, // no ':'
                          Case{"Basic !!!", false, "", "", ""},      // not base64
                          Case{"Basic", false, "", "", ""}, Case{"Bearer abc123", false, "", "", "abc123"},
                          Case{"Bearerabc", false, "", "", ""}, Case{"", false, "", "", ""}}) {
        auto basic = ParseBasicAuthorization(c.header);
        EXPECT_EQ(basic.has_value(), c.basic) << c.header;
        if (basic) {
            EXPECT_EQ(basic->user, c.user);
            EXPECT_EQ(basic->password, c.password);
        }
        EXPECT_EQ(ParseBearerAuthorization(c.header), c.bearer) << c.header;
    }
    // The header built here matches the first case's, so building and parsing agree.
    EXPECT_EQ(BasicAuthorization("BAYI3", "1234"), "Basic QkFZSTM6MTIzNA==");
}

} // namespace
