/*
 * Builds a small, fully populated business database for tests, either as an SQLite file in a
 * temporary folder or as a fresh PostgreSQL database created through the admin URL, and gives
 * tests helpers that run external tools. The constructor opens the store, migrates the schema and
 * then fills it. The destructor releases the store before dropping the PostgreSQL database and
 * removing the folder. RunTool forks a child process, feeds it input over a pipe and collects its
 * standard output. PdfText and QpdfAccepts write the PDF bytes to a temporary file and pass its
 * path to pdftotext or qpdf.
 */
#include "tests/server/businessfixture.h"

#include "tests/server/tempfolder.h"

#include "server/store/query.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An unset variable yields the empty string, which Available and the constructor read as no
// PostgreSQL.
std::string AdminUrl() {
    const char* url = std::getenv("ZUBRA_TEST_PG_ADMIN");
    return url != nullptr ? url : "";
}

// The admin URL with its database name replaced.
std::string WithDatabase(const std::string& adminUrl, const std::string& database) {
    size_t slash = adminUrl.rfind('/');
    size_t query = adminUrl.find('?', slash);
    return adminUrl.substr(0, slash + 1) + database +
           (query == std::string::npos ? "" : adminUrl.substr(query));
}

// SOCI's PostgreSQL back end re-parses its connect string and does not understand URLs: the
// URL's parts as libpq "key='value'" pairs.
std::string KeyValues(const std::string& url) {
    char* error = nullptr;
    // PQconninfoParse accepts a URL; on failure it may set an error string that has to be released
    // with PQfreemem.
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (options == nullptr) {
        std::string text = error != nullptr ? error : "malformed";
        PQfreemem(error);
        throw std::runtime_error("ZUBRA_TEST_PG_ADMIN: " + text);
    }
    std::string out;
    // The option array ends at an entry whose keyword is null, and only options with a non-empty
    // value are written out.
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (o->val != nullptr && *o->val != '\0') {
            out += std::string(o->keyword) + "='" + o->val + "' ";
        }
    }
    PQconninfoFree(options);
    return out;
}

// Shorthand for statements that take no parameters.
void Run(soci::session& sql, const std::string& statement) {
    Execute(sql, statement, Params());
}

} // namespace

namespace {
const char kPicture[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00picture\xFF\xD9";
} // namespace

// The explicit length is needed because the literal holds embedded zero bytes, and the -1 drops
// the terminating null that sizeof counts.
const std::string BusinessFixture::kPictureBytes(kPicture, sizeof kPicture - 1);

bool BusinessFixture::Available(Kind kind) {
    // SQLite is always available; PostgreSQL only when ZUBRA_TEST_PG_ADMIN is set.
    return kind == Kind::Sqlite || !AdminUrl().empty();
}

BusinessFixture::BusinessFixture(Kind kind) : kind_(kind) {
    folder_ = MakeTempFolder("zubra-business");
    if (kind == Kind::Sqlite) {
        store_ = Store::Open("sqlite:" + folder_ + "/business.db");
    } else {
        // The process id and a per-process counter give every fixture its own name, such as
        // zubra_business_4242_0 and then zubra_business_4242_1, so parallel test processes do not
        // collide.
        static std::atomic<int> counter{0};
        database_ = "zubra_business_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        {
            // The admin session is scoped so it closes before the store connects; DROP IF EXISTS
            // clears a database left by an earlier run that had the same pid.
            soci::session admin(soci::postgresql, KeyValues(AdminUrl()));
            admin << "DROP DATABASE IF EXISTS " + database_;
            admin << "CREATE DATABASE " + database_;
        }
        store_ = Store::Open(WithDatabase(AdminUrl(), database_));
    }
    // The schema must exist before Fill inserts rows.
    store_->Migrate();
    Fill();
}

