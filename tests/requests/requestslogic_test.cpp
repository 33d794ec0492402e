// The plain rules of the request and mail windows, and the two windows without a server.

#include "client/config.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "requests/requestslogic.h"
#include "requests/tkullanicikayit.h"
#include "requests/tmailform.h"
#include "tests/client/support/fakes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// One memo text and the exact string VirgulluMetin must send for it; name labels a failing case.
struct CommaCase {
    const char* name;
    QString memo;
    QString sent;
};

// A line is quoted when it holds a space, comma, double quote or control character, and any quote
// inside is doubled. A closing line break adds no field, and \r\n splits like \n. An empty line is
// quoted only when it is the sole line, so "\n" sends "" but "a\n\nb" sends a,,b. No text sends
// nothing, and non-ASCII letters need no quotes.
TEST(VirgulluMetinTest, LinesOfTheMemoJoinedByCommasQuotedWhereNeeded) {
    const CommaCase cases[] = {
        {"bare and quoted", QStringLiteral("Merhaba\niyi günler"), QStringLiteral("Merhaba,\"iyi günler\"")},
        {"single empty line", QStringLiteral("\n"), QStringLiteral("\"\"")},
        {"no line", QString(), QString()},
        {"closing line break", QStringLiteral("Merhaba\n"), QStringLiteral("Merhaba")},
        {"Windows line breaks", QStringLiteral("a\r\nb"), QStringLiteral("a,b")},
        {"comma", QStringLiteral("1,5 adet"), QStringLiteral("\"1,5 adet\"")},
        {"double quote doubled", QStringLiteral("\"acil\""), QStringLiteral("\"\"\"acil\"\"\"")},
        {"control character", QStringLiteral("a\tb"), QStringLiteral("\"a\tb\"")},
        {"empty line between", QStringLiteral("a\n\nb"), QStringLiteral("a,,b")},
        {"Turkish letters stay bare", QStringLiteral("Şükrü\nÇağlar"), QStringLiteral("Şükrü,Çağlar")},
    };
    for (const CommaCase& c : cases) {
        EXPECT_EQ(VirgulluMetin(MemoSatirlari(c.memo)), c.sent) << c.name;
    }
}

TEST(ZorunluAlanTest, FirstBlankFieldInOrderWithItsWarning) {
    // The nine fields follow the order of kZorunluAlanlar. IlkBosAlan returns -1 when all are
    // filled and otherwise the index of the first blank one.
    std::array<QString, 9> filled;
    filled.fill(QStringLiteral("x"));
    EXPECT_EQ(IlkBosAlan(filled), -1);

    std::array<QString, 9> phoneBlank = filled;
    // Spaces alone count as blank, so index 4 (telefon) is reported with its warning text.
    phoneBlank[4] = QStringLiteral("   ");
    const int blank = IlkBosAlan(phoneBlank);
    ASSERT_EQ(blank, 4);
    EXPECT_STREQ(kZorunluAlanlar[4].ad, "telefon");
    EXPECT_EQ(QString::fromUtf8(kZorunluAlanlar[4].uyari), QStringLiteral("Telefon  boş olamaz !"));

    std::array<QString, 9> twoBlank = phoneBlank;
    twoBlank[8].clear();
    // With both 4 and 8 blank, the lower index comes back.
    EXPECT_EQ(IlkBosAlan(twoBlank), 4) << "the first in order wins";

    const char* names[] = {"firmaadi", "adres1",       "ilce",  "sehir", "telefon",
                           "yetkili",  "kullaniciadi", "sifre", "mail"};
    for (size_t i = 0; i < kZorunluAlanlar.size(); ++i) {
        EXPECT_STREQ(kZorunluAlanlar[i].ad, names[i]);
    }
}

TEST(MailKontrolTest, SubjectFirstThenMessage) {
    // The subject is checked first, so a blank subject gives Baslik even when the message is empty
    // too. A message of only spaces and a line break counts as empty.
    EXPECT_EQ(MailKontrol(QStringLiteral("  "), QString()), MailEksigi::Baslik);
    EXPECT_EQ(MailKontrol(QStringLiteral("Konu"), QStringLiteral(" \n ")), MailEksigi::Konu);
    EXPECT_EQ(MailKontrol(QStringLiteral("Konu"), QStringLiteral("x")), MailEksigi::Yok);
}

