// Sessions and authorization through the real server binary, on SQLite and (when
// ZUBRA_TEST_PG_ADMIN is set) on PostgreSQL: every method that takes an account or a document
// answers a dealer or a sales representative 403 for an account that is not theirs and changes
// nothing, and 200 for their own; forged login records and missing, unknown or expired sessions
// are refused; the login answers the stored password hash to nobody.
#include "remote/authorization.h"
#include "remote/catalogue.h"
#include "remote/transport.h"
#include "remote/wire.h"
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demobackend.h"
#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>

namespace {

// The documents of one account that the calls name.
struct Documents {
    std::int32_t account = 0;
    std::int32_t order = 0;
    std::int32_t backOrderLine = 0;
    std::int32_t invoice = 0;
    std::int32_t collection = 0;
    std::int32_t cardPayment = 0;
    std::int32_t basketLine = 0;
    std::int32_t stock = 0;
};

// A logged-in user: his connection (with its session) and his login record.
struct Actor {
    ServerProxy proxy;
    const TSonucBilgisi& Record() const { return *proxy.login; }
};

// A login record of the actor acting for `account` (the account chosen on the sales desk).
ObjectPtr RecordFor(const Actor& who, std::int32_t account) {
    auto copy = std::make_shared<TSonucBilgisi>();
    copy->Kopyala(who.Record());
    copy->SetCARINO(account);
    return copy;
}

// Today as a day number.
double Today() {
    return std::floor(static_cast<double>(std::time(nullptr)) / 86400.0) + 25569;
}

// One row of the table: a method and its parameters for the actor and the documents of an
// account.
struct Row {
    const char* method;
    std::function<std::vector<Value>(const Actor&, const Documents&)> inputs;
};

// A quick order of one line (a code no part has: the checks come before any match).
PacketPtr QuickOrderTable() {
    auto p = std::make_shared<DataPacket>(
        std::vector<ColumnDef>{{"KOD", FieldType::String, 100}, {"MIKTAR", FieldType::Float}});
    size_t r = p->AppendRow();
    p->SetString(r, 0, "YOK-1");
    p->SetDouble(r, 1, 1);
    return p;
}

std::vector<Row> Rows() {
    using V = std::vector<Value>;
    const std::string none;
    return {
        {"OncekiSiparisler", [](const Actor&, const Documents& d) { return V{d.account}; }},
        {"SiparisAyrintisi2",
         [](const Actor&, const Documents& d) {
             return V{d.account, d.order};
         }},
        {"SiparisAytintisiDip",
         [](const Actor&, const Documents& d) {
             return V{std::int32_t{0}, d.order};
         }},
        {"TumSiparislerVer",
         [](const Actor&, const Documents& d) {
             return V{d.account, std::int32_t{0}};
         }},
        {"StokHareketVer",
         [](const Actor&, const Documents& d) {
             return V{d.account, d.stock};
         }},
        {"CariEkstreVer", [](const Actor&, const Documents& d) { return V{d.account}; }},
        {"FaturaGetir",
         [](const Actor&, const Documents& d) {
             return V{d.account, d.invoice};
         }},
        {"FaturaAltGetir", [](const Actor&, const Documents& d) { return V{d.invoice}; }},
        {"Tahsilat", [](const Actor&, const Documents& d) { return V{d.collection}; }},
        {"SanalposSiranoVer", [](const Actor&, const Documents& d) { return V{d.collection}; }},
        {"SAnalPosPdfVer", [](const Actor&, const Documents& d) { return V{d.cardPayment}; }},
        {"CariDurumVer", [](const Actor&, const Documents& d) { return V{d.account}; }},
        {"BakiyelerVer2", [](const Actor&, const Documents& d) { return V{d.account}; }},
        {"SepetVer2", [](const Actor&, const Documents& d) { return V{d.account}; }},
        {"SepetSecimGuncelle",
         [](const Actor&, const Documents& d) {
             return V{d.basketLine, std::int32_t{1}};
         }},
        {"CariVadeGunGecmismiBul", [](const Actor&, const Documents& d) { return V{d.account}; }},
        {"YenilerVer2", [](const Actor&, const Documents& d) { return V{d.account}; }},
        {"KampanyaliVer2",
         [](const Actor&, const Documents& d) {
             return V{d.account, std::int32_t{3}};
         }},
        {"RaporGetir",
         [](const Actor& a, const Documents& d) {
             return V{std::int32_t{6}, std::int32_t{6}, a.Record().Sirano(), d.account, std::string(),
                      Today(),         Today()};
         }},
        {"StokAraGetir",
         [](const Actor& a, const Documents& d) {
             return V{std::string("FREN"), RecordFor(a, d.account)};
         }},
        {"BalonGetir", [](const Actor& a, const Documents& d) { return V{RecordFor(a, d.account)}; }},
        {"SepetEkle2",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account),
                      d.account,
                      d.stock,
                      std::string(),
                      std::string(),
                      1.0,
                      20.0,
                      1.0,
                      0.0,
                      a.Record().Sirano(),
                      std::int32_t{0},
                      0.0,
                      0.0,
                      0.0};
         }},
        {"SepetGuncelle2",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account),
                      d.account,
                      std::int32_t{0},
                      std::string(),
                      std::string(),
                      2.0,
                      20.0,
                      1.0,
                      0.0,
                      a.Record().Sirano(),
                      d.basketLine,
                      0.0,
                      0.0,
                      0.0};
         }},
        {"BakiyeDegistir",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account),
                      std::int32_t{0},
                      d.backOrderLine,
                      d.backOrderLine,
                      1.0,
                      1.0,
                      std::string()};
         }},
        {"BakiyeFiyatDegistir",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account),
                      std::int32_t{0},
                      d.backOrderLine,
                      d.backOrderLine,
                      1.0,
                      1.0,
                      std::string(),
                      5.0,
                      0.0};
         }},
        {"SiparisKaydet",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account), d.account,           std::int32_t{9999}, std::int32_t{1},
                      std::string("x"),        a.Record().Sirano(), std::int32_t{1}};
         }},
        {"SepetSatirSil",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account), d.basketLine, std::string("yetkisiz")};
         }},
        {"BakiyeDuzenle",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account),
                      std::int32_t{0},
                      d.backOrderLine,
                      d.backOrderLine,
                      1.0,
                      1.0,
                      std::string()};
         }},
        {"SepetHepsiniSil", [](const Actor& a, const Documents& d) { return V{RecordFor(a, d.account)}; }},
        {"SepetTopluKontrol",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account), d.account, QuickOrderTable()};
         }},
        {"SepetTopluEkle",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account), d.account, QuickOrderTable()};
         }},
        {"TekrarSiparis",
         [](const Actor& a, const Documents& d) {
             return V{RecordFor(a, d.account), d.account, d.order};
         }},
    };
}

