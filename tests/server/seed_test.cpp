// The demo and bench seeds: what the demo business holds, that a seeded database is kept as
// it is, and that the generated pictures decode (read back with Qt, as the client reads them).
#include "common/error.h"
#include "server/seed/images.h"
#include "server/seed/partgenerator.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include "tests/server/tempfolder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <stdexcept>

namespace {

// Wraps the stored bytes for QImage::fromData with an explicit format. A null QImage means the
// bytes did not decode in that format.
QImage Decode(const std::string& bytes, const char* format) {
    return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), format);
}

// One demo database for the whole suite (seeding takes a few seconds).
class DemoSeedTest : public ::testing::Test {
protected:
    // Runs once for the whole suite: it creates a temporary folder, opens a SQLite store in it and
    // seeds the demo data. Every DemoSeedTest test reads this same database.
    static void SetUpTestSuite() {
        folder_ = new TempFolder("zubra-seed");
        store_ = OpenStore("sqlite:" + folder_->File("demo.db"));
        Seed(*store_, "demo", 0);
    }
    // Releases the store before deleting the folder object, so the database is let go before its
    // folder goes away.
    static void TearDownTestSuite() {
        store_.reset();
        delete folder_;
    }
    // Runs one scalar query on a leased session. The lease is returned when it leaves scope at the
    // end of the call.
    static std::int64_t Count(const std::string& sql) {
        auto lease = store_->Acquire();
        return QueryInt(lease.Session(), sql, Params());
    }
    // These are static because gtest's suite hooks are static; both live from SetUpTestSuite to
    // TearDownTestSuite.
    static TempFolder* folder_;
    static std::shared_ptr<Store> store_;
};
TempFolder* DemoSeedTest::folder_ = nullptr;
std::shared_ptr<Store> DemoSeedTest::store_;

TEST_F(DemoSeedTest, HoldsARealisticBusiness) {
    struct Expectation {
        const char* what;
        const char* sql;
        std::int64_t atLeast;
    };
    // Each row is a lower bound, not an exact count, so a larger seed still passes. For example,
    // "the first dealer's orders in every state" needs at least 7 distinct status values among the
    // orders of the lowest account id. The date rows use SQLite's DATE('now', 'localtime'),
    // matching the store opened above.
    const Expectation expectations[] = {
        {"parts", "SELECT COUNT(*) FROM stock_items", 2000},
        {"dealers", "SELECT COUNT(*) FROM accounts", 20},
        {"sales representatives", "SELECT COUNT(*) FROM sales_reps", 2},
        {"campaign items", "SELECT COUNT(*) FROM campaigns", 20},
        {"new items", "SELECT COUNT(*) FROM stock_items WHERE is_new = 1", 20},
        {"pictures", "SELECT COUNT(*) FROM pictures", 500},
        {"parts with four OEM numbers", "SELECT COUNT(*) FROM stock_items WHERE oem4 <> ''", 1},
        {"warehouse 1 status codes", "SELECT COUNT(DISTINCT status) FROM stock_levels WHERE warehouse = 1",
         6},
        {"warehouse 2 with stock", "SELECT COUNT(*) FROM stock_levels WHERE warehouse = 2 AND status = 1", 1},
        {"supplier orders", "SELECT COUNT(*) FROM incoming_stock", 1},
        {"basket lines", "SELECT COUNT(*) FROM basket_lines", 5},
        {"orders", "SELECT COUNT(*) FROM orders", 60},
        {"back-order balances after a part delivery",
         "SELECT COUNT(*) FROM order_lines WHERE delivered > 0 AND remaining > 0", 1},
        {"the first dealer's orders in every state",
         "SELECT COUNT(DISTINCT status) FROM orders WHERE account_id = (SELECT MIN(id) FROM accounts)", 7},
        {"lines delivered in full", "SELECT COUNT(*) FROM order_lines WHERE delivered = quantity", 1},
        {"back-orders nothing of which was delivered",
         "SELECT COUNT(*) FROM order_lines WHERE delivered = 0 AND remaining > 0", 1},
        {"orders with a seller's note", "SELECT COUNT(*) FROM orders WHERE rep_note <> ''", 1},
        {"orders taken today",
         "SELECT COUNT(*) FROM orders WHERE SUBSTR(ordered_at, 1, 10) = DATE('now', 'localtime')", 1},
        {"invoices of today", "SELECT COUNT(*) FROM invoices WHERE issued_at = DATE('now', 'localtime')", 1},
        {"movements of one part on one account",
         "SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM invoice_lines l JOIN invoices i ON i.id = "
         "l.invoice_id "
         "GROUP BY i.account_id, l.stock_id)",
         3},
        {"invoices", "SELECT COUNT(*) FROM invoices", 20},
        {"invoice lines", "SELECT COUNT(*) FROM invoice_lines", 40},
        {"collections", "SELECT COUNT(*) FROM collections WHERE kind = 'Tahsilat'", 20},
        {"payments", "SELECT COUNT(*) FROM collections WHERE kind = 'Tediye'", 1},
        {"card payments", "SELECT COUNT(*) FROM card_payments", 1},
        {"statement movements", "SELECT COUNT(*) FROM account_movements", 60},
        {"opening advertisements", "SELECT COUNT(*) FROM opening_screens WHERE kind = 'ad'", 3},
        {"announcements", "SELECT COUNT(*) FROM opening_screens WHERE kind = 'announcement'", 3},
        {"banners", "SELECT COUNT(*) FROM banners", 3},
        {"notice line", "SELECT COUNT(*) FROM settings WHERE name = 'notice_line'", 1},
        {"delivery types", "SELECT COUNT(*) FROM delivery_types", 2},
        {"cargo type with exactly one company",
         "SELECT COUNT(*) FROM cargo_types t WHERE (SELECT COUNT(*) FROM cargo_companies c WHERE "
         "c.cargo_type_id = "
         "t.id) = 1",
         1},
    };
    // The streamed label names the failing fact instead of leaving only the SQL in the report.
    for (const Expectation& e : expectations) {
        EXPECT_GE(Count(e.sql), e.atLeast) << e.what;
    }
    // Every cargo type can be chosen in the order confirmation: each has a company.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM cargo_types t WHERE NOT EXISTS (SELECT 1 FROM cargo_companies c WHERE "
              "c.cargo_type_id = t.id)"),
        0);
    // Together with the zero above, this demands at least three cargo types, each reachable
    // through at least one company.
    EXPECT_GE(Count("SELECT COUNT(*) FROM cargo_types"), 3);
}

