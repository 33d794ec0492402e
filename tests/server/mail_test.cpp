// The outbox leaves by mail: the real server binary sends to a real SMTP server (Debian's
// python3-aiosmtpd, started here on a loopback port) a password-change request, a dealer's mail
// and an order confirmation with their headers and Turkish letters; keeps retrying while the
// SMTP server is down; gives up on one that refuses and sends again on `admin resend`; and two
// instances over one database send every entry once, on SQLite and on PostgreSQL; a sender killed
// while sending leaves its entry to the next instance, which sends it.
#include "server/store/query.h"
#include "server/store/store.h"
#include "tests/server/adminrun.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/serverprocess.h"
#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, passed to posix_spawn so the SMTP server gets the test's variables.
extern char** environ;

namespace {

using namespace std::chrono_literals;

std::string SourceDir() {
    const char* dir = std::getenv("ZUBRA_SOURCE_DIR");
    // ZUBRA_SOURCE_DIR from the environment takes precedence over the compiled-in default; the
    // SMTP script is looked up under it.
    return dir != nullptr ? dir : ZUBRA_SOURCE_DIR_DEFAULT;
}

// The kernel picks a free loopback port for a socket bound to port 0; the socket is closed again,
// so the port is free only when asked.
unsigned short FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Waits until `done` holds or a generous deadline passes; answers `done`'s last value.
bool WaitFor(const std::function<bool()>& done) {
    // Checks every 200 ms for up to 120 s; if done turns true only after the deadline, the result
    // is still false.
    auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(200ms);
    }
    return true;
}

// The SMTP server of the tests: every message it takes lands in its folder.
class SmtpSink {
public:
    // The port is fixed at construction, so Url() stays the same before Start, across restarts and
    // between Stop and Start; a server can be pointed at the sink before the sink listens.
    SmtpSink() : port_(FreePort()) {}
    ~SmtpSink() { Stop(); }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    void Start(bool refuse = false) {
        // Stops any running sink first, so Start also serves as a restart, for example from
        // refusing to accepting.
        Stop();
        std::string script = SourceDir() + "/tests/server/smtpsink.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, std::to_string(port_), folder_.Path()};
        if (refuse) {
            // With refuse the script turns messages away; the tests see this as a failed entry
            // that carries 554.
            args.emplace_back("refuse");
        }
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        // posix_spawn does not search PATH, so argv[0] is the full path to python3. An ASSERT_
        // here returns from Start only, but the test is still marked failed.
        ASSERT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // The script signals that it is ready with a file named after its own pid, so a file left
        // by an earlier sink in the same folder does not count.
        std::string ready = folder_.File("ready." + std::to_string(pid_));
        bool started =
            WaitFor([&] { return std::filesystem::exists(ready) || ::waitpid(pid_, nullptr, WNOHANG) != 0; });
        ASSERT_TRUE(started && std::filesystem::exists(ready)) << "the SMTP server did not start";
    }
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            // Setting pid_ back to -1 makes a second Stop, and the destructor, do nothing.
            pid_ = -1;
        }
    }
    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    // Holds the SMTP server still: connections are still accepted by the kernel but never
    // greeted, so a sender hangs in its conversation until its timeout.
    void Pause() { ::kill(pid_, SIGSTOP); }
    // Lets a paused sink carry on with the connections it was holding.
    void Resume() { ::kill(pid_, SIGCONT); }

    // The messages taken so far, decoded by Python's mail parser.
    nlohmann::json Messages() const {
        std::string command =
            "/usr/bin/python3 '" + SourceDir() + "/tests/server/smtpsink.py' show '" + folder_.Path() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            text.append(buffer, n);
        }
        ::pclose(pipe);
        // No output at all parses as an empty list.
        return nlohmann::json::parse(text.empty() ? "[]" : text);
    }

private:
    TempFolder folder_{"zubra-smtp"};
    unsigned short port_;
    pid_t pid_ = -1;
};

// Server arguments that point delivery at the sink, with separate recipients for requests, mails
// and password requests; poll and retry set to 1 keep the tests' waits short.
std::vector<std::string> MailArguments(const SmtpSink& smtp) {
    return {"--smtp-url",
            smtp.Url(),
            "--mail-from",
            "b2b@zubra.example.com.tr",
            "--mail-to-requests",
            "istek@zubra.example.com.tr",
            "--mail-to-mails",
            "posta@zubra.example.com.tr",
            "--mail-to-password-requests",
            "sifre@zubra.example.com.tr",
            "--mail-poll",
            "1",
            "--mail-retry",
            "1"};
}