// One call through the real transport: its HTTP status and raw answer.
HttpAnswer Raw(DSConnection& connection, const std::string& method, const std::vector<Value>& inputs) {
    const MethodSpec* spec = FindMethod(method);
    EXPECT_NE(spec, nullptr) << method;
    return PostJson(connection, MethodTarget(connection, method), EncodeCall(*spec, inputs));
}

class Authorization : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!StartDemoServer(GetParam(), pg_, server_)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        store_ = Store::Open(server_->Database(), 1);
        dealer_.proxy = server_->LoginProxy("DEMO-BAYI3");
        other_.proxy = server_->LoginProxy("DEMO-BAYI4");
        rep1_.proxy = server_->LoginProxy("DEMO-TEMSILCI1"); // serves the odd accounts, not BAYI4's
        ASSERT_FALSE(dealer_.proxy.connection->Session()->Get().empty());
        own_ = Find(dealer_);
        others_ = Find(other_);
    }

    // The documents of an actor's account, found with his own session; a line put into his
    // basket for the calls that name one.
    Documents Find(Actor& a) {
        Documents d;
        d.account = a.Record().CARINO();
        auto& p = a.proxy;
        auto orders = p->OncekiSiparisler(d.account);
        EXPECT_GT(orders->RowCount(), 0u);
        d.order =
            static_cast<std::int32_t>(orders->AsInt(0, static_cast<size_t>(orders->ColumnIndex("IDNO"))));
        auto balances = p->BakiyelerVer2(d.account);
        EXPECT_GT(balances->RowCount(), 0u);
        d.backOrderLine = static_cast<std::int32_t>(
            balances->AsInt(0, static_cast<size_t>(balances->ColumnIndex("STOKHAR_NO"))));
        d.stock = static_cast<std::int32_t>(
            balances->AsInt(0, static_cast<size_t>(balances->ColumnIndex("STOKNO"))));
        auto statement = p->CariEkstreVer(d.account);
        size_t kind = static_cast<size_t>(statement->ColumnIndex("TURADI"));
        size_t id = static_cast<size_t>(statement->ColumnIndex("IDNO"));
        for (size_t r = 0; r < statement->RowCount(); ++r) {
            auto doc = static_cast<std::int32_t>(statement->AsInt(r, id));
            if (d.invoice == 0 && statement->AsString(r, kind).find("Fatura") != std::string::npos) {
                d.invoice = doc;
            }
            if (statement->AsString(r, kind) == "Tahsilat" && doc > 0) {
                if (d.collection == 0) {
                    d.collection = doc;
                }
                if (d.cardPayment == 0) {
                    d.cardPayment = p->SanalposSiranoVer(doc);
                }
            }
        }
        EXPECT_GT(d.invoice, 0);
        EXPECT_GT(d.collection, 0);
        if (d.cardPayment == 0) {
            // Not every demo account paid by card: one is recorded for this one.
            store_->Write([&](soci::session& sql) {
                Execute(
                    sql,
                    "INSERT INTO card_payments (collection_id, account_id, paid_at, amount, card_mask, "
                    "card_holder, bank) VALUES (:c, :a, '2026-01-05T10:00:00', 100, '4155 65** **** 1234', "
                    "'DENEME', 'Deneme Bankası')",
                    Params().Add("c", d.collection).Add("a", d.account));
            });
            d.cardPayment = p->SanalposSiranoVer(d.collection);
        }
        EXPECT_GT(d.cardPayment, 0) << "account " << d.account << " has no card payment";
        p->SepetEkle2(a.Record(), d.account, d.stock, "", "", 1, 20, 0, 0, 0, 0, 0, 0, 0);
        auto basket = p->SepetVer2(d.account);
        EXPECT_GT(basket->RowCount(), 0u);
        d.basketLine =
            static_cast<std::int32_t>(basket->AsInt(0, static_cast<size_t>(basket->ColumnIndex("SIRANO"))));
        return d;
    }

    // What a refused call must leave as it was: the account's basket with its ticks, its open
    // balances with their prices, its orders, its outbox.
    std::string State(Actor& owner, const Documents& d) {
        std::string s;
        auto basket = owner.proxy->SepetVer2(d.account);
        for (size_t r = 0; r < basket->RowCount(); ++r) {
            for (const char* c : {"SIRANO", "SEC", "MIKTAR", "BIRIMFIYAT"}) {
                s += std::to_string(basket->AsDouble(r, static_cast<size_t>(basket->ColumnIndex(c)))) + ",";
            }
        }
        s += "|";
        auto balances = owner.proxy->BakiyelerVer2(d.account);
        for (size_t r = 0; r < balances->RowCount(); ++r) {
            for (const char* c : {"STOKHAR_NO", "KALAN", "MIKTAR", "BIRIMFIYAT", "INDIRIMORANI1"}) {
                s += std::to_string(balances->AsDouble(r, static_cast<size_t>(balances->ColumnIndex(c)))) +
                     ",";
            }
        }
        s += "|" + std::to_string(owner.proxy->OncekiSiparisler(d.account)->RowCount());
        Store::Lease lease = store_->Acquire();
        s += "|" + std::to_string(QueryInt(lease.Session(), "SELECT COUNT(*) FROM basket_events", Params()));
        return s;
    }

    // Each row for the actor: on the victim's documents 403 with the protocol's error object and
    // nothing changed; on his own documents 200.
    void CheckTable(Actor& who, const Documents& mine, Actor& victim, const Documents& theirs) {
        for (const Row& row : Rows()) {
            std::string before = State(victim, theirs);
            HttpAnswer refused = Raw(*who.proxy.connection, row.method, row.inputs(who, theirs));
            EXPECT_EQ(refused.status, 403) << row.method << ": " << refused.body;
            EXPECT_TRUE(refused.body.starts_with("{\"error\":\"")) << row.method << ": " << refused.body;
            EXPECT_EQ(State(victim, theirs), before) << row.method << " changed the other account";

            HttpAnswer allowed = Raw(*who.proxy.connection, row.method, row.inputs(who, mine));
            EXPECT_EQ(allowed.status, 200) << row.method << ": " << allowed.body.substr(0, 300);
            EXPECT_EQ(allowed.body.find("$argon2"), std::string::npos) << row.method;
        }
    }

    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<ServerProcess> server_;
    std::shared_ptr<Store> store_;
    Actor dealer_, other_, rep1_;
    Documents own_, others_;
};

