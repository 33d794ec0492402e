// The pages of computers, users, requests and the staff log.
#include "server/office/officepage.h"

#include "common/error.h"
#include "server/services/backoffice.h"

namespace {

// Maps the numeric customer type to its label: 1 and 2 give "Plasiyer", 3 and 4 give "Bayi", and
// any other number, 0 included, gives "?". Both the detail line and the user table use it.
const char* TypeName(int customerType) {
    switch (customerType) {
    case 1:
    case 2:
        return "Plasiyer";
    case 3:
    case 4:
        return "Bayi";
    default:
        return "?";
    }
}

// Turns a request's stored status into the text shown in the recent-requests table. Each of the
// four known values has its own text, and any other status, empty included, falls through to
// "işlendi".
const char* StatusName(const std::string& status) {
    if (status == "pending") {
        return "bekliyor";
    }
    if (status == "approved") {
        return "onaylandı";
    }
    if (status == "applied") {
        return "uygulandı";
    }
    if (status == "refused") {
        return "reddedildi";
    }
    return "işlendi";
}

// Writes one row per captioned field of a request and skips fields whose value is empty. A request
// with no filled fields still gets an empty table element.
void RequestFields(Html& html, const InboxRequest& q) {
    html.Raw("<table class=\"alanlar\">");
    for (const auto& [caption, value] : q.fields) {
        if (value.empty()) {
            continue;
        }
        html.Raw("<tr><td>").Text(caption).Raw("</td><td>").Text(value).Raw("</td></tr>");
    }
    html.Raw("</table>");
}

// Builds the computers page in two parts: every pending account request, up to 200, as a box with
// its own forms, then the latest 30 requests of any status as a table. The same function draws the
// plain page and the result of each action, so the lists always reflect the store after the
// action.
HttpResponse RenderComputers(PageContext& ctx, const Notice& notice) {
    Html html;
    std::vector<InboxRequest> pending = AccountRequests(ctx.store, true, 200);
    // The count in the heading is the size of the fetched list, so with more than 200 pending
    // requests it still reads 200.
    html.Element("h2", "Bekleyen hesap istekleri (" + std::to_string(pending.size()) + ")");
    if (pending.empty()) {
        html.Element("p", "Bekleyen istek yok.");
    }
    for (const InboxRequest& q : pending) {
        std::string id = std::to_string(q.id);
        html.Open("div", {{"class", "kutu"}, {"id", "istek-" + id}})
            .Open("p")
            .Raw("<b>İstek No ")
            .Text(id)
            .Raw("</b> · ")
            .Text(q.at)
            .Raw(" · Bilgisayar ID: <b>")
            .Text(q.computer)
            .Raw("</b></p>");
        RequestFields(html, q);
        // Two forms post to the same address and differ only in the hidden "yol" value. "yeni"
        // carries the fields for opening a new user, and "mevcut" carries only the name of an
        // existing user; ComputersApprove branches on it.
        FormStart(html, ctx, "/computers/approve");
        html.Void("input", {{"type", "hidden"}, {"name", "istek"}, {"value", id}})
            .Void("input", {{"type", "hidden"}, {"name", "yol"}, {"value", "yeni"}})
            .Raw("<b>Yeni kullanıcı aç:</b> ");
        // Prefilled with the user name written in the request.
        InputField(html, "kullanici", "Kullanıcı adı", q.wantedUser);
        // Type 3 is preselected. ComputersApprove reads the posted "tip" back as a whole number.
        html.Raw("<label>Tip <select name=\"tip\"><option value=\"3\" selected>3 Bayi</option>"
                 "<option value=\"4\">4 Bayi (kampanyasız)</option><option value=\"1\">1 Plasiyer</option>"
                 "<option value=\"2\">2 Plasiyer</option></select></label>");
        InputField(html, "cari", "Cari kodu (bayi)", "");
        InputField(html, "plasiyer", "Plasiyer adı (plasiyer)", "");
        html.Raw("<button type=\"submit\">Onayla ve aç</button></form>");
        FormStart(html, ctx, "/computers/approve");
        html.Void("input", {{"type", "hidden"}, {"name", "istek"}, {"value", id}})
            .Void("input", {{"type", "hidden"}, {"name", "yol"}, {"value", "mevcut"}})
            .Raw("<b>Ya da mevcut kullanıcıya bağla:</b> ");
        InputField(html, "mevcut", "Kullanıcı adı", "");
        html.Raw("<button type=\"submit\">Onayla ve bağla</button></form>");
        // Refusing posts only the request number.
        ButtonForm(html, ctx, "/computers/refuse", {{"istek", id}}, "Reddet", "tehlike");
        html.Close("div");
    }
    std::vector<InboxRequest> all = AccountRequests(ctx.store, false, 30);
    html.Element("h2", "Son istekler");
    html.Raw("<table><tr><th>No</th><th>Zaman</th><th>Bilgisayar "
             "ID</th><th>Firma</th><th>Kullanıcı</th><th>Durum</th></tr>");
    for (const InboxRequest& q : all) {
        std::string firm;
        // The firm shown is the value of the field captioned "Firma Adı". It stays empty when no
        // field has that caption, and when several do, the last one wins.
        for (const auto& [caption, value] : q.fields) {
            if (caption == "Firma Adı") {
                firm = value;
            }
        }
        html.Raw("<tr><td>")
            .Number(q.id)
            .Raw("</td><td>")
            .Text(q.at)
            .Raw("</td><td>")
            .Text(q.computer)
            .Raw("</td><td>")
            .Text(firm)
            .Raw("</td><td>")
            .Text(q.wantedUser)
            .Raw("</td><td>")
            .Text(StatusName(q.status))
            .Raw("</td></tr>");
    }
    html.Raw("</table>");
    // A problem notice gives status 422 with the page still drawn, so the form and its message
    // reach the browser together. A done or empty notice gives 200.
    return OfficePage(
        ctx, notice.kind == Notice::Kind::Problem ? HttpStatus::unprocessable_entity : HttpStatus::ok,
        "Bilgisayarlar ve Hesap İstekleri", notice, html);
}

// Draws the manager's buttons for one user. Each is a small form posting to /users/action with
// "islem" naming the action, the user's name and the id. The active flag decides whether the first
// button deactivates or activates. The id is posted so RenderUsers can reopen this user's details
// after the action.
void UserActions(Html& html, const PageContext& ctx, const UserRow& u) {
    std::string id = std::to_string(u.id);
    if (u.active) {
        ButtonForm(html, ctx, "/users/action", {{"islem", "pasif"}, {"kullanici", u.name}, {"id", id}},
                   "Pasif yap", "tehlike");
    } else {
        ButtonForm(html, ctx, "/users/action", {{"islem", "aktif"}, {"kullanici", u.name}, {"id", id}},
                   "Aktif yap");
    }
    ButtonForm(html, ctx, "/users/action", {{"islem", "kilit"}, {"kullanici", u.name}, {"id", id}},
               "Kilidi aç", "ikincil");
    ButtonForm(html, ctx, "/users/action", {{"islem", "oturum"}, {"kullanici", u.name}, {"id", id}},
               "Oturumları kapat", "ikincil");
    ButtonForm(html, ctx, "/users/action", {{"islem", "sifre"}, {"kullanici", u.name}, {"id", id}},
               "Yeni şifre ver");
}

// Builds the users page: the search form, one user's details when an id is given, the searched
// user list, reps with their account codes, and pending password requests. `extra` is placed
// first, above the search form; UsersAction uses it to show a newly issued password.
HttpResponse RenderUsers(PageContext& ctx, const Notice& notice, const Html& extra) {
    Html html;
    html.Append(extra);
    std::string text = ctx.Query("ara");
    html.Open("form", {{"method", "get"}, {"action", "/users"}});
    InputField(html, "ara", "Kullanıcı, cari ya da plasiyer", text, "search");
    html.Raw("<button type=\"submit\">Ara</button></form>");
    // Takes the user to show from "id" in the query string, or else from the posted "id" field,
    // which is how a POST from UserActions comes back to the same user. A missing or non-numeric
    // id shows no detail box.
    std::optional<long long> shown = WholeNumberOf(ctx.Query("id"));
    if (!shown) {
        shown = WholeNumberOf(ctx.Field("id"));
    }
    if (shown) {
        // An id with no matching user likewise shows no detail box, and no message either.
        if (std::optional<UserDetail> d = FindUserDetail(ctx.store, *shown)) {
            const UserRow& u = d->user;
            html.Open("div", {{"class", "kutu"}})
                .Element("h2", "Kullanıcı: " + u.name)
                .Open("p")
                .Text(std::string(TypeName(u.customerType)) + " (tip " + std::to_string(u.customerType) +
                      "), " + (u.active ? "aktif" : "pasif"))
                .Text(u.accountCode.empty() ? "" : ", cari " + u.accountCode + " " + u.accountName)
                .Text(u.repName.empty() ? "" : ", plasiyer " + u.repName)
                .Close("p");
            // Only managers get the action buttons; all the lists are drawn for every caller.
            if (ctx.IsManager()) {
                UserActions(html, ctx, u);
            }
            html.Raw("<h2>Bilgisayarlar</h2><table><tr><th>Bilgisayar ID</th><th>Ad</th><th>Kayıt</th></tr>");
            for (const auto& c : d->computers) {
                html.Raw("<tr><td>")
                    .Text(c.identity)
                    .Raw("</td><td>")
                    .Text(c.name)
                    .Raw("</td><td>")
                    .Text(c.registeredAt)
                    .Raw("</td></tr>");
            }
            html.Raw("</table><h2>Oturumlar</h2><table><tr><th>Bilgisayar "
                     "ID</th><th>Adres</th><th>Açılış</th><th>Son "
                     "kullanım</th></tr>");
            for (const auto& s : d->sessions) {
                html.Raw("<tr><td>")
                    .Text(s.computer)
                    .Raw("</td><td>")
                    .Text(s.address)
                    .Raw("</td><td>")
                    .Text(EpochText(s.createdAt))
                    .Raw("</td><td>")
                    .Text(EpochText(s.lastSeenAt))
                    .Raw("</td></tr>");
            }
            html.Raw(
                "</table><h2>Hatalı girişler ve kilitler</h2><table><tr><th>Adres</th><th>Hata</th><th>Kilit "
                "bitişi</th></tr>");
            for (const auto& l : d->locks) {
                html.Raw("<tr><td>")
                    .Text(l.subject)
                    .Raw("</td><td class=\"sayi\">")
                    .Number(l.failures)
                    .Raw("</td><td>")
                    .Text(EpochText(l.lockedUntil))
                    .Raw("</td></tr>");
            }
            html.Raw("</table></div>");
        }
    }
    html.Raw("<h2>Kullanıcılar</h2><table><tr><th>Kullanıcı</th><th>Tip</th><th>Durum</th><th>Cari</"
             "th><th>Plasiyer</th>"
             "<th>Bilgisayar</th><th>Oturum</th></tr>");
    // Filtered by the search text and cut at 200 rows. Each name links back to this page with its
    // id, which opens the detail box.
    for (const UserRow& u : FindUsers(ctx.store, text, 200)) {
        html.Raw("<tr><td>")
            .Element("a", u.name, {{"href", "/users?id=" + std::to_string(u.id)}})
            .Raw("</td><td>")
            .Text(TypeName(u.customerType))
            .Raw("</td><td>")
            .Text(u.active ? "aktif" : "pasif")
            .Raw("</td><td>")
            .Text(u.accountCode.empty() ? "" : u.accountCode + " " + u.accountName)
            .Raw("</td><td>")
            .Text(u.repName)
            .Raw("</td><td class=\"sayi\">")
            .Number(u.computers)
            .Raw("</td><td class=\"sayi\">")
            .Number(u.sessions)
            .Raw("</td></tr>");
    }
    html.Raw("</table>");
    html.Raw("<h2>Plasiyerler ve "
             "carileri</h2><table><tr><th>Plasiyer</th><th>Kod</th><th>Telefon</th><th>Mail</th>"
             "<th>Cari</th><th>Cariler</th></tr>");
    // Each rep's account codes are joined with ", ", and the count column is the number of those
    // codes.
    for (const RepAccounts& rep : ListRepAccounts(ctx.store)) {
        std::string codes;
        for (const std::string& code : rep.accounts) {
            codes += (codes.empty() ? "" : ", ") + code;
        }
        // The name links to a search for that name, so following it narrows the user list above to
        // matching users.
        html.Raw("<tr><td>")
            .Element("a", rep.name, {{"href", "/users?ara=" + QueryValue(rep.name)}})
            .Raw("</td><td>")
            .Text(rep.code)
            .Raw("</td><td>")
            .Text(rep.phone)
            .Raw("</td><td>")
            .Text(rep.mail)
            .Raw("</td><td class=\"sayi\">")
            .Number(static_cast<long long>(rep.accounts.size()))
            .Raw("</td><td>")
            .Text(codes)
            .Raw("</td></tr>");
    }
    html.Raw("</table>");
    // Up to 100 pending password requests; as above, the count in the heading is the number
    // fetched.
    std::vector<InboxRequest> requests = PasswordRequests(ctx.store, true, 100);
    html.Element("h2", "Bekleyen şifre değişikliği istekleri (" + std::to_string(requests.size()) + ")");
    html.Raw("<table><tr><th>No</th><th>Zaman</th><th>Kullanıcı</th><th>Bilgisayar "
             "ID</th><th>Firma</th><th></th></tr>");
    for (const InboxRequest& q : requests) {
        std::string firm;
        for (const auto& [caption, value] : q.fields) {
            if (caption == "Firma Adı") {
                firm = value;
            }
        }
        std::string id = std::to_string(q.id);
        html.Raw("<tr><td>")
            .Text(id)
            .Raw("</td><td>")
            .Text(q.at)
            .Raw("</td><td>")
            .Text(q.userName.empty() ? q.wantedUser : q.userName)
            .Raw("</td><td>")
            .Text(q.computer)
            .Raw("</td><td>")
            .Text(firm)
            .Raw("</td><td>");
        // The apply and refuse buttons appear only for managers; other callers get an empty last
        // cell.
        if (ctx.IsManager()) {
            ButtonForm(html, ctx, "/users/password-request", {{"istek", id}, {"islem", "uygula"}}, "Uygula");
            ButtonForm(html, ctx, "/users/password-request", {{"istek", id}, {"islem", "reddet"}}, "Reddet",
                       "tehlike");
        }
        html.Raw("</td></tr>");
    }
    html.Raw("</table>");
    return OfficePage(
        ctx, notice.kind == Notice::Kind::Problem ? HttpStatus::unprocessable_entity : HttpStatus::ok,
        "Kullanıcılar", notice, html);
}

} // namespace

