/*
 * Answers the web host's pages: a stock picture by number, the account request form, a demo card
 * payment page and the setup program download. AddWebHostRoutes builds one WebPages that every
 * route shares. Each page checks the method, parses the query, validates it, reads or writes the
 * store, and builds its HTML through Page, which adds security headers; Finish sets the server
 * header and body length. Request form posts are limited per peer address, by the count of pending
 * outbox requests, and by how many password hashes run at once, and are then saved to the outbox.
 * Card payments are accepted only for addresses whose expiry and signature verify, and they are
 * recorded with status 'demo'.
 */
#include "server/web/webhost.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "server/services/feed.h"
#include "server/store/cardlinks.h"
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/store.h"
#include "server/web/webtext.h"

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

namespace http = boost::beast::http;

namespace {

// Counted by Utf8Length in characters, not bytes. A Turkish letter such as "ş" is one character
// but two bytes.
constexpr std::size_t kFieldLimit = 200;    // characters of one form field
// Compared with the amount after IkiHaneYuvarla, in TL.
constexpr double kLargestPayment = 1000000; // TL
// Used both for the file looked up in setupDir and for the route path and download name in
// AddWebHostRoutes.
constexpr const char* kSetupFileName = "ZubraGroupSetup.exe";
// The request form costs a password hash and an outbox entry per post: a few posts a minute from
// one address, a few hashes at once, and a bounded pile of requests nobody has handled yet.
constexpr std::size_t kRequestsPerAddress = 3;
// A sliding window. With three posts allowed, a fourth within 60 seconds is refused, and each
// accepted post stops counting 60 seconds after it was made.
constexpr std::chrono::seconds kRequestWindow{60};
// With two hashes running, a third concurrent post gets 503 with Retry-After 5.
constexpr int kHashesAtOnce = 2;
// Checked against outbox rows of kind 'istekformu' with status 'pending'.
constexpr std::int64_t kPendingRequests = 1000;
constexpr const char* kTooManyRequests =
    "Bu adresten çok fazla istek gönderildi. Lütfen bir dakika sonra tekrar deneyiniz.";
constexpr const char* kRequestsBusy = "Şu anda yeni istek alınamıyor. Lütfen daha sonra tekrar deneyiniz.";
constexpr const char* kUnsignedPayment =
    "Bu ödeme bağlantısı geçersiz ya da süresi dolmuş. Lütfen ödeme sayfasını programdan yeniden açınız.";

// Page's Content-Security-Policy allows no external stylesheets, only inline styles, so the whole
// style sheet is inlined into every page.
const char* const kStyle =
    "body{font-family:'DejaVu Sans',Verdana,sans-serif;background:#f3f4f6;color:#1f2937;margin:0}"
    "main{max-width:640px;margin:24px auto;background:#fff;padding:20px 28px;border-radius:6px;"
    "box-shadow:0 1px 3px rgba(0,0,0,.15)}"
    "h1{font-size:20px;color:#1e3a8a}h2{font-size:15px;border-bottom:1px solid #d1d5db;padding-bottom:4px}"
    "label{display:block;margin-top:8px;font-size:13px}input{width:100%;box-sizing:border-box;padding:6px;"
    "font-size:14px;border:1px solid #9ca3af;border-radius:4px}button{margin-top:16px;padding:8px 20px;"
    "font-size:14px;background:#1e3a8a;color:#fff;border:0;border-radius:4px}"
    ".hata{background:#fee2e2;color:#991b1b;padding:8px;border-radius:4px}"
    ".bilgi{background:#e0f2fe;color:#075985;padding:8px;border-radius:4px}"
    "table{border-collapse:collapse;width:100%}td{padding:4px;border-bottom:1px solid #e5e7eb}"
    "td:first-child{font-weight:bold;width:40%}";

// options.clock, when set, replaces the system clock, so stored times follow it.
std::string NowText(const WebHostOptions& options) {
    return LocalDateTimeText(options.clock ? options.clock() : std::chrono::system_clock::now());
}

// Every response passes through here. prepare_payload sizes the payload from the body, so it must
// run after the body has been set.
HttpResponse Finish(HttpResponse response) {
    response.set(http::field::server, "zubra-server");
    response.prepare_payload();
    return response;
}

HttpResponse Page(HttpStatus status, const std::string& title, const std::string& bodyHtml) {
    // The 11 is HTTP/1.1. The title is escaped in both places, but bodyHtml is inserted as it is,
    // so callers must escape whatever they put into it.
    HttpResponse response{status, 11};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    // Nothing may load except inline styles and this host's own images, and forms may post only to
    // this host.
    response.set("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'");
    response.body() = "<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                      HtmlEscape(title) + "</title><style>" + kStyle + "</style></head><body><main><h1>" +
                      HtmlEscape(title) + "</h1>\n" + bodyHtml + "\n</main></body></html>\n";
    return Finish(std::move(response));
}

HttpResponse ErrorPage(HttpStatus status, const std::string& text) {
    // Only 404 gets the "page not found" title; every other status gets the general one.
    std::string title = status == HttpStatus::not_found ? "Sayfa Bulunamadı" : "İstek Yerine Getirilemedi";
    return Page(status, title, "<p class=\"hata\">" + HtmlEscape(text) + "</p>");
}

HttpResponse MethodNotAllowed(const char* allow) {
    HttpResponse response = ErrorPage(HttpStatus::method_not_allowed, "Bu adres bu yöntemle kullanılamaz.");
    // A 405 answer lists the methods the route does accept.
    response.set(http::field::allow, allow);
    return response;
}

bool IsRead(const HttpRequest& request) {
    // HEAD is accepted wherever GET is.
    return request.method() == http::verb::get || request.method() == http::verb::head;
}

// A form body: its type must be application/x-www-form-urlencoded. Sets `error` to the answer when
// it cannot be read.
std::optional<FormFields> FormBody(const HttpRequest& request, std::optional<HttpResponse>& error) {
    // The type is lowercased and compared as a prefix, so "Application/X-WWW-Form-Urlencoded;
    // charset=UTF-8" passes.
    std::string type(request[http::field::content_type]);
    for (char& c : type) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0) {
        error = ErrorPage(HttpStatus::unsupported_media_type, "Form verisi bekleniyordu.");
        return std::nullopt;
    }
    // A body larger than kWebHostBodyLimit gets 413 before any parsing.
    if (request.body().size() > kWebHostBodyLimit) {
        error = ErrorPage(HttpStatus::payload_too_large, "Gönderilen form çok büyük.");
        return std::nullopt;
    }
    std::optional<FormFields> fields = ParseQuery(request.body(), true);
    // Only failure sets error; on success it stays empty.
    if (!fields) {
        error = ErrorPage(HttpStatus::bad_request, "Form verisi okunamadı.");
    }
    return fields;
}

