// Every catalogue method through the real proxy against the real zubra-server on the demo
// business, on SQLite and (when ZUBRA_TEST_PG_ADMIN names a PostgreSQL server) on a fresh
// PostgreSQL database: each answers with the columns or objects its caller relies on, and none
// answers "not available yet". Also: two clients changing the same basket and ordering for the
// same account at once lose, double and add nothing.
#include "tests/server/demobackend.h"
#include "tests/server/serverprocess.h"

#include "common/error.h"
#include "remote/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

// The column names of a packet that are missing from `names`.
std::string MissingColumns(const DataPacket& p, std::initializer_list<const char*> names) {
    std::string missing;
    for (const char* n : names) {
        if (p.ColumnIndex(n) < 0) {
            missing += std::string(missing.empty() ? "" : ", ") + n;
        }
    }
    return missing;
}

// Looks at the magic prefix first; `rfind` with position 0 matches only at the very start, so
// bytes that merely contain "%PDF-" later are rejected before qpdf is run at all.
bool ValidPdf(const std::string& bytes, const std::string& folder) {
    if (bytes.rfind("%PDF-", 0) != 0) {
        return false;
    }
    std::string path = folder + "/check.pdf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement. That
    // happens before qpdf reads the file. Every call overwrites the same check.pdf in the server's
    // folder.
    std::ofstream(path, std::ios::binary) << bytes;
    // True only when qpdf exits with status 0; its output is discarded, so a failure shows only as
    // a false result.
    return std::system(("qpdf --check '" + path + "' > /dev/null 2>&1").c_str()) == 0;
}

// What the checks share: the server, a proxy and the demo users and documents they look at.
struct World {
    // Not owned: SetUp points it at the fixture's `server_`, which outlives every check.
    ServerProcess* server = nullptr;
    ServerProxy proxy;                // logged in as the dealer
    ServerProxy rep1Proxy, rep2Proxy; // logged in as the two sales representatives
    // The login records of the three proxies; checks copy them with Kopyala before changing any
    // field, so the session records themselves stay as logged in.
    std::shared_ptr<TSonucBilgisi> dealer, rep1, rep2;
    // Filled in SetUp from the dealer's CARINO; the checks use `account + 1` as an account that is
    // not the dealer's.
    std::int32_t account = 0;    // the dealer's account
    std::int32_t order = 0;      // one of its orders
    std::int32_t invoice = 0;    // an invoice of the account
    // Found by FindDocuments among the accounts rep 2 sees, so it may belong to another account
    // than `account`; `collectionAccount` is not filled there.
    std::int32_t collection = 0; // a collection paid by card
    std::int32_t collectionAccount = 0;
    std::int32_t cardPayment = 0;
    std::int32_t stock = 0; // a stock the account ordered

    // Logs in again through a fresh ServerProxy built from the server. This gives a new login
    // record without touching the session of `proxy`.
    std::shared_ptr<TSonucBilgisi> Login(const std::string& identity) {
        return LogIn(*ServerProxy(server->Proxy()).connection, identity, DemoUser(identity));
    }
};

using Check = std::function<void(World&)>;

// ASSERT_TRUE returns from the enclosing void lambda when the packet is null, so the dereference
// below never runs on null. The do/while(0) lets the macro stand as one statement after an if.
#define EXPECT_COLUMNS(packet, ...)                                                                          \
    do {                                                                                                     \
        ASSERT_TRUE(packet);                                                                                 \
        EXPECT_EQ(MissingColumns(*(packet), {__VA_ARGS__}), "");                                             \
    } while (0)

