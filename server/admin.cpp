/*
 * Runs the admin command line of the server: global options come first, then a command word whose
 * handler receives the shared Store, the remaining words and the output and error streams. Each
 * handler returns the process exit code: 0 on success, 1 when the operation itself fails (missing
 * user, unreadable file, rejected import) and 2 for wrong arguments. Process-wide defaults
 * (database URL, mail notes) live in one function-local static that SetAdminDefaults replaces
 * before RunAdmin reads it. RunAdmin opens the store once per run and turns any escaping
 * std::exception into exit code 1; only check-backup runs without opening it.
 */
#include "server/admin.h"

#include "common/dates.h"
#include "common/error.h"
#include "server/exchange/exchangestatus.h"
#include "server/exchange/importroad.h"
#include "server/exchange/integrationkeys.h"
#include "server/exchange/kinds.h"
#include "server/ops/backup.h"
#include "server/services/audit.h"
#include "server/services/backoffice.h"
#include "server/services/context.h"
#include "server/services/feed.h"
#include "server/services/publishing.h"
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

// Printed to the output stream for --help or -h (exit 0), and to the error stream when the command
// is missing or unknown (exit 2).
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
  import KIND [--full|--update] [--skip-bad] [--passwords FILE] FILE
                                                the ERP's data of one kind (reps, accounts,
                                                rep-accounts, users, cargo, delivery, parts,
                                                discounts, incoming, stock-movements, orders,
                                                orders-update,
                                                invoices, invoice-lines, collections, statement;
                                                pictures: a folder or zip of JPEG files named by
                                                part code) from CSV whose header names the
                                                columns (see docs/exchange.md). --full also
                                                retires what the file does not name. A bad line
                                                is reported and nothing is imported, unless
                                                --skip-bad leaves it out. New users get a random
                                                initial password, written to the --passwords
                                                FILE (made with mode 0600; it must not exist).
  add-integration-key NAME                      a key for an ERP connector on the /exchange/
                                                addresses, printed once as the last word (only
                                                its hash is kept)
  revoke-integration-key NAME                   ends the key at once
  exchange-status                               per kind the last import: when, rows, bad
                                                lines, outcome and who (key name or shell)
  list-outbox [N]                               the last N requests and mails (default 50), each
                                                with its mail delivery: state, tries, last error
  resend N                                      sends outbox entry N again (after it failed)
  backup FILE                                   a consistent copy of the SQLite database while the
                                                server runs (on PostgreSQL: the pg_dump command)
  check-backup FILE                             opens a copy, checks its integrity, counts its rows
  audit --account CODE --since YYYY-MM-DD       what sales representatives changed for the account
                                                from that day on: basket lines, prices, discounts,
                                                back-orders and orders, with who, when, before and
                                                after
  apply-password-request N [USER]               gives the user who sent password-change request N
                                                the password he asked for (kept as its hash); USER
                                                names the user for a request of the web form
  add-staff NAME ROLE [PASSWORD]                a member of the distributor's staff for the back
                                                office; ROLE is yönetici (everything), pazarlama
                                                (notices and advertisements) or satış (orders,
                                                audits, users read-only); without PASSWORD it is
                                                read from the first line of standard input
  feed [--limit N] [--ack] [--csv FILE]         the oldest entries of the feed to the ERP that are
                                                not acknowledged yet (default 100, at most 10000),
                                                as JSON on standard output or as CSV in FILE;
                                                --ack acknowledges them once written
)";

AdminDefaults& Defaults() {
    // Built on first use and shared by the whole process; SetAdminDefaults overwrites it, and
    // RunAdmin, ListOutbox and Resend read it.
    static AdminDefaults defaults;
    return defaults;
}

// Accepts only text that strtoll consumes completely in base 10, so "12x" and "" give nullopt
// while "-3" gives -3; each caller checks the range itself.
std::optional<long long> WholeNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // A non-null end that is not at the terminator means trailing characters were left unparsed.
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return v;
}

