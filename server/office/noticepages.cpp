// The pages of what the distributor publishes: the notice line, announcements and opening
// advertisements, the three banners.
#include "server/office/noticehtml.h"
#include "server/office/officepage.h"

#include "common/dates.h"
#include "server/services/publishing.h"

#include <boost/beast/http/field.hpp>

namespace http = boost::beast::http;

namespace {

// Longest notice text, measured with size(), so in bytes. NoticesPost refuses longer text and
// NoticesPreview cuts its input to this length.
constexpr std::size_t kLongestNotice = 4000;
// Largest announcement picture or banner upload: 2 × 1024 × 1024 = 2,097,152 bytes.
constexpr std::size_t kLargestPicture = 2 * 1024 * 1024;

// What each banner place takes: the picture kind the client reads there and its largest size.
struct BannerRule {
    // The place's number as posted in the "yer" field and asked for in the "slot" query.
    int slot;
    // Caption shown on the page and at the start of each message about this place.
    const char* name;
    // BannerSave requires the detected kind of the upload to equal this one exactly.
    PictureKind kind;
    // Inclusive pixel limits: for slot 1, 600 × 100 passes and 601 × 100 is refused.
    int maxWidth, maxHeight;
    // Shown beside the banner and repeated in the size error message.
    const char* rule;
};
// The order of this table is the order in which RenderAnnouncements draws the banner boxes; slots
// 1, 2 and 3 each appear once.
const BannerRule kBannerRules[] = {
    {1, "Üst bilgi afişi (sağ üst)", PictureKind::Gif, 600, 100,
     "GIF (hareketli olabilir), en çok 600 × 100 piksel; 409 × 100 alana sığdırılır."},
    {2, "Üst şerit (arama çubuğunun altı)", PictureKind::Gif, 1920, 80,
     "GIF (hareketli olabilir), en çok 1920 × 80 piksel; şerit resmin boyunu alır."},
    {3, "Alt kayan şerit (kayan yazının üstü)", PictureKind::Bmp, 4000, 100,
     "BMP, en çok 4000 × 100 piksel; kayan yazının üstünde kayar."},
};

// Linear search. Any slot not in the table gives nullptr, including 0, which callers get when
// "yer" is missing or not a whole number.
const BannerRule* RuleOf(int slot) {
    for (const BannerRule& r : kBannerRules) {
        if (r.slot == slot) {
            return &r;
        }
    }
    return nullptr;
}

// Serves stored picture bytes. The content type comes from sniffing the bytes with
// ReadPictureInfo, not from anything stored with them. No caching, no MIME sniffing, and
// "default-src 'none'" so the response can load nothing.
HttpResponse Bytes(const std::string& bytes) {
    HttpResponse response{HttpStatus::ok, 11};
    response.set(http::field::content_type, PictureContentType(ReadPictureInfo(bytes).kind));
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", "default-src 'none'");
    response.body() = bytes;
    response.prepare_payload();
    return response;
}

// The 404 is a full office page with the menu, not a bare error.
HttpResponse NotFound(PageContext& ctx) {
    return OfficePage(ctx, HttpStatus::not_found, "Bulunamadı", Notice::Problem("Resim bulunamadı."), Html());
}

// The ids "kayanyazi" and "onizleme" are what the office script looks up for its live preview. The
// preview div holds SanitizeNoticeHtml's output, so the page shows the same markup the preview
// endpoint returns. Both buttons are named "islem", and NoticesPost publishes only for "yayinla".
// A Problem notice gives 422, anything else 200.
HttpResponse RenderNotices(PageContext& ctx, const Notice& notice, const std::string& text) {
    Html html;
    html.Element(
        "p",
        "Kayan yazı programın alt kenarında kayar. Kullanılabilen etiketler: B, STRONG, I, U, S, STRIKE, "
        "BIG, SMALL, SUB, SUP, FONT (FACE, SIZE, COLOR, BGCOLOR), A (HREF), IMG (SRC, WIDTH, HEIGHT, "
        "HSPACE, VSPACE); bağlantılar yalnızca http ve https. Diğer her şey metin olarak görünür.");
    FormStart(html, ctx, "/notices");
    html.Raw("<label for=\"kayanyazi\">Kayan yazı</label>")
        .Element("textarea", text,
                 {{"id", "kayanyazi"}, {"name", "metin"}, {"rows", "4"}, {"maxlength", "4000"}})
        .Raw("<h2>Önizleme</h2>")
        .Open("div", {{"id", "onizleme"}, {"class", "onizleme"}})
        .Safe(SanitizeNoticeHtml(text))
        .Raw("</div><p><button type=\"submit\" name=\"islem\" value=\"onizle\" "
             "class=\"ikincil\">Önizle</button> "
             "<button type=\"submit\" name=\"islem\" value=\"yayinla\">Yayınla</button></p></form>");
    return OfficePage(
        ctx, notice.kind == Notice::Kind::Problem ? HttpStatus::unprocessable_entity : HttpStatus::ok,
        "Kayan Yazı", notice, html);
}

// A day typed in a form: "YYYY-MM-DD" or empty.
bool DayOrEmpty(const std::string& text) {
    // The parsed value is thrown away; only success counts. The exact length of 10 rejects shorter
    // forms without leading zeros before ParseDateText sees them.
    double day = 0;
    return text.empty() || (text.size() == 10 && ParseDateText(text, day));
}

// Picks the record to show: shown when given (the posted values, kept even when invalid so the
// user's input survives), otherwise the record named by the "id" query, otherwise a blank new
// announcement. An unknown id also falls back to the blank one.
HttpResponse RenderAnnouncements(PageContext& ctx, const Notice& notice, const Screen* shown) {
    Html html;
    Screen blank;
    blank.kind = "announcement";
    std::optional<Screen> edited;
    if (!shown) {
        if (auto id = WholeNumberOf(ctx.Query("id"))) {
            edited = FindScreen(ctx.store, *id);
        }
    }
    const Screen& s = shown ? *shown : (edited ? *edited : blank);
    // s.id is 0 only for a new record; the hidden id field sends it back so AnnouncementSave knows
    // whether to update.
    html.Element("h2", s.id != 0 ? "Kayıt " + std::to_string(s.id) + " düzenleniyor"
                                 : "Yeni duyuru ya da açılış reklamı");
    // Multipart because the form carries the picture upload.
    FormStart(html, ctx, "/announcements/save", true);
    html.Void("input", {{"type", "hidden"}, {"name", "id"}, {"value", std::to_string(s.id)}})
        .Raw("<label>Tür <select name=\"tur\">")
        .Element("option", "Duyuru (Duyurular sayfası)",
                 {{"value", "announcement"}, {"selected", Flag(s.kind == "announcement")}})
        .Element("option", "Açılış reklamı (program açılırken)",
                 {{"value", "ad"}, {"selected", Flag(s.kind == "ad")}})
        .Raw("</select></label>");
    InputField(html, "baslik", "Başlık", s.title);
    InputField(html, "hedef", "Hedef (#KAMPANYA#, #YENİ# ya da arama metni)", s.target);
    InputField(html, "sira", "Sıra", std::to_string(s.sortOrder), "number");
    InputField(html, "baslangic", "Yayın başlangıcı", s.showsFrom, "date");
    InputField(html, "bitis", "Yayın bitişi", s.showsUntil, "date");
    html.Raw("<label>")
        .Void("input", {{"type", "checkbox"}, {"name", "aktif"}, {"value", "1"}, {"checked", Flag(s.active)}})
        .Raw(" Yayında</label><br><label>Resim (JPEG; duyurularda PNG de olur; en çok 2 MB, 2000 × 2000 "
             "piksel) ")
        .Void("input", {{"type", "file"}, {"name", "resim"}, {"accept", "image/jpeg,image/png"}})
        .Raw("</label><p><button type=\"submit\">Kaydet ve yayınla</button></p></form>");
    // The preview is drawn only for a saved record with a stored picture, since the picture
    // address serves the store's bytes by id.
    if (s.id != 0 && s.pictureBytes > 0) {
        html.Raw("<h2>Önizleme</h2><div class=\"kutu\">")
            .Element("p", s.title, {{"id", "onizleme-baslik"}})
            .Void("img", {{"class", "resim"},
                          {"alt", s.title},
                          {"src", "/announcements/picture?id=" + std::to_string(s.id)}})
            .Raw("</div>");
    }

    html.Raw("<h2>Duyurular ve açılış "
             "reklamları</h2><table><tr><th>Resim</th><th>Tür</th><th>Sıra</th><th>Başlık</th>"
             "<th>Hedef</th><th>Yayın</th><th>Durum</th><th></th></tr>");
    // One table row per stored screen, each with an edit link back to this page and a delete form.
    for (const Screen& row : ListScreens(ctx.store)) {
        std::string id = std::to_string(row.id);
        html.Raw("<tr><td>");
        if (row.pictureBytes > 0) {
            html.Void("img",
                      {{"class", "resim"}, {"alt", row.title}, {"src", "/announcements/picture?id=" + id}});
        }
        html.Raw("</td><td>")
            .Text(row.kind == "ad" ? "Açılış reklamı" : "Duyuru")
            .Raw("</td><td class=\"sayi\">")
            .Number(row.sortOrder)
            .Raw("</td><td>")
            .Text(row.title)
            .Raw("</td><td>")
            .Text(row.target)
            .Raw("</td><td>")
            .Text((row.showsFrom.empty() ? "…" : row.showsFrom) + " – " +
                  (row.showsUntil.empty() ? "…" : row.showsUntil))
            .Raw("</td><td>")
            .Text(row.active ? "yayında" : "yayında değil")
            .Raw("</td><td>")
            .Element("a", "Düzenle", {{"href", "/announcements?id=" + id}})
            .Raw(" ");
        // ButtonForm posts the row's id together with the session's form token, which Handle
        // requires before AnnouncementDelete runs.
        ButtonForm(html, ctx, "/announcements/delete", {{"id", id}}, "Sil", "tehlike");
        html.Raw("</td></tr>");
    }
    html.Raw("</table><h2>Afişler</h2>");
    // The banner list is read once; the check for each place is made against this list.
    std::vector<BannerInfo> banners = ListBanners(ctx.store);
    for (const BannerRule& rule : kBannerRules) {
        std::string slot = std::to_string(rule.slot);
        html.Open("div", {{"class", "kutu"}}).Element("b", rule.name).Raw(" — ").Text(rule.rule).Raw("<br>");
        // present decides both the picture and the Kaldır form; a place without a banner gets only
        // the upload form.
        bool present = std::any_of(banners.begin(), banners.end(),
                                   [&](const BannerInfo& b) { return b.slot == rule.slot; });
        if (present) {
            html.Void("img",
                      {{"class", "resim"}, {"alt", rule.name}, {"src", "/banners/picture?slot=" + slot}})
                .Raw("<br>");
        } else {
            html.Element("p", "Afiş yok.");
        }
        // Each place has its own multipart form, whose hidden "yer" field names the slot for
        // BannerSave.
        FormStart(html, ctx, "/banners/save", true);
        html.Void("input", {{"type", "hidden"}, {"name", "yer"}, {"value", slot}})
            .Void("input", {{"type", "file"}, {"name", "resim"}, {"required", kFlag}})
            .Raw(" <button type=\"submit\">Yükle ve yayınla</button></form> ");
        if (present) {
            ButtonForm(html, ctx, "/banners/clear", {{"yer", slot}}, "Kaldır", "tehlike");
        }
        html.Close("div");
    }
    return OfficePage(
        ctx, notice.kind == Notice::Kind::Problem ? HttpStatus::unprocessable_entity : HttpStatus::ok,
        "Duyurular, Reklamlar ve Afişler", notice, html);
}

} // namespace

