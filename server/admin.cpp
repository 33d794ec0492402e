#include "server/admin.h"

#include "common/dates.h"
#include "common/error.h"
#include "server/services/audit.h"
#include "server/services/context.h"
#include "server/services/services.h"
#include "server/stockcsv.h"
#include "server/store/passwords.h"
#include "server/store/query.h"
#include "server/store/stockload.h"
#include "server/store/store.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include <unistd.h>

namespace {

constexpr const char* kAdminUsage = R"(Usage: zubra-server admin [--db URL] COMMAND ...

Commands:
  add-account CODE NAME [REP_NAME]              a dealer account (REP_NAME: its sales representative)
  add-user USER PASSWORD TYPE [ACCOUNT_CODE|REP_NAME]
                                                a user of customer type 1-4; types 1-2 name their
                                                representative (made when missing), 3-4 their account
  set-password USER [PASSWORD]                  a user's new password, kept as a salted hash; without
                                                PASSWORD it is read from the first line of standard
                                                input (so it stays out of the process list). Ends
                                                the user's open sessions.
  set-active USER 0|1                           deactivates (0) or activates (1) a user; deactivating
                                                ends the user's open sessions at once
  unlock USER                                   ends the lock of a user's logins after failures: his
                                                own, and that of the addresses he failed from
  register-computer IDENTITY USER [COMPUTER]    the computer identity a user logs in from
  set-expected-version N                        the client version the login record announces
                                                (kept in the database; overrides --expected-version)
  import-stock [--full|--update] [--skip-bad] FILE.csv
                                                the ERP's parts (or account discounts) from CSV;
                                                the header line names the columns (see the
                                                operations guide). --update (the default) changes
                                                the parts the file names and adds new ones; --full
                                                also retires the parts it does not name. A bad
                                                line is reported and nothing is imported, unless
                                                --skip-bad leaves the bad lines out.
  list-outbox [N]                               the last N requests and mails (default 50)
  audit --account CODE --since YYYY-MM-DD       what sales representatives changed for the account
                                                from that day on: basket lines, prices, discounts,
                                                back-orders and orders, with who, when, before and
                                                after
  apply-password-request N [USER]               gives the user who sent password-change request N
                                                the password he asked for (kept as its hash); USER
                                                names the user for a request of the web form
)";

std::optional<long long> WholeNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return v;
}

std::int64_t RepByName(soci::session& sql, const std::string& name) {
    std::int64_t id = QueryInt(sql, "SELECT id FROM sales_reps WHERE name = :n", Params().Add("n", name));
    if (id == 0) {
        id = QueryInt(sql, "INSERT INTO sales_reps (name) VALUES (:n) RETURNING id", Params().Add("n", name));
    }
    return id;
}

int AddAccount(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() < 2 || a.size() > 3 || a[0].empty() || a[1].empty()) {
        err << "add-account needs CODE NAME [REP_NAME]\n";
        return 2;
    }
    std::int64_t id = 0;
    bool exists = false;
    store.Write([&](soci::session& sql) {
        if (QueryInt(sql, "SELECT COUNT(*) FROM accounts WHERE code = :c", Params().Add("c", a[0])) > 0) {
            exists = true;
            return;
        }
        std::int64_t rep = a.size() == 3 ? RepByName(sql, a[2]) : 0;
        id = QueryInt(sql,
                      "INSERT INTO accounts (code, name, sales_rep_id, created_at) VALUES (:c, :n, "
                      "CASE WHEN :r1 = 0 THEN NULL ELSE CAST(:r2 AS INTEGER) END, :at) RETURNING id",
                      Params().Add("c", a[0]).Add("n", a[1]).Add("r1", rep).Add("r2", rep).Add(
                          "at", LocalDateTimeText()));
        if (rep != 0) {
            Execute(sql, "INSERT INTO rep_accounts (rep_id, account_id) VALUES (:r, :a)",
                    Params().Add("r", rep).Add("a", id));
        }
    });
    if (exists) {
        err << "account " << a[0] << " exists already\n";
        return 1;
    }
    out << "account " << a[0] << " added as number " << id << "\n";
    return 0;
}

