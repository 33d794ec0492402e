/*
 * Keeps what the distributor publishes in the database and the setup program on disk. Reads lease
 * a session from the store. Every change runs inside one store.Write callback that first reads the
 * old value, then writes the new one, then records a staff change with before and after text on
 * the same session. Screen lists carry only picture sizes, and picture and banner bytes are
 * fetched one at a time as blobs. The setup file is written beside its final name and renamed into
 * place.
 */
#include "server/services/publishing.h"

#include "server/services/context.h"

#include "common/dates.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// Row name of the notice text in the settings table.
constexpr const char* kNoticeSetting = "notice_line";

// One-line text of a screen for the staff log; an empty start or end date shows as "…", and any
// kind other than "ad" gets the announcement label.
std::string Describe(const Screen& s) {
    return (s.kind == "ad" ? "reklam" : "duyuru") + std::string(", sıra ") + std::to_string(s.sortOrder) +
           ", \"" + s.title + "\", hedef \"" + s.target + "\", " + (s.showsFrom.empty() ? "…" : s.showsFrom) +
           " - " + (s.showsUntil.empty() ? "…" : s.showsUntil) + (s.active ? ", yayında" : ", yayında değil");
}

// Deleting and then inserting stores the value whether or not the row already exists, leaving at
// most one row per name.
void PutSetting(soci::session& sql, const std::string& name, const std::string& value) {
    Execute(sql, "DELETE FROM settings WHERE name = :n", Params().Add("n", name));
    Execute(sql, "INSERT INTO settings (name, value) VALUES (:n, :v)",
            Params().Add("n", name).Add("v", value));
}

} // namespace

std::string NoticeLine(Store& store) {
    Store::Lease lease = store.Acquire();
    return QueryText(lease.Session(), "SELECT value FROM settings WHERE name = :n",
                     Params().Add("n", kNoticeSetting));
}

void SetNoticeLine(Store& store, const StaffMember& who, const std::string& text, const std::string& now) {
    store.Write([&](soci::session& sql) {
        // Read before overwriting so the log can hold the old and the new text.
        std::string before =
            QueryText(sql, "SELECT value FROM settings WHERE name = :n", Params().Add("n", kNoticeSetting));
        PutSetting(sql, kNoticeSetting, text);
        RecordStaffChange(sql, who, now, {"kayan yazı yayınlandı", "kayan yazı", before, text});
    });
}

std::vector<Screen> ListScreens(Store& store) {
    Store::Lease lease = store.Acquire();
    // LENGTH of the picture gives its size without loading it, and COALESCE turns a missing
    // picture into 0.
    auto p = QueryPacket(lease.Session(),
                         "SELECT id, kind, sort_order, title, target, shows_from, shows_until, active, "
                         "COALESCE(LENGTH(picture), 0) FROM opening_screens ORDER BY kind, sort_order, id",
                         Params(),
                         {{"id", FieldType::LargeInt},
                          {"kind", FieldType::String},
                          {"sort", FieldType::Integer},
                          {"title", FieldType::String},
                          {"target", FieldType::String},
                          {"from", FieldType::String},
                          {"until", FieldType::String},
                          {"active", FieldType::Integer},
                          {"bytes", FieldType::LargeInt}});
    std::vector<Screen> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        // Positional initialisation follows Screen's field order, which matches the SELECT; active
        // is true only for a stored 1.
        out.push_back({p->AsInt(r, 0), p->AsString(r, 1), static_cast<int>(p->AsInt(r, 2)), p->AsString(r, 3),
                       p->AsString(r, 4), p->AsString(r, 5), p->AsString(r, 6), p->AsInt(r, 7) == 1,
                       p->AsInt(r, 8)});
    }
    return out;
}

std::optional<Screen> FindScreen(Store& store, std::int64_t id) {
    // Loads the whole list and scans it; an unknown id gives nullopt.
    for (Screen& s : ListScreens(store)) {
        if (s.id == id) {
            return s;
        }
    }
    return std::nullopt;
}

