// The pages of the exchange with the ERP (imports through the exchange road, the feed's backlog,
// integration keys) and of the outbox.
#include "server/office/officepage.h"

#include "common/error.h"
#include "server/exchange/exchangestatus.h"
#include "server/exchange/importroad.h"
#include "server/exchange/integrationkeys.h"
#include "server/services/backoffice.h"
#include "server/services/feed.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Captions of the kinds an import takes.
std::string KindCaption(const std::string& kind) {
    // Looks up the kind in the fixed table by a linear scan. A known kind gets its caption
    // followed by the kind in parentheses, so "parts" becomes "Stoklar (parts)". A kind not in the
    // table is returned as it is.
    static const std::pair<const char*, const char*> captions[] = {
        {"reps", "Plasiyerler"},
        {"accounts", "Cariler"},
        {"rep-accounts", "Plasiyer cari bağları"},
        {"users", "Kullanıcılar"},
        {"cargo", "Kargo"},
        {"delivery", "Teslim şekilleri"},
        {"parts", "Stoklar"},
        {"discounts", "Cari iskontoları"},
        {"incoming", "Yoldaki mallar"},
        {"stock-movements", "Stok hareketleri"},
        {"orders", "Siparişler"},
        {"orders-update", "Sipariş güncellemeleri"},
        {"invoices", "Faturalar"},
        {"invoice-lines", "Fatura satırları"},
        {"collections", "Tahsilatlar"},
        {"statement", "Cari ekstre"},
        {"pictures", "Resimler (zip)"},
    };
    for (const auto& [name, caption] : captions) {
        if (kind == name) {
            return std::string(caption) + " (" + kind + ")";
        }
    }
    return kind;
}

// Renders one import's outcome as a boxed section: whether it was read and applied, the five
// counters, a table of bad lines when there are any, and each note as its own paragraph. The div
// has a fixed id, so the page holds one such report at a time.
void ImportReportHtml(Html& html, const ImportReport& report, const std::string& fileName) {
    html.Open("div", {{"class", "kutu"}, {"id", "aktarim-sonucu"}})
        .Element("h2", "Aktarım sonucu: " + fileName + " — " + KindCaption(report.kind));
    // A non-empty failure takes precedence, so the applied flag is not shown for a file that could
    // not be read.
    if (!report.failure.empty()) {
        html.Element("p", "Dosya aktarılamadı: " + report.failure, {{"class", "hata"}});
    } else {
        html.Element("p", report.applied ? "Aktarıldı." : "Hiçbir şey aktarılmadı: hatalı satırlar var.",
                     {{"class", report.applied ? "bilgi" : "hata"}});
    }
    // The bad-line count is the size of the bad list, cast to long long to match the parameter of
    // Number.
    html.Raw("<table><tr><th>Okunan satır</th><th>Eklenen</th><th>Değişen</th><th>Kaldırılan</th><th>Hatalı "
             "satır</th></tr><tr><td class=\"sayi\">")
        .Number(report.rowsRead)
        .Raw("</td><td class=\"sayi\">")
        .Number(report.added)
        .Raw("</td><td class=\"sayi\">")
        .Number(report.changed)
        .Raw("</td><td class=\"sayi\">")
        .Number(report.retired)
        .Raw("</td><td class=\"sayi\">")
        .Number(static_cast<long long>(report.bad.size()))
        .Raw("</td></tr></table>");
    if (!report.bad.empty()) {
        html.Raw("<table id=\"hatali-satirlar\"><tr><th>Satır</th><th>Hata</th></tr>");
        // Each reason goes through Text, so it is escaped; the line number is written as plain
        // digits.
        for (const BadLine& b : report.bad) {
            html.Raw("<tr><td class=\"sayi\">")
                .Number(b.line)
                .Raw("</td><td>")
                .Text(b.reason)
                .Raw("</td></tr>");
        }
        html.Raw("</table>");
    }
    for (const std::string& note : report.notes) {
        html.Element("p", note);
    }
    html.Close("div");
}

} // namespace