int AddUser(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    auto type = a.size() >= 3 ? WholeNumber(a[2]) : std::nullopt;
    if (a.size() < 3 || a.size() > 4 || a[0].empty() || a[1].empty() || !type || *type < 1 || *type > 4) {
        err << "add-user needs USER PASSWORD TYPE(1-4) [ACCOUNT_CODE|REP_NAME]\n";
        return 2;
    }
    bool dealer = *type >= 3;
    if (dealer && a.size() < 4) {
        err << "a dealer user (type 3 or 4) needs the code of his account\n";
        return 2;
    }
    std::string problem;
    std::int64_t id = 0;
    store.Write([&](soci::session& sql) {
        if (QueryInt(sql, "SELECT COUNT(*) FROM users WHERE user_name = :u", Params().Add("u", a[0])) > 0) {
            problem = "user " + a[0] + " exists already";
            return;
        }
        std::int64_t account = 0, rep = 0;
        if (dealer) {
            account = QueryInt(sql, "SELECT id FROM accounts WHERE code = :c", Params().Add("c", a[3]));
            if (account == 0) {
                problem = "no account with code " + a[3];
                return;
            }
        } else if (a.size() == 4) {
            rep = RepByName(sql, a[3]);
        }
        id = QueryInt(
            sql,
            "INSERT INTO users (user_name, password_hash, customer_type, active, account_id, sales_rep_id, "
            "created_at) VALUES (:u, :p, :t, 1, CASE WHEN :a1 = 0 THEN NULL ELSE CAST(:a2 AS INTEGER) END, "
            "CASE WHEN :r1 = 0 THEN NULL ELSE CAST(:r2 AS INTEGER) END, :at) RETURNING id",
            Params()
                .Add("u", a[0])
                .Add("p", HashPassword(a[1]))
                .Add("t", *type)
                .Add("a1", account)
                .Add("a2", account)
                .Add("r1", rep)
                .Add("r2", rep)
                .Add("at", LocalDateTimeText()));
    });
    if (!problem.empty()) {
        err << problem << "\n";
        return 1;
    }
    out << "user " << a[0] << " added as number " << id << "\n";
    return 0;
}

int SetPassword(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.empty() || a.size() > 2 || a[0].empty()) {
        err << "set-password needs USER [PASSWORD]\n";
        return 2;
    }
    std::string password;
    if (a.size() == 2) {
        password = a[1];
    } else {
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r') {
            password.pop_back();
        }
    }
    if (password.empty()) {
        err << "the password must not be empty\n";
        return 2;
    }
    std::string hash = HashPassword(password);
    long long changed = 0;
    store.Write([&](soci::session& sql) {
        changed = Execute(sql, "UPDATE users SET password_hash = :h WHERE user_name = :u",
                          Params().Add("h", hash).Add("u", a[0]));
        Execute(sql, "DELETE FROM sessions WHERE user_id IN (SELECT id FROM users WHERE user_name = :u)",
                Params().Add("u", a[0]));
    });
    if (changed == 0) {
        err << "no user " << a[0] << "\n";
        return 1;
    }
    out << "password of " << a[0] << " set\n";
    return 0;
}

int SetActive(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() != 2 || a[0].empty() || (a[1] != "0" && a[1] != "1")) {
        err << "set-active needs USER 0|1\n";
        return 2;
    }
    int active = a[1] == "1" ? 1 : 0;
    long long changed = 0;
    store.Write([&](soci::session& sql) {
        changed = Execute(sql, "UPDATE users SET active = :a WHERE user_name = :u",
                          Params().Add("a", active).Add("u", a[0]));
        if (active == 0) {
            Execute(sql, "DELETE FROM sessions WHERE user_id IN (SELECT id FROM users WHERE user_name = :u)",
                    Params().Add("u", a[0]));
        }
    });
    if (changed == 0) {
        err << "no user " << a[0] << "\n";
        return 1;
    }
    out << "user " << a[0] << (active ? " activated" : " deactivated") << "\n";
    return 0;
}

int Unlock(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() != 1 || a[0].empty()) {
        err << "unlock needs USER\n";
        return 2;
    }
    bool found = false;
    long long ended = 0;
    store.Write([&](soci::session& sql) {
        std::int64_t user = QueryInt(sql, "SELECT COALESCE(MAX(id), 0) FROM users WHERE user_name = :u",
                                     Params().Add("u", a[0]));
        if (user == 0) {
            return;
        }
        found = true;
        std::string prefix = "pair:" + std::to_string(user) + "@";
        auto subjects = QueryPacket(sql, "SELECT subject FROM login_failures WHERE subject LIKE :p",
                                    Params().Add("p", prefix + "%"), {{"subject", FieldType::String}});
        for (size_t r = 0; r < subjects->RowCount(); ++r) {
            std::string subject = subjects->AsString(r, 0);
            if (!subject.starts_with(prefix)) {
                continue;
            }
            std::string address = "address:" + subject.substr(prefix.size());
            ended += Execute(sql, "DELETE FROM login_failures WHERE subject = :s AND locked_until > 0",
                             Params().Add("s", address));
            ended += Execute(sql, "DELETE FROM login_failures WHERE subject = :s AND locked_until > 0",
                             Params().Add("s", subject));
            Execute(sql, "DELETE FROM login_failures WHERE subject = :s", Params().Add("s", subject));
        }
    });
    if (!found) {
        err << "no user " << a[0] << "\n";
        return 1;
    }
    out << "logins of " << a[0] << " unlocked (" << ended << " locks ended)\n";
    return 0;
}

