// The pages of the day's figures, orders, the representatives' audit and program versions.
#include "server/office/officepage.h"

#include "common/dates.h"
#include "server/services/backoffice.h"
#include "server/services/feed.h"
#include "server/services/publishing.h"

#include <algorithm>

namespace {

// A cell of a packet as the office shows it: amounts with two decimals, days as "YYYY-MM-DD".
std::string CellText(const DataPacket& p, size_t row, size_t column) {
    // A null cell is answered before the type switch, so no number is read from it and it shows as
    // an empty cell.
    if (p.IsNull(row, column)) {
        return "";
    }
    switch (p.Column(column).type) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return AmountText(p.AsDouble(row, column));
    case FieldType::Date:
        return DateText(p.AsDouble(row, column));
    // Whatever separator DateTimeText puts after the ten-character day is replaced by a space. A
    // shorter text is shown as it is.
    case FieldType::DateTime: {
        std::string text = DateTimeText(p.AsDouble(row, column));
        if (text.size() > 10) {
            text[10] = ' ';
        }
        return text;
    }
    default:
        return p.AsString(row, column);
    }
}

// Decides the right-aligned "sayi" cell class. It also covers integer types, which CellText leaves
// as plain strings.
bool IsNumber(FieldType type) {
    return type == FieldType::Float || type == FieldType::Currency || type == FieldType::Bcd ||
           type == FieldType::Integer || type == FieldType::LargeInt;
}

// The value is shown in bold before its caption. A null link leaves out the arrow, so the card
// shows the count alone.
void Card(Html& html, const char* caption, const std::string& value, const char* link) {
    html.Open("div", {{"class", "kart"}}).Element("b", value).Text(caption);
    if (link != nullptr) {
        html.Raw(" ").Element("a", "→", {{"href", link}});
    }
    html.Close("div");
}

// An empty text is accepted and means no bound. Any other text must be exactly ten characters and
// parse as a day, so a nine-character day is refused before parsing.
bool DayOrEmpty(const std::string& text) {
    double day = 0;
    return text.empty() || (text.size() == 10 && ParseDateText(text, day));
}

// VersionsPage, VersionSet and SetupUpload all end here, so each answer shows the notice above the
// same two forms. A Problem notice turns the status into 422.
HttpResponse RenderVersions(PageContext& ctx, const Notice& notice) {
    Html html;
    // The value stored in the database wins, and options.expectedVersion is used when none is
    // stored.
    int version = ExpectedVersion(ctx.store, ctx.options.expectedVersion);
    html.Element("h2", "Beklenen program sürümü");
    html.Element("p",
                 "Daha eski sürümle açılan programlar kurulum dosyasını indirip kendini günceller. Şu an: " +
                     std::to_string(version));
    FormStart(html, ctx, "/versions/version");
    InputField(html, "surum", "Yeni sürüm", std::to_string(version), "number");
    // This closes the form opened by FormStart.
    html.Raw("<button type=\"submit\">Kaydet</button></form>");
    html.Element("h2", "Kurulum dosyası");
    // The setup file is read from disk on every render, so a page drawn right after an upload
    // shows the new size and time.
    SetupFileInfo info = ReadSetupFileInfo(ctx.options.setupDir);
    if (info.present) {
        html.Open("p", {{"id", "kurulum"}})
            .Text(std::string(kSetupFileName) + " — " + std::to_string(info.bytes) + " bayt, " +
                  info.modified)
            .Close("p");
    } else {
        html.Element("p", "Kurulum dosyası yüklenmemiş.", {{"id", "kurulum"}});
    }
    html.Element("p", "Programlar dosyayı web sunucusundaki /exe/" + std::string(kSetupFileName) +
                          " adresinden indirir.");
    FormStart(html, ctx, "/versions/setup", true);
    html.Raw("<label>Yeni kurulum dosyası (.exe) <input type=\"file\" name=\"dosya\" accept=\".exe\" "
             "required></label> "
             "<button type=\"submit\">Yükle</button></form>");
    // Only a Problem notice gives 422. Done and no notice both give 200.
    return OfficePage(
        ctx, notice.kind == Notice::Kind::Problem ? HttpStatus::unprocessable_entity : HttpStatus::ok,
        "Program Sürümleri", notice, html);
}

} // namespace