TEST_P(Authorization, ADealerSeesOnlyHisOwnAccount) {
    CheckTable(dealer_, own_, other_, others_);
}

TEST_P(Authorization, ARepresentativeSeesOnlyHisAccounts) {
    // The first dealer's account is one of his; the second dealer's is not.
    CheckTable(rep1_, own_, other_, others_);
}

TEST_P(Authorization, ForgedRecordsAndMissingOrEndedSessionsAreRefused) {
    auto& connection = *dealer_.proxy.connection;
    auto forgedUser = std::make_shared<TSonucBilgisi>();
    forgedUser->Kopyala(other_.Record());
    forgedUser->SetBILGISAYARID(dealer_.Record().BILGISAYARID()); // the other dealer's number
    auto forgedComputer = std::make_shared<TSonucBilgisi>();
    forgedComputer->Kopyala(dealer_.Record());
    forgedComputer->SetBILGISAYARID(other_.Record().BILGISAYARID());
    for (const ObjectPtr& record : {ObjectPtr(forgedUser), ObjectPtr(forgedComputer)}) {
        std::string before = State(other_, others_);
        EXPECT_EQ(Raw(connection, "SepetHepsiniSil", {record}).status, 403);
        EXPECT_EQ(Raw(connection, "BalonGetir", {record}).status, 403);
        EXPECT_EQ(Raw(connection, "CariAra", {record, std::string()}).status, 403);
        EXPECT_EQ(State(other_, others_), before);
    }
    // The computer identity of a request must be the caller's own, as must the one asked about.
    EXPECT_EQ(Raw(connection, "MobilCariBilgisiGetir", {std::int32_t{0}, std::string("DEMO-BAYI4")}).status,
              403);
    EXPECT_EQ(Raw(connection, "MobilCariBilgisiGetir", {std::int32_t{0}, std::string("DEMO-BAYI3")}).status,
              200);
    EXPECT_EQ(Raw(connection, "RaporGetir",
                  {std::int32_t{6}, std::int32_t{6}, other_.Record().Sirano(), std::int32_t{0}, std::string(),
                   Today(), Today()})
                  .status,
              403)
        << "a report for another viewer";

    struct SessionCase {
        const char* what;
        std::string authorization;
    };
    auto expired = server_->LoginProxy("DEMO-BAYI3");
    std::string expiredToken = expired.connection->Session()->Get();
    store_->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE sessions SET last_seen_at = last_seen_at - 13 * 3600 WHERE token_hash = :t",
                Params().Add("t", Sha256Hex(expiredToken)));
    });
    for (const SessionCase& c :
         {SessionCase{"no token", ""}, SessionCase{"unknown token", "Bearer 0123abcd"},
          SessionCase{"expired token", BearerAuthorization(expiredToken)},
          SessionCase{"password instead of a token", BasicAuthorization("BAYI3", "1234")}}) {
        auto bare = server_->Proxy();
        bare.connection->Session()->Set(ParseBearerAuthorization(c.authorization));
        if (c.authorization.starts_with("Basic")) {
            bare.connection->SetLogin("BAYI3", "1234");
        }
        std::string before = State(dealer_, own_);
        HttpAnswer answer = Raw(*bare.connection, "SepetHepsiniSil", {RecordFor(dealer_, own_.account)});
        EXPECT_EQ(answer.status, 401) << c.what << ": " << answer.body;
        EXPECT_TRUE(answer.body.starts_with("{\"error\":\"")) << c.what;
        EXPECT_EQ(Raw(*bare.connection, "KargoVer", {}).status, 401) << c.what;
        EXPECT_EQ(State(dealer_, own_), before) << c.what;
    }

    // A deactivated user's session ends at once.
    auto pasif = server_->LoginProxy("DEMO-BAYI3");
    EXPECT_EQ(Raw(*pasif.connection, "KargoVer", {}).status, 200);
    store_->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE users SET active = 0 WHERE user_name = 'BAYI3'", Params());
    });
    EXPECT_EQ(Raw(*pasif.connection, "KargoVer", {}).status, 401);
    store_->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE users SET active = 1 WHERE user_name = 'BAYI3'", Params());
    });
}

