// The catalogue pages against an in-process server that records every call: line entry and
// its amounts, pictures, the stock search and list, and the new and campaign pages.

#include "catalogue/kampanyalistoklar.h"
#include "catalogue/resimal.h"
#include "catalogue/resimkutusu.h"
#include "catalogue/satirgirisi.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/tasyncresim.h"
#include "catalogue/tstokayarinti.h"
#include "catalogue/tutaralani.h"
#include "catalogue/yenistoklar.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/gridmodel.h"
#include "common/numbers.h"
#include "orders/sepetsayfasi.h"
#include "tests/catalogue/support/fakeorderserver.h"
#include "tests/catalogue/support/modal.h"
#include "tests/catalogue/support/testpencere.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/pencerekontrolleri.h"
#include "window/siparismodulu.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds a 16 by 12 image filled with one colour and encodes it in the named Qt image format. The
// picture tests use it as a body whose real format can differ from the content type that announces
// it.
QByteArray Encoded(const char* format, QColor colour = Qt::red) {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Types the text into the widget as key presses, Turkish letters included (QTest's key
// helpers take ASCII only).
void Type(QWidget* widget, const QString& text) {
    // Only ASCII letters get a key code, as Qt::Key_A plus the letter's offset: 's' becomes 'S',
    // 18 past 'A', so Key_S. Other characters, 'ş' and digits included, get Key_unknown and reach
    // the widget through the event's text alone.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress,
                        c.isLetter() && c.unicode() < 128 ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                                          : Qt::Key_unknown,
                        Qt::NoModifier, QString(c));
        // The release reuses the press's key code, so each press and release pair always carries
        // the same key.
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        // sendEvent delivers straight to the widget and does not go through the focus, so typing
        // works in windows that are never active.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The base fixture for every catalogue test. The shown amounts are written with comma decimals,
// such as "205,20". messages records each message the code would have shown, and the tests count
// and read these.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // Comma decimal and dot grouping are set again before each test, so a test that switches
        // to the English pair does not leak it into the next one.
        SetDefaultSeparators({U',', U'.'});
        // The line dialog fetches its picture from the web address; a closed loopback port
        // answers at once, where a host name would leave a name lookup running in Qt's
        // threads when the test program exits (which Qt does not always survive).
        ClientConfig config = CurrentConfig();
        // The config is read, changed and written back, so every other setting keeps its current
        // value.
        config.webAddress = "http://127.0.0.1:9/";
        SetCurrentConfig(config);
    }
    ScriptedMessagePoint messages;
    FakeClock clock;
};

// ---- Line entry dialog ----

struct AmountCase {
    // One row of the amounts table: unit price, quantity, tax rate in percent, two discounts
    // applied one after the other, and the three texts the dialog must show.
    double price;
    int quantity;
    double rate;
    double d1, d2;
    const char* discount;
    const char* taxIncluded;
    const char* total;
};

class LineEntryAmounts : public CatalogueTest, public ::testing::WithParamInterface<AmountCase> {};

// The dialog is filled before the quantity is set, so the expected texts are those shown after the
// quantity change is recalculated.
TEST_P(LineEntryAmounts, ComputedAsTheUserSeesThem) {
    const AmountCase& c = GetParam();
    Tstokayarinti dialog;
    SatirVerisi veri;
    veri.kdvoran = c.rate;
    veri.birimfiyat = c.price;
    veri.ind1 = c.d1;
    veri.ind2 = c.d2;
    dialog.Doldur(veri);
    dialog.adet->setValue(c.quantity);
    EXPECT_EQ(dialog.indtutar->text(), QString::fromUtf8(c.discount));
    EXPECT_EQ(dialog.kdvdahiltutar->text(), QString::fromUtf8(c.taxIncluded));
    EXPECT_EQ(dialog.geneltutar->text(), QString::fromUtf8(c.total));
}

// First row: 100 less 10 % then 5 % is 85.50 a unit. The discount is 14.50 a unit, times 2 gives
// 29,00. With 20 % tax a unit is 102,60, and 2 units total 205,20. Second row: 10.01 with 18 % is
// 11.8118, shown as 11,81. The total 35,44 is 3 times 11.8118, rounded, not 3 times 11,81 (35,43).
// Third row: a zero quantity zeroes all three texts, even with a discount rate set.
INSTANTIATE_TEST_SUITE_P(Examples, LineEntryAmounts,
                         ::testing::Values(AmountCase{100, 2, 20, 10, 5, "29,00", "102,60", "205,20"},
                                           AmountCase{10.01, 3, 18, 0, 0, "0,00", "11,81", "35,44"},
                                           AmountCase{50, 0, 20, 10, 0, "0,00", "0,00", "0,00"}));

// The row is filled with a price of 120 at 20 % tax. F4 takes the tax out, 120 / 1.2 = 100, and
// the total with the tax put back is again 120,00.
TEST_F(CatalogueTest, F4DividesThePriceByOnePointTwoEvenWhenReadOnly) {
    Tstokayarinti dialog;
    SatirVerisi veri;
    veri.kdvoran = 20;
    veri.birimfiyat = 120;
    dialog.Doldur(veri);
    ASSERT_TRUE(dialog.birimfiyat->isReadOnly());
    QTest::keyClick(dialog.birimfiyat, Qt::Key_F4);
    EXPECT_DOUBLE_EQ(dialog.birimfiyat->Value(), 100);
    EXPECT_EQ(dialog.geneltutar->text(), QStringLiteral("120,00"));
}

// The caption and discount amount are hidden at 0.5 % plus 0.5 % and at exactly 1 %, and shown at
// 10 %. The first row expects 100 × 0.995 × 0.995 × 1.2 = 118.803, handed to IkiHaneYuvarla.
TEST_F(CatalogueTest, DiscountCaptionShownOnlyAboveOnePercent) {
    for (auto [d1, d2, shown] :
         {std::tuple{0.5, 0.5, false}, std::tuple{1.0, 0.0, false}, std::tuple{10.0, 0.0, true}}) {
        Tstokayarinti dialog;
        SatirVerisi veri;
        veri.kdvoran = 20;
        veri.birimfiyat = 100;
        veri.ind1 = d1;
        veri.ind2 = d2;
        dialog.Doldur(veri);
        // A widget reports visible only inside a shown window, so without show() both captions
        // would read hidden in every case.
        dialog.show();
        EXPECT_EQ(dialog.indirimoran->isVisible(), shown) << d1 << "+" << d2;
        EXPECT_EQ(dialog.indtutar->isVisible(), shown);
        // The discount is applied even when its caption is hidden.
        EXPECT_DOUBLE_EQ(dialog.kdvdahiltutar->Value(),
                         IkiHaneYuvarla(100 * (1 - d1 / 100) * (1 - d2 / 100) * 1.2));
        // Hidden before the next pass builds a new dialog.
        dialog.hide();
    }
}