// The line of `admin list-outbox` for entry `id`.
std::string OutboxLine(const std::string& db, std::int32_t id) {
    // Lists up to 1000 entries and matches the id followed by a tab, so id 12 does not match the
    // line of entry 123.
    AdminOutput listing = RunServerAdmin({"--db", db, "list-outbox", "1000"});
    std::string prefix = std::to_string(id) + "\t";
    std::size_t pos = 0;
    while (pos < listing.out.size()) {
        std::size_t end = listing.out.find('\n', pos);
        std::string line = listing.out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.starts_with(prefix)) {
            return line;
        }
        // The last line may have no newline; it has been checked above, so the loop ends here.
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    // Empty when the id is not listed, so a caller's find on the result fails.
    return {};
}

// The first message that has `to` among its envelope recipients, or null when no message has it.
const nlohmann::json* MessageTo(const nlohmann::json& messages, const std::string& to) {
    for (const auto& m : messages) {
        for (const auto& r : m["envelope_to"]) {
            if (r == to) {
                return &m;
            }
        }
    }
    return nullptr;
}

// Sends a mail as the dealer in which only the subject and text vary; the other fields are fixed
// dealer details with Turkish letters, and the reply-to checks below depend on its address field.
std::int32_t SendMailFromClient(const ServerProxy& proxy, const std::string& subject,
                                const std::string& text) {
    return proxy->MailGonserCariNormal("DEMO-BAYI3", subject, "ÖZTÜRK OTO", "Çarşı Cad. 1", "", "Şişli",
                                       "İstanbul", "0212 000 00 00", "", "", "", "Ümit Güneş", "BAYI3", "",
                                       "bayi3@ornek.example", "", text);
}