// The login: the right password opens a session and answers the record with the typed password;
// a wrong user name and a wrong password get the same record with an empty FSIFRE and no
// session; no answer carries the stored hash; after five failures of the user from this address
// the login is locked for a while, even for the right password, and says so.
TEST_P(Authorization, LoginAnswersNoHashAndSlowsDownGuessing) {
    std::string hash;
    {
        Store::Lease lease = store_->Acquire();
        hash =
            QueryText(lease.Session(), "SELECT password_hash FROM users WHERE user_name = 'BAYI4'", Params());
    }
    ASSERT_TRUE(hash.starts_with("$argon2id$")) << hash;
    const std::string salt = hash.substr(hash.rfind('$', hash.rfind('$') - 1) + 1);
    std::string lastBody;
    auto login = [&](const std::string& user, const std::string& password, std::string* token = nullptr) {
        auto proxy = server_->Proxy();
        proxy.connection->SetLogin(user, password);
        HttpAnswer answer = Raw(*proxy.connection, "BuyukGetir", {std::string("DEMO-BAYI4")});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.find("$argon2"), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find(salt.substr(0, 20)), std::string::npos) << answer.body;
        if (token != nullptr) {
            *token = proxy.connection->Session()->Get();
        }
        lastBody = answer.body;
        return std::dynamic_pointer_cast<TSonucBilgisi>(
            std::get<ObjectPtr>(DecodeAnswer(*FindMethod("BuyukGetir"), answer.body)[0]));
    };
    std::string token;
    auto right = login("BAYI4", "1234", &token);
    EXPECT_EQ(right->SIFRE(), "1234");
    EXPECT_EQ(right->ADI(), "BAYI4");
    EXPECT_FALSE(token.empty());

    // Six failures: the sixth locks the user at this address.
    for (int i = 0; i < 3; ++i) {
        std::string none;
        auto wrongPassword = login("BAYI4", "4321", &none);
        std::string wrongPasswordAnswer = lastBody;
        EXPECT_TRUE(wrongPassword->Varmi());
        EXPECT_EQ(wrongPassword->SIFRE(), "");
        EXPECT_EQ(wrongPassword->ADI(), "");
        EXPECT_EQ(none, "");
        auto wrongUser = login("BAYI9", "1234");
        EXPECT_EQ(wrongUser->SIFRE(), "");
        EXPECT_EQ(lastBody, wrongPasswordAnswer) << "the answers tell which was wrong";
    }
    // Locked now: the right password is refused too, for a while, and the answer says so.
    {
        auto proxy = server_->Proxy();
        proxy.connection->SetLogin("BAYI4", "1234");
        HttpAnswer answer = Raw(*proxy.connection, "BuyukGetir", {std::string("DEMO-BAYI4")});
        EXPECT_EQ(answer.status, 429) << answer.body;
        EXPECT_NE(answer.body.find("Çok fazla hatalı deneme. Lütfen "), std::string::npos) << answer.body;
        EXPECT_EQ(answer.body.find("1234"), std::string::npos) << answer.body;
        EXPECT_EQ(proxy.connection->Session()->Get(), "");
    }
    Store::Lease lease = store_->Acquire();
    EXPECT_GE(QueryInt(lease.Session(),
                       "SELECT failures FROM login_failures WHERE subject LIKE 'pair:%@127.0.0.1'", Params()),
              5);
    EXPECT_GE(QueryInt(lease.Session(),
                       "SELECT failures FROM login_failures WHERE subject = 'address:127.0.0.1'", Params()),
              5);
    // An unknown computer is still told so.
    auto proxy = server_->Proxy();
    EXPECT_FALSE(proxy->BuyukGetir("NO-SUCH-COMPUTER")->Varmi());
}

