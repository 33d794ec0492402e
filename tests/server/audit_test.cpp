// The record of what sales representatives change for their dealers, through the real server on
// SQLite and (when ZUBRA_TEST_PG_ADMIN is set) on PostgreSQL, read back with
// `zubra-server admin audit`: a representative's line and price change are listed with who, when,
// before and after; the dealer's own changes are not.
#include "tests/server/demobackend.h"
#include "tests/server/serverprocess.h"

#include "common/dates.h"
#include "server/admin.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Splits on newlines with getline, so a trailing newline adds no empty element and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class RepAudit : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // A false return skips the test instead of failing it, which happens for the PostgreSQL
        // backend when ZUBRA_TEST_PG_ADMIN is unset.
        if (!StartDemoServer(GetParam(), pg_, server_)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
    }

    struct Result {
        int status;
        std::string out, err;
    };
    Result Admin(std::vector<std::string> args) {
        // Callers pass only the audit options; this prefix points every run at this server's
        // database and picks the audit subcommand.
        args.insert(args.begin(), {"--db", server_->Database(), "audit"});
        std::ostringstream out, err;
        // The status is returned unchanged, so tests can tell a usage error (2) from an unknown
        // account (1).
        int status = RunAdmin(args, out, err);
        return {status, out.str(), err.str()};
    }

    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<ServerProcess> server_;
};

TEST_P(RepAudit, ListsARepresentativesLineAndPriceChangeNotTheDealersOwn) {
    ServerProxy dealer = server_->LoginProxy("DEMO-BAYI3");
    ServerProxy rep = server_->LoginProxy("DEMO-TEMSILCI2"); // serves the dealer's account
    const std::int32_t account = dealer.login->CARINO();
    // The dealer empties his own basket first; being his own change, it must leave the listing
    // below empty.
    dealer->SepetHepsiniSil(*dealer.login);
    std::string code;
    {
        // The audit command takes the account code, not its id; the block returns the lease before
        // the server is called again.
        auto store = OpenStore(server_->Database());
        Store::Lease lease = store->Acquire();
        code =
            QueryText(lease.Session(), "SELECT code FROM accounts WHERE id = :a", Params().Add("a", account));
    }
    // The first ten characters are the date part, used both as --since and as the expected start
    // of each audit line.
    const std::string today = LocalDateTimeText().substr(0, 10);
    EXPECT_EQ(Admin({"--account", code, "--since", today}).out, "");

    auto parts = dealer->StokAraGetir("FREN", *dealer.login);
    ASSERT_GE(parts->RowCount(), 2u);
    auto stock = [&](size_t r) {
        return static_cast<std::int32_t>(
            parts->AsInt(r, static_cast<size_t>(parts->ColumnIndex("STOK_STOKNO"))));
    };
    const std::string subject = parts->AsString(0, static_cast<size_t>(parts->ColumnIndex("BARKOD"))) + "-" +
                                parts->AsString(0, static_cast<size_t>(parts->ColumnIndex("ADI")));
    // The dealer's own line is not recorded; the representative's line and its new price are.
    ASSERT_EQ(dealer->SepetEkle2(*dealer.login, account, stock(1), "", "", 1, 20, 0, 0, 0, 0, 0, 0, 0), 1);
    // Quantity 2, price 100 and discount 10 are what the expected "basket-add" entry reads back as
    // "quantity 2; price 100.00; discounts 10".
    ASSERT_EQ(rep->SepetEkle2(*rep.login, account, stock(0), "", "", 2, 20, 100, 10, 0, 0, 0, 0, 0), 1);
    auto basket = rep->SepetVer2(account);
    // The line number of the representative's row; it stays 0 if that stock is not in the basket,
    // which the assertion below catches.
    std::int32_t line = 0;
    for (size_t r = 0; r < basket->RowCount(); ++r) {
        if (basket->AsInt(r, static_cast<size_t>(basket->ColumnIndex("STOKNO"))) == stock(0)) {
            line = static_cast<std::int32_t>(
                basket->AsInt(r, static_cast<size_t>(basket->ColumnIndex("SIRANO"))));
        }
    }
    ASSERT_GT(line, 0);
    // Same line, price lowered from 100 to 80, so the change entry reads "... price 100.00 ... ->
    // ... price 80.00 ...".
    ASSERT_EQ(rep->SepetGuncelle2(*rep.login, account, 0, "", "", 2, 20, 80, 10, 0, line, 0, 0, 0), 1);

    Result r = Admin({"--account", code, "--since", today});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = Lines(r.out);
    // Exactly two lines: the dealer's own line added above must not appear.
    ASSERT_EQ(lines.size(), 2u) << r.out;
    struct Expected {
        const char* action;
        std::string change;
    } expected[] = {
        {"basket-add", "- -> quantity 2; price 100.00; discounts 10"},
        {"basket-change", "quantity 2; price 100.00; discounts 10 -> quantity 2; price 80.00; discounts 10"},
    };
    // Entries are expected in the order made, add before change, as tab-separated fields ending
    // with the before-and-after text.
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].substr(0, 10), today);
        EXPECT_NE(lines[i].find("\tTEMSILCI2\t" + std::string(expected[i].action) + "\t" + subject),
                  std::string::npos);
        EXPECT_TRUE(lines[i].ends_with("\t" + expected[i].change));
    }

    // A later day lists nothing; bad usage and an unknown account are refused.
    EXPECT_EQ(Admin({"--account", code, "--since", "2999-01-01"}).out, "");
    EXPECT_EQ(Admin({"--account", code, "--since", "dün"}).status, 2);
    EXPECT_EQ(Admin({"--account", code}).status, 2);
    EXPECT_EQ(Admin({"--account", "YOK-HESAP", "--since", today}).status, 1);
}

// Each test runs once for each backend that BothBackends yields, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, RepAudit, BothBackends(), BackendName);

} // namespace