// A password from the first line of standard input (so it stays out of the process list).
std::string FirstLineOfInput() {
    std::string line;
    std::getline(std::cin, line);
    // A line ending in CRLF would otherwise keep the carriage return as the password's last
    // character; end of input gives an empty string, which every caller rejects.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::int64_t RepByName(soci::session& sql, const std::string& name) {
    // A result of 0 is taken as "no such representative", and a row with that exact name is then
    // inserted and its new id returned; it runs inside the caller's write session.
    std::int64_t id = QueryInt(sql, "SELECT id FROM sales_reps WHERE name = :n", Params().Add("n", name));
    if (id == 0) {
        id = QueryInt(sql, "INSERT INTO sales_reps (name) VALUES (:n) RETURNING id", Params().Add("n", name));
    }
    return id;
}

int AddAccount(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    // Two or three words, with a non-empty code and name; anything else is a usage error (2).
    if (a.size() < 2 || a.size() > 3 || a[0].empty() || a[1].empty()) {
        err << "add-account needs CODE NAME [REP_NAME]\n";
        return 2;
    }
    std::int64_t id = 0;
    bool exists = false;
    // The existence check, the representative lookup or creation, the account row and its link all
    // run in this one write call; an existing code returns early, before anything is inserted.
    store.Write([&](soci::session& sql) {
        if (QueryInt(sql, "SELECT COUNT(*) FROM accounts WHERE code = :c", Params().Add("c", a[0])) > 0) {
            exists = true;
            return;
        }
        // An id of 0 stands for "no representative" throughout this function.
        std::int64_t rep = a.size() == 3 ? RepByName(sql, a[2]) : 0;
        // The CASE stores NULL instead of 0 for sales_rep_id; the same id is bound under two names
        // because it appears twice in the statement.
        id = QueryInt(sql,
                      "INSERT INTO accounts (code, name, sales_rep_id, created_at) VALUES (:c, :n, "
                      "CASE WHEN :r1 = 0 THEN NULL ELSE CAST(:r2 AS INTEGER) END, :at) RETURNING id",
                      Params().Add("c", a[0]).Add("n", a[1]).Add("r1", rep).Add("r2", rep).Add(
                          "at", LocalDateTimeText()));
        // The rep_accounts link is made only when a representative was named, using the id
        // RETURNING just gave.
        if (rep != 0) {
            Execute(sql, "INSERT INTO rep_accounts (rep_id, account_id) VALUES (:r, :a)",
                    Params().Add("r", rep).Add("a", id));
        }
    });
    // The flag is read after the write call has returned and is reported with exit code 1.
    if (exists) {
        err << "account " << a[0] << " exists already\n";
        return 1;
    }
    out << "account " << a[0] << " added as number " << id << "\n";
    return 0;
}