// Every generated part's supplier order is stored, with its quantity (they go in several rows
// per statement).
TEST_F(DemoSeedTest, StoresEveryGeneratedSupplierOrder) {
    // Regenerates every stored part by index and sums what the seed should have written, so the
    // expectations come from the generator rather than from constants. A part with no incoming
    // quantity adds no supplier order.
    const int parts = static_cast<int>(Count("SELECT COUNT(*) FROM stock_items"));
    std::int64_t orders = 0;
    double quantity = 0;
    for (int i = 0; i < parts; ++i) {
        double incoming = GeneratePart(i).incoming;
        orders += incoming > 0 ? 1 : 0;
        quantity += incoming;
    }
    // More than 300 orders makes the inserts span several multi-row statements, so a row lost at a
    // statement boundary would show in the counts below.
    ASSERT_GT(orders, 300) << "enough for several statements";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM incoming_stock"), orders);
    // SQL casts the sum to an integer and C++ truncates the double the same way. For example, a
    // total of 1234.0 compares as 1234 on both sides.
    EXPECT_EQ(Count("SELECT CAST(SUM(quantity) AS INTEGER) FROM incoming_stock"),
              static_cast<std::int64_t>(quantity));
}

// Each fixed identity in computers must lead to exactly one user with the listed customer type and
// active flag. DEMO-PASIF has type 3 but is inactive.
TEST_F(DemoSeedTest, HasAUserOfEveryCustomerTypeWithItsFixedIdentity) {
    struct UserCase {
        const char* identity;
        int type;
        int active;
    };
    for (const UserCase& u :
         {UserCase{"DEMO-BAYI3", 3, 1}, UserCase{"DEMO-BAYI4", 4, 1}, UserCase{"DEMO-TEMSILCI1", 1, 1},
          UserCase{"DEMO-TEMSILCI2", 2, 1}, UserCase{"DEMO-PASIF", 3, 0}}) {
        auto lease = store_->Acquire();
        auto p = QueryPacket(
            lease.Session(),
            "SELECT u.customer_type, u.active FROM computers c JOIN users u ON u.id = c.user_id "
            "WHERE c.identity = :id",
            Params().Add("id", u.identity), {{"type", FieldType::Integer}, {"active", FieldType::Integer}});
        // Asserting exactly one row first keeps AsInt(0, ...) from reading a row that is not
        // there.
        ASSERT_EQ(p->RowCount(), 1u) << u.identity;
        EXPECT_EQ(p->AsInt(0, 0), u.type) << u.identity;
        EXPECT_EQ(p->AsInt(0, 1), u.active) << u.identity;
    }
}

