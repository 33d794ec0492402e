// The server under attack: the real zubra-server binary on loopback, attacked the way an
// outsider or a curious dealer would, over raw sockets from several source addresses of
// 127.0.0.0/8. Each case is one attack and what the server must do instead of what it was made
// to do: requests smuggled past a proxy, lock-outs of other users, shipped lines reopened,
// sessions that cannot be ended, and oddities that answered 500 or echoed a password.
#include "common/codec.h"
#include "common/error.h"
#include "remote/authorization.h"
#include "remote/catalogue.h"
#include "remote/transport.h"
#include "remote/wire.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/demobackend.h"
#include "tests/server/demoservertest.h"
#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A TCP connection to the server from a chosen loopback source address; reads wait at most ten
// seconds, so a server that keeps a connection open where it should close it shows as such.
class RawSocket {
public:
    RawSocket(unsigned short port, const std::string& source = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            throw std::runtime_error("cannot bind to " + source);
        }
        timeval wait{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    }
    ~RawSocket() { ::close(fd_); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool Connected() const { return connected_; }
    void SetWait(std::chrono::milliseconds wait) {
        timeval t{static_cast<time_t>(wait.count() / 1000),
                  static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    }
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything until the server closes; `closed` tells whether it did (rather than the wait
    // running out).
    std::string ReadToEnd(bool& closed) {
        std::string out;
        char buf[16384];
        for (;;) {
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
                continue;
            }
            closed = n == 0 || errno == ECONNRESET;
            return out;
        }
    }
    // One whole answer of a kept-alive connection (its Content-Length body), or "" when the
    // connection ends first.
    std::string ReadAnswer() {
        std::string& out = pending_;
        char buf[16384];
        for (;;) {
            auto end = out.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::smatch m;
                std::string head = out.substr(0, end);
                std::regex length("Content-Length: (\\d+)", std::regex::icase);
                size_t body = std::regex_search(head, m, length) ? std::stoul(m[1]) : 0;
                if (out.size() >= end + 4 + body) {
                    std::string answer = out.substr(0, end + 4 + body);
                    out.erase(0, end + 4 + body);
                    return answer;
                }
            }
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                return "";
            }
            out.append(buf, static_cast<size_t>(n));
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string pending_; // read beyond the last whole answer
};

struct Answer {
    int status = 0;
    std::string head;
    std::string body;
    std::string Header(const std::string& name) const {
        std::smatch m;
        std::regex line("\r\n" + name + ": ([^\r]*)", std::regex::icase);
        return std::regex_search(head, m, line) ? m[1].str() : std::string();
    }
};

Answer Parse(const std::string& raw) {
    Answer a;
    if (raw.size() > 12 && raw.starts_with("HTTP/1.1 ")) {
        a.status = std::stoi(raw.substr(9, 3));
    }
    auto end = raw.find("\r\n\r\n");
    a.head = raw.substr(0, end);
    a.body = end == std::string::npos ? std::string() : raw.substr(end + 4);
    return a;
}

// One request on a new connection from `source`, closed after the answer.
Answer Request(unsigned short port, const std::string& source, const std::string& verb,
               const std::string& target, const std::string& body = {},
               const std::string& extraHeaders = {}) {
    RawSocket socket(port, source);
    std::string request =
        verb + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extraHeaders;
    if (!body.empty() || verb == "POST") {
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    socket.Send(request + "\r\n" + body);
    bool closed = false;
    return Parse(socket.ReadToEnd(closed));
}

// A method call with the parameters as JSON, from `source`.
Answer Call(unsigned short port, const std::string& source, const std::string& method,
            const std::string& parameters, const std::string& authorization = {}) {
    return Request(port, source, "POST", "/datasnap/rest/TServerMethods1/" + method,
                   R"({"_parameters":)" + parameters + "}",
                   authorization.empty() ? std::string() : "Authorization: " + authorization + "\r\n");
}

// The login of a demo computer's user from `source`.
Answer LogInFrom(unsigned short port, const std::string& source, const std::string& identity,
                 const std::string& password = kDemoPassword) {
    return Call(port, source, "BuyukGetir", "[\"" + identity + "\"]",
                BasicAuthorization(DemoUser(identity), password));
}

bool LoggedIn(const Answer& a) {
    return a.status == 200 && !a.Header(std::string(kSessionHeader)).empty();
}

// The one demo server most cases share (each case uses addresses and users of its own).
class AttackTest : public DemoServerTest {};

// ---- Request smuggling: a body whose end a proxy and this server could see differently.

struct Smuggle {
    const char* name;
    std::string request;
};

void PrintTo(const Smuggle& s, std::ostream* os) {
    *os << s.name;
}

// A complete request hidden in the body of another.
const std::string kHidden = "GET /datasnap/rest/health HTTP/1.1\r\nHost: x\r\n\r\n";

std::string Chunked(const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
}

std::string Outer(const std::string& headers, const std::string& body) {
    return "POST /datasnap/rest/TServerMethods1/KargoVer HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n" + body;
}

class Smuggling : public AttackTest, public ::testing::WithParamInterface<Smuggle> {};

TEST_P(Smuggling, IsAnswered400AndTheConnectionClosed) {
    RawSocket socket(Port());
    ASSERT_TRUE(socket.Send(GetParam().request + kHidden));
    bool closed = false;
    std::string answer = socket.ReadToEnd(closed);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << answer;
    EXPECT_TRUE(closed) << "the connection stays open";
    // The hidden request is never answered.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer;
    EXPECT_EQ(answer.find("\"status\":\"ok\""), std::string::npos) << answer;
}

const std::string kChunkedHidden = Chunked(kHidden);

INSTANTIATE_TEST_SUITE_P(
    AttackTest, Smuggling,
    ::testing::Values(
        Smuggle{"ChunkedTwiceInOneField", Outer("Transfer-Encoding: chunked, chunked\r\nContent-Length: " +
                                                    std::to_string(kChunkedHidden.size()) + "\r\n",
                                                kChunkedHidden)},
        Smuggle{"ChunkedThenIdentity",
                Outer("Transfer-Encoding: chunked, identity\r\nContent-Length: 5\r\n", "{\"_p\"")},
        Smuggle{"UnknownCodingWithLength",
                Outer("Transfer-Encoding: xchunked\r\nContent-Length: 5\r\n", "abcde")},
        Smuggle{"UnknownCodingWithoutLength", Outer("Transfer-Encoding: xchunked\r\n", "")},
        Smuggle{"ChunkedAfterLength",
                Outer("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", kChunkedHidden)},
        Smuggle{"ChunkedBeforeLength",
                Outer("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", kChunkedHidden)},
        Smuggle{"ChunkedInTwoFields",
                Outer("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", kChunkedHidden)},
        Smuggle{"OtherCodingThenChunked", Outer("Transfer-Encoding: gzip, chunked\r\n", kChunkedHidden)},
        Smuggle{"ChunkedInHttp10",
                "POST /datasnap/rest/TServerMethods1/KargoVer HTTP/1.0\r\nHost: x\r\nTransfer-Encoding: "
                "chunked\r\n\r\n" +
                    kChunkedHidden}),
    [](const ::testing::TestParamInfo<Smuggle>& info) { return std::string(info.param.name); });

TEST_F(AttackTest, PlainChunkedBodyStillWorks) {
    RawSocket socket(Port());
    std::string body = R"({"_parameters":[]})";
    ASSERT_TRUE(socket.Send(Outer("Transfer-Encoding: chunked\r\n", Chunked(body)) + kHidden));
    // The call (refused for want of a session), then the next request on the same connection.
    std::string first = socket.ReadAnswer();
    EXPECT_TRUE(first.starts_with("HTTP/1.1 401 ")) << first;
    std::string second = socket.ReadAnswer();
    EXPECT_TRUE(second.starts_with("HTTP/1.1 200 ")) << second;
}

// ---- Idle sockets: at a cap, connections that have sent nothing make room.

TEST(IdleSockets, AtACapConnectionsThatSentNothingMakeRoom) {
    ServerProcess::Options options;
    options.extraArguments = {"--max-connections", "40", "--max-connections-per-address", "20"};
    ServerProcess server(options);
    server.Start();
    auto health = [&](const std::string& source) {
        return Request(server.Port(), source, "GET", "/datasnap/rest/health").status;
    };
    // One address fills its own share with sockets that never send a byte.
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<RawSocket>(server.Port(), "127.0.0.20"));
    }
    // Then another address fills the rest of the port the same way.
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<RawSocket>(server.Port(), "127.0.0.21"));
    }
    // Past the few seconds a real client needs for its first request.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    // A real client behind the first address, and one from anywhere else, are served.
    EXPECT_EQ(health("127.0.0.20"), 200);
    EXPECT_EQ(health("127.0.0.22"), 200);
    EXPECT_EQ(health("127.0.0.23"), 200);
}

