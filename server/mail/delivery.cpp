/*
 * Keeps the mail outbox moving. A background thread polls the store for waiting entries of kinds
 * that have somewhere to go, and claims each row with a conditional update so that only one owner
 * sends it. It composes and sends the mail over SMTP, then records the success, or schedules the
 * next try after a doubling pause, or marks the entry failed. Start launches Loop only when the
 * settings are configured, and Stop sets `stopping_` under the mutex, wakes the wait and joins.
 * RunOnce reports how many entries it tried, and a full batch makes Loop go again without waiting.
 */
#include "server/mail/delivery.h"

#include "common/dates.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {

// How the kinds of the outbox are called in mails, and where each goes.
constexpr const char* kPasswordRequest = "istek";
constexpr const char* kRequestForm = "istekformu";
constexpr const char* kMail = "mail";
constexpr const char* kOrderConfirmation = "siparis";

// The longest pause between two tries.
constexpr std::int64_t kLongestPause = 3600;
// How many due entries one pass takes on.
constexpr int kBatch = 50;

// Unix seconds, used both for the outbox's stored times (next_attempt, claim_until, first_attempt)
// and for elapsed-time checks.
std::int64_t EpochNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The fields of a request in the order and with the labels the office knows from the form.
struct FieldLabel {
    const char* name;
    const char* label;
};
// Compose walks this array in order and writes "label: value" for each field that holds a
// non-empty string; a field that is absent or not a string is left out.
constexpr FieldLabel kFieldLabels[] = {{"idsi", "Bilgisayar ID"}, {"firmaadi", "Firma Adı"},
                                       {"adres1", "Adres"},       {"adres2", "Adres2"},
                                       {"ilce", "İlçe"},          {"sehir", "Şehir"},
                                       {"telefon", "Telefon"},    {"fax", "Fax"},
                                       {"vd", "Vergi Dairesi"},   {"vn", "Vergi No"},
                                       {"yetkili", "Yetkili"},    {"kullaniciadi", "Kullanıcı Adı"},
                                       {"mail", "Mail"},          {"kargoambar", "Kargo Ambar"}};

// A message of the client's mail window arrives as its lines in comma-text form: back into
// lines (a quoted line keeps its commas, a doubled quote is one quote).
std::string FromCommaText(const std::string& text) {
    // Each pass reads one line up to the next unquoted comma; for example `a,"b,c"` gives
    // "a\nb,c", and an empty text gives an empty result.
    std::string out;
    std::size_t i = 0;
    bool first = true;
    while (i <= text.size()) {
        std::string line;
        // A quoted line ends at its closing quote; any text after that quote, up to the next
        // comma, is added to the line as it stands.
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        line += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                line += text[i++];
            }
            while (i < text.size() && text[i] != ',') {
                line += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',') {
                line += text[i++];
            }
        }
        // Lines are joined with "\n", so no newline is added before the first line.
        out += (first ? "" : "\n") + line;
        first = false;
        if (i >= text.size()) {
            break;
        }
        ++i; // the comma
        if (i == text.size()) {
            out += "\n";
        }
    }
    return out;
}

std::string FieldText(const nlohmann::json& fields, const char* name) {
    auto it = fields.find(name);
    // A missing field, or one that is not a string (a number, say), gives an empty string, which
    // callers treat as absent.
    return it != fields.end() && it->is_string() ? it->get<std::string>() : std::string();
}

struct Entry {
    std::int64_t id = 0;
    std::string createdAt, kind, subject, body, fields, recipient, replyTo;
    std::int64_t attempts = 0;
    std::int64_t firstAttempt = 0;
};

// The addresses of an entry's kind; empty when the settings name none.
std::string AddressesOf(const MailSettings& settings, const Entry& entry) {
    if (entry.kind == kPasswordRequest) {
        return settings.toPasswordRequests;
    }
    if (entry.kind == kRequestForm) {
        return settings.toRequests;
    }
    if (entry.kind == kMail) {
        return settings.toMails;
    }
    if (entry.kind == kOrderConfirmation) {
        return entry.recipient;
    }
    return {};
}