// Builds the table of the latest import of each kind from the exchange status. Only the section
// named "imports" is read, and only when its JSON is an array. Entries without a last_import
// object are skipped. The function is outside the anonymous namespace, so other files can call it.
void LastImportsHtml(Html& html, Store& store) {
    html.Raw(
        "<table id=\"son-aktarimlar\"><tr><th>Tür</th><th>Son aktarım</th><th>Okunan</th><th>Eklenen</th>"
        "<th>Değişen</th><th>Kaldırılan</th><th>Hatalı</th><th>Sonuç</th><th>Kim</th></tr>");
    // Records whether any row was written, so that an empty table is followed by a line saying no
    // import has happened yet.
    bool any = false;
    for (const StatusSection& section : ExchangeStatus(store)) {
        if (section.name != "imports" || !section.json.is_array()) {
            continue;
        }
        for (const nlohmann::json& entry : section.json) {
            // value() with a null default keeps a missing key from throwing; the is_object check
            // then rejects null and any other type.
            const nlohmann::json& last = entry.value("last_import", nlohmann::json());
            if (!last.is_object()) {
                continue;
            }
            any = true;
            // Missing text fields default to empty and missing figures default to zero, so a
            // partly filled status record still renders.
            std::string outcome = last.value("outcome", "");
            html.Raw("<tr><td>")
                .Text(KindCaption(entry.value("kind", "")))
                .Raw("</td><td>")
                .Text(last.value("at", ""));
            // The five figures must stay in the same order as the header columns above; changing
            // one list without the other misaligns the table.
            for (const char* figure : {"rows_read", "added", "changed", "retired", "bad_lines"}) {
                html.Raw("</td><td class=\"sayi\">").Number(last.value(figure, 0LL));
            }
            // Only "applied" and "refused" have their own wording; any other outcome, including a
            // missing one, is shown as not transferred.
            html.Raw("</td><td>")
                .Text(outcome == "applied"   ? "aktarıldı"
                      : outcome == "refused" ? "hatalı satır: aktarılmadı"
                                             : "aktarılamadı")
                .Raw("</td><td>")
                .Text(last.value("who", ""))
                .Raw("</td></tr>");
        }
    }
    html.Raw("</table>");
    if (!any) {
        html.Element("p", "Henüz aktarım yapılmadı.");
    }
}