// The windows against a port where nothing listens.
class RequestWindowTest : public ::testing::Test {
protected:
    // Port 1 on the local host has no listener, so every server call fails. bilgi supplies the
    // user and company names the windows show.
    void SetUp() override {
        EnsureApplication();
        ClientConfig config;
        config.computerId = "PC-42";
        SetCurrentConfig(config);
        connection.HostName = "127.0.0.1";
        connection.Port = "1";
        bilgi.SetADI("BAYI3");
        bilgi.SetCariAdi("ÖRNEK OTO LTD.");
    }
    void TearDown() override {
        // Pending jobs finish before the config is reset, so none of them outlives the test.
        DrainJobs();
        SetCurrentConfig(ClientConfig{});
        qunsetenv("ZUBRA_COMPUTER_ID");
    }
    ScriptedMessagePoint messages;
    FakeClock clock;
    DSConnection connection;
    TSonucBilgisi bilgi;
};

TEST_F(RequestWindowTest, OpenedWithoutTheServerShowsTheIdentityAndTheRecordsNames) {
    // With every call failing, Ac still returns a window filled from bilgi and the configured id.
    // Address and phone stay empty.
    std::unique_ptr<Tkullanicikayit> window = Tkullanicikayit::Ac(nullptr, bilgi, connection);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Şifre Değiştirme İsteği"));
    EXPECT_EQ(window->lblid->text(), QStringLiteral("Bilgisayar ID: PC-42"));
    EXPECT_EQ(window->kullaniciadi->text(), QStringLiteral("BAYI3"));
    EXPECT_EQ(window->firmaadi->text(), QStringLiteral("ÖRNEK OTO LTD."));
    EXPECT_TRUE(window->adres1->text().isEmpty());
    EXPECT_TRUE(window->telefon->text().isEmpty());
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 12u) << "eleven failed attempts and the standard message";
    EXPECT_EQ(shown.back().request.text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
}

TEST_F(RequestWindowTest, BlankPhoneStopsTheRequestAndPutsTheCursorThere) {
    // Every other field is filled, so the phone is the only blank one.
    std::unique_ptr<Tkullanicikayit> window = Tkullanicikayit::Ac(nullptr, bilgi, connection);
    window->show();
    for (QLineEdit* edit :
         {window->adres1, window->ilce, window->sehir, window->yetkili, window->sifre, window->mail}) {
        edit->setText(QStringLiteral("x"));
    }
    window->telefon->setText(QStringLiteral("   "));
    const size_t before = messages.Count();
    // The click stops at the check with one mtUyari box. Focus moves to the phone and its spaces
    // are selected, so typing replaces them.
    window->Button2->click();
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), before + 1) << "nothing is sent";
    EXPECT_EQ(shown.back().request.text, QStringLiteral("Telefon  boş olamaz !"));
    EXPECT_EQ(shown.back().request.kind, mtUyari);
    EXPECT_EQ(window->focusWidget(), window->telefon);
    EXPECT_EQ(window->telefon->selectedText(), QStringLiteral("   "));
}

// The wanted user name is typed as the login types it (upper case by the Turkish rule); the
// wanted password is hidden and keeps its case, as the login takes it.
TEST_F(RequestWindowTest, WantedUserAndPasswordAreTypedAsTheLoginTypesThem) {
    // Built directly, without Ac, so no server calls or messages happen.
    Tkullanicikayit window;
    const struct {
        QLineEdit* edit;
        const char* typed;
        const char* kept;
        bool hidden;
    } cases[] = {{window.kullaniciadi, "şifi", "ŞİFİ", false},
                 {window.sifre, "Yeni5678", "Yeni5678", true},
                 {window.sifretekrar, "şifi", "şifi", true}};
    for (const auto& c : cases) {
        for (QChar ch : QString::fromUtf8(c.typed)) {
            // Key_unknown carries only text, so the edit's own input handling sets the case.
            // kullaniciadi turns ş into Ş and i into İ, while both password edits keep what was
            // typed.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(c.edit, &press);
        }
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(c.edit->echoMode() == QLineEdit::Password, c.hidden) << c.typed;
    }
}

