#include "server/exchange/importroad.h"

#include "common/dates.h"
#include "common/error.h"
#include "common/utf8.h"
#include "server/exchange/kinds.h"
#include "server/store/query.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

using PictureSink = std::function<void(Picture&)>;

void Deliver(const PictureSink& sink, const std::string& name, std::uint64_t size,
             const std::function<std::string()>& read) {
    if (name.empty() || name.back() == '/') {
        return; // a folder inside the zip
    }
    Picture p;
    p.file = name;
    p.code = std::filesystem::path(name).stem().string();
    if (size > kPictureLimit) {
        p.tooLarge = true; // never read: the size the zip or the folder tells is enough
    } else {
        p.bytes = read();
    }
    sink(p);
}

// Hands every file of the zip to `sink`, one at a time, so that a large zip never sits in memory.
void ReadZip(const std::string& file, const PictureSink& sink) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (zip == nullptr) {
        throw Error("cannot read the pictures as a zip file");
    }
    struct Closer {
        zip_t* zip;
        ~Closer() { zip_discard(zip); }
    } closer{zip};
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr) {
            continue;
        }
        Deliver(sink, st.name, st.size, [&] {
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
}

void ReadFolder(const std::string& folder, const PictureSink& sink) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        Deliver(sink, path.filename().string(), std::filesystem::file_size(path), [&] {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        });
    }
}

bool IsJpeg(const Picture& p) {
    const std::string ext = Lower(std::filesystem::path(p.file).extension().string());
    return (ext == ".jpg" || ext == ".jpeg") && p.bytes.size() > 4 &&
           p.bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
}

} // namespace

ImportReport RunPictureImport(Store& store, const std::string& path, const ImportOptions& options) {
    return RecordedImport(store, "pictures", options, [&](ImportReport& report) {
        store.Write([&](soci::session& sql) {
            // Each picture is checked and written as it is read; a bad one refuses the whole
            // transaction at the end, so nothing is changed unless bad files are skipped.
            std::set<std::string> seen;
            std::string named;
            int position = 0;
            auto take = [&](Picture& p) {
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
                    AddBad(report, position, SanitizeUtf8(p.file) + ": " + problem);
                    return;
                }
                named += (named.empty() ? "" : ",") + std::to_string(part);
                if (!report.bad.empty() && !options.skipBad) {
                    return; // refused anyway: only the checks go on
                }
                auto stored = store.ReadBlob(sql, "SELECT bytes FROM pictures WHERE stock_id = ?", part);
                if (stored && *stored == p.bytes) {
                    return;
                }
                store.ExecRaw(sql, "DELETE FROM pictures WHERE stock_id = ?", {RawParam(part)});
                store.ExecRaw(
                    sql, "INSERT INTO pictures (stock_id, content_type, bytes) VALUES (?, 'image/jpeg', ?)",
                    {RawParam(part), RawParam(BlobParam{std::move(p.bytes)})});
                ++(stored ? report.changed : report.added);
            };
            if (std::filesystem::is_directory(path)) {
                ReadFolder(path, take);
            } else {
                ReadZip(path, take);
            }
            RefuseIfBad(report, options);
            if (FullFileRetires(report, options)) {
                report.retired = Execute(sql,
                                         "DELETE FROM pictures" +
                                             (named.empty() ? "" : " WHERE stock_id NOT IN (" + named + ")"),
                                         Params());
            }
        });
    });
}