namespace {

// Builds the whole exchange page. Any extra markup, such as an import report or a newly created
// key, comes first. Then come the upload form, the backlog line, the last-imports table and the
// integration keys. A Problem notice gives status unprocessable_entity (422); any other notice
// gives 200.
HttpResponse RenderExchange(PageContext& ctx, const Notice& notice, const Html& extra) {
    Html html;
    html.Append(extra);
    html.Element("h2", "Dosya aktar");
    FormStart(html, ctx, "/exchange/import", true);
    html.Raw("<label>Tür <select name=\"tur\">");
    // The select lists each kind that ImportKinds returns and then adds "pictures". ExchangeImport
    // handles "pictures" outside RunImport.
    for (const std::string& kind : ImportKinds()) {
        html.Element("option", KindCaption(kind), {{"value", kind}});
    }
    html.Element("option", KindCaption("pictures"), {{"value", "pictures"}});
    // These field names and values are what ExchangeImport reads. kapsam=tam sets a full import,
    // and hatalilari-atla=1 sets skipBad. Renaming a field here needs the same change there.
    html.Raw(
        "</select></label><label><input type=\"radio\" name=\"kapsam\" value=\"guncelle\" checked> "
        "Güncelleme "
        "(dosyadakiler eklenir ya da değişir)</label><label><input type=\"radio\" name=\"kapsam\" "
        "value=\"tam\"> Tam "
        "liste (dosyada olmayanlar kaldırılır)</label><br><label><input type=\"checkbox\" "
        "name=\"hatalilari-atla\" "
        "value=\"1\"> Hatalı satırları atla, gerisini aktar</label><br><label>Dosya (CSV; resimler için zip) "
        "<input type=\"file\" name=\"dosya\" required></label> <button "
        "type=\"submit\">Aktar</button></form>");
    html.Element(
        "p", "Yeni kullanıcıların ilk şifreleri gösterilmez; Kullanıcılar sayfasında \"Yeni şifre ver\" ile "
             "veriniz.");

    // A count of zero shows a fixed line. Otherwise the count and the oldest record's time are
    // joined: a count of 3 gives "3 kayıt ERP'nin almasını bekliyor; en eskisi" followed by
    // oldestAt.
    FeedBacklog backlog = ReadFeedBacklog(ctx.store);
    html.Element("h2", "ERP'ye giden kayıtlar")
        .Element("p",
                 backlog.count == 0
                     ? std::string("Bekleyen kayıt yok.")
                     : std::to_string(backlog.count) + " kayıt ERP'nin almasını bekliyor; en eskisi " +
                           backlog.oldestAt + ".",
                 {{"id", "bekleyen-kayitlar"}});
    html.Element("h2", "Son aktarımlar");
    LastImportsHtml(html, ctx.store);

    html.Element("h2", "Entegrasyon anahtarları");
    FormStart(html, ctx, "/exchange/keys");
    html.Void("input", {{"type", "hidden"}, {"name", "islem"}, {"value", "ekle"}});
    InputField(html, "ad", "Yeni anahtarın adı (tek kelime)", "");
    html.Raw("<button type=\"submit\">Anahtar "
             "oluştur</button></form><table><tr><th>Ad</th><th>Oluşturma</th><th>İptal</th>"
             "<th></th></tr>");
    // Each row shows the key's revocation time, or "kullanımda" while revokedAt is empty. Only
    // keys still in use get a revoke button. The button posts islem=iptal with the key's name to
    // the same handler as the create form.
    for (const IntegrationKeyInfo& key : ListIntegrationKeys(ctx.store)) {
        html.Raw("<tr><td>")
            .Text(key.name)
            .Raw("</td><td>")
            .Text(key.createdAt)
            .Raw("</td><td>")
            .Text(key.revokedAt.empty() ? "kullanımda" : key.revokedAt)
            .Raw("</td><td>");
        if (key.revokedAt.empty()) {
            ButtonForm(html, ctx, "/exchange/keys", {{"islem", "iptal"}, {"ad", key.name}}, "İptal et",
                       "tehlike");
        }
        html.Raw("</td></tr>");
    }
    html.Raw("</table>");
    return OfficePage(
        ctx, notice.kind == Notice::Kind::Problem ? HttpStatus::unprocessable_entity : HttpStatus::ok,
        "ERP Aktarımı", notice, html);
}

// Maps the three known outbox states to their display words; any other state is shown as stored.
std::string MailStateName(const std::string& state) {
    if (state == "waiting") {
        return "gönderilecek";
    }
    if (state == "sent") {
        return "gönderildi";
    }
    if (state == "failed") {
        return "gönderilemedi";
    }
    return state;
}

// Renders the outbox below a GET filter form. The durum query value both preselects its option and
// is passed to ListOutbox, which is asked for at most 300 entries.
HttpResponse RenderOutbox(PageContext& ctx, const Notice& notice) {
    Html html;
    std::string state = ctx.Query("durum");
    html.Open("form", {{"method", "get"}, {"action", "/outbox"}})
        .Raw("<label>Gönderim durumu <select name=\"durum\">");
    // The first option carries no value and is captioned "hepsi". Flag puts "selected" on the
    // option whose value equals the query and leaves the attribute out on all the others.
    for (const char* s : {"", "waiting", "sent", "failed"}) {
        html.Element("option", *s ? MailStateName(s) : std::string("hepsi"),
                     {{"value", s}, {"selected", Flag(state == s)}});
    }
    html.Raw("</select></label> <button "
             "type=\"submit\">Süz</button></form><table><tr><th>No</th><th>Zaman</th><th>Tür</th>"
             "<th>Konu</th><th>Bilgisayar ID</th><th>İşlem</th><th>Gönderim</th><th>Deneme</th><th>Son "
             "hata</th><th></th></tr>");
    for (const OutboxEntry& e : ListOutbox(ctx.store, state, 300)) {
        html.Raw("<tr><td class=\"sayi\">")
            .Number(e.id)
            .Raw("</td><td>")
            .Text(e.at)
            .Raw("</td><td>")
            .Text(e.kind)
            .Raw("</td><td>")
            .Text(e.subject)
            .Raw("</td><td>")
            .Text(e.computer)
            .Raw("</td><td>")
            .Text(e.status)
            .Raw("</td><td>")
            .Text(MailStateName(e.mailState))
            .Raw("</td><td class=\"sayi\">")
            .Number(e.tries)
            .Raw("</td><td>")
            .Text(e.lastError)
            .Raw("</td><td>");
        // Entries still waiting get no resend button. Entries in any other state post their id to
        // /outbox/resend.
        if (e.mailState != "waiting") {
            ButtonForm(html, ctx, "/outbox/resend", {{"no", std::to_string(e.id)}}, "Yeniden gönder",
                       "ikincil");
        }
        html.Raw("</td></tr>");
    }
    html.Raw("</table>");
    return OfficePage(
        ctx, notice.kind == Notice::Kind::Problem ? HttpStatus::unprocessable_entity : HttpStatus::ok,
        "Giden Kutusu", notice, html);
}

} // namespace

// A plain visit shows the page with no notice and no extra markup.
HttpResponse ExchangePage(PageContext& ctx) {
    return RenderExchange(ctx, {}, Html());
}

