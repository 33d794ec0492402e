#pragma once

#include <memory>
#include <string>

namespace sqlite_api {
struct sqlite3;
}

// Builds the catalogue's trigram table for a large first load on a thread of its own, in a
// private database, while the load fills the catalogue's tables; the finished table is then
// copied into the catalogue instead of being built there. The load's connection holds the only
// write transaction, so the build cannot share it; the copy takes a fraction of the build.
// The texts wait in memory until the thread takes them.
class TrigramTableBuilder {
public:
    // `declaration`: the catalogue's own CREATE VIRTUAL TABLE statement of stock_fts, so that
    // the built table is of exactly the same kind.
    explicit TrigramTableBuilder(std::string declaration);
    ~TrigramTableBuilder();
    TrigramTableBuilder(const TrigramTableBuilder&) = delete;
    TrigramTableBuilder& operator=(const TrigramTableBuilder&) = delete;

    // A part the table is to find: its stock number and search text.
    void Add(long long id, std::string text);

    // Waits for the build, then makes `target`'s stock_fts afresh (dropped and created again,
    // so that the connection keeps nothing of the old one) and gives it the built content.
    // The parts added must be exactly the catalogue's. When the build failed (its temporary
    // file could not grow, say) it returns false and leaves `target` as it was: the caller then
    // builds the table itself. Throws Error when the copy into `target` fails.
    bool CopyInto(sqlite_api::sqlite3* target);

    // Why the build failed; empty while it has not.
    std::string Failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