// The plain page carries no notice, so it always answers 200.
HttpResponse ComputersPage(PageContext& ctx) {
    return RenderComputers(ctx, {});
}

// Approves one pending account request from either form on the computers page. A missing or
// non-numeric "istek" is rejected before any other field is read. "yol" equal to "mevcut" links
// the computer to a named existing user, which must not be empty; any other value opens a new
// user.
HttpResponse ComputersApprove(PageContext& ctx) {
    std::optional<long long> id = WholeNumberOf(ctx.Field("istek"));
    if (!id) {
        return RenderComputers(ctx, Notice::Problem("İstek numarası geçersiz."));
    }
    Approval approval;
    if (ctx.Field("yol") == "mevcut") {
        approval.existingUser = ctx.Field("mevcut");
        if (approval.existingUser.empty()) {
            return RenderComputers(ctx, Notice::Problem("Bağlanacak kullanıcının adını yazınız."));
        }
    } else {
        approval.userName = ctx.Field("kullanici");
        // A missing or non-numeric type becomes 0; judging that value is left to
        // ApproveAccountRequest.
        approval.customerType = static_cast<int>(WholeNumberOf(ctx.Field("tip")).value_or(0));
        approval.accountCode = ctx.Field("cari");
        approval.repName = ctx.Field("plasiyer");
    }
    // An Error thrown by the approval becomes a problem notice carrying its message. On success,
    // the text the approval returns is shown as done.
    try {
        return RenderComputers(
            ctx, Notice::Done(ApproveAccountRequest(ctx.store, ctx.Who(), *id, approval, ctx.Now())));
    } catch (const Error& e) {
        return RenderComputers(ctx, Notice::Problem(e.what()));
    }
}

