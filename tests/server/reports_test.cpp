// The PDF documents (valid files, Turkish text, pages) and the report queries over a small
// business, on SQLite and, when a test cluster is configured, on PostgreSQL.

#include "common/dates.h"
#include "server/reports/documents.h"
#include "server/reports/pdfdocument.h"
#include "server/reports/reportqueries.h"
#include "tests/server/businessfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

// Turns date text into the day number the report calls take; text that does not parse fails the
// test and gives 0.
double Day(const char* text) {
    double day = 0;
    EXPECT_TRUE(ParseDateText(text, day)) << text;
    return day;
}

// Counts occurrences that do not overlap, as each search resumes past the previous match: "aa" in
// "aaaa" counts 2.
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) {
        ++n;
    }
    return n;
}

// Checks the file header, a full parse by QpdfAccepts, and then each text in the extracted text.
// An empty file stops only this helper, not the calling test.
void ExpectPdfWithTexts(const std::string& pdf, const std::vector<std::string>& texts) {
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_TRUE(QpdfAccepts(pdf));
    std::string text = PdfText(pdf);
    for (const std::string& t : texts) {
        EXPECT_NE(text.find(t), std::string::npos) << "missing \"" << t << "\" in:\n" << text;
    }
}

// Each case pairs a formatter with an input and the exact output. Together they require names
// masked after two letters per word with Turkish letters counted as one, card numbers keeping six
// leading and four trailing digits and their spaces, markup dropped, midnight times left out,
// unparseable text returned unchanged, and amounts with dot thousands and comma decimals.
TEST(ReportFormats, MaskingAndDates) {
    struct Case {
        std::function<std::string(const std::string&)> f;
        std::string in, out;
    } cases[] = {
        {MaskCardHolder, "AHMET YILMAZ", "AH*** YI****"},
        {MaskCardHolder, "ŞÜKRÜ ÖZ", "ŞÜ*** ÖZ"},
        {MaskCardHolder, "", ""},
        {MaskCardNumber, "5400 6112 3456 1234", "5400 61** **** 1234"},
        {MaskCardNumber, "5400611234561234", "540061******1234"},
        {MaskCardNumber, "540061******1234", "540061******1234"},
        {MaskCardNumber, "123456", "**3456"},
        {MaskCardNumber, "<b>4111</b>", "4111"},
        {DisplayDate, "2026-03-05", "05.03.2026"},
        {DisplayDate, "2026-03-05T14:30:00", "05.03.2026 14:30"},
        {DisplayDate, "2026-03-05T00:00:00", "05.03.2026"},
        {DisplayDate, "yarın", "yarın"},
        {DisplayMonth, "2026-02", "Şubat 2026"},
        {DisplayMonth, "2026-13", "2026-13"},
        {[](const std::string& s) { return Amount(std::stod(s)); }, "1234567.5", "1.234.567,50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.f(c.in), c.out) << c.in;
    }
}

// One sample of each document with Turkish letters in its fields. Rendering them side by side also
// checks the masking and formatting seen in the format test.
TEST(ReportDocuments, EachDocumentIsAValidPdfWithItsTurkishTexts) {
    CardPaymentReceipt receipt;
    receipt.receiptNo = 57;
    receipt.accountCode = "120.01.001";
    receipt.accountName = "ÖZ OTO YEDEK PARÇA";
    receipt.paidAt = "2026-02-01T10:15:00";
    receipt.amount = 1500.5;
    receipt.cardHolder = "AYŞE ÇİĞDEM";
    receipt.cardMask = "5400611234561234";
    receipt.reference = "REF-0057";
    receipt.status = "approved";

    AccountSummary summary;
    summary.asOf = "2026-03-01";
    summary.accountCode = "120.01.001";
    summary.accountName = "ÖZ OTO YEDEK PARÇA";
    summary.representative = "Şule Çelik";
    summary.balance = 1200;
    summary.overdue = 600;
    summary.openItems.push_back({"2026-01-15", "2026-02-14", "Satış Faturası", "F-0001", 600, 15});
    summary.lastMovements.push_back(
        {"2026-01-15", "Satış Faturası", "F-0001", "2026-02-14", "Ocak", 1200, 0, 1200});

    BulkReceivables bulk;
    bulk.asOf = "2026-03-01";
    bulk.rows.push_back({"120.01.002", "Güneş Otomotiv", "Şule Çelik", 300, 0, 0, 300, 0, 0});

    SalesTable sales;
    sales.from = "2026-01-01";
    sales.to = "2026-02-28";
    sales.accountCode = "120.01.001";
    sales.accountName = "ÖZ OTO YEDEK PARÇA";
    sales.representative = "Ahmet Yılmaz";
    sales.months.push_back({"2026-01", "Ahmet Yılmaz", 1, 1200, 0, 0, 0});
    sales.months.push_back({"2026-02", "Ahmet Yılmaz", 2, 600, 100, 0, 0});

    struct Case {
        const char* name;
        std::string pdf;
        std::vector<std::string> texts;
    } cases[] = {
        {"receipt",
         CardPaymentReceiptPdf(receipt),
         {"Sanal POS Ödeme Makbuzu", "Makbuz No: 57", "ÖZ OTO YEDEK PARÇA", "1.500,50 TL", "AY** Çİ****",
          "540061******1234", "REF-0057", "01.02.2026 10:15", "Onaylandı"}},
        {"summary",
         AccountSummaryPdf(summary),
         {"Cari Özeti", "Şule Çelik", "Açık Alacaklar (Vadeye Göre)", "1.200,00 B", "Satış Faturası",
          "14.02.2026", "Son Hareketler", "Sayfa 1 / 1"}},
        {"bulk",
         BulkReceivablesPdf(bulk),
         {"Cari Toplu Alacak Vadeleri", "Güneş Otomotiv", "Temsilci: Tümü", "300,00"}},
        {"sales",
         SalesTablePdf(sales),
         {"Cari Alış Satış Tablosu (Satıcılı)", "Ocak 2026", "Şubat 2026", "Satış İade", "Ahmet Yılmaz",
          "1.800,00"}},
    };
    // Each expected text is checked in the extracted text, so a glyph lost in encoding or a value
    // formatted the wrong way fails the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPdfWithTexts(c.pdf, c.texts);
    }
}