// ---- Request bodies: a small limit for the calls, a large one only for keyed imports, and only
// so many large bodies held at once.

TEST_F(AttackTest, BodyLimitsByPath) {
    auto announce = [&](const std::string& target, std::size_t length, const std::string& headers) {
        RawSocket socket(Port());
        socket.Send("POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) +
                    "\r\n" + headers + "\r\n");
        return Parse(socket.ReadAnswer());
    };
    constexpr std::size_t kMiB = 1024 * 1024;
    Answer call =
        announce("/datasnap/rest/TServerMethods1/SepetTopluEkle", 5 * kMiB, "Authorization: Bearer x\r\n");
    EXPECT_EQ(call.status, 413);
    EXPECT_NE(call.body.find("larger than 4 MiB"), std::string::npos) << call.body;
    EXPECT_EQ(announce("/exchange/v1/import/stock", 5 * kMiB, "").status, 413);
    // A keyed import of that size is read whole: not 413, but the key's own check (no such key: 401).
    RawSocket import(Port());
    import.Send("POST /exchange/v1/import/stock HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer "
                "key\r\nContent-Length: " +
                std::to_string(5 * kMiB) + "\r\n\r\n" + std::string(5 * kMiB, 'x'));
    EXPECT_EQ(Parse(import.ReadAnswer()).status, 401);
}

