// The configuration file through the real binary: every option set in the file comes back from
// --print-config (and its output read again gives the same settings), flags win over the file,
// and a bad line stops the start with the file's name and the line's number.
#include "tests/server/serverprocess.h"
#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>

namespace {

// Result of one run of the binary: its exit code when the process exited normally, otherwise -1,
// together with everything it printed.
struct Outcome {
    int status = -1;
    std::string out; // standard output and error together
};

// Runs the binary through the shell with popen. The binary's own path is single-quoted, but
// `arguments` goes in as it stands, so callers must quote paths themselves. The 2>&1 sends
// standard error into the same pipe, so error messages also land in `out`.
Outcome Server(const std::string& arguments) {
    Outcome result;
    FILE* pipe = ::popen(("'" + ServerProcess::Binary() + "' " + arguments + " 2>&1").c_str(), "r");
    std::array<char, 4096> buffer{};
    // fread answers 0 at the end of the output or on a read error, and that ends the loop; each
    // chunk of up to 4096 bytes is appended as it is read.
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        result.out.append(buffer.data(), n);
    }
    // pclose waits for the command and answers its wait status, which the W macros decode: an exit
    // code of 2 stays 2, and a death by signal becomes -1.
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Binary mode writes the text byte for byte. The temporary stream is flushed and closed at the end
// of the statement, before any run reads the file.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every option with a value other than its default, as the file writes it and as
// --print-config gives it back.
struct Setting {
    const char* line;
};
// The test compares the whole output with these lines joined by newlines. Their order and spelling
// must therefore be exactly those that --print-config prints, and any option printed without a
// line here makes the comparison fail.
constexpr Setting kEverySetting[] = {
    {"db = \"sqlite:/var/lib/zubra/zubra.db\""},
    {"port = 9191"},
    {"web_port = 8181"},
    {"bind = \"127.0.0.1\""},
    {"seed = \"demo\""},
    {"items = 5000"},
    {"expected_version = 7"},
    {"threads = 6"},
    {"workers = 5"},
    {"max_connections = 300"},
    {"max_connections_per_address = 20"},
    {"session_idle = 60"},
    {"quiet = true"},
    {"office_port = 8091"},
    {"office_bind = \"0.0.0.0\""},
    {"office_idle = 45"},
    {"office_secure_cookie = true"},
    {"setup_dir = \"/srv/setup\""},
    {"tls_cert = \"/etc/zubra/cert.pem\""},
    {"tls_key = \"/etc/zubra/key.pem\""},
    {"db_password_file = \"\""},
    {"smtp_url = \"smtps://posta.zubra.example:465\""},
    {"smtp_user = \"b2b\""},
    {"smtp_password_file = \"\""},
    {"smtp_timeout = 45"},
    {"mail_from = \"b2b@zubra.example\""},
    {"mail_to_requests = \"istek@zubra.example, satis@zubra.example\""},
    {"mail_to_mails = \"posta@zubra.example\""},
    {"mail_to_password_requests = \"sifre@zubra.example\""},
    {"mail_retry = 30"},
    {"mail_give_up = 3600"},
    {"mail_poll = 2"},
    {"order_mail = true"},
    {"metrics_from = [\"10.0.0.5\", \"10.0.0.6\"]"},
};

TEST(Config, EveryOptionRoundTrips) {
    TempFolder folder("zubra-config");
    // The comment line goes only into the file and not into `expected`, so --print-config must not
    // echo comments.
    std::string file = "# Zubra Group B2B server\n";
    std::string expected;
    for (const Setting& s : kEverySetting) {
        file += std::string(s.line) + "\n";
        expected += std::string(s.line) + "\n";
    }
    Write(folder.File("server.conf"), file);
    // The path is single-quoted because Server hands the whole line to the shell.
    Outcome printed = Server("--config '" + folder.File("server.conf") + "' --print-config");
    ASSERT_EQ(printed.status, 0) << printed.out;
    EXPECT_EQ(printed.out, expected);

    // What it printed, read again, gives the same settings.
    Write(folder.File("again.conf"), printed.out);
    Outcome again = Server("--config '" + folder.File("again.conf") + "' --print-config");
    // Only the output is compared here; a refused file would print an error instead and differ
    // anyway.
    EXPECT_EQ(again.out, printed.out);
}

// Tests three ways a value reaches the result. --port with a separate value overrides the file's
// 9191, --order-mail=false overrides the file's true, and mail_poll, given nowhere else, keeps the
// file's 4. --config=PATH is the joined spelling of the option.
TEST(Config, FlagsWinOverTheFile) {
    TempFolder folder("zubra-config");
    Write(folder.File("server.conf"), "port = 9191\nmail_poll = 4\norder_mail = true\n");
    Outcome printed =
        Server("--config='" + folder.File("server.conf") + "' --port 9292 --order-mail=false --print-config");
    ASSERT_EQ(printed.status, 0) << printed.out;
    // This is a substring search, so the other printed options do not matter; the trailing newline
    // keeps 9292 from matching the start of a longer number.
    EXPECT_NE(printed.out.find("port = 9292\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("mail_poll = 4\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("order_mail = false\n"), std::string::npos) << printed.out;
}

// Each case is a file with one bad line. The run must exit with status 2 and print the file's
// path, the line's number and the reason. Comment lines and blank lines count toward the number,
// as the cases expecting ':2: ' and ':3: ' show.
TEST(Config, ABadLineStopsTheStartWithItsNumber) {
    struct Case {
        const char* text;
        const char* where;
        const char* says;
    };
    // An empty `says` matches any output, since find("") answers 0, so those cases check only
    // where the error is. The secret-file case expects the secret's own path rather than the
    // config file's.
    const Case cases[] = {
        {"port = 9090\nweb_port = 8080\nno_such_key = 1\n", ":3: ", "unknown option \"--no-such-key\""},
        {"# comment\nport = 70000\n", ":2: ", "--port needs a whole number"},
        {"port = \"many\"\n", ":1: ", "--port needs a whole number"},
        {"seed = \"all\"\n", ":1: ", "--seed takes demo, bench or none"},
        {"mail_poll = 3\nmail_poll = 4\n", ":2: ", "cannot redefine"},
        {"port = 9090\n\nsmtp_url = \"http://mail\"\n", ":3: ", "--smtp-url is smtp://"},
        {"mail_to_mails = \"a@b, not an address\"\n", ":1: ", "--mail-to-mails takes mail addresses"},
        {"quiet = maybe\n", ":1: ", ""},
        {"port = 9090\nport 9191\n", ":2: ", ""},
        {"[mail]\nsmtp_url = \"smtp://x\"\n", ":1: ", "no sections"},
        {"metrics_from = [\"10.0.0.1\", \"everyone\"]\n", ":1: ", "--metrics-from takes IP addresses"},
        {"order_mail = \"sometimes\"\n", ":1: ", "--order-mail is true or false"},
        {"smtp_password_file = \"/no/such/file\"\n", "/no/such/file", "cannot read the secret"},
        {"port = 9090\nhelp = true\n", ":2: ", "--help is a switch of the command line"},
        {"print_config = true\n", ":1: ", "--print-config is a switch of the command line"},
    };
    TempFolder folder("zubra-config");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(folder.File("server.conf"), c.text);
        Outcome run = Server("--config " + folder.File("server.conf") + " --print-config");
        EXPECT_EQ(run.status, 2) << run.out;
        // A `where` that starts with ':' is a line number to append to the config file's path,
        // giving for example ".../server.conf:3: "; any other `where` is searched for as it
        // stands.
        std::string where = c.where[0] == ':' ? folder.File("server.conf") + c.where : c.where;
        EXPECT_NE(run.out.find(where), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
    // A config file that does not exist also ends with status 2, here even without --print-config.
    EXPECT_EQ(Server("--config " + folder.File("missing.conf")).status, 2);
}

// The database is named twice: by options.database, and by --db with the file's database among the
// extra arguments. The later checks pass only if the demo seed went into the file's database,
// because admin, given only --config, takes its database from the file.
TEST(Config, TheServerRunsFromTheFileAndAdminReadsItsDatabase) {
    TempFolder folder("zubra-config");
    std::string db = "sqlite:" + folder.File("from-file.db");
    Write(folder.File("server.conf"), "db = \"" + db + "\"\nquiet = true\n");
    ServerProcess::Options options;
    options.database = "sqlite:" + folder.File("other.db");
    options.seed = "demo";
    options.extraArguments = {"--config", folder.File("server.conf"), "--db", db};
    ServerProcess server(options);
    // The server is stopped before the admin commands open the same database.
    server.Stop();
    // Status 0 shows that admin found and opened the database named in the file.
    Outcome admin = Server("admin --config " + folder.File("server.conf") + " list-outbox");
    EXPECT_EQ(admin.status, 0) << admin.out;
    // BAYI3 is a demo user, so "exists already" proves that the file's database is the seeded one.
    Outcome users = Server("admin --config " + folder.File("server.conf") + " add-user BAYI3 x 3 X");
    EXPECT_NE(users.out.find("exists already"), std::string::npos) << users.out;
}

} // namespace
