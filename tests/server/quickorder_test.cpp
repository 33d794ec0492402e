// The quick order and the reorder through the real proxy against the real zubra-server on the
// demo business, on SQLite and (when ZUBRA_TEST_PG_ADMIN is set) on PostgreSQL: codes matched
// exactly by code, OEM number and barcode after the search's normalisation; a pasted list added in
// one call, priced by the server, all or nothing; an earlier order put into the basket again.
#include "tests/server/demobackend.h"
#include "tests/server/serverprocess.h"

#include "common/error.h"
#include "server/services/services.h"
#include "server/store/query.h"
#include "server/store/store.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Looks up a column by name and throws with that name when the packet lacks it, so a renamed
// server column fails the test with a readable message instead of a negative index cast to size_t.
size_t Col(const DataPacket& p, const char* name) {
    int c = p.ColumnIndex(name);
    if (c < 0) {
        throw std::runtime_error(std::string("no column ") + name);
    }
    return static_cast<size_t>(c);
}

// A stock item of the demo as the stock list shows it to the dealer.
struct Part {
    // STOK_STOKNO of the item: the key that ties stock-list rows to quick-order answers and basket
    // rows.
    std::int32_t stock = 0;
    // `code` comes from BARKOD and `oem` from OEM1; both are texts a quick-order line may carry.
    std::string code, oem;
    // From BARKOD_BARKODNO; sent as decimal text so the match by barcode can be checked.
    std::int64_t barcode = 0;
    // The dealer's FIYAT from the stock list, compared exactly with what the server later prices.
    double price = 0;
};

// The table a quick-order call sends.
struct Line {
    // The text the server matches against codes, OEM numbers and barcodes.
    std::string kod;
    // Defaults to 1, so a brace-initialised `{code}` line asks for one unit.
    double miktar = 1;
    // 0 means no pick; a nonzero stock number chooses one item when the code matches several.
    std::int32_t stokno = 0;
};
// SATIR is numbered from 1 in list order, so an answer row's SATIR minus one indexes the sent
// line. The column order matches the indices 0 to 3 passed to the setters below.
std::shared_ptr<DataPacket> Table(const std::vector<Line>& lines) {
    auto p = std::make_shared<DataPacket>(std::vector<ColumnDef>{{"SATIR", FieldType::Integer},
                                                                 {"KOD", FieldType::String, 100},
                                                                 {"MIKTAR", FieldType::Float},
                                                                 {"STOKNO", FieldType::Integer}});
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t r = p->AppendRow();
        p->SetInt(r, 0, static_cast<std::int64_t>(i + 1));
        p->SetString(r, 1, lines[i].kod);
        p->SetDouble(r, 2, lines[i].miktar);
        p->SetInt(r, 3, lines[i].stokno);
    }
    return p;
}

class QuickOrder : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // StartDemoServer returning false skips the test instead of failing it.
        if (!StartDemoServer(GetParam(), pg_, server_)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        proxy_ = server_->LoginProxy("DEMO-BAYI3");
        dealer_ = proxy_.login;
        // The dealer's own account number, passed to every basket call.
        account_ = dealer_->CARINO();
        // Starts each test from an empty basket, so counts and comparisons below see only what the
        // test added.
        proxy_->SepetHepsiniSil(*dealer_);
    }

    // Distinct parts of the demo catalogue with the dealer's prices, at least `count`.
    std::vector<Part> Parts(size_t count) {
        // Runs the searches in order and keeps the first `count` distinct items; `seen` drops an
        // item a second word finds again.
        std::vector<Part> parts;
        std::set<std::int32_t> seen;
        for (const char* text :
             {"FILTRE", "FREN", "AMORTISOR", "BALATA", "DISK", "RULMAN", "KAYIS", "POMPA"}) {
            auto found = proxy_->StokAraGetir(text, *dealer_);
            // Stops taking rows once `count` is reached; later words still run a search but add
            // nothing.
            for (size_t r = 0; r < found->RowCount() && parts.size() < count; ++r) {
                Part p;
                p.stock = static_cast<std::int32_t>(found->AsInt(r, Col(*found, "STOK_STOKNO")));
                if (!seen.insert(p.stock).second) {
                    continue;
                }
                p.code = found->AsString(r, Col(*found, "BARKOD"));
                p.oem = found->AsString(r, Col(*found, "OEM1"));
                p.barcode = found->AsInt(r, Col(*found, "BARKOD_BARKODNO"));
                p.price = found->AsDouble(r, Col(*found, "FIYAT"));
                parts.push_back(p);
            }
        }
        // Throwing here keeps callers that index `parts[count - 1]` within range.
        if (parts.size() < count) {
            throw std::runtime_error("the demo catalogue gave too few parts");
        }
        return parts;
    }

    // The basket as stock number -> (quantity, unit price).
    std::map<std::int32_t, std::pair<double, double>> Basket() {
        // A second basket row of the same item would overwrite the first in the map.
        auto b = proxy_->SepetVer2(account_);
        std::map<std::int32_t, std::pair<double, double>> out;
        for (size_t r = 0; r < b->RowCount(); ++r) {
            out[static_cast<std::int32_t>(b->AsInt(r, Col(*b, "STOKNO")))] = {
                b->AsDouble(r, Col(*b, "MIKTAR")), b->AsDouble(r, Col(*b, "BIRIMFIYAT"))};
        }
        return out;
    }

    // A direct store on the server's own database, for edits the proxy calls do not offer.
    std::shared_ptr<Store> Database() { return OpenStore(server_->Database()); }

    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<ServerProcess> server_;
    ServerProxy proxy_;
    std::shared_ptr<TSonucBilgisi> dealer_;
    std::int32_t account_ = 0;
};