TEST_F(AttackTest, OnlySoManyLargeBodiesAtOnce) {
    // Bodies of 3 MiB announced and not sent: the server keeps room for each while it waits.
    const std::string header = "POST /datasnap/rest/TServerMethods1/SepetTopluEkle HTTP/1.1\r\nHost: x\r\n"
                               "Content-Length: " +
                               std::to_string(3 * 1024 * 1024) + "\r\n\r\n";
    auto send = [&] {
        auto socket = std::make_unique<RawSocket>(Port(), "127.0.0.30");
        socket->Send(header);
        // A refusal comes at once; an admitted body waits for its bytes.
        socket->SetWait(std::chrono::milliseconds(300));
        Answer answer = Parse(socket->ReadAnswer());
        return std::make_pair(std::move(socket), answer);
    };
    std::vector<std::unique_ptr<RawSocket>> held;
    Answer refused;
    while (held.size() < 40) {
        auto [socket, answer] = send();
        if (answer.status != 0) {
            refused = answer;
            break;
        }
        held.push_back(std::move(socket));
    }
    EXPECT_EQ(refused.status, 503) << "after " << held.size() << " bodies held";
    EXPECT_FALSE(refused.Header("Retry-After").empty());
    EXPECT_GT(held.size(), 4u);
    // Small calls go on meanwhile.
    EXPECT_EQ(Request(Port(), "127.0.0.31", "GET", "/datasnap/rest/health").status, 200);
    // Once those clients are gone, a large body is taken again.
    held.clear();
    Answer again;
    for (int i = 0; i < 50; ++i) {
        auto [socket, answer] = send();
        again = answer;
        if (answer.status == 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(again.status, 0) << again.body;
}

// ---- Login throttling: by the guessed user and the guessing address together.

const std::regex kLockedText("Çok fazla hatalı deneme\\. Lütfen ([0-9]+) saniye sonra tekrar deneyin\\.");

void Guess(unsigned short port, const std::string& source, const std::string& identity, int times) {
    for (int i = 0; i < times; ++i) {
        Answer a = LogInFrom(port, source, identity, "WRONG" + std::to_string(i));
        ASSERT_FALSE(LoggedIn(a));
    }
}

TEST_F(AttackTest, GuessesFromOneAddressNeverLockTheUserOutElsewhere) {
    Guess(Port(), "127.0.0.2", "DEMO-BAYI4", 8);
    // The guesser is told that he is locked, with the wait, even with the right password.
    Answer locked = LogInFrom(Port(), "127.0.0.2", "DEMO-BAYI4");
    EXPECT_EQ(locked.status, 429) << locked.body;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(locked.body, m, kLockedText)) << locked.body;
    EXPECT_GT(std::stoi(m[1]), 0);
    // The real dealer at his own address logs in.
    EXPECT_TRUE(LoggedIn(LogInFrom(Port(), "127.0.0.3", "DEMO-BAYI4")));
}

TEST_F(AttackTest, OneUsersTypingNeverLocksOutHisColleague) {
    ASSERT_TRUE(LoggedIn(LogInFrom(Port(), "127.0.0.4", "DEMO-CARI-05")));
    Guess(Port(), "127.0.0.4", "DEMO-CARI-06", 7);
    EXPECT_TRUE(LoggedIn(LogInFrom(Port(), "127.0.0.4", "DEMO-CARI-05")));
}

TEST_F(AttackTest, AnAddressGuessingManyUsersIsLockedButKnownUsersThereAreNot) {
    ASSERT_TRUE(LoggedIn(LogInFrom(Port(), "127.0.0.5", "DEMO-CARI-07")));
    // Guesses at computers the server does not know count against the address only.
    for (int i = 0; i < 52; ++i) {
        Answer a = LogInFrom(Port(), "127.0.0.5", "NO-SUCH-COMPUTER-" + std::to_string(i));
        ASSERT_FALSE(LoggedIn(a));
        if (a.status == 429) {
            break;
        }
    }
    Answer stranger = LogInFrom(Port(), "127.0.0.5", "DEMO-CARI-08");
    EXPECT_EQ(stranger.status, 429) << stranger.body;
    EXPECT_TRUE(std::regex_search(stranger.body, kLockedText)) << stranger.body;
    // A user who has logged in from this computer at this address before is not locked out.
    EXPECT_TRUE(LoggedIn(LogInFrom(Port(), "127.0.0.5", "DEMO-CARI-07")));
}

TEST_F(AttackTest, AdminUnlockEndsALock) {
    Guess(Port(), "127.0.0.6", "DEMO-CARI-09", 7);
    ASSERT_EQ(LogInFrom(Port(), "127.0.0.6", "DEMO-CARI-09").status, 429);
    std::string command =
        ServerProcess::Binary() + " admin --db '" + server_->Database() + "' unlock BAYI09 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(LoggedIn(LogInFrom(Port(), "127.0.0.6", "DEMO-CARI-09")));
}

// ---- Sessions end when the client says so.

TEST_F(AttackTest, LogoutEndsTheSession) {
    Answer login = LogInFrom(Port(), "127.0.0.1", "DEMO-CARI-10");
    ASSERT_TRUE(LoggedIn(login));
    std::string bearer = BearerAuthorization(login.Header(std::string(kSessionHeader)));
    EXPECT_EQ(Call(Port(), "127.0.0.1", "KargoVer", "[]", bearer).status, 200);
    Answer logout = Request(Port(), "127.0.0.1", "POST", "/datasnap/rest/logout", "",
                            "Authorization: " + bearer + "\r\n");
    EXPECT_EQ(logout.status, 200) << logout.body;
    EXPECT_EQ(Call(Port(), "127.0.0.1", "KargoVer", "[]", bearer).status, 401);
    // Once ended, or without a session, there is nothing to end.
    EXPECT_EQ(
        Request(Port(), "127.0.0.1", "POST", "/datasnap/rest/logout", "", "Authorization: " + bearer + "\r\n")
            .status,
        401);
    EXPECT_EQ(Request(Port(), "127.0.0.1", "POST", "/datasnap/rest/logout").status, 401);
    EXPECT_EQ(Request(Port(), "127.0.0.1", "GET", "/datasnap/rest/logout").status, 405);
}

TEST_F(AttackTest, ClientEndsItsSessionOnTheServer) {
    ServerProxy proxy = server_->LoginProxy("DEMO-CARI-11");
    std::string token = proxy.connection->Session()->Get();
    ASSERT_FALSE(token.empty());
    EndServerSession(*proxy.connection);
    EXPECT_TRUE(proxy.connection->Session()->Get().empty());
    EXPECT_EQ(Call(Port(), "127.0.0.1", "KargoVer", "[]", BearerAuthorization(token)).status, 401);
}

// ---- Card payments: only through a short-lived link the API signed for a dealer's session.

std::int64_t CardPayments(ServerProcess& server) {
    auto store = Store::Open(server.Database(), 1);
    Store::Lease lease = store->Acquire();
    return QueryInt(lease.Session(), "SELECT COUNT(*) FROM card_payments", Params());
}

TEST_F(AttackTest, CardPaymentOnlyThroughALinkSignedForTheDealersSession) {
    const std::string pay = "tutar=10&kartsahibi=Ali";
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    std::int64_t before = CardPayments(*server_);
    // Any account, any amount, no session: refused.
    EXPECT_EQ(Request(server_->WebPort(), "127.0.0.1", "POST",
                      "/dodivakart.html?carino=2&sube=MERKEZ&firmasi=X&bakiye=1", pay, form)
                  .status,
              403);

    ServerProxy dealer = server_->LoginProxy("DEMO-CARI-14");
    std::int32_t account = dealer.login->CARINO();
    std::string name = dealer.login->CariAdi();
    std::string balance = dealer->CariDurumVer(account);
    std::string tail = CardPaymentSignature(*dealer.connection, account, name, balance);
    auto address = [&](std::int32_t carino, const std::string& bakiye, const std::string& end) {
        return "/dodivakart.html?carino=" + std::to_string(carino) +
               "&sube=MERKEZ&firmasi=" + UrlKodla(name) + "&bakiye=" + bakiye + end;
    };
    // Altered, cut or foreign: nothing shown, nothing recorded.
    std::string otherSignature = tail.substr(0, tail.size() - 1) + (tail.back() == '0' ? "1" : "0");
    for (const std::string& bad :
         {address(account, balance, ""), address(account + 1, balance, tail),
          address(account, balance + "0", tail), address(account, balance, otherSignature),
          address(account, balance, tail.substr(0, tail.find("&imza=")))}) {
        EXPECT_EQ(Request(server_->WebPort(), "127.0.0.1", "GET", bad).status, 403) << bad;
        EXPECT_EQ(Request(server_->WebPort(), "127.0.0.1", "POST", bad, pay, form).status, 403) << bad;
    }
    EXPECT_EQ(CardPayments(*server_), before);
    // The signed link shows the page and takes the payment.
    Answer page = Request(server_->WebPort(), "127.0.0.1", "GET", address(account, balance, tail));
    EXPECT_EQ(page.status, 200) << page.body;
    Answer paid =
        Request(server_->WebPort(), "127.0.0.1", "POST", address(account, balance, tail), pay, form);
    EXPECT_EQ(paid.status, 200) << paid.body;
    EXPECT_EQ(CardPayments(*server_), before + 1);

    // The API signs only the caller's own account at its balance now, and only for a session.
    EXPECT_THROW(CardPaymentSignature(*dealer.connection, account == 1 ? 2 : 1, name, balance), CallError);
    EXPECT_THROW(CardPaymentSignature(*dealer.connection, account, name, balance + "1"), CallError);
    EXPECT_EQ(
        Request(Port(), "127.0.0.1", "POST", "/datasnap/rest/cardlink",
                R"({"carino":)" + std::to_string(account) + R"(,"firmasi":"","bakiye":")" + balance + "\"}")
            .status,
        401);
}