// A zero in the quantity still lets Enter accept the dialog, while Miktar reads it inside
// 1..10000. The second dialog is never shown: its quantity is set far above the range and read
// back as 10000.
TEST_F(CatalogueTest, EnterInTheQuantityConfirmsWithinTheRange) {
    Tstokayarinti dialog;
    dialog.show();
    dialog.adet->setFocus();
    dialog.adet->setValue(0);
    QTest::keyClick(dialog.adet, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Miktar(), 1); // not 0: the quantity is kept within 1..10000
    Tstokayarinti big;
    big.adet->setValue(20000);
    EXPECT_EQ(big.Miktar(), 10000);
}

// Each row gives the text put into the quantity's editor, the key pressed, and the value that must
// result. A step from outside the range lands on the nearest end: 0 up gives 1, 20000 down gives
// 10000. A page step from 2 down stops at 1.
TEST_F(CatalogueTest, QuantityButtonsStayWithinOneToTenThousand) {
    const struct {
        const char* typed;
        Qt::Key key;
        int shown;
    } cases[] = {
        {"1", Qt::Key_Down, 1},     {"10000", Qt::Key_Up, 10000}, {"5", Qt::Key_Up, 6},
        {"5", Qt::Key_Down, 4},     {"0", Qt::Key_Up, 1},         {"20000", Qt::Key_Down, 10000},
        {"2", Qt::Key_PageDown, 1}, // a page step stops at the end too
    };
    for (const auto& c : cases) {
        Tstokayarinti dialog;
        dialog.show();
        dialog.adet->setFocus();
        // The text is written straight into the spin box's own line edit, which does not validate
        // setText, so values outside 1..10000 can be put in and the key press then has to read
        // them.
        dialog.adet->findChild<QLineEdit*>()->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(dialog.adet, c.key);
        EXPECT_EQ(dialog.adet->value(), c.shown) << c.typed << " key " << c.key;
        dialog.hide();
    }
}

