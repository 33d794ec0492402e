// The reports, receipts and web pictures over the demo business that a new server seeds, so that
// they keep fitting the data the seed writes.

#include "common/dates.h"
#include "server/reports/reportqueries.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/web/webhost.h"
#include "tests/server/businessfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace {

// Builds one demo-seeded SQLite database in SetUpTestSuite and shares it among the cases. The
// static members are heap objects so that they can be created there and destroyed in
// TearDownTestSuite.
class DemoBusiness : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the XXXXXX in place, so the name is kept in a mutable heap string and
        // its data() is passed.
        folder_ = new std::string(std::filesystem::temp_directory_path() / "zubra-demo-XXXXXX");
        ASSERT_NE(mkdtemp(folder_->data()), nullptr);
        store_ = new std::shared_ptr<Store>(OpenStore("sqlite:" + *folder_ + "/demo.db"));
        Seed(**store_, "demo", 0);
    }
    static void TearDownTestSuite() {
        // The store is deleted first, closing the database before its folder is removed.
        delete store_;
        std::filesystem::remove_all(*folder_);
        delete folder_;
    }
    static Store& S() { return **store_; }
    // Answers the single integer of `query`; the lease is given back when it goes out of scope.
    static std::int64_t First(const std::string& query) {
        Store::Lease lease = S().Acquire();
        return QueryInt(lease.Session(), query, Params());
    }
    // Whole hours since the Unix epoch divided by 24 give whole UTC days, because integer division
    // truncates. For example, 49 hours is day 2, which plus 25569 gives 25571, the kind of day
    // number the report ranges below take.
    static double Today() {
        auto days = std::chrono::duration_cast<std::chrono::hours>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count() /
                    24;
        return 25569.0 + static_cast<double>(days); // 1970-01-01 is day 25569
    }

    static std::string* folder_;
    static std::shared_ptr<Store>* store_;
};
std::string* DemoBusiness::folder_ = nullptr;
std::shared_ptr<Store>* DemoBusiness::store_ = nullptr;

TEST_F(DemoBusiness, ReportsOfARepresentative) {
    // Picks the lowest active user of type 1 or 2 whose representative has at least one account.
    int rep = static_cast<int>(
        First("SELECT MIN(u.id) FROM users u WHERE u.customer_type IN (1, 2) AND u.active = 1 "
              "AND EXISTS (SELECT 1 FROM rep_accounts r WHERE r.rep_id = u.sales_rep_id)"));
    ASSERT_GT(rep, 0);
    // Picks one of that representative's accounts that has movements, so that the account summary
    // has lines to list.
    int account = static_cast<int>(
        First("SELECT MIN(r.account_id) FROM rep_accounts r JOIN users u ON u.sales_rep_id = r.rep_id WHERE "
              "u.id = " +
              std::to_string(rep) +
              " AND EXISTS (SELECT 1 FROM account_movements m WHERE m.account_id = r.account_id)"));
    ASSERT_GT(account, 0);
    double today = Today();
    struct Case {
        int raporno, carino;
        double from, to;
        const char* title;
    } cases[] = {
        {6, account, today, today, "Cari Özeti"},
        {6, 0, today, today, "Cari Toplu Alacak Vadeleri"},
        {7, account, today - 365, today, "Cari Alış Satış Tablosu (Satıcılı)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each report must come out non-empty, pass the qpdf check and carry its title in its
        // text.
        std::string pdf = RaporPdf(S(), c.raporno, c.raporno, rep, c.carino, ".", c.from, c.to);
        ASSERT_FALSE(pdf.empty());
        EXPECT_TRUE(QpdfAccepts(pdf));
        std::string text = PdfText(pdf);
        EXPECT_NE(text.find(c.title), std::string::npos);
        // Only the single-account case of report 6 is checked for invoice lines; the case with
        // account 0 is checked only for its title.
        if (c.raporno == 6 && c.carino > 0) {
            EXPECT_NE(text.find("Toptan Satış Faturası"), std::string::npos)
                << "the seeded invoices are listed";
        }
    }
}

TEST_F(DemoBusiness, CardPaymentReceipt) {
    int sirano = static_cast<int>(First("SELECT MIN(id) FROM card_payments"));
    ASSERT_GT(sirano, 0);
    std::string pdf = SanalPosMakbuzPdf(S(), sirano);
    ASSERT_TRUE(QpdfAccepts(pdf));
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Sanal POS Ödeme Makbuzu"), std::string::npos);
    // Only the unmasked start of the card number is looked for.
    EXPECT_NE(text.find("5400 61** **** "), std::string::npos);
    EXPECT_NE(text.find("ZİRAAT BANKASI"), std::string::npos);
}

TEST_F(DemoBusiness, PicturesOnTheWebHost) {
    std::int64_t stock = First("SELECT MIN(stock_id) FROM pictures");
    ASSERT_GT(stock, 0);
    Router router;
    // The route table is built in-process, with no server running. The request uses HTTP/1.1 (11)
    // and asks for the picture of the lowest stock id that has one.
    AddWebHostRoutes(router, *store_, {});
    HttpRequest request{boost::beast::http::verb::get, "/resimgoster.ashx?id=" + std::to_string(stock), 11};
    HttpResponse response = router.Handle(request);
    ASSERT_EQ(response.result(), HttpStatus::ok);
    EXPECT_EQ(response[boost::beast::http::field::content_type], "image/jpeg");
    // Besides the content type, the body must begin with the three bytes that every JPEG begins
    // with.
    EXPECT_EQ(response.body().substr(0, 3), "\xFF\xD8\xFF");
}

} // namespace
