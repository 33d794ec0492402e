/*
 * Keeps string-keyed answers in memory, cleared whenever the number read from reference_stamp
 * differs from the last one. Fresh serves a kept answer under the mutex until interval_ has passed
 * since the last stamp read. After that, the session Get rereads the stamp and loads a missing
 * answer. The Store overload tries Fresh before leasing a session, so a fresh hit takes nothing
 * from the pool.
 */
#include "server/services/referencecache.h"

#include "server/store/query.h"

PacketPtr ReferenceCache::Fresh(const std::string& key, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (everChecked_ && now - checked_ < interval_) {
        if (auto it = answers_.find(key); it != answers_.end()) {
            return it->second;
        }
    }
    return nullptr;
}

PacketPtr ReferenceCache::Get(Store& store, const std::string& key,
                              const std::function<PacketPtr(soci::session&)>& load) {
    if (PacketPtr kept = Fresh(key, std::chrono::steady_clock::now())) {
        return kept;
    }
    Store::Lease lease = store.Acquire();
    return Get(lease.Session(), key, load);
}

PacketPtr ReferenceCache::Get(soci::session& sql, const std::string& key,
                              const std::function<PacketPtr(soci::session&)>& load) {
    auto now = std::chrono::steady_clock::now();
    if (PacketPtr kept = Fresh(key, now)) {
        return kept;
    }
    // The stamp first, then the table: an answer read after the stamp is never older than it.
    std::string stamp = std::to_string(QueryInt(sql, "SELECT stamp FROM reference_stamp", Params()));
    {
        std::lock_guard lock(mutex_);
        if (!everChecked_ || stamp != stamp_) {
            answers_.clear();
            stamp_ = stamp;
        }
        everChecked_ = true;
        checked_ = now;
        if (auto it = answers_.find(key); it != answers_.end()) {
            return it->second;
        }
    }
    // load runs outside the lock, so a slow query holds up no other key; two callers may then load
    // the same key at once.
    PacketPtr answer = load(sql);
    std::lock_guard lock(mutex_);
    // Another caller may have read a newer stamp while load ran; keeping this older answer would
    // mix it into the newer set.
    if (stamp == stamp_) {
        answers_[key] = answer;
    }
    return answer;
}
