// The back office's security through the real binary on loopback: sessions, form tokens, roles,
// escaping, uploads, and the wall between staff sessions and the dealers' API.

#include "remote/authorization.h"
#include "tests/server/adminrun.h"
#include "tests/server/pgdatabase.h"
#include "tests/server/rawhttp.h"
#include "tests/server/serverprocess.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// The same password is given to every staff member the tests create, so each login helper below
// can use it without a lookup.
constexpr const char* kStaffPassword = "Ofis.Sifre1";
// Markup, quotes of both kinds and Turkish letters: it must be shown as text everywhere.
constexpr const char* kHostile = "<script>alert(\"x\")</script>'Çığ Şöyle\"";

// A parsed HTTP reply; `status` stays 0 when the reply was too short to hold a status line.
struct Answer {
    int status = 0;
    std::string head;
    std::string body;

    // Matching from "\r\n" means the status line can never be taken for a header. The match
    // ignores case, only the first header of that name counts, and an absent header gives an empty
    // string.
    std::string Header(const std::string& name) const {
        std::smatch m;
        std::regex re("\r\n" + name + ": ([^\r]*)", std::regex::icase);
        return std::regex_search(head, m, re) ? m[1].str() : std::string();
    }
    // Collects every Set-Cookie value in order, each with its attributes still attached after the
    // first ';'.
    std::vector<std::string> Cookies() const {
        std::vector<std::string> out;
        std::regex re("\r\nSet-Cookie: ([^\r]*)", std::regex::icase);
        for (auto it = std::sregex_iterator(head.begin(), head.end(), re); it != std::sregex_iterator();
             ++it) {
            out.push_back((*it)[1].str());
        }
        return out;
    }
};

// Sends one request on a fresh loopback connection and reads until the server closes it, which
// "Connection: close" asks for. The read error is ignored because the end of the stream is how the
// reply ends.
Answer Exchange(unsigned short port, const std::string& method, const std::string& target,
                const std::vector<std::string>& headers, const std::string& body = "") {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const std::string& h : headers) {
        request += h + "\r\n";
    }
    // Content-Length is sent on every request, as 0 for GET, so the server never waits for a body.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    net::write(socket, net::buffer(request));
    std::string text;
    boost::system::error_code ec;
    net::read(socket, net::dynamic_buffer(text), ec);
    Answer answer;
    // Skips the 9 characters of "HTTP/1.1 " to read the three-digit code, e.g. "HTTP/1.1 303 See
    // Other" gives 303.
    if (text.size() > 12) {
        answer.status = std::stoi(text.substr(9, 3));
    }
    auto split = text.find("\r\n\r\n");
    answer.head = text.substr(0, split);
    // With no blank line the whole text becomes the head and the body stays empty.
    answer.body = split == std::string::npos ? "" : text.substr(split + 4);
    return answer;
}

// Encodes fields as application/x-www-form-urlencoded. Only letters, digits, '-', '_' and '.' pass
// unchanged, and every other byte becomes %XX. So "a b" becomes "a%20b", and each byte of a UTF-8
// letter such as "Ç" is encoded on its own, since bytes above 0x7F are not alphanumeric in the
// default C locale.
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        out += out.empty() ? "" : "&";
        out += name + "=";
        for (unsigned char c : value) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
                out += static_cast<char>(c);
            } else {
                char buffer[4];
                std::snprintf(buffer, sizeof buffer, "%%%02X", c);
                out += buffer;
            }
        }
    }
    return out;
}

struct FilePart {
    std::string name, fileName, bytes;
};
constexpr const char* kBoundary = "----zubraofficetest7";
// Builds a multipart/form-data body: text fields first, then files. Every file part claims
// image/jpeg whatever its bytes, so a refusal in the upload test cannot come from this header.
std::string Multipart(const std::vector<std::pair<std::string, std::string>>& fields,
                      const std::vector<FilePart>& files) {
    std::string out;
    for (const auto& [name, value] : fields) {
        out += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name +
               "\"\r\n\r\n" + value + "\r\n";
    }
    for (const FilePart& f : files) {
        out += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + f.name +
               "\"; filename=\"" + f.fileName + "\"\r\nContent-Type: image/jpeg\r\n\r\n" + f.bytes + "\r\n";
    }
    return out + "--" + kBoundary + "--\r\n";
}

