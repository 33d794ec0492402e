#pragma once

// What the pages of the back office share: the request as the dispatcher has checked it (a
// session, a role allowed for the page, a valid form token for a POST), the page frame and forms.

#include "server/http/httptypes.h"
#include "server/office/html.h"
#include "server/office/office.h"
#include "server/office/upload.h"
#include "server/services/staff.h"
#include "server/web/webtext.h"

#include <string>
#include <vector>

class Store;

struct PageContext {
    const HttpRequest& request;
    Store& store;
    const OfficeOptions& options;
    StaffSession session;
    FormFields query;
    FormFields form;               // posted fields (plain fields of a multipart body too)
    std::vector<UploadPart> files; // files of a multipart body

    const StaffMember& Who() const { return session.staff; }
    bool IsManager() const { return session.staff.role == kRoleManager; }
    // "YYYY-MM-DDTHH:MM:SS" of the office's clock.
    std::string Now() const;
    std::string Today() const;
    // A posted field, trimmed; "" when missing.
    std::string Field(std::string_view name) const;
    // A field of the address's query, trimmed.
    std::string Query(std::string_view name) const;
    // A posted file by field name; null when none was sent.
    const UploadPart* File(std::string_view name) const;
};

// A message above a page's content.
struct Notice {
    enum class Kind { None, Done, Problem } kind = Kind::None;
    std::string text;
    static Notice Done(std::string t) { return {Kind::Done, std::move(t)}; }
    static Notice Problem(std::string t) { return {Kind::Problem, std::move(t)}; }
};

// The page frame: title, the menu of the pages the role may open, the staff member and the
// logout button, the notice, then `body`.
HttpResponse OfficePage(const PageContext& ctx, HttpStatus status, const std::string& title,
                        const Notice& notice, const Html& body);
// <form method="post" action="..."> with the session's form token.
void FormStart(Html& html, const PageContext& ctx, const char* action, bool multipart = false);
// A form of one button that posts `fields` to `action`.
void ButtonForm(Html& html, const PageContext& ctx, const char* action,
                std::initializer_list<std::pair<const char*, std::string>> fields, const char* caption,
                const char* cssClass = "");
// A labelled text input.
void InputField(Html& html, const char* name, const char* label, const std::string& value,
                const char* type = "text");
// A whole number of the text, or nothing.
std::optional<long long> WholeNumberOf(const std::string& text);
// Seconds since 1970 as local "YYYY-MM-DD HH:MM:SS".
std::string EpochText(std::int64_t seconds);
// A value for an address's query: every byte but letters, digits and "-_.~" percent-encoded.
std::string QueryValue(std::string_view text);
// An amount as "1.234,56".
std::string AmountText(double amount);

// The last import of every kind, as a table.
void LastImportsHtml(Html& html, Store& store);

// The pages. Each runs only after the dispatcher's checks.
HttpResponse DashboardPage(PageContext& ctx);
HttpResponse ComputersPage(PageContext& ctx);
HttpResponse ComputersApprove(PageContext& ctx);
HttpResponse ComputersRefuse(PageContext& ctx);
HttpResponse UsersPage(PageContext& ctx);
HttpResponse UsersAction(PageContext& ctx);
HttpResponse PasswordRequestAction(PageContext& ctx);
HttpResponse StaffLogPage(PageContext& ctx);
HttpResponse NoticesPage(PageContext& ctx);
HttpResponse NoticesPreview(PageContext& ctx);
HttpResponse NoticesPost(PageContext& ctx);
HttpResponse AnnouncementsPage(PageContext& ctx);
HttpResponse AnnouncementSave(PageContext& ctx);
HttpResponse AnnouncementDelete(PageContext& ctx);
HttpResponse AnnouncementPicture(PageContext& ctx);
HttpResponse BannerSave(PageContext& ctx);
HttpResponse BannerClear(PageContext& ctx);
HttpResponse BannerPicture(PageContext& ctx);
HttpResponse ExchangePage(PageContext& ctx);
HttpResponse ExchangeImport(PageContext& ctx);
HttpResponse ExchangeKeys(PageContext& ctx);
HttpResponse OutboxPage(PageContext& ctx);
HttpResponse OutboxResend(PageContext& ctx);
HttpResponse OrdersPage(PageContext& ctx);
HttpResponse AuditPage(PageContext& ctx);
HttpResponse VersionsPage(PageContext& ctx);
HttpResponse VersionSet(PageContext& ctx);
HttpResponse SetupUpload(PageContext& ctx);