// The request goes only when the password was typed the same twice.
TEST_F(RequestWindowTest, PasswordsThatDifferAreRefused) {
    Tkullanicikayit window;
    window.show();
    // Fields are filled by object name; both password edits are set below.
    for (const char* name :
         {"firmaadi", "adres1", "ilce", "sehir", "telefon", "yetkili", "kullaniciadi", "mail"}) {
        window.findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QStringLiteral("x"));
    }
    window.sifre->setText(QStringLiteral("Yeni5678"));
    // The repeat differs only in case and the comparison is case-sensitive. The check therefore
    // fails with one box and focus on the repeat, and equal text then passes.
    window.sifretekrar->setText(QStringLiteral("YENİ5678"));
    EXPECT_FALSE(window.AlanlariKontrolEt());
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages().back().request.text, QStringLiteral("Şifreler aynı değil !"));
    EXPECT_EQ(window.focusWidget(), window.sifretekrar);
    window.sifretekrar->setText(QStringLiteral("Yeni5678"));
    EXPECT_TRUE(window.AlanlariKontrolEt());
}

TEST_F(RequestWindowTest, BlankSubjectStopsTheMailEvenWithAnEmptyMessage) {
    // Ac shows no message here. The blank subject ends the press before any send, so only its
    // warning appears and Button2 stays enabled.
    std::unique_ptr<Tmailform> window = Tmailform::Ac(nullptr, bilgi, connection);
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mail Gönder"));
    window->baslik->setText(QStringLiteral("  "));
    window->Button2->click();
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages().front().request.text, QStringLiteral("Lütfen Başlık Giriniz !"));
    EXPECT_EQ(window->focusWidget(), window->baslik);
    EXPECT_TRUE(window->Button2->isEnabled());
}

TEST_F(RequestWindowTest, MailWithoutTheServerFailsAndCanBeSentAgain) {
    std::unique_ptr<Tmailform> window = Tmailform::Ac(nullptr, bilgi, connection);
    window->show();
    window->baslik->setText(QStringLiteral("Sipariş"));
    window->konu->setPlainText(QStringLiteral("Merhaba"));
    bool ended = false;
    // Gonderildi fires when the send ends, even on failure; WaitUntil watches for it.
    QObject::connect(window.get(), &Tmailform::Gonderildi, window.get(), [&] { ended = true; });
    window->Button2->click();
    // Button2 stays disabled for the whole send, and both Kapat and close are ignored until it
    // ends.
    EXPECT_FALSE(window->Button2->isEnabled());
    // While the send runs the window cannot be closed.
    window->Button1->click();
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    const auto shown = messages.Messages();
    // Thirteen messages: eleven failed attempts, the connection message at index 11 and the mail
    // error at 12 as an mtHata box.
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown[11].request.text, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"));
    EXPECT_EQ(shown[12].request.text, QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"));
    EXPECT_EQ(shown[12].request.kind, mtHata);
    EXPECT_TRUE(window->Button2->isEnabled());
    // A mail that did not go stays in the window, and the same press sends it again.
    EXPECT_EQ(window->baslik->text(), QStringLiteral("Sipariş"));
    EXPECT_EQ(window->konu->toPlainText(), QStringLiteral("Merhaba"));
    ended = false;
    window->Button2->click();
    EXPECT_FALSE(window->Button2->isEnabled()) << "the second send did not start";
    ASSERT_TRUE(WaitUntil([&] { return ended; }));
    const auto again = messages.Messages();
    // The second send repeats the same thirteen messages, making 26.
    ASSERT_EQ(again.size(), 26u) << "a second round of attempts and its own message";
    EXPECT_EQ(again.back().request.text, QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"));
    EXPECT_TRUE(window->Button2->isEnabled());
    // Once the send has ended, Kapat closes the window.
    window->Button1->click();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