// A staff member's browser: the session cookie and the form token of the last page.
class StaffBrowser {
public:
    // Starts with no session. Get and Post then send an empty zubra_ofis cookie until LogIn
    // succeeds.
    explicit StaffBrowser(unsigned short port) : port_(port) {}

    // Follows a browser's two steps: the GET gives the pre-login cookie and the form's token, and
    // the POST must return both. It returns the POST's status, 303 on success.
    int LogIn(const std::string& name, const std::string& password) {
        Answer form = Exchange(port_, "GET", "/login", {});
        std::string loginCookie = CookieOf(form, "zubra_ofis_giris");
        Answer answer = Exchange(
            port_, "POST", "/login",
            {"Cookie: zubra_ofis_giris=" + loginCookie, "Content-Type: application/x-www-form-urlencoded"},
            FormEncode({{"csrf", TokenOf(form.body)}, {"ad", name}, {"sifre", password}}));
        // Overwritten on every attempt, so a failed login leaves the cookie empty even after an
        // earlier success.
        cookie_ = CookieOf(answer, "zubra_ofis");
        if (!cookie_.empty()) {
            // The form token of the home page is kept for later posts; it is fetched only when a
            // session cookie came back.
            token_ = TokenOf(Get("/").body);
        }
        return answer.status;
    }
    Answer Get(const std::string& target) const {
        return Exchange(port_, "GET", target, {"Cookie: zubra_ofis=" + cookie_});
    }
    // A form post with the session's form token, unless `token` says otherwise.
    Answer Post(const std::string& target, std::vector<std::pair<std::string, std::string>> fields,
                const std::optional<std::string>& token = std::nullopt) const {
        // With no `token`, the session's own token is sent. An empty `token` sends no csrf field
        // at all, and any other value is sent in its place. The csrf field always goes first.
        std::string csrf = token.value_or(token_);
        if (!(token && token->empty())) {
            fields.insert(fields.begin(), {"csrf", csrf});
        }
        return Exchange(port_, "POST", target,
                        {"Cookie: zubra_ofis=" + cookie_, "Content-Type: application/x-www-form-urlencoded"},
                        FormEncode(fields));
    }
    Answer Upload(const std::string& target, std::vector<std::pair<std::string, std::string>> fields,
                  const std::vector<FilePart>& files) const {
        // Uploads always carry the session's true token, so their refusals come from the file or
        // the fields, not from the token.
        fields.insert(fields.begin(), {"csrf", token_});
        return Exchange(port_, "POST", target,
                        {"Cookie: zubra_ofis=" + cookie_,
                         std::string("Content-Type: multipart/form-data; boundary=") + kBoundary},
                        Multipart(fields, files));
    }
    const std::string& Cookie() const { return cookie_; }

    // Returns the value up to the first ';'. For "zubra_ofis=abc; HttpOnly" the name has length
    // 10, ';' sits at 14, and 14-11 gives the 3 characters "abc". With no ';' the rest of the
    // string is taken. An absent cookie gives an empty string.
    static std::string CookieOf(const Answer& answer, const std::string& name) {
        for (const std::string& c : answer.Cookies()) {
            if (c.rfind(name + "=", 0) == 0) {
                return c.substr(name.size() + 1, c.find(';') - name.size() - 1);
            }
        }
        return {};
    }
    // Only a lowercase hexadecimal value in the csrf field's exact markup is found; otherwise the
    // token is empty.
    static std::string TokenOf(const std::string& body) {
        std::smatch m;
        std::regex re("name=\"csrf\" value=\"([0-9a-f]+)\"");
        return std::regex_search(body, m, re) ? m[1].str() : std::string();
    }

private:
    unsigned short port_;
    std::string cookie_;
    std::string token_;
};