// Enter in the price field neither accepts nor closes the dialog, unlike Enter in the quantity.
TEST_F(CatalogueTest, EnterInThePriceDoesNothing) {
    Tstokayarinti dialog;
    dialog.show();
    QTest::keyClick(dialog.birimfiyat, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
}

// The field loses the focus (the test's windows are never the active one).
void LeaveField(QWidget* field) {
    // A synthetic focus-out is sent directly to the field, so its leave-the-field handling runs
    // without a real change of focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

// Prices and rates are typed with '.' or ',' whatever the separators of the system: "12,5" and
// "12.5" are both twelve and a half, and a text that cannot be read for sure is refused.
TEST_F(CatalogueTest, PriceTypedWithEitherSeparatorReadsAsMeant) {
    // Each pair gives the decimal mark first and the grouping mark second. Under the English pair
    // the comma is the grouping mark, yet "12,5" must still read as twelve and a half.
    const NumberSeparators turkish{U',', U'.'}, english{U'.', U','};
    for (const NumberSeparators& separators : {turkish, english}) {
        SetDefaultSeparators(separators);
        for (const char* typed : {"12,5", "12.5"}) {
            Tstokayarinti dialog;
            SatirVerisi veri;
            veri.kdvoran = 20;
            dialog.Doldur(veri);
            // The price is read-only after Doldur, as the F4 test asserts. This makes it editable
            // so it can be typed into.
            dialog.FiyatDuzenlenebilir(true, true);
            dialog.show();
            dialog.birimfiyat->setFocus();
            // With the old text selected, the typed characters replace it instead of being added
            // to it.
            dialog.birimfiyat->selectAll();
            QTest::keyClicks(dialog.birimfiyat, QString::fromLatin1(typed));
            EXPECT_TRUE(dialog.birimfiyat->Gecerli()) << typed;
            EXPECT_DOUBLE_EQ(dialog.birimfiyat->Value(), 12.5) << typed;
            EXPECT_DOUBLE_EQ(dialog.geneltutar->Value(), 15) << typed; // 12.5 with 20 % tax
            LeaveField(dialog.birimfiyat);                             // formatted again on leaving the field
            // The expected text comes from FormatAmount under the separators set in this pass, so
            // one expectation covers both pairs.
            EXPECT_EQ(dialog.birimfiyat->text().toStdString(), FormatAmount(12.5)) << typed;
        }
    }
}

// A representative who changes the discount sees the caption of the rates the amounts use, not
// the row's: "İndirim: %10" becomes "İndirim: %12,5" when 12,50 is typed.
TEST_F(CatalogueTest, DiscountCaptionFollowsTheTypedRates) {
    // Each row names the source the captions are chosen for, the rate field typed into (by object
    // name), the text typed, and the caption expected after it. The YeniStoklar source lays the
    // caption out differently from the stock list.
    const struct {
        GirisKaynagi kaynak;
        const char* field; // which of the four rates is typed into
        const char* typed;
        const char* caption;
    } cases[] = {
        {GirisKaynagi::StokListesi, "edindirim1", "12,50", "İndirim: %12,5"},
        {GirisKaynagi::StokListesi, "edindirim2", "5", "İndirim: %10+5"},
        {GirisKaynagi::YeniStoklar, "edindirim1", "15", "İndirim:  % 15"},
    };
    for (const auto& c : cases) {
        Tstokayarinti dialog;
        SatirVerisi veri;
        veri.kdvoran = 20;
        veri.birimfiyat = 100;
        veri.ind1 = 10;
        // Captions are picked for the row's source with "10" as the row's discount text. The first
        // caption before typing is therefore "İndirim: %10", as in the comment above.
        veri.basliklar = SatirBasliklariniSec(c.kaynak, 0, QStringLiteral("10"));
        dialog.Doldur(veri);
        dialog.FiyatDuzenlenebilir(true, true);
        dialog.show();
        // The field is found by object name. If a rate field is renamed, the ASSERT stops the test
        // instead of it passing on a null widget.
        auto* field = dialog.findChild<TutarAlani*>(QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr) << c.field;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog.indirimoran->text(), QString::fromUtf8(c.caption)) << c.typed;
    }
}

// The three texts cannot be read for sure: two dots, a trailing comma, and both marks in the wrong
// order. For each one the field is marked through its "gecersiz" property, no total is shown, the
// text is kept on leaving, and a click on ParcaliTus1 shows exactly one message and does not
// accept.
TEST_F(CatalogueTest, UnreadablePriceIsMarkedAndNothingIsSent) {
    Tstokayarinti dialog;
    SatirVerisi veri;
    veri.kdvoran = 20;
    veri.birimfiyat = 100;
    dialog.Doldur(veri);
    dialog.FiyatDuzenlenebilir(true, true);
    dialog.show();
    for (const char* typed : {"1.2.3", "12,", "1,2.5"}) {
        dialog.birimfiyat->setFocus();
        dialog.birimfiyat->selectAll();
        QTest::keyClicks(dialog.birimfiyat, QString::fromLatin1(typed));
        EXPECT_FALSE(dialog.birimfiyat->Gecerli()) << typed;
        EXPECT_TRUE(dialog.birimfiyat->property("gecersiz").toBool()) << typed;
        EXPECT_TRUE(dialog.geneltutar->text().isEmpty()) << "no total from a guessed price: " << typed;
        LeaveField(dialog.birimfiyat);
        EXPECT_EQ(dialog.birimfiyat->text(), QString::fromLatin1(typed)) << "kept as typed to be mended";
        // The message count is taken just before the click, so each pass checks only the message
        // its own click produced.
        const size_t before = messages.Count();
        dialog.ParcaliTus1->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << typed;
        ASSERT_EQ(messages.Count(), before + 1) << typed;
        EXPECT_EQ(messages.Messages().back().request.text, QStringLiteral("'") + QString::fromLatin1(typed) +
                                                               QStringLiteral("' geçerli bir sayı değil"));
    }
    // The last text uses both marks in their roles under the Turkish separators from SetUp: the
    // dot groups thousands and the comma is the decimal, giving 1234.5. The field loses its mark
    // and the same click now accepts.
    dialog.birimfiyat->selectAll();
    QTest::keyClicks(dialog.birimfiyat, QStringLiteral("1.234,5"));
    EXPECT_FALSE(dialog.birimfiyat->property("gecersiz").toBool());
    EXPECT_DOUBLE_EQ(dialog.birimfiyat->Value(), 1234.5);
    dialog.ParcaliTus1->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// ---- Pictures ----

TEST_F(CatalogueTest, ResimYukleChoosesTheDecoderByContentType) {
    // Decoding depends on the content type, not the bytes. "image/jpg" counts as JPEG and
    // "image/PNG" is matched whatever its case. A type with a parameter after ';' is refused even
    // when the body is a real JPEG, and a PNG type with a JPEG body fails to decode.
    const struct {
        const char* type;
        const char* format;
        bool decoded;
    } cases[] = {
        {"image/jpeg", "JPEG", true},
        {"image/jpg", "JPEG", true},
        {"image/PNG", "PNG", true},
        {"image/bmp", "BMP", true},
        {"image/jpeg; charset=binary", "JPEG", false},
        {"text/html", "PNG", false},
        {"image/png", "JPEG", false}, // a body that does not decode as PNG
    };
    for (const auto& c : cases) {
        TAsyncResim control;
        // ResimYukle's result and HasPicture must agree in every row: a refused type or a failed
        // decode leaves no picture.
        EXPECT_EQ(control.ResimYukle(QString::fromLatin1(c.type), Encoded(c.format)), c.decoded) << c.type;
        EXPECT_EQ(control.HasPicture(), c.decoded) << c.type;
    }
}

// A server that answers every request with one fixed response, or never when it is empty.
class OneAnswerServer : public QTcpServer {
public:
    // Listens on loopback port 0, so the system picks a free port and Url reads it back through
    // serverPort. An empty answer means the server accepts and reads but never replies or closes,
    // which keeps a client's download in progress.
    explicit OneAnswerServer(QByteArray answer) : answer_(std::move(answer)) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so all of them
            // are taken. Each one taken adds to the count the tests read.
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                // The socket is the slot's context object, so the slot is removed with the socket.
                // QTcpServer makes each socket it hands out a child of the server.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request is read and thrown away: every request gets the same answer
                    // whatever path it asks for.
                    socket->readAll();
                    if (!answer_.isEmpty()) {
                        socket->write(answer_);
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    // The path and id only shape the address. The server answers any request on its port the same
    // way.
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/resimgoster.ashx?id=7").arg(serverPort());
    }
    int connections = 0;

private:
    QByteArray answer_;
};

// Content-Length is taken from the body's size, so an empty body announces 0 and the client sees a
// complete, empty reply. "Connection: close" matches the server closing the socket after writing.
QByteArray HttpAnswer(const QByteArray& type, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The same address is set twice. The second call must not start another transfer, so the control
// counts one request and the server sees one connection.
TEST_F(CatalogueTest, WebPictureDownloadedOnceAndDecoded) {
    OneAnswerServer server(HttpAnswer("image/png", Encoded("PNG")));
    TAsyncResim control;
    bool done = false;
    bool decoded = false;
    QObject::connect(&control, &TAsyncResim::Yuklendi, &control, [&](bool ok) {
        done = true;
        decoded = ok;
    });
    control.SetUrl(server.Url());
    control.SetUrl(server.Url());
    EXPECT_EQ(control.RequestCount(), 1);
    // WaitUntil must return true, meaning Yuklendi came before the wait gave up, before the decode
    // result is checked.
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_TRUE(decoded);
    EXPECT_TRUE(control.HasPicture());
    EXPECT_EQ(server.connections, 1);
}

// The control already holds a 4 by 4 picture. The download ends with an empty body, Yuklendi is
// still emitted, and the earlier picture must be left as it was.
TEST_F(CatalogueTest, EmptyWebPictureLeavesThePicture) {
    OneAnswerServer server(HttpAnswer("image/png", QByteArray()));
    TAsyncResim control;
    control.SetPicture(QImage(4, 4, QImage::Format_RGB32));
    bool done = false;
    // The slot takes none of the signal's arguments, which Qt allows. Only the fact that loading
    // finished matters here.
    QObject::connect(&control, &TAsyncResim::Yuklendi, &control, [&] { done = true; });
    control.SetUrl(server.Url());
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    EXPECT_EQ(control.Picture().size(), QSize(4, 4));
}

// The silent server never answers, so once its connection count reaches 1 the transfer is really
// in flight. The control is then destroyed in the middle of it.
TEST_F(CatalogueTest, DestroyingTheControlDuringADownloadIsSafe) {
    OneAnswerServer silent{QByteArray()};
    auto control = std::make_unique<TAsyncResim>();
    control->SetUrl(silent.Url());
    ASSERT_TRUE(WaitUntil([&] { return silent.connections == 1; }));
    EXPECT_TRUE(control->Downloading());
    control.reset();
    // Events of the aborted transfer are delivered to nobody.
    WaitUntil([] { return false; }, std::chrono::milliseconds(50));
}

// size is the length the fake server announces, set apart from the bytes it sends, so a stream
// shorter than announced can be staged.
struct PictureCase {
    const char* name;
    QByteArray bytes;
    std::int64_t size;
    bool picture;
    const char* message; // start of the message shown, or nullptr
};

// Four cases go through one window and one fake server. A JPEG of the announced size gives a
// picture. No picture and a short stream (4096 bytes announced as 5000) give none and no message.
// A PNG of the right size gives no picture and one plain message starting with kResimOkunamadi.
// After every case the window's connection must be closed.
TEST_F(CatalogueTest, ServerPictureOnlyWhenTheSizeMatchesAndItIsJpeg) {
    FakeOrderServer server;
    TestPencere pencere(server.Port());
    QByteArray jpeg = Encoded("JPEG");
    QByteArray long4096(4096, 'x');
    const PictureCase cases[] = {
        {"jpeg", jpeg, jpeg.size(), true, nullptr},
        {"no picture", QByteArray(), 0, false, nullptr},
        {"short stream", long4096, 5000, false, nullptr},
        {"png", Encoded("PNG"), Encoded("PNG").size(), false, kResimOkunamadi},
    };
    for (const PictureCase& c : cases) {
        {
            // The fake's answer is changed only while holding its mutex, as the other tests do
            // whenever they change what the fake server holds.
            std::lock_guard lock(server.Mutex());
            server.picture = c.bytes.toStdString();
            server.pictureSize = c.size;
        }
        // Messages are counted per case, so a case that expects none fails if it adds one.
        const size_t before = messages.Count();
        ResimKutusu target;
        ResimAl(pencere.bagc, 42, target);
        EXPECT_EQ(target.HasPicture(), c.picture) << c.name;
        if (c.message == nullptr) {
            EXPECT_EQ(messages.Count(), before) << c.name;
        } else {
            ASSERT_EQ(messages.Count(), before + 1) << c.name;
            EXPECT_EQ(messages.Messages().back().request.style, MessageStyle::Plain);
            EXPECT_TRUE(messages.Messages().back().request.text.startsWith(QString::fromUtf8(c.message)));
        }
        EXPECT_FALSE(pencere.bagc.Connected()) << c.name;
    }
    // Every case asks for id 42; only the first call's input is checked.
    EXPECT_EQ(AsInt(server.Calls("ResimVer5").front().inputs[0]), 42);
}

// ---- Stock list ----

class StockPageTest : public CatalogueTest {
protected:
    // Stock 11 has a price of 100 with discounts 10 and 5. Stock 12 is marked k and y with a
    // campaign price of 12.5. The stocks are set before the window is built. The module takes the
    // window and is declared last, so it is destroyed before the window and the window before the
    // server.
    void SetUp() override {
        CatalogueTest::SetUp();
        FakeStock a;
        a.stokno = 11;
        a.barkod = "SGU-100";
        a.adi = "FILTRE SGU";
        a.fiyat = 100;
        a.ind1 = 10;
        a.ind2 = 5;
        a.indirimyazi = "10+5";
        FakeStock b;
        b.stokno = 12;
        b.barkod = "ABC-200";
        b.adi = "BALATA";
        b.k = 1;
        b.kampfiyat = 12.5;
        b.y = 1;
        server.stocks = {a, b};
        pencere = std::make_unique<TestPencere>(server.Port());
        modul = std::make_unique<SiparisModulu>(*pencere);
        pencere->show();
    }
    StokListesiSayfasi& Sayfa() { return modul->StokListesi(); }
    // The text goes in as key presses, so the search edit's own handling of typed letters applies.
    // The result is WaitUntil's, so callers can assert that the search ended.
    bool Search(const QString& typed) {
        pencere->araedit->clear();
        Type(pencere->araedit, typed);
        QTest::keyClick(pencere->araedit, Qt::Key_Return);
        return WaitUntil([&] { return !Sayfa().Araniyor(); });
    }

    FakeOrderServer server;
    std::unique_ptr<TestPencere> pencere;
    std::unique_ptr<SiparisModulu> modul;
};

TEST_F(StockPageTest, TestWindowGivesTheControlsUnderTheMainWindowsNames) {
    KontrolleriDenetle(*pencere);
}

// Turkish letters typed into the search are shown and sent as plain capitals. The second input is
// the login object, whose CARINO 3 is the customer number the later calls also carry. The page
// caption puts the row count before the name.
TEST_F(StockPageTest, TurkishLettersTypedAreShownAndSentPlain) {
    ASSERT_TRUE(Search(QStringLiteral("şğü")));
    EXPECT_EQ(pencere->araedit->text(), QStringLiteral("SGU"));
    const auto calls = server.Calls("StokAraGetir");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(AsText(calls[0].inputs[0]), "SGU");
    // If the second input is not a TSonucBilgisi, the cast yields null and the ASSERT stops the
    // test before CARINO is read.
    auto login = std::dynamic_pointer_cast<TSonucBilgisi>(std::get<ObjectPtr>(calls[0].inputs[1]));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->CARINO(), 3);
    EXPECT_EQ(pencere->SayfaBasligi("sstoklistesi"), QStringLiteral("1=Stok Listesi"));
    EXPECT_EQ(Sayfa().cxGrid1->ShownRecordCount(), 1);
    EXPECT_TRUE(pencere->araedit->isEnabled());
}

// The blanks around "AB" do not count toward the three letters: both texts warn with mtUyari, and
// no search reaches the server.
TEST_F(StockPageTest, FewerThanThreeLettersWarnAndSendNothing) {
    for (const char* text : {"AB", "  AB  "}) {
        pencere->araedit->setText(QString::fromLatin1(text));
        QTest::keyClick(pencere->araedit, Qt::Key_Return);
        ASSERT_FALSE(messages.Messages().empty());
        EXPECT_EQ(messages.Messages().back().request.text, QStringLiteral("Lütfen en az 3 harf giriniz !"));
        EXPECT_EQ(messages.Messages().back().request.kind, mtUyari);
    }
    EXPECT_TRUE(server.Calls("StokAraGetir").empty());
}

// The search starts from the basket page, after its load has finished, through SpeedButton2. It
// must switch to the stock list page and send the text with its leading blank, while the blank is
// not counted for the three-letter rule above.
TEST_F(StockPageTest, LeadingBlankIsSentWithTheText) {
    pencere->SayfaGoster("ssepet");
    WaitUntil([&] { return !modul->Sepet().Yukleniyor(); });
    pencere->araedit->setText(QStringLiteral(" ABC"));
    pencere->SpeedButton2->click();
    ASSERT_TRUE(WaitUntil([&] { return !Sayfa().Araniyor(); }));
    EXPECT_EQ(pencere->sPageControl1->currentWidget(), pencere->Sayfa("sstoklistesi"));
    EXPECT_EQ(AsText(server.Calls("StokAraGetir").at(0).inputs[0]), " ABC");
}

TEST_F(StockPageTest, NoRowsGiveCaptionZero) {
    ASSERT_TRUE(Search(QStringLiteral("XYZ")));
    EXPECT_EQ(pencere->SayfaBasligi("sstoklistesi"), QStringLiteral("0=Stok Listesi"));
    EXPECT_EQ(Sayfa().cxGrid1->ShownRecordCount(), 0);
    EXPECT_EQ(messages.Count(), 0u);
}

// A first search fills the list. The next answer lacks the ind1 field, which must empty the list,
// show the connection error once, drop the count from the caption, and enable the search edit
// again.
TEST_F(StockPageTest, PacketWithoutInd1IsAFailedSearch) {
    ASSERT_TRUE(Search(QStringLiteral("SGU")));
    server.searchWithoutInd1 = true;
    ASSERT_TRUE(Search(QStringLiteral("ABC")));
    EXPECT_EQ(Sayfa().stok->RecordCount(), 0);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].request.text, QString::fromUtf8(kBaglantiHatasiMetni));
    EXPECT_EQ(pencere->SayfaBasligi("sstoklistesi"), QStringLiteral("Stok Listesi"));
    EXPECT_TRUE(pencere->araedit->isEnabled());
}

