// The web host's pages as request -> response functions over a small business in a temporary
// SQLite store, and the web port of the real binary over HTTP and HTTPS.

#include "server/reports/reportqueries.h"
#include "server/store/cardlinks.h"
#include "server/store/query.h"
#include "server/web/webhost.h"
#include "server/web/webtext.h"
#include "tests/server/businessfixture.h"
#include "tests/server/serverprocess.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace http = boost::beast::http;

namespace {

// tm_year counts from 1900 and tm_mon from zero. tm_isdst = -1 lets mktime decide daylight saving,
// so the wall-clock time is the same in any zone. This serves as the host's clock and as the base
// of link expiry, so stored times and signatures do not change between runs.
std::chrono::system_clock::time_point FixedTime() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Version 11 is HTTP/1.1. The request has no body and no headers, and the verb parameter lets a
// test send other methods.
HttpRequest Get(const std::string& target, http::verb verb = http::verb::get) {
    HttpRequest request{verb, target, 11};
    return request;
}

// prepare_payload sets Content-Length from the body. A type of "" still sets an empty Content-Type
// header, which the form pages refuse just like text/plain.
HttpRequest Post(const std::string& target, const std::string& body,
                 const std::string& type = "application/x-www-form-urlencoded") {
    HttpRequest request{http::verb::post, target, 11};
    request.set(http::field::content_type, type);
    request.body() = body;
    request.prepare_payload();
    return request;
}

// A plain substring search of the body, so expected text must be written as the page escapes it.
bool Has(const HttpResponse& response, const std::string& text) {
    return response.body().find(text) != std::string::npos;
}

// Decoding fails as a whole, giving nullopt, on a broken escape or on bytes that are not valid
// UTF-8 or that contain NUL. A carriage return is allowed. '+' turns into a space only when the
// second argument is true.
TEST(WebText, DecodingAndEscaping) {
    struct Case {
        std::string in;
        bool plus;
        std::optional<std::string> out;
    } cases[] = {
        {"%C3%96Z%20OTO", false, "ÖZ OTO"},
        {"a+b", false, "a+b"},
        {"a+b", true, "a b"},
        {"9,50", false, "9,50"},
        {"%zz", false, std::nullopt},
        {"%4", false, std::nullopt},
        {"%", false, std::nullopt},
        {"%C3", false, std::nullopt},       // a cut UTF-8 sequence
        {"%C0%AF", false, std::nullopt},    // an overlong form
        {"%ED%A0%80", false, std::nullopt}, // a surrogate
        {"a%00b", false, std::nullopt},     // NUL
        {"sat%C4%B1r%0Ddevam", true, "satır\rdevam"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentDecode(c.in, c.plus), c.out) << c.in;
    }
    EXPECT_EQ(HtmlEscape("<a href=\"x\">O'Neil & Co</a>"),
              "&lt;a href=&quot;x&quot;&gt;O&#39;Neil &amp; Co&lt;/a&gt;");
    // The empty piece between "&&" is skipped, so four fields remain. "flag" without '=' gets an
    // empty value. "%2B" decodes to a literal '+', and with plus false a raw '+' stays too.
    std::optional<FormFields> q = ParseQuery("carino=0&kullanici=%20&id=AB%2BC&&flag", false);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->size(), 4u);
    EXPECT_EQ(FieldValue(*q, "kullanici"), " ");
    EXPECT_EQ(FieldValue(*q, "id"), "AB+C");
    EXPECT_EQ(FieldValue(*q, "flag"), "");
    // One bad escape anywhere makes the whole query unreadable.
    EXPECT_FALSE(ParseQuery("a=1&b=%G1", false));
}