int ApplyPasswordRequest(Store& store, const std::vector<std::string>& a, std::ostream& out,
                         std::ostream& err) {
    auto number = a.size() == 1 || a.size() == 2 ? WholeNumber(a[0]) : std::nullopt;
    if (!number || *number < 1) {
        err << "apply-password-request needs the number of a request [and a user]\n";
        return 2;
    }
    std::string problem, user;
    store.Write([&](soci::session& sql) {
        std::string fields =
            QueryText(sql, "SELECT fields FROM outbox WHERE id = :i AND kind IN ('istek', 'istekformu')",
                      Params().Add("i", *number));
        nlohmann::json json = nlohmann::json::parse(fields.empty() ? "{}" : fields, nullptr, false);
        std::string hash = json.is_object() && json.value("sifre", nlohmann::json()).is_string()
                               ? json["sifre"].get<std::string>()
                               : std::string();
        std::int64_t userId =
            json.is_object() && json.value("kullanici_no", nlohmann::json()).is_number_integer()
                ? json["kullanici_no"].get<std::int64_t>()
                : 0;
        if (a.size() == 2) {
            userId = QueryInt(sql, "SELECT id FROM users WHERE user_name = :u", Params().Add("u", a[1]));
        }
        if (!LooksLikePasswordHash(hash) || userId <= 0) {
            problem = "request " + a[0] + " is no password-change request with a password";
            return;
        }
        user = QueryText(sql, "SELECT user_name FROM users WHERE id = :u", Params().Add("u", userId));
        if (user.empty()) {
            problem = "the user of request " + a[0] + " no longer exists";
            return;
        }
        Execute(sql, "UPDATE users SET password_hash = :h WHERE id = :u",
                Params().Add("h", hash).Add("u", userId));
        Execute(sql, "DELETE FROM sessions WHERE user_id = :u", Params().Add("u", userId));
        Execute(sql, "UPDATE outbox SET status = 'applied' WHERE id = :i", Params().Add("i", *number));
    });
    if (!problem.empty()) {
        err << problem << "\n";
        return 1;
    }
    out << "password of " << user << " set from request " << a[0] << "\n";
    return 0;
}

int RegisterComputer(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    if (a.size() < 2 || a.size() > 3 || a[0].empty() || a[1].empty()) {
        err << "register-computer needs IDENTITY USER [COMPUTER]\n";
        return 2;
    }
    std::string problem;
    store.Write([&](soci::session& sql) {
        std::int64_t user =
            QueryInt(sql, "SELECT id FROM users WHERE user_name = :u", Params().Add("u", a[1]));
        if (user == 0) {
            problem = "no user " + a[1];
            return;
        }
        // A computer belongs to one user: registering it again moves it.
        Execute(sql, "DELETE FROM computers WHERE identity = :i", Params().Add("i", a[0]));
        Execute(sql,
                "INSERT INTO computers (identity, user_id, computer_name, registered_at) VALUES (:i, :u, :n, "
                ":at)",
                Params()
                    .Add("i", a[0])
                    .Add("u", user)
                    .Add("n", a.size() == 3 ? a[2] : "")
                    .Add("at", LocalDateTimeText()));
    });
    if (!problem.empty()) {
        err << problem << "\n";
        return 1;
    }
    out << "computer " << a[0] << " registered for " << a[1] << "\n";
    return 0;
}

int SetExpectedVersion(Store& store, const std::vector<std::string>& a, std::ostream& out,
                       std::ostream& err) {
    auto v = a.size() == 1 ? WholeNumber(a[0]) : std::nullopt;
    if (!v || *v < 0 || *v > 1000000) {
        err << "set-expected-version needs a whole number from 0 to 1000000\n";
        return 2;
    }
    store.Write([&](soci::session& sql) {
        Execute(sql, "DELETE FROM settings WHERE name = :n", Params().Add("n", kExpectedVersionSetting));
        Execute(sql, "INSERT INTO settings (name, value) VALUES (:n, :v)",
                Params().Add("n", kExpectedVersionSetting).Add("v", std::to_string(*v)));
    });
    out << "expected client version " << *v << "\n";
    return 0;
}