// The login dialog types "i" as the dotted "İ": a user recorded with a plain I in his name and
// password logs in with the dotted form too; nothing else is loosened.
TEST_P(Authorization, ADottedCapitalIMatchesThePlainIOfARecordedUser) {
    store_->Write([](soci::session& sql) {
        Execute(sql, "UPDATE users SET password_hash = :h WHERE user_name = 'BAYI4'",
                Params().Add("h", HashPassword("SIFRE1")));
    });
    auto login = [&](const std::string& user, const std::string& password) {
        auto proxy = server_->Proxy();
        proxy.connection->SetLogin(user, password);
        return proxy->BuyukGetir("DEMO-BAYI4");
    };
    const std::string dottedName = "BAY\xC4\xB0"
                                   "4"; // BAYİ4
    const std::string dottedPassword = "S\xC4\xB0"
                                       "FRE1"; // SİFRE1
    EXPECT_EQ(login("BAYI4", "SIFRE1")->ADI(), "BAYI4");
    auto dotted = login(dottedName, dottedPassword);
    EXPECT_EQ(dotted->ADI(), "BAYI4");
    EXPECT_EQ(dotted->SIFRE(), dottedPassword) << "the record answers the typed password";
    EXPECT_EQ(login("BAYI4", "SIFRE2")->ADI(), "");
    EXPECT_EQ(login("BAYI4", "\xC5\x9EIFRE1")->ADI(), "") << "Ş is no S";
    EXPECT_EQ(login("BAYI4", "sifre1")->ADI(), "") << "small letters stay different";
}