// Shows the notice line as stored, with no notice message.
HttpResponse NoticesPage(PageContext& ctx) {
    return RenderNotices(ctx, {}, NoticeLine(ctx.store));
}

// The GET endpoint the office script fetches. "metin" comes from the query and is cut to
// kLongestNotice bytes. Only the sanitized fragment is returned, not a full page, with the same
// restrictive headers as Bytes.
HttpResponse NoticesPreview(PageContext& ctx) {
    std::string text = FieldValue(ctx.query, "metin").value_or("").substr(0, kLongestNotice);
    HttpResponse response{HttpStatus::ok, 11};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Content-Security-Policy", "default-src 'none'");
    response.body() = SanitizeNoticeHtml(text).Markup();
    response.prepare_payload();
    return response;
}

// The length check comes first: longer text is shown again cut to 4000 bytes, with 422. Any
// "islem" other than "yayinla", missing included, only shows the text and its preview again.
// Publishing stores the text with the staff member and the time.
HttpResponse NoticesPost(PageContext& ctx) {
    std::string text = FieldValue(ctx.form, "metin").value_or("");
    if (text.size() > kLongestNotice) {
        return RenderNotices(ctx, Notice::Problem("Kayan yazı en çok 4000 karakter olabilir."),
                             text.substr(0, kLongestNotice));
    }
    if (ctx.Field("islem") != "yayinla") {
        return RenderNotices(ctx, {}, text);
    }
    SetNoticeLine(ctx.store, ctx.Who(), text, ctx.Now());
    return RenderNotices(
        ctx, Notice::Done("Kayan yazı yayınlandı; programlar bir sonraki açılışta gösterir."), text);
}

