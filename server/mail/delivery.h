#pragma once

#include "server/mail/smtp.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Store;

// Where the outbox goes and how hard the server tries.
struct MailSettings {
    SmtpSettings smtp;
    std::string from;               // the sender of every mail
    std::string toRequests;         // account requests of the web form
    std::string toMails;            // the dealers' free-text mails
    std::string toPasswordRequests; // password-change requests
    int retrySeconds = 60;          // the first pause after a failed try; doubles up to an hour
    int giveUpSeconds = 2 * 24 * 3600;
    int pollSeconds = 5; // how often the outbox is looked at (other instances write to it too)

    bool Configured() const { return !smtp.url.empty() && !from.empty(); }
};

// What the settings leave undelivered, one line each (empty when every kind goes out): told
// at start and by `admin list-outbox`.
std::vector<std::string> MailSettingsNotes(const MailSettings& settings);

// Counts of the outbox for the metrics: entries waiting to go out and entries given up.
struct OutboxCounts {
    std::int64_t waiting = 0;
    std::int64_t failed = 0;
    std::int64_t sent = 0;
};
OutboxCounts CountOutbox(Store& store);

// Sends the outbox by SMTP from a thread of its own. Each entry is first claimed in the
// database (a conditional UPDATE that names this instance and a lease time), so any number of
// instances over one database send every entry once; an instance that dies while it sends
// leaves its claim to run out, and another one takes the entry over. A failed try is repeated
// after a growing pause; after `giveUpSeconds` from the first try the entry is marked failed.
class MailDelivery {
public:
    using Log = std::function<void(const std::string&)>;
    MailDelivery(std::shared_ptr<Store> store, MailSettings settings, Log log);
    ~MailDelivery();
    MailDelivery(const MailDelivery&) = delete;
    MailDelivery& operator=(const MailDelivery&) = delete;

    void Start();
    void Stop();
    // One pass over the due entries; answers how many were tried.
    int RunOnce();

    std::int64_t SentCount() const { return sent_; }
    std::int64_t FailedTries() const { return failedTries_; }

private:
    void Loop();
    void Deliver(std::int64_t id, std::int64_t now);

    std::shared_ptr<Store> store_;
    MailSettings settings_;
    Log log_;
    std::string owner_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<std::int64_t> sent_{0};
    std::atomic<std::int64_t> failedTries_{0};
};
