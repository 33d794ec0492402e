#pragma once

#include "remote/value.h"
#include "server/store/store.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Answers of the small reference tables (delivery types, cargo types, cargo companies) and the
// accounts' discounts, kept in memory so that their calls cost no query. Every edit of those
// tables, by the program or by an administrator in SQL, bumps the number in the table
// reference_stamp (database triggers); a server reads the stamp at most once per `interval` and
// drops its answers when it has changed. So an edit is seen by every instance behind a load
// balancer within that time.
class ReferenceCache {
public:
    static constexpr std::chrono::milliseconds kStampInterval{2000};
    explicit ReferenceCache(std::chrono::milliseconds interval = kStampInterval) : interval_(interval) {}

    // The answer kept under `key`, or the one `load` reads (and keeps) when there is none or the
    // stamp has moved on.
    PacketPtr Get(Store& store, const std::string& key, const std::function<PacketPtr(soci::session&)>& load);
    // The same through a session the caller already holds: a handler that holds one must not wait
    // for a second from the pool.
    PacketPtr Get(soci::session& sql, const std::string& key,
                  const std::function<PacketPtr(soci::session&)>& load);

private:
    // The answer kept under `key` while the stamp was read less than `interval_` ago, else null.
    PacketPtr Fresh(const std::string& key, std::chrono::steady_clock::time_point now);

    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::unordered_map<std::string, PacketPtr> answers_;
    std::string stamp_;
    std::chrono::steady_clock::time_point checked_{};
    bool everChecked_ = false;
};