// The mail of an outbox entry. A request's wanted password is kept only as its hash and never
// written into a mail: the mail says that the request waits for the operator.
MailMessage Compose(const MailSettings& settings, const Entry& entry, std::string& problem) {
    MailMessage message;
    message.from = settings.from;
    // A list that does not split, or that splits into nothing, sets `problem`; Deliver counts such
    // a problem as hopeless and marks the entry failed at once, with no further tries.
    if (!SplitAddresses(AddressesOf(settings, entry), message.to) || message.to.empty()) {
        problem = "no valid address to send to";
        return message;
    }
    // The buffer is one byte larger than what gethostname may fill, so the name always ends in a
    // zero; if the buffer stays empty, a fixed name takes its place.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    message.messageId = "outbox-" + std::to_string(entry.id) + "@" + (host[0] ? host : "zubra-server");
    if (entry.kind == kOrderConfirmation) {
        message.subject = entry.subject;
        message.body = entry.body;
        if (IsPlainAddress(entry.replyTo)) {
            message.replyTo = entry.replyTo;
        }
        return message;
    }
    // Parsing with exceptions off gives a discarded value for bad JSON, which is not an object, so
    // the fields fall back to an empty object and the mail is still built.
    nlohmann::json fields = nlohmann::json::parse(entry.fields.empty() ? "{}" : entry.fields, nullptr, false);
    if (!fields.is_object()) {
        fields = nlohmann::json::object();
    }
    std::string mail = FieldText(fields, "mail");
    // Only spaces at both ends are trimmed; a text of nothing but spaces becomes empty and so
    // gives no Reply-To.
    auto trimmed = mail.find_first_not_of(' ');
    mail = trimmed == std::string::npos ? std::string()
                                        : mail.substr(trimmed, mail.find_last_not_of(' ') - trimmed + 1);
    if (IsPlainAddress(mail)) {
        message.replyTo = mail;
    }
    // The entry's own subject wins; the form's "baslik" field is used only when that subject is
    // empty.
    std::string title = entry.subject.empty() ? FieldText(fields, "baslik") : entry.subject;
    std::string body;
    // The body names the admin command with the entry's id instead of any password, since only the
    // hash is stored.
    if (entry.kind == kPasswordRequest) {
        message.subject = "Şifre Değiştirme İsteği No " + std::to_string(entry.id);
        body += "Şifre değiştirme isteği bekliyor. İstenen şifre yalnızca karması olarak saklanır;\n"
                "uygulamak için sunucuda: zubra-server admin apply-password-request " +
                std::to_string(entry.id) + "\n\n";
    } else if (entry.kind == kRequestForm) {
        message.subject = title + " No " + std::to_string(entry.id);
        body += "Yeni hesap isteği (istek formu). İstenen şifre yalnızca karması olarak saklanır;\n"
                "uygulamak için sunucuda: zubra-server admin apply-password-request " +
                std::to_string(entry.id) + " KULLANICI\n\n";
    } else {
        message.subject = title;
        std::string text = FieldText(fields, "konu");
        body += FromCommaText(text) + "\n\n-- \n";
    }
    body += "İstek No: " + std::to_string(entry.id) + "\nTarih: " + entry.createdAt + "\n";
    for (const FieldLabel& f : kFieldLabels) {
        std::string value = FieldText(fields, f.name);
        if (!value.empty()) {
            body += std::string(f.label) + ": " + value + "\n";
        }
    }
    message.body = body;
    return message;
}

std::string OwnerName() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The owner name is host:pid:counter:seconds; the counter gives two MailDelivery objects in
    // the same process different names, so their claims on rows stay apart.
    static std::atomic<int> counter{0};
    return std::string(host[0] ? host : "host") + ":" + std::to_string(::getpid()) + ":" +
           std::to_string(++counter) + ":" + std::to_string(EpochNow());
}

} // namespace

// Without an SMTP URL or a sender, nothing can be sent, so the method returns that single note;
// otherwise it adds one note for each destination setting that is empty.
std::vector<std::string> MailSettingsNotes(const MailSettings& settings) {
    std::vector<std::string> notes;
    if (settings.smtp.url.empty()) {
        notes.emplace_back("no SMTP server configured (smtp_url): requests and mails are kept in the outbox "
                           "and not sent");
        return notes;
    }
    if (settings.from.empty()) {
        notes.emplace_back("no sender configured (mail_from): requests and mails are kept in the outbox and "
                           "not sent");
        return notes;
    }
    std::vector<std::string> ignored;
    if (settings.toRequests.empty()) {
        notes.emplace_back("mail_to_requests is not set: requests of the web form stay in the outbox");
    }
    if (settings.toMails.empty()) {
        notes.emplace_back("mail_to_mails is not set: the dealers' mails stay in the outbox");
    }
    if (settings.toPasswordRequests.empty()) {
        notes.emplace_back(
            "mail_to_password_requests is not set: password-change requests stay in the outbox");
    }
    return notes;
}