// A whole number of 1 to 18 decimal digits and nothing else.
std::optional<std::int64_t> PositiveId(const std::string& text) {
    // At most 18 digits keeps the value below 10^18, under the int64 maximum, so strtoll cannot
    // overflow. "007" gives 7, while "0" and "000" give 0 and are refused at the next check.
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    std::int64_t value = std::strtoll(text.c_str(), nullptr, 10);
    return value > 0 ? std::optional<std::int64_t>(value) : std::nullopt;
}

std::string FactRows(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string html = "<table>";
    for (const auto& [caption, value] : rows) {
        html += "<tr><td>" + HtmlEscape(caption) + "</td><td>" + HtmlEscape(value) + "</td></tr>";
    }
    return html + "</table>";
}

std::string Input(const std::string& name, const std::string& label, const std::string& value,
                  const char* type = "text", const char* extra = "") {
    // name and type go in unescaped, so they must be fixed identifiers like those in
    // kRequestFields. label and value are escaped.
    return "<label for=\"" + name + "\">" + HtmlEscape(label) + "</label><input id=\"" + name + "\" name=\"" +
           name + "\" type=\"" + type + "\" value=\"" + HtmlEscape(value) + "\"" + extra + ">";
}

// The fields of the request form, as MailGonserCari carries them; the warnings are the client's.
struct RequestField {
    // The form field name, the JSON key in the outbox fields and the input id.
    const char* name;
    const char* label;
    // A non-null warning also adds the input's required attribute in RequestFormPage and is the
    // message shown when the field is blank.
    const char* warning; // blank allowed when null
    const char* section; // a heading before the field, or null
    // The HTML input type.
    const char* type;
};
// This order fixes the order of inputs on the form, the order of checks (the first failing field's
// message is shown), and the key and line order in the stored request.
const RequestField kRequestFields[] = {
    {"firmaadi", "Firma Adı:", "Firma Adı boş olamaz !", "Firma Bilgileri", "text"},
    {"adres1", "Adres:", "Adres boş olamaz !", nullptr, "text"},
    {"adres2", "Adres2:", nullptr, nullptr, "text"},
    {"ilce", "İlçe:", "İlçe Adı boş olamaz !", nullptr, "text"},
    {"sehir", "Şehir:", "Şehir Adı boş olamaz !", nullptr, "text"},
    {"telefon", "Telefon:", "Telefon  boş olamaz !", nullptr, "tel"},
    {"fax", "Fax:", nullptr, nullptr, "tel"},
    {"vd", "Vergi Dairesi:", nullptr, nullptr, "text"},
    {"vn", "Vergi No:", nullptr, nullptr, "text"},
    {"yetkili", "Yetkili:", "Yetkili  boş olamaz !", nullptr, "text"},
    {"kullaniciadi", "Kullanıcı Adı:", "Kullanıcı  boş olamaz !", "Kullanıcı Bilgileri", "text"},
    {"sifre", "Şifre:", "Şifre  boş olamaz !", nullptr, "password"},
    {"mail", "Mail:", "Mail  boş olamaz !", nullptr, "email"},
    {"kargoambar", "Kargo Ambar:", nullptr, nullptr, "text"},
};
// Used as the page title, the JSON "baslik" and the outbox subject.
constexpr const char* kRequestTitle = "Zubra Group B2B İstek Formu";