// Each test gets a fresh business store. The routes share its store, see the fixed clock, and look
// for the setup file in a folder that only SetupDownload creates.
class WebHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        setupDir_ = fixture_.Folder() + "/setup";
        WebHostOptions options;
        options.setupDir = setupDir_;
        options.clock = FixedTime;
        AddWebHostRoutes(router_, fixture_.SharedStore(), options);
    }
    // Runs the router in process, with no socket or TLS involved.
    HttpResponse Handle(const HttpRequest& request) { return router_.Handle(request); }
    // The card payment page's address values with the expiry and signature the API adds.
    std::string Signed(const std::string& query, const std::string& carino, const std::string& firmasi,
                       const std::string& bakiye, std::int64_t seconds = 600) {
        // Signed: the key comes from the store, and son is the fixed time in epoch seconds plus
        // `seconds`. With the default of 600, the link expires ten minutes after the fixed clock.
        // The signature covers the decoded carino, firmasi and bakiye plus son, not the query
        // text, so sube is outside it.
        std::string key;
        fixture_.GetStore().Write([&](soci::session& sql) { key = CardLinkKey(sql); });
        std::int64_t son =
            std::chrono::duration_cast<std::chrono::seconds>(FixedTime().time_since_epoch()).count() +
            seconds;
        return query + "&son=" + std::to_string(son) +
               "&imza=" + SignCardLink(key, {carino, firmasi, bakiye, son});
    }
    // The table name is pasted into the SQL, so only the test's own fixed names go here.
    std::int64_t Count(const std::string& table) {
        Store::Lease lease = fixture_.GetStore().Acquire();
        return QueryInt(lease.Session(), "SELECT COUNT(*) FROM " + table, Params());
    }

    BusinessFixture fixture_;
    Router router_;
    std::string setupDir_;
};

// Only stock item 1 has a picture. Ids that are missing, non-positive, fractional, non-numeric,
// empty or too large all give 404. Only unreadable escapes give 400, and every error page is HTML.
TEST_F(WebHostTest, PictureByStockNumber) {
    HttpResponse ok = Handle(Get("/resimgoster.ashx?id=1"));
    EXPECT_EQ(ok.result(), HttpStatus::ok);
    EXPECT_EQ(ok[http::field::content_type], "image/jpeg");
    EXPECT_EQ(ok.body(), BusinessFixture::kPictureBytes);
    EXPECT_EQ(ok[http::field::content_length], std::to_string(BusinessFixture::kPictureBytes.size()));
    struct Case {
        std::string target;
        HttpStatus status;
    } cases[] = {
        {"/resimgoster.ashx?id=2", HttpStatus::not_found}, // a stock item without a picture
        {"/resimgoster.ashx?id=99", HttpStatus::not_found},
        {"/resimgoster.ashx?id=0", HttpStatus::not_found},
        {"/resimgoster.ashx?id=-1", HttpStatus::not_found},
        {"/resimgoster.ashx?id=1.5", HttpStatus::not_found},
        {"/resimgoster.ashx?id=abc", HttpStatus::not_found},
        {"/resimgoster.ashx?id=", HttpStatus::not_found},
        {"/resimgoster.ashx", HttpStatus::not_found},
        {"/resimgoster.ashx?id=99999999999999999999", HttpStatus::not_found},
        {"/resimgoster.ashx?id=%ZZ", HttpStatus::bad_request},
        {"/resimgoster.ashx?id=%C3", HttpStatus::bad_request},
    };
    for (const Case& c : cases) {
        HttpResponse r = Handle(Get(c.target));
        EXPECT_EQ(r.result(), c.status) << c.target;
        EXPECT_EQ(r[http::field::content_type], "text/html; charset=utf-8") << c.target;
    }
    EXPECT_EQ(Handle(Post("/resimgoster.ashx?id=1", "")).result(), HttpStatus::method_not_allowed);
}

TEST_F(WebHostTest, RequestFormShowsTheFieldsAndEscapesTheIdentity) {
    // "%20" makes the user name a single space. The id carries a script tag, which must show only
    // in escaped form.
    HttpResponse r =
        Handle(Get("/formmailgonder.aspx?carino=0&kullanici=%20&id=%3Cscript%3Ealert(1)%3C/script%3E"));
    EXPECT_EQ(r.result(), HttpStatus::ok);
    EXPECT_EQ(r[http::field::content_type], "text/html; charset=utf-8");
    for (const char* text :
         {"Zubra Group B2B İstek Formu", "Firma Bilgileri", "Firma Adı:", "Adres2:", "İlçe:", "Şehir:",
          "Telefon:", "Fax:", "Vergi Dairesi:", "Vergi No:", "Yetkili:", "Kullanıcı Bilgileri",
          "Kullanıcı Adı:", "Şifre:", "Mail:", "Kargo Ambar:", "&lt;script&gt;alert(1)&lt;/script&gt;",
          "name=\"kargoambar\""}) {
        EXPECT_TRUE(Has(r, text)) << text;
    }
    EXPECT_FALSE(Has(r, "<script>"));
    // A double quote and '>' in the user name are escaped inside the value attribute, so they
    // cannot close it.
    HttpResponse named = Handle(Get("/formmailgonder.aspx?carino=0&kullanici=Ali%22%3E&id=X"));
    EXPECT_TRUE(Has(named, "value=\"Ali&quot;&gt;\""));
    // "%E0%80" is a cut UTF-8 sequence, so the whole query is refused.
    EXPECT_EQ(Handle(Get("/formmailgonder.aspx?id=%E0%80")).result(), HttpStatus::bad_request);
}