// Only the states waiting, failed and sent are counted; any other state is ignored, and a state
// with no rows keeps the count's default.
OutboxCounts CountOutbox(Store& store) {
    OutboxCounts counts;
    Store::Lease lease = store.Acquire();
    auto p = QueryPacket(lease.Session(), "SELECT mail_state, COUNT(*) FROM outbox GROUP BY mail_state",
                         Params(), {{"state", FieldType::String}, {"n", FieldType::LargeInt}});
    for (std::size_t r = 0; r < p->RowCount(); ++r) {
        std::string state = p->AsString(r, 0);
        std::int64_t n = p->AsInt(r, 1);
        if (state == "waiting") {
            counts.waiting = n;
        } else if (state == "failed") {
            counts.failed = n;
        } else if (state == "sent") {
            counts.sent = n;
        }
    }
    return counts;
}

MailDelivery::MailDelivery(std::shared_ptr<Store> store, MailSettings settings, Log log)
    : store_(std::move(store)), settings_(std::move(settings)), log_(std::move(log)), owner_(OwnerName()) {}

MailDelivery::~MailDelivery() {
    Stop();
}

// Does nothing when the settings are not configured or the thread already runs, so Start may be
// called more than once.
void MailDelivery::Start() {
    if (!settings_.Configured() || thread_.joinable()) {
        return;
    }
    thread_ = std::thread([this] { Loop(); });
}

// The flag is set under the mutex so that Loop's wait predicate cannot miss it. A second call,
// such as the destructor's, finds no joinable thread and only sets the flag again.
void MailDelivery::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// The mutex is released while RunOnce runs, so Stop can take it and set the flag in the meantime.
// A failed read is logged and leaves `tried` at 0, so the loop then waits a full poll interval.
void MailDelivery::Loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        int tried = 0;
        try {
            tried = RunOnce();
        } catch (const std::exception& e) {
            // The database may be away for a while (a restart of PostgreSQL): try again later.
            if (log_) {
                log_(std::string("mail: cannot read the outbox: ") + e.what());
            }
        }
        lock.lock();
        // A full batch of kBatch (50) means more entries may be due, so the next pass starts at
        // once; a smaller one waits pollSeconds, or less if Stop wakes it.
        if (tried < kBatch) {
            wake_.wait_for(lock, std::chrono::seconds(settings_.pollSeconds), [this] { return stopping_; });
        }
    }
}

int MailDelivery::RunOnce() {
    if (!settings_.Configured()) {
        return 0;
    }
    // Only kinds whose address setting is non-empty are queried, so entries without a destination
    // stay waiting; order confirmations are always included because each carries its own
    // recipient.
    std::string kinds;
    auto addKind = [&](const char* kind, const std::string& addresses) {
        if (!addresses.empty()) {
            kinds += std::string(kinds.empty() ? "" : ", ") + "'" + kind + "'";
        }
    };
    addKind(kPasswordRequest, settings_.toPasswordRequests);
    addKind(kRequestForm, settings_.toRequests);
    addKind(kMail, settings_.toMails);
    addKind(kOrderConfirmation, "always");
    std::int64_t now = EpochNow();
    std::vector<std::int64_t> due;
    {
        Store::Lease lease = store_->Acquire();
        // `claim_until < now` skips rows whose claim by another owner has not run out yet; the
        // oldest ids come first, at most kBatch of them.
        auto p =
            QueryPacket(lease.Session(),
                        "SELECT id FROM outbox WHERE mail_state = 'waiting' AND next_attempt <= :now AND "
                        "claim_until < :now2 AND kind IN (" +
                            kinds + ") ORDER BY id LIMIT " + std::to_string(kBatch),
                        Params().Add("now", now).Add("now2", now), {{"id", FieldType::LargeInt}});
        for (std::size_t r = 0; r < p->RowCount(); ++r) {
            due.push_back(p->AsInt(r, 0));
        }
    }
    int tried = 0;
    // The stop flag is checked before each entry, so Stop waits for at most the send already under
    // way.
    for (std::int64_t id : due) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
        }
        Deliver(id, EpochNow());
        ++tried;
    }
    return tried;
}