// Four messages are expected: the password request, the dealer's mail, and one order confirmation
// for each of the two orders.
TEST(Mail, RequestMailAndOrderConfirmationArriveWithTurkishLetters) {
    SmtpSink smtp;
    smtp.Start();
    ServerProcess::Options options;
    options.seed = "demo";
    options.extraArguments = MailArguments(smtp);
    options.extraArguments.push_back("--order-mail");
    ServerProcess server(options);
    ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");

    std::int32_t request = proxy->MailGonserCari(
        "DEMO-BAYI3", "Şifre Değiştirme İsteği", "ÖZTÜRK OTO", "Çarşı Cad. 1", "", "Şişli", "İstanbul",
        "0212 000 00 00", "", "", "", "Ümit Güneş", "BAYI3", "GizliŞifre-987", "umit@ozturk.example", "Aras");
    // The text contains quoted parts with doubled quotes; a check further down expects the mail
    // body to show them as single quotes.
    std::int32_t mail = SendMailFromClient(proxy, "Sipariş hakkında: çğıöşü ÇĞİÖŞÜ",
                                           "Merhaba,\"iyi günler, ağabey\",\"Tırnak \"\"işareti\"\"\"");
    ASSERT_GT(request, 0);
    ASSERT_GT(mail, 0);

    // An order of one line by the dealer: its confirmation goes to the dealer's address. One by
    // his representative: to the representative as well.
    std::int32_t account = proxy.login->CARINO();
    // Places a one-line order as `by` on the dealer's account; the representative's order also
    // goes on this account.
    auto placeOrder = [&](const ServerProxy& by, const std::string& message) {
        const TSonucBilgisi& record = *by.login;
        auto found = by->StokAraGetir("YAG FILTRESI", record);
        ASSERT_GE(found->RowCount(), 1u);
        auto column = [](const DataPacket& p, const char* name) {
            return static_cast<size_t>(p.ColumnIndex(name));
        };
        // Only the dealer's own login empties the basket first, so his order holds just the added
        // line, as the "Toplam 1 kalem." check expects.
        if (&by == &proxy) {
            by->SepetHepsiniSil(record); // the demo basket's lines
        }
        ASSERT_EQ(by->SepetEkle2(record, account,
                                 static_cast<std::int32_t>(found->AsInt(0, column(*found, "STOK_STOKNO"))),
                                 "", "", 3, 20, 0, 0, record.Sirano(),
                                 static_cast<std::int32_t>(found->AsInt(0, column(*found, "K"))), 0, 0, 0),
                  1);
        auto basket = by->SepetVer2(account);
        // Every line of the basket is passed to SepetSecimGuncelle with 1 before the order is
        // saved.
        for (size_t r = 0; r < basket->RowCount(); ++r) {
            by->SepetSecimGuncelle(static_cast<std::int32_t>(basket->AsInt(r, column(*basket, "SIRANO"))), 1);
        }
        // The first row of each list supplies the cargo type, the company for that type and the
        // delivery choice.
        auto cargoType = static_cast<std::int32_t>(by->KargoVer()->AsInt(0, 0));
        auto company = static_cast<std::int32_t>(by->KargolarVer(cargoType)->AsInt(0, 0));
        auto delivery = static_cast<std::int32_t>(by->TeslimVer()->AsInt(0, 0));
        ASSERT_TRUE(
            by->SiparisKaydet(record, account, delivery, cargoType, message, record.Sirano(), company));
    };
    placeOrder(proxy, "Acele lütfen");
    ServerProxy rep = server.LoginProxy("DEMO-TEMSILCI1");
    placeOrder(rep, "Temsilciden");
    auto details = proxy->MobilCariBilgisiGetir(0, "DEMO-BAYI3");
    std::string dealerMail = details->EMAIL();
    ASSERT_FALSE(dealerMail.empty());

    nlohmann::json messages;
    // Waits for at least four messages and then requires exactly four, so an extra message also
    // fails.
    ASSERT_TRUE(WaitFor([&] {
        messages = smtp.Messages();
        return messages.size() >= 4;
    })) << server.Log();
    EXPECT_EQ(messages.size(), 4u);

    const nlohmann::json* password = MessageTo(messages, "sifre@zubra.example.com.tr");
    ASSERT_NE(password, nullptr) << messages.dump(1);
    EXPECT_EQ((*password)["envelope_from"], "b2b@zubra.example.com.tr");
    EXPECT_EQ((*password)["subject"], "Şifre Değiştirme İsteği No " + std::to_string(request));
    EXPECT_EQ((*password)["reply_to"], "umit@ozturk.example");
    std::string body = (*password)["body"];
    EXPECT_NE(body.find("Firma Adı: ÖZTÜRK OTO"), std::string::npos) << body;
    EXPECT_NE(body.find("Yetkili: Ümit Güneş"), std::string::npos) << body;
    EXPECT_NE(body.find("apply-password-request " + std::to_string(request)), std::string::npos) << body;
    // The password given in the request must not appear in the body.
    EXPECT_EQ(body.find("GizliŞifre-987"), std::string::npos) << "a password never appears in a mail";
    EXPECT_EQ((*password)["charset"], "utf-8");

    const nlohmann::json* normal = MessageTo(messages, "posta@zubra.example.com.tr");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ((*normal)["subject"], "Sipariş hakkında: çğıöşü ÇĞİÖŞÜ");
    EXPECT_EQ((*normal)["reply_to"], "bayi3@ornek.example");
    body = (*normal)["body"];
    EXPECT_NE(body.find("iyi günler, ağabey"), std::string::npos) << body;
    EXPECT_NE(body.find("Tırnak \"işareti\""), std::string::npos) << body;

    const nlohmann::json* order = MessageTo(messages, dealerMail);
    ASSERT_NE(order, nullptr) << messages.dump(1);
    EXPECT_TRUE(std::string((*order)["subject"]).starts_with("Siparişiniz alındı - No "))
        << (*order)["subject"];
    body = (*order)["body"];
    EXPECT_NE(body.find("Açıklama: Acele lütfen"), std::string::npos) << body;
    EXPECT_NE(body.find("Toplam 1 kalem."), std::string::npos) << body;
    const nlohmann::json* byRep = MessageTo(messages, "temsilci1@kullanici.example.com.tr");
    ASSERT_NE(byRep, nullptr) << messages.dump(1);
    // The representative's order goes to two envelope recipients.
    EXPECT_EQ((*byRep)["envelope_to"].size(), 2u) << "the dealer and the representative";
    EXPECT_EQ((*byRep)["reply_to"], "temsilci1@kullanici.example.com.tr");
    EXPECT_NE(std::string((*byRep)["body"]).find("Açıklama: Temsilciden"), std::string::npos);

    // The dealer's mail entry is listed as sent after a single try.
    std::string line = OutboxLine(server.Database(), mail);
    EXPECT_NE(line.find("mail sent\ttries 1"), std::string::npos) << line;
}

