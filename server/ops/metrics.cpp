/*
 * Counts each answered API call per method in memory and turns those counts, the database pool's
 * size and a set of live database queries into one Prometheus text page served at /metrics.
 * RecordCall reaches a method's counters through FiguresOf, which takes the exclusive lock only to
 * add a new method, and then bumps atomics. Render reads those counters under the shared lock,
 * then leases a database session for the gauges, then appends whatever the AddSource callbacks
 * return. MetricsAllowed and AddMetricsRoute restrict the page to loopback callers and the
 * configured addresses.
 */
#include "server/ops/metrics.h"

#include "server/http/router.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

// %.17g gives enough significant digits to read back the same double, and %g drops trailing zeros,
// so the bound 1 prints as "1".
std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A label value from the database (import kinds, outcomes): letters, digits, "_" and "-".
std::string LabelText(const std::string& text) {
    std::string out;
    // Only the first 40 bytes are kept and any other byte becomes "_", so quotes, backslashes or
    // line breaks from the database can never end the quoted label; each byte of a multi-byte
    // UTF-8 character becomes its own "_".
    for (char c : text.substr(0, 40)) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-';
        out += plain ? c : '_';
    }
    return out;
}

// Render uses this to leave out the import and feed gauges where those tables are absent, rather
// than letting a failed query mark the whole database as down.
bool TableExists(Store& store, soci::session& sql, const char* table) {
    const char* query = store.GetDialect() == Dialect::Sqlite
                            ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :t"
                            : "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                              "current_schema() AND table_name = :t";
    return QueryInt(sql, query, Params().Add("t", table)) > 0;
}

void Head(std::string& out, const char* name, const char* help, const char* type) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

} // namespace

Metrics::Metrics(KnownMethod known) : known_(std::move(known)) {}

// An unknown name becomes "other", so arbitrary names cannot grow the map. A miss under the shared
// lock is checked again under the exclusive lock because another thread may have added the name in
// between. The reference stays valid after unlocking since each entry is a heap object owned by
// its unique_ptr and nothing here erases entries.
Metrics::MethodFigures& Metrics::FiguresOf(std::string_view method) {
    std::string_view name = known_ && known_(method) ? method : std::string_view("other");
    {
        std::shared_lock lock(mutex_);
        if (auto it = methods_.find(name); it != methods_.end()) {
            return *it->second;
        }
    }
    std::unique_lock lock(mutex_);
    auto& slot = methods_[std::string(name)];
    if (!slot) {
        slot = std::make_unique<MethodFigures>();
    }
    return *slot;
}

void Metrics::RecordCall(std::string_view method, int status, double milliseconds) {
    MethodFigures& f = FiguresOf(method);
    f.calls.fetch_add(1, std::memory_order_relaxed);
    if (status >= 500) {
        f.serverErrors.fetch_add(1, std::memory_order_relaxed);
    } else if (status >= 400) {
        f.clientErrors.fetch_add(1, std::memory_order_relaxed);
    }
    // A call counts in the first bucket whose bound is at least its time and in no other; 3 ms is
    // 0.003 s and lands in the 0.005 bucket. A call over 30 s lands in no bucket at all.
    double seconds = milliseconds / 1000.0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) {
            f.buckets[i].fetch_add(1, std::memory_order_relaxed);
            break;
        }
    }
    // Time is summed in whole microseconds; 2.0004 ms adds 2000.
    f.microseconds.fetch_add(static_cast<std::uint64_t>(milliseconds * 1000.0), std::memory_order_relaxed);
}

void Metrics::AddSource(std::function<std::vector<Gauge>()> source) {
    sources_.push_back(std::move(source));
}

