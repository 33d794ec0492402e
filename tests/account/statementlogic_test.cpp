// The plain rules of the statement and the card payment page, and the running balance and the
// receipt over the real server's demo data (SQLite, and PostgreSQL when a test cluster is set).

#include "account/statementlogic.h"
#include "common/numbers.h"
#include "remote/datapacket.h"
#include "tests/server/demobackend.h"
#include "tests/server/serverprocess.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// A stream that hands out at most `limit` bytes per read, as a slow source would.
class ShortReads : public QIODevice {
public:
    // Unbuffered makes each read() on the device reach readData with the caller's size, so asked
    // records the block sizes requested rather than QIODevice's own buffer fills.
    ShortReads(QByteArray bytes, qint64 limit) : bytes_(std::move(bytes)), limit_(limit) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Marked sequential, as a network stream would be; read progress is kept in position_.
    bool isSequential() const override { return true; }
    // The maxSize of every readData call, in order, kept public so tests can assert on it.
    std::vector<qint64> asked;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        asked.push_back(maxSize);
        // Hands out the smallest of what was asked, the per-read limit and what remains, so a read
        // at the end returns 0.
        const qint64 n = std::min({maxSize, limit_, static_cast<qint64>(bytes_.size()) - position_});
        std::memcpy(data, bytes_.constData() + position_, static_cast<size_t>(n));
        position_ += n;
        return n;
    }
    // Writing is refused with -1, QIODevice's error result.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 limit_;
    qint64 position_ = 0;
};

// A repeating but non-constant byte pattern, so a copy that is truncated, padded or shifted
// compares unequal to the source.
QByteArray Bytes(int count) {
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>(i * 31 + 7);
    }
    return bytes;
}

} // namespace

// Checks the running balance row by row against exact expected doubles and markers.
TEST(RunningBalanceTest, EachRowAddsDebitLessCreditWithItsMarker) {
    struct Case {
        const char* name;
        std::vector<EkstreTutari> rows;
        std::vector<double> balances;
        std::vector<const char*> markers;
    };
    // Markers follow the sign with no tolerance and no rounding: B above zero, A below, a space
    // only at exactly zero. In doubles 0.1+0.2-0.3 is a tiny positive, so it is B. The expected
    // balances are written as the same left-to-right sums, so exact EXPECT_EQ holds. A row with
    // both sides adds their difference, 40-100 = -60, then 100-40 brings it back to 0.
    const Case cases[] = {
        {"owes, settled, in favour", {{100, 0}, {0, 100}, {0, 30}}, {100, 0, -30}, {"B", " ", "A"}},
        {"empty statement", {}, {}, {}},
        {"a row with neither debit nor credit keeps the balance",
         {{250.5, 0}, {0, 0}, {0, 250.5}},
         {250.5, 250.5, 0},
         {"B", "B", " "}},
        {"debit and credit on one row", {{40, 100}, {100, 40}}, {-60, 0}, {"A", " "}},
        {"not brought to two decimals", {{10.005, 0}, {0, 0.001}}, {10.005, 10.005 - 0.001}, {"B", "B"}},
        {"a hair above zero is owed",
         {{0.1, 0}, {0.2, 0}, {0, 0.3}},
         {0.1, 0.1 + 0.2, 0.1 + 0.2 - 0.3},
         {"B", "B", "B"}},
        {"negative amounts", {{-50, 0}, {0, -80}}, {-50, 30}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        const std::vector<EkstreBakiyesi> result = YuruyenBakiye(c.rows);
        ASSERT_EQ(result.size(), c.balances.size()) << c.name;
        for (size_t i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i].bakiye, c.balances[i]) << c.name << " row " << i;
            EXPECT_EQ(result[i].d, QString::fromLatin1(c.markers[i])) << c.name << " row " << i;
        }
    }
    // Zero yields a one-character space rather than an empty text.
    EXPECT_EQ(BakiyeIsareti(0.0), QStringLiteral(" "));
    EXPECT_EQ(BakiyeIsareti(-0.0), QStringLiteral(" ")) << "minus zero is zero";
}