// ---- Links in the notice line: web and mail addresses only, whatever was stored.

TEST_F(AttackTest, NoticeLineServesOnlyWebLinks) {
    const struct {
        std::string stored;
        std::string served;
    } links[] = {
        {R"(<a href="https://www.zubragroup.com.tr/">K</a>)",
         R"(<a href="https://www.zubragroup.com.tr/">K</a>)"},
        {R"(<a href="mailto:satis@zubragroup.com.tr">M</a>)",
         R"(<a href="mailto:satis@zubragroup.com.tr">M</a>)"},
        {R"(<a href="file:///C:/Windows/System32/calc.exe">X</a>)", R"(<a href="">X</a>)"},
        {R"(<a href="\\server\share\x.exe">X</a>)", R"(<a href="">X</a>)"},
        {R"(<a href='ms-msdt:/id PCWDiagnostic'>X</a>)", R"(<a href="">X</a>)"},
        {R"(<a href="C:\Windows\System32\cmd.exe">X</a>)", R"(<a href="">X</a>)"},
        {R"(<a href="&#106;avascript:x">X</a>)", R"(<a href="">X</a>)"},
    };
    auto store = Store::Open(server_->Database(), 1);
    ServerProxy proxy = server_->LoginProxy("DEMO-CARI-15");
    std::string before;
    {
        Store::Lease lease = store->Acquire();
        before =
            QueryText(lease.Session(), "SELECT value FROM settings WHERE name = 'notice_line'", Params());
    }
    for (const auto& link : links) {
        store->Write([&](soci::session& sql) {
            Execute(sql, "UPDATE settings SET value = :v WHERE name = 'notice_line'",
                    Params().Add("v", link.stored));
        });
        EXPECT_EQ(proxy->KayanYaziGetir(), link.served) << link.stored;
    }
    store->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE settings SET value = :v WHERE name = 'notice_line'", Params().Add("v", before));
    });
}

// ---- Small ones.

TEST_F(AttackTest, NulInASearchIsText) {
    Answer login = LogInFrom(Port(), "127.0.0.1", "DEMO-CARI-12");
    ASSERT_TRUE(LoggedIn(login));
    std::string bearer = BearerAuthorization(login.Header(std::string(kSessionHeader)));
    ServerProxy proxy = server_->LoginProxy("DEMO-CARI-12");
    std::string record = EncodeValue(ValueKind::Object, ObjectPtr(proxy.login));
    for (const char* text : {"FILTRE\\u0000", "\\u0000", "A\\u0000B\\u0001C"}) {
        Answer a = Call(Port(), "127.0.0.1", "StokAraGetir", std::string("[\"") + text + "\"," + record + "]",
                        BearerAuthorization(proxy.connection->Session()->Get()));
        EXPECT_EQ(a.status, 200) << text << ": " << a.body;
    }
}

TEST_F(AttackTest, InactiveUsersRecordDoesNotEchoThePassword) {
    Answer a = LogInFrom(Port(), "127.0.0.1", "DEMO-PASIF");
    EXPECT_EQ(a.status, 200);
    EXPECT_FALSE(LoggedIn(a));
    EXPECT_EQ(a.body.find(kDemoPassword), std::string::npos) << a.body;
    EXPECT_NE(a.body.find("\"FSIFRE\":\"\""), std::string::npos) << a.body;
}

TEST_F(AttackTest, EveryDemoUserHasAHashOfHisOwn) {
    auto store = Store::Open(server_->Database(), 1);
    Store::Lease lease = store->Acquire();
    EXPECT_EQ(QueryInt(lease.Session(), "SELECT COUNT(DISTINCT password_hash) FROM users", Params()),
              QueryInt(lease.Session(), "SELECT COUNT(*) FROM users", Params()));
}

// ---- What a dealer may change of his back-orders, on both databases.

class BackOrders : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!StartDemoServer(GetParam(), pg_, server_)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        store_ = Store::Open(server_->Database(), 1);
        dealer_ = server_->LoginProxy("DEMO-BAYI3");
        account_ = dealer_.login->CARINO();
        auto balances = dealer_->BakiyelerVer2(account_);
        ASSERT_GT(balances->RowCount(), 0u);
        line_ = static_cast<std::int32_t>(
            balances->AsInt(0, static_cast<size_t>(balances->ColumnIndex("STOKHAR_NO"))));
    }
    double Column(const char* column) {
        Store::Lease lease = store_->Acquire();
        return QueryDouble(lease.Session(),
                           std::string("SELECT ") + column + " FROM order_lines WHERE id = :l",
                           Params().Add("l", line_));
    }
    std::int32_t Change(double balance) {
        return dealer_->BakiyeDegistir(*dealer_.login, 0, 0, line_, 0, balance, "");
    }
    void Set(const std::string& statement) {
        store_->Write([&](soci::session& sql) { Execute(sql, statement, Params().Add("l", line_)); });
    }

    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<ServerProcess> server_;
    std::shared_ptr<Store> store_;
    ServerProxy dealer_;
    std::int32_t account_ = 0;
    std::int32_t line_ = 0;
};