// One check per catalogue method.
std::map<std::string, Check> Checks() {
    // Keyed by the catalogue method's name. The test runs the checks in AllMethods order, not map
    // order, and several checks change the shared basket and back-orders that later checks read.
    std::map<std::string, Check> c;
    c["AcilisEkranlarVer2"] = [](World& w) { EXPECT_TRUE(w.proxy->AcilisEkranlarVer2()); };
    c["AcilisREklamVer"] = [](World& w) { EXPECT_TRUE(w.proxy->AcilisREklamVer(0)); };
    c["AcilisReklamAdet"] = [](World& w) { EXPECT_GT(w.proxy->AcilisReklamAdet(), 0); };
    c["BalonGetir"] = [](World& w) { EXPECT_EQ(w.proxy->BalonGetir(*w.dealer)->RowCount(), 1u); };
    // One check for each of the three banner calls. `banner` points to a string literal, which
    // lives as long as the lambdas.
    for (const char* banner : {"BannerResimVer", "BannerResimVer2", "BannerResimVer3"}) {
        c[banner] = [banner](World& w) {
            std::int64_t size = 0;
            // Compared as std::string: comparing the raw pointers would test addresses, not text.
            // The size reported through `size` must equal the number of bytes returned.
            std::string bytes = std::string(banner) == "BannerResimVer"    ? w.proxy->BannerResimVer(size)
                                : std::string(banner) == "BannerResimVer2" ? w.proxy->BannerResimVer2(size)
                                                                           : w.proxy->BannerResimVer3(size);
            EXPECT_GT(size, 0);
            EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), size);
        };
    }
    // Expects the fresh login of the dealer's identity to report Varmi(); it goes through
    // `World::Login`, not through the dealer's proxy.
    c["BuyukGetir"] = [](World& w) { EXPECT_TRUE(w.Login("DEMO-BAYI3")->Varmi()); };
    c["StokAraGetir"] = [](World& w) {
        auto p = w.proxy->StokAraGetir("FILTRE", *w.dealer);
        EXPECT_COLUMNS(p, "STOK_STOKNO", "IND1");
        EXPECT_GT(p->RowCount(), 0u);
    };
    c["YenilerVer2"] = [](World& w) { EXPECT_GT(w.proxy->YenilerVer2(w.account)->RowCount(), 0u); };
    c["KampanyaliVer2"] = [](World& w) { EXPECT_GT(w.proxy->KampanyaliVer2(w.account, 0)->RowCount(), 0u); };
    c["ResimVer5"] = [](World& w) {
        std::int64_t size = 0;
        w.proxy->ResimVer5(1, size);
        EXPECT_GT(size, 0);
    };
    c["KayanYaziGetir"] = [](World& w) { EXPECT_FALSE(w.proxy->KayanYaziGetir().empty()); };
    c["CariVadeGunGecmismiBul"] = [](World& w) {
        EXPECT_NO_THROW(w.proxy->CariVadeGunGecmismiBul(w.account));
    };
    c["TeslimVer"] = [](World& w) { EXPECT_COLUMNS(w.proxy->TeslimVer(), "SIRANO", "ADI"); };
    c["KargoVer"] = [](World& w) { EXPECT_COLUMNS(w.proxy->KargoVer(), "SIRANO", "ADI"); };
    c["KargolarVer"] = [](World& w) { EXPECT_COLUMNS(w.proxy->KargolarVer(1), "SIRANO", "ADI", "UYARI"); };
    c["SepetVer2"] = [](World& w) {
        EXPECT_COLUMNS(w.proxy->SepetVer2(w.account), "SIRANO", "SEC", "KDVLITUTAR");
    };
    // The quick order's table of one line: the code of a part the search finds.
    auto quickOrderLine = [](World& w, double miktar) {
        auto found = w.proxy->StokAraGetir("FILTRE", *w.dealer);
        auto table = std::make_shared<DataPacket>(
            std::vector<ColumnDef>{{"KOD", FieldType::String, 100}, {"MIKTAR", FieldType::Float}});
        size_t r = table->AppendRow();
        table->SetString(r, 0, found->AsString(0, static_cast<size_t>(found->ColumnIndex("BARKOD"))));
        table->SetDouble(r, 1, miktar);
        return table;
    };
    c["SepetTopluKontrol"] = [quickOrderLine](World& w) {
        // A one-line table must come back as one row with every listed column, whatever DURUM
        // says.
        auto answer = w.proxy->SepetTopluKontrol(*w.dealer, w.account, quickOrderLine(w, 1));
        EXPECT_EQ(answer->RowCount(), 1u);
        EXPECT_COLUMNS(answer, "SATIR", "KOD", "STOK_STOKNO", "ADI", "FIYAT", "DURUM");
    };
    c["SepetTopluEkle"] = [quickOrderLine](World& w) {
        // Quantity 2 of the found part. SONUC 1 on the only row is the success the test expects;
        // this also leaves that part in the dealer's basket.
        auto answer = w.proxy->SepetTopluEkle(*w.dealer, w.account, quickOrderLine(w, 2));
        ASSERT_EQ(answer->RowCount(), 1u);
        EXPECT_COLUMNS(answer, "SATIR", "STOK_STOKNO", "BARKOD", "STOKADI", "MIKTAR", "SONUC");
        EXPECT_EQ(answer->AsInt(0, static_cast<size_t>(answer->ColumnIndex("SONUC"))), 1);
    };
    c["TekrarSiparis"] = [](World& w) {
        auto answer = w.proxy->TekrarSiparis(*w.dealer, w.account, w.order);
        EXPECT_GT(answer->RowCount(), 0u);
        EXPECT_COLUMNS(answer, "SATIR", "STOK_STOKNO", "BARKOD", "STOKADI", "MIKTAR", "SONUC");
    };
    c["SepetEkle2"] = [](World& w) {
        // Expects 1 for adding the account's ordered stock. Later basket checks rely on the basket
        // not being empty.
        EXPECT_EQ(w.proxy->SepetEkle2(*w.dealer, w.account, w.stock, "", "", 1, 20, 0, 0, 0, 0, 0, 0, 0), 1);
    };
    c["SepetGuncelle2"] = [](World& w) {
        // Updates the basket's first line by its SIRANO, passing its own STOKNO back. A basket
        // left empty by earlier checks stops this check at the ASSERT.
        auto basket = w.proxy->SepetVer2(w.account);
        ASSERT_GT(basket->RowCount(), 0u);
        auto line =
            static_cast<std::int32_t>(basket->AsInt(0, static_cast<size_t>(basket->ColumnIndex("SIRANO"))));
        auto stock =
            static_cast<std::int32_t>(basket->AsInt(0, static_cast<size_t>(basket->ColumnIndex("STOKNO"))));
        EXPECT_EQ(w.proxy->SepetGuncelle2(*w.dealer, w.account, stock, "", "", 2, 20, 0, 0, 0, line, 0, 0, 0),
                  1);
    };
    c["SepetSecimGuncelle"] = [](World& w) {
        auto basket = w.proxy->SepetVer2(w.account);
        ASSERT_GT(basket->RowCount(), 0u);
        // Ticks the first basket line (value 1), the same call the concurrency test uses to choose
        // what an order takes.
        w.proxy->SepetSecimGuncelle(
            static_cast<std::int32_t>(basket->AsInt(0, static_cast<size_t>(basket->ColumnIndex("SIRANO")))),
            1);
    };
    c["SiparisKaydet"] = [](World& w) {
        auto cargo = w.proxy->KargolarVer(1);
        ASSERT_GT(cargo->RowCount(), 0u);
        // Another account: not his (403).
        EXPECT_THROW(w.proxy->SiparisKaydet(*w.dealer, w.account + 1, 1, 1, "", 0,
                                            static_cast<std::int32_t>(cargo->AsInt(0, 0))),
                     CallError);
    };
    // Line -1 matches nothing, so 0 lines are deleted.
    c["SepetSatirSil"] = [](World& w) { EXPECT_EQ(w.proxy->SepetSatirSil(*w.dealer, -1, ""), 0); };
    c["SepetHepsiniSil"] = [](World& w) {
        // A default-built record is not the session's login record, so clearing the basket with it
        // must throw.
        auto stranger = std::make_shared<TSonucBilgisi>();
        EXPECT_THROW(w.proxy->SepetHepsiniSil(*stranger), CallError); // not the session's record
    };

    // Previous orders and detail.
    c["OncekiSiparisler"] = [](World& w) {
        auto p = w.proxy->OncekiSiparisler(w.account);
        EXPECT_COLUMNS(p, "CARINO", "IDNO", "TARIH", "KUR", "KURTL", "VERENIDNO", "KARGO", "TESLIM", "VEREN",
                       "CARIKOD", "CARIADI", "VERGI", "NETTUTAR", "TUTAR", "DURUM", "KARGOADI", "VERENINNOTU",
                       "ALANNOTU");
        EXPECT_GT(p->RowCount(), 0u);
        // A negative account has no orders: an empty packet, not an error.
        EXPECT_EQ(w.proxy->OncekiSiparisler(-5)->RowCount(), 0u);
    };
    c["SiparisAyrintisi2"] = [](World& w) {
        auto p = w.proxy->SiparisAyrintisi2(w.account, w.order);
        EXPECT_COLUMNS(p, "VERILISTARIHI", "BARKOD", "FINISHKOD", "OEMNO", "STOKADI", "MIKTAR", "BIRIMFIYAT",
                       "TUTAR", "INDIRIMYAZI", "NETBIRIMFIYAT", "KDV", "VERGITUTARI", "NETTUTAR", "VEREN",
                       "TESLIMEDILEN", "KALAN", "INDIRIMTUTAR", "SIPARISNO", "STOK_STOKNO", "IDNO");
        ASSERT_GT(p->RowCount(), 0u);
        // Every line must carry an amount and a discount amount; NULL in either column fails the
        // check.
        for (size_t r = 0; r < p->RowCount(); ++r) {
            EXPECT_FALSE(p->IsNull(r, static_cast<size_t>(p->ColumnIndex("TUTAR"))));
            EXPECT_FALSE(p->IsNull(r, static_cast<size_t>(p->ColumnIndex("INDIRIMTUTAR"))));
        }
        // Another account's order is not shown (403).
        EXPECT_THROW(w.proxy->SiparisAyrintisi2(w.account + 1, w.order), CallError);
    };
    c["SiparisAytintisiDip"] = [](World& w) {
        // First argument 0. An unknown order number still gives an object, only with an empty
        // Durumu, so callers need no null test.
        auto dip = w.proxy->SiparisAytintisiDip(0, w.order);
        ASSERT_TRUE(dip);
        EXPECT_FALSE(dip->Durumu().empty());
        EXPECT_FALSE(dip->TeslimCinsi().empty());
        auto none = w.proxy->SiparisAytintisiDip(0, 99999999);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->Durumu().empty());
    };

    // Statement and documents.
    c["CariEkstreVer"] = [](World& w) {
        auto p = w.proxy->CariEkstreVer(w.account);
        EXPECT_COLUMNS(p, "CARINO", "TARIH", "TURADI", "EVRAK", "BORC", "ALACAK", "KUR", "BAKIYE", "D",
                       "IDNO", "ACIKLAMA");
        // Collects the distinct TURADI kinds. The demo statement must hold at least one collection
        // ("Tahsilat") and at least one kind whose name contains "Fatura".
        std::set<std::string> kinds;
        size_t kind = static_cast<size_t>(p->ColumnIndex("TURADI"));
        for (size_t r = 0; r < p->RowCount(); ++r) {
            kinds.insert(p->AsString(r, kind));
        }
        EXPECT_TRUE(kinds.count("Tahsilat"));
        EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(),
                                [](const std::string& k) { return k.find("Fatura") != std::string::npos; }));
    };
    c["FaturaGetir"] = [](World& w) {
        auto p = w.proxy->FaturaGetir(w.account, w.invoice);
        EXPECT_COLUMNS(p, "OEMNO", "STOKADI", "STOKHAR_MIKTAR", "STOKHAR_TLBIRIMFIYATI", "STOKHAR_TLTUTAR",
                       "STOKHAR_INDIRIM1", "STOKHAR_INDIRIM2", "KDV", "STOKHAR_TOPLAMINDIRIM",
                       "STOKHAR_TOPLAMMASRAF", "STOKHAR_NETTLBIRIMFIYATI", "STOKHAR_NETTLTUTAR",
                       "STOKHAR_HAREKETTARIHI", "STOKHAR_HAREKETTIPI2", "SATICIADI", "EVRAKNO",
                       "STOKHAR_VADE");
        EXPECT_GT(p->RowCount(), 0u);
        // The invoice asked for under another account must throw rather than answer with empty
        // rows.
        EXPECT_THROW(w.proxy->FaturaGetir(w.account + 1, w.invoice), CallError);
    };
    c["FaturaAltGetir"] = [](World& w) {
        auto p = w.proxy->FaturaAltGetir(w.invoice);
        EXPECT_COLUMNS(p, "TOPLAM", "TOPLAMINDIRIM", "MATRAH", "KDVTUTAR", "KDVDAHIL");
        EXPECT_EQ(p->RowCount(), 1u);
    };
    c["Tahsilat"] = [](World& w) {
        auto p = w.proxy->Tahsilat(w.collection);
        // Column names with Turkish letters and a space are matched byte for byte, so they must
        // come back in UTF-8 exactly as written.
        EXPECT_COLUMNS(p, "Tarih", "Türü", "Cins", "EvrakNo", "Vade", "Tutar", "Açıklama", "Ref", "Saat",
                       "Kur", "KurTL", "Döviz Tutar");
        EXPECT_EQ(p->RowCount(), 1u);
    };
    c["SanalposSiranoVer"] = [](World& w) {
        // Asked through rep 2, because FindDocuments found the collection among rep 2's accounts,
        // which may not include the dealer's. A number of -1 gives no positive card payment.
        EXPECT_EQ(w.rep2Proxy->SanalposSiranoVer(w.collection), w.cardPayment);
        EXPECT_LE(w.proxy->SanalposSiranoVer(-1), 0);
    };
    c["SAnalPosPdfVer"] = [](World& w) {
        std::int64_t size = 0;
        std::string pdf = w.rep2Proxy->SAnalPosPdfVer(w.cardPayment, size);
        EXPECT_EQ(static_cast<std::int64_t>(pdf.size()), size);
        EXPECT_TRUE(ValidPdf(pdf, w.server->Folder()));
        // `size` still holds the first PDF's size here, so this passes only if the call sets it to
        // 0 for an unknown card payment.
        w.proxy->SAnalPosPdfVer(99999999, size);
        EXPECT_EQ(size, 0);
    };
    c["CariDurumVer"] = [](World& w) {
        std::string text = w.proxy->CariDurumVer(w.account);
        // The balance comes back as text with a decimal comma; -1 is an account without movements
        // and reads exactly "0,00".
        EXPECT_NE(text.find(','), std::string::npos) << text;
        EXPECT_EQ(w.proxy->CariDurumVer(-1), "0,00");
    };

    // Back-orders.
    c["BakiyelerVer2"] = [](World& w) {
        auto p = w.proxy->BakiyelerVer2(w.account);
        EXPECT_COLUMNS(p, "STOK_STOKNO", "SIRANO", "STOKHAR_NO", "IDNO", "MIKTAR", "TESLIMEDILEN", "KALAN",
                       "ELDEKI", "BIRIMFIYAT", "INDIRIMORANI1", "TUTAR", "INDIRIMTUTAR", "BARKOD", "ACIKLAMA",
                       "FINISHKOD", "MARKA", "MODEL", "ILKFIYAT", "DURUM", "ALINANSIPARIS", "VERILENSIPARIS");
        size_t kalan = static_cast<size_t>(p->ColumnIndex("KALAN"));
        // Only lines with something left (KALAN above zero) are listed; the next checks rely on
        // this when they expect a line to drop out.
        for (size_t r = 0; r < p->RowCount(); ++r) {
            EXPECT_GT(p->AsDouble(r, kalan), 0);
        }
    };
    c["BakiyeDuzenle"] = [](World& w) {
        auto p = w.proxy->BakiyelerVer2(w.account);
        ASSERT_GT(p->RowCount(), 0u);
        auto line = static_cast<std::int32_t>(p->AsInt(0, static_cast<size_t>(p->ColumnIndex("STOKHAR_NO"))));
        // A stranger's record changes nothing (403).
        auto stranger = std::make_shared<TSonucBilgisi>();
        // The stranger record carries the right account number but is not the session's record, so
        // it must still be refused.
        stranger->SetCARINO(w.account);
        EXPECT_THROW(w.proxy->BakiyeDuzenle(*stranger, 0, line, line, 1, 1, ""), CallError);
        // The first deletion of the line succeeds and the second finds nothing. The list is then
        // exactly one row shorter, which also shows nothing else was removed.
        EXPECT_EQ(w.proxy->BakiyeDuzenle(*w.dealer, 0, line, line, 1, 1, ""), 1);
        EXPECT_EQ(w.proxy->BakiyeDuzenle(*w.dealer, 0, line, line, 1, 1, ""), 0); // nothing left
        EXPECT_EQ(w.proxy->BakiyelerVer2(w.account)->RowCount(), p->RowCount() - 1);
    };
    c["BakiyeDegistir"] = [](World& w) {
        auto p = w.proxy->BakiyelerVer2(w.account);
        const auto lineColumn = static_cast<size_t>(p->ColumnIndex("STOKHAR_NO"));
        const auto leftColumn = static_cast<size_t>(p->ColumnIndex("KALAN"));
        // A line with at least two left: the dealer lowers it by one, and may not raise it.
        size_t row = 0;
        // Skips to the first line with at least 2 left. Lowering it by one keeps KALAN above zero,
        // so the line stays in the list to be checked afterwards.
        while (row < p->RowCount() && p->AsDouble(row, leftColumn) < 2) {
            ++row;
        }
        ASSERT_LT(row, p->RowCount());
        auto line = static_cast<std::int32_t>(p->AsInt(row, lineColumn));
        double left = p->AsDouble(row, leftColumn);
        // E.g. KALAN 3: setting 2 succeeds. Setting 8, which is computed from the old 3, is above
        // what is left and is refused, as is -3. The line must then read exactly 2.
        EXPECT_EQ(w.proxy->BakiyeDegistir(*w.dealer, 0, line, line, left - 1, left - 1, ""), 1);
        EXPECT_EQ(w.proxy->BakiyeDegistir(*w.dealer, 0, line, line, left + 5, left + 5, ""), 0);
        EXPECT_EQ(w.proxy->BakiyeDegistir(*w.dealer, 0, line, line, -3, -3, ""), 0);
        // The column indices from `p` are reused on `after`, which assumes both packets come with
        // the same column order.
        auto after = w.proxy->BakiyelerVer2(w.account);
        bool found = false;
        for (size_t r = 0; r < after->RowCount(); ++r) {
            if (after->AsInt(r, lineColumn) == line) {
                found = true;
                EXPECT_DOUBLE_EQ(after->AsDouble(r, leftColumn), left - 1);
            }
        }
        EXPECT_TRUE(found);
    };
    c["BakiyeFiyatDegistir"] = [](World& w) {
        auto p = w.proxy->BakiyelerVer2(w.account);
        ASSERT_GT(p->RowCount(), 0u);
        auto line = static_cast<std::int32_t>(p->AsInt(0, static_cast<size_t>(p->ColumnIndex("STOKHAR_NO"))));
        // The dealer claiming type 2 is still a dealer.
        auto claiming = std::make_shared<TSonucBilgisi>();
        // A copy of the dealer's record claiming customer type 2 must still be treated as the
        // dealer and refused.
        claiming->Kopyala(*w.dealer);
        claiming->SetMusteriTipi(2);
        EXPECT_EQ(w.proxy->BakiyeFiyatDegistir(*claiming, 0, line, line, 1, 1, "", 1, 0), 0);
        // Rep 2's record aimed at the dealer's account. With it, the rep sets price 77 and a
        // discount of 10 on the first back-order line.
        auto rep = std::make_shared<TSonucBilgisi>();
        rep->Kopyala(*w.rep2);
        rep->SetCARINO(w.account);
        EXPECT_EQ(w.rep2Proxy->BakiyeFiyatDegistir(*rep, 0, line, line, 1, 1, "", 77, 10), 1);
        // No price, a negative one, or one the amount columns cannot hold is refused and changes
        // nothing.
        for (double price : {0.0, -0.0, -5.0, 10000000.01, 1e308}) {
            EXPECT_EQ(w.rep2Proxy->BakiyeFiyatDegistir(*rep, 0, line, line, 1, 1, "", price, 10), 0) << price;
        }
        auto after = w.proxy->BakiyelerVer2(w.account);
        // The refused prices must have left the accepted 77 and 10 untouched. This assumes row 0
        // is still the same line.
        EXPECT_DOUBLE_EQ(after->AsDouble(0, static_cast<size_t>(after->ColumnIndex("BIRIMFIYAT"))), 77);
        EXPECT_DOUBLE_EQ(after->AsDouble(0, static_cast<size_t>(after->ColumnIndex("INDIRIMORANI1"))), 10);
    };

    // History and reports.
    c["TumSiparislerVer"] = [](World& w) {
        auto all = w.proxy->TumSiparislerVer(w.account, 0);
        EXPECT_COLUMNS(all, "VERILISTARIHI", "BARKOD", "STOKADI", "MIKTAR", "KALAN", "DURUM", "ELDEKI");
        auto one = w.proxy->TumSiparislerVer(w.account, w.stock);
        EXPECT_GT(one->RowCount(), 0u);
        // Means "all lines ≥ one stock's lines", written as "greater than one fewer" for unsigned
        // counts.
        EXPECT_GT(all->RowCount(), one->RowCount() - 1);
    };
    c["StokHareketVer"] = [](World& w) {
        auto p = w.proxy->StokHareketVer(w.account, w.stock);
        EXPECT_COLUMNS(p, "TARIH", "TURU", "EVRAKSERI", "EVRAKSIRA", "MIKTAR", "TLBIRIMFIYAT", "TLVERGI",
                       "TLTUTAR", "TOPLAMINDIRIM", "NETBIRIMFIYAT", "NETTLTUTAR", "KDVDAHILBIRIMFIYAT",
                       "KDVDAHILTUTAR", "BARKOD", "INDIRIM8", "MASRAF1", "TOPLAMMASRAF", "VADE",
                       "STOKCARIKOD", "SATICI");
    };
    c["RaporAlinanSiparisler"] = [](World& w) {
        // Column 2 of the order list is TARIH. `today` is 200 days after the first order's date,
        // so the window runs from 200 days before that order to 200 days after it. For example, an
        // order on day 46000 gives 45800 to 46200.
        double today = w.proxy->OncekiSiparisler(w.account)->AsDouble(0, 2) + 200;
        auto p = w.rep1Proxy->RaporAlinanSiparisler(*w.rep1, today - 400, today);
        EXPECT_COLUMNS(p, "SATICIADI", "IDNO", "CARINO", "TARIH", "KUR", "KURTL", "VERENIDNO", "KARGO",
                       "TESLIM", "VEREN", "CARIKOD", "CARIADI", "DURUM", "KARGOADI", "VERGI", "NETTUTAR",
                       "TUTAR");
        EXPECT_GT(p->RowCount(), 0u);
        // The report's TARIH is the day of the order.
        const size_t tarih = static_cast<size_t>(p->ColumnIndex("TARIH"));
        // TARIH must be typed as a date and hold a whole day: floor leaves the value unchanged
        // only when there is no time of day.
        EXPECT_EQ(p->Column(tarih).type, FieldType::Date);
        EXPECT_EQ(p->AsDouble(0, tarih), std::floor(p->AsDouble(0, tarih)));
        // With start and end swapped, the window is empty and gives no rows rather than an error.
        EXPECT_EQ(w.rep1Proxy->RaporAlinanSiparisler(*w.rep1, today, today - 400)->RowCount(), 0u);
    };
    c["RaporEnCokSatilanStoklar"] = [](World& w) {
        // The same 400-day window around the first order as the order report; the rep must have
        // sold at least one stock in it.
        double today = w.proxy->OncekiSiparisler(w.account)->AsDouble(0, 2) + 200;
        auto p = w.rep1Proxy->RaporEnCokSatilanStoklar(*w.rep1, today - 400, today);
        EXPECT_COLUMNS(p, "BARKOD", "KOD", "ADI", "DEPARTMAN", "MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR");
        EXPECT_GT(p->RowCount(), 0u);
    };
    c["RaporGetir"] = [](World& w) {
        double today = w.proxy->OncekiSiparisler(w.account)->AsDouble(0, 2) + 200;
        std::int64_t size = 0;
        // Report 7/7 for rep 1's own number and the dealer's account must come back as a readable
        // PDF whose size is reported exactly.
        std::string pdf =
            w.rep1Proxy->RaporGetir(7, 7, w.rep1->Sirano(), w.account, "", today - 400, today, size);
        EXPECT_EQ(static_cast<std::int64_t>(pdf.size()), size);
        EXPECT_TRUE(ValidPdf(pdf, w.server->Folder()));
        // An unknown report number must set `size` to 0. This is the same variable as above, so a
        // stale value would fail.
        w.rep1Proxy->RaporGetir(99, 99, w.rep1->Sirano(), w.account, "", today - 400, today, size);
        EXPECT_EQ(size, 0);
    };

    // Sales desk.
    c["CariAra"] = [](World& w) {
        // An empty search gives all of rep 1's accounts, more than one. The dealer sees only his
        // own. Column 1 (CARIKOD) of the first row finds exactly that one account.
        auto all = w.rep1Proxy->CariAra(*w.rep1, "");
        EXPECT_COLUMNS(all, "CARINO", "CARIKOD", "CARIADI", "SATICISI", "TLBAKIYE", "DURUM", "SEPET",
                       "ALINDI", "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI", "VERGIDAIRESI",
                       "EMAIL");
        EXPECT_GT(all->RowCount(), 1u);
        EXPECT_EQ(w.proxy->CariAra(*w.dealer, "")->RowCount(), 1u);
        std::string code = all->AsString(0, 1);
        EXPECT_EQ(w.rep1Proxy->CariAra(*w.rep1, code)->RowCount(), 1u);
        // A bare "%" must find nothing, so it is not taken as "match everything".
        EXPECT_EQ(w.rep1Proxy->CariAra(*w.rep1, "%")->RowCount(), 0u);
    };
    c["CariSepetVer"] = [](World& w) {
        // States 1 to 7 each answer with the account columns; 8 is beyond them and gives an empty
        // list.
        for (int n = 1; n <= 7; ++n) {
            EXPECT_COLUMNS(w.rep2Proxy->CariSepetVer(*w.rep2, n), "CARINO", "CARIKOD", "CARIADI");
        }
        EXPECT_EQ(w.rep2Proxy->CariSepetVer(*w.rep2, 8)->RowCount(), 0u);
    };
    c["SepetSayisi"] = [](World& w) {
        // The basket count must equal the number of accounts listed for state 1.
        EXPECT_EQ(static_cast<size_t>(w.rep2Proxy->SepetSayisi(*w.rep2)),
                  w.rep2Proxy->CariSepetVer(*w.rep2, 1)->RowCount());
    };
    c["TusSonuclariVer"] = [](World& w) {
        auto t = w.rep2Proxy->TusSonuclariVer(*w.rep2);
        ASSERT_TRUE(t);
        // Each counter counts orders: the sum of its column over the customers of its state.
        const std::pair<int, std::int32_t> states[] = {{2, t->Alindi()},
                                                       {3, t->Onaylandi()},
                                                       {4, t->Goruldu()},
                                                       {5, t->ParcaliHazirlandi()},
                                                       {6, t->Hazirlandi()}};
        const char* const columns[] = {"",          "", "ALINDI", "ONAYLANDI", "GORULDU", "PARCALIHAZIRLANDI",
                                       "HAZIRLANDI"};
        for (const auto& [state, counter] : states) {
            auto list = w.rep2Proxy->CariSepetVer(*w.rep2, state);
            const auto column = static_cast<size_t>(list->ColumnIndex(columns[state]));
            std::int64_t sum = 0;
            for (size_t r = 0; r < list->RowCount(); ++r) {
                sum += list->AsInt(r, column);
            }
            EXPECT_EQ(counter, sum) << columns[state];
        }
        // Shipped orders must be at least as many as the accounts listed for state 7, and there
        // must be some.
        EXPECT_GE(static_cast<size_t>(t->SevkEdildi()), w.rep2Proxy->CariSepetVer(*w.rep2, 7)->RowCount());
        EXPECT_GT(t->SevkEdildi(), 0);
    };

    // Requests and mail.
    c["MobilCariBilgisiGetir"] = [](World& w) {
        // The dealer's identity as a computer name resolves to his own account. The answer carries
        // a name but never the password (SIFRE).
        auto info = w.proxy->MobilCariBilgisiGetir(0, "DEMO-BAYI3");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->CARINO(), w.account);
        EXPECT_FALSE(info->CARIADI().empty());
        EXPECT_TRUE(info->SIFRE().empty());
        // Another computer's details are not given (403).
        EXPECT_THROW(w.proxy->MobilCariBilgisiGetir(0, "NO-SUCH-COMPUTER"), CallError);
    };
    c["MailGonserCari"] = [](World& w) {
        // The request mail for the dealer's identity must be accepted with a positive result; the
        // texts use Turkish letters.
        EXPECT_GT(w.proxy->MailGonserCari("DEMO-BAYI3", "Şifre Değiştirme İsteği", "FİRMA", "a1", "a2",
                                          "ilçe", "şehir", "tel", "fax", "vd", "vn", "yetkili", "kullanıcı",
                                          "yeni", "a@b.c", "ambar"),
                  0);
    };
    c["MailGonserCariNormal"] = [](World& w) {
        // Most fields are empty; the last argument is the lines of the mail as a quoted,
        // comma-separated list.
        EXPECT_GT(w.proxy->MailGonserCariNormal("DEMO-BAYI3", "Başlık", "FİRMA", "", "", "", "", "", "", "",
                                                "", "", "", "", "", "", "\"satır 1\",\"satır 2\""),
                  0);
    };
    // Returned by value; each test builds its own copy, so no state is kept between runs of the
    // suite.
    return c;
}