TEST(Mail, WithoutSmtpTheMessageIsKeptAndTheServerSaysSo) {
    ServerProcess::Options options;
    options.seed = "demo";
    ServerProcess server(options);
    ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");
    std::int32_t mail = SendMailFromClient(proxy, "Konu", "Mesaj");
    // Without --smtp-url the server logs that no SMTP server is configured, admin list-outbox
    // reports it too, and the entry waits with no tries.
    EXPECT_NE(server.Log().find("no SMTP server configured (smtp_url)"), std::string::npos) << server.Log();
    AdminOutput listing = RunServerAdmin({"--db", server.Database(), "list-outbox"});
    EXPECT_NE(listing.out.find("no SMTP server configured"), std::string::npos) << listing.out;
    EXPECT_NE(OutboxLine(server.Database(), mail).find("mail waiting\ttries 0"), std::string::npos)
        << listing.out;
}

TEST(Mail, SmtpDownIsRetriedAndDeliveredWhenItComesBack) {
    SmtpSink smtp; // not started yet: nothing listens on its port
    ServerProcess::Options options;
    options.seed = "demo";
    options.extraArguments = MailArguments(smtp);
    ServerProcess server(options);
    ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");
    std::int32_t mail = SendMailFromClient(proxy, "Bekleyen posta", "Sunucu kapalıyken yazıldı");
    // A waiting entry whose try count is not 0 has had at least one failed attempt while nothing
    // listened on the port.
    ASSERT_TRUE(WaitFor([&] {
        std::string line = OutboxLine(server.Database(), mail);
        return line.find("mail waiting") != std::string::npos && line.find("tries 0") == std::string::npos;
    })) << OutboxLine(server.Database(), mail);
    EXPECT_TRUE(smtp.Messages().empty());

    // The sink starts on the port the server was given at launch; the entry is then delivered once
    // and marked sent.
    smtp.Start();
    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() == 1; })) << server.Log();
    EXPECT_EQ(smtp.Messages()[0]["subject"], "Bekleyen posta");
    EXPECT_TRUE(
        WaitFor([&] { return OutboxLine(server.Database(), mail).find("mail sent") != std::string::npos; }));
}

TEST(Mail, RefusingSmtpMarksTheEntryFailedAndResendSendsItAgain) {
    SmtpSink smtp;
    smtp.Start(true);
    ServerProcess::Options options;
    options.seed = "demo";
    options.extraArguments = MailArguments(smtp);
    // Adds --mail-give-up 2 so the server gives up on the refused entry instead of retrying it
    // again and again.
    options.extraArguments.insert(options.extraArguments.end(), {"--mail-give-up", "2"});
    ServerProcess server(options);
    ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");
    std::int32_t mail = SendMailFromClient(proxy, "Reddedilecek", "Mesaj");
    ASSERT_TRUE(WaitFor(
        [&] { return OutboxLine(server.Database(), mail).find("mail failed") != std::string::npos; }));
    std::string line = OutboxLine(server.Database(), mail);
    // The failed line carries 554, the code of the sink's refusal.
    EXPECT_NE(line.find("554"), std::string::npos) << line;
    EXPECT_NE(server.Log().find("given up"), std::string::npos);

    // Restarts the sink on the same port, now accepting; resend puts the failed entry back and it
    // arrives once, while resend of an id with no entry exits with 1.
    smtp.Start(false);
    AdminOutput resend = RunServerAdmin({"--db", server.Database(), "resend", std::to_string(mail)});
    EXPECT_EQ(resend.status, 0) << resend.out;
    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() == 1; })) << server.Log();
    EXPECT_EQ(RunServerAdmin({"--db", server.Database(), "resend", "999999"}).status, 1);
}