// Spaces come as '+' and the firm name's '&' as "%26". adres2, fax, vd and vn are left empty and
// are not required.
const char* const kGoodRequest =
    "firmaadi=%C3%96Z+OTO+%26+Co&adres1=Atat%C3%BCrk+Cad.&adres2=&ilce=%C3%87ankaya"
    "&sehir=Ankara&telefon=0312+111&fax=&vd=&vn=&yetkili=Ali+Veli&kullaniciadi=ozoto"
    "&sifre=gizli&mail=ali%40oz.example&kargoambar=Aras";

TEST_F(WebHostTest, PostedRequestGoesToTheOutbox) {
    // A valid post stores exactly one outbox row. Its time comes from the fixed clock and its
    // computer id from the query's id, which the JSON fields call "idsi".
    HttpResponse r = Handle(Post("/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-42", kGoodRequest));
    ASSERT_EQ(r.result(), HttpStatus::ok);
    EXPECT_TRUE(Has(r, "İsteğiniz Alındı"));
    EXPECT_TRUE(Has(r, "ÖZ OTO &amp; Co"));
    Store::Lease lease = fixture_.GetStore().Acquire();
    auto p = QueryPacket(lease.Session(),
                         "SELECT created_at, kind, computer_id, subject, body, fields FROM outbox", Params(),
                         {{"at", FieldType::String},
                          {"kind", FieldType::String},
                          {"pc", FieldType::String},
                          {"subject", FieldType::String},
                          {"body", FieldType::String},
                          {"fields", FieldType::String}});
    ASSERT_EQ(p->RowCount(), 1u);
    // The fixed clock, as the host writes it.
    EXPECT_EQ(p->AsString(0, 0), "2026-03-01T12:00:00");
    EXPECT_EQ(p->AsString(0, 2), "PC-42");
    EXPECT_EQ(p->AsString(0, 3), "Zubra Group B2B İstek Formu");
    EXPECT_NE(p->AsString(0, 4).find("İlçe: Çankaya"), std::string::npos);
    std::string fields = p->AsString(0, 5);
    for (const char* part :
         {"\"idsi\":\"PC-42\"", "\"firmaadi\":\"ÖZ OTO & Co\"", "\"adres2\":\"\"", "\"sifre\":\"$argon2id$",
          "\"mail\":\"ali@oz.example\"", "\"kargoambar\":\"Aras\""}) {
        EXPECT_NE(fields.find(part), std::string::npos) << part << " in " << fields;
    }
    // The wanted password is kept only as its hash.
    EXPECT_EQ(fields.find("gizli"), std::string::npos) << fields;
    EXPECT_EQ(p->AsString(0, 4).find("gizli"), std::string::npos) << p->AsString(0, 4);
}