// Turns "Firma Adı:" into "Firma Adı" for the "… çok uzun !" message.
std::string LabelWithoutColon(const char* label) {
    std::string text = label;
    if (!text.empty() && text.back() == ':') {
        text.pop_back();
    }
    return text;
}

// Declared ahead so that SignedPaymentAddress can be declared inside WebPages.
struct PaymentAddress;

// The pages, sharing the store and the options.
class WebPages {
public:
    WebPages(std::shared_ptr<Store> store, WebHostOptions options)
        : store_(std::move(store)), options_(std::move(options)) {
        // An empty setupDir becomes DefaultSetupDir: a "setup" folder beside the SQLite file, or
        // in the server data folder.
        if (options_.setupDir.empty()) {
            options_.setupDir = DefaultSetupDir(store_.get());
        }
    }

    HttpResponse Picture(const HttpRequest& request) const;
    HttpResponse RequestForm(const HttpRequest& request) const;
    HttpResponse CardPayment(const HttpRequest& request) const;
    HttpResponse Setup(const HttpRequest& request) const;

private:
    HttpResponse RequestFormPage(HttpStatus status, const std::string& identity, const FormFields& values,
                                 const std::string& message) const;
    bool SignedPaymentAddress(const PaymentAddress& address) const;
    HttpResponse CardPaymentPage(HttpStatus status, const std::string& carino, const std::string& firm,
                                 const std::string& balance, const FormFields& values,
                                 const std::string& message) const;

    // False when the address has posted the request form too often lately; counts this post.
    bool RequestAllowed(const std::string& address) const;

    std::shared_ptr<Store> store_;
    WebHostOptions options_;
    // The page methods are const and the routes share one const WebPages, so the rate-limit state
    // is mutable and guarded here.
    mutable std::mutex requestsMutex_;
    // For each peer address, the times of its accepted posts within the window, oldest first.
    mutable std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> requestsByAddress_;
    // The number of posts currently inside the hashing section in RequestForm.
    mutable std::atomic<int> hashing_{0};
};

bool WebPages::RequestAllowed(const std::string& address) const {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(requestsMutex_);
    // Addresses quiet for the whole window are forgotten now and then, so the map stays small.
    if (requestsByAddress_.size() > 10000) {
        std::erase_if(requestsByAddress_,
                      [&](const auto& entry) { return now - entry.second.back() > kRequestWindow; });
    }
    auto& times = requestsByAddress_[address];
    // Example: posts at 0s, 10s and 20s, then another at 30s. The deque holds three, so it is
    // refused. At 61s the 0s entry is dropped and the post is allowed.
    while (!times.empty() && now - times.front() > kRequestWindow) {
        times.pop_front();
    }
    // A refused post is not recorded, so repeated refusals do not push the block further out.
    if (times.size() >= kRequestsPerAddress) {
        return false;
    }
    times.push_back(now);
    return true;
}