// Both a file and a kind are required; the kind must be one that IsImportKind accepts, or
// "pictures". Otherwise the page is shown again with a problem notice. The options come from the
// form fields, the signed-in user's name and the upload's byte size.
HttpResponse ExchangeImport(PageContext& ctx) {
    std::string kind = ctx.Field("tur");
    const UploadPart* file = ctx.File("dosya");
    if (!file || (kind != "pictures" && !IsImportKind(kind))) {
        return RenderExchange(ctx, Notice::Problem("Tür ve dosya seçiniz."), Html());
    }
    ImportOptions options;
    options.full = ctx.Field("kapsam") == "tam";
    options.skipBad = ctx.Field("hatalilari-atla") == "1";
    options.who = "ofis: " + ctx.Who().name;
    options.totalBytes = file->data.size();
    ImportReport report;
    if (kind == "pictures") {
        // The picture import reads a zip file: the upload goes to a temporary file first.
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("zubra-office-" + std::to_string(ctx.Who().id) + "-" +
                                                      ctx.session.formToken.substr(0, 8) + ".zip");
        {
            // The ofstream lives in its own block so that it is closed, and its bytes flushed,
            // before RunPictureImport opens the path.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << file->data;
        }
        report = RunPictureImport(ctx.store, path.string(), options);
        // Removal uses the error_code overload, so a failed delete does not throw after the import
        // has already run.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    } else {
        // Every other kind is read straight from the uploaded bytes in memory.
        std::istringstream in(file->data);
        report = RunImport(ctx.store, kind, in, options);
    }
    // Every attempt goes into the staff change log, whether or not it succeeded. A read file logs
    // its counters, with "(aktarılmadı)" appended when nothing was applied; an unreadable file
    // logs the failure text.
    RecordStaffChangeNow(ctx.store, ctx.Who(), ctx.Now(),
                         {"dosya aktarıldı", KindCaption(kind) + ": " + file->fileName, "",
                          report.failure.empty()
                              ? std::to_string(report.rowsRead) + " satır, " + std::to_string(report.added) +
                                    " eklendi, " + std::to_string(report.changed) + " değişti, " +
                                    std::to_string(report.retired) + " kaldırıldı, " +
                                    std::to_string(report.bad.size()) + " hatalı" +
                                    (report.applied ? "" : " (aktarılmadı)")
                              : "aktarılamadı: " + report.failure});
    Html result;
    ImportReportHtml(result, report, file->fileName);
    // Success needs both no failure and applied. A file refused for bad lines therefore gets a
    // problem notice, although its counters are still shown.
    bool ok = report.failure.empty() && report.applied;
    return RenderExchange(ctx, ok ? Notice::Done("Dosya aktarıldı.") : Notice::Problem("Dosya aktarılmadı."),
                          result);
}

// Serves both key forms: islem=iptal revokes the named key, and any other value creates a new one.
// A failed revoke shows a problem notice. An Error thrown by AddIntegrationKey is caught and
// turned into a notice that states the naming rules.
HttpResponse ExchangeKeys(PageContext& ctx) {
    std::string name = ctx.Field("ad");
    if (ctx.Field("islem") == "iptal") {
        if (!RevokeIntegrationKey(ctx.store, name)) {
            return RenderExchange(ctx, Notice::Problem("Kullanımda böyle bir anahtar yok."), Html());
        }
        RecordStaffChangeNow(ctx.store, ctx.Who(), ctx.Now(),
                             {"entegrasyon anahtarı iptal edildi", name, "kullanımda", "iptal"});
        return RenderExchange(ctx, Notice::Done(name + " anahtarı iptal edildi."), Html());
    }
    std::string key;
    try {
        key = AddIntegrationKey(ctx.store, name);
    } catch (const Error&) {
        return RenderExchange(
            ctx,
            Notice::Problem("Anahtar oluşturulamadı: ad tek kelime olmalı (en çok 100 karakter) ve "
                            "kullanımdaki bir anahtarın adı olmamalı."),
            Html());
    }
    RecordStaffChangeNow(ctx.store, ctx.Who(), ctx.Now(),
                         {"entegrasyon anahtarı oluşturuldu", name, "", "kullanımda"});
    // The new key appears only in this response, in the extra markup placed above the forms. It
    // passes through Element, so it is escaped like any other text.
    Html extra;
    extra.Open("p", {{"class", "kutu"}})
        .Text("Anahtar " + name + " (yalnızca şimdi gösterilir; ERP bağlayıcısına giriniz): ")
        .Element("span", key, {{"class", "sifre"}, {"id", "yeni-anahtar"}})
        .Close("p");
    return RenderExchange(ctx, Notice::Done(name + " anahtarı oluşturuldu."), extra);
}

HttpResponse OutboxPage(PageContext& ctx) {
    return RenderOutbox(ctx, {});
}

HttpResponse OutboxResend(PageContext& ctx) {
    // The id must parse as a whole number. A bad id and a failed resend both get the same "no such
    // record" notice.
    std::optional<long long> id = WholeNumberOf(ctx.Field("no"));
    if (!id || !ResendOutboxEntry(ctx.store, ctx.Who(), *id, ctx.Now())) {
        return RenderOutbox(ctx, Notice::Problem("Böyle bir kayıt yok."));
    }
    return RenderOutbox(ctx, Notice::Done("Kayıt " + std::to_string(*id) + " yeniden gönderilecek."));
}