// A progress line on standard error when it is a terminal: rewritten in place.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err), on_(::isatty(2) == 1 && &err == &std::cerr) {}
    void Show(const std::string& text) {
        if (on_) {
            err_ << "\r" << text << "\x1b[K" << std::flush;
        }
    }
    void Done() {
        if (on_) {
            err_ << "\r\x1b[K" << std::flush;
        }
    }

private:
    std::ostream& err_;
    bool on_;
};

int ImportDiscounts(Store& store, StockCsv& csv, StockLoader::Mode mode, bool skipBad,
                    const std::string& file, std::ostream& out, std::ostream& err) {
    std::vector<std::string> problems;
    long long written = 0;
    try {
        store.Write([&](soci::session& sql) {
            if (mode == StockLoader::Mode::Full) {
                Execute(sql, "DELETE FROM account_discounts", Params());
            }
            std::map<std::string, std::int64_t> accounts;
            DiscountRow row;
            std::string problem;
            while (csv.Next(row, problem)) {
                if (problem.empty()) {
                    auto [it, fresh] = accounts.emplace(row.accountCode, 0);
                    if (fresh) {
                        it->second = QueryInt(sql, "SELECT id FROM accounts WHERE code = :c",
                                              Params().Add("c", row.accountCode));
                    }
                    if (it->second == 0) {
                        problem =
                            "line " + std::to_string(row.line) + ": no account with code " + row.accountCode;
                    }
                }
                if (!problem.empty()) {
                    problems.push_back(problem);
                    continue;
                }
                Execute(
                    sql,
                    "INSERT INTO account_discounts (account_id, brand, main_group, rate1, rate2, rate3, "
                    "rate4) "
                    "VALUES (:a, :b, :g, :r1, :r2, :r3, :r4) ON CONFLICT (account_id, brand, main_group) DO "
                    "UPDATE SET rate1 = excluded.rate1, rate2 = excluded.rate2, rate3 = excluded.rate3, "
                    "rate4 = "
                    "excluded.rate4",
                    Params()
                        .Add("a", accounts[row.accountCode])
                        .Add("b", row.brand)
                        .Add("g", row.mainGroup)
                        .Add("r1", row.rates[0])
                        .Add("r2", row.rates[1])
                        .Add("r3", row.rates[2])
                        .Add("r4", row.rates[3]));
                ++written;
            }
            if (!problems.empty() && !skipBad) {
                throw Error("bad lines");
            }
        });
    } catch (const Error&) {
        if (problems.empty()) {
            throw;
        }
    }
    for (const std::string& p : problems) {
        err << file << ": " << p << "\n";
    }
    if (!problems.empty() && !skipBad) {
        err << "nothing imported\n";
        return 1;
    }
    out << "imported " << written << " account discounts" << (problems.empty() ? "" : ", bad lines left out")
        << "\n";
    return 0;
}