HttpResponse WebPages::Picture(const HttpRequest& request) const {
    if (!IsRead(request)) {
        return MethodNotAllowed("GET, HEAD");
    }
    std::optional<FormFields> query = ParseQuery(TargetQuery(request.target()), false);
    if (!query) {
        return ErrorPage(HttpStatus::bad_request, "Adres okunamadı.");
    }
    // A missing or malformed id answers 404, the same as a picture that does not exist.
    std::optional<std::int64_t> id = PositiveId(FieldValue(*query, "id").value_or(""));
    if (!id) {
        return ErrorPage(HttpStatus::not_found, "Resim bulunamadı.");
    }
    if (!store_) {
        return ErrorPage(HttpStatus::service_unavailable, "Veritabanı kullanılamıyor.");
    }
    std::optional<std::string> bytes;
    std::string type;
    {
        // The lease is held only for the two reads and is released before the response is built.
        Store::Lease lease = store_->Acquire();
        bytes = store_->ReadBlob(lease.Session(), "SELECT bytes FROM pictures WHERE stock_id = ?", *id);
        if (bytes) {
            // The content type is read only when a picture row exists.
            type = QueryText(lease.Session(), "SELECT content_type FROM pictures WHERE stock_id = :id",
                             Params().Add("id", *id));
        }
    }
    // An empty blob is treated the same as a missing picture.
    if (!bytes || bytes->empty()) {
        return ErrorPage(HttpStatus::not_found, "Resim bulunamadı.");
    }
    // The stored type when it is a plain picture type, else JPEG, the pictures' usual kind.
    bool plain = type.rfind("image/", 0) == 0 && type.size() > 6 &&
                 type.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.+-", 6) == std::string::npos;
    HttpResponse response{HttpStatus::ok, 11};
    response.set(http::field::content_type, plain ? type : "image/jpeg");
    // Pictures may be cached anywhere for 300 seconds.
    response.set(http::field::cache_control, "public, max-age=300");
    response.set("X-Content-Type-Options", "nosniff");
    response.body() = std::move(*bytes);
    return Finish(std::move(response));
}

HttpResponse WebPages::RequestFormPage(HttpStatus status, const std::string& identity,
                                       const FormFields& values, const std::string& message) const {
    std::string html;
    if (!message.empty()) {
        html += "<p class=\"hata\">" + HtmlEscape(message) + "</p>";
    }
    html += "<p>Programı kullanabilmeniz için firma ve kullanıcı bilgilerinizi gönderiniz; hesabınız "
            "açıldığında size bilgi verilecektir.</p>";
    // The form has no action, so it posts back to the same address with its query. The POST path
    // therefore reads the computer id from the query again.
    html += "<p>Bilgisayar ID: <b>" + HtmlEscape(identity) + "</b></p><form method=\"post\">";
    for (const RequestField& f : kRequestFields) {
        if (f.section != nullptr) {
            html += "<h2>" + HtmlEscape(f.section) + "</h2>";
        }
        // The password is never echoed back.
        std::string value = std::string(f.name) == "sifre" ? "" : FieldValue(values, f.name).value_or("");
        // The required attribute mirrors the server's own blank check below; the server does not
        // rely on it.
        html += Input(f.name, f.label, value, f.type, f.warning != nullptr ? " required" : "");
    }
    html += "<button type=\"submit\">Gönder</button></form>";
    return Page(status, kRequestTitle, html);
}

