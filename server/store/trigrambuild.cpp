#include "server/store/trigrambuild.h"

#include "server/store/sqlitestatement.h"

#include <soci/sqlite3/soci-sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using sqlite_api::sqlite3;

// The tables in which FTS5 keeps a table's index: its blocks, the segments' first terms, and
// each row's size. Its settings (the _config table) stay the target's own.
const char* const kShadowTables[] = {"stock_fts_data", "stock_fts_idx", "stock_fts_docsize"};

void Exec(sqlite3* db, const std::string& text) {
    CheckSqlite(db, sqlite_api::sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr));
}

// Copies every row of `table` from one database to the other, column values as they are.
void CopyTable(sqlite3* from, sqlite3* to, const std::string& table) {
    SqliteStatement read(from, "SELECT * FROM " + table);
    const int columns = sqlite_api::sqlite3_column_count(read.Get());
    std::string marks;
    for (int c = 0; c < columns; ++c) {
        marks += c == 0 ? "?" : ", ?";
    }
    SqliteStatement write(to, "INSERT INTO " + table + " VALUES (" + marks + ")");
    while (read.Step()) {
        for (int c = 0; c < columns; ++c) {
            write.Check(sqlite_api::sqlite3_bind_value(write.Get(), c + 1,
                                                       sqlite_api::sqlite3_column_value(read.Get(), c)));
        }
        write.Step();
        write.Reset();
    }
}

} // namespace

struct TrigramTableBuilder::Impl {
    std::string declaration;
    sqlite3* db = nullptr;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::pair<long long, std::string>> queue;
    bool closed = false;
    std::atomic<bool> abandoned{false}; // the build is not wanted any more: stop soon
    std::optional<std::string> failure; // why the build failed
    std::thread thread;

    void Build() {
        try {
            // A private database in a temporary file, removed when it is closed; nothing in it
            // needs to survive a crash.
            CheckSqlite(db, sqlite_api::sqlite3_open_v2("", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                                        nullptr));
            Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-32768");
            Exec(db, "BEGIN");
            Exec(db, declaration);
            // As the catalogue's own rebuild: segments merged only when many pile up.
            Exec(db, "INSERT INTO stock_fts(stock_fts, rank) VALUES ('automerge', 0)");
            SqliteStatement insert(db, "INSERT INTO stock_fts(rowid, search_text) VALUES (?, ?)");
            std::vector<std::pair<long long, std::string>> batch;
            for (;;) {
                {
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [&] { return closed || !queue.empty(); });
                    if (queue.empty()) {
                        break;
                    }
                    batch.swap(queue);
                }
                for (const auto& [id, text] : batch) {
                    if (abandoned.load(std::memory_order_relaxed)) {
                        return;
                    }
                    insert.Check(sqlite_api::sqlite3_bind_int64(insert.Get(), 1, id));
                    insert.Check(sqlite_api::sqlite3_bind_text(insert.Get(), 2, text.data(),
                                                               static_cast<int>(text.size()), nullptr));
                    insert.Step();
                    insert.Reset();
                }
                batch.clear();
            }
            Exec(db, "COMMIT");
        } catch (const std::exception& e) {
            Fail(e.what());
        } catch (...) {
            Fail("unknown failure"); // nothing may leave the thread
        }
    }

    void Fail(std::string why) {
        std::lock_guard lock(mutex);
        failure = std::move(why);
        queue.clear();
        queue.shrink_to_fit();
        closed = true; // later parts are dropped: the table is built in the load instead
    }

    void Close(bool wanted) {
        abandoned = !wanted;
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        wake.notify_one();
        if (thread.joinable()) {
            thread.join();
        }
    }
};

TrigramTableBuilder::TrigramTableBuilder(std::string declaration) : impl_(std::make_unique<Impl>()) {
    impl_->declaration = std::move(declaration);
    impl_->thread = std::thread([impl = impl_.get()] { impl->Build(); });
}

TrigramTableBuilder::~TrigramTableBuilder() {
    impl_->Close(false);
    sqlite_api::sqlite3_close_v2(impl_->db);
}

void TrigramTableBuilder::Add(long long id, std::string text) {
    bool first = false;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->closed) {
            return;
        }
        first = impl_->queue.empty();
        impl_->queue.emplace_back(id, std::move(text));
    }
    if (first) {
        impl_->wake.notify_one();
    }
}

bool TrigramTableBuilder::CopyInto(sqlite_api::sqlite3* target) {
    impl_->Close(true);
    if (impl_->failure) {
        return false;
    }
    Exec(target, "DROP TABLE stock_fts");
    Exec(target, impl_->declaration);
    for (const char* table : kShadowTables) {
        Exec(target, std::string("DELETE FROM ") + table);
        CopyTable(impl_->db, target, table);
    }
    return true;
}

std::string TrigramTableBuilder::Failure() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failure.value_or("");
}