// A call whose session has ended asks for the login again through the connection layer's hook,
// once for the connection and all its clones, and is then sent once more; a refused login again
// leaves the call failed.
TEST_P(Authorization, AnEndedSessionAsksForTheLoginAgainAndSendsTheCallOnce) {
    ServerProxy main = server_->LoginProxy("DEMO-BAYI3");
    auto endSessions = [&] {
        store_->Write([&](soci::session& sql) { Execute(sql, "DELETE FROM sessions", Params()); });
    };
    endSessions();
    int asked = 0;
    SetReloginHook([&] {
        ++asked;
        LogIn(*main.connection, "DEMO-BAYI3", "BAYI3");
        return true;
    });
    std::unique_ptr<DSConnection> clone = main.connection->CloneConnection();
    clone->Open();
    TServerMethods1Client cloneClient(clone.get());
    EXPECT_NO_THROW(cloneClient.KargoVer());
    EXPECT_EQ(asked, 1);
    EXPECT_NO_THROW(main->KargoVer()); // the main connection has the new session as well
    EXPECT_EQ(asked, 1);

    endSessions();
    SetReloginHook([&] {
        ++asked;
        return false;
    });
    EXPECT_THROW(main->KargoVer(), CallError);
    EXPECT_EQ(asked, 2);
    SetReloginHook({});
}

INSTANTIATE_TEST_SUITE_P(Databases, Authorization, BothBackends(), BackendName);

// Recording a session's last use is bookkeeping: while another writer holds the SQLite database
// past the busy wait (as a large import does), a call whose session is due for it is answered.
TEST(SessionUse, ACallIsAnsweredWhileAnotherWriterHoldsTheDatabase) {
    ServerProcess::Options options;
    options.seed = "demo";
    ServerProcess server(options);
    server.Start();
    ServerProxy dealer = server.LoginProxy("DEMO-BAYI3");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server.DatabasePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "UPDATE sessions SET last_seen_at = last_seen_at - 120", nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::shared_ptr<DataPacket> basket;
    EXPECT_NO_THROW(basket = dealer->SepetVer2(dealer.login->CARINO()));
    EXPECT_NE(basket, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The use is recorded by a later call once the database is free.
    EXPECT_NO_THROW(dealer->SepetVer2(dealer.login->CARINO()));
}

} // namespace