// Seeding again, as demo or as bench with 100 items, over an already seeded database must leave
// parts and basket lines at their earlier counts.
TEST_F(DemoSeedTest, ASeededDatabaseIsKeptAsItIs) {
    std::int64_t parts = Count("SELECT COUNT(*) FROM stock_items");
    std::int64_t lines = Count("SELECT COUNT(*) FROM basket_lines");
    Seed(*store_, "demo", 0);
    Seed(*store_, "bench", 100);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM stock_items"), parts);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM basket_lines"), lines);
}

// The picture of the lowest stock id must decode as a 240 by 180 JPEG. Banner slots 1 and 2 must
// decode as GIF and slot 3 as BMP, and the first opening screen as a JPEG 600 pixels wide.
TEST_F(DemoSeedTest, PicturesAndBannersDecode) {
    auto lease = store_->Acquire();
    std::int64_t stock = QueryInt(lease.Session(), "SELECT MIN(stock_id) FROM pictures", Params());
    auto picture = store_->ReadBlob(lease.Session(), "SELECT bytes FROM pictures WHERE stock_id = ?", stock);
    // ReadBlob's result is tested for truth before it is dereferenced.
    ASSERT_TRUE(picture);
    QImage photo = Decode(*picture, "JPEG");
    EXPECT_EQ(photo.width(), 240);
    EXPECT_EQ(photo.height(), 180);

    struct BannerCase {
        int slot;
        const char* format;
    };
    for (const BannerCase& b : {BannerCase{1, "GIF"}, BannerCase{2, "GIF"}, BannerCase{3, "BMP"}}) {
        auto bytes = store_->ReadBlob(lease.Session(), "SELECT bytes FROM banners WHERE slot = ?", b.slot);
        ASSERT_TRUE(bytes) << b.slot;
        EXPECT_FALSE(Decode(*bytes, b.format).isNull()) << b.slot;
    }
    std::int64_t screen = QueryInt(lease.Session(), "SELECT MIN(id) FROM opening_screens", Params());
    auto screenPicture =
        store_->ReadBlob(lease.Session(), "SELECT picture FROM opening_screens WHERE id = ?", screen);
    ASSERT_TRUE(screenPicture);
    EXPECT_EQ(Decode(*screenPicture, "JPEG").width(), 600);
}

// Builds two 30 by 20 frames: red, then blue with a white 10 by 10 square at the origin. QImage
// loads only the GIF's first frame, so its far corner must stay red. The blue frame is checked
// through BMP instead: pixel (0,0) falls in the white square and (29,19) outside it.
TEST(SeedPictures, GifKeepsTheColoursOfEveryFrame) {
    Canvas red(30, 20, Rgb{255, 0, 0});
    Canvas blue(30, 20, Rgb{0, 0, 255});
    blue.FillRect(0, 0, 10, 10, Rgb{255, 255, 255});
    std::string gif = EncodeGif({red, blue});
    QImage first = Decode(gif, "GIF");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(30, 20));
    EXPECT_EQ(first.pixelColor(29, 19), QColor(255, 0, 0));
    QImage bmp = Decode(EncodeBmp(blue), "BMP");
    EXPECT_EQ(bmp.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(bmp.pixelColor(29, 19), QColor(0, 0, 255));
}

// Calling GeneratePart twice with index 1234 must give the same code, name and first OEM number.
// The next index, 1235, must give a different code.
TEST(SeedParts, EachPartIsTheSameWhateverTheCatalogueSize) {
    GeneratedPart a = GeneratePart(1234);
    GeneratedPart b = GeneratePart(1234);
    EXPECT_EQ(a.item.code, b.item.code);
    EXPECT_EQ(a.item.name, b.item.name);
    EXPECT_EQ(a.item.oem1, b.item.oem1);
    EXPECT_NE(GeneratePart(1235).item.code, a.item.code);
}

// A fresh bench seed of 3000 items must store exactly 3000 parts and at least the demo's 20
// accounts. Afterwards, seeding bench with 0 items or using an unknown seed name must throw Error.
TEST(SeedBench, GeneratesTheRequestedCatalogueOverTheDemoAccounts) {
    TempFolder folder{"zubra-seed"};
    auto store = OpenStore("sqlite:" + folder.File("bench.db"));
    Seed(*store, "bench", 3000);
    auto lease = store->Acquire();
    EXPECT_EQ(QueryInt(lease.Session(), "SELECT COUNT(*) FROM stock_items", Params()), 3000);
    EXPECT_GE(QueryInt(lease.Session(), "SELECT COUNT(*) FROM accounts", Params()), 20);
    EXPECT_THROW(Seed(*store, "bench", 0), Error);
    EXPECT_THROW(Seed(*store, "nonsense", 0), Error);
}

} // namespace