// A bad number and a request that RefuseRequest rejects give the same message.
HttpResponse ComputersRefuse(PageContext& ctx) {
    std::optional<long long> id = WholeNumberOf(ctx.Field("istek"));
    if (!id || !RefuseRequest(ctx.store, ctx.Who(), *id, ctx.Now())) {
        return RenderComputers(ctx, Notice::Problem("Bekleyen böyle bir istek yok."));
    }
    return RenderComputers(ctx, Notice::Done("İstek " + std::to_string(*id) + " reddedildi."));
}

HttpResponse UsersPage(PageContext& ctx) {
    return RenderUsers(ctx, {}, Html());
}

// Runs one per-user action, chosen by "islem", and draws the users page again. Each branch sets
// `found` from its store call and prepares the done message, which is shown only when the user was
// found. An unknown action is rejected before any store call.
HttpResponse UsersAction(PageContext& ctx) {
    std::string user = ctx.Field("kullanici");
    std::string action = ctx.Field("islem");
    std::string now = ctx.Now();
    Html extra;
    bool found = false;
    std::string done;
    if (action == "pasif" || action == "aktif") {
        found = SetUserActive(ctx.store, ctx.Who(), user, action == "aktif", now);
        done = user + (action == "aktif" ? " aktif yapıldı." : " pasif yapıldı; oturumları kapatıldı.");
    } else if (action == "kilit") {
        // UnlockUser fills this with the number of locks it ended. For example, 2 gives "… için 2
        // kilit açıldı.".
        long long ended = 0;
        found = UnlockUser(ctx.store, ctx.Who(), user, now, ended);
        done = user + " için " + std::to_string(ended) + " kilit açıldı.";
    } else if (action == "oturum") {
        found = EndUserSessions(ctx.store, ctx.Who(), user, now);
        done = user + " kullanıcısının oturumları kapatıldı.";
    } else if (action == "sifre") {
        // An empty password is taken to mean no such user. Otherwise the password appears only in
        // `extra` on this one response.
        std::string password = NewRandomPassword(ctx.store, ctx.Who(), user, now);
        found = !password.empty();
        if (found) {
            done = user + " için yeni şifre verildi; oturumları kapatıldı.";
            extra.Open("p", {{"class", "kutu"}})
                .Raw("Yeni şifre (yalnızca şimdi gösterilir, kullanıcıya iletiniz): ")
                .Element("span", password, {{"class", "sifre"}, {"id", "yeni-sifre"}})
                .Close("p");
        }
    } else {
        return RenderUsers(ctx, Notice::Problem("Bilinmeyen işlem."), extra);
    }
    if (!found) {
        return RenderUsers(ctx, Notice::Problem("Böyle bir kullanıcı yok: " + user), extra);
    }
    return RenderUsers(ctx, Notice::Done(done), extra);
}