TEST_P(QuickOrder, CodesMatchExactlyByCodeOemAndBarcodeAfterNormalisation) {
    Part part = Parts(1)[0];
    ASSERT_FALSE(part.oem.empty());
    ASSERT_GT(part.barcode, 0);
    // Turns hyphens into spaces and lowercases, so a code such as "AB-12" becomes "ab 12"; with
    // the added spaces it must still match after the server's normalisation. The cast to unsigned
    // char keeps tolower defined for bytes above 127.
    std::string lowerSpaced = part.code;
    for (char& c : lowerSpaced) {
        c = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    struct Case {
        std::string kod;
        bool found;
    } cases[] = {
        {part.code, true},
        {"  " + lowerSpaced + " ", true},
        {part.oem, true},
        {std::to_string(part.barcode), true},
        {part.code.substr(0, part.code.size() - 1), false}, // a prefix is no exact match
        {"YOK-ÇĞŞ-999", false},
        {"", false},
    };
    std::vector<Line> lines;
    for (const Case& c : cases) {
        lines.push_back({c.kod});
    }
    // The check may answer several rows for one line, one per matched item, and none for a line
    // without a match.
    auto answer = proxy_->SepetTopluKontrol(*dealer_, account_, Table(lines));
    std::map<std::int64_t, std::set<std::int64_t>> bySatir;
    for (size_t r = 0; r < answer->RowCount(); ++r) {
        // Groups the matched stock numbers by the line they answer.
        bySatir[answer->AsInt(r, Col(*answer, "SATIR"))].insert(
            answer->AsInt(r, Col(*answer, "STOK_STOKNO")));
        // The answer echoes each line's KOD as sent, padding and case included.
        EXPECT_EQ(answer->AsString(r, Col(*answer, "KOD")),
                  cases[answer->AsInt(r, Col(*answer, "SATIR")) - 1].kod);
        if (answer->AsInt(r, Col(*answer, "STOK_STOKNO")) == part.stock) {
            EXPECT_EQ(answer->AsDouble(r, Col(*answer, "FIYAT")), part.price);
        }
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kod);
        // operator[] gives an empty set for a line with no answer rows, so the count there is 0.
        EXPECT_EQ(bySatir[static_cast<std::int64_t>(i + 1)].count(part.stock) == 1, cases[i].found);
        if (!cases[i].found) {
            // An unmatched line must not match some other item either.
            EXPECT_TRUE(bySatir[static_cast<std::int64_t>(i + 1)].empty());
        }
    }
}

TEST_P(QuickOrder, TwoHundredLinesThreeUnknownAddExactly197InOneCallAtTheServersPrices) {
    std::vector<Part> parts = Parts(197);
    std::vector<Line> lines;
    std::map<std::int32_t, double> quantities;
    size_t next = 0;
    // The three unknown codes sit first, in the middle and last; the other 197 lines take the
    // parts in order.
    for (size_t i = 0; i < 200; ++i) {
        if (i == 0 || i == 100 || i == 199) {
            lines.push_back({"YOK-" + std::to_string(i), 1});
            continue;
        }
        const Part& p = parts[next++];
        double q = static_cast<double>(i % 7 + 1);
        lines.push_back({p.code, q});
        quantities[p.stock] = q;
    }
    auto answer = proxy_->SepetTopluEkle(*dealer_, account_, Table(lines));
    // One answer row per sent line: SONUC 1 for added, 0 for an unknown code.
    ASSERT_EQ(answer->RowCount(), 200u);
    int added = 0, unknown = 0;
    for (size_t r = 0; r < answer->RowCount(); ++r) {
        std::int64_t result = answer->AsInt(r, Col(*answer, "SONUC"));
        added += result == 1;
        unknown += result == 0;
    }
    EXPECT_EQ(added, 197);
    EXPECT_EQ(unknown, 3);

    auto basket = Basket();
    ASSERT_EQ(basket.size(), 197u);
    for (const Part& p : parts) {
        SCOPED_TRACE(p.code);
        EXPECT_EQ(basket[p.stock].first, quantities[p.stock]);
        // The table carries no price, so the basket's unit price must be the one the server gives
        // this dealer.
        EXPECT_EQ(basket[p.stock].second, p.price);
    }
}