void MailDelivery::Deliver(std::int64_t id, std::int64_t now) {
    // The claim: only one instance changes the row from free to its own.
    std::int64_t lease = now + 2 * settings_.smtp.timeoutSeconds + 60;
    long long claimed = 0;
    Entry entry;
    store_->Write([&](soci::session& sql) {
        claimed = Execute(sql,
                          "UPDATE outbox SET claim_owner = :me, claim_until = :until WHERE id = :id AND "
                          "mail_state = 'waiting' AND claim_until < :now",
                          Params().Add("me", owner_).Add("until", lease).Add("id", id).Add("now", now));
    });
    // Zero rows changed means another owner holds a live claim, or the entry is no longer waiting;
    // the entry is then left alone.
    if (claimed != 1) {
        return;
    }
    {
        Store::Lease session = store_->Acquire();
        auto p = QueryPacket(session.Session(),
                             "SELECT created_at, kind, subject, body, fields, recipient, reply_to, attempts, "
                             "first_attempt FROM outbox WHERE id = :id",
                             Params().Add("id", id),
                             {{"at", FieldType::String},
                              {"kind", FieldType::String},
                              {"subject", FieldType::String},
                              {"body", FieldType::String},
                              {"fields", FieldType::String},
                              {"recipient", FieldType::String},
                              {"reply", FieldType::String},
                              {"attempts", FieldType::LargeInt},
                              {"first", FieldType::LargeInt}});
        // A row gone between the claim and this read leaves nothing to send.
        if (p->RowCount() == 0) {
            return;
        }
        entry.id = id;
        entry.createdAt = p->AsString(0, 0);
        entry.kind = p->AsString(0, 1);
        entry.subject = p->AsString(0, 2);
        entry.body = p->AsString(0, 3);
        entry.fields = p->AsString(0, 4);
        entry.recipient = p->AsString(0, 5);
        entry.replyTo = p->AsString(0, 6);
        entry.attempts = p->AsInt(0, 7);
        entry.firstAttempt = p->AsInt(0, 8);
    }
    std::string problem;
    MailMessage message = Compose(settings_, entry, problem);
    // A problem from Compose will not go away by retrying, unlike a failed SMTP send.
    bool hopeless = !problem.empty();
    if (problem.empty()) {
        problem = SendMail(settings_.smtp, message);
    }
    std::int64_t tries = entry.attempts + 1;
    // The time of the first try is kept from the entry's first attempt and is what the give-up
    // limit counts from.
    std::int64_t first = entry.firstAttempt != 0 ? entry.firstAttempt : now;
    std::int64_t after = EpochNow();
    if (problem.empty()) {
        // The update matches only while this owner still holds the claim; if the claim ran out and
        // another owner took the row, this write changes nothing.
        store_->Write([&](soci::session& sql) {
            Execute(
                sql,
                "UPDATE outbox SET mail_state = 'sent', sent_at = :at, attempts = :tries, first_attempt = "
                ":first, last_error = '', claim_owner = '', claim_until = 0 WHERE id = :id AND "
                "claim_owner = :me",
                Params()
                    .Add("at", LocalDateTimeText())
                    .Add("tries", tries)
                    .Add("first", first)
                    .Add("id", id)
                    .Add("me", owner_));
        });
        ++sent_;
        return;
    }
    ++failedTries_;
    // The entry is given up when Compose failed, or when giveUpSeconds have passed since the first
    // try; otherwise it returns to waiting.
    bool giveUp = hopeless || after - first >= settings_.giveUpSeconds;
    std::int64_t pause = settings_.retrySeconds;
    // The pause doubles once for each earlier try: with retrySeconds 60, try 3 waits 240 s; try 7
    // reaches 3840 s, which the cap below lowers to kLongestPause (3600 s).
    for (std::int64_t i = 1; i < tries && pause < kLongestPause; ++i) {
        pause *= 2;
    }
    pause = std::min<std::int64_t>(pause, kLongestPause);
    // Clearing the claim here lets the row be picked up again once next_attempt is due.
    store_->Write([&](soci::session& sql) {
        Execute(
            sql,
            "UPDATE outbox SET mail_state = :state, attempts = :tries, first_attempt = :first, "
            "next_attempt = :next, last_error = :error, claim_owner = '', claim_until = 0 WHERE id = :id AND "
            "claim_owner = :me",
            Params()
                .Add("state", giveUp ? "failed" : "waiting")
                .Add("tries", tries)
                .Add("first", first)
                .Add("next", after + pause)
                .Add("error", problem.substr(0, 1000))
                .Add("id", id)
                .Add("me", owner_));
    });
    if (log_) {
        log_("mail: outbox entry " + std::to_string(id) + " try " + std::to_string(tries) +
             " failed: " + problem +
             (giveUp ? "; given up (zubra-server admin resend " + std::to_string(id) + " tries again)"
                     : "; next try in " + std::to_string(pause) + " s"));
    }
}