TEST_F(WebHostTest, BadRequestsStoreNothing) {
    const std::string target = "/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-42";
    // with: returns kGoodRequest with one field's value replaced. For example, with("sifre", "")
    // gives "...&sifre=&mail=...". When the field is last, find returns npos and nothing follows
    // the new value. The field must be present in kGoodRequest.
    auto with = [](const std::string& field, const std::string& value) {
        std::string body = kGoodRequest;
        size_t at = body.find(field + "=");
        size_t end = body.find('&', at);
        return body.substr(0, at) + field + "=" + value + (end == std::string::npos ? "" : body.substr(end));
    };
    struct Case {
        std::string body;
        std::string type;
        HttpStatus status;
        std::string text;
    } cases[] = {
        {with("firmaadi", "++"), "application/x-www-form-urlencoded", HttpStatus::unprocessable_entity,
         "Firma Adı boş olamaz !"},
        {with("telefon", "+++"), "application/x-www-form-urlencoded", HttpStatus::unprocessable_entity,
         "Telefon  boş olamaz !"},
        {with("sifre", ""), "application/x-www-form-urlencoded", HttpStatus::unprocessable_entity,
         "Şifre  boş olamaz !"},
        {with("mail", "yok"), "application/x-www-form-urlencoded", HttpStatus::unprocessable_entity,
         "Mail adresi geçersiz !"},
        {with("vd", std::string(201, 'x')), "application/x-www-form-urlencoded",
         HttpStatus::unprocessable_entity, "Vergi Dairesi çok uzun !"},
        {with("ilce", "%ZZ"), "application/x-www-form-urlencoded", HttpStatus::bad_request, "okunamadı"},
        {with("ilce", "%FF"), "application/x-www-form-urlencoded; charset=UTF-8", HttpStatus::bad_request,
         "okunamadı"},
        {kGoodRequest, "text/plain", HttpStatus::unsupported_media_type, "Form verisi bekleniyordu."},
        {kGoodRequest, "", HttpStatus::unsupported_media_type, "Form verisi bekleniyordu."},
        {std::string(70000, 'a'), "application/x-www-form-urlencoded", HttpStatus::payload_too_large,
         "büyük"},
    };
    for (const Case& c : cases) {
        HttpResponse r = Handle(Post(target, c.body, c.type));
        EXPECT_EQ(r.result(), c.status) << c.text;
        // The page escapes its messages, so the expected text is escaped before the search.
        EXPECT_TRUE(Has(r, HtmlEscape(c.text))) << c.text;
    }
    // A form shown again keeps what was typed, escaped, but not the password.
    HttpResponse again =
        Handle(Post(target, with("telefon", "") + "&x=%3Cb%3E", "application/x-www-form-urlencoded"));
    EXPECT_TRUE(Has(again, "value=\"ÖZ OTO &amp; Co\""));
    EXPECT_FALSE(Has(again, "gizli"));
    // None of the refused posts, nor the shown-again form, left an outbox row.
    EXPECT_EQ(Count("outbox"), 0);
}

// The public form costs a password hash and an outbox entry per post: a few posts a minute from
// one address (others are not held up by it), and no new entries once a pile nobody has handled
// yet is full.
TEST_F(WebHostTest, RequestFormPostsAreLimited) {
    const std::string target = "/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-42";
    // Sets the peer address that the per-address limit counts by.
    auto from = [&](const std::string& address) {
        HttpRequest request = Post(target, kGoodRequest);
        SetPeerAddress(request, address);
        return Handle(request);
    };
    // Three posts from one address go through. The fourth gets 429 with a Retry-After of 60
    // seconds, while a new address still gets in, so four rows are stored.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(from("192.0.2.1").result(), HttpStatus::ok) << i;
    }
    HttpResponse fourth = from("192.0.2.1");
    EXPECT_EQ(fourth.result(), HttpStatus::too_many_requests);
    EXPECT_EQ(fourth[http::field::retry_after], "60");
    EXPECT_TRUE(Has(fourth, HtmlEscape("Bu adresten çok fazla istek gönderildi.")));
    EXPECT_EQ(from("192.0.2.2").result(), HttpStatus::ok);
    EXPECT_EQ(Count("outbox"), 4);

    // Fills the outbox to 1000 rows directly. The next post, from an address never seen before, is
    // refused with 503 and adds no row.
    fixture_.GetStore().Write([](soci::session& sql) {
        for (int i = 4; i < 1000; ++i) {
            Execute(sql,
                    "INSERT INTO outbox (created_at, kind, computer_id, subject, body, fields) "
                    "VALUES ('2026-03-01T12:00:00', 'istekformu', 'PC', 'x', 'x', '{}')",
                    Params());
        }
    });
    HttpResponse full = from("192.0.2.3");
    EXPECT_EQ(full.result(), HttpStatus::service_unavailable);
    EXPECT_TRUE(Has(full, HtmlEscape("Şu anda yeni istek alınamıyor.")));
    EXPECT_EQ(Count("outbox"), 1000);
}