int ImportStock(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    StockLoader::Mode mode = StockLoader::Mode::Update;
    bool skipBad = false;
    std::vector<std::string> files;
    for (const std::string& arg : a) {
        if (arg == "--full") {
            mode = StockLoader::Mode::Full;
        } else if (arg == "--update") {
            mode = StockLoader::Mode::Update;
        } else if (arg == "--skip-bad") {
            skipBad = true;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 1) {
        err << "import-stock needs [--full|--update] [--skip-bad] FILE.csv\n";
        return 2;
    }
    const std::string& file = files[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << "cannot read " << file << "\n";
        return 1;
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<double>(std::max<std::streamoff>(1, in.tellg()));
    in.seekg(0);
    std::optional<StockCsv> csv;
    try {
        csv.emplace(in, mode);
    } catch (const Error& e) {
        err << file << ": " << e.what() << "\n";
        return 1;
    }
    if (csv->FileKind() == StockCsv::Kind::Discounts) {
        return ImportDiscounts(store, *csv, mode, skipBad, file, out, err);
    }
    ProgressLine progress(err);
    std::vector<std::string> problems;
    StockLoader::Outcome outcome;
    long long rows = 0;
    bool refused = false;
    try {
        store.WriteBulk([&](soci::session& sql) {
            StockLoader loader(store, sql, mode);
            StockCsvReadAhead reader(*csv);
            StockLoadRow row;
            std::string problem;
            while (reader.Next(row, problem)) {
                if (!problem.empty()) {
                    problems.push_back(problem);
                    continue;
                }
                loader.Add(row);
                if (++rows % 20000 == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "import-stock: %lld lines read (%.0f%%)", rows,
                                  100.0 * static_cast<double>(reader.BytesRead()) / size);
                    progress.Show(text);
                }
            }
            if (!problems.empty() && !skipBad) {
                refused = true;
                throw Error("bad lines");
            }
            outcome = loader.Apply(skipBad, [&](const std::string& stepName) {
                progress.Show("import-stock: " + std::to_string(rows) + " lines read; " + stepName);
            });
            for (const auto& [line, text] : outcome.problems) {
                problems.push_back("line " + std::to_string(line) + ": " + text);
            }
            if (!outcome.problems.empty() && !skipBad) {
                refused = true;
                throw Error("bad lines");
            }
        });
    } catch (const Error&) {
        progress.Done();
        if (!refused) {
            throw;
        }
    }
    progress.Done();
    for (const std::string& p : problems) {
        err << file << ": " << p << "\n";
    }
    for (const std::string& note : outcome.notes) {
        err << "import-stock: " << note << "\n";
    }
    if (refused) {
        err << "nothing imported\n";
        return 1;
    }
    out << "imported " << (rows - static_cast<long long>(outcome.problems.size()))
        << " lines: " << outcome.added << " new items, " << outcome.changed << " changed";
    if (mode == StockLoader::Mode::Full) {
        out << ", " << outcome.retired << " retired";
    }
    if (!problems.empty()) {
        out << "; " << problems.size() << " bad lines left out";
    }
    out << "\n";
    return 0;
}

int ListOutbox(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    auto limit = a.empty() ? std::optional<long long>(50) : WholeNumber(a[0]);
    if (a.size() > 1 || !limit || *limit < 1 || *limit > 100000) {
        err << "list-outbox takes an optional count from 1 to 100000\n";
        return 2;
    }
    Store::Lease lease = store.Acquire();
    auto p = QueryPacket(lease.Session(),
                         "SELECT id, created_at, kind, computer_id, status, subject, fields FROM outbox "
                         "ORDER BY id DESC LIMIT :n",
                         Params().Add("n", *limit),
                         {{"id", FieldType::LargeInt},
                          {"at", FieldType::String},
                          {"kind", FieldType::String},
                          {"computer", FieldType::String},
                          {"status", FieldType::String},
                          {"subject", FieldType::String},
                          {"fields", FieldType::String}});
    for (size_t r = p->RowCount(); r-- > 0;) {
        out << p->AsInt(r, 0) << "\t" << p->AsString(r, 1) << "\t" << p->AsString(r, 2) << "\t"
            << p->AsString(r, 3) << "\t" << p->AsString(r, 4) << "\t" << p->AsString(r, 5) << "\t"
            << p->AsString(r, 6) << "\n";
    }
    return 0;
}

int Audit(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    std::string account, since;
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        if (a[i] == "--account") {
            account = a[i + 1];
        } else if (a[i] == "--since") {
            since = a[i + 1];
        }
    }
    double day = 0;
    if (a.size() != 4 || account.empty() || since.size() != 10 || !ParseDateText(since, day)) {
        err << "audit takes --account CODE --since YYYY-MM-DD\n";
        return 2;
    }
    Store::Lease lease = store.Acquire();
    std::string error;
    if (!WriteRepAudit(lease.Session(), account, since, out, error)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

std::string DefaultDatabase() {
    return "sqlite:" + ServerDataFolder() + "/zubra.db";
}

int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string db;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) {
            db = args[++i];
        } else if (args[i].rfind("--db=", 0) == 0) {
            db = args[i].substr(5);
        } else if (args[i] == "--help" || args[i] == "-h") {
            out << kAdminUsage;
            return 0;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        err << kAdminUsage;
        return 2;
    }
    std::string command = args[i];
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    using Command = int (*)(Store&, const std::vector<std::string>&, std::ostream&, std::ostream&);
    static const std::map<std::string, Command> commands{{"add-account", AddAccount},
                                                         {"add-user", AddUser},
                                                         {"set-password", SetPassword},
                                                         {"set-active", SetActive},
                                                         {"unlock", Unlock},
                                                         {"register-computer", RegisterComputer},
                                                         {"set-expected-version", SetExpectedVersion},
                                                         {"import-stock", ImportStock},
                                                         {"list-outbox", ListOutbox},
                                                         {"audit", Audit},
                                                         {"apply-password-request", ApplyPasswordRequest}};
    auto it = commands.find(command);
    if (it == commands.end()) {
        err << "unknown admin command \"" << command << "\"\n" << kAdminUsage;
        return 2;
    }
    try {
        std::shared_ptr<Store> store = OpenStore(db.empty() ? DefaultDatabase() : db);
        return it->second(*store, rest, out, err);
    } catch (const std::exception& e) {
        err << "zubra-server admin " << command << ": " << e.what() << "\n";
        return 1;
    }
}