std::int64_t SaveScreen(Store& store, const StaffMember& who, const Screen& screen,
                        const std::optional<std::string>& picture, const std::string& now) {
    // The old state is read before the write so the log can tell a change from an addition and
    // show the previous text.
    std::optional<Screen> before = screen.id != 0 ? FindScreen(store, screen.id) : std::nullopt;
    std::int64_t id = screen.id;
    // Shared by the insert and the update; the update copies these values and adds the id.
    const Params values = Params()
                              .Add("k", screen.kind)
                              .Add("o", screen.sortOrder)
                              .Add("t", screen.title)
                              .Add("g", screen.target)
                              .Add("a", screen.active ? 1 : 0)
                              .Add("f", screen.showsFrom)
                              .Add("u", screen.showsUntil);
    store.Write([&](soci::session& sql) {
        if (id == 0) {
            // RETURNING hands back the new id, which the picture update and the log entry below
            // need.
            id = QueryInt(sql,
                          "INSERT INTO opening_screens (kind, sort_order, title, target, active, shows_from, "
                          "shows_until) VALUES (:k, :o, :t, :g, :a, :f, :u) RETURNING id",
                          values);
        } else {
            Execute(sql,
                    "UPDATE opening_screens SET kind = :k, sort_order = :o, title = :t, target = :g, "
                    "active = :a, shows_from = :f, shows_until = :u WHERE id = :i",
                    Params(values).Add("i", id));
        }
        // The picture is written after the row exists, as a blob through the raw call; without one
        // the stored picture stays.
        if (picture) {
            store.ExecRaw(sql, "UPDATE opening_screens SET picture = ? WHERE id = ?",
                          {RawParam{BlobParam{*picture}}, RawParam{id}});
        }
        // The logged state is the screen as given with its final id, plus the new picture's size
        // when one was stored.
        Screen after = screen;
        after.id = id;
        RecordStaffChange(
            sql, who, now,
            {before ? "duyuru/reklam değiştirildi" : "duyuru/reklam eklendi", "kayıt " + std::to_string(id),
             before ? Describe(*before) : "",
             Describe(after) + (picture ? ", yeni resim " + std::to_string(picture->size()) + " bayt" : "")});
    });
    return id;
}

bool DeleteScreen(Store& store, const StaffMember& who, std::int64_t id, const std::string& now) {
    // An unknown id returns false with nothing deleted or logged.
    std::optional<Screen> before = FindScreen(store, id);
    if (!before) {
        return false;
    }
    store.Write([&](soci::session& sql) {
        Execute(sql, "DELETE FROM opening_screens WHERE id = :i", Params().Add("i", id));
        RecordStaffChange(sql, who, now,
                          {"duyuru/reklam silindi", "kayıt " + std::to_string(id), Describe(*before), ""});
    });
    return true;
}

std::optional<std::string> ScreenPicture(Store& store, std::int64_t id) {
    Store::Lease lease = store.Acquire();
    return store.ReadBlob(lease.Session(), "SELECT picture FROM opening_screens WHERE id = ?", id);
}

std::vector<BannerInfo> ListBanners(Store& store) {
    Store::Lease lease = store.Acquire();
    // Only the size of each banner is read here; BannerBytes fetches the content.
    auto p = QueryPacket(
        lease.Session(), "SELECT slot, content_type, LENGTH(bytes) FROM banners ORDER BY slot", Params(),
        {{"slot", FieldType::Integer}, {"type", FieldType::String}, {"bytes", FieldType::LargeInt}});
    std::vector<BannerInfo> out;
    for (size_t r = 0; r < p->RowCount(); ++r) {
        out.push_back({static_cast<int>(p->AsInt(r, 0)), p->AsString(r, 1), p->AsInt(r, 2)});
    }
    return out;
}

void SetBanner(Store& store, const StaffMember& who, int slot, const std::string& contentType,
               const std::string& bytes, const std::string& now) {
    store.Write([&](soci::session& sql) {
        // COALESCE with MAX gives 0 when the slot is empty, which the log shows as "yok".
        std::int64_t before =
            QueryInt(sql, "SELECT COALESCE(MAX(LENGTH(bytes)), 0) FROM banners WHERE slot = :s",
                     Params().Add("s", slot));
        // Delete then insert replaces the slot's banner whether or not one was there.
        Execute(sql, "DELETE FROM banners WHERE slot = :s", Params().Add("s", slot));
        store.ExecRaw(
            sql, "INSERT INTO banners (slot, content_type, bytes) VALUES (?, ?, ?)",
            {RawParam{static_cast<std::int64_t>(slot)}, RawParam{contentType}, RawParam{BlobParam{bytes}}});
        RecordStaffChange(sql, who, now,
                          {"afiş yayınlandı", "afiş " + std::to_string(slot),
                           before > 0 ? std::to_string(before) + " bayt" : "yok",
                           contentType + ", " + std::to_string(bytes.size()) + " bayt"});
    });
}