HttpResponse AnnouncementsPage(PageContext& ctx) {
    return RenderAnnouncements(ctx, {}, nullptr);
}

HttpResponse AnnouncementSave(PageContext& ctx) {
    Screen s;
    // A missing or non-numeric id gives 0, a new record.
    s.id = WholeNumberOf(ctx.Field("id")).value_or(0);
    // Any value other than "ad" counts as an announcement.
    s.kind = ctx.Field("tur") == "ad" ? "ad" : "announcement";
    s.title = ctx.Field("baslik");
    // Read with FieldValue instead of Field, so blanks at either end of the target are kept, while
    // the other fields are trimmed.
    s.target = FieldValue(ctx.form, "hedef").value_or("");
    // WholeNumberOf allows up to 18 digits; the remainder by 1000000 keeps the value within int,
    // so 1234567 is stored as 234567.
    s.sortOrder = static_cast<int>(WholeNumberOf(ctx.Field("sira")).value_or(0) % 1000000);
    s.showsFrom = ctx.Field("baslangic");
    s.showsUntil = ctx.Field("bitis");
    s.active = ctx.Field("aktif") == "1";
    // Every refusal shows the form again with s, so the typed values are not lost.
    auto again = [&](const std::string& problem) {
        return RenderAnnouncements(ctx, Notice::Problem(problem), &s);
    };
    // Utf8Length counts characters, so the 200 limits are characters, not bytes.
    if (s.title.empty() || Utf8Length(s.title) > 200 || Utf8Length(s.target) > 200) {
        return again("Başlık boş olamaz; başlık ve hedef en çok 200 karakter olabilir.");
    }
    // Days are compared as strings, which orders correctly for the fixed-width YYYY-MM-DD form. An
    // empty day leaves that end open and skips the order check.
    if (!DayOrEmpty(s.showsFrom) || !DayOrEmpty(s.showsUntil) ||
        (!s.showsFrom.empty() && !s.showsUntil.empty() && s.showsUntil < s.showsFrom)) {
        return again("Yayın tarihleri geçersiz (YYYY-AA-GG; bitiş başlangıçtan önce olamaz).");
    }
    // For an existing record the stored picture size is carried over, so a save without a new file
    // keeps the current picture. An id the store does not know is refused rather than saved as a
    // new record.
    std::optional<Screen> existing;
    if (s.id != 0) {
        existing = FindScreen(ctx.store, s.id);
        if (!existing) {
            return again("Böyle bir kayıt yok.");
        }
        s.pictureBytes = existing->pictureBytes;
    }
    std::optional<std::string> picture;
    if (const UploadPart* file = ctx.File("resim")) {
        PictureInfo info = ReadPictureInfo(file->data);
        // Opening ads take only JPEG; announcements take JPEG or PNG. The kind is checked before
        // the size, so a wrong kind is reported first.
        bool kindOk =
            info.kind == PictureKind::Jpeg || (s.kind == "announcement" && info.kind == PictureKind::Png);
        if (!kindOk) {
            return again(s.kind == "ad"
                             ? "Açılış reklamının resmi JPEG olmalı; gönderilen dosya bir JPEG resmi değil."
                             : "Duyuru resmi JPEG ya da PNG olmalı; gönderilen dosya bunlardan biri değil.");
        }
        if (file->data.size() > kLargestPicture) {
            return again("Resim en çok 2 MB olabilir.");
        }
        // Also refuses width or height 0, the case where ReadPictureInfo found no dimensions.
        if (info.width < 1 || info.height < 1 || info.width > 2000 || info.height > 2000) {
            return again("Resim en çok 2000 × 2000 piksel olabilir.");
        }
        picture = file->data;
        s.pictureBytes = static_cast<std::int64_t>(file->data.size());
    } else if (s.pictureBytes == 0) {
        return again("Bir resim seçiniz.");
    }
    // The id SaveScreen returns is put back into s, so the page that follows edits that record.
    s.id = SaveScreen(ctx.store, ctx.Who(), s, picture, ctx.Now());
    return RenderAnnouncements(ctx,
                               Notice::Done("Kayıt " + std::to_string(s.id) +
                                            " kaydedildi; programlar bir sonraki açılışta gösterir."),
                               &s);
}