HttpResponse DashboardPage(PageContext& ctx) {
    // The same clock as Now() and Today(): the options' clock when one is set, the system clock
    // when it is empty.
    std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(
            (ctx.options.clock ? ctx.options.clock() : std::chrono::system_clock::now()).time_since_epoch())
            .count();
    Dashboard d = ReadDashboard(ctx.store, ctx.Today(), now);
    FeedBacklog backlog = ReadFeedBacklog(ctx.store);
    Html html;
    html.Element("p", "Hoş geldiniz, " + ctx.Who().name + ". Bugün " + ctx.Today() + ".");
    html.Raw("<div class=\"kartlar\">");
    Card(html, "bugünkü sipariş", std::to_string(d.ordersToday), "/orders");
    Card(html, "bugünkü sipariş tutarı (TL)", AmountText(d.amountToday), nullptr);
    Card(html, "çevrim içi kullanıcı (son 15 dakika)", std::to_string(d.usersOnline), nullptr);
    // These links lead to manager pages, so other roles see the count with no arrow.
    Card(html, "bekleyen hesap isteği", std::to_string(d.pendingRequests),
         ctx.IsManager() ? "/computers" : nullptr);
    Card(html, "bekleyen şifre isteği", std::to_string(d.pendingPasswordRequests),
         ctx.IsManager() ? "/users" : nullptr);
    Card(html, "ERP'ye gitmeyi bekleyen kayıt", std::to_string(backlog.count),
         ctx.IsManager() ? "/exchange" : nullptr);
    Card(html, "gönderilemeyen posta", std::to_string(d.outboxFailed),
         ctx.IsManager() ? "/outbox?durum=failed" : nullptr);
    html.Raw("</div><h2>Son aktarımlar</h2>");
    LastImportsHtml(html, ctx.store);
    return OfficePage(ctx, HttpStatus::ok, "Özet", {}, html);
}

HttpResponse OrdersPage(PageContext& ctx) {
    OrderFilter filter;
    filter.account = ctx.Query("cari");
    filter.from = ctx.Query("baslangic");
    filter.until = ctx.Query("bitis");
    // A missing or non-numeric status becomes 0, the value of the "hepsi" option.
    filter.status = static_cast<int>(WholeNumberOf(ctx.Query("durum")).value_or(0));
    filter.rep = ctx.Query("plasiyer");
    Notice notice;
    // A bad day clears both bounds. The list is still shown, without date limits, under a Problem
    // notice, and the status stays 200.
    if (!DayOrEmpty(filter.from) || !DayOrEmpty(filter.until)) {
        notice = Notice::Problem("Tarihler YYYY-AA-GG biçiminde olmalı.");
        filter.from.clear();
        filter.until.clear();
    }
    Html html;
    html.Open("form", {{"method", "get"}, {"action", "/orders"}});
    InputField(html, "cari", "Cari kodu ya da adı", filter.account, "search");
    InputField(html, "baslangic", "Başlangıç", filter.from, "date");
    InputField(html, "bitis", "Bitiş", filter.until, "date");
    html.Raw("<label>Durum <select name=\"durum\"><option value=\"0\">hepsi</option>");
    for (const auto& [id, name] : OrderStatuses(ctx.store)) {
        html.Element("option", name,
                     {{"value", std::to_string(id)}, {"selected", Flag(filter.status == id)}});
    }
    html.Raw("</select></label>");
    InputField(html, "plasiyer", "Plasiyer", filter.rep, "search");
    html.Raw("<button type=\"submit\">Listele</button></form>");

    // With a numeric "no" query, that order's lines appear in a box above the list. Their columns
    // are shown in the order and with the names the packet gives.
    if (std::optional<long long> order = WholeNumberOf(ctx.Query("no"))) {
        PacketPtr lines = OrderLines(ctx.store, *order);
        html.Open("div", {{"class", "kutu"}})
            .Element("h2", "Sipariş " + std::to_string(*order) + " satırları");
        html.Raw("<table><tr>");
        for (size_t c = 0; c < lines->ColumnCount(); ++c) {
            html.Element("th", lines->Column(c).name);
        }
        html.Raw("</tr>");
        for (size_t r = 0; r < lines->RowCount(); ++r) {
            html.Raw("<tr>");
            for (size_t c = 0; c < lines->ColumnCount(); ++c) {
                html.Element(
                    "td", CellText(*lines, r, c),
                    {{"class", IsNumber(lines->Column(c).type) ? std::string("sayi") : std::string()}});
            }
            html.Raw("</tr>");
        }
        html.Raw("</table></div>");
    }

    PacketPtr orders = FindOrders(ctx.store, filter);
    // shown and captions are parallel: the caption at each index heads the column named at the
    // same index, so both must change together.
    const char* const shown[] = {"IDNO",  "TARIH", "CARIKOD",  "CARIADI", "SATICIADI",
                                 "VEREN", "DURUM", "NETTUTAR", "TUTAR"};
    const char* const captions[] = {"No",    "Tarih", "Cari kodu", "Cari adı",  "Plasiyer",
                                    "Veren", "Durum", "Net (TL)",  "Tutar (TL)"};
    html.Element("h2", std::to_string(orders->RowCount()) + " sipariş");
    html.Raw("<table><tr>");
    for (const char* caption : captions) {
        html.Element("th", caption);
    }
    html.Raw("</tr>");
    double total = 0;
    int amount = orders->ColumnIndex("TUTAR");
    // Newest first, whoever the representative.
    std::vector<size_t> order(orders->RowCount());
    for (size_t r = 0; r < order.size(); ++r) {
        order[r] = r;
    }
    auto day = static_cast<size_t>(orders->ColumnIndex("TARIH"));
    auto number = static_cast<size_t>(orders->ColumnIndex("IDNO"));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(orders->AsDouble(a, day), orders->AsDouble(a, number)) >
               std::pair(orders->AsDouble(b, day), orders->AsDouble(b, number));
    });
    for (size_t r : order) {
        // The total adds TUTAR over every listed row.
        total += orders->AsDouble(r, static_cast<size_t>(amount));
        html.Raw("<tr>");
        for (const char* name : shown) {
            auto c = static_cast<size_t>(orders->ColumnIndex(name));
            // IDNO is printed as a whole number whatever its column type. Through CellText, a
            // floating-point column would show as an amount such as "7,00".
            std::string text = std::string(name) == "IDNO"
                                   ? std::to_string(static_cast<long long>(orders->AsDouble(r, c)))
                                   : CellText(*orders, r, c);
            html.Open("td",
                      {{"class", IsNumber(orders->Column(c).type) ? std::string("sayi") : std::string()}});
            if (std::string(name) == "IDNO") {
                // The link opens the lines of that order but carries none of the current filter
                // fields, so the list below it is unfiltered.
                html.Element("a", text, {{"href", "/orders?no=" + text}});
            } else {
                html.Text(text);
            }
            html.Close("td");
        }
        html.Raw("</tr>");
    }
    html.Raw("</table>").Element("p", "Toplam: " + AmountText(total) + " TL");
    return OfficePage(ctx, HttpStatus::ok, "Siparişler", notice, html);
}