std::string Metrics::Render(Store& store) const {
    std::string out;
    {
        // The shared lock keeps FiguresOf from inserting while methods_ is walked; the counters
        // are separate atomic loads, so a call may show in calls before it shows in its bucket.
        std::shared_lock lock(mutex_);
        Head(out, "zubra_calls_total", "Method calls answered, by method.", "counter");
        for (const auto& [name, f] : methods_) {
            out += "zubra_calls_total{method=\"" + name + "\"} " + std::to_string(f->calls.load()) + "\n";
        }
        Head(out, "zubra_call_errors_total",
             "Method calls answered with an error, by method and kind (client: 4xx, server: 5xx).",
             "counter");
        for (const auto& [name, f] : methods_) {
            out += "zubra_call_errors_total{method=\"" + name + "\",kind=\"client\"} " +
                   std::to_string(f->clientErrors.load()) + "\n";
            out += "zubra_call_errors_total{method=\"" + name + "\",kind=\"server\"} " +
                   std::to_string(f->serverErrors.load()) + "\n";
        }
        Head(out, "zubra_call_duration_seconds", "Time to answer a method call, by method.", "histogram");
        for (const auto& [name, f] : methods_) {
            // Buckets hold per-range counts and are summed here, because each le bound must count
            // every call at or below it.
            std::uint64_t running = 0;
            for (std::size_t i = 0; i < kBuckets.size(); ++i) {
                running += f->buckets[i].load();
                out += "zubra_call_duration_seconds_bucket{method=\"" + name + "\",le=\"" +
                       Number(kBuckets[i]) + "\"} " + std::to_string(running) + "\n";
            }
            // The +Inf bucket and _count take the larger of calls and the bucket total: calls over
            // 30 s are in calls only, the counters are read at different moments, and +Inf must
            // never be below the last finite bucket.
            std::uint64_t calls = f->calls.load();
            out += "zubra_call_duration_seconds_bucket{method=\"" + name + "\",le=\"+Inf\"} " +
                   std::to_string(std::max(calls, running)) + "\n";
            out += "zubra_call_duration_seconds_sum{method=\"" + name + "\"} " +
                   Number(static_cast<double>(f->microseconds.load()) / 1e6) + "\n";
            out += "zubra_call_duration_seconds_count{method=\"" + name + "\"} " +
                   std::to_string(std::max(calls, running)) + "\n";
        }
    }

    // The pool figures need no database round trip, so they appear even when the database is down.
    Head(out, "zubra_db_pool_sessions", "Sessions of the database pool.", "gauge");
    out += "zubra_db_pool_sessions " + std::to_string(store.PoolSize()) + "\n";
    Head(out, "zubra_db_pool_in_use", "Sessions of the database pool leased at this moment.", "gauge");
    out += "zubra_db_pool_in_use " + std::to_string(store.LeasedCount()) + "\n";

    // The database's figures; when the database does not answer, the scrape says so instead.
    std::string db;
    bool up = true;
    try {
        // Database lines are gathered in `db`; if the lease or any query throws, the catch drops
        // the partial text so no family appears half-written, and zubra_database_up reads 0.
        Store::Lease lease = store.Acquire();
        soci::session& sql = lease.Session();
        std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        Head(db, "zubra_sessions_open", "Login sessions kept in the database (all instances).", "gauge");
        db += "zubra_sessions_open " +
              std::to_string(QueryInt(sql, "SELECT COUNT(*) FROM sessions", Params())) + "\n";
        Head(db, "zubra_login_failures", "Failed logins counted against computers and addresses now.",
             "gauge");
        db +=
            "zubra_login_failures " +
            std::to_string(QueryInt(sql, "SELECT COALESCE(SUM(failures), 0) FROM login_failures", Params())) +
            "\n";
        Head(db, "zubra_login_locks", "Computers and addresses locked out of logging in now.", "gauge");
        db += "zubra_login_locks " +
              std::to_string(QueryInt(sql, "SELECT COUNT(*) FROM login_failures WHERE locked_until > :now",
                                      Params().Add("now", now))) +
              "\n";
        auto outbox = QueryPacket(sql, "SELECT mail_state, COUNT(*) FROM outbox GROUP BY mail_state",
                                  Params(), {{"state", FieldType::String}, {"n", FieldType::LargeInt}});
        // Any other state is ignored, and a state with no rows keeps its 0, so both outbox gauges
        // are always emitted.
        std::int64_t waiting = 0, failed = 0;
        for (std::size_t r = 0; r < outbox->RowCount(); ++r) {
            if (outbox->AsString(r, 0) == "waiting") {
                waiting = outbox->AsInt(r, 1);
            } else if (outbox->AsString(r, 0) == "failed") {
                failed = outbox->AsInt(r, 1);
            }
        }
        Head(db, "zubra_outbox_waiting", "Outbox entries not yet sent by mail.", "gauge");
        db += "zubra_outbox_waiting " + std::to_string(waiting) + "\n";
        Head(db, "zubra_outbox_failed", "Outbox entries whose mail was given up.", "gauge");
        db += "zubra_outbox_failed " + std::to_string(failed) + "\n";
        if (TableExists(store, sql, "import_runs")) {
            auto runs =
                QueryPacket(sql,
                            "SELECT kind, outcome, COUNT(*), COALESCE(SUM(bad_lines), 0) FROM import_runs "
                            "GROUP BY kind, outcome ORDER BY kind, outcome",
                            Params(),
                            {{"kind", FieldType::String},
                             {"outcome", FieldType::String},
                             {"runs", FieldType::LargeInt},
                             {"bad", FieldType::LargeInt}});
            Head(db, "zubra_import_runs", "Import runs recorded, by kind and outcome.", "gauge");
            // Rows come per kind and outcome; bad lines are summed per sanitized kind, and the map
            // emits kinds sorted.
            std::map<std::string, std::int64_t> bad;
            for (std::size_t r = 0; r < runs->RowCount(); ++r) {
                db += "zubra_import_runs{kind=\"" + LabelText(runs->AsString(r, 0)) + "\",outcome=\"" +
                      LabelText(runs->AsString(r, 1)) + "\"} " + std::to_string(runs->AsInt(r, 2)) + "\n";
                bad[LabelText(runs->AsString(r, 0))] += runs->AsInt(r, 3);
            }
            Head(db, "zubra_import_bad_lines", "Bad lines reported by the recorded import runs, by kind.",
                 "gauge");
            for (const auto& [kind, n] : bad) {
                db += "zubra_import_bad_lines{kind=\"" + kind + "\"} " + std::to_string(n) + "\n";
            }
        }
        if (TableExists(store, sql, "exchange_feed")) {
            Head(db, "zubra_exchange_feed_backlog", "Feed rows the ERP has not acknowledged yet.", "gauge");
            db += "zubra_exchange_feed_backlog " +
                  std::to_string(
                      QueryInt(sql, "SELECT COUNT(*) FROM exchange_feed WHERE acked_at IS NULL", Params())) +
                  "\n";
        }
    } catch (const std::exception&) {
        up = false;
        db.clear();
    }
    out += db;
    Head(out, "zubra_database_up", "Whether the database answered this scrape.", "gauge");
    out += std::string("zubra_database_up ") + (up ? "1" : "0") + "\n";

    // Sources are called on every scrape, outside the lock, and each gauge gets its own HELP and
    // TYPE lines.
    for (const auto& source : sources_) {
        for (const Gauge& g : source()) {
            Head(out, g.name.c_str(), g.help.c_str(), g.type.c_str());
            out += g.name + " " + Number(g.value) + "\n";
        }
    }
    return out;
}