class Catalogue : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // A false return is reported as a skip. The message names the PostgreSQL variable, because
        // that is the case in which StartDemoServer is expected to return false.
        if (!StartDemoServer(GetParam(), pg_, server_)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        w_.server = server_.get();
        // Three separate sessions: the dealer and the two sales representatives, each with its own
        // login record.
        w_.proxy = server_->LoginProxy("DEMO-BAYI3");
        w_.rep1Proxy = server_->LoginProxy("DEMO-TEMSILCI1");
        w_.rep2Proxy = server_->LoginProxy("DEMO-TEMSILCI2");
        w_.dealer = w_.proxy.login;
        w_.rep1 = w_.rep1Proxy.login;
        w_.rep2 = w_.rep2Proxy.login;
        w_.account = w_.dealer->CARINO();
        FindDocuments();
    }

    // An order, an invoice and a stock of the dealer's account; a collection paid by card on
    // any account.
    void FindDocuments() {
        // Column 1 of the order list is IDNO; the last row's order becomes the one the checks look
        // at.
        auto orders = w_.proxy->OncekiSiparisler(w_.account);
        ASSERT_GT(orders->RowCount(), 0u);
        w_.order = static_cast<std::int32_t>(orders->AsInt(orders->RowCount() - 1, 1));
        auto lines = w_.proxy->TumSiparislerVer(w_.account, 0);
        ASSERT_GT(lines->RowCount(), 0u);
        // The stock of the first order line ever placed; its movements and reorder checks need a
        // stock the account really ordered.
        w_.stock = static_cast<std::int32_t>(
            lines->AsInt(0, static_cast<size_t>(lines->ColumnIndex("STOK_STOKNO"))));
        auto statement = w_.proxy->CariEkstreVer(w_.account);
        size_t kind = static_cast<size_t>(statement->ColumnIndex("TURADI"));
        size_t id = static_cast<size_t>(statement->ColumnIndex("IDNO"));
        // The first statement row whose kind contains "Fatura" gives the invoice; the loop stops
        // once `invoice` is nonzero.
        for (size_t r = 0; r < statement->RowCount() && w_.invoice == 0; ++r) {
            if (statement->AsString(r, kind).find("Fatura") != std::string::npos) {
                w_.invoice = static_cast<std::int32_t>(statement->AsInt(r, id));
            }
        }
        ASSERT_GT(w_.invoice, 0);
        auto accounts = w_.rep2Proxy->CariAra(*w_.rep2, "");
        // Walks rep 2's accounts (column 0 is CARINO) until a collection has a card payment.
        // `collection` is overwritten at each collection tried, but the loops stop as soon as
        // `cardPayment` turns positive, so the two match. The dealer's `kind` and `id` indices are
        // reused for every account's statement.
        for (size_t a = 0; a < accounts->RowCount() && w_.cardPayment <= 0; ++a) {
            auto s = w_.rep2Proxy->CariEkstreVer(static_cast<std::int32_t>(accounts->AsInt(a, 0)));
            for (size_t r = 0; r < s->RowCount() && w_.cardPayment <= 0; ++r) {
                if (s->AsString(r, kind) == "Tahsilat") {
                    auto collection = static_cast<std::int32_t>(s->AsInt(r, id));
                    w_.cardPayment = w_.rep2Proxy->SanalposSiranoVer(collection);
                    w_.collection = collection;
                }
            }
        }
        ASSERT_GT(w_.cardPayment, 0);
    }

    // Declared before `server_`, so it is destroyed after it: the server process ends before its
    // PostgreSQL database goes.
    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<ServerProcess> server_;
    World w_;
};