// While a search runs, the edit is disabled and both a second search and SpeedButton1 are ignored.
// Only one call goes out, and the text is not cleared as SpeedButton1 otherwise clears it.
TEST_F(StockPageTest, AraDuringASearchDoesNothing) {
    pencere->araedit->setText(QStringLiteral("SGU"));
    pencere->SpeedButton2->click();
    ASSERT_FALSE(pencere->araedit->isEnabled());
    pencere->SpeedButton2->click();
    pencere->SpeedButton1->click();
    ASSERT_TRUE(WaitUntil([&] { return !Sayfa().Araniyor(); }));
    EXPECT_EQ(server.Calls("StokAraGetir").size(), 1u);
    EXPECT_EQ(pencere->araedit->text(), QStringLiteral("SGU"));
}

// SpeedButton1 empties the data set, drops the count from the caption and clears the search text.
TEST_F(StockPageTest, TemizleEmptiesTheList) {
    ASSERT_TRUE(Search(QStringLiteral("SGU")));
    pencere->SpeedButton1->click();
    EXPECT_EQ(Sayfa().stok->RecordCount(), 0);
    EXPECT_EQ(pencere->SayfaBasligi("sstoklistesi"), QStringLiteral("Stok Listesi"));
    EXPECT_TRUE(pencere->araedit->text().isEmpty());
}

