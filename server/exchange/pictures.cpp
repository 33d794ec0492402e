#include "server/exchange/importroad.h"

#include "common/dates.h"
#include "common/error.h"
#include "server/exchange/kinds.h"
#include "server/store/query.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Larger pictures are refused: the web host serves them to every dealer who opens the part.
constexpr std::size_t kPictureLimit = 2u * 1024 * 1024;

struct Picture {
    std::string file; // as named in the folder or zip
    std::string code; // the part's code: the file name without its extension
    std::string bytes;
    bool tooLarge = false;
};

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

void AddFile(std::vector<Picture>& out, const std::string& name, std::uint64_t size,
             const std::function<std::string()>& read) {
    std::filesystem::path path(name);
    if (name.empty() || name.back() == '/') {
        return; // a folder inside the zip
    }
    Picture p;
    p.file = name;
    p.code = path.stem().string();
    if (size > kPictureLimit) {
        p.tooLarge = true;
    } else {
        p.bytes = read();
    }
    out.push_back(std::move(p));
}

std::vector<Picture> ReadZip(const std::string& file) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) {
        throw Error("cannot read " + file + " as a zip file");
    }
    std::vector<Picture> out;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr) {
            continue;
        }
        AddFile(out, st.name, st.size, [&] {
            std::string bytes(static_cast<std::size_t>(st.size), '\0');
            zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
            if (f == nullptr) {
                return std::string();
            }
            zip_int64_t n = zip_fread(f, bytes.data(), bytes.size());
            zip_fclose(f);
            bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
            return bytes;
        });
    }
    zip_close(zip);
    return out;
}

std::vector<Picture> ReadFolder(const std::string& folder) {
    std::vector<Picture> out;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        AddFile(out, path.filename().string(), std::filesystem::file_size(path), [&] {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        });
    }
    return out;
}

bool IsJpeg(const Picture& p) {
    const std::string ext = Lower(std::filesystem::path(p.file).extension().string());
    return (ext == ".jpg" || ext == ".jpeg") && p.bytes.size() > 4 &&
           p.bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
}

} // namespace

ImportReport RunPictureImport(Store& store, const std::string& path, const ImportOptions& options) {
    ImportReport report;
    report.kind = "pictures";
    const std::string started = LocalDateTimeText();
    try {
        std::vector<Picture> pictures =
            std::filesystem::is_directory(path) ? ReadFolder(path) : ReadZip(path);
        store.Write([&](soci::session& sql) {
            std::set<std::string> seen;
            std::vector<std::pair<std::int64_t, const Picture*>> good;
            int position = 0;
            for (const Picture& p : pictures) {
                ++position;
                ++report.rowsRead;
                std::string problem;
                std::int64_t part = 0;
                if (p.tooLarge) {
                    problem = "over " + std::to_string(kPictureLimit / 1024 / 1024) + " MiB";
                } else if (!IsJpeg(p)) {
                    problem = "not a JPEG picture";
                } else if (!seen.insert(p.code).second) {
                    problem = "a second picture of part " + p.code;
                } else if ((part = QueryInt(sql, "SELECT id FROM stock_items WHERE code = :c",
                                            Params().Add("c", p.code))) == 0) {
                    problem = "no part with code " + p.code;
                }
                if (!problem.empty()) {
                    // Pictures have no lines: the position in the folder or zip, and the file's name.
                    AddBad(report, position, p.file + ": " + problem);
                    continue;
                }
                good.emplace_back(part, &p);
            }
            RefuseIfBad(report, options);
            if (options.full) {
                std::string named;
                for (const auto& [part, p] : good) {
                    named += (named.empty() ? "" : ",") + std::to_string(part);
                }
                report.retired = Execute(sql,
                                         "DELETE FROM pictures" +
                                             (named.empty() ? "" : " WHERE stock_id NOT IN (" + named + ")"),
                                         Params());
            }
            for (const auto& [part, p] : good) {
                auto stored = store.ReadBlob(sql, "SELECT bytes FROM pictures WHERE stock_id = ?", part);
                if (stored && *stored == p->bytes) {
                    continue;
                }
                store.ExecRaw(sql, "DELETE FROM pictures WHERE stock_id = ?", {RawParam(part)});
                store.ExecRaw(
                    sql, "INSERT INTO pictures (stock_id, content_type, bytes) VALUES (?, 'image/jpeg', ?)",
                    {RawParam(part), RawParam(BlobParam{p->bytes})});
                ++(stored ? report.changed : report.added);
            }
        });
        report.applied = true;
    } catch (const ImportRefused&) {
        report.added = report.changed = report.retired = 0;
    } catch (const std::exception& e) {
        report.added = report.changed = report.retired = 0;
        report.failure = e.what();
    }
    RecordImportRun(store, report, started, options);
    return report;
}