HttpResponse WebPages::RequestForm(const HttpRequest& request) const {
    bool post = request.method() == http::verb::post;
    if (!IsRead(request) && !post) {
        return MethodNotAllowed("GET, HEAD, POST");
    }
    std::optional<FormFields> query = ParseQuery(TargetQuery(request.target()), false);
    if (!query) {
        return ErrorPage(HttpStatus::bad_request, "Adres okunamadı.");
    }
    // Read from the query for both GET and POST, and limited like every other field.
    std::string identity = Trim(FieldValue(*query, "id").value_or(""));
    if (Utf8Length(identity) > kFieldLimit) {
        return ErrorPage(HttpStatus::bad_request, "Bilgisayar kimliği çok uzun.");
    }
    if (!post) {
        FormFields initial;
        // A GET may prefill the user name from the "kullanici" query value.
        std::string user = Trim(FieldValue(*query, "kullanici").value_or(""));
        if (!user.empty()) {
            initial.emplace_back("kullaniciadi", user);
        }
        return RequestFormPage(HttpStatus::ok, identity, initial, "");
    }

    std::optional<HttpResponse> error;
    std::optional<FormFields> body = FormBody(request, error);
    if (!body) {
        return std::move(*error);
    }
    // Checked in table order, and only the first failing field is reported. Blankness is tested on
    // the trimmed value, but length on the value as typed.
    for (const RequestField& f : kRequestFields) {
        std::string value = FieldValue(*body, f.name).value_or("");
        if (f.warning != nullptr && Trim(value).empty()) {
            return RequestFormPage(HttpStatus::unprocessable_entity, identity, *body, f.warning);
        }
        if (Utf8Length(value) > kFieldLimit) {
            return RequestFormPage(HttpStatus::unprocessable_entity, identity, *body,
                                   LabelWithoutColon(f.label) + " çok uzun !");
        }
    }
    std::string mail = Trim(FieldValue(*body, "mail").value_or(""));
    // Only a minimal check: an "@" and no whitespace.
    if (mail.find('@') == std::string::npos || mail.find_first_of(" \t\r\n") != std::string::npos) {
        return RequestFormPage(HttpStatus::unprocessable_entity, identity, *body, "Mail adresi geçersiz !");
    }
    if (!store_) {
        return ErrorPage(HttpStatus::service_unavailable, "Veritabanı kullanılamıyor.");
    }
    // This comes after validation, so a form sent back for fixing does not count. A valid post
    // counts even when the pending or hashing limit then refuses it.
    if (!RequestAllowed(PeerAddress(request))) {
        HttpResponse response = ErrorPage(HttpStatus::too_many_requests, kTooManyRequests);
        response.set(http::field::retry_after, std::to_string(kRequestWindow.count()));
        return response;
    }
    {
        Store::Lease lease = store_->Acquire();
        // Once the pending requests reach the limit, new ones get 503, so the outbox cannot grow
        // without bound.
        if (QueryInt(lease.Session(),
                     "SELECT COUNT(*) FROM outbox WHERE kind = 'istekformu' AND status = 'pending'",
                     Params()) >= kPendingRequests) {
            return ErrorPage(HttpStatus::service_unavailable, kRequestsBusy);
        }
    }
    // Only so many hashes at once; the others are told to come back rather than queue up.
    struct Hashing {
        std::atomic<int>& count;
        bool admitted;
        // Every post increments the counter and is admitted only if the result is at most
        // kHashesAtOnce. The destructor decrements in every case, so with two hashing, a refused
        // third post still leaves the count at 2.
        explicit Hashing(std::atomic<int>& c) : count(c), admitted(++c <= kHashesAtOnce) {}
        ~Hashing() { --count; }
    } hashing(hashing_);
    if (!hashing.admitted) {
        HttpResponse response = ErrorPage(HttpStatus::service_unavailable, kRequestsBusy);
        response.set(http::field::retry_after, "5");
        return response;
    }

    // The request as MailGonserCari records it: every field as typed (the wanted password only
    // as its salted hash), the computer identity and the time; the office reads it from the
    // outbox (or gets it by mail when a relay is set up).
    nlohmann::ordered_json fields;
    // ordered_json keeps insertion order: idsi, baslik, then the form fields in table order.
    fields["idsi"] = identity;
    fields["baslik"] = kRequestTitle;
    std::string text = std::string("Bilgisayar ID: ") + identity + "\n";
    for (const RequestField& f : kRequestFields) {
        std::string value = FieldValue(*body, f.name).value_or("");
        if (std::string_view(f.name) == "sifre") {
            fields[f.name] = value.empty() ? std::string() : HashPassword(value);
            // The readable body masks the password. Only the JSON holds its hash.
            text += std::string(f.label) + " ********\n";
            continue;
        }
        fields[f.name] = value;
        text += std::string(f.label) + " " + value + "\n";
    }
    std::string now = NowText(options_);
    std::int64_t number = 0;
    // The insert and FeedAccountRequest run in one Write call, so the id from RETURNING reaches
    // the feed with the same time text.
    store_->Write([&](soci::session& sql) {
        number = QueryInt(sql,
                          "INSERT INTO outbox (created_at, kind, computer_id, subject, body, fields) VALUES "
                          "(:at, :kind, :computer, :subject, :body, :fields) RETURNING id",
                          Params()
                              .Add("at", now)
                              .Add("kind", "istekformu")
                              .Add("computer", identity)
                              .Add("subject", kRequestTitle)
                              .Add("body", text)
                              .Add("fields", fields.dump()));
        FeedAccountRequest(sql, number, now);
    });
    std::string firm = Trim(FieldValue(*body, "firmaadi").value_or(""));
    // The firm name is escaped here, and FactRows escapes its own cells.
    return Page(HttpStatus::ok, "İsteğiniz Alındı",
                "<p class=\"bilgi\">Teşekkür ederiz, " + HtmlEscape(firm) +
                    ". İsteğiniz kaydedildi; hesabınız açıldığında size bilgi verilecektir.</p>" +
                    FactRows({{"İstek No:", std::to_string(number)}, {"Bilgisayar ID:", identity}}));
}