// The query is sent raw, while carino, firmasi and bakiye are the decoded values the signature
// must cover.
TEST_F(WebHostTest, CardPaymentPageShowsTheAddressValues) {
    struct Case {
        std::string query;
        std::string carino, firmasi, bakiye; // as the page reads them, for the signature
        std::vector<std::string> texts;
    } cases[] = {
        {"carino=57&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50",
         "57",
         "ÖZ OTO",
         "9,50",
         {"<td>57</td>", "<td>ÖZ OTO</td>", "<td>9,50</td>"}},
        // A name whose "&" and "+" come unencoded still reads up to "&bakiye=".
        {"carino=1&sube=MERKEZ&firmasi=A&B%20OTO+1&bakiye=1.234,50",
         "1",
         "A&B OTO+1",
         "1.234,50",
         {"<td>A&amp;B OTO+1</td>", "<td>1.234,50</td>"}},
        // The client encodes "&", "#", "%" and the double quote of the name.
        {"carino=1&sube=MERKEZ&firmasi=A%26B%20%235%20%2520%20%22%C3%87%C4%B0%C4%9E%22&bakiye=-9,50",
         "1",
         "A&B #5 %20 \"ÇİĞ\"",
         "-9,50",
         {"<td>A&amp;B #5 %20 &quot;ÇİĞ&quot;</td>", "<td>-9,50</td>"}},
        {"carino=1&sube=MERKEZ&firmasi=%3Cscript%3E&bakiye=%22%3E",
         "1",
         "<script>",
         "\">",
         {"&lt;script&gt;", "<td>&quot;&gt;</td>"}},
        {"carino=1&sube=MERKEZ&firmasi=&bakiye=",
         "1",
         "",
         "",
         {"<td>1</td>", "Ödeme Tutarı (TL):", "Kart Sahibi:"}},
    };
    for (const Case& c : cases) {
        HttpResponse r = Handle(Get("/dodivakart.html?" + Signed(c.query, c.carino, c.firmasi, c.bakiye)));
        EXPECT_EQ(r.result(), HttpStatus::ok) << c.query;
        for (const std::string& t : c.texts) {
            EXPECT_TRUE(Has(r, t)) << t << " for " << c.query;
        }
        EXPECT_FALSE(Has(r, "<script>"));
    }
    // None of these queries is signed. Malformed or out-of-range values still give 400 and not
    // 403: a missing carino, non-numeric, zero, negative or too large carino, or an unreadable
    // escape.
    for (const char* bad :
         {"", "carino=abc&firmasi=X&bakiye=1", "carino=-4&firmasi=X", "carino=0&firmasi=X",
          "carino=99999999999&firmasi=X", "carino=1&firmasi=%ZZ&bakiye=1", "carino=1&firmasi=X&bakiye=%C3"}) {
        EXPECT_EQ(Handle(Get(std::string("/dodivakart.html?") + bad)).result(), HttpStatus::bad_request)
            << bad;
    }
}