// One server and one database serve every test of the suite, so state carries from test to test:
// added users and announcements, and locked logins.
class OfficeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ServerProcess::Options options;
        options.seed = "demo";
        server_ = new ServerProcess(options);
        server_->Start();
        for (auto [name, role] :
             {std::pair{"ayse", "yönetici"}, {"pelin", "pazarlama"}, {"selim", "satış"}}) {
            AdminOutput added =
                RunServerAdmin({"--db", server_->Database(), "add-staff", name, role, kStaffPassword});
            ASSERT_EQ(added.status, 0) << added.out;
        }
        // A real JPEG: a demo part's picture from the web host.
        jpeg_ = new std::string(SendHttp(server_->WebPort(), "GET", "/resimgoster.ashx?id=1", "").body);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete jpeg_;
        server_ = nullptr;
    }
    unsigned short Office() const { return server_->OfficePort(); }
    // Expects 303, the redirect of a successful login. The browser is returned even when the login
    // fails, so later steps then fail against the login page.
    StaffBrowser As(const std::string& name) const {
        StaffBrowser browser(Office());
        EXPECT_EQ(browser.LogIn(name, kStaffPassword), 303);
        return browser;
    }
    // A dealer's session token from the API's login.
    std::string DealerToken() const {
        Answer answer = Exchange(
            server_->Port(), "POST", "/datasnap/rest/TServerMethods1/BuyukGetir",
            {"Authorization: " + BasicAuthorization("BAYI3", "1234"), "Content-Type: application/json"},
            R"({"_parameters":["DEMO-BAYI3"]})");
        return answer.Header("X-Zubra-Session");
    }

    static ServerProcess* server_;
    static std::string* jpeg_;
};
ServerProcess* OfficeTest::server_ = nullptr;
std::string* OfficeTest::jpeg_ = nullptr;

// Every page and form of the back office.
const std::vector<std::pair<std::string, std::string>> kEveryAddress = {
    {"GET", "/"},
    {"GET", "/computers"},
    {"POST", "/computers/approve"},
    {"POST", "/computers/refuse"},
    {"GET", "/users"},
    {"GET", "/users?id=5"},
    {"POST", "/users/action"},
    {"POST", "/users/password-request"},
    {"GET", "/notices"},
    {"GET", "/notices/preview?metin=x"},
    {"POST", "/notices"},
    {"GET", "/announcements"},
    {"POST", "/announcements/save"},
    {"POST", "/announcements/delete"},
    {"GET", "/announcements/picture?id=1"},
    {"POST", "/banners/save"},
    {"POST", "/banners/clear"},
    {"GET", "/banners/picture?slot=1"},
    {"GET", "/staff-log"},
    {"GET", "/no-such-page"},
};

// Each of the four callers is tried against every address, including an unknown path. Each must be
// redirected to /login, so no page can answer before the session is checked.
TEST_F(OfficeTest, WithoutAStaffSessionEveryAddressLeadsToTheLoginPage) {
    std::string dealer = DealerToken();
    ASSERT_FALSE(dealer.empty());
    // No cookie, a made-up one, and a dealer's API session offered both ways.
    const std::vector<std::vector<std::string>> callers = {
        {},
        {"Cookie: zubra_ofis=" + std::string(64, 'a')},
        {"Cookie: zubra_ofis=" + dealer},
        {"Authorization: " + BearerAuthorization(dealer)},
    };
    for (const auto& headers : callers) {
        for (const auto& [method, path] : kEveryAddress) {
            Answer answer = Exchange(Office(), method, path, headers);
            EXPECT_EQ(answer.status, 303) << method << " " << path;
            EXPECT_EQ(answer.Header("Location"), "/login") << method << " " << path;
        }
    }
    // The login page itself is the one address that answers 200 without a session.
    Answer login = Exchange(Office(), "GET", "/login", {});
    EXPECT_EQ(login.status, 200);
    EXPECT_NE(login.body.find("Personel Girişi"), std::string::npos);
}