// The three address values of the card payment page. The client encodes the "&" of an account
// name; an address with a bare "&" in the name still reads, since "firmasi" runs up to the
// "&bakiye=" that follows it.
struct PaymentAddress {
    // sube is parsed but not shown or signed. The page always shows MERKEZ as the branch.
    std::string carino, sube, firmasi, bakiye;
    std::string son, imza; // the expiry and signature the API gave the dealer's client
};
std::optional<PaymentAddress> ParsePaymentAddress(std::string_view query) {
    // The first part that starts with "firmasi=".
    size_t at = std::string_view::npos;
    // Only a "firmasi=" at the start of the query or right after "&" counts, so the same text
    // inside another value is skipped.
    for (size_t pos = query.find("firmasi="); pos != std::string_view::npos;
         pos = query.find("firmasi=", pos + 1)) {
        if (pos == 0 || query[pos - 1] == '&') {
            at = pos;
            break;
        }
    }
    std::string_view before = query;
    std::string_view after;
    std::optional<std::string> firm;
    if (at != std::string_view::npos) {
        size_t valueStart = at + 8;
        // Example: "carino=5&firmasi=A&B Ltd&bakiye=10&son=9&imza=x". The name ends at "&bakiye=",
        // so it is "A&B Ltd", and after becomes "bakiye=10&son=9&imza=x". Without "&bakiye=", the
        // name ends at the next "&" or at the end of the query.
        size_t end = query.find("&bakiye=", valueStart);
        if (end == std::string_view::npos) {
            end = query.find('&', valueStart);
        }
        if (end == std::string_view::npos) {
            end = query.size();
        }
        // The name is cut out by hand, so it is decoded separately. A decoding failure rejects the
        // whole address.
        firm = PercentDecode(query.substr(valueStart, end - valueStart), false);
        if (!firm) {
            return std::nullopt;
        }
        before = query.substr(0, at);
        // after skips the "&" that ended the name.
        after = end < query.size() ? query.substr(end + 1) : std::string_view();
    }
    std::optional<FormFields> head = ParseQuery(before, false);
    std::optional<FormFields> tail = ParseQuery(after, false);
    if (!head || !tail) {
        return std::nullopt;
    }
    // The parts before and after the name are joined, and the other values are looked up in the
    // combined list.
    head->insert(head->end(), tail->begin(), tail->end());
    PaymentAddress address;
    address.carino = Trim(FieldValue(*head, "carino").value_or(""));
    address.sube = Trim(FieldValue(*head, "sube").value_or(""));
    address.bakiye = Trim(FieldValue(*head, "bakiye").value_or(""));
    address.firmasi = Trim(firm.value_or(""));
    // son and imza are left untrimmed, since they must match exactly what was signed.
    address.son = FieldValue(*head, "son").value_or("");
    address.imza = FieldValue(*head, "imza").value_or("");
    return address;
}

// An amount typed by a person: "1.234,56", "1234,56", "1234" or "1234.56".
std::optional<double> TypedAmount(const std::string& text) {
    // The two separators are tried one way round, then the other. Text that fits neither reading
    // is refused.
    double value = 0;
    if (!ParseAmount(text, NumberSeparators{U',', U'.'}, value) &&
        !ParseAmount(text, NumberSeparators{U'.', U','}, value)) {
        return std::nullopt;
    }
    // Infinity or NaN is refused.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string RandomReference() {
    std::random_device device;
    // "WEB" plus 12 hex digits from random_device, 15 characters in all. The result is not checked
    // for uniqueness.
    std::uniform_int_distribution<int> digit(0, 15);
    std::string reference = "WEB";
    for (int i = 0; i < 12; ++i) {
        reference += "0123456789ABCDEF"[digit(device)];
    }
    return reference;
}

HttpResponse WebPages::CardPaymentPage(HttpStatus status, const std::string& carino, const std::string& firm,
                                       const std::string& balance, const FormFields& values,
                                       const std::string& message) const {
    std::string html;
    if (!message.empty()) {
        html += "<p class=\"hata\">" + HtmlEscape(message) + "</p>";
    }
    html += "<p class=\"bilgi\">Bu bir deneme ödeme sayfasıdır: ödeme kaydedilir, kartınızdan çekim "
            "yapılmaz.</p>";
    // The branch is always shown as MERKEZ, whatever the address says.
    html += FactRows({{"Cari No:", carino}, {"Firma:", firm}, {"Şube:", "MERKEZ"}, {"Bakiye:", balance}});
    html += "<form method=\"post\">";
    html += Input("tutar", "Ödeme Tutarı (TL):", FieldValue(values, "tutar").value_or(""), "text",
                  " required inputmode=\"decimal\"");
    html += Input("kartsahibi", "Kart Sahibi:", FieldValue(values, "kartsahibi").value_or(""), "text",
                  " required autocomplete=\"cc-name\"");
    html += "<button type=\"submit\">Ödeme Yap</button></form>";
    return Page(status, "Zubra Group Sanal Pos", html);
}