// The edge lies between 1152 and 1153 pixels. From 1153 the KDVDAHIL column shows, "Fiyat Bilgisi"
// is hidden and rows are 60 high. At 1152 or less it is the other way round, with rows 100 high
// and the price column 150 wide. The 1000 case checks that a narrowing after the wide case goes
// back.
TEST_F(StockPageTest, WidthLayoutByWindowWidth) {
    DataGrid& grid = *Sayfa().cxGrid1;
    const int kdvDahil = grid.ColumnByField(QStringLiteral("KDVDAHIL"));
    const int fiyatBilgisi = grid.ColumnByCaption(QStringLiteral("Fiyat Bilgisi"));
    for (auto [width, wide] : {std::pair{1152, false}, std::pair{1153, true}, std::pair{1000, false}}) {
        pencere->resize(width, 700);
        // Events are processed so the resize has taken effect before StokSutunlariniAyarla reads
        // the width. It is then called directly instead of waiting on a resize handler.
        QCoreApplication::processEvents();
        Sayfa().StokSutunlariniAyarla();
        EXPECT_EQ(grid.ColumnVisible(kdvDahil), wide) << width;
        EXPECT_EQ(grid.ColumnVisible(fiyatBilgisi), !wide) << width;
        EXPECT_EQ(grid.RowHeight(), wide ? 60 : 100) << width;
        if (!wide) {
            EXPECT_EQ(grid.ColumnWidth(fiyatBilgisi), 150);
        }
    }
}

// The stock without a campaign gets three line breaks in its price text. The campaign stock gets
// four, the extra line being its campaign price written with the comma decimal.
TEST_F(StockPageTest, PriceInformationWithThreeAndFourLines) {
    ASSERT_TRUE(Search(QStringLiteral("HEPSI")));
    DataGrid& grid = *Sayfa().cxGrid1;
    const int column = grid.ColumnByCaption(QStringLiteral("Fiyat Bilgisi"));
    ASSERT_EQ(Sayfa().stok->RecordCount(), 2);
    const QString three = grid.CellText(0, column);
    const QString four = grid.CellText(1, column);
    EXPECT_EQ(three.count(QStringLiteral("\r\n")), 3);
    EXPECT_EQ(four.count(QStringLiteral("\r\n")), 4);
    EXPECT_TRUE(four.contains(QStringLiteral("\r\nKampanyalı Fiyat: 12,50\r\n")));

    // Painted right-aligned on the row's background, 10 pixels in from the right.
    QImage canvas(200, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        DrawnCellState state;
        state.record = 1;
        state.selected = true;
        state.background = grid.Look().selection;
        // The grid's custom-draw handler is called directly onto a 200 by 100 canvas, with a
        // hand-built state for record 1 drawn as selected.
        Sayfa().cxGrid1DBTableView1FiyatBilgisiCustomDrawCell(painter, canvas.rect(), state);
    }
    // The corner and x = 195 (inside the last 10 pixels) must keep the selection colour. Some row
    // at x = 185, just left of that margin, must differ from it, which shows the text is
    // right-aligned up to the margin.
    EXPECT_EQ(canvas.pixelColor(0, 0), grid.Look().selection);
    EXPECT_EQ(canvas.pixelColor(195, 50), grid.Look().selection);
    bool inked = false;
    for (int y = 0; y < 100 && !inked; ++y) {
        inked = canvas.pixelColor(185, y) != grid.Look().selection;
    }
    EXPECT_TRUE(inked);
}

// Customer type 1 shows and offers the KALAN and order columns. Type 4 is applied to a second
// window and module on the same server, which never had type 1, and must hide K and KAMPFIYAT and
// leave them out of the column chooser.
TEST_F(StockPageTest, CustomerTypeRulesOfTheStockGrid) {
    DataGrid& grid = *Sayfa().cxGrid1;
    modul->MusteriTipiKurallari(1);
    for (const char* field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"}) {
        const int c = grid.ColumnByField(QString::fromLatin1(field));
        EXPECT_TRUE(grid.ColumnVisible(c)) << field;
        EXPECT_TRUE(grid.ColumnOffered(c)) << field;
    }
    TestPencere other(server.Port());
    SiparisModulu tip4(other);
    tip4.MusteriTipiKurallari(4);
    DataGrid& g4 = *tip4.StokListesi().cxGrid1;
    for (const char* field : {"K", "KAMPFIYAT"}) {
        const int c = g4.ColumnByField(QString::fromLatin1(field));
        EXPECT_FALSE(g4.ColumnVisible(c)) << field;
        EXPECT_FALSE(g4.ChooserCaptions().contains(g4.ColumnCaption(c))) << field;
    }
}

// Double-clicks the row of the grid's record with a real mouse event.
void DoubleClick(DataGrid& grid, int record, int column) {
    // The record's index is mapped to its on-screen rectangle, and the double click goes to the
    // view's viewport, where an item view takes its mouse events.
    const QModelIndex index = grid.Model()->IndexOfRecord(record, column);
    const QRect rect = grid.View()->visualRect(index);
    QTest::mouseDClick(grid.View()->viewport(), Qt::LeftButton, {}, rect.center());
}