int AddUser(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    // The type is parsed only when there are at least three words, so a short argument list never
    // reads a[2].
    auto type = a.size() >= 3 ? WholeNumber(a[2]) : std::nullopt;
    if (a.size() < 3 || a.size() > 4 || a[0].empty() || a[1].empty() || !type || *type < 1 || *type > 4) {
        err << "add-user needs USER PASSWORD TYPE(1-4) [ACCOUNT_CODE|REP_NAME]\n";
        return 2;
    }
    // Types 3 and 4 are dealer users and must name an existing account; types 1 and 2 may name a
    // representative, who is created if missing.
    bool dealer = *type >= 3;
    if (dealer && a.size() < 4) {
        err << "a dealer user (type 3 or 4) needs the code of his account\n";
        return 2;
    }
    std::string problem;
    std::int64_t id = 0;
    // Setting `problem` and returning stops before the insert; the text is reported afterwards
    // with exit code 1.
    store.Write([&](soci::session& sql) {
        if (QueryInt(sql, "SELECT COUNT(*) FROM users WHERE user_name = :u", Params().Add("u", a[0])) > 0) {
            problem = "user " + a[0] + " exists already";
            return;
        }
        std::int64_t account = 0, rep = 0;
        if (dealer) {
            // Unlike representatives, a missing account is never created here.
            account = QueryInt(sql, "SELECT id FROM accounts WHERE code = :c", Params().Add("c", a[3]));
            if (account == 0) {
                problem = "no account with code " + a[3];
                return;
            }
        } else if (a.size() == 4) {
            rep = RepByName(sql, a[3]);
        }
        // The password is stored only through HashPassword; new users start active (1), and an
        // account or representative id of 0 is stored as NULL.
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
    // An explicit second word wins; otherwise one line is read from standard input, and an empty
    // result is a usage error.
    std::string password = a.size() == 2 ? a[1] : FirstLineOfInput();
    if (password.empty()) {
        err << "the password must not be empty\n";
        return 2;
    }
    // A false result is reported as an unknown user (exit 1).
    if (!SetUserPassword(store, ShellActor(), a[0], password, LocalDateTimeText())) {
        err << "no user " << a[0] << "\n";
        return 1;
    }
    out << "password of " << a[0] << " set\n";
    return 0;
}

int SetActive(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    // Only the literal words "0" and "1" are accepted as the state.
    if (a.size() != 2 || a[0].empty() || (a[1] != "0" && a[1] != "1")) {
        err << "set-active needs USER 0|1\n";
        return 2;
    }
    bool active = a[1] == "1";
    if (!SetUserActive(store, ShellActor(), a[0], active, LocalDateTimeText())) {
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
    long long ended = 0;
    // `ended` receives the number of locks the call ended, shown in the success message.
    if (!UnlockUser(store, ShellActor(), a[0], LocalDateTimeText(), ended)) {
        err << "no user " << a[0] << "\n";
        return 1;
    }
    out << "logins of " << a[0] << " unlocked (" << ended << " locks ended)\n";
    return 0;
}

int ApplyPasswordRequestCommand(Store& store, const std::vector<std::string>& a, std::ostream& out,
                                std::ostream& err) {
    // The number is parsed only for one or two words; 0, negatives and non-numbers are usage
    // errors. The optional second word names the user and is passed as an empty string when
    // absent.
    auto number = a.size() == 1 || a.size() == 2 ? WholeNumber(a[0]) : std::nullopt;
    if (!number || *number < 1) {
        err << "apply-password-request needs the number of a request [and a user]\n";
        return 2;
    }
    std::string user;
    // NoPasswordRequest and UserGone end with exit code 1; only Applied reaches the success
    // message, with `user` filled in by the call.
    switch (ApplyPasswordRequest(store, ShellActor(), *number, a.size() == 2 ? a[1] : std::string(),
                                 LocalDateTimeText(), user)) {
    case PasswordRequestOutcome::NoPasswordRequest:
        err << "request " << a[0] << " is no password-change request with a password\n";
        return 1;
    case PasswordRequestOutcome::UserGone:
        err << "the user of request " << a[0] << " no longer exists\n";
        return 1;
    case PasswordRequestOutcome::Applied:
        break;
    }
    out << "password of " << user << " set from request " << a[0] << "\n";
    return 0;
}

int RegisterComputerCommand(Store& store, const std::vector<std::string>& a, std::ostream& out,
                            std::ostream& err) {
    if (a.size() < 2 || a.size() > 3 || a[0].empty() || a[1].empty()) {
        err << "register-computer needs IDENTITY USER [COMPUTER]\n";
        return 2;
    }
    // The computer name is optional and is passed as an empty string when missing.
    if (!RegisterComputer(store, ShellActor(), a[0], a[1], a.size() == 3 ? a[2] : "", LocalDateTimeText())) {
        err << "no user " << a[1] << "\n";
        return 1;
    }
    out << "computer " << a[0] << " registered for " << a[1] << "\n";
    return 0;
}

// zubra-server admin add-staff NAME ROLE [PASSWORD]
int AddStaffCommand(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    // The role must pass IsStaffRole; as with set-password, the password comes from the third word
    // or from one line of standard input.
    if (a.size() < 2 || a.size() > 3 || a[0].empty()) {
        err << "add-staff needs NAME ROLE(yönetici|pazarlama|satış) [PASSWORD]\n";
        return 2;
    }
    if (!IsStaffRole(a[1])) {
        err << "add-staff: the role is yönetici, pazarlama or satış, not \"" << a[1] << "\"\n";
        return 2;
    }
    std::string password = a.size() == 3 ? a[2] : FirstLineOfInput();
    if (password.empty()) {
        err << "the password must not be empty\n";
        return 2;
    }
    // Only Error is caught here; any other exception reaches the catch in RunAdmin.
    try {
        AddStaff(store, a[0], a[1], password, LocalDateTimeText());
    } catch (const Error& e) {
        err << "add-staff: " << e.what() << "\n";
        return 1;
    }
    out << "staff member " << a[0] << " added as " << a[1] << "\n";
    return 0;
}

int SetExpectedVersion(Store& store, const std::vector<std::string>& a, std::ostream& out,
                       std::ostream& err) {
    // The 0 to 1000000 range also guarantees that the static_cast to int below cannot overflow.
    auto v = a.size() == 1 ? WholeNumber(a[0]) : std::nullopt;
    if (!v || *v < 0 || *v > 1000000) {
        err << "set-expected-version needs a whole number from 0 to 1000000\n";
        return 2;
    }
    // This resolves to the store-level overload (Store, actor, int, time), not to this command
    // handler; its result is not examined.
    SetExpectedVersion(store, ShellActor(), static_cast<int>(*v), LocalDateTimeText());
    out << "expected client version " << *v << "\n";
    return 0;
}

// A progress line on standard error when it is a terminal: rewritten in place.
class ProgressLine {
public:
    // Active only when file descriptor 2 is a terminal and the stream is std::cerr itself, so
    // redirected output and other streams never receive control codes.
    explicit ProgressLine(std::ostream& err) : err_(err), on_(::isatty(2) == 1 && &err == &std::cerr) {}
    void Show(const std::string& text) {
        if (on_) {
            // The carriage return goes back to the line's start and ESC [K erases the rest, so a
            // shorter text leaves no tail of the previous one.
            err_ << "\r" << text << "\x1b[K" << std::flush;
        }
    }
    void Done() {
        if (on_) {
            // Clears the line so the messages written after the import start on a clean line.
            err_ << "\r\x1b[K" << std::flush;
        }
    }

private:
    std::ostream& err_;
    bool on_;
};

// Runs one import through the exchange road with a progress line on a terminal.
ImportReport ImportFile(Store& store, const std::string& kind, const std::string& file, ImportOptions options,
                        std::ostream& err) {
    // The callback refers to this local ProgressLine, so it stays valid only while this function
    // runs.
    ProgressLine progress(err);
    options.progress = [&](const std::string& text) { progress.Show(text); };
    ImportReport report;
    // Pictures take the path itself (folder or zip); every other kind is read as a binary stream.
    if (kind == "pictures") {
        report = RunPictureImport(store, file, options);
    } else {
        std::ifstream in(file, std::ios::binary);
        // An unreadable file produces a report carrying a failure text instead of an exception.
        if (!in) {
            report.kind = kind;
            report.failure = "cannot read " + file;
            return report;
        }
        in.seekg(0, std::ios::end);
        // The total is the file size but at least 1, so an empty file, or tellg failing with -1,
        // still gives a nonzero total.
        options.totalBytes = static_cast<std::uint64_t>(std::max<std::streamoff>(1, in.tellg()));
        // The stream goes back to the start after measuring, so the import reads from the first
        // byte.
        in.seekg(0);
        report = RunImport(store, kind, in, options);
    }
    progress.Done();
    return report;
}

int ImportStock(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    ImportOptions options;
    std::vector<std::string> files;
    // Flags may appear anywhere, and the last of --full and --update wins; every other word counts
    // as a file, and exactly one is required.
    for (const std::string& arg : a) {
        if (arg == "--full") {
            options.full = true;
        } else if (arg == "--update") {
            options.full = false;
        } else if (arg == "--skip-bad") {
            options.skipBad = true;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 1) {
        err << "import-stock needs [--full|--update] [--skip-bad] FILE.csv\n";
        return 2;
    }
    const std::string& file = files[0];
    // The header tells parts from account discounts.
    std::string kind = "parts";
    {
        // The file is opened once just to read its header here; ImportFile opens it again for the
        // import itself.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            err << "cannot read " << file << "\n";
            return 1;
        }
        try {
            // A header that StockCsv rejects throws Error, which is reported with the file name
            // and exit code 1.
            StockCsv csv(in, options.full ? StockLoader::Mode::Full : StockLoader::Mode::Update);
            kind = csv.FileKind() == StockCsv::Kind::Discounts ? "discounts" : "parts";
        } catch (const Error& e) {
            err << file << ": " << e.what() << "\n";
            return 1;
        }
    }
    ImportReport report = ImportFile(store, kind, file, options, err);
    // A failure of the whole import is reported alone; bad lines and notes are printed even when
    // nothing was applied.
    if (!report.failure.empty()) {
        err << "zubra-server admin import-stock: " << report.failure << "\n";
        return 1;
    }
    for (const BadLine& b : report.bad) {
        err << file << ": " << LineText(b) << "\n";
    }
    for (const std::string& note : report.notes) {
        err << "import-stock: " << note << "\n";
    }
    // With bad lines and no --skip-bad, the usage text says nothing is imported; here that shows
    // as applied being false.
    if (!report.applied) {
        err << "nothing imported\n";
        return 1;
    }
    // For discounts the count is added plus changed; retired and bad counts are not broken out.
    if (kind == "discounts") {
        out << "imported " << report.added + report.changed << " account discounts"
            << (report.bad.empty() ? "" : ", bad lines left out") << "\n";
        return 0;
    }
    // Lines counted are rows read minus bad lines: 120 rows with 3 bad gives "imported 117 lines";
    // the retired count appears only with --full.
    out << "imported " << (report.rowsRead - static_cast<long long>(report.bad.size()))
        << " lines: " << report.added << " new items, " << report.changed << " changed";
    if (options.full) {
        out << ", " << report.retired << " retired";
    }
    if (!report.bad.empty()) {
        out << "; " << report.bad.size() << " bad lines left out";
    }
    out << "\n";
    return 0;
}

// zubra-server admin import KIND [--full|--update] [--skip-bad] [--passwords FILE] FILE
int Import(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    ImportOptions options;
    std::vector<std::string> words;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--full") {
            options.full = true;
        } else if (a[i] == "--update") {
            options.full = false;
        } else if (a[i] == "--skip-bad") {
            options.skipBad = true;
        } else if (a[i] == "--passwords" && i + 1 < a.size()) {
            options.passwordsFile = a[++i];
        } else {
            words.push_back(a[i]);
        }
    }
    // Exactly a kind and a file must remain, and the kind must be known; the accepted kinds are
    // listed from ImportKinds.
    if (words.size() != 2 || !IsImportKind(words[0])) {
        err << "import needs KIND [--full|--update] [--skip-bad] [--passwords FILE] FILE; kinds:";
        for (const std::string& k : ImportKinds()) {
            err << " " << k;
        }
        err << "\n";
        return 2;
    }
    const std::string& kind = words[0];
    const std::string& file = words[1];
    ImportReport report = ImportFile(store, kind, file, options, err);
    if (!report.failure.empty()) {
        err << file << ": " << report.failure << "\n";
        err << "nothing imported\n";
        return 1;
    }
    for (const BadLine& b : report.bad) {
        err << file << ": " << LineText(b) << "\n";
    }
    for (const std::string& note : report.notes) {
        err << kind << ": " << note << "\n";
    }
    if (!report.applied) {
        err << "nothing imported\n";
        return 1;
    }
    // Unlike import-stock, the retired count is always shown, whether or not --full was given.
    out << kind << ": " << report.rowsRead << " rows read, " << report.added << " added, " << report.changed
        << " changed, " << report.retired << " retired";
    if (!report.bad.empty()) {
        out << "; " << report.bad.size() << " bad lines left out";
    }
    out << "\n";
    return 0;
}

int AddIntegrationKeyCommand(Store& store, const std::vector<std::string>& a, std::ostream& out,
                             std::ostream& err) {
    if (a.size() != 1 || a[0].empty()) {
        err << "add-integration-key needs NAME\n";
        return 2;
    }
    // The call returns the plain key; the usage text says only its hash is kept, so this line is
    // the only place it appears.
    std::string key = AddIntegrationKey(store, a[0]);
    // The key is shown this once, as the last word, so that a script can take it.
    out << "integration key " << a[0] << " (keep it now, it is not shown again): " << key << "\n";
    return 0;
}

int RevokeIntegrationKeyCommand(Store& store, const std::vector<std::string>& a, std::ostream& out,
                                std::ostream& err) {
    if (a.size() != 1 || a[0].empty()) {
        err << "revoke-integration-key needs NAME\n";
        return 2;
    }
    if (!RevokeIntegrationKey(store, a[0])) {
        err << "no integration key " << a[0] << " in use\n";
        return 1;
    }
    out << "integration key " << a[0] << " revoked\n";
    return 0;
}

int ExchangeStatusCommand(Store& store, const std::vector<std::string>& a, std::ostream& out,
                          std::ostream& err) {
    if (!a.empty()) {
        err << "exchange-status takes no arguments\n";
        return 2;
    }
    // Each section brings its own text and line breaks and is written as it is.
    for (const StatusSection& section : ExchangeStatus(store)) {
        out << section.text;
    }
    return 0;
}

int ListOutbox(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    // Without an argument the count is 50; otherwise it must be a whole number from 1 to 100000,
    // and more than one word is a usage error.
    auto limit = a.empty() ? std::optional<long long>(50) : WholeNumber(a[0]);
    if (a.size() > 1 || !limit || *limit < 1 || *limit > 100000) {
        err << "list-outbox takes an optional count from 1 to 100000\n";
        return 2;
    }
    // Mail notes from the defaults go to the error stream before the list.
    for (const std::string& note : Defaults().mailNotes) {
        err << "mail: " << note << "\n";
    }
    // The lease holds a database session for the query and for reading its rows.
    Store::Lease lease = store.Acquire();
    // Fetches the newest N entries by id; the column names given here only label the packet's
    // fields, which are read by position below.
    auto p = QueryPacket(
        lease.Session(),
        "SELECT id, created_at, kind, computer_id, status, subject, fields, mail_state, attempts, "
        "last_error FROM outbox ORDER BY id DESC LIMIT :n",
        Params().Add("n", *limit),
        {{"id", FieldType::LargeInt},
         {"at", FieldType::String},
         {"kind", FieldType::String},
         {"computer", FieldType::String},
         {"status", FieldType::String},
         {"subject", FieldType::String},
         {"fields", FieldType::String},
         {"mail", FieldType::String},
         {"tries", FieldType::LargeInt},
         {"error", FieldType::String}});
    // Walking the rows from last to first prints the chosen entries oldest first: rows fetched
    // with ids 100 down to 51 come out as 51 to 100.
    for (size_t r = p->RowCount(); r-- > 0;) {
        std::string error = p->AsString(r, 9);
        // Only the error text is flattened, so that a multi-line error cannot break the one-line,
        // tab-separated form of its entry.
        for (char& c : error) {
            c = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
        out << p->AsInt(r, 0) << "\t" << p->AsString(r, 1) << "\t" << p->AsString(r, 2) << "\t"
            << p->AsString(r, 3) << "\t" << p->AsString(r, 4) << "\t" << p->AsString(r, 5) << "\t"
            << p->AsString(r, 6) << "\tmail " << p->AsString(r, 7) << "\ttries " << p->AsInt(r, 8) << "\t"
            << error << "\n";
    }
    return 0;
}

// Puts an entry back into the queue of the mail delivery, with a fresh time to give up.
int Resend(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    // A single positive number is required; anything else is a usage error.
    auto number = a.size() == 1 ? WholeNumber(a[0]) : std::nullopt;
    if (!number || *number < 1) {
        err << "resend needs the number of an outbox entry\n";
        return 2;
    }
    // A false result means the entry number was not found (exit 1).
    if (!ResendOutboxEntry(store, ShellActor(), *number, LocalDateTimeText())) {
        err << "no outbox entry " << a[0] << "\n";
        return 1;
    }
    out << "outbox entry " << a[0] << " will be sent again\n";
    // The mail notes come after the confirmation, on the error stream.
    for (const std::string& note : Defaults().mailNotes) {
        err << "mail: " << note << "\n";
    }
    return 0;
}

int Audit(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    std::string account, since;
    // Words are read in pairs of flag and value; unknown flags are skipped, but the total must
    // still be exactly four words, so a flag repeated in place of the other leaves it empty and
    // fails.
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        if (a[i] == "--account") {
            account = a[i + 1];
        } else if (a[i] == "--since") {
            since = a[i + 1];
        }
    }
    double day = 0;
    // The date must be ten characters and parse as a date; the parsed day is used only for this
    // check, and the text itself is passed on.
    if (a.size() != 4 || account.empty() || since.size() != 10 || !ParseDateText(since, day)) {
        err << "audit takes --account CODE --since YYYY-MM-DD\n";
        return 2;
    }
    Store::Lease lease = store.Acquire();
    std::string error;
    // The report is written straight to `out`; on false, `error` explains why, and the exit code
    // is 1.
    if (!WriteRepAudit(lease.Session(), account, since, out, error)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}

// One CSV field, quoted when it holds the separator, a quote or a line break.
std::string CsvField(const std::string& text) {
    // The separator is ';', matching the header written in Feed; quotes are doubled inside quotes,
    // so a"b;c becomes "a""b;c".
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

int Feed(Store& store, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
    long long limit = 100;
    bool ack = false;
    std::string csv;
    // Any word other than the three options, or an option with no value after it, sets the limit
    // to 0 so that the range check reports a usage error.
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == "--ack") {
            ack = true;
        } else if (a[i] == "--limit" && i + 1 < a.size()) {
            auto n = WholeNumber(a[++i]);
            // A --limit that is not a whole number also becomes 0 and is rejected below.
            limit = n ? *n : 0;
        } else if (a[i] == "--csv" && i + 1 < a.size()) {
            csv = a[++i];
        } else {
            limit = 0;
            break;
        }
    }
    // The upper bound is kFeedReadLimit; the usage text gives it as 10000.
    if (limit < 1 || limit > kFeedReadLimit) {
        err << "feed takes [--limit N] (1 to " << kFeedReadLimit << ") [--ack] [--csv FILE]\n";
        return 2;
    }
    // The entries are read before any output, and only these entries can be acknowledged below.
    std::vector<FeedEntry> entries = ReadFeed(store, static_cast<int>(limit));
    if (csv.empty()) {
        // The flush comes before the stream check so that a write failure, such as a closed pipe,
        // is seen before anything is acknowledged.
        out << FeedJson(entries) << "\n" << std::flush;
        if (!out) {
            err << "feed: cannot write the entries; none acknowledged\n";
            return 1;
        }
    } else {
        // An existing file is overwritten; lines end in CRLF, and the header names the four
        // columns.
        std::ofstream file(csv, std::ios::binary | std::ios::trunc);
        file << "id;kind;at;entry\r\n";
        for (const FeedEntry& e : entries) {
            file << e.id << ';' << CsvField(e.kind) << ';' << CsvField(e.at) << ';' << CsvField(e.json)
                 << "\r\n";
        }
        // Closing before the check makes a failed final flush visible, so a partly written file
        // never leads to acknowledgement.
        file.close();
        if (!file) {
            err << "feed: cannot write " << csv << "; none acknowledged\n";
            return 1;
        }
    }
    // Entries are acknowledged only with --ack, only after a successful write, and only those just
    // written; the call returns the number it acknowledged.
    if (ack && !entries.empty()) {
        std::vector<std::int64_t> ids;
        for (const FeedEntry& e : entries) {
            ids.push_back(e.id);
        }
        std::int64_t done = AcknowledgeFeed(store, ids, "shell", LocalDateTimeText());
        err << "feed: " << done << " entries acknowledged\n";
    }
    return 0;
}

} // namespace

