/*
 * Sends one MailMessage through libcurl's SMTP client. The message is formatted once, libcurl
 * pulls it in pieces through ReadPart, and the envelope sender and recipients go in angle
 * brackets. GlobalInit runs libcurl's process-wide setup once before the first handle is made. The
 * result is empty on success, else libcurl's error text with the server's last reply code.
 */
#include "server/mail/smtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

struct Reader {
    const std::string* text;
    std::size_t pos = 0;
};

// libcurl calls this again and again with room for size*count bytes; it copies the next piece and
// advances `pos`, and a return of 0 once everything is copied ends the upload.
std::size_t ReadPart(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* reader = static_cast<Reader*>(user);
    std::size_t room = size * count;
    std::size_t left = reader->text->size() - reader->pos;
    std::size_t n = std::min(room, left);
    std::memcpy(buffer, reader->text->data() + reader->pos, n);
    reader->pos += n;
    return n;
}

void GlobalInit() {
    static std::once_flag once;
    // call_once runs the global setup exactly once even when several threads send their first mail
    // at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

std::string SendMail(const SmtpSettings& smtp, const MailMessage& message) {
    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        return "libcurl could not start";
    }
    std::string data = FormatMail(message, std::time(nullptr));
    Reader reader{&data};
    curl_slist* recipients = nullptr;
    for (const std::string& to : message.to) {
        // Each recipient goes into the RCPT list in angle brackets, matching the MAIL FROM form.
        recipients = curl_slist_append(recipients, ("<" + to + ">").c_str());
    }
    // The list is freed on every return path, including the failures below.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> keep(recipients, curl_slist_free_all);
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    std::string from = "<" + message.from + ">";
    curl_easy_setopt(c, CURLOPT_URL, smtp.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadPart);
    curl_easy_setopt(c, CURLOPT_READDATA, &reader);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Keeps libcurl from using signals for its timeouts, as this runs on a thread of its own.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(smtp.timeoutSeconds));
    // Connecting may take at most 30 seconds even when the whole transfer is allowed longer.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(std::min(smtp.timeoutSeconds, 30)));
    if (!smtp.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, smtp.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, smtp.password.c_str());
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    } else {
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    }
    CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        return {};
    }
    // The error buffer holds libcurl's detailed text when it wrote one; otherwise the generic text
    // of the code is used.
    std::string text = error[0] != '\0' ? error : curl_easy_strerror(code);
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    // A failure after the server replied adds its code, e.g. "... (SMTP 550)".
    if (response != 0) {
        text += " (SMTP " + std::to_string(response) + ")";
    }
    return text.empty() ? "sending failed" : text;
}