TEST_F(WebHostTest, CardPaymentIsRecordedWithAReceipt) {
    // One signed link to account 1, shared by all the posts below.
    const std::string target =
        "/dodivakart.html?" +
        Signed("carino=1&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50", "1", "ÖZ OTO", "9,50");
    struct Bad {
        std::string body;
        std::string text;
    } bad[] = {
        {"tutar=0&kartsahibi=Ali", "sıfırdan büyük"},
        {"tutar=-5&kartsahibi=Ali", "sıfırdan büyük"},
        {"tutar=0,001&kartsahibi=Ali", "sıfırdan büyük"},
        {"tutar=abc&kartsahibi=Ali", "sıfırdan büyük"},
        {"tutar=&kartsahibi=Ali", "sıfırdan büyük"},
        {"tutar=nan&kartsahibi=Ali", "sıfırdan büyük"},
        {"tutar=2000000&kartsahibi=Ali", "en fazla 1.000.000,00 TL"},
        {"tutar=10&kartsahibi=+++", "Kart sahibi boş olamaz !"},
        {"tutar=10", "Kart sahibi boş olamaz !"},
    };
    std::int64_t before = Count("card_payments");
    for (const Bad& b : bad) {
        HttpResponse r = Handle(Post(target, b.body));
        EXPECT_EQ(r.result(), HttpStatus::unprocessable_entity) << b.body;
        EXPECT_TRUE(Has(r, b.text)) << b.body;
        EXPECT_TRUE(Has(r, "<td>ÖZ OTO</td>")) << b.body;
    }
    // A valid signature for an account that does not exist gives 404, and no payment row is made.
    HttpResponse unknown =
        Handle(Post("/dodivakart.html?" + Signed("carino=99&sube=MERKEZ&firmasi=X&bakiye=1", "99", "X", "1"),
                    "tutar=10&kartsahibi=Ali"));
    EXPECT_EQ(unknown.result(), HttpStatus::not_found);
    EXPECT_EQ(Count("card_payments"), before);

    HttpResponse ok =
        Handle(Post(target, "tutar=1.234%2C567&kartsahibi=AY%C5%9EE+%3Cb%3E%C3%87%C4%B0%C4%9EDEM"));
    ASSERT_EQ(ok.result(), HttpStatus::ok);
    EXPECT_TRUE(Has(ok, "1.234,57 TL"));
    EXPECT_TRUE(Has(ok, "AYŞE &lt;b&gt;ÇİĞDEM"));
    EXPECT_EQ(Count("card_payments"), before + 1);
    Store::Lease lease = fixture_.GetStore().Acquire();
    auto p = QueryPacket(
        lease.Session(),
        "SELECT id, account_id, paid_at, amount, card_holder, status FROM card_payments ORDER BY id "
        "DESC",
        Params(),
        {{"id", FieldType::Integer},
         {"account", FieldType::Integer},
         {"at", FieldType::String},
         {"amount", FieldType::Float},
         {"holder", FieldType::String},
         {"status", FieldType::String}});
    // The query sorts by id descending, so row 0 is the payment just made, and its id is the
    // receipt number shown.
    int receipt = static_cast<int>(p->AsInt(0, 0));
    EXPECT_TRUE(Has(ok, "<td>" + std::to_string(receipt) + "</td>"));
    EXPECT_EQ(p->AsInt(0, 1), 1);
    EXPECT_EQ(p->AsString(0, 2), "2026-03-01T12:00:00");
    EXPECT_DOUBLE_EQ(p->AsDouble(0, 3), 1234.57);
    EXPECT_EQ(p->AsString(0, 4), "AYŞE <b>ÇİĞDEM"); // stored as typed, escaped when shown
    EXPECT_EQ(p->AsString(0, 5), "demo");
    // The receipt of the demo payment prints.
    std::string text = PdfText(SanalPosMakbuzPdf(fixture_.GetStore(), receipt));
    EXPECT_NE(text.find("1.234,57 TL"), std::string::npos);
    EXPECT_NE(text.find("Deneme ödemesi"), std::string::npos);
}

// Each refusal is 403 for both GET and POST. The cases are expired one second ago, expiring 3600
// seconds ahead, signed for another bakiye, name changed after signing, and no son or imza at all.
// The good link passing at the end shows the refusals come from the link itself.
TEST_F(WebHostTest, CardPaymentRefusesALinkOutOfTimeOrAltered) {
    const std::int64_t before = Count("card_payments");
    const std::string query = "carino=1&sube=MERKEZ&firmasi=X&bakiye=9,50";
    const std::string good = Signed(query, "1", "X", "9,50");
    std::string differentName = good;
    // Replaces the 9 characters of "firmasi=X" with "firmasi=Y" after signing.
    differentName.replace(differentName.find("firmasi=X"), 9, "firmasi=Y");
    for (const std::string& bad : {Signed(query, "1", "X", "9,50", -1), Signed(query, "1", "X", "9,50", 3600),
                                   Signed(query, "1", "X", "9,51"), differentName, query}) {
        EXPECT_EQ(Handle(Get("/dodivakart.html?" + bad)).result(), HttpStatus::forbidden) << bad;
        EXPECT_EQ(Handle(Post("/dodivakart.html?" + bad, "tutar=10&kartsahibi=Ali")).result(),
                  HttpStatus::forbidden)
            << bad;
    }
    EXPECT_EQ(Count("card_payments"), before);
    EXPECT_EQ(Handle(Get("/dodivakart.html?" + good)).result(), HttpStatus::ok);
}