TEST(RunningBalanceTest, WrittenIntoTheStatementPacket) {
    // D is a one-character string, the width of the B, A and space markers.
    DataPacket packet({{"BORC", FieldType::Float},
                       {"ALACAK", FieldType::Float},
                       {"BAKIYE", FieldType::Float},
                       {"D", FieldType::String, 1}});
    const double rows[][2] = {{100, 0}, {0, 100}, {0, 30}};
    for (const auto& row : rows) {
        const size_t r = packet.AppendRow();
        packet.SetDouble(r, 0, row[0]);
        packet.SetDouble(r, 1, row[1]);
        // The balance and marker sent in the packet are set to values the running balance can't
        // produce, so a kept value would show.
        packet.SetDouble(r, 2, 12345); // whatever the server sent is overwritten
        packet.SetString(r, 3, "?");
    }
    // An empty debit or credit counts as 0.
    const size_t empty = packet.AppendRow();
    // Only BORC is set on this row, leaving ALACAK and BAKIYE null.
    packet.SetDouble(empty, 0, 5);
    ASSERT_TRUE(YuruyenBakiyeYaz(packet));
    // Each balance carries on from the row above: 100, 100-100 = 0, 0-30 = -30, then -30+5 = -25,
    // still A.
    const double balances[] = {100, 0, -30, -25};
    const char* markers[] = {"B", " ", "A", "A"};
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(packet.AsDouble(r, 2), balances[r]) << r;
        EXPECT_EQ(packet.AsString(r, 3), markers[r]) << r;
    }
    // The same columns without the D marker column.
    DataPacket withoutMarker(
        {{"BORC", FieldType::Float}, {"ALACAK", FieldType::Float}, {"BAKIYE", FieldType::Float}});
    withoutMarker.AppendRow();
    EXPECT_FALSE(YuruyenBakiyeYaz(withoutMarker));
    EXPECT_TRUE(withoutMarker.IsNull(0, 2)) << "nothing is written without every column";
}

TEST(MovementKindTest, ExactKindTextsChooseTheWindow) {
    struct Case {
        const char* turadi;
        HareketEvragi expected;
    };
    const Case cases[] = {
        {"Tahsilat", HareketEvragi::Tahsilat},
        {"Tediye", HareketEvragi::Tahsilat},
        {"Toptan Satış Faturası", HareketEvragi::Fatura},
        {"Satış İade Faturası", HareketEvragi::Fatura},
        {"Fatura", HareketEvragi::Fatura},
        {"Tahsilat Faturası", HareketEvragi::Fatura},
        {"tahsilat", HareketEvragi::Yok},
        {"TAHSİLAT", HareketEvragi::Yok},
        {"Tahsilat Iade", HareketEvragi::Yok},
        {"Tediye İadesi", HareketEvragi::Yok},
        {" Tahsilat", HareketEvragi::Yok},
        {"Tahsilat ", HareketEvragi::Yok},
        {"satış faturası", HareketEvragi::Yok},
        {"FATURA", HareketEvragi::Yok},
        {"Devir", HareketEvragi::Yok},
        {"", HareketEvragi::Yok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HareketEvragiBul(QString::fromUtf8(c.turadi)), c.expected) << '"' << c.turadi << '"';
    }
}

TEST(ReceiptFileTest, NameIsTheNumberWithoutLeadingZeros) {
    // The receipt number appears in plain decimal with no padding.
    EXPECT_EQ(MakbuzDosyaAdi(57), QStringLiteral("sanalposodeme57.pdf"));
    EXPECT_EQ(MakbuzDosyaAdi(1200), QStringLiteral("sanalposodeme1200.pdf"));
    // A trailing slash on the folder is not doubled, and non-ASCII folder names are kept as they
    // are.
    EXPECT_EQ(MakbuzYolu(QStringLiteral("/home/ayşe/Belgeler"), 7),
              QStringLiteral("/home/ayşe/Belgeler/sanalposodeme7.pdf"));
    EXPECT_EQ(MakbuzYolu(QStringLiteral("/home/ayşe/Belgeler/"), 7),
              QStringLiteral("/home/ayşe/Belgeler/sanalposodeme7.pdf"));
}

