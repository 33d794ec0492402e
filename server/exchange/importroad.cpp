/*
 * Runs one file of a given kind into the store and records how it ended. RunImport wraps the work
 * in RecordedImport, which turns exceptions into the report's outcome and writes one import_runs
 * row per run, whatever happened. Parts and account discounts share a CSV reader whose header
 * decides which of the two it is. Parts go through the bulk loader inside WriteBulk, and discounts
 * through per-row upserts inside Write. Every other kind is read as an exchange CSV and handed to
 * its importer inside one Write.
 */
#include "server/exchange/importroad.h"

#include "common/dates.h"
#include "common/error.h"
#include "server/exchange/kinds.h"
#include "server/stockcsv.h"
#include "server/store/query.h"
#include "server/store/stockload.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <optional>

namespace {

// "line N: reason" split back into its parts.
BadLine SplitProblem(const std::string& problem) {
    BadLine bad;
    if (problem.rfind("line ", 0) == 0) {
        auto colon = problem.find(": ");
        if (colon != std::string::npos) {
            bad.line = std::atoi(problem.c_str() + 5);
            bad.reason = problem.substr(colon + 2);
            return bad;
        }
    }
    bad.reason = problem;
    return bad;
}

// Parts through the catalogue's bulk loader: the search index is rebuilt once when many parts
// change.
void ImportParts(Store& store, StockCsv& csv, const ImportOptions& options, ImportReport& report) {
    const auto mode = options.full ? StockLoader::Mode::Full : StockLoader::Mode::Update;
    store.WriteBulk([&](soci::session& sql) {
        StockLoader loader(store, sql, mode);
        StockCsvReadAhead reader(csv);
        StockLoadRow row;
        std::string problem;
        while (reader.Next(row, problem)) {
            // rowsRead counts every line the reader returns, bad ones included.
            ++report.rowsRead;
            if (!problem.empty()) {
                report.bad.push_back(SplitProblem(problem));
                continue;
            }
            loader.Add(row);
            // A progress line every 20,000 lines, with the share of bytes read: 5 MB of a 10 MB
            // file gives "50%". Without a known size it reads 0%.
            if (report.rowsRead % 20000 == 0 && options.progress) {
                char text[96];
                std::snprintf(text, sizeof text, "parts: %lld lines read (%.0f%%)", report.rowsRead,
                              options.totalBytes > 0 ? 100.0 * static_cast<double>(reader.BytesRead()) /
                                                           static_cast<double>(options.totalBytes)
                                                     : 0.0);
                options.progress(text);
            }
        }
        // Checked twice: once for the lines the reader found bad, and again after Apply adds the
        // problems the loader finds.
        RefuseIfBad(report, options);
        // For a full file that FullFileRetires does not let retire, the loader is told to keep the
        // parts the file does not name.
        if (options.full && !FullFileRetires(report, options)) {
            loader.KeepUnnamed();
        }
        StockLoader::Outcome outcome = loader.Apply(options.skipBad, [&](const std::string& step) {
            if (options.progress) {
                options.progress("parts: " + std::to_string(report.rowsRead) + " lines read; " + step);
            }
        });
        for (const auto& [line, text] : outcome.problems) {
            report.bad.push_back({line, text});
        }
        RefuseIfBad(report, options);
        report.added = outcome.added;
        report.changed = outcome.changed;
        report.retired = outcome.retired;
        report.notes.insert(report.notes.end(), outcome.notes.begin(), outcome.notes.end());
    });
}

// Account discounts: one rule per account, brand and main group. A full file replaces them all.
void ImportDiscounts(Store& store, StockCsv& csv, const ImportOptions& options, ImportReport& report) {
    store.Write([&](soci::session& sql) {
        std::map<std::string, std::int64_t> accounts;
        DiscountRow row;
        std::string problem;
        std::vector<DiscountRow> rows;
        while (csv.Next(row, problem)) {
            ++report.rowsRead;
            if (problem.empty()) {
                // Each account code is looked up once. A code not found is cached as 0 as well, so
                // its later lines are refused without another query.
                auto [it, fresh] = accounts.emplace(row.accountCode, 0);
                if (fresh) {
                    it->second = QueryInt(sql, "SELECT id FROM accounts WHERE code = :c",
                                          Params().Add("c", row.accountCode));
                }
                // An id of 0 is taken as no such account. The line then becomes bad, with a "line
                // N: ..." text that SplitProblem splits back.
                if (it->second == 0) {
                    problem =
                        "line " + std::to_string(row.line) + ": no account with code " + row.accountCode;
                }
            }
            if (!problem.empty()) {
                report.bad.push_back(SplitProblem(problem));
                continue;
            }
            rows.push_back(row);
        }
        RefuseIfBad(report, options);
        // Every discount is deleted before the rows go in, so each row of such a full file is then
        // counted as added.
        if (FullFileRetires(report, options)) {
            report.retired = Execute(sql, "DELETE FROM account_discounts", Params());
        }
        for (const DiscountRow& r : rows) {
            Params key;
            key.Add("a", accounts[r.accountCode]).Add("b", r.brand).Add("g", r.mainGroup);
            // Counted before the upsert so the report can tell new rules from changed ones. The ON
            // CONFLICT clause keeps one rule per account, brand and main group.
            const bool known =
                QueryInt(sql,
                         "SELECT COUNT(*) FROM account_discounts WHERE account_id = :a AND brand = :b "
                         "AND main_group = :g",
                         key) > 0;
            Execute(
                sql,
                "INSERT INTO account_discounts (account_id, brand, main_group, rate1, rate2, rate3, rate4) "
                "VALUES (:a, :b, :g, :r1, :r2, :r3, :r4) ON CONFLICT (account_id, brand, main_group) DO "
                "UPDATE SET rate1 = excluded.rate1, rate2 = excluded.rate2, rate3 = excluded.rate3, rate4 = "
                "excluded.rate4",
                Params(key)
                    .Add("r1", r.rates[0])
                    .Add("r2", r.rates[1])
                    .Add("r3", r.rates[2])
                    .Add("r4", r.rates[3]));
            ++(known ? report.changed : report.added);
        }
    });
}

} // namespace