// Handles a password request's buttons: "reddet" refuses the request, and any other "islem"
// applies it. Before applying, the request must exist and still be "pending", so a second click on
// a request already handled gets a problem notice.
HttpResponse PasswordRequestAction(PageContext& ctx) {
    std::optional<long long> id = WholeNumberOf(ctx.Field("istek"));
    if (!id) {
        return RenderUsers(ctx, Notice::Problem("İstek numarası geçersiz."), Html());
    }
    if (ctx.Field("islem") == "reddet") {
        if (!RefuseRequest(ctx.store, ctx.Who(), *id, ctx.Now())) {
            return RenderUsers(ctx, Notice::Problem("Bekleyen böyle bir istek yok."), Html());
        }
        return RenderUsers(ctx, Notice::Done("Şifre isteği " + std::to_string(*id) + " reddedildi."), Html());
    }
    std::optional<InboxRequest> request = FindRequest(ctx.store, *id);
    if (!request || request->status != "pending") {
        return RenderUsers(ctx, Notice::Problem("Bekleyen böyle bir istek yok."), Html());
    }
    std::string user;
    // Each outcome other than Applied returns its own problem notice. On Applied, `user` holds the
    // name the call wrote into it.
    switch (ApplyPasswordRequest(ctx.store, ctx.Who(), *id, "", ctx.Now(), user)) {
    case PasswordRequestOutcome::NoPasswordRequest:
        return RenderUsers(ctx, Notice::Problem("Bu istekte uygulanacak bir şifre yok."), Html());
    case PasswordRequestOutcome::UserGone:
        return RenderUsers(ctx, Notice::Problem("İsteği gönderen kullanıcı artık yok."), Html());
    case PasswordRequestOutcome::Applied:
        break;
    }
    return RenderUsers(ctx, Notice::Done(user + " kullanıcısının şifresi istekteki şifre ile değiştirildi."),
                       Html());
}

