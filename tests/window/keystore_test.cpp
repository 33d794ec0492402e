// The remembered password in a real key store (GNOME's Secret Service on a private bus): a
// password an earlier version left in "ayar.ini" moves into the store once and leaves the file;
// a login keeps it there only when "Beni hatırla" is ticked.

#include "client/ayar.h"
#include "client/keystore.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/keystoresession.h"
#include "window/tgirisform.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The store's answer, waited for.
KeyStoreRead ReadNow() {
    std::optional<KeyStoreRead> read;
    RememberedPasswordRead(nullptr, [&read](const KeyStoreRead& r) { read = r; });
    EXPECT_TRUE(WaitUntil([&] { return read.has_value(); }));
    return read.value_or(KeyStoreRead{});
}

KeyStoreStatus WriteNow(const QString& password) {
    std::optional<KeyStoreStatus> status;
    RememberedPasswordWrite(password, nullptr, [&status](KeyStoreStatus s) { status = s; });
    EXPECT_TRUE(WaitUntil([&] { return status.has_value(); }));
    return status.value_or(KeyStoreStatus::Unreachable);
}

KeyStoreStatus ForgetNow() {
    std::optional<KeyStoreStatus> status;
    RememberedPasswordForget(nullptr, [&status](KeyStoreStatus s) { status = s; });
    EXPECT_TRUE(WaitUntil([&] { return status.has_value(); }));
    return status.value_or(KeyStoreStatus::Unreachable);
}

// One store for the whole run, started before the application first talks to a bus and
// ended after the last test.
class KeyStoreEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        store = std::make_unique<KeyStoreSession>();
        EnsureApplication();
    }
    void TearDown() override { store.reset(); }
    static inline std::unique_ptr<KeyStoreSession> store;
};
[[maybe_unused]] ::testing::Environment* const keyStoreEnvironment =
    ::testing::AddGlobalTestEnvironment(new KeyStoreEnvironment);

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const KeyStoreSession& store = *KeyStoreEnvironment::store;
        ASSERT_TRUE(store.Ready()) << store.Error().toStdString();
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        ASSERT_EQ(ForgetNow(), KeyStoreStatus::Ok);
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
    void WriteSettings(const QByteArray& text) {
        QFile file(AyarDosyasiYolu());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    static QByteArray ReadSettings() {
        QFile file(AyarDosyasiYolu());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir folder;
};

TEST_F(KeyStoreTest, PlainPasswordMovesIntoTheStoreOnceAndLeavesTheFile) {
    WriteSettings(QStringLiteral("[kullanici]\r\nisim=BAYI3\r\nsifre=Gizli-1234\r\nhatırla=1\r\n").toUtf8());
    {
        Tgirisform form;
        EXPECT_EQ(form.adi->text(), QStringLiteral("BAYI3"));
        EXPECT_EQ(form.sifre->text(), QStringLiteral("Gizli-1234"));
        const QByteArray text = ReadSettings();
        EXPECT_FALSE(text.contains("Gizli-1234")) << text.toStdString();
        EXPECT_TRUE(text.contains("isim=BAYI3"));
        EXPECT_TRUE(text.contains(QStringLiteral("hatırla=1").toUtf8()));
        ASSERT_TRUE(WaitUntil([&] { return ReadNow().status == KeyStoreStatus::Ok; }));
        EXPECT_TRUE(form.sifrehatirlanmaz->isHidden());
    }
    EXPECT_EQ(ReadNow().password, QStringLiteral("Gizli-1234"));

    // The next start takes it from the store; the file is not written again.
    const QByteArray text = ReadSettings();
    Tgirisform again;
    EXPECT_TRUE(WaitUntil([&] { return again.sifre->text() == QStringLiteral("Gizli-1234"); }))
        << again.sifre->text().toStdString();
    EXPECT_EQ(ReadSettings(), text);
    EXPECT_TRUE(again.sifrehatirlanmaz->isHidden());
}

TEST_F(KeyStoreTest, PlainPasswordNotToBeRememberedIsBlankedAndNotStored) {
    WriteSettings(QStringLiteral("[kullanici]\r\nisim=BAYI3\r\nsifre=1234\r\nhatırla=0\r\n").toUtf8());
    Tgirisform form;
    EXPECT_EQ(form.sifre->text(), QString());
    EXPECT_FALSE(ReadSettings().contains("1234"));
    EXPECT_EQ(ReadNow().status, KeyStoreStatus::NotFound);
}

struct KaydetCase {
    const char* name;
    bool ticked;
    KeyStoreStatus stored;
    const char* nextPassword; // in the next login dialog
};

class KeyStoreKaydetTest : public KeyStoreTest, public ::testing::WithParamInterface<KaydetCase> {};

TEST_P(KeyStoreKaydetTest, PasswordOnlyInTheStoreAndOnlyWhenTicked) {
    const KaydetCase& c = GetParam();
    // A password remembered from before, which an unticked login forgets.
    ASSERT_EQ(WriteNow(QStringLiteral("eski")), KeyStoreStatus::Ok);
    {
        Tgirisform form;
        form.adi->setText(QStringLiteral("BAYI3"));
        form.sifre->setText(QStringLiteral("Yeni 5678"));
        form.benihatirla->setChecked(c.ticked);
        form.AyarKaydet();
    } // the store's work goes on after the dialog
    EXPECT_FALSE(ReadSettings().contains("5678"));
    EXPECT_TRUE(WaitUntil([&] { return ReadNow().status == c.stored; }));
    Tgirisform next;
    const QString expected = QString::fromUtf8(c.nextPassword);
    EXPECT_TRUE(WaitUntil([&] { return next.sifre->text() == expected && ReadNow().status == c.stored; }));
    EXPECT_EQ(next.sifre->text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ticks, KeyStoreKaydetTest,
                         ::testing::Values(KaydetCase{"Ticked", true, KeyStoreStatus::Ok, "Yeni 5678"},
                                           KaydetCase{"NotTicked", false, KeyStoreStatus::NotFound, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