bool WebPages::SignedPaymentAddress(const PaymentAddress& address) const {
    // son must be a positive count of seconds since the epoch. It must not have passed and may be
    // at most kCardLinkSeconds plus 60 seconds ahead of now; anything dated further ahead is
    // refused.
    std::optional<std::int64_t> expires = PositiveId(address.son);
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   (options_.clock ? options_.clock() : std::chrono::system_clock::now()).time_since_epoch())
                   .count();
    if (!expires || *expires < now || *expires > now + kCardLinkSeconds + 60 || !store_) {
        return false;
    }
    std::string key;
    {
        Store::Lease lease = store_->Acquire();
        // The key is read under a lease. The signature covers carino, firmasi, bakiye and the
        // expiry, so none of those can be changed without failing the check.
        key = ExistingCardLinkKey(lease.Session());
    }
    return CardLinkSigned(key, CardLink{address.carino, address.firmasi, address.bakiye, *expires},
                          address.imza);
}

HttpResponse WebPages::CardPayment(const HttpRequest& request) const {
    bool post = request.method() == http::verb::post;
    if (!IsRead(request) && !post) {
        return MethodNotAllowed("GET, HEAD, POST");
    }
    std::optional<PaymentAddress> address = ParsePaymentAddress(TargetQuery(request.target()));
    if (!address) {
        return ErrorPage(HttpStatus::bad_request, "Adres okunamadı.");
    }
    std::optional<std::int64_t> carino = PositiveId(address->carino);
    // The account number must fit in a signed 32-bit value.
    if (!carino || *carino > 2147483647) {
        return ErrorPage(HttpStatus::bad_request, "Cari numarası geçersiz.");
    }
    // The displayed balance is limited to 40 characters.
    if (Utf8Length(address->firmasi) > kFieldLimit || Utf8Length(address->bakiye) > 40) {
        return ErrorPage(HttpStatus::bad_request, "Adres okunamadı.");
    }
    std::string number = std::to_string(*carino);
    // Only an address the API signed for a dealer's session, and only for a while: the page
    // neither shows nor takes anything for another.
    address->carino = number;
    if (!store_) {
        return ErrorPage(HttpStatus::service_unavailable, "Veritabanı kullanılamıyor.");
    }
    // This is checked on both GET and POST, so a form posted after the link expires is refused.
    if (!SignedPaymentAddress(*address)) {
        return ErrorPage(HttpStatus::forbidden, kUnsignedPayment);
    }
    if (!post) {
        return CardPaymentPage(HttpStatus::ok, number, address->firmasi, address->bakiye, {}, "");
    }

    std::optional<HttpResponse> error;
    std::optional<FormFields> body = FormBody(request, error);
    if (!body) {
        return std::move(*error);
    }
    // Shows the form again with status 422, the typed values and the message.
    auto again = [&](const std::string& message) {
        return CardPaymentPage(HttpStatus::unprocessable_entity, number, address->firmasi, address->bakiye,
                               *body, message);
    };
    std::optional<double> amount = TypedAmount(Trim(FieldValue(*body, "tutar").value_or("")));
    // The value IkiHaneYuvarla gives must be above zero. That same value is checked against the
    // maximum, stored and shown.
    if (!amount || IkiHaneYuvarla(*amount) <= 0) {
        return again("Lütfen sıfırdan büyük bir ödeme tutarı giriniz !");
    }
    double paid = IkiHaneYuvarla(*amount);
    if (paid > kLargestPayment) {
        return again("Ödeme tutarı en fazla " + FormatAmount(kLargestPayment, NumberSeparators{U',', U'.'}) +
                     " TL olabilir !");
    }
    std::string holder = Trim(FieldValue(*body, "kartsahibi").value_or(""));
    if (holder.empty()) {
        return again("Kart sahibi boş olamaz !");
    }
    // The card holder is limited to 100 characters, with no tabs or line breaks.
    if (Utf8Length(holder) > 100 || holder.find_first_of("\t\r\n") != std::string::npos) {
        return again("Kart sahibi geçersiz !");
    }
    if (!store_) {
        return ErrorPage(HttpStatus::service_unavailable, "Veritabanı kullanılamıyor.");
    }

    std::string now = NowText(options_);
    std::string reference = RandomReference();
    std::int64_t receipt = 0;
    bool known = true;
    store_->Write([&](soci::session& sql) {
        // The address may be signed for an account that no longer exists. The check and the insert
        // run in one Write call, and an unknown account writes nothing and answers 404.
        known = QueryInt(sql, "SELECT COUNT(*) FROM accounts WHERE id = :a", Params().Add("a", *carino)) > 0;
        if (!known) {
            return;
        }
        // Always one installment, bank "Deneme" and status 'demo'. The note keeps the firm name
        // from the signed address.
        receipt = QueryInt(
            sql,
            "INSERT INTO card_payments (account_id, paid_at, amount, installments, card_holder, bank, "
            "reference, status, note) VALUES (:a, :at, :amount, 1, :holder, :bank, :ref, 'demo', "
            ":note) RETURNING id",
            Params()
                .Add("a", *carino)
                .Add("at", now)
                .Add("amount", paid)
                .Add("holder", holder)
                .Add("bank", "Deneme")
                .Add("ref", reference)
                .Add("note", "web: " + address->firmasi));
        // The new receipt id from RETURNING is passed to the feed.
        FeedCardPayment(sql, receipt, now);
    });
    if (!known) {
        return ErrorPage(HttpStatus::not_found, "Cari bulunamadı.");
    }
    std::string amountText = FormatAmount(paid, NumberSeparators{U',', U'.'}) + " TL";
    return Page(HttpStatus::ok, "Ödemeniz Kaydedildi",
                "<p class=\"bilgi\">Deneme ödemesi kaydedildi; kartınızdan çekim yapılmadı.</p>" +
                    FactRows({{"Makbuz No:", std::to_string(receipt)},
                              {"Cari No:", number},
                              {"Firma:", address->firmasi},
                              {"Tutar:", amountText},
                              {"Kart Sahibi:", holder},
                              {"Referans No:", reference}}));
}