TEST_F(WebHostTest, SetupDownload) {
    const std::string target = "/exe/ZubraGroupSetup.exe";
    // No setup file exists yet, so 404.
    EXPECT_EQ(Handle(Get(target)).result(), HttpStatus::not_found);
    std::filesystem::create_directories(setupDir_);
    std::string bytes(300000, '\0');
    // i * 7 cut to a char cycles through all byte values, NUL included, so any text handling of
    // the body would show.
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    std::ofstream(setupDir_ + "/ZubraGroupSetup.exe", std::ios::binary) << bytes;
    HttpResponse r = Handle(Get(target));
    ASSERT_EQ(r.result(), HttpStatus::ok);
    EXPECT_EQ(r[http::field::content_type], "application/octet-stream");
    EXPECT_EQ(r[http::field::content_length], "300000");
    EXPECT_EQ(r.body(), bytes);
    EXPECT_EQ(Handle(Post(target, "")).result(), HttpStatus::method_not_allowed);
    // A path with ".." does not reach the store file next to the setup folder.
    EXPECT_EQ(Handle(Get("/exe/../business.db")).result(), HttpStatus::not_found);
}

// Paths match exactly and by case, and extra path segments do not match.
TEST_F(WebHostTest, EveryOtherPathIsNotFound) {
    for (const char* target :
         {"/", "/nothing", "/exe/", "/exe/other.exe", "/RESIMGOSTER.ASHX?id=1", "/resimgoster.ashx/1"}) {
        HttpResponse r = Handle(Get(target));
        EXPECT_EQ(r.result(), HttpStatus::not_found) << target;
        EXPECT_EQ(r[http::field::content_type], "text/html; charset=utf-8") << target;
    }
}

// With a null store and default options, the pages that read the database answer 503 instead of
// failing.
TEST(WebHostWithoutStore, PagesThatNeedTheDatabaseAnswer503) {
    Router router;
    AddWebHostRoutes(router, nullptr, {});
    EXPECT_EQ(router.Handle(Get("/resimgoster.ashx?id=1")).result(), HttpStatus::service_unavailable);
    EXPECT_EQ(router.Handle(Get("/dodivakart.html?carino=1&firmasi=X&bakiye=1")).result(),
              HttpStatus::service_unavailable);
}

// One request over a fresh connection to the web port, over TLS when asked. With `announced`, a
// POST whose header announces that many bytes of body, of which none is sent.
http::response<http::string_body> Fetch(unsigned short port, const std::string& target, bool tls,
                                        std::size_t announced = 0) {
    namespace net = boost::asio;
    net::io_context ioc;
    // A nonzero `announced` makes this a POST whose Content-Length promises a body that is never
    // sent. The reply must therefore come from the header alone, or the read waits for the
    // timeout.
    http::request<http::string_body> request{announced ? http::verb::post : http::verb::get, target, 11};
    request.set(http::field::host, "127.0.0.1");
    if (announced) {
        request.set(http::field::content_type, "application/x-www-form-urlencoded");
        request.content_length(announced);
    }
    http::response<http::string_body> response;
    boost::beast::flat_buffer buffer;
    boost::beast::tcp_stream stream(ioc);
    // The 30-second expiry covers connect, write and read. It still applies after the stream is
    // moved into the TLS stream.
    stream.expires_after(std::chrono::seconds(30));
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    if (!tls) {
        http::write(stream, request);
        http::read(stream, buffer, response);
        return response;
    }
    net::ssl::context ctx(net::ssl::context::tls_client);
    ctx.set_verify_mode(net::ssl::verify_none); // the test's own self-signed certificate
    boost::beast::ssl_stream<boost::beast::tcp_stream> secure(std::move(stream), ctx);
    secure.handshake(net::ssl::stream_base::client);
    http::write(secure, request);
    http::read(secure, buffer, response);
    return response;
}

class WebPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fixture_.Folder();
        int status = 0;
        // A fresh self-signed certificate in each test's own folder. The status is the tool's exit
        // code.
        RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=127.0.0.1", "-keyout", folder_ + "/key.pem", "-out", folder_ + "/cert.pem"},
                "", status);
        ASSERT_EQ(status, 0) << "openssl could not make a certificate";
        std::filesystem::create_directories(folder_ + "/setup");
        // 50000 'Z' followed by "son", so a cut or padded download shows up in the comparison.
        std::ofstream(folder_ + "/setup/ZubraGroupSetup.exe", std::ios::binary) << setup_;
    }
    // Always passes --setup-dir first, then the test's own arguments.
    ServerProcess::Options ServerOptions(std::vector<std::string> extra) {
        ServerProcess::Options o;
        o.extraArguments = {"--setup-dir", folder_ + "/setup"};
        o.extraArguments.insert(o.extraArguments.end(), extra.begin(), extra.end());
        return o;
    }

    BusinessFixture fixture_; // only for its temporary folder
    std::string folder_;
    std::string setup_ = std::string(50000, 'Z') + "son";
};

TEST_F(WebPortTest, PlainAndTlsOnOnePort) {
    ServerProcess server(
        ServerOptions({"--tls-cert", folder_ + "/cert.pem", "--tls-key", folder_ + "/key.pem"}));
    // The same web port must answer both plain HTTP and TLS.
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        auto setup = Fetch(server.WebPort(), "/exe/ZubraGroupSetup.exe", tls);
        EXPECT_EQ(setup.result(), http::status::ok);
        EXPECT_EQ(setup[http::field::content_length], std::to_string(setup_.size()));
        EXPECT_EQ(setup.body(), setup_);
        // "%C3%96Z-1" decodes to "ÖZ-1", which the page shows in bold.
        auto page = Fetch(server.WebPort(), "/formmailgonder.aspx?carino=0&kullanici=%20&id=%C3%96Z-1", tls);
        EXPECT_EQ(page.result(), http::status::ok);
        EXPECT_NE(page.body().find("<b>ÖZ-1</b>"), std::string::npos);
        // The card payment page without the API's signature shows nothing on either.
        auto card = Fetch(server.WebPort(),
                          "/dodivakart.html?carino=57&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50", tls);
        EXPECT_EQ(card.result(), http::status::forbidden);
        EXPECT_EQ(card.body().find("<td>ÖZ OTO</td>"), std::string::npos);
        // Unlike in the in-process fixture, picture 1 is not found on this server.
        EXPECT_EQ(Fetch(server.WebPort(), "/resimgoster.ashx?id=1", tls).result(), http::status::not_found);
    }
}

TEST_F(WebPortTest, FormOverTheLimitIsRefusedAtItsHeader) {
    ServerProcess server(
        ServerOptions({"--tls-cert", folder_ + "/cert.pem", "--tls-key", folder_ + "/key.pem"}));
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        // A Content-Length one byte over kWebHostBodyLimit must get 413 before any body arrives.
        // The setup download after it shows the port still serves.
        auto refused = Fetch(server.WebPort(), "/formmailgonder.aspx?carino=0&kullanici=%20&id=PC-1", tls,
                             kWebHostBodyLimit + 1);
        EXPECT_EQ(refused.result(), http::status::payload_too_large);
        EXPECT_NE(refused.body().find("larger than 64 KiB"), std::string::npos) << refused.body();
        EXPECT_EQ(Fetch(server.WebPort(), "/exe/ZubraGroupSetup.exe", tls).result(), http::status::ok);
    }
}

// A bad TLS setting stops the server from starting, which shows as a runtime_error from the
// ServerProcess constructor carrying the server's message: a certificate without a key, a missing
// certificate file, or a key file that is not a key.
TEST_F(WebPortTest, CertificateProblemsStopTheStart) {
    std::string cert = folder_ + "/cert.pem";
    std::string key = folder_ + "/key.pem";
    std::ofstream(folder_ + "/other.pem") << "not a key";
    struct Case {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"--tls-cert", cert}, "go together"},
        {{"--tls-cert", folder_ + "/missing.pem", "--tls-key", key}, "cannot load the certificate"},
        {{"--tls-cert", cert, "--tls-key", folder_ + "/other.pem"}, "cannot load the private key"},
    };
    for (const Case& c : cases) {
        try {
            ServerProcess server(ServerOptions(c.args));
            ADD_FAILURE() << "started with " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

} // namespace