TEST_P(BackOrders, DealerLowersOnlyWhatIsLeftOfAnOpenOrder) {
    double quantity = Column("quantity");
    double delivered = Column("delivered");
    ASSERT_GT(quantity - delivered, 0);
    // Never above what he ordered.
    EXPECT_EQ(Change(5000), 0);
    EXPECT_EQ(Column("quantity"), quantity);
    // Lowering works, and is recorded like a representative's change.
    EXPECT_EQ(Change(quantity - delivered - 1 >= 0 ? quantity - delivered - 1 : 0), 1);
    {
        Store::Lease lease = store_->Acquire();
        EXPECT_EQ(
            QueryInt(
                lease.Session(),
                "SELECT COUNT(*) FROM rep_audit WHERE action = 'back-order-balance' AND document_id = :l",
                Params().Add("l", line_)),
            1);
    }
    // A line with nothing left, or of a shipped order, takes no balance.
    Set("UPDATE order_lines SET remaining = 0 WHERE id = :l");
    EXPECT_EQ(Change(1), 0);
    EXPECT_EQ(Column("remaining"), 0);
    Set("UPDATE order_lines SET remaining = 1 WHERE id = :l");
    Set("UPDATE orders SET status = 7 WHERE id = (SELECT order_id FROM order_lines WHERE id = :l)");
    EXPECT_EQ(Change(1), 0);
    EXPECT_EQ(Column("remaining"), 1);
}

INSTANTIATE_TEST_SUITE_P(AttackTest, BackOrders, BothBackends(), BackendName);

} // namespace