// Parsing rather than comparing text lets different spellings of one address match; an address
// that does not parse is refused.
bool MetricsAllowed(const std::string& address, const std::vector<std::string>& allowed) {
    boost::system::error_code ec;
    auto ip = boost::asio::ip::make_address(address, ec);
    if (ec) {
        return false;
    }
    // An IPv4 loopback caller on an IPv6 socket arrives as an IPv4-mapped address, which
    // is_loopback alone does not count, so it is unwrapped and checked again.
    if (ip.is_loopback() ||
        (ip.is_v6() && ip.to_v6().is_v4_mapped() &&
         boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, ip.to_v6()).is_loopback())) {
        return true;
    }
    for (const std::string& a : allowed) {
        auto other = boost::asio::ip::make_address(a, ec);
        if (!ec && other == ip) {
            return true;
        }
    }
    return false;
}

void AddMetricsRoute(Router& router, std::shared_ptr<const Metrics> metrics, std::shared_ptr<Store> store,
                     std::vector<std::string> allowed) {
    // The captured shared_ptrs keep the metrics and store alive as long as the route. The address
    // check comes first, so an outside caller gets 403 whatever its method.
    router.AddExact("/metrics", [metrics, store, allowed](const HttpRequest& request) {
        if (!MetricsAllowed(PeerAddress(request), allowed)) {
            return ErrorResponse(HttpStatus::forbidden,
                                 "The metrics are answered to the addresses of metrics_from");
        }
        if (request.method() != boost::beast::http::verb::get &&
            request.method() != boost::beast::http::verb::head) {
            return ErrorResponse(HttpStatus::method_not_allowed, "Use GET for the metrics");
        }
        // 11 is Beast's notation for HTTP/1.1; no-store keeps caches from answering a later scrape
        // with old figures.
        HttpResponse response{HttpStatus::ok, 11};
        response.set(boost::beast::http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        response.set(boost::beast::http::field::cache_control, "no-store");
        response.body() = metrics->Render(*store);
        response.prepare_payload();
        return response;
    });
}