BusinessFixture::~BusinessFixture() {
    // The store is released first so its own connections are gone before the drop; WITH (FORCE)
    // ends any that remain.
    store_.reset();
    if (!database_.empty()) {
        // Failures are swallowed because a destructor must not throw.
        try {
            soci::session admin(soci::postgresql, KeyValues(AdminUrl()));
            admin << "DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)";
        } catch (const std::exception&) {
        }
    }
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void BusinessFixture::Fill() {
    // Later rows refer to earlier ones by literal ids, which assumes the fresh tables number rows
    // from 1 in insertion order, e.g. users and rep_accounts use accounts 1 to 3 and reps 1 and 2.
    store_->Write([&](soci::session& sql) {
        Run(sql, "INSERT INTO sales_reps (name, phone, mail) VALUES ('Ahmet Yılmaz', '0532 000 00 01', "
                 "'ahmet@zubra.example'), ('Şule Çelik', '0532 000 00 02', 'sule@zubra.example')");
        Run(sql, "INSERT INTO accounts (code, name, address1, address2, district, city, phone1, tax_office, "
                 "tax_no, "
                 "payment_term_days, sales_rep_id) VALUES "
                 "('120.01.001', 'ÖZ OTO YEDEK PARÇA', 'Atatürk Cad. No:5', '', 'Çankaya', 'Ankara', "
                 "'0312 111 22 33', 'Çankaya', '1234567890', 30, 1), "
                 "('120.01.002', 'Güneş Otomotiv', 'Sanayi Sitesi 4. Blok', '', 'Nilüfer', 'Bursa', '0224 "
                 "333 44 55', "
                 "'Nilüfer', '9876543210', 60, 2), "
                 "('120.01.003', 'İpek Ticaret', 'Liman Yolu 12', '', 'Konak', 'İzmir', '', '', '', 30, 1)");
        Run(sql,
            "INSERT INTO users (user_name, password_hash, customer_type, active, account_id, sales_rep_id) "
            "VALUES "
            "('ahmet', 'x', 1, 1, NULL, 1), ('sule', 'x', 2, 1, NULL, 2), ('ozoto', 'x', 3, 1, 1, NULL), "
            "('eski', 'x', 1, 0, NULL, 1)");
        Run(sql, "INSERT INTO rep_accounts (rep_id, account_id) VALUES (1, 1), (1, 3), (2, 1), (2, 2)");
        // These invoices become ids 1 to 5, which account_movements names in its invoice_id
        // column.
        Run(sql, "INSERT INTO invoices (account_id, kind, document_no, issued_at, due_days, sales_rep_id, "
                 "total_with_tax) VALUES "
                 "(1, 'Satış Faturası', 'F-0001', '2026-01-15T10:00:00', 30, 1, 1200), "
                 "(1, 'Satış Faturası', 'F-0002', '2026-02-10T11:00:00', 30, 1, 600), "
                 "(1, 'Satış İade Faturası', 'I-0001', '2026-02-20T09:00:00', 0, 1, 100), "
                 "(1, 'Alış Faturası', 'A-0001', '2026-03-05T09:30:00', 0, 2, 50), "
                 "(2, 'Satış Faturası', 'F-0003', '2026-02-01T12:00:00', 60, 2, 300)");
        Run(sql, "INSERT INTO collections (account_id, kind, document_no, collected_at, amount, instrument) "
                 "VALUES (1, 'Tahsilat', 'T-0001', '2026-02-01T10:15:00', 500, 'Kredi Kartı')");
        // collection_id 1 is the single collection inserted just above.
        Run(sql,
            "INSERT INTO card_payments (collection_id, account_id, paid_at, amount, card_mask, card_holder, "
            "bank, auth_code, reference, status) VALUES (1, 1, '2026-02-01T10:15:00', 500, "
            "'540061******1234', 'AHMET YILMAZ', 'Ziraat Bankası', '123456', 'REF-0001', 'approved')");
        Run(sql,
            "INSERT INTO account_movements (account_id, kind, document_no, moved_at, due_on, debit, credit, "
            "description, invoice_id, collection_id) VALUES "
            "(1, 'Satış Faturası', 'F-0001', '2026-01-15T10:00:00', '2026-02-14', 1200, 0, 'Ocak sevkiyatı', "
            "1, "
            "NULL), "
            "(1, 'Tahsilat', 'T-0001', '2026-02-01T10:15:00', '', 0, 500, 'Kredi kartı', NULL, 1), "
            "(1, 'Satış Faturası', 'F-0002', '2026-02-10T11:00:00', '2026-03-12', 600, 0, '', 2, NULL), "
            "(1, 'Satış İade Faturası', 'I-0001', '2026-02-20T09:00:00', '', 0, 100, 'İade', 3, NULL), "
            "(1, 'Alış Faturası', 'A-0001', '2026-03-05T09:30:00', '', 0, 50, '', 4, NULL), "
            "(2, 'Satış Faturası', 'F-0003', '2026-02-01T12:00:00', '', 300, 0, '', 5, NULL)");
        Run(sql, "INSERT INTO stock_items (code, name) VALUES ('FR-100', 'Fren Balatası Ön'), "
                 "('FR-200', 'Fren Diski Arka')");
        // The picture goes through ExecRaw with a BlobParam so its zero bytes are bound as a blob;
        // stock_id 1 is FR-100.
        store_->ExecRaw(sql,
                        "INSERT INTO pictures (stock_id, content_type, bytes) VALUES (1, 'image/jpeg', ?)",
                        {BlobParam{kPictureBytes}});
    });
}

std::string RunTool(const std::vector<std::string>& args, const std::string& input, int& status) {
    // out carries the child's standard output to the parent, and in carries the parent's input to
    // the child's standard input.
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = fork();
    // The child closes the pipe ends it does not use, so closing the parent's write end is what
    // gives it end of input.
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        close(in[1]);
        close(out[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        // execvp searches PATH and returns only on failure, in which case the child exits with
        // 127.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must close its copy of the output write end, or read would never see end of file.
    close(in[0]);
    close(out[1]);
    // The tools used here read their input before they write much, so writing first is safe.
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        // On a write error the rest of the input is dropped.
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    close(in[1]);
    std::string output;
    char buffer[8192];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    // A child killed by a signal is reported as 128 plus the signal number, e.g. SIGKILL (9) gives
    // 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return output;
}

namespace {

// The bytes in a temporary file for tools that want a path.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zubra-pdf-XXXXXX").string();
        // mkstemp fills in the XXXXXX in place; the descriptor is closed and the bytes are written
        // through the path.
        int fd = mkstemp(pattern.data());
        if (fd < 0) {
            throw std::runtime_error("cannot make a temporary file");
        }
        close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    // The file exists only as long as the object, which here is a single helper call.
    ~TempFile() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace

std::string PdfText(const std::string& pdf) {
    TempFile file(pdf);
    int status = 0;
    // The "-" sends the text to standard output, which RunTool captures; a failing tool returns
    // the empty string, just like a PDF without text.
    std::string text = RunTool({"pdftotext", "-layout", "-enc", "UTF-8", file.Path(), "-"}, "", status);
    return status == 0 ? text : "";
}

bool QpdfAccepts(const std::string& pdf) {
    TempFile file(pdf);
    int status = 0;
    // Only the exit status counts; the output is discarded.
    RunTool({"qpdf", "--check", file.Path()}, "", status);
    return status == 0;
}