// The handler gets the dialog the double click opens. What it captures is checked after
// DoubleClick returns, so it has run by then. The total 205,20 is the first table row again: price
// 100, 10 + 5 % off, 20 % tax, 2 units.
TEST_F(StockPageTest, DoubleClickAddsALineWithTheRowsValues) {
    ASSERT_TRUE(Search(QStringLiteral("SGU")));
    QString label2, indirim;
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        label2 = d->Label2->text();
        indirim = d->indirimoran->text();
        EXPECT_EQ(d->stokno, 11);
        EXPECT_EQ(d->barkod->text(), QStringLiteral("SGU-100"));
        d->adet->setValue(2);
        EXPECT_EQ(d->geneltutar->text(), QStringLiteral("205,20"));
        d->ParcaliTus1->click();
    });
    DoubleClick(*Sayfa().cxGrid1, 0, Sayfa().cxGrid1->ColumnByField(QStringLiteral("BARKOD")));
    EXPECT_EQ(label2, QStringLiteral("Fiyat:"));
    EXPECT_EQ(indirim, QStringLiteral("İndirim: %10+5"));
    // Inputs are checked by position. The customer number 3 is the login's CARINO, and the rates
    // and price are the stock's own, not values typed in the dialog.
    const auto adds = server.Calls("SepetEkle2");
    ASSERT_EQ(adds.size(), 1u);
    const auto& in = adds[0].inputs;
    EXPECT_EQ(AsInt(in[1]), 3);  // carino
    EXPECT_EQ(AsInt(in[2]), 11); // stokno
    EXPECT_EQ(AsText(in[3]), "SGU-100");
    EXPECT_EQ(AsText(in[4]), "FILTRE SGU");
    EXPECT_DOUBLE_EQ(AsDouble(in[5]), 2);   // miktar
    EXPECT_DOUBLE_EQ(AsDouble(in[6]), 20);  // kdv
    EXPECT_DOUBLE_EQ(AsDouble(in[7]), 100); // fiyat
    EXPECT_DOUBLE_EQ(AsDouble(in[8]), 10);  // ind1
    EXPECT_EQ(AsInt(in[9]), 7);             // verenid
    EXPECT_EQ(AsInt(in[10]), 0);            // k
    EXPECT_DOUBLE_EQ(AsDouble(in[11]), 5);  // ind2
    // The basket was loaded before the dialog (never loaded yet) and reloaded after the add.
    EXPECT_EQ(server.Calls("SepetVer2").size(), 2u);
    EXPECT_EQ(modul->Sepet().sepet->RecordCount(), 1);
}

// The stock's rate becomes 7.6 with no discounts, so one unit with tax is 100 × 1.076 = 107,60.
TEST_F(StockPageTest, AmountsUseTheProductsOwnRateWithItsFraction) {
    {
        std::lock_guard lock(server.Mutex());
        server.stocks[0].kdv = 7.6;
        server.stocks[0].ind1 = 0;
        server.stocks[0].ind2 = 0;
    }
    ASSERT_TRUE(Search(QStringLiteral("SGU")));
    QString kdvDahil;
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        kdvDahil = d->kdvdahiltutar->text();
        d->ParcaliTus1->click();
    });
    // The grid's double-click handler is called directly instead of through a mouse event.
    Sayfa().cxGrid1DBTableView1DblClick();
    EXPECT_EQ(kdvDahil, QStringLiteral("107,60")); // 100 with 7.6 %, not with 8 %
    const auto adds = server.Calls("SepetEkle2");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_DOUBLE_EQ(AsDouble(adds[0].inputs[6]), 8); // the server takes the rate as a whole number

    // A basket line's change computes with the line's own rate too.
    {
        std::lock_guard lock(server.Mutex());
        server.basket.clear();
        // The stock is put into the basket as a line, and SepetAl reloads it, so the next double
        // click opens that line for change. ParcaliTus2 then closes the dialog without sending.
        server.AddLine(server.stocks[0], 1, 0);
    }
    modul->SepetAl();
    kdvDahil.clear();
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        kdvDahil = d->kdvdahiltutar->text();
        d->ParcaliTus2->click();
    });
    Sayfa().cxGrid1DBTableView1DblClick();
    EXPECT_EQ(kdvDahil, QStringLiteral("107,60"));
}

// The stock is in the basket with quantity 4 and rates 10 and 5. Customer type 1 shows price and
// rates. S2Click must open the line with its stored quantity, stokno 0 and GridPanel2 visible. The
// confirm goes out as SepetGuncelle2, never SepetEkle2.
TEST_F(StockPageTest, ProductAlreadyInTheBasketOpensItsLineForChange) {
    {
        std::lock_guard lock(server.Mutex());
        FakeStock s = server.stocks[0];
        s.ind1 = 10;
        s.ind2 = 5;
        server.AddLine(s, 4, 0);
    }
    pencere->sbilgi.SetMusteriTipi(1); // a representative: price and rates shown
    ASSERT_TRUE(Search(QStringLiteral("SGU")));
    int shownQuantity = 0;
    QString label2;
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        shownQuantity = d->adet->value();
        label2 = d->Label2->text();
        EXPECT_EQ(d->stokno, 0);
        EXPECT_TRUE(d->GridPanel2->isVisible());
        // The price may change; the rates may not, since the line keeps its stored ones, so
        // the amounts shown are those the line will have.
        EXPECT_FALSE(d->birimfiyat->isReadOnly());
        // Typing into the first rate is refused and leaves 10. SetValue bypasses the keyboard to
        // put 50 there, and the stored 10 must still be what is sent.
        QTest::keyClicks(d->edindirim1, QStringLiteral("50"));
        EXPECT_DOUBLE_EQ(d->edindirim1->Value(), 10);
        d->edindirim1->SetValue(50); // and were a rate there, the stored one is still sent
        d->adet->setValue(6);
        d->ParcaliTus1->click();
    });
    Sayfa().S2Click();
    EXPECT_EQ(shownQuantity, 4);
    EXPECT_EQ(label2, QStringLiteral("Fiyat:"));
    EXPECT_TRUE(server.Calls("SepetEkle2").empty());
    const auto changes = server.Calls("SepetGuncelle2");
    ASSERT_EQ(changes.size(), 1u);
    const auto& in = changes[0].inputs;
    EXPECT_EQ(AsInt(in[2]), 0);            // stokno
    EXPECT_DOUBLE_EQ(AsDouble(in[5]), 6);  // miktar
    EXPECT_DOUBLE_EQ(AsDouble(in[8]), 10); // the stored rate, not the 50 typed
    // 500 is the line number the fake server gave the line, sent back so the change goes to that
    // line.
    EXPECT_EQ(AsInt(in[10]), 500);         // _sepetsirano
    EXPECT_DOUBLE_EQ(AsDouble(in[11]), 5);
    // Loaded first, reloaded after the change answered 1, and once more after every change.
    EXPECT_EQ(server.Calls("SepetVer2").size(), 3u);
}

// A search asked for while one runs (an announcement's target) is not lost: it runs after it.
TEST_F(StockPageTest, SearchAskedForDuringASearchRunsAfterIt) {
    // Enter starts the SGU search, and Ara is asked for while it runs. Both searches must reach
    // the server in order. The edit, the single row (ABC-200, the stock named BALATA) and the idle
    // state must all come from the second.
    pencere->araedit->setText(QStringLiteral("SGU"));
    QTest::keyClick(pencere->araedit, Qt::Key_Return);
    ASSERT_TRUE(Sayfa().Araniyor());
    Sayfa().Ara(QStringLiteral("BALATA"));
    ASSERT_TRUE(WaitUntil([&] { return server.Calls("StokAraGetir").size() == 2 && !Sayfa().Araniyor(); }));
    const auto searches = server.Calls("StokAraGetir");
    EXPECT_EQ(AsText(searches[0].inputs[0]), "SGU");
    EXPECT_EQ(AsText(searches[1].inputs[0]), "BALATA");
    EXPECT_EQ(pencere->araedit->text(), QStringLiteral("BALATA"));
    ASSERT_EQ(Sayfa().stok->RecordCount(), 1);
    EXPECT_EQ(Sayfa().stok->FieldByName(QStringLiteral("BARKOD")).AsString(), QStringLiteral("ABC-200"));
}

