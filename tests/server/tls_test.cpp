// HTTPS on the API port: the real zubra-server with a certificate the test makes, called through
// the real client proxy over TLS.

#include "tests/server/demologin.h"
#include "tests/server/serverprocess.h"
#include "tests/server/tempfolder.h"

#include "common/error.h"
#include "remote/records.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A self-signed certificate for 127.0.0.1 and its key, as "<name>-cert.pem" and "<name>-key.pem".
void MakeCertificate(const TempFolder& folder, const std::string& name) {
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                          folder.File(name + "-key.pem") + " -out " + folder.File(name + "-cert.pem") +
                          " 2>/dev/null";
    // ASSERT_EQ in a void helper leaves only this helper on failure, so the caller goes on.
    // openssl's stderr is thrown away, so a failure shows only through the exit status.
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make a certificate";
}

// TlsSuites derives from this fixture, so its suite also runs these static hooks and gets its own
// server and folder through the same two pointers.
class TlsTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test. "stranger" is a second self-signed certificate that
    // the server never presents, so a client that trusts only it cannot verify the server.
    static void SetUpTestSuite() {
        folder_ = new TempFolder("zubra-tls-test");
        MakeCertificate(*folder_, "server");
        MakeCertificate(*folder_, "stranger");
        ServerProcess::Options options;
        options.seed = "demo";
        // These two arguments put the API port on TLS with the "server" certificate made just
        // above.
        options.extraArguments = {"--tls-cert", folder_->File("server-cert.pem"), "--tls-key",
                                  folder_->File("server-key.pem")};
        server_ = new ServerProcess(options);
    }
    // The server is stopped before the folder holding its certificate and key is removed. The
    // trust variable is then cleared so later suites in the process do not inherit it.
    static void TearDownTestSuite() {
        delete server_;
        delete folder_;
        ::unsetenv("SSL_CERT_FILE");
    }
    // A connection over TLS that trusts the certificate `trusted` makes.
    static std::unique_ptr<DSConnection> Https(const std::string& trusted,
                                               const std::string& host = "127.0.0.1") {
        ::setenv("SSL_CERT_FILE", folder_->File(trusted + "-cert.pem").c_str(), 1);
        // SSL_CERT_FILE was just set for the whole process, replacing any earlier value, so the
        // trust of the latest call to Https applies from here on.
        auto connection = server_->NewConnection();
        connection->HostName = host;
        connection->CommunicationProtocol = "https";
        return connection;
    }

    // Raw static pointers live across all tests of the suite; they stay null until SetUpTestSuite
    // runs.
    static TempFolder* folder_;
    static ServerProcess* server_;
};

TempFolder* TlsTest::folder_ = nullptr;
ServerProcess* TlsTest::server_ = nullptr;

// Logs in over TLS and fetches data, then checks that a cloned connection opens and answers the
// same KayanYaziGetir as the original.
TEST_F(TlsTest, ProxyCallsTravelOverTls) {
    auto connection = Https("server");
    connection->Open();
    TServerMethods1Client client(connection.get());
    auto record = LogIn(*connection, "DEMO-BAYI3", DemoUser("DEMO-BAYI3"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Varmi());
    EXPECT_GT(client.KargoVer()->RowCount(), 0u);

    // A clone speaks TLS too.
    auto clone = connection->CloneConnection();
    clone->Open();
    EXPECT_EQ(TServerMethods1Client(clone.get()).KayanYaziGetir(), client.KayanYaziGetir());
    // Opening and using the clone must leave the original connection open.
    EXPECT_TRUE(connection->Connected());
}

// Each case must end in a ConnectionError whose message contains the case's text. The plain HTTP
// case's empty text matches any message, because find("") returns 0.
TEST_F(TlsTest, RefusedWithoutTrustOrOverPlainHttp) {
    struct Case {
        const char* name;
        std::string trusted;
        std::string host;
        std::string protocol;
        std::string error;
    } cases[] = {
        {"a certificate nobody vouches for", "stranger", "127.0.0.1", "https", "certificate verify failed"},
        {"a certificate for another name", "server", "localhost", "https", "certificate verify failed"},
        {"plain HTTP to the HTTPS port", "server", "127.0.0.1", "tcp/ip", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = Https(c.trusted, c.host);
        // Replaces the "https" that Https set. With "tcp/ip", plain traffic goes to the TLS port.
        connection->CommunicationProtocol = c.protocol;
        // Reaching ADD_FAILURE means both Open and LogIn went through. Any exception other than
        // ConnectionError is not caught here and fails the test.
        try {
            connection->Open();
            LogIn(*connection, "DEMO-BAYI3", DemoUser("DEMO-BAYI3"));
            ADD_FAILURE() << "the call went through";
        } catch (const ConnectionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    // The server goes on serving.
    auto connection = Https("server");
    connection->Open();
    LogIn(*connection, "DEMO-BAYI3", DemoUser("DEMO-BAYI3"));
    EXPECT_GT(TServerMethods1Client(connection.get()).KargoVer()->RowCount(), 0u);
}

} // namespace

namespace {

// The suites and versions a client may offer, and whether the server takes them.
struct Offer {
    const char* name;
    // Appended as they stand to the openssl s_client command line.
    const char* options; // openssl s_client's
    bool accepted;
};

// Lets gtest name a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Offer& offer, std::ostream* os) {
    *os << offer.name;
}

class TlsSuites : public TlsTest, public ::testing::WithParamInterface<Offer> {};

TEST_P(TlsSuites, OnlyForwardSecretAeadSuitesAreAccepted) {
    // With stdin from /dev/null, s_client ends after the handshake. Only its exit status is used,
    // and zero means the server took the offer.
    std::string command = "openssl s_client -brief -connect 127.0.0.1:" + std::to_string(server_->Port()) +
                          " " + GetParam().options + " </dev/null >/dev/null 2>&1";
    int status = std::system(command.c_str());
    EXPECT_EQ(status == 0, GetParam().accepted) << command;
}

// The name generator turns each Offer's name into the test name, so names must be unique and made
// of letters and digits. DEFAULT@SECLEVEL=0 lets the client itself offer TLS 1.1, so that case's
// refusal comes from the server.
INSTANTIATE_TEST_SUITE_P(
    TlsTest, TlsSuites,
    ::testing::Values(Offer{"Tls13", "-tls1_3", true},
                      Offer{"EcdheAesGcm", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true},
                      Offer{"EcdheAes256Gcm", "-tls1_2 -cipher ECDHE-RSA-AES256-GCM-SHA384", true},
                      Offer{"EcdheChacha20", "-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", true},
                      Offer{"StaticRsaGcm", "-tls1_2 -cipher AES128-GCM-SHA256", false},
                      Offer{"StaticRsaCbc", "-tls1_2 -cipher AES256-SHA256", false},
                      Offer{"EcdheCbcSha", "-tls1_2 -cipher ECDHE-RSA-AES128-SHA", false},
                      Offer{"EcdheCbcSha384", "-tls1_2 -cipher ECDHE-RSA-AES256-SHA384", false},
                      Offer{"DheGcm", "-tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256", false},
                      Offer{"Tls11", "-tls1_1 -cipher DEFAULT@SECLEVEL=0", false}),
    [](const ::testing::TestParamInfo<Offer>& info) { return std::string(info.param.name); });

} // namespace
