/*
 * Serves the back office. Office::Handle first serves the stylesheet and the script, then the
 * login and logout pages, and then requires a live staff session cookie. After that it finds the
 * route in kRoutes by path and method, checks the staff member's role bits, parses the query and,
 * for POST, the urlencoded or multipart body, and checks the form token before any page handler
 * runs. Login uses a token of its own, kept both in a cookie and in the form; a successful login
 * sets the session cookie and clears that one. Handlers get a PageContext and build output with
 * OfficePage, FormStart, ButtonForm and InputField, which put the session's form token into every
 * form they open.
 */
#include "server/office/office.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "server/office/officepage.h"
#include "server/services/staff.h"
#include "server/store/passwords.h"
#include "server/store/store.h"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>

#include <cctype>
#include <ctime>

namespace http = boost::beast::http;

namespace {

// Name of the cookie that carries the session token returned by StaffLogin; StaffSessionOf
// resolves it on every request past the login and logout pages.
constexpr const char* kSessionCookie = "zubra_ofis";
// Before a session: the login form's token, also kept in a cookie of its own.
constexpr const char* kLoginCookie = "zubra_ofis_giris";

// One bit per role, so a route's roles field can allow any set of roles by OR. kEveryone is all
// three bits, 1 | 2 | 4 = 7.
enum RoleBit : unsigned { kManager = 1, kMarketing = 2, kSales = 4, kEveryone = 7 };

// Any role string other than the three known ones maps to 0. Such a user matches no route, not
// even the kEveryone ones, and sees no menu entries.
unsigned RoleBitOf(const std::string& role) {
    if (role == kRoleManager) {
        return kManager;
    }
    if (role == kRoleMarketing) {
        return kMarketing;
    }
    if (role == kRoleSales) {
        return kSales;
    }
    return 0;
}

using PageHandler = HttpResponse (*)(PageContext&);

// Every page and form of the back office with the roles that may use it: the one place where
// roles are checked, before any page runs.
struct Route {
    // Compared with the request method after HEAD has been mapped to GET, so GET routes also
    // answer HEAD.
    http::verb method;
    // Matched exactly against the target's path: no prefixes, no trailing-slash forms.
    const char* path;
    // OR of RoleBit values; a staff member passes when their single role bit is among them.
    unsigned roles;
    PageHandler handler;
    const char* menu; // the menu's caption for a page of its own, or null
};
// The order of the table is the order of the menu. A path may appear once per method, as
// "/notices" does for GET and POST, and Handle needs that to tell 405 from 404.
const Route kRoutes[] = {
    {http::verb::get, "/", kEveryone, DashboardPage, "Özet"},
    {http::verb::get, "/computers", kManager, ComputersPage, "Bilgisayarlar"},
    {http::verb::post, "/computers/approve", kManager, ComputersApprove, nullptr},
    {http::verb::post, "/computers/refuse", kManager, ComputersRefuse, nullptr},
    {http::verb::get, "/users", kManager | kSales, UsersPage, "Kullanıcılar"},
    {http::verb::post, "/users/action", kManager, UsersAction, nullptr},
    {http::verb::post, "/users/password-request", kManager, PasswordRequestAction, nullptr},
    {http::verb::get, "/notices", kManager | kMarketing, NoticesPage, "Kayan Yazı"},
    {http::verb::get, "/notices/preview", kManager | kMarketing, NoticesPreview, nullptr},
    {http::verb::post, "/notices", kManager | kMarketing, NoticesPost, nullptr},
    {http::verb::get, "/announcements", kManager | kMarketing, AnnouncementsPage, "Duyurular"},
    {http::verb::post, "/announcements/save", kManager | kMarketing, AnnouncementSave, nullptr},
    {http::verb::post, "/announcements/delete", kManager | kMarketing, AnnouncementDelete, nullptr},
    {http::verb::get, "/announcements/picture", kManager | kMarketing, AnnouncementPicture, nullptr},
    {http::verb::post, "/banners/save", kManager | kMarketing, BannerSave, nullptr},
    {http::verb::post, "/banners/clear", kManager | kMarketing, BannerClear, nullptr},
    {http::verb::get, "/banners/picture", kManager | kMarketing, BannerPicture, nullptr},
    {http::verb::get, "/exchange", kManager, ExchangePage, "ERP Aktarımı"},
    {http::verb::post, "/exchange/import", kManager, ExchangeImport, nullptr},
    {http::verb::post, "/exchange/keys", kManager, ExchangeKeys, nullptr},
    {http::verb::get, "/outbox", kManager, OutboxPage, "Giden Kutusu"},
    {http::verb::post, "/outbox/resend", kManager, OutboxResend, nullptr},
    {http::verb::get, "/orders", kManager | kSales, OrdersPage, "Siparişler"},
    {http::verb::get, "/audit", kManager | kSales, AuditPage, "Denetim"},
    {http::verb::get, "/versions", kManager, VersionsPage, "Sürümler"},
    {http::verb::post, "/versions/version", kManager, VersionSet, nullptr},
    {http::verb::post, "/versions/setup", kManager, SetupUpload, nullptr},
    {http::verb::get, "/staff-log", kManager, StaffLogPage, "Kayıtlar"},
};

// Served at /office.css rather than inlined, because the Content-Security-Policy set in Secured
// allows styles only from 'self'.
const char* const kStyle =
    R"(body{font-family:'DejaVu Sans',Verdana,sans-serif;background:#f3f4f6;color:#1f2937;margin:0;font-size:14px}
header{background:#1e3a8a;color:#fff;padding:8px 16px;display:flex;flex-wrap:wrap;align-items:center;gap:8px}
header .ad{font-weight:bold;margin-right:8px;font-size:15px}
header nav{display:flex;flex-wrap:wrap;gap:2px;flex:1}
header nav a{color:#fff;text-decoration:none;padding:4px 7px;border-radius:4px;font-size:13px}
header nav a.secili,header nav a:hover{background:#3b5bb5}
header .kim{font-size:12px}
header form{display:inline;margin:0}
header button{background:#fff;color:#1e3a8a;margin:0;padding:3px 10px}
main{max-width:1300px;margin:16px auto;background:#fff;padding:16px 24px;border-radius:6px;box-shadow:0 1px 3px rgba(0,0,0,.15)}
h1{font-size:20px;color:#1e3a8a;margin-top:0}h2{font-size:16px;border-bottom:1px solid #d1d5db;padding-bottom:4px;margin-top:24px}
table{border-collapse:collapse;width:100%;margin:8px 0}th,td{padding:5px 6px;border-bottom:1px solid #e5e7eb;text-align:left;vertical-align:top}
th{background:#f9fafb;font-size:13px}td.sayi{text-align:right}
table.alanlar{width:auto}table.alanlar td{padding:2px 10px 2px 0;border:0}table.alanlar td:first-child{color:#6b7280}
label{display:inline-block;margin:4px 12px 4px 0;font-size:13px}
input,select,textarea{padding:5px;font-size:14px;border:1px solid #9ca3af;border-radius:4px;font-family:inherit}
textarea{width:100%;box-sizing:border-box}
button{padding:6px 14px;font-size:14px;background:#1e3a8a;color:#fff;border:0;border-radius:4px;cursor:pointer;margin:2px 0}
button.ikincil{background:#6b7280}button.tehlike{background:#b91c1c}
form.satir{display:inline}
.hata{background:#fee2e2;color:#991b1b;padding:8px;border-radius:4px}
.bilgi{background:#dcfce7;color:#166534;padding:8px;border-radius:4px}
.kutu{border:1px solid #d1d5db;border-radius:6px;padding:8px 12px;margin:8px 0;background:#fafafa}
.onizleme{border:1px dashed #9ca3af;padding:10px;font-family:Arial,sans-serif;font-size:24px;background:#fff;overflow:hidden;white-space:nowrap}
.kartlar{display:flex;flex-wrap:wrap;gap:12px}.kart{flex:1;min-width:180px;border:1px solid #d1d5db;border-radius:6px;padding:10px}
.kart b{display:block;font-size:22px;color:#1e3a8a}
.sifre{font-family:monospace;font-size:20px;background:#fef9c3;padding:6px 10px;border-radius:4px}
.giris{max-width:380px}.giris label{display:block}.giris input{width:100%;box-sizing:border-box}
img.resim{max-width:300px;max-height:200px;border:1px solid #d1d5db}
)";

// The one script of the back office: the live preview of the notice line (the pages work without
// it; the preview button does the same).
const char* const kScript = R"(document.addEventListener('DOMContentLoaded', function () {
  var field = document.getElementById('kayanyazi');
  var preview = document.getElementById('onizleme');
  if (!field || !preview) { return; }
  var timer = null;
  field.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(function () {
      fetch('/notices/preview?metin=' + encodeURIComponent(field.value), {credentials: 'same-origin'})
        .then(function (r) { return r.ok ? r.text() : null; })
        .then(function (html) { if (html !== null) { preview.innerHTML = html; } });
    }, 250);
  });
});
)";

// Adds the headers every back-office response shares: no caching, no framing, no MIME sniffing,
// and a policy that allows only same-origin styles, images, scripts, fetches and form targets.
// prepare_payload sets Content-Length here, so the body must be complete before this call.
HttpResponse Secured(HttpResponse response) {
    response.set(http::field::server, "zubra-server");
    response.set(http::field::cache_control, "no-store");
    response.set(http::field::pragma, "no-cache");
    response.set("X-Frame-Options", "DENY");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "same-origin");
    response.set(
        "Content-Security-Policy",
        "default-src 'none'; style-src 'self'; img-src 'self'; script-src 'self'; connect-src 'self'; "
        "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    response.prepare_payload();
    return response;
}

// Wraps a body fragment in a full document. The title goes through Text, so it is escaped. The
// stylesheet and script are linked as same-origin files to fit the policy.
HttpResponse HtmlResponse(HttpStatus status, const std::string& title, const std::string& body) {
    Html page;
    page.Raw("<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>")
        .Text(title)
        .Raw(" - Zubra Group B2B Yönetim</title><link rel=\"stylesheet\" href=\"/office.css\">"
             "<script src=\"/office.js\" defer></script></head><body>");
    HttpResponse response{status, 11};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.body() = page.Take() + body + "</body></html>\n";
    return Secured(std::move(response));
}

// Page without the menu and the logout button, for answers given before a session exists (login
// form, refused login post, wrong method on /login, a refused logout post). A Done notice gets
// class "bilgi" and a Problem gets "hata".
HttpResponse BarePage(HttpStatus status, const std::string& title, const Notice& notice,
                      const Html& content) {
    Html body;
    body.Raw("<header><span class=\"ad\">Zubra Group B2B Yönetim</span></header><main>").Element("h1", title);
    if (notice.kind != Notice::Kind::None) {
        body.Element("p", notice.text, {{"class", notice.kind == Notice::Kind::Done ? "bilgi" : "hata"}});
    }
    return HtmlResponse(status, title, body.Take() + content.Str() + "</main>");
}

// 303 makes the browser follow with a GET. It is used after a login, after a logout and whenever
// no live session is found.
HttpResponse SeeOther(const std::string& location) {
    HttpResponse response{HttpStatus::see_other, 11};
    response.set(http::field::location, location);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    return Secured(std::move(response));
}

// The value of a cookie of the request, "" when it has none.
std::string CookieValue(const HttpRequest& request, std::string_view name) {
    // A request may hold several Cookie headers, so all of them are walked. Each is split on ';'
    // and leading spaces are stripped. The first pair whose name matches exactly wins, and its
    // value is returned undecoded; a pair without '=' is skipped.
    for (auto it = request.find(http::field::cookie);
         it != request.end() && it->name() == http::field::cookie; ++it) {
        std::string_view header = it->value();
        std::size_t pos = 0;
        while (pos < header.size()) {
            std::size_t end = header.find(';', pos);
            std::string_view pair =
                header.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
            while (!pair.empty() && pair.front() == ' ') {
                pair.remove_prefix(1);
            }
            std::size_t eq = pair.find('=');
            if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
                return std::string(pair.substr(eq + 1));
            }
            if (end == std::string_view::npos) {
                break;
            }
            pos = end + 1;
        }
    }
    return {};
}

// Two tokens compared in a time that does not depend on where they differ.
bool SameToken(const std::string& a, const std::string& b) {
    // Unequal lengths return at once; only equal-length tokens are compared byte by byte. An empty
    // token never matches, so a missing cookie or field cannot pass against an empty stored token.
    if (a.size() != b.size() || a.empty()) {
        return false;
    }
    unsigned char diff = 0;
    // Every byte is visited and the differences are ORed together, with no early exit.
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// Holds the store and the options. Handle and all of its helpers are const, so one instance can be
// shared by every request.
class Office {
public:
    Office(std::shared_ptr<Store> store, OfficeOptions options)
        : store_(std::move(store)), options_(std::move(options)) {}

    HttpResponse Handle(const HttpRequest& request) const;

private:
    HttpResponse Login(const HttpRequest& request) const;
    HttpResponse LoginForm(HttpStatus status, const Notice& notice, const std::string& token,
                           bool setCookie) const;
    HttpResponse Logout(const HttpRequest& request) const;
    std::string Cookie(const char* name, const std::string& value, bool clear = false) const;
    // Seconds since the epoch, taken from options_.clock when one is set, otherwise from the
    // system clock.
    std::int64_t EpochNow() const {
        auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }

    std::shared_ptr<Store> store_;
    OfficeOptions options_;
};

// Every cookie is HttpOnly, SameSite=Strict and scoped to "/". With clear set, Max-Age=0 tells the
// browser to delete it. Secure is added only when options_.secureCookie is on.
std::string Office::Cookie(const char* name, const std::string& value, bool clear) const {
    std::string cookie = std::string(name) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
    if (clear) {
        cookie += "; Max-Age=0";
    }
    if (options_.secureCookie) {
        cookie += "; Secure";
    }
    return cookie;
}

// The token goes both into the hidden csrf field and, when setCookie is true, into the login
// cookie. Refused posts pass false so the cookie already held is left alone.
HttpResponse Office::LoginForm(HttpStatus status, const Notice& notice, const std::string& token,
                               bool setCookie) const {
    Html form;
    form.Open("form", {{"method", "post"}, {"action", "/login"}, {"class", "giris"}})
        .Void("input", {{"type", "hidden"}, {"name", "csrf"}, {"value", token}})
        .Raw("<label for=\"ad\">Personel adı</label>")
        .Void("input", {{"id", "ad"},
                        {"name", "ad"},
                        {"autocomplete", "username"},
                        {"required", kFlag},
                        {"autofocus", kFlag}})
        .Raw("<label for=\"sifre\">Şifre</label>")
        .Void("input", {{"id", "sifre"},
                        {"name", "sifre"},
                        {"type", "password"},
                        {"autocomplete", "current-password"},
                        {"required", kFlag}})
        .Raw("<p><button type=\"submit\">Giriş</button></p></form>");
    HttpResponse response = BarePage(status, "Personel Girişi", notice, form);
    if (setCookie) {
        response.set(http::field::set_cookie, Cookie(kLoginCookie, token));
    }
    return response;
}

HttpResponse Office::Login(const HttpRequest& request) const {
    std::string token = CookieValue(request, kLoginCookie);
    // Only a 64-character lowercase hexadecimal value counts as a token; anything else, including
    // a missing cookie, is treated as fresh.
    bool fresh = token.size() != 64 || token.find_first_not_of("0123456789abcdef") != std::string::npos;
    // GET and HEAD show the form; they make and set a new token only when the cookie's token is
    // not usable.
    if (request.method() == http::verb::get || request.method() == http::verb::head) {
        if (fresh) {
            token = RandomHex(32);
        }
        return LoginForm(HttpStatus::ok, {}, token, fresh);
    }
    if (request.method() != http::verb::post) {
        return BarePage(HttpStatus::method_not_allowed, "Geçersiz İstek",
                        Notice::Problem("Bu adres bu yöntemle kullanılamaz."), Html());
    }
    // A POST is refused with 403 when there was no usable cookie token, the urlencoded body does
    // not parse, or the form's csrf value differs from the cookie's.
    std::optional<FormFields> form = ParseQuery(request.body(), true);
    if (fresh || !form || !SameToken(FieldValue(*form, "csrf").value_or(""), token)) {
        return BarePage(
            HttpStatus::forbidden, "Geçersiz Form",
            Notice::Problem("Form süresi dolmuş ya da geçersiz. Lütfen giriş sayfasını yeniden açınız."),
            Html().Raw("<p><a href=\"/login\">Giriş sayfası</a></p>"));
    }
    // The name is trimmed but the password is not, so blanks at either end of a password count.
    std::string name = Trim(FieldValue(*form, "ad").value_or(""));
    std::string password = FieldValue(*form, "sifre").value_or("");
    // The peer address and the current time go to StaffLogin, which decides between Locked,
    // Refused and success; Locked carries the wait in lockedFor seconds.
    StaffLoginResult result = StaffLogin(*store_, name, password, PeerAddress(request), EpochNow());
    if (result.outcome == StaffLoginResult::Outcome::Locked) {
        return LoginForm(HttpStatus::too_many_requests,
                         Notice::Problem("Çok fazla hatalı deneme. Lütfen " +
                                         std::to_string(result.lockedFor) + " saniye sonra tekrar deneyin."),
                         token, false);
    }
    if (result.outcome == StaffLoginResult::Outcome::Refused) {
        // The same message for a wrong name and a wrong password; answered with 401.
        return LoginForm(HttpStatus::unauthorized, Notice::Problem("Personel adı ya da şifre hatalı."), token,
                         false);
    }
    // insert is used rather than set so that both Set-Cookie headers are sent; set would replace
    // the first one with the second.
    HttpResponse response = SeeOther("/");
    response.insert(http::field::set_cookie, Cookie(kSessionCookie, result.token));
    response.insert(http::field::set_cookie, Cookie(kLoginCookie, "", true));
    return response;
}

// Reached only by POST. Without a live session it simply redirects to the login page. With one,
// the form must carry that session's form token before the session is ended in the store and the
// cookie deleted.
HttpResponse Office::Logout(const HttpRequest& request) const {
    std::string token = CookieValue(request, kSessionCookie);
    // The idle limit is kept in minutes; multiplying by 60 gives the seconds StaffSessionOf
    // compares against.
    auto session = StaffSessionOf(*store_, token, EpochNow(), options_.idle.count() * 60);
    std::optional<FormFields> form = ParseQuery(request.body(), true);
    if (!session) {
        return SeeOther("/login");
    }
    if (!form || !SameToken(FieldValue(*form, "csrf").value_or(""), session->formToken)) {
        return BarePage(HttpStatus::forbidden, "Geçersiz Form", Notice::Problem("Form geçersiz."), Html());
    }
    EndStaffSession(*store_, token);
    HttpResponse response = SeeOther("/login");
    response.set(http::field::set_cookie, Cookie(kSessionCookie, "", true));
    return response;
}

HttpResponse Office::Handle(const HttpRequest& request) const {
    // Path only; the query is parsed later and only for routed pages.
    std::string path(TargetPath(request.target()));
    bool read = request.method() == http::verb::get || request.method() == http::verb::head;
    // The stylesheet and the script are served without a session and only for GET or HEAD; other
    // methods on these paths go on to the session check.
    if (path == "/office.css" && read) {
        HttpResponse response{HttpStatus::ok, 11};
        response.set(http::field::content_type, "text/css; charset=utf-8");
        response.body() = kStyle;
        return Secured(std::move(response));
    }
    if (path == "/office.js" && read) {
        HttpResponse response{HttpStatus::ok, 11};
        response.set(http::field::content_type, "text/javascript; charset=utf-8");
        response.body() = kScript;
        return Secured(std::move(response));
    }
    // Any method reaches Login, which answers 405 itself for methods other than GET, HEAD and
    // POST.
    if (path == "/login") {
        return Login(request);
    }
    if (path == "/logout" && request.method() == http::verb::post) {
        return Logout(request);
    }
    // The session is checked before route lookup. A request without a live session is therefore
    // redirected to the login page even for an unknown path, instead of getting 404.
    auto session =
        StaffSessionOf(*store_, CookieValue(request, kSessionCookie), EpochNow(), options_.idle.count() * 60);
    if (!session) {
        return SeeOther("/login");
    }
    // HEAD is looked up as GET, so each GET page also answers HEAD.
    http::verb method = request.method() == http::verb::head ? http::verb::get : request.method();
    const Route* route = nullptr;
    bool pathKnown = false;
    // The whole table is scanned: pathKnown records that the path exists under some method, which
    // turns a method mismatch into 405 instead of 404.
    for (const Route& r : kRoutes) {
        if (path == r.path) {
            pathKnown = true;
            if (r.method == method) {
                route = &r;
            }
        }
    }
    // query, form and files start empty and are filled only after the route and the role are
    // accepted.
    PageContext ctx{request, *store_, options_, *session, {}, {}, {}};
    if (!route) {
        return OfficePage(ctx, pathKnown ? HttpStatus::method_not_allowed : HttpStatus::not_found,
                          pathKnown ? "Geçersiz İstek" : "Sayfa Bulunamadı",
                          Notice::Problem(pathKnown ? "Bu adres bu yöntemle kullanılamaz."
                                                    : "Aradığınız sayfa bulunamadı."),
                          Html());
    }
    // Roles are checked before the query or the body is parsed, so a refused user's form is never
    // read.
    if ((route->roles & RoleBitOf(session->staff.role)) == 0) {
        return OfficePage(ctx, HttpStatus::forbidden, "Yetkiniz Yok",
                          Notice::Problem("Bu sayfa rolünüze (" + session->staff.role + ") açık değil."),
                          Html());
    }
    // The query string is parsed for every method, POST included; an unreadable one gives 400.
    std::optional<FormFields> query = ParseQuery(TargetQuery(request.target()), true);
    if (!query) {
        return OfficePage(ctx, HttpStatus::bad_request, "Geçersiz İstek", Notice::Problem("Adres okunamadı."),
                          Html());
    }
    ctx.query = std::move(*query);
    if (method == http::verb::post) {
        std::string type(request[http::field::content_type]);
        // Multipart is detected by the content type's prefix. Parts without a file name become
        // ordinary fields, so the csrf field of a multipart form lands in ctx.form like any other;
        // parts with a file name go to ctx.files.
        bool multipart = type.rfind("multipart/form-data", 0) == 0;
        if (multipart) {
            auto parts = ParseMultipart(type, request.body());
            if (!parts) {
                return OfficePage(ctx, HttpStatus::bad_request, "Geçersiz İstek",
                                  Notice::Problem("Form verisi okunamadı."), Html());
            }
            for (UploadPart& part : *parts) {
                if (part.fileName.empty()) {
                    ctx.form.emplace_back(part.name, part.data);
                } else {
                    ctx.files.push_back(std::move(part));
                }
            }
        } else {
            // An urlencoded body over kOfficeFormLimit is refused with the same 400 as an
            // unparsable one.
            std::optional<FormFields> form =
                request.body().size() <= kOfficeFormLimit ? ParseQuery(request.body(), true) : std::nullopt;
            if (!form) {
                return OfficePage(ctx, HttpStatus::bad_request, "Geçersiz İstek",
                                  Notice::Problem("Form verisi okunamadı."), Html());
            }
            ctx.form = std::move(*form);
        }
        // Every POST, multipart or not, must carry the session's form token, and this check comes
        // before the handler, so no handler runs on an unchecked post.
        if (!SameToken(FieldValue(ctx.form, "csrf").value_or(""), session->formToken)) {
            return OfficePage(
                ctx, HttpStatus::forbidden, "Geçersiz Form",
                Notice::Problem("Form süresi dolmuş ya da geçersiz; hiçbir şey değiştirilmedi. Lütfen "
                                "sayfayı yeniden açıp tekrar deneyiniz."),
                Html());
        }
    }
    // GET routes run without any token check.
    return route->handler(ctx);
}

} // namespace

// Local date and time text, from options.clock when one is set.
std::string PageContext::Now() const {
    return LocalDateTimeText(options.clock ? options.clock() : std::chrono::system_clock::now());
}

std::string PageContext::Today() const {
    // The first ten characters of Now, the day part.
    return Now().substr(0, 10);
}

// Trimmed value of a posted field; "" when the field is missing.
std::string PageContext::Field(std::string_view name) const {
    return Trim(FieldValue(form, name).value_or(""));
}

// Trimmed value of a query field; "" when the field is missing.
std::string PageContext::Query(std::string_view name) const {
    return Trim(FieldValue(query, name).value_or(""));
}

// Returns the first upload with that name whose data is not empty, so a file input left blank
// counts as no file; null otherwise.
const UploadPart* PageContext::File(std::string_view name) const {
    for (const UploadPart& part : files) {
        if (part.name == name && !part.data.empty()) {
            return &part;
        }
    }
    return nullptr;
}

// The menu lists each kRoutes entry that has a caption and that the staff member's role may open;
// the entry for the current path gets class "secili". The name and role are shown through Text, so
// they are escaped.
HttpResponse OfficePage(const PageContext& ctx, HttpStatus status, const std::string& title,
                        const Notice& notice, const Html& content) {
    std::string path(TargetPath(ctx.request.target()));
    Html body;
    body.Raw("<header><span class=\"ad\">Zubra Group B2B Yönetim</span><nav>");
    unsigned role = RoleBitOf(ctx.session.staff.role);
    for (const Route& r : kRoutes) {
        if (r.menu != nullptr && (r.roles & role) != 0) {
            body.Element("a", r.menu, {{"href", r.path}, {"class", path == r.path ? "secili" : ""}});
        }
    }
    body.Raw("</nav><span class=\"kim\">")
        .Text(ctx.session.staff.name + " (" + ctx.session.staff.role + ")")
        .Raw("</span>");
    // The logout button is a form of its own that carries the session's form token, because Logout
    // refuses a post without it.
    FormStart(body, ctx, "/logout");
    body.Raw("<button type=\"submit\">Çıkış</button></form></header><main>").Element("h1", title);
    if (notice.kind != Notice::Kind::None) {
        body.Element("p", notice.text, {{"class", notice.kind == Notice::Kind::Done ? "bilgi" : "hata"}});
    }
    return HtmlResponse(status, title, body.Take() + content.Str() + "</main>");
}

// Opens a POST form and adds the hidden csrf input with the session's form token; the caller
// writes the rest and closes the form. multipart is needed for file inputs.
void FormStart(Html& html, const PageContext& ctx, const char* action, bool multipart) {
    if (multipart) {
        html.Open("form", {{"method", "post"}, {"action", action}, {"enctype", "multipart/form-data"}});
    } else {
        html.Open("form", {{"method", "post"}, {"action", action}});
    }
    html.Void("input", {{"type", "hidden"}, {"name", "csrf"}, {"value", ctx.session.formToken}});
}

// A one-button inline form (class "satir") that posts the token and each given field as hidden
// inputs, then closes itself.
void ButtonForm(Html& html, const PageContext& ctx, const char* action,
                std::initializer_list<std::pair<const char*, std::string>> fields, const char* caption,
                const char* cssClass) {
    html.Open("form", {{"method", "post"}, {"action", action}, {"class", "satir"}})
        .Void("input", {{"type", "hidden"}, {"name", "csrf"}, {"value", ctx.session.formToken}});
    for (const auto& [name, value] : fields) {
        html.Void("input", {{"type", "hidden"}, {"name", name}, {"value", value}});
    }
    html.Element("button", caption, {{"type", "submit"}, {"class", cssClass}}).Close("form");
}

// The caption goes through Text and the input sits inside its label.
void InputField(Html& html, const char* name, const char* label, const std::string& value, const char* type) {
    html.Open("label")
        .Text(label)
        .Raw(" ")
        .Void("input", {{"name", name}, {"type", type}, {"value", value}})
        .Close("label");
}

// Only plain decimal digits are accepted: no sign, blank or empty text. At most 18 digits keeps
// stoll within long long, because 999999999999999999 is below its limit. Leading zeros are
// allowed, so "007" gives 7.
std::optional<long long> WholeNumberOf(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(text);
}

// Zero or negative seconds give "". When the text is longer than ten characters, the character
// right after the day part is replaced with a blank.
std::string EpochText(std::int64_t seconds) {
    if (seconds <= 0) {
        return "";
    }
    std::string text =
        LocalDateTimeText(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
    if (text.size() > 10) {
        text[10] = ' ';
    }
    return text;
}

// Percent-encodes everything but ASCII letters, digits and "-_.~". Each byte is encoded on its
// own: a space becomes %20, and a two-byte UTF-8 letter becomes two escapes. The high nibble (u >>
// 4) is written before the low one (u & 15).
std::string QueryValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // The u < 0x80 test keeps letters that the locale's isalnum accepts above ASCII on the
        // encoded path.
        if (std::isalnum(u) != 0 && u < 0x80) {
            out += c;
        } else if (c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += "0123456789ABCDEF"[u >> 4];
            out += "0123456789ABCDEF"[u & 15];
        }
    }
    return out;
}

// Amounts are formatted with ',' and '.' as the two separators passed to FormatAmount.
std::string AmountText(double amount) {
    return FormatAmount(amount, NumberSeparators{U',', U'.'});
}

// Every POST counts as a slow request, whatever its path.
bool IsSlowOfficeRequest(const HttpRequest& request) {
    return request.method() == http::verb::post;
}

// One const Office is built here and shared by copies of the lambda; every path under "/" reaches
// Handle.
void AddOfficeRoutes(Router& router, std::shared_ptr<Store> store, OfficeOptions options) {
    auto office = std::make_shared<const Office>(std::move(store), std::move(options));
    router.AddPrefix("/", [office](const HttpRequest& request) { return office->Handle(request); });
}