namespace {

void RecordImportRun(Store& store, const ImportReport& report, const std::string& started,
                     const ImportOptions& options) {
    // The outcome is "applied" when the work finished, "refused" when it stopped with no failure
    // text (bad lines), and "failed" otherwise.
    const std::string outcome = report.applied ? "applied" : report.failure.empty() ? "refused" : "failed";
    // A failure to write the run is swallowed, so the report returned to the caller still tells
    // what the import did.
    try {
        store.Write([&](soci::session& sql) {
            Execute(
                sql,
                "INSERT INTO import_runs (kind, started_at, finished_at, who, full_file, rows_read, added, "
                "changed, retired, bad_lines, outcome, failure) VALUES (:k, :s, :f, :w, :full, :r, :a, :c, "
                ":re, :b, :o, :fail)",
                Params()
                    .Add("k", report.kind)
                    .Add("s", started)
                    .Add("f", LocalDateTimeText())
                    .Add("w", options.who)
                    .Add("full", options.full ? 1 : 0)
                    .Add("r", report.rowsRead)
                    .Add("a", report.added)
                    .Add("c", report.changed)
                    .Add("re", report.retired)
                    .Add("b", static_cast<long long>(report.bad.size()))
                    .Add("o", outcome)
                    .Add("fail", report.failure));
        });
    } catch (const std::exception&) {
        // The import itself is done (or refused); a status line that cannot be written does not
        // change what happened.
    }
}

} // namespace

ImportReport RecordedImport(Store& store, const std::string& kind, const ImportOptions& options,
                            const std::function<void(ImportReport&)>& apply) {
    ImportReport report;
    report.kind = kind;
    const std::string started = LocalDateTimeText();
    try {
        apply(report);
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

const std::vector<std::string>& ImportKinds() {
    // The order is the one a first load takes; the status section lists kinds in this order.
    static const std::vector<std::string> kinds = {
        "reps",     "accounts",      "rep-accounts", "users",           "cargo",   "delivery",
        "parts",    "discounts",     "incoming",     "stock-movements", "orders",  "orders-update",
        "invoices", "invoice-lines", "collections",  "statement",       "pictures"};
    return kinds;
}

bool IsImportKind(const std::string& kind) {
    for (const std::string& k : ImportKinds()) {
        if (k == kind) {
            return true;
        }
    }
    return false;
}

ImportReport RunImport(Store& store, const std::string& kind, std::istream& in,
                       const ImportOptions& options) {
    return RecordedImport(store, kind, options, [&](ImportReport& report) {
        // Pictures are a known kind but come in through RunPictureImport, so this road refuses
        // them and names the form they must take.
        if (!IsImportKind(kind) || kind == "pictures") {
            throw Error(kind == "pictures" ? "pictures come as a folder or a zip file of JPEG pictures"
                                           : "no kind of data \"" + kind + "\"");
        }
        if (kind == "parts" || kind == "discounts") {
            StockCsv csv(in, options.full ? StockLoader::Mode::Full : StockLoader::Mode::Update);
            const bool discounts = csv.FileKind() == StockCsv::Kind::Discounts;
            // The requested kind must agree with the header. A parts file sent as discounts, or
            // the other way round, fails as a whole file.
            if (discounts != (kind == "discounts")) {
                throw Error(discounts ? "the header is one of account discounts (account_code), not of parts"
                                      : "the header has no column \"account_code\"");
            }
            if (discounts) {
                ImportDiscounts(store, csv, options, report);
            } else {
                ImportParts(store, csv, options, report);
            }
        } else {
            ExchangeCsv csv(in);
            // All other kinds run in one Write; kinds without their own importer go to
            // ImportTableKind by name.
            store.Write([&](soci::session& sql) {
                if (kind == "orders") {
                    ImportOrders(store, sql, csv, options, report);
                } else if (kind == "orders-update") {
                    ImportOrderUpdates(store, sql, csv, options, report);
                } else if (kind == "stock-movements") {
                    ImportStockMovements(store, sql, csv, options, report);
                } else if (kind == "cargo") {
                    ImportCargo(store, sql, csv, options, report);
                } else {
                    ImportTableKind(store, sql, kind, csv, options, report);
                }
            });
        }
    });
}

// bad_lines is always present, empty when there are none; error appears only when the run failed
// as a whole.
std::string ImportReportJson(const ImportReport& report) {
    nlohmann::json out = {{"kind", report.kind},
                          {"rows_read", report.rowsRead},
                          {"added", report.added},
                          {"changed", report.changed},
                          {"retired", report.retired},
                          {"applied", report.applied},
                          {"bad_lines", nlohmann::json::array()},
                          {"notes", report.notes}};
    for (const BadLine& b : report.bad) {
        out["bad_lines"].push_back({{"line", b.line}, {"reason", b.reason}});
    }
    if (!report.failure.empty()) {
        out["error"] = report.failure;
    }
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