bool ClearBanner(Store& store, const StaffMember& who, int slot, const std::string& now) {
    long long removed = 0;
    store.Write([&](soci::session& sql) {
        // Execute's row count tells whether the slot held a banner; only then is the removal
        // logged and true returned.
        removed = Execute(sql, "DELETE FROM banners WHERE slot = :s", Params().Add("s", slot));
        if (removed > 0) {
            RecordStaffChange(sql, who, now,
                              {"afiş kaldırıldı", "afiş " + std::to_string(slot), "var", "yok"});
        }
    });
    return removed > 0;
}

std::optional<std::string> BannerBytes(Store& store, int slot) {
    Store::Lease lease = store.Acquire();
    return store.ReadBlob(lease.Session(), "SELECT bytes FROM banners WHERE slot = ?", slot);
}

int ExpectedVersion(Store& store, int fallback) {
    Store::Lease lease = store.Acquire();
    return ExpectedClientVersion(lease.Session(), fallback);
}

void SetExpectedVersion(Store& store, const StaffMember& who, int version, const std::string& now) {
    store.Write([&](soci::session& sql) {
        // An empty old value is logged with the default label; the new version is stored as
        // decimal text.
        std::string before = QueryText(sql, "SELECT value FROM settings WHERE name = :n",
                                       Params().Add("n", kExpectedVersionSetting));
        PutSetting(sql, kExpectedVersionSetting, std::to_string(version));
        RecordStaffChange(sql, who, now,
                          {"beklenen program sürümü", "sürüm", before.empty() ? "(varsayılan)" : before,
                           std::to_string(version)});
    });
}

bool InstallSetupFile(Store& store, const StaffMember& who, const std::string& folder,
                      const std::string& bytes, const std::string& now, std::string& error) {
    // Anything shorter than 64 bytes or not starting with "MZ" is refused before the folder is
    // touched.
    if (bytes.size() < 64 || bytes.compare(0, 2, "MZ") != 0) {
        error = "Dosya bir Windows programı (.exe) değil.";
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // A failure to create the folder is ignored here and shows up when the file is written.
    fs::create_directories(folder, ec);
    fs::path target = fs::path(folder) / kSetupFileName;
    fs::path partial = fs::path(folder) / (std::string(kSetupFileName) + ".yeni");
    {
        // trunc drops any partial file left from an earlier attempt.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // The stream is checked after close so that a failed flush also counts; the partial file
        // is then removed.
        if (!out) {
            error = "Dosya yazılamadı: " + partial.string();
            fs::remove(partial, ec);
            return false;
        }
    }
    // Read before the rename so the log shows the size and time of the file being replaced.
    SetupFileInfo before = ReadSetupFileInfo(folder);
    // The rename replaces the old file in one step, so the served name never points at
    // half-written bytes; on error the partial file is removed.
    fs::rename(partial, target, ec);
    if (ec) {
        error = "Dosya yerine konamadı: " + ec.message();
        fs::remove(partial, ec);
        return false;
    }
    // Logged only after the file is in place.
    RecordStaffChangeNow(store, who, now,
                         {"kurulum dosyası yüklendi", kSetupFileName,
                          before.present ? std::to_string(before.bytes) + " bayt, " + before.modified : "yok",
                          std::to_string(bytes.size()) + " bayt"});
    return true;
}

SetupFileInfo ReadSetupFileInfo(const std::string& folder) {
    namespace fs = std::filesystem;
    SetupFileInfo info;
    std::error_code ec;
    fs::path path = fs::path(folder) / kSetupFileName;
    // A missing path, or one that is not a regular file, returns present false with zero size and
    // empty time.
    if (!fs::is_regular_file(path, ec)) {
        return info;
    }
    info.present = true;
    info.bytes = fs::file_size(path, ec);
    auto written = fs::last_write_time(path, ec);
    // The file clock's distance from now, carried over to the system clock.
    auto age = fs::file_time_type::clock::now() - written;
    info.modified = LocalDateTimeText(std::chrono::system_clock::now() -
                                      std::chrono::duration_cast<std::chrono::system_clock::duration>(age));
    // Whatever LocalDateTimeText puts right after the ten-character date becomes a space, giving
    // the header's form.
    if (info.modified.size() > 10) {
        info.modified[10] = ' ';
    }
    return info;
}