HttpResponse AuditPage(PageContext& ctx) {
    std::string account = ctx.Query("cari");
    std::string since = ctx.Query("baslangic");
    std::string text = ctx.Query("icerir");
    // With no start given, the start is the first day of the current month: the "YYYY-MM-" prefix
    // of Today() followed by "01".
    if (since.empty()) {
        since = ctx.Today().substr(0, 8) + "01";
    }
    Html html;
    html.Element(
        "p",
        "Plasiyerlerin bir cari için yaptığı değişiklikler: sepet satırları, fiyatlar, iskontolar, bakiye "
        "siparişleri ve siparişler.");
    html.Open("form", {{"method", "get"}, {"action", "/audit"}});
    InputField(html, "cari", "Cari kodu", account, "search");
    InputField(html, "baslangic", "Başlangıç", since, "date");
    InputField(html, "icerir", "İçeren metin", text, "search");
    html.Raw("<button type=\"submit\">Listele</button></form>");
    Notice notice;
    // Nothing is listed until an account code is given.
    if (!account.empty()) {
        std::vector<std::vector<std::string>> rows;
        std::string error;
        if (!DayOrEmpty(since)) {
            notice = Notice::Problem("Başlangıç YYYY-AA-GG biçiminde olmalı.");
        } else if (!RepAuditRows(ctx.store, account, since, rows, error)) {
            notice = Notice::Problem("Bu kodla bir cari yok: " + account);
        } else {
            html.Raw("<table><tr><th>Zaman</th><th>Kullanıcı</th><th>İşlem</th><th>Konu</th><th>Önce → "
                     "Sonra</th></tr>");
            for (const auto& row : rows) {
                // A row is kept when the search text is empty or any of its cells contains it. The
                // match is byte for byte and case-sensitive.
                bool wanted = text.empty();
                for (const std::string& cell : row) {
                    wanted = wanted || cell.find(text) != std::string::npos;
                }
                if (!wanted) {
                    continue;
                }
                html.Raw("<tr>");
                for (const std::string& cell : row) {
                    html.Element("td", cell);
                }
                html.Raw("</tr>");
            }
            html.Raw("</table>");
        }
    }
    return OfficePage(ctx, HttpStatus::ok, "Plasiyer Denetimi", notice, html);
}

HttpResponse VersionsPage(PageContext& ctx) {
    return RenderVersions(ctx, {});
}

HttpResponse VersionSet(PageContext& ctx) {
    std::optional<long long> version = WholeNumberOf(ctx.Field("surum"));
    // Numbers above a million are refused before the cast to int.
    if (!version || *version > 1000000) {
        return RenderVersions(ctx, Notice::Problem("Sürüm 0 ile 1000000 arasında bir tam sayı olmalı."));
    }
    SetExpectedVersion(ctx.store, ctx.Who(), static_cast<int>(*version), ctx.Now());
    return RenderVersions(ctx, Notice::Done("Beklenen sürüm " + std::to_string(*version) + " oldu."));
}

HttpResponse SetupUpload(PageContext& ctx) {
    const UploadPart* file = ctx.File("dosya");
    // This covers a missing "dosya" part; how ctx.File treats an empty file part is up to
    // ctx.File.
    if (!file) {
        return RenderVersions(ctx, Notice::Problem("Bir dosya seçiniz."));
    }
    std::string error;
    // On failure, InstallSetupFile's error text becomes the notice as it is.
    if (!InstallSetupFile(ctx.store, ctx.Who(), ctx.options.setupDir, file->data, ctx.Now(), error)) {
        return RenderVersions(ctx, Notice::Problem(error));
    }
    return RenderVersions(ctx,
                          Notice::Done(file->fileName + " yüklendi (" + std::to_string(file->data.size()) +
                                       " bayt); programlar " + kSetupFileName + " olarak indirir."));
}