// RunAdmin reads these defaults when it runs a command, so they take effect only if set before
// that.
void SetAdminDefaults(AdminDefaults defaults) {
    Defaults() = std::move(defaults);
}

std::string DefaultDatabase() {
    // The fallback database is an SQLite file in the server's data folder.
    return "sqlite:" + ServerDataFolder() + "/zubra.db";
}

int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string db;
    size_t i = 0;
    // Global options must come before the command: "--db URL", "--db=URL", or --help/-h, which
    // prints the usage and ends. The first other word ends the options, so "--db" given without a
    // value becomes the command and is reported as unknown.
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
    // No command word at all prints the usage to the error stream and exits with 2.
    if (i >= args.size()) {
        err << kAdminUsage;
        return 2;
    }
    std::string command = args[i];
    // Everything after the command word goes to the handler unchanged.
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    using Command = int (*)(Store&, const std::vector<std::string>&, std::ostream&, std::ostream&);
    // The table is built once per process; each entry maps a command word to a handler with the
    // common signature.
    static const std::map<std::string, Command> commands{
        {"add-account", AddAccount},
        {"add-user", AddUser},
        {"set-password", SetPassword},
        {"set-active", SetActive},
        {"unlock", Unlock},
        {"register-computer", RegisterComputerCommand},
        {"add-staff", AddStaffCommand},
        {"set-expected-version", SetExpectedVersion},
        {"import-stock", ImportStock},
        {"import", Import},
        {"add-integration-key", AddIntegrationKeyCommand},
        {"revoke-integration-key", RevokeIntegrationKeyCommand},
        {"exchange-status", ExchangeStatusCommand},
        {"list-outbox", ListOutbox},
        {"resend", Resend},
        {"backup", BackupCommand},
        {"audit", Audit},
        {"feed", Feed},
        {"apply-password-request", ApplyPasswordRequestCommand}};
    // A copy is checked as it is: never opened as the server's database (nor migrated).
    if (command == "check-backup") {
        // Returns before any store is opened, so the copy is never treated as the server's
        // database.
        return CheckBackupCommand(rest, out, err);
    }
    auto it = commands.find(command);
    // An unknown word is named, followed by the usage text, with exit code 2.
    if (it == commands.end()) {
        err << "unknown admin command \"" << command << "\"\n" << kAdminUsage;
        return 2;
    }
    try {
        // The database comes from --db if given, else from the defaults, else from
        // DefaultDatabase.
        std::string fallback = Defaults().database.empty() ? DefaultDatabase() : Defaults().database;
        std::shared_ptr<Store> store = OpenStore(db.empty() ? fallback : db);
        return it->second(*store, rest, out, err);
    } catch (const std::exception& e) {
        // Any std::exception from opening the store or from the handler becomes one message naming
        // the command, with exit code 1.
        err << "zubra-server admin " << command << ": " << e.what() << "\n";
        return 1;
    }
}