TEST(ReceiptFileTest, WrittenOnlyWhenTheReportedSizeArrivedWhole) {
    struct Case {
        const char* name;
        std::int64_t reported;
        QByteArray stream;
        bool throws;
        bool written;
    };
    // A file is expected only when the reported size is positive and the stream holds exactly that
    // many bytes. A size of 0 or below, a short or long stream, and a throwing callback all give
    // false and no file. 2048 is an exact multiple of the 1024-byte block and 300 is less than one
    // block.
    const Case cases[] = {
        {"whole receipt", 2500, Bytes(2500), false, true},
        {"a whole number of blocks", 2048, Bytes(2048), false, true},
        {"smaller than one block", 300, Bytes(300), false, true},
        {"size 0 with bytes", 0, Bytes(300), false, false},
        {"size 0 and nothing", 0, QByteArray(), false, false},
        {"fewer bytes than reported", 2500, Bytes(2400), false, false},
        {"more bytes than reported", 2400, Bytes(2500), false, false},
        {"negative size", -1, QByteArray(), false, false},
        {"the call failed", 2500, Bytes(2500), true, false},
    };
    // One folder serves every case and the same path is reused, so it is removed first; otherwise
    // a file left by an earlier case could satisfy this one.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        const QString path = MakbuzYolu(folder.path(), 57);
        QFile::remove(path);
        // The callback receives the size by reference, sets it, then throws or returns the stream,
        // as a server call reports the size beside the data. The test then expects false rather
        // than an escaping exception.
        const bool result = MakbuzYaz(path, [&c](std::int64_t& boy) {
            boy = c.reported;
            if (c.throws) {
                throw std::runtime_error("connection reset");
            }
            return c.stream;
        });
        EXPECT_EQ(result, c.written) << c.name;
        EXPECT_EQ(QFile::exists(path), c.written) << c.name;
        if (c.written) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.stream) << c.name;
        }
        // Nothing half-written is left beside it either.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.written ? 1 : 0) << c.name;
    }
}

TEST(ReceiptFileTest, MissingDocumentsFolderIsMade) {
    QTemporaryDir folder;
    // Belgeler does not exist inside the new temporary folder, so writing has to create it.
    const QString path = MakbuzYolu(folder.path() + QStringLiteral("/Belgeler"), 3);
    // Four reported bytes and a four-byte stream, so the size check passes.
    EXPECT_TRUE(MakbuzYaz(path, [](std::int64_t& boy) {
        boy = 4;
        return QByteArray("%PDF");
    }));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(ReceiptFileTest, CopiedInBlocksUntilAShortRead) {
    // A stream that answers every read in full is copied whole, block by block.
    ShortReads full(Bytes(3000), 1 << 20);
    EXPECT_EQ(MakbuzBloklariniOku(full), Bytes(3000));
    // Three requests of 1024: the third returns the remaining 3000-2048 = 952 bytes, less than a
    // block, so no fourth read is made.
    EXPECT_EQ(full.asked, (std::vector<qint64>{1024, 1024, 1024}));
    // A read that returns less than a block ends the copy, even when more would follow: the
    // copy is then shorter than the reported size and the file is not written.
    ShortReads slow(Bytes(3000), 700);
    // The first read returns 700 of the 1024 asked, which ends the copy at 700 bytes.
    EXPECT_EQ(MakbuzBloklariniOku(slow), Bytes(700));
    // An empty stream gives nothing.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    EXPECT_TRUE(MakbuzBloklariniOku(empty).isEmpty());
    // A stream positioned at its end is read from its start.
    QByteArray bytes = Bytes(1500);
    QBuffer seeked(&bytes);
    seeked.open(QIODevice::ReadOnly);
    seeked.seek(1500);
    EXPECT_EQ(MakbuzBloklariniOku(seeked), bytes);
}

TEST(PaymentAddressTest, QueryBuiltInOrderWithEncodedValues) {
    struct Case {
        std::int32_t carino;
        const char* name;
        const char* balance;
        const char* query;
    };
    // Parameters come in a fixed order, with the branch always MERKEZ. The firm name is
    // percent-encoded as UTF-8, with spaces as %20 and &, #, % and double quotes escaped so they
    // cannot split or end the query, while + = ( ) and dots stay literal. The balance is passed as
    // already formatted text with only its space encoded, and an empty name leaves firmasi= empty.
    const Case cases[] = {
        {57, "ÖZ OTO", "9,50", "?carino=57&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50"},
        {1, "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.", "35.637,77",
         "?carino=1&sube=MERKEZ&firmasi=%C3%96ZT%C3%9CRK%20OTO%20YEDEK%20PAR%C3%87A%20LTD.%20%C5%9ET%C4%B0.&"
         "bakiye="
         "35.637,77"},
        {2, "A&B OTO", "-1.250,00", "?carino=2&sube=MERKEZ&firmasi=A%26B%20OTO&bakiye=-1.250,00"},
        {3, "OTO #5", "0,00", "?carino=3&sube=MERKEZ&firmasi=OTO%20%235&bakiye=0,00"},
        {4, "%20 İNDİRİM", "1,00",
         "?carino=4&sube=MERKEZ&firmasi=%2520%20%C4%B0ND%C4%B0R%C4%B0M&bakiye=1,00"},
        {5, "\"YILDIZ\" OTO", "1,00", "?carino=5&sube=MERKEZ&firmasi=%22YILDIZ%22%20OTO&bakiye=1,00"},
        {6, "A+B=C (OTO)", "1,00", "?carino=6&sube=MERKEZ&firmasi=A+B=C%20(OTO)&bakiye=1,00"},
        {7, "", " 9,50", "?carino=7&sube=MERKEZ&firmasi=&bakiye=%209,50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OdemeSorgusu(c.carino, QString::fromUtf8(c.name), QString::fromUtf8(c.balance)),
                  QString::fromUtf8(c.query))
            << c.name;
    }
    const QString query = QStringLiteral("?carino=57&sube=MERKEZ&firmasi=%C3%96Z%20OTO&bakiye=9,50");
    // With or without a trailing slash on the host, exactly one slash joins it to the page name
    // before the query.
    for (const char* host : {"https://odeme.zubragroup.com.tr/", "https://odeme.zubragroup.com.tr"}) {
        EXPECT_EQ(OdemeSayfasiAdresi(QString::fromLatin1(host), 57, QStringLiteral("ÖZ OTO"),
                                     QStringLiteral("9,50")),
                  QStringLiteral("https://odeme.zubragroup.com.tr/dodivakart.html") + query);
    }
}

// ---- Against the real server ----

namespace {

// Each instance runs against the backend given as the test parameter, with a fresh server and
// database for every test.
class DemoStatement : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // StartDemoServer fills pg_ and server_, and a false result skips the test instead of
        // failing it.
        if (!StartDemoServer(GetParam(), pg_, server_)) {
            GTEST_SKIP() << "ZUBRA_TEST_PG_ADMIN is not set";
        }
        // The first dealer, and the two sales representatives who serve every account between
        // them (MURAT KAYA the odd ones, SELİN AKTAŞ the even ones).
        proxy_ = server_->LoginProxy("DEMO-BAYI3");
        odd_ = server_->LoginProxy("DEMO-TEMSILCI1");
        even_ = server_->LoginProxy("DEMO-TEMSILCI2");
    }
    // A caller who may see the account.
    TServerMethods1Client& For(std::int32_t carino) { return carino % 2 == 1 ? *odd_ : *even_; }

    // Declared before the proxies, so the proxies are destroyed first and the server process and
    // database are released after them when the fixture ends.
    std::unique_ptr<PgDatabase> pg_;
    std::unique_ptr<ServerProcess> server_;
    ServerProxy proxy_;
    ServerProxy odd_;
    ServerProxy even_;
};