TEST(ReportDocuments, LongTablesContinueOnNewPagesWithTheirHeader) {
    BulkReceivables bulk;
    bulk.asOf = "2026-03-01";
    // 150 accounts, with amounts rising by 10 per row, are enough to run past two pages.
    for (int i = 1; i <= 150; ++i) {
        std::string n = std::to_string(1000 + i);
        bulk.rows.push_back({"120." + n, "Cari Ünvanı " + n, "Ahmet Yılmaz", 10.0 * i, 0, 10.0 * i, 0, 0, 0});
    }
    std::string pdf = BulkReceivablesPdf(bulk);
    ASSERT_TRUE(QpdfAccepts(pdf));
    std::string text = PdfText(pdf);
    // Pages are counted as the form feeds in the extracted text, one per page; the last page must
    // say it is page N of N.
    int pages = CountOf(text, "\f");
    ASSERT_GT(pages, 2);
    EXPECT_NE(text.find("Sayfa " + std::to_string(pages) + " / " + std::to_string(pages)), std::string::npos);
    // Every page that lists accounts starts with the header row.
    for (size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
        std::string page = text.substr(start, end - start);
        if (page.find("Cari Ünvanı") != std::string::npos) {
            EXPECT_NE(page.find("Vadesi Geçen"), std::string::npos);
            EXPECT_NE(page.find("Cari Kodu"), std::string::npos);
        }
    }
    EXPECT_NE(text.find("Cari Ünvanı 1001"), std::string::npos);
    EXPECT_NE(text.find("Cari Ünvanı 1150"), std::string::npos);
    EXPECT_NE(text.find("150 cari"), std::string::npos);
    // Every row printed exactly once.
    EXPECT_EQ(CountOf(text, "Cari Ünvanı 1"), 150);
}