// A non-numeric id and a delete that DeleteScreen reports as failed both give the same message.
HttpResponse AnnouncementDelete(PageContext& ctx) {
    std::optional<long long> id = WholeNumberOf(ctx.Field("id"));
    if (!id || !DeleteScreen(ctx.store, ctx.Who(), *id, ctx.Now())) {
        return RenderAnnouncements(ctx, Notice::Problem("Böyle bir kayıt yok."), nullptr);
    }
    return RenderAnnouncements(ctx, Notice::Done("Kayıt " + std::to_string(*id) + " silindi."), nullptr);
}

// A missing or non-numeric id, no stored picture or empty bytes all give 404.
HttpResponse AnnouncementPicture(PageContext& ctx) {
    std::optional<long long> id = WholeNumberOf(ctx.Query("id"));
    std::optional<std::string> bytes = id ? ScreenPicture(ctx.store, *id) : std::nullopt;
    if (!bytes || bytes->empty()) {
        return NotFound(ctx);
    }
    return Bytes(*bytes);
}

HttpResponse BannerSave(PageContext& ctx) {
    // A missing "yer" becomes 0, which RuleOf does not know, so it is reported as missing.
    const BannerRule* rule = RuleOf(static_cast<int>(WholeNumberOf(ctx.Field("yer")).value_or(0)));
    const UploadPart* file = ctx.File("resim");
    if (!rule || !file) {
        return RenderAnnouncements(ctx, Notice::Problem("Afiş yeri ya da resim eksik."), nullptr);
    }
    PictureInfo info = ReadPictureInfo(file->data);
    // The kind must match the rule exactly: GIF for places 1 and 2, BMP for place 3.
    if (info.kind != rule->kind) {
        return RenderAnnouncements(
            ctx,
            Notice::Problem(std::string(rule->name) + ": resim " + PictureKindName(rule->kind) +
                            " olmalı; gönderilen dosya " + PictureKindName(info.kind) + "."),
            nullptr);
    }
    // Uploads of 10 bytes or less are refused as well. Width and height must fit the rule's
    // inclusive limits; the message repeats the rule together with the measured size.
    if (file->data.size() > kLargestPicture || file->data.size() <= 10 || info.width < 1 || info.height < 1 ||
        info.width > rule->maxWidth || info.height > rule->maxHeight) {
        return RenderAnnouncements(ctx,
                                   Notice::Problem(std::string(rule->name) + ": " + rule->rule +
                                                   " Gönderilen resim " + std::to_string(info.width) + " × " +
                                                   std::to_string(info.height) + " piksel."),
                                   nullptr);
    }
    // The stored content type is derived from the detected kind, not from what the browser sent.
    SetBanner(ctx.store, ctx.Who(), rule->slot, PictureContentType(info.kind), file->data, ctx.Now());
    return RenderAnnouncements(ctx, Notice::Done(std::string(rule->name) + " yayınlandı."), nullptr);
}

HttpResponse BannerClear(PageContext& ctx) {
    const BannerRule* rule = RuleOf(static_cast<int>(WholeNumberOf(ctx.Field("yer")).value_or(0)));
    // An unknown place and a ClearBanner that reports nothing removed give the same message.
    if (!rule || !ClearBanner(ctx.store, ctx.Who(), rule->slot, ctx.Now())) {
        return RenderAnnouncements(ctx, Notice::Problem("Bu yerde afiş yok."), nullptr);
    }
    return RenderAnnouncements(ctx, Notice::Done(std::string(rule->name) + " kaldırıldı."), nullptr);
}

HttpResponse BannerPicture(PageContext& ctx) {
    std::optional<long long> slot = WholeNumberOf(ctx.Query("slot"));
    // Only slots up to 3 are looked up. WholeNumberOf accepts digits only, so a negative slot
    // cannot reach BannerBytes.
    std::optional<std::string> bytes =
        slot && *slot <= 3 ? BannerBytes(ctx.store, static_cast<int>(*slot)) : std::nullopt;
    if (!bytes || bytes->empty()) {
        return NotFound(ctx);
    }
    return Bytes(*bytes);
}