// A sender killed in the middle of its SMTP conversation holds its claim on the entry until the
// claim's lease (twice the SMTP timeout and a minute) runs out; then the next instance sends it.
// Nothing is lost; had the kill come after the SMTP server took the message but before the
// entry was marked sent, the message would go out a second time.
TEST(Mail, AnEntryOfASenderKilledWhileSendingIsSentByTheNextInstance) {
    SmtpSink smtp;
    smtp.Start();
    ServerProcess::Options options;
    options.seed = "demo";
    options.extraArguments = MailArguments(smtp);
    options.extraArguments.insert(options.extraArguments.end(), {"--smtp-timeout", "5"});
    ServerProcess server(options);
    ServerProxy proxy = server.LoginProxy("DEMO-BAYI3");
    // The sink is paused before the mail is written, so the sender that claims the entry hangs in
    // its conversation; --smtp-timeout 5 bounds that hang.
    smtp.Pause();
    std::int32_t mail = SendMailFromClient(proxy, "Yarıda kalan posta", "Gönderen öldürüldü");
    // A direct store on the test's database, used only to read the entry's claim_owner.
    auto store = Store::Open(server.Database(), 1);
    auto claimed = [&] {
        Store::Lease lease = store->Acquire();
        return QueryText(lease.Session(), "SELECT claim_owner FROM outbox WHERE id = :id",
                         Params().Add("id", mail)) != "";
    };
    // A claim_owner that is set means a sender has taken the entry.
    ASSERT_TRUE(WaitFor(claimed)) << server.Log();
    // Killed while hung, the sender cannot clear its claim; the sink is resumed only afterwards,
    // so the next sender finds it answering.
    server.Kill();
    smtp.Resume();
    EXPECT_TRUE(claimed()) << "the killed sender's claim stays until its lease ends";
    EXPECT_NE(OutboxLine(server.Database(), mail).find("mail waiting"), std::string::npos);

    // Starts a new instance; with --smtp-timeout 5 the claim's lease is 2 × 5 s + 60 s = 70 s,
    // which fits within WaitFor's 120 s.
    server.Start();
    ASSERT_TRUE(WaitFor([&] { return smtp.Messages().size() == 1; })) << server.Log();
    EXPECT_EQ(smtp.Messages()[0]["subject"], "Yarıda kalan posta");
    EXPECT_TRUE(
        WaitFor([&] { return OutboxLine(server.Database(), mail).find("mail sent") != std::string::npos; }));
    std::this_thread::sleep_for(3s); // a second sending would arrive by now
    EXPECT_EQ(smtp.Messages().size(), 1u);
}

// Two instances over one database, each with its own delivery: every entry goes out once.
void TwoInstancesSendEveryEntryOnce(const std::string& database) {
    // Each instance runs its own delivery against the same sink and the same database.
    SmtpSink smtp;
    smtp.Start();
    ServerProcess::Options options;
    options.seed = "demo";
    options.database = database;
    options.extraArguments = MailArguments(smtp);
    ServerProcess first(options);
    ServerProcess second(options);
    constexpr int kMails = 30;
    std::thread writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = std::thread([&, w] {
            ServerProxy proxy = (w == 0 ? first : second).LoginProxy("DEMO-BAYI3");
            // Writer 0 sends the even numbers and writer 1 the odd ones: 15 each, 30 distinct
            // subjects in all.
            for (int i = w; i < kMails; i += 2) {
                SendMailFromClient(proxy, "Posta " + std::to_string(i), "İleti");
            }
        });
    }
    for (auto& t : writers) {
        t.join();
    }
    nlohmann::json messages;
    ASSERT_TRUE(WaitFor([&] {
        messages = smtp.Messages();
        return messages.size() >= static_cast<std::size_t>(kMails);
    })) << first.Log()
        << second.Log();
    std::this_thread::sleep_for(3s); // a double sending would arrive by now
    messages = smtp.Messages();
    std::set<std::string> subjects;
    for (const auto& m : messages) {
        subjects.insert(m["subject"].get<std::string>());
    }
    // 30 messages with 30 distinct subjects: none was lost and none was sent twice.
    EXPECT_EQ(messages.size(), static_cast<std::size_t>(kMails));
    EXPECT_EQ(subjects.size(), static_cast<std::size_t>(kMails));
}

TEST(Mail, TwoInstancesOnOneSqliteFileSendEveryEntryOnce) {
    TempFolder folder("zubra-mail-two");
    // The sqlite: prefix names a file in a temporary folder that both instances open.
    TwoInstancesSendEveryEntryOnce("sqlite:" + folder.File("zubra.db"));
}

TEST(Mail, TwoInstancesOnOnePostgresqlDatabaseSendEveryEntryOnce) {
    if (!PgDatabase::Available()) {
        GTEST_SKIP() << "no PostgreSQL (ZUBRA_TEST_PG_ADMIN)";
    }
    PgDatabase database;
    TwoInstancesSendEveryEntryOnce(database.Url());
}

} // namespace