// Four threads render five receipts each with different names. Each final file must be valid and
// carry its own thread's name, so state shared between renderers would show up as a wrong or
// broken file.
TEST(ReportDocuments, ThreadsRenderAtTheSameTime) {
    // The server's workers print receipts and reports at once.
    std::vector<std::string> pdfs(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < pdfs.size(); ++t) {
        threads.emplace_back([&pdfs, t] {
            CardPaymentReceipt receipt;
            receipt.receiptNo = static_cast<int>(t) + 1;
            receipt.accountName = "Çalışan " + std::to_string(t);
            for (int i = 0; i < 5; ++i) {
                pdfs[t] = CardPaymentReceiptPdf(receipt);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (size_t t = 0; t < pdfs.size(); ++t) {
        EXPECT_TRUE(QpdfAccepts(pdfs[t]));
        EXPECT_NE(PdfText(pdfs[t]).find("Çalışan " + std::to_string(t)), std::string::npos);
    }
}

TEST(ReportDocuments, BrokenTextStillMakesAValidPdf) {
    CardPaymentReceipt receipt;
    receipt.receiptNo = 1;
    // Raw byte escapes, a newline and a control character; the newline must come out as a space
    // between the two words.
    receipt.accountName = std::string("KIRIK \xC3\x28 METİN\nİKİ SATIR\x01");
    receipt.cardHolder = std::string("\xFF\xFE");
    // A 5000-character reference must not break the layout into an invalid file.
    receipt.reference = std::string(5000, 'X');
    std::string pdf = CardPaymentReceiptPdf(receipt);
    ASSERT_TRUE(QpdfAccepts(pdf));
    EXPECT_NE(PdfText(pdf).find("METİN İKİ SATIR"), std::string::npos);
}

// Credits of 500 and 100 plus the negative debit of 50 give 650. Debits are paid in order of due
// date: the 100 due first, then 550 of the 1200, which leaves 650 open on it. The 600 is not paid
// at all and not yet due, so it counts 0 days overdue.
TEST(ReportLedger, CreditsPayTheEarliestDueDebitsFirst) {
    std::vector<LedgerEntry> ledger = {
        {"2026-01-15", "2026-02-14", "Satış Faturası", "F1", "", 1200, 0},
        {"2026-02-01", "2026-02-01", "Tahsilat", "T1", "", 0, 500},
        {"2026-02-10", "2026-03-12", "Satış Faturası", "F2", "", 600, 0},
        {"2026-02-11", "2026-01-31", "Satış Faturası", "F0", "", 100, 0}, // later entry, earlier due date
        {"2026-02-20", "2026-02-20", "Satış İade Faturası", "I1", "", 0, 100},
        {"2026-02-21", "2026-02-21", "Düzeltme", "D1", "", -50, 0}, // a negative debit pays as well
    };
    std::vector<OpenItem> open = OpenItems(ledger, "2026-03-01");
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].documentNo, "F1");
    EXPECT_DOUBLE_EQ(open[0].open, 650); // 650 paid: 100 to F0 (due first), 550 to F1
    EXPECT_EQ(open[0].daysOverdue, 15);
    EXPECT_EQ(open[1].documentNo, "F2");
    EXPECT_DOUBLE_EQ(open[1].open, 600);
    EXPECT_EQ(open[1].daysOverdue, 0);
    // A ledger holding only a credit leaves nothing open.
    EXPECT_TRUE(OpenItems({{"2026-01-01", "2026-01-01", "Tahsilat", "T", "", 0, 10}}, "2026-03-01").empty());
    EXPECT_EQ(DaysBetween("2026-02-14", "2026-03-01"), 15);
    // Text that does not parse as a date gives 0 days instead of failing.
    EXPECT_EQ(DaysBetween("bozuk", "2026-03-01"), 0);
}

class ReportQueries : public ::testing::TestWithParam<BusinessFixture::Kind> {
protected:
    void SetUp() override {
        if (!BusinessFixture::Available(GetParam())) {
            GTEST_SKIP() << "no PostgreSQL test cluster (ZUBRA_TEST_PG_ADMIN)";
        }
        // A new business fixture per test, so one test's writes do not reach another.
        fixture_ = std::make_unique<BusinessFixture>(GetParam());
    }
    Store& S() { return fixture_->GetStore(); }
    std::unique_ptr<BusinessFixture> fixture_;
};

// Debits of 1800 less credits of 600 give the balance of 1200, split evenly between overdue and
// not due; the running balance of the last listed movement must equal it.
TEST_P(ReportQueries, AccountSummaryFigures) {
    Store::Lease lease = S().Acquire();
    std::optional<AccountSummary> s = LoadAccountSummary(lease.Session(), 1, "2026-03-01");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->accountName, "ÖZ OTO YEDEK PARÇA");
    EXPECT_EQ(s->representative, "Ahmet Yılmaz");
    EXPECT_EQ(s->address, "Atatürk Cad. No:5, Çankaya/Ankara");
    EXPECT_DOUBLE_EQ(s->debitTotal, 1800);
    EXPECT_DOUBLE_EQ(s->creditTotal, 600);
    EXPECT_DOUBLE_EQ(s->balance, 1200);
    EXPECT_DOUBLE_EQ(s->overdue, 600);
    EXPECT_DOUBLE_EQ(s->notDue, 600);
    ASSERT_EQ(s->lastMovements.size(), 4u); // the movement of 5 March comes after the date
    EXPECT_DOUBLE_EQ(s->lastMovements.back().balance, 1200);
    // An account with no movements and an unknown account both give no summary at all.
    EXPECT_FALSE(LoadAccountSummary(lease.Session(), 3, "2026-03-01")); // no movements
    EXPECT_FALSE(LoadAccountSummary(lease.Session(), 99, "2026-03-01"));
}

TEST_P(ReportQueries, BulkReceivablesBuckets) {
    Store::Lease lease = S().Acquire();
    ReportViewer sule = LoadViewer(lease.Session(), 2);
    ASSERT_TRUE(sule.known);
    // "." as the representative filter keeps every account the viewer can see; a representative's
    // name keeps only that representative's accounts and is shown in the report.
    BulkReceivables all = LoadBulkReceivables(lease.Session(), sule, ".", "2026-03-01");
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_EQ(all.rows[0].accountCode, "120.01.001");
    EXPECT_DOUBLE_EQ(all.rows[0].overdue, 600);
    EXPECT_DOUBLE_EQ(all.rows[0].due30, 600);
    EXPECT_EQ(all.rows[1].accountName, "Güneş Otomotiv");
    EXPECT_DOUBLE_EQ(all.rows[1].due60, 300); // due 2 April after the 60-day term: 32 days ahead
    BulkReceivables narrowed = LoadBulkReceivables(lease.Session(), sule, "Ahmet Yılmaz", "2026-03-01");
    ASSERT_EQ(narrowed.rows.size(), 1u);
    EXPECT_EQ(narrowed.rows[0].accountCode, "120.01.001");
    EXPECT_EQ(narrowed.representative, "Ahmet Yılmaz");
}

TEST_P(ReportQueries, SalesTableByMonthAndRepresentative) {
    Store::Lease lease = S().Acquire();
    // Month rows run over the whole range, so the last month is listed even with no invoice. The
    // closing balance is 1150 after 500 of collections, and each month carries its own
    // representative.
    std::optional<SalesTable> t = LoadSalesTable(lease.Session(), 1, "2026-01-01", "2026-04-30", ".");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->representative, "Ahmet Yılmaz");
    EXPECT_DOUBLE_EQ(t->openingBalance, 0);
    EXPECT_DOUBLE_EQ(t->closingBalance, 1150);
    EXPECT_DOUBLE_EQ(t->collections, 500);
    ASSERT_EQ(t->months.size(), 4u);
    EXPECT_EQ(t->months[0].month, "2026-01");
    EXPECT_DOUBLE_EQ(t->months[0].sales, 1200);
    EXPECT_EQ(t->months[1].invoiceCount, 2);
    EXPECT_DOUBLE_EQ(t->months[1].salesReturns, 100);
    EXPECT_EQ(t->months[2].representative, "Şule Çelik");
    EXPECT_DOUBLE_EQ(t->months[2].purchases, 50);
    EXPECT_EQ(t->months[3].month, "2026-04");
    EXPECT_EQ(t->months[3].invoiceCount, 0);
}