// The text pdftotext reads from the file.
QString PdfText(const QString& path) {
    // Runs the tool keeping the layout and writing UTF-8 to standard output, and waits at most 30
    // seconds. If it cannot run or prints nothing, the text is empty, which the receipt test
    // treats as unreadable.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                             QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

// The running balance is recomputed from each account's statement and must agree row by row with
// the sum rule, and at the end with the balance the server reports.
TEST_P(DemoStatement, RunningBalanceOfEveryAccountEndsAtTheServersBalance) {
    // Makes comma and dot the process default, the same pair FormatAmount is given below.
    SetDefaultSeparators({U',', U'.'});
    int accounts = 0;
    // Accounts 1 to 24 are read, each through the representative that For picks by parity.
    for (std::int32_t carino = 1; carino <= 24; ++carino) {
        std::shared_ptr<DataPacket> packet = For(carino).CariEkstreVer(carino);
        // Asserted non-empty so balances.back() below always has a row.
        ASSERT_GT(packet->RowCount(), 0u) << "account " << carino << " has no statement";
        const auto borc = static_cast<size_t>(packet->ColumnIndex("BORC"));
        const auto alacak = static_cast<size_t>(packet->ColumnIndex("ALACAK"));
        ASSERT_GE(packet->ColumnIndex("BAKIYE"), 0);
        ASSERT_GE(packet->ColumnIndex("D"), 0);
        std::vector<EkstreTutari> rows;
        for (size_t r = 0; r < packet->RowCount(); ++r) {
            // Only debit and credit are taken; the server's own BAKIYE and D are ignored, so the
            // balance is rebuilt from scratch.
            rows.push_back({packet->AsDouble(r, borc), packet->AsDouble(r, alacak)});
        }
        const std::vector<EkstreBakiyesi> balances = YuruyenBakiye(rows);
        double previous = 0;
        for (size_t r = 0; r < balances.size(); ++r) {
            // Each row is rechecked as the previous balance plus debit less credit, within
            // EXPECT_DOUBLE_EQ's tolerance, together with the sign rule for its marker.
            EXPECT_DOUBLE_EQ(balances[r].bakiye, previous + rows[r].borc - rows[r].alacak);
            EXPECT_EQ(balances[r].d, balances[r].bakiye > 0   ? QStringLiteral("B")
                                     : balances[r].bakiye < 0 ? QStringLiteral("A")
                                                              : QStringLiteral(" "));
            previous = balances[r].bakiye;
        }
        // The last running balance is the account's balance as the payment page gets it.
        EXPECT_EQ(FormatAmount(IkiHaneYuvarla(balances.back().bakiye), {U',', U'.'}),
                  For(carino).CariDurumVer(carino))
            << "account " << carino;
        ++accounts;
    }
    EXPECT_EQ(accounts, 24);
}

TEST_P(DemoStatement, CardPaymentReceiptIsWrittenAndReadsBack) {
    // The first demo account paid by card; its statement leads to the collection and the receipt.
    std::shared_ptr<DataPacket> statement = proxy_->CariEkstreVer(1);
    const auto kind = static_cast<size_t>(statement->ColumnIndex("TURADI"));
    const auto id = static_cast<size_t>(statement->ColumnIndex("IDNO"));
    std::int32_t sirano = 0;
    std::int32_t collection = 0;
    // Walks the statement and stops at the first collection row whose card-payment sequence number
    // is positive, keeping its IDNO. Rows of other kinds are passed over, and a collection whose
    // sequence is 0 or below lets the walk go on.
    for (size_t r = 0; r < statement->RowCount() && sirano <= 0; ++r) {
        if (HareketEvragiBul(QString::fromStdString(statement->AsString(r, kind))) ==
            HareketEvragi::Tahsilat) {
            collection = static_cast<std::int32_t>(statement->AsInt(r, id));
            sirano = proxy_->SanalposSiranoVer(collection);
        }
    }
    ASSERT_GT(sirano, 0) << "no card payment in the first account's statement";
    // The collection itself gives the amount the receipt must print, from the Tutar column of its
    // single row.
    std::shared_ptr<DataPacket> rows = proxy_->Tahsilat(collection);
    ASSERT_EQ(rows->RowCount(), 1u);
    const double amount = rows->AsDouble(0, static_cast<size_t>(rows->ColumnIndex("Tutar")));

    QTemporaryDir folder;
    // The file is named after the card sequence number, not the collection's IDNO.
    const QString path = MakbuzYolu(folder.path(), sirano);
    // The server call fills boy with the reported size and returns the bytes; MakbuzYaz compares
    // the two before writing.
    ASSERT_TRUE(MakbuzYaz(path, [&](std::int64_t& boy) {
        return QByteArray::fromStdString(proxy_->SAnalPosPdfVer(sirano, boy));
    }));
    const QString text = PdfText(path);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext could not read the receipt";
    EXPECT_TRUE(text.contains(QStringLiteral("Sanal POS Ödeme Makbuzu")));
    EXPECT_TRUE(text.contains(QStringLiteral("Makbuz No: ") + QString::number(sirano)));
    // The amount is printed with comma and dot and followed by TL.
    EXPECT_TRUE(
        text.contains(QString::fromStdString(FormatAmount(amount, {U',', U'.'})) + QStringLiteral(" TL")));
    // The masked card number: the first six and the last four digits only.
    const QRegularExpression masked(QStringLiteral("5400 61\\*\\* \\*\\*\\*\\* \\d{4}"));
    EXPECT_TRUE(masked.match(text).hasMatch()) << text.toStdString();
    // The payment's date as the receipt prints it.
    const QRegularExpression date(QStringLiteral("İşlem Tarihi:\\s+\\d{2}\\.\\d{2}\\.\\d{4}"));
    EXPECT_TRUE(date.match(text).hasMatch()) << text.toStdString();

    // A collection paid otherwise has no receipt: number 0 and an empty stream.
    std::int64_t boy = -1;
    // boy starts at -1, so the next check shows that the call set it to 0.
    EXPECT_TRUE(proxy_->SAnalPosPdfVer(0, boy).empty());
    EXPECT_EQ(boy, 0);
    const QString none = MakbuzYolu(folder.path(), 0);
    // The same empty reply through MakbuzYaz gives false, since a reported size of 0 never leads
    // to a file.
    EXPECT_FALSE(MakbuzYaz(none, [&](std::int64_t& size) {
        return QByteArray::fromStdString(proxy_->SAnalPosPdfVer(0, size));
    }));
    EXPECT_FALSE(QFile::exists(none));
}

// Every DemoStatement test runs once per backend in BothBackends, and BackendName gives the suffix
// of each test's name.
INSTANTIATE_TEST_SUITE_P(Backends, DemoStatement, BothBackends(), BackendName);