TEST_F(OfficeTest, PagesAndTheSessionCookieCarryTheSecurityHeaders) {
    StaffBrowser login(Office());
    // Logs in by hand rather than through StaffBrowser::LogIn, because LogIn keeps only the
    // cookie's value and these checks need its attributes.
    Answer form = Exchange(Office(), "GET", "/login", {});
    Answer opened = Exchange(
        Office(), "POST", "/login",
        {"Cookie: zubra_ofis_giris=" + StaffBrowser::CookieOf(form, "zubra_ofis_giris"),
         "Content-Type: application/x-www-form-urlencoded"},
        FormEncode({{"csrf", StaffBrowser::TokenOf(form.body)}, {"ad", "ayse"}, {"sifre", kStaffPassword}}));
    ASSERT_EQ(opened.status, 303);
    bool sessionCookie = false;
    for (const std::string& c : opened.Cookies()) {
        if (c.rfind("zubra_ofis=", 0) == 0) {
            sessionCookie = true;
            EXPECT_NE(c.find("HttpOnly"), std::string::npos) << c;
            EXPECT_NE(c.find("SameSite=Strict"), std::string::npos) << c;
        }
    }
    EXPECT_TRUE(sessionCookie);
    StaffBrowser ayse = As("ayse");
    // /login is fetched without a session so the headers are checked on an anonymous page too.
    for (const char* path : {"/", "/users", "/notices", "/login"}) {
        Answer page = path == std::string("/login") ? Exchange(Office(), "GET", path, {}) : ayse.Get(path);
        EXPECT_EQ(page.Header("X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(page.Header("Cache-Control"), "no-store") << path;
        EXPECT_NE(page.Header("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos)
            << path;
        // The policy must not allow inline code, and the body check below matches it.
        EXPECT_EQ(page.Header("Content-Security-Policy").find("unsafe-inline"), std::string::npos) << path;
        EXPECT_EQ(page.body.find("<script>"), std::string::npos) << path; // no inline script
    }
}

TEST_F(OfficeTest, WrongPasswordsAreRefusedAndLockTheLogin) {
    StaffBrowser browser(Office());
    // An unknown name gets the same 401 as a wrong password would, not a lock.
    EXPECT_EQ(browser.LogIn("nobody", kStaffPassword), 401);
    int last = 0;
    // Seven wrong passwords; only the last status is checked, so the lock may begin on any earlier
    // attempt but must hold by the seventh.
    for (int i = 0; i < 7; ++i) {
        last = browser.LogIn("selim", "wrong");
    }
    EXPECT_EQ(last, 429);
    // Locked: even the right password is refused now.
    EXPECT_EQ(browser.LogIn("selim", kStaffPassword), 429);
    // Still empty because the refused attempts set no session cookie.
    EXPECT_TRUE(browser.Cookie().empty());
    // A login form posted without its token is refused.
    Answer bare = Exchange(Office(), "POST", "/login", {"Content-Type: application/x-www-form-urlencoded"},
                           FormEncode({{"ad", "ayse"}, {"sifre", kStaffPassword}}));
    EXPECT_EQ(bare.status, 403);
    EXPECT_TRUE(StaffBrowser::CookieOf(bare, "zubra_ofis").empty());
}

TEST_F(OfficeTest, AFormWithoutTheRightTokenIsRefusedAndChangesNothing) {
    StaffBrowser ayse = As("ayse");
    ServerProxy dealer = server_->LoginProxy("DEMO-BAYI3");
    std::string notice = dealer->KayanYaziGetir();
    struct Case {
        std::string path;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    const std::vector<Case> cases = {
        {"/notices", {{"metin", "değişmemeli"}, {"islem", "yayinla"}}},
        {"/users/action", {{"islem", "pasif"}, {"kullanici", "BAYI3"}}},
        {"/users/action", {{"islem", "sifre"}, {"kullanici", "BAYI3"}}},
        {"/announcements/delete", {{"id", "1"}}},
        {"/banners/clear", {{"yer", "1"}}},
    };
    for (const Case& c : cases) {
        // An empty token sends no csrf field (see Post), 64 zeros have a token's shape but not its
        // value, and "abc" has neither.
        for (const std::string& token : {std::string(), std::string(64, '0'), std::string("abc")}) {
            Answer answer = ayse.Post(c.path, c.fields, token);
            EXPECT_EQ(answer.status, 403) << c.path << " with token \"" << token << "\"";
        }
    }
    // Nothing changed: the dealer still logs in with his password, the notice and the screens
    // are as they were, and the staff log holds no change.
    EXPECT_EQ(dealer->KayanYaziGetir(), notice);
    ServerProxy again = server_->LoginProxy("DEMO-BAYI3");
    EXPECT_EQ(again.login->AKTIF(), 1);
    EXPECT_EQ(ayse.Get("/announcements/picture?id=1").status, 200);
    EXPECT_EQ(ayse.Get("/banners/picture?slot=1").status, 200);
    EXPECT_EQ(ayse.Get("/staff-log").body.find("pasif"), std::string::npos);
}

TEST_F(OfficeTest, ARoleOpensOnlyItsOwnPages) {
    struct Case {
        std::string staff, method, path;
        int status;
    };
    const std::vector<Case> cases = {
        {"pelin", "GET", "/computers", 403},     {"pelin", "GET", "/users", 403},
        {"pelin", "GET", "/staff-log", 403},     {"pelin", "POST", "/users/action", 403},
        {"pelin", "GET", "/notices", 200},       {"pelin", "GET", "/announcements", 200},
        {"selim", "GET", "/notices", 403},       {"selim", "POST", "/notices", 403},
        {"selim", "GET", "/announcements", 403}, {"selim", "POST", "/banners/save", 403},
        {"selim", "POST", "/users/action", 403}, {"selim", "GET", "/computers", 403},
        {"selim", "GET", "/users", 200},         {"ayse", "GET", "/staff-log", 200},
        {"ayse", "GET", "/computers", 200},      {"ayse", "GET", "/notices", 200},
    };
    std::map<std::string, StaffBrowser> browsers;
    for (const char* name : {"ayse", "pelin"}) {
        browsers.emplace(name, As(name));
    }
    // selim may be locked by the login test; give him a fresh member of the same role.
    RunServerAdmin({"--db", server_->Database(), "add-staff", "sevgi", "satış", kStaffPassword});
    browsers.emplace("selim", As("sevgi"));
    for (const Case& c : cases) {
        const StaffBrowser& b = browsers.at(c.staff);
        Answer answer =
            c.method == "GET" ? b.Get(c.path) : b.Post(c.path, {{"islem", "pasif"}, {"kullanici", "BAYI4"}});
        EXPECT_EQ(answer.status, c.status) << c.staff << " " << c.method << " " << c.path;
    }
    // Sales read the users but get no buttons to change them.
    Answer users = browsers.at("selim").Get("/users?id=5");
    // Sales may read a user's page, but the page holds no form posting to the action address.
    EXPECT_EQ(users.body.find("/users/action"), std::string::npos);
}

TEST_F(OfficeTest, HostileTextIsShownEscapedEverywhere) {
    StaffBrowser ayse = As("ayse");
    // A user name, a request of the web form, an announcement title.
    ASSERT_EQ(
        RunServerAdmin({"--db", server_->Database(), "add-user", kHostile, "1234", "3", "120.01.003"}).status,
        0);
    std::string request = FormEncode({{"firmaadi", kHostile},
                                      {"adres1", "a"},
                                      {"ilce", "b"},
                                      {"sehir", "c"},
                                      {"telefon", "1"},
                                      {"yetkili", kHostile},
                                      {"kullaniciadi", kHostile},
                                      {"sifre", "x"},
                                      {"mail", "a@b.c"}});
    ASSERT_EQ(SendHttp(server_->WebPort(), "POST", "/formmailgonder.aspx?id=PC%3Cscript%3E", "",
                       "application/x-www-form-urlencoded", request)
                  .status,
              200);
    Answer saved = ayse.Upload(
        "/announcements/save",
        {{"tur", "announcement"}, {"baslik", kHostile}, {"hedef", kHostile}, {"sira", "9"}, {"aktif", "1"}},
        {{"resim", "a.jpg", *jpeg_}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    // The notice text mixes tags the notice line allows with a javascript link and an image with
    // an onerror handler, which must not survive as markup.
    Answer preview = ayse.Post(
        "/notices", {{"metin", std::string("<b>kalın</b> ") + kHostile +
                                   "<a href=\"javascript:alert(1)\">x</a><img src=x onerror=alert(1)>"},
                     {"islem", "onizle"}});
    // The query carries a script element and an italic tag, percent-encoded.
    Answer live =
        ayse.Get("/notices/preview?metin=%3Cscript%3Ealert(1)%3C%2Fscript%3E%3Ci%3E%C3%A7%3C%2Fi%3E");
    struct Case {
        std::string where;
        std::string body;
    };
    const std::vector<Case> pages = {
        {"users", ayse.Get("/users?ara=script").body},
        {"computers", ayse.Get("/computers").body},
        {"announcements", ayse.Get("/announcements").body},
        {"notice preview", preview.body},
        {"live preview", live.body},
        {"staff log", ayse.Get("/staff-log").body},
    };
    for (const Case& page : pages) {
        EXPECT_EQ(page.body.find("<script>alert"), std::string::npos) << page.where;
        // Shown as text they may stand there; inside a tag never.
        EXPECT_EQ(page.body.find("href=\"javascript"), std::string::npos) << page.where;
        EXPECT_EQ(page.body.find("<img src=x"), std::string::npos) << page.where;
        // The escaped form must appear, so each page is shown to have received the text rather
        // than dropped it.
        EXPECT_NE(page.body.find("&lt;script&gt;alert"), std::string::npos) << page.where;
    }
    // Only these four pages showed kHostile itself: the live preview never received it, and the
    // staff log is not held to it.
    for (const Case& page : {pages[0], pages[1], pages[2], pages[3]}) {
        EXPECT_NE(page.body.find("Çığ Şöyle&quot;"), std::string::npos) << page.where;
    }
    // The notice line keeps its allowed tags.
    EXPECT_NE(preview.body.find("<b>kalın</b>"), std::string::npos);
    EXPECT_NE(live.body.find("<i>ç</i>"), std::string::npos);
}

TEST_F(OfficeTest, UploadsThatAreNoPictureOfTheRightKindAreRefused) {
    StaffBrowser pelin = As("pelin");
    std::string before = pelin.Get("/announcements").body;
    // Built with explicit lengths because the bytes include NUL, which would otherwise end the
    // literal.
    std::string gif = std::string("GIF89a\x10\x00\x10\x00", 10) + std::string(40, '\0');
    std::string png =
        std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x20\0\0\0\x20", 24) + std::string(20, '\0');
    struct Case {
        std::string what, path;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text named .jpg",
         "/announcements/save",
         {{"tur", "announcement"}, {"baslik", "t"}},
         "not a picture at all"},
        {"GIF as an announcement", "/announcements/save", {{"tur", "announcement"}, {"baslik", "t"}}, gif},
        {"PNG as an advertisement", "/announcements/save", {{"tur", "ad"}, {"baslik", "t"}}, png},
        {"JPEG cut short",
         "/announcements/save",
         {{"tur", "announcement"}, {"baslik", "t"}},
         jpeg_->substr(0, 3)},
        {"JPEG as the header banner", "/banners/save", {{"yer", "1"}}, *jpeg_},
        {"script as the bottom banner", "/banners/save", {{"yer", "3"}}, "<script>alert(1)</script>"},
        {"GIF too high for the top strip",
         "/banners/save",
         {{"yer", "2"}},
         std::string("GIF89a\x10\x00\xC8\x00", 10) + std::string(40, '\0')},
    };
    // Each case must give 422 and a page with the error element, not a silent redirect.
    for (const Case& c : cases) {
        Answer answer = pelin.Upload(c.path, c.fields, {{"resim", "resim.jpg", c.bytes}});
        EXPECT_EQ(answer.status, 422) << c.what;
        EXPECT_NE(answer.body.find("class=\"hata\""), std::string::npos) << c.what;
    }
    // No refused announcement titled "t" was stored.
    EXPECT_EQ(pelin.Get("/announcements").body.find("<td>t</td>"), std::string::npos);
    // Slot 1 still starts with "GIF", so the refused JPEG did not replace the seeded banner.
    EXPECT_EQ(pelin.Get("/banners/picture?slot=1").body.substr(0, 3), "GIF");
}

TEST_F(OfficeTest, AnnouncementsAreServedOnlyOnTheirDays) {
    StaffBrowser pelin = As("pelin");
    struct Case {
        std::string title, from, until;
        bool served;
    };
    // An empty date leaves that side open. The expected results hold for a run made after 2020 and
    // before 2099.
    const std::vector<Case> cases = {
        {"open", "", "", true},
        {"until 2099", "", "2099-12-31", true},
        {"from 2020 to 2099", "2020-01-01", "2099-12-31", true},
        {"ended", "2020-01-01", "2020-12-31", false},
        {"not yet", "2099-01-01", "", false},
    };
    for (const Case& c : cases) {
        Answer saved = pelin.Upload("/announcements/save",
                                    {{"tur", "announcement"},
                                     {"baslik", c.title},
                                     {"baslangic", c.from},
                                     {"bitis", c.until},
                                     {"aktif", "1"}},
                                    {{"resim", "a.jpg", *jpeg_}});
        ASSERT_EQ(saved.status, 200) << c.title;
    }
    ServerProxy dealer = server_->LoginProxy("DEMO-BAYI3");
    std::vector<std::string> served;
    // The titles a dealer is served, read through the dealer API rather than the office pages.
    for (const auto& screen : dealer->AcilisEkranlarVer2()->Ekranlar()) {
        served.push_back(screen->Baslik());
    }
    for (const Case& c : cases) {
        EXPECT_EQ(std::find(served.begin(), served.end(), c.title) != served.end(), c.served) << c.title;
    }
    // A last day before the first is refused.
    Answer wrong =
        pelin.Upload("/announcements/save",
                     {{"tur", "ad"}, {"baslik", "x"}, {"baslangic", "2026-02-01"}, {"bitis", "2026-01-01"}},
                     {{"resim", "a.jpg", *jpeg_}});
    // An end date before the start date is refused with 422, even with a valid picture.
    EXPECT_EQ(wrong.status, 422);
}

TEST_F(OfficeTest, AStaffSessionOpensNothingOnTheApi) {
    StaffBrowser ayse = As("ayse");
    for (const std::string& header :
         {"Cookie: zubra_ofis=" + ayse.Cookie(), "Authorization: " + BearerAuthorization(ayse.Cookie())}) {
        for (const char* method : {"KayanYaziGetir", "AcilisEkranlarVer2"}) {
            Answer answer =
                Exchange(server_->Port(), "POST", std::string("/datasnap/rest/TServerMethods1/") + method,
                         {header, "Content-Type: application/json"}, R"({"_parameters":[]})");
            // The first 6 characters, "Cookie" or "Author", tell which of the two headers failed.
            EXPECT_EQ(answer.status, 401) << method << " with " << header.substr(0, 6);
        }
    }
}

TEST_F(OfficeTest, LoggingOutEndsTheSession) {
    StaffBrowser ayse = As("ayse");
    // Post adds the session's token, so the logout is a valid form post.
    Answer out = ayse.Post("/logout", {});
    EXPECT_EQ(out.status, 303);
    // The old cookie now leads back to the login redirect, like having no session at all.
    EXPECT_EQ(ayse.Get("/").status, 303);
}

// The staff, their sessions and their record live in the database: on PostgreSQL too, a staff
// member logs in, publishes, and the change is recorded and served to the dealers.
TEST(OfficeOnPostgresTest, StaffLogInPublishAndAreRecorded) {
    // Skipped, not failed, where no PostgreSQL test cluster is available.
    if (!PgDatabase::Available()) {
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    PgDatabase database;
    ServerProcess::Options options;
    options.seed = "demo";
    options.database = database.Url();
    ServerProcess server(options);
    server.Start();
    ASSERT_EQ(
        RunServerAdmin({"--db", database.Url(), "add-staff", "pelin", "pazarlama", kStaffPassword}).status,
        0);
    StaffBrowser pelin(server.OfficePort());
    ASSERT_EQ(pelin.LogIn("pelin", kStaffPassword), 303);
    Answer published = pelin.Post("/notices", {{"metin", "<b>Şubat</b> fiyatları"}, {"islem", "yayinla"}});
    EXPECT_EQ(published.status, 200);
    // The dealer gets exactly the published text, bold tag included.
    EXPECT_EQ(server.LoginProxy("DEMO-BAYI3")->KayanYaziGetir(), "<b>Şubat</b> fiyatları");
    // Restarted, the session is still known: nothing of it was kept in memory.
    server.Stop();
    server.Start();
    // The cookie from before the restart still opens a marketing page, so the session was read
    // back from the database.
    EXPECT_EQ(
        Exchange(server.OfficePort(), "GET", "/notices", {"Cookie: zubra_ofis=" + pelin.Cookie()}).status,
        200);
}

} // namespace