// Each case sets the report number, user, account, representative filter and date range. An empty
// `texts` list requires no report at all, which covers access the user lacks, missing data,
// unknown report numbers and dates that are not usable.
TEST_P(ReportQueries, RaporGetirAnswers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int raporno, idno, carino;
        std::string saticiadi;
        double tarih1, tarih2;
        std::vector<std::string> texts; // empty: no report (0 bytes)
        std::vector<std::string> absent = {};
    } cases[] = {
        {"summary for a representative",
         6,
         1,
         1,
         "Ahmet Yılmaz",
         Day("2026-03-01"),
         Day("2026-03-01"),
         {"Cari Özeti", "ÖZ OTO YEDEK PARÇA", "1.200,00 B", "Vadesi Geçen"}},
        {"summary for the dealer himself",
         6,
         3,
         1,
         ".",
         Day("2026-03-01"),
         Day("2026-03-01"),
         {"Cari Özeti"}},
        {"account not assigned to the representative",
         6,
         1,
         2,
         ".",
         Day("2026-03-01"),
         Day("2026-03-01"),
         {}},
        {"another dealer's account", 6, 3, 2, ".", Day("2026-03-01"), Day("2026-03-01"), {}},
        {"inactive user", 6, 4, 1, ".", Day("2026-03-01"), Day("2026-03-01"), {}},
        {"unknown user", 6, 99, 1, ".", Day("2026-03-01"), Day("2026-03-01"), {}},
        {"account without movements", 6, 1, 3, ".", Day("2026-03-01"), Day("2026-03-01"), {}},
        {"date before every movement", 6, 1, 1, ".", Day("2025-12-31"), Day("2025-12-31"), {}},
        {"bulk of a type 2 representative",
         6,
         2,
         0,
         ".",
         Day("2026-03-01"),
         Day("2026-03-01"),
         {"Cari Toplu Alacak Vadeleri", "ÖZ OTO YEDEK PARÇA", "Güneş Otomotiv", "Temsilci: Tümü"}},
        {"bulk of a type 1 representative with his user name",
         6,
         1,
         0,
         "ahmet",
         Day("2026-03-01"),
         Day("2026-03-01"),
         {"Temsilci: Ahmet Yılmaz", "ÖZ OTO YEDEK PARÇA"},
         {"Güneş"}},
        {"purchase and sales table",
         7,
         1,
         1,
         "Ahmet Yılmaz",
         Day("2026-01-01"),
         Day("2026-03-31"),
         {"Cari Alış Satış Tablosu (Satıcılı)", "Şubat 2026", "Mart 2026", "Şule Çelik", "1.800,00"}},
        {"dates in the other order", 7, 1, 1, ".", Day("2026-03-31"), Day("2026-01-01"), {"Ocak 2026"}},
        {"period without anything", 7, 1, 1, ".", Day("2025-01-01"), Day("2025-06-30"), {}},
        {"unknown report number", 5, 1, 1, ".", Day("2026-03-01"), Day("2026-03-01"), {}},
        {"report number 8", 8, 1, 1, ".", Day("2026-03-01"), Day("2026-03-01"), {}},
        {"no date", 6, 1, 1, ".", nan, nan, {}},
        {"date out of range", 7, 1, 1, ".", -1e300, 1e300, {}},
        {"negative account", 6, 1, -1, ".", Day("2026-03-01"), Day("2026-03-01"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed time passed last keeps the printed stamp the same from run to run.
        std::string pdf = RaporPdf(S(), c.raporno, c.raporno, c.idno, c.carino, c.saticiadi, c.tarih1,
                                   c.tarih2, "2026-03-01T12:00:00");
        if (c.texts.empty()) {
            // A refused or empty report is an empty string, not a PDF with no rows.
            EXPECT_TRUE(pdf.empty());
            continue;
        }
        ExpectPdfWithTexts(pdf, c.texts);
        std::string text = PdfText(pdf);
        // `absent` checks that the narrowed bulk report leaves out accounts of other
        // representatives.
        for (const std::string& a : c.absent) {
            EXPECT_EQ(text.find(a), std::string::npos) << a;
        }
    }
}

TEST_P(ReportQueries, CardPaymentReceipt) {
    // Receipt 1 of the fixture, with the holder and card number masked as the format test
    // requires.
    ExpectPdfWithTexts(SanalPosMakbuzPdf(S(), 1, "2026-03-01T12:00:00"),
                       {"Sanal POS Ödeme Makbuzu", "Makbuz No: 1", "ÖZ OTO YEDEK PARÇA", "500,00 TL",
                        "AH*** YI****", "540061******1234", "Ziraat Bankası", "REF-0001",
                        "01.02.2026 10:15"});
    // A missing, zero or negative receipt number gives an empty result; these calls rely on the
    // time argument's default.
    for (int sirano : {2, 0, -5}) {
        EXPECT_TRUE(SanalPosMakbuzPdf(S(), sirano).empty()) << sirano;
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ReportQueries,
                         ::testing::Values(BusinessFixture::Kind::Sqlite, BusinessFixture::Kind::Postgresql),
                         [](const auto& info) {
                             // Gives each instance a readable name instead of the enum's numeric
                             // value.
                             return info.param == BusinessFixture::Kind::Sqlite ? "Sqlite" : "Postgresql";
                         });

} // namespace