HttpResponse WebPages::Setup(const HttpRequest& request) const {
    if (!IsRead(request)) {
        return MethodNotAllowed("GET, HEAD");
    }
    // The path uses a fixed file name, and no part of the request goes into it.
    std::filesystem::path path = std::filesystem::path(options_.setupDir) / kSetupFileName;
    std::error_code ec;
    // Any filesystem error counts as not found.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return ErrorPage(HttpStatus::not_found, "Kurulum dosyası bulunamadı.");
    }
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory as the body.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file is normal here; only a stream failure other than end of file is an
    // error.
    if (!in && !in.eof()) {
        return ErrorPage(HttpStatus::internal_server_error, "Kurulum dosyası okunamadı.");
    }
    HttpResponse response{HttpStatus::ok, 11};
    response.set(http::field::content_type, "application/octet-stream");
    response.set(http::field::content_disposition,
                 std::string("attachment; filename=\"") + kSetupFileName + "\"");
    // no-cache makes clients check again before reusing a stored copy.
    response.set(http::field::cache_control, "no-cache");
    response.body() = std::move(bytes);
    return Finish(std::move(response));
}

} // namespace

bool ParseWebHostOption(const std::string& name, const std::function<std::string()>& value,
                        WebHostOptions& options) {
    // value() is called only for known names, so an unknown option's value is not taken. False
    // tells the caller the name is not a web host option.
    if (name == "--setup-dir") {
        options.setupDir = value();
    } else if (name == "--tls-cert") {
        options.tlsCert = value();
    } else if (name == "--tls-key") {
        options.tlsKey = value();
    } else {
        return false;
    }
    return true;
}

std::string DefaultSetupDir(const Store* store) {
    if (store != nullptr && !store->SqlitePath().empty()) {
        // Example: a store at "/data/zubra.db" gives "/data/setup".
        return (std::filesystem::path(store->SqlitePath()).parent_path() / "setup").string();
    }
    return ServerDataFolder() + "/setup";
}

void AddWebHostRoutes(Router& router, std::shared_ptr<Store> store, const WebHostOptions& options) {
    // One const WebPages is shared by every route through the pointer each lambda captures. Only
    // its mutable rate-limit state changes between requests.
    auto pages = std::make_shared<const WebPages>(std::move(store), options);
    router.AddExact("/resimgoster.ashx", [pages](const HttpRequest& r) { return pages->Picture(r); });
    router.AddExact("/formmailgonder.aspx", [pages](const HttpRequest& r) { return pages->RequestForm(r); });
    router.AddExact("/dodivakart.html", [pages](const HttpRequest& r) { return pages->CardPayment(r); });
    router.AddExact(std::string("/exe/") + kSetupFileName,
                    [pages](const HttpRequest& r) { return pages->Setup(r); });
    // The prefix route on "/" answers the not-found page for the paths routed to it.
    router.AddPrefix("/", [](const HttpRequest&) {
        return ErrorPage(HttpStatus::not_found, "Aradığınız sayfa bulunamadı.");
    });
}