TEST_P(Catalogue, EveryMethodAnswersWithWhatItsCallerReliesOn) {
    auto checks = Checks();
    // Each catalogue method must have a check, and a missing one stops the test at once. A check
    // that throws is reported, and the loop goes on with the next method.
    for (const MethodSpec& m : AllMethods()) {
        SCOPED_TRACE(std::string(m.name));
        auto it = checks.find(std::string(m.name));
        ASSERT_NE(it, checks.end()) << "no check for " << m.name;
        try {
            it->second(w_);
        } catch (const std::exception& e) {
            ADD_FAILURE() << m.name << " failed: " << e.what();
        }
    }
    // Every listed name was found, so equal sizes mean the map holds no check for a method
    // AllMethods does not list.
    EXPECT_EQ(checks.size(), AllMethods().size());
}

// Two clients at once: one keeps adding the same parts to the basket while the other ticks and
// orders; every line ends either in the basket or in exactly one order, once, with what was
// ticked.
TEST_P(Catalogue, ConcurrentBasketChangesAndOrdersLoseAndDoubleNothing) {
    auto cargo = w_.proxy->KargolarVer(1);
    ASSERT_GT(cargo->RowCount(), 0u);
    // The cargo company for the orders is column 0 of the first KargolarVer(1) row.
    auto company = static_cast<std::int32_t>(cargo->AsInt(0, 0));
    // Rep 2's record aimed at the dealer's account, so the second client orders on his behalf.
    auto rep = std::make_shared<TSonucBilgisi>();
    rep->Kopyala(*w_.rep2);
    rep->SetCARINO(w_.account);
    auto stocks = w_.proxy->StokAraGetir("FILTRE", *w_.dealer);
    ASSERT_GE(stocks->RowCount(), 6u);
    std::vector<std::int32_t> parts;
    for (size_t r = 0; r < 6; ++r) {
        parts.push_back(static_cast<std::int32_t>(
            stocks->AsInt(r, static_cast<size_t>(stocks->ColumnIndex("STOK_STOKNO")))));
    }
    // Empties the basket first, so the final count covers only what the adder puts in during this
    // test.
    w_.proxy->SepetHepsiniSil(*w_.dealer);
    // The orders the account had before; the list is in date order, and the seed may hold
    // orders of today, so the new ones are told apart by number, not by position.
    std::set<std::int64_t> ordersBefore;
    {
        auto before = w_.proxy->OncekiSiparisler(w_.account);
        for (size_t r = 0; r < before->RowCount(); ++r) {
            ordersBefore.insert(before->AsInt(r, 1));
        }
    }

    // 8 rounds of 6 parts is 48 attempts, each of quantity 1. `added` counts only the attempts
    // answered with 1, so it equals the units that must be found again.
    constexpr int kRounds = 8;
    std::atomic<int> added{0};
    std::thread adder([&] {
        // Each thread logs in on its own proxy rather than sharing `w_.proxy` across threads.
        ServerProxy p = server_->LoginProxy("DEMO-BAYI3");
        for (int round = 0; round < kRounds; ++round) {
            for (std::int32_t part : parts) {
                if (p->SepetEkle2(*w_.dealer, w_.account, part, "", "", 1, 20, 0, 0, 0, 0, 0, 0, 0) == 1) {
                    ++added;
                }
            }
        }
    });
    // Written only by the orderer thread and read after join, which orders the write before the
    // read.
    int ordered = 0;
    std::thread orderer([&] {
        ServerProxy p = server_->LoginProxy("DEMO-TEMSILCI2");
        for (int round = 0; round < kRounds; ++round) {
            // The basket is read anew each round, because the adder keeps changing it; an empty
            // basket is saved without a tick.
            auto basket = p->SepetVer2(w_.account);
            size_t sirano = static_cast<size_t>(basket->ColumnIndex("SIRANO"));
            // Tick only the first line.
            if (basket->RowCount() > 0) {
                p->SepetSecimGuncelle(static_cast<std::int32_t>(basket->AsInt(0, sirano)), 1);
            }
            // Counts only the saves that report success; a save with nothing ticked may fail
            // without failing the test.
            if (p->SiparisKaydet(*rep, w_.account, 1, 1, "eşzamanlı", 0, company)) {
                ++ordered;
            }
        }
    });
    adder.join();
    orderer.join();

    // Every quantity added is in the basket or in exactly one order line.
    double inBasket = 0;
    auto basket = w_.proxy->SepetVer2(w_.account);
    std::set<std::int32_t> basketStocks;
    // Each part may appear at most once: a repeated add must raise the line's quantity rather than
    // add a second line.
    for (size_t r = 0; r < basket->RowCount(); ++r) {
        inBasket += basket->AsDouble(r, static_cast<size_t>(basket->ColumnIndex("MIKTAR")));
        EXPECT_TRUE(basketStocks
                        .insert(static_cast<std::int32_t>(
                            basket->AsInt(r, static_cast<size_t>(basket->ColumnIndex("STOKNO")))))
                        .second)
            << "a part twice in the basket";
    }
    auto orders = w_.proxy->OncekiSiparisler(w_.account);
    // Exactly one new order per successful save, no more and no fewer.
    EXPECT_EQ(orders->RowCount(), ordersBefore.size() + static_cast<size_t>(ordered));
    double inOrders = 0;
    for (size_t r = 0; r < orders->RowCount(); ++r) {
        // New orders are found by number, not by position.
        if (ordersBefore.count(orders->AsInt(r, 1)) != 0) {
            continue;
        }
        auto lines = w_.proxy->SiparisAyrintisi2(w_.account, static_cast<std::int32_t>(orders->AsInt(r, 1)));
        // Only the first line was ticked each round, so each new order must hold exactly one line.
        EXPECT_EQ(lines->RowCount(), 1u) << "an order holds exactly the one ticked line";
        for (size_t l = 0; l < lines->RowCount(); ++l) {
            inOrders += lines->AsDouble(l, static_cast<size_t>(lines->ColumnIndex("MIKTAR")));
        }
    }
    // Nothing is lost or doubled: the units left in the basket plus those ordered equal the units
    // added. For example, 48 added with 8 ordered leaves 40 in the basket.
    EXPECT_DOUBLE_EQ(inBasket + inOrders, added.load());
}

// Runs both tests once per backend, each named by BackendName.
INSTANTIATE_TEST_SUITE_P(Databases, Catalogue, BothBackends(), BackendName);

} // namespace