// Whatever is typed into the quantity, the quantity and the total the dialog shows when it
// sends are those of the line sent: the field takes whole numbers 1 to 10000 only, and a 0
// left in it is corrected in sight (with a warning) before anything goes out.
TEST_F(StockPageTest, QuantityShownIsTheQuantitySent) {
    // Each row gives what is typed, what the field shows while typing, the quantity sent, and
    // whether a correction warning comes first. "0" is kept until Enter turns it into 1 with one
    // warning. The minus of "-5" and the fifth digit of "99999" are refused. "abc" is refused
    // entirely, leaving the earlier "1".
    const struct {
        const char* typed;
        const char* shownWhileTyped;
        int sent;
        bool corrected;
    } cases[] = {
        {"0", "0", 1, true},
        {"-5", "5", 5, false},
        {"99999", "9999", 9999, false},
        {"abc", "1", 1, false},
    };
    // Each pass empties the fake's basket, forgets earlier calls and reloads the basket, so every
    // case adds a new line and finds exactly one SepetEkle2.
    for (const auto& c : cases) {
        {
            std::lock_guard lock(server.Mutex());
            server.basket.clear();
        }
        server.ClearCalls();
        modul->SepetAl();
        ASSERT_TRUE(Search(QStringLiteral("SGU")));
        QString whileTyped, shownAtSend, totalAtSend;
        size_t warnings = 0;
        WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
            d->adet->setFocus();
            d->adet->selectAll();
            QTest::keyClicks(d->adet, QString::fromLatin1(c.typed));
            whileTyped = d->adet->text();
            const size_t before = messages.Count();
            QTest::keyClick(d->adet, Qt::Key_Return);
            // If the dialog is still open after the first Enter, the quantity was corrected rather
            // than sent. The second Enter confirms the corrected value, and the warnings counted
            // are those of the first Enter only.
            if (d->isVisible()) {
                // Corrected, not sent: the user sees the new quantity and total, and confirms.
                warnings = messages.Count() - before;
                shownAtSend = d->adet->text();
                totalAtSend = d->geneltutar->text();
                QTest::keyClick(d->adet, Qt::Key_Return);
            } else {
                shownAtSend = d->adet->text();
                totalAtSend = d->geneltutar->text();
            }
        });
        Sayfa().cxGrid1DBTableView1DblClick();
        EXPECT_EQ(whileTyped, QString::fromLatin1(c.shownWhileTyped)) << c.typed;
        EXPECT_EQ(warnings, c.corrected ? 1u : 0u) << c.typed;
        const auto adds = server.Calls("SepetEkle2");
        ASSERT_EQ(adds.size(), 1u) << c.typed;
        EXPECT_DOUBLE_EQ(AsDouble(adds[0].inputs[5]), c.sent) << c.typed;
        EXPECT_EQ(shownAtSend, QString::number(c.sent)) << c.typed;
        // The total shown is the stored line's tax-inclusive amount.
        ClientDataSet& sepet = *modul->Sepet().sepet;
        ASSERT_EQ(sepet.RecordCount(), 1) << c.typed;
        // The total shown when sending must equal the stored line's KDVLITUTAR display text. For
        // the corrected "0" case that is the total for 1 unit.
        EXPECT_EQ(totalAtSend, sepet.FieldByName(QStringLiteral("KDVLITUTAR")).DisplayText()) << c.typed;
    }
}

// A quantity that is no whole number ("12,5", "1.234") stands as typed, shows no amounts and is
// refused with the quick order's "Hatalı Miktar" whatever the locale's separators: it is never
// read as 125, 1234 or 1, and nothing is sent.
TEST_F(StockPageTest, QuantityThatIsNoWholeNumberIsRefused) {
    // The default locale is saved so it can be set back after the loop. Under both a Turkish and
    // the C locale, each of the four texts must stay as typed after leaving the field, show no
    // total, and keep the dialog open on Enter with exactly one "Hatalı Miktar" error.
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::Turkish, QLocale::Turkey), QLocale(QLocale::C)}) {
        QLocale::setDefault(locale);
        for (const char* typed : {"12,5", "1.234", "12.5", "1,000"}) {
            server.ClearCalls();
            ASSERT_TRUE(Search(QStringLiteral("SGU")));
            QString shown, total;
            bool stillOpen = false;
            size_t shownMessages = 0;
            WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
                d->adet->setFocus();
                d->adet->selectAll();
                QTest::keyClicks(d->adet, QString::fromLatin1(typed));
                LeaveField(d->adet);
                shown = d->adet->text();
                total = d->geneltutar->text();
                const size_t count = messages.Count();
                d->adet->setFocus();
                QTest::keyClick(d->adet, Qt::Key_Return);
                shownMessages = messages.Count() - count;
                stillOpen = d->isVisible();
                // reject closes the dialog, so the double-click handler returns and the loop can
                // go on.
                d->reject();
            });
            Sayfa().cxGrid1DBTableView1DblClick();
            const QString name = locale.name() + QStringLiteral(" ") + QString::fromLatin1(typed);
            EXPECT_EQ(shown, QString::fromLatin1(typed)) << name.toStdString();
            EXPECT_TRUE(total.isEmpty()) << name.toStdString();
            EXPECT_TRUE(stillOpen) << name.toStdString();
            ASSERT_EQ(shownMessages, 1u) << name.toStdString();
            EXPECT_EQ(messages.Messages().back().request.text, QStringLiteral("Hatalı Miktar"));
            EXPECT_EQ(messages.Messages().back().request.kind, mtHata);
            EXPECT_TRUE(server.Calls("SepetEkle2").empty()) << name.toStdString();
        }
    }
    QLocale::setDefault(before);
}

// A representative's price typed with either separator reaches the server as meant.
TEST_F(StockPageTest, TypedPriceIsSentAsRead) {
    // A representative may edit the price. Under both separator pairs, "12,5" and "12.5" must
    // reach the server as 12.5 in the price input. Each pass starts from an empty basket so the
    // double click adds a new line.
    pencere->sbilgi.SetMusteriTipi(1);
    const NumberSeparators turkish{U',', U'.'}, english{U'.', U','};
    for (const NumberSeparators& separators : {turkish, english}) {
        SetDefaultSeparators(separators);
        for (const char* typed : {"12,5", "12.5"}) {
            {
                std::lock_guard lock(server.Mutex());
                server.basket.clear();
            }
            server.ClearCalls();
            modul->SepetAl();
            ASSERT_TRUE(Search(QStringLiteral("SGU")));
            WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
                d->birimfiyat->setFocus();
                d->birimfiyat->selectAll();
                QTest::keyClicks(d->birimfiyat, QString::fromLatin1(typed));
                d->ParcaliTus1->click();
            });
            Sayfa().cxGrid1DBTableView1DblClick();
            const auto adds = server.Calls("SepetEkle2");
            ASSERT_EQ(adds.size(), 1u) << typed;
            EXPECT_DOUBLE_EQ(AsDouble(adds[0].inputs[7]), 12.5) << typed;
        }
    }
}