// Lists up to 500 staff log entries matching the filter text, each with who made which change to
// which subject and the values before and after. The page carries no notice and always answers
// 200.
HttpResponse StaffLogPage(PageContext& ctx) {
    Html html;
    std::string text = ctx.Query("ara");
    html.Open("form", {{"method", "get"}, {"action", "/staff-log"}});
    InputField(html, "ara", "Personel, işlem ya da konu", text, "search");
    html.Raw(
        "<button type=\"submit\">Süz</button></form><table><tr><th>Zaman</th><th>Personel</th><th>İşlem</th>"
        "<th>Konu</th><th>Önce</th><th>Sonra</th></tr>");
    for (const StaffLogEntry& e : ReadStaffLog(ctx.store, text, 500)) {
        html.Raw("<tr><td>")
            .Text(e.at)
            .Raw("</td><td>")
            .Text(e.who)
            .Raw("</td><td>")
            .Text(e.change.action)
            .Raw("</td><td>")
            .Text(e.change.subject)
            .Raw("</td><td>")
            .Text(e.change.before)
            .Raw("</td><td>")
            .Text(e.change.after)
            .Raw("</td></tr>");
    }
    html.Raw("</table>");
    return OfficePage(ctx, HttpStatus::ok, "Personel Kayıtları", {}, html);
}