// A line the server refuses, in the middle of the list, stores nothing of the whole list.
TEST_P(QuickOrder, AFailureInTheMiddleAddsNothing) {
    // Forty parts for the good lines and the forty-first for the bad one.
    std::vector<Part> parts = Parts(41);
    std::vector<Line> base;
    for (size_t i = 0; i < 40; ++i) {
        base.push_back({parts[i].code, 2});
    }
    // A line already in the basket makes "nothing stored" also mean that existing line keeps its
    // quantity.
    proxy_->SepetTopluEkle(*dealer_, account_, Table({{parts[0].code, 1}}));
    auto before = Basket();
    struct Case {
        const char* name;
        Line bad;
    } cases[] = {
        {"quantity 0", {parts[40].code, 0}},
        {"quantity 20000", {parts[40].code, 20000}},
        {"quantity 2.5", {parts[40].code, 2.5}},
        {"a pick the code does not match", {parts[40].code, 1, parts[1].stock}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Line> lines = base;
        // Twenty good lines come before the bad one, so storing line by line would leave a trace
        // in the basket.
        lines.insert(lines.begin() + 20, c.bad);
        EXPECT_THROW(proxy_->SepetTopluEkle(*dealer_, account_, Table(lines)), Error);
        EXPECT_EQ(Basket(), before);
    }
}

// A code two items share is answered with both; without a pick nothing is added, with one the
// picked item is.
TEST_P(QuickOrder, SeveralMatchesWaitForThePick) {
    Part part = Parts(1)[0];
    std::int64_t twin = 0;
    {
        auto store = Database();
        // Adds a second item with the part's OEM number, gives it its own code as a key and copies
        // every other key of the part, so the OEM text then finds both items.
        store->Write([&](soci::session& sql) {
            twin = QueryInt(sql,
                            "INSERT INTO stock_items (code, name, list_price, oem1, oem_no) VALUES "
                            "('TWIN-1', 'İKİZ PARÇA', 100, :o1, :o2) RETURNING id",
                            Params().Add("o1", part.oem).Add("o2", part.oem));
            Execute(sql, "INSERT INTO stock_keys (key_text, stock_id) VALUES ('TWIN-1', :s)",
                    Params().Add("s", twin));
            // The part's own code is left out of the copy, so that code still names one item.
            Execute(sql,
                    "INSERT INTO stock_keys (key_text, stock_id) SELECT key_text, :t FROM stock_keys "
                    "WHERE stock_id = :s AND key_text <> :c",
                    Params().Add("t", twin).Add("s", part.stock).Add("c", part.code));
        });
    }
    auto check = proxy_->SepetTopluKontrol(*dealer_, account_, Table({{part.oem}}));
    std::set<std::int64_t> matched;
    for (size_t r = 0; r < check->RowCount(); ++r) {
        matched.insert(check->AsInt(r, Col(*check, "STOK_STOKNO")));
    }
    EXPECT_EQ(matched, (std::set<std::int64_t>{part.stock, twin}));

    auto answer = proxy_->SepetTopluEkle(*dealer_, account_, Table({{part.oem, 3}}));
    ASSERT_EQ(answer->RowCount(), 1u);
    // SONUC 2 marks several matches without a pick; nothing is added.
    EXPECT_EQ(answer->AsInt(0, Col(*answer, "SONUC")), 2);
    EXPECT_TRUE(Basket().empty());

    // The pick in STOKNO selects the twin, so only it is added, with the asked quantity.
    answer =
        proxy_->SepetTopluEkle(*dealer_, account_, Table({{part.oem, 3, static_cast<std::int32_t>(twin)}}));
    EXPECT_EQ(answer->AsInt(0, Col(*answer, "SONUC")), 1);
    auto basket = Basket();
    ASSERT_EQ(basket.size(), 1u);
    EXPECT_EQ(basket.begin()->first, twin);
    EXPECT_EQ(basket.begin()->second.first, 3);
}

TEST_P(QuickOrder, AnotherDealersAccountIsRefused) {
    Part part = Parts(1)[0];
    ServerProxy other = server_->LoginProxy("DEMO-CARI-04");
    // If both logins had the same account, the refusals below would prove nothing.
    EXPECT_NE(other.login->CARINO(), account_);
    EXPECT_THROW(other->SepetTopluEkle(*other.login, account_, Table({{part.code, 1}})), Error);
    EXPECT_THROW(other->SepetTopluKontrol(*other.login, account_, Table({{part.code, 1}})), Error);
    EXPECT_TRUE(Basket().empty());
}

// A demo order into the basket again: at today's prices, quantities added to a line of the same
// part already there, a part no longer sold listed and left out.
TEST_P(QuickOrder, ReorderOfADemoOrder) {
    auto orders = proxy_->OncekiSiparisler(account_);
    std::int32_t order = 0;
    std::shared_ptr<DataPacket> lines;
    // Walks the orders from the last row back; `r-- > 0` stops after row 0 without wrapping the
    // unsigned index. The first order of three lines or more is taken.
    for (size_t r = orders->RowCount(); r-- > 0 && order == 0;) {
        auto id = static_cast<std::int32_t>(orders->AsInt(r, Col(*orders, "IDNO")));
        auto l = proxy_->SiparisAyrintisi2(account_, id);
        if (l->RowCount() >= 3) {
            order = id;
            lines = l;
        }
    }
    ASSERT_GT(order, 0) << "no demo order of three lines or more";
    std::map<std::int32_t, double> ordered;
    std::vector<std::int32_t> stocks;
    // Sums quantities of repeated lines of one item; `stocks` keeps each item once, in first-seen
    // order.
    for (size_t r = 0; r < lines->RowCount(); ++r) {
        auto stock = static_cast<std::int32_t>(lines->AsInt(r, Col(*lines, "STOKNO")));
        if (ordered.count(stock) == 0) {
            stocks.push_back(stock);
        }
        ordered[stock] += lines->AsDouble(r, Col(*lines, "MIKTAR"));
    }
    // One part already in the basket, one no longer sold.
    std::string firstCode = lines->AsString(0, Col(*lines, "BARKOD"));
    // Row 0's item is `stocks.front()`, so 5 of it are in the basket before the reorder.
    proxy_->SepetTopluEkle(*dealer_, account_, Table({{firstCode, 5}}));
    // The last distinct item is deactivated directly in the database.
    std::int32_t gone = stocks.back();
    Database()->Write([&](soci::session& sql) {
        Execute(sql, "UPDATE stock_items SET active = 0 WHERE id = :s", Params().Add("s", gone));
    });

    auto answer = proxy_->TekrarSiparis(*dealer_, account_, order);
    // One answer row per line of the order, including the deactivated item's line with SONUC 0.
    ASSERT_EQ(answer->RowCount(), lines->RowCount());
    for (size_t r = 0; r < answer->RowCount(); ++r) {
        auto stock = static_cast<std::int32_t>(answer->AsInt(r, Col(*answer, "STOK_STOKNO")));
        EXPECT_EQ(answer->AsInt(r, Col(*answer, "SONUC")), stock == gone ? 0 : 1) << stock;
    }
    auto basket = Basket();
    EXPECT_EQ(basket.count(gone), 0u);
    EXPECT_EQ(basket.size(), stocks.size() - 1);
    for (std::int32_t stock : stocks) {
        if (stock == gone) {
            continue;
        }
        SCOPED_TRACE(stock);
        // The reorder adds to the existing line, e.g. 2 ordered plus the 5 already there gives 7.
        double expected = ordered[stock] + (stock == stocks.front() ? 5 : 0);
        EXPECT_EQ(basket[stock].first, expected);
    }
    // Today's price: what the stock list shows the dealer now.
    auto check = proxy_->SepetTopluKontrol(*dealer_, account_, Table({{firstCode}}));
    ASSERT_EQ(check->RowCount(), 1u);
    EXPECT_EQ(basket[stocks.front()].second, check->AsDouble(0, Col(*check, "FIYAT")));

    // Another dealer cannot reorder this order.
    ServerProxy other = server_->LoginProxy("DEMO-CARI-04");
    // Passing the other dealer's own account still does not give access to this dealer's order.
    EXPECT_THROW(other->TekrarSiparis(*other.login, other.login->CARINO(), order), Error);
}

// Runs every test once per backend that BothBackends lists, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, QuickOrder, BothBackends(), BackendName);

} // namespace