// A line the server refused (here: a representative's rate it does not take) is not taken
// for stored: the user is told, and the basket is not reloaded by that call.
TEST_F(StockPageTest, RefusedLineIsReported) {
    // With basketRefuses set after the search, the add is still sent once, but the user gets
    // kSatirEklenemedi as an error. The only basket load counted is the one before the dialog.
    pencere->sbilgi.SetMusteriTipi(1);
    ASSERT_TRUE(Search(QStringLiteral("SGU")));
    {
        std::lock_guard lock(server.Mutex());
        server.basketRefuses = true;
    }
    WhenModal<Tstokayarinti>([](Tstokayarinti* d) {
        // A rate of 150 is set directly, which the comment above gives as a rate the server does
        // not take.
        d->edindirim1->SetValue(150);
        d->ParcaliTus1->click();
    });
    Sayfa().cxGrid1DBTableView1DblClick();
    const size_t loads = server.Calls("SepetVer2").size();
    ASSERT_EQ(server.Calls("SepetEkle2").size(), 1u);
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back().request.text, QString::fromUtf8(kSatirEklenemedi));
    EXPECT_EQ(messages.Messages().back().request.kind, mtHata);
    EXPECT_EQ(loads, 1u); // the load before the dialog only

    // The change of a line in the basket, refused the same way.
    {
        // basketRefuses is still set from the first half, so changing the quantity of this new
        // line is refused too, and must report kSatirDegistirilemedi.
        std::lock_guard lock(server.Mutex());
        server.AddLine(server.stocks[0], 2, 0);
    }
    modul->SepetAl();
    WhenModal<Tstokayarinti>([](Tstokayarinti* d) {
        d->adet->setValue(3);
        d->ParcaliTus1->click();
    });
    Sayfa().cxGrid1DBTableView1DblClick();
    ASSERT_EQ(server.Calls("SepetGuncelle2").size(), 1u);
    EXPECT_EQ(messages.Messages().back().request.text, QString::fromUtf8(kSatirDegistirilemedi));
}

// ParcaliTus2 closes the dialog without sending, so no SepetEkle2 reaches the server.
TEST_F(StockPageTest, CancelSendsNothing) {
    ASSERT_TRUE(Search(QStringLiteral("SGU")));
    WhenModal<Tstokayarinti>([](Tstokayarinti* d) { d->ParcaliTus2->click(); });
    Sayfa().cxGrid1DBTableView1DblClick();
    EXPECT_TRUE(server.Calls("SepetEkle2").empty());
}

// ---- New and campaign products ----

TEST_F(StockPageTest, NewProductsLoadEachTimeWithTheirCaption) {
    // Every showing of the new products page loads again: once on the first show and once more
    // after switching away and back. The first call's input is the customer number 3, and the grid
    // is enabled after loading.
    pencere->SayfaGoster("syeniler");
    ASSERT_TRUE(WaitUntil([&] { return !modul->YeniStoklar().Yukleniyor(); }));
    EXPECT_EQ(pencere->SayfaBasligi("syeniler"), QStringLiteral("1=Yeni Stoklar"));
    EXPECT_EQ(AsInt(server.Calls("YenilerVer2").at(0).inputs[0]), 3);
    EXPECT_TRUE(modul->YeniStoklar().grid->isEnabled());
    pencere->SayfaGoster("sstoklistesi");
    pencere->SayfaGoster("syeniler");
    ASSERT_TRUE(WaitUntil([&] { return !modul->YeniStoklar().Yukleniyor(); }));
    EXPECT_EQ(server.Calls("YenilerVer2").size(), 2u);
}

// The campaign list asks with the customer type as its second input. Its data set's object name
// must be "kampstok".
TEST_F(StockPageTest, CampaignListAsksWithTheCustomerType) {
    pencere->sbilgi.SetMusteriTipi(2);
    pencere->SayfaGoster("skampanyali");
    ASSERT_TRUE(WaitUntil([&] { return !modul->KampanyaliStoklar().Yukleniyor(); }));
    const auto calls = server.Calls("KampanyaliVer2");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(AsInt(calls[0].inputs[1]), 2);
    EXPECT_EQ(pencere->SayfaBasligi("skampanyali"), QStringLiteral("1=Kampanyalı"));
    EXPECT_EQ(modul->KampanyaliStoklar().veri->objectName(), QStringLiteral("kampstok"));
}

// The campaign stock is already a basket line, so a double click on its row in the campaign grid
// must open the line for change. Confirming sends one SepetGuncelle2 and no SepetEkle2.
TEST_F(StockPageTest, CampaignProductInTheBasketOpensItsLine) {
    {
        std::lock_guard lock(server.Mutex());
        server.AddLine(server.stocks[1], 1, 0);
    }
    pencere->SayfaGoster("skampanyali");
    ASSERT_TRUE(WaitUntil([&] { return !modul->KampanyaliStoklar().Yukleniyor(); }));
    // The row is focused before the handler is called, so the handler has a record to act on.
    modul->KampanyaliStoklar().grid->SetFocusedRecord(0);
    bool opened = false;
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        opened = true;
        d->ParcaliTus1->click();
    });
    modul->KampanyaliStoklar().cxGridDBTableViewkampanyaliDblClick();
    EXPECT_TRUE(opened);
    EXPECT_EQ(server.Calls("SepetGuncelle2").size(), 1u);
    EXPECT_TRUE(server.Calls("SepetEkle2").empty());
}

// For a representative, the campaign entry shows the campaign price caption and an editable price.
// Unlike the basket-line change above, GridPanel2 is hidden. ParcaliTus2 then closes without
// sending.
TEST_F(StockPageTest, CampaignEntryCaptionsAndRights) {
    pencere->sbilgi.SetMusteriTipi(1);
    pencere->SayfaGoster("skampanyali");
    ASSERT_TRUE(WaitUntil([&] { return !modul->KampanyaliStoklar().Yukleniyor(); }));
    modul->KampanyaliStoklar().grid->SetFocusedRecord(0);
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        EXPECT_EQ(d->Label2->text(), QStringLiteral("Kampanyalı Fiyat:"));
        EXPECT_FALSE(d->birimfiyat->isReadOnly());
        EXPECT_FALSE(d->GridPanel2->isVisible());
        d->ParcaliTus2->click();
    });
    modul->KampanyaliStoklar().cxGridDBTableViewkampanyaliDblClick();
}

} // namespace
