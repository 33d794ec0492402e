// The login dialog's own behaviour, the remember-me file, the tab drawing, the customer-type
// rules and the close question, without a server.

#include "client/ayar.h"
#include "client/config.h"
#include "client/mesgulgosterge.h"
#include "platform/identity.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/pencerekontrolleri.h"
#include "tests/client/support/shellfake.h"
#include "window/musteritipi.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A fresh roaming folder for the settings file of each test.
class ConfigFolderTest : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME at the temporary folder, so the settings path used by the dialog
    // resolves under it; the next test expects it at <folder>/zubragroup/ayar.ini.
    void SetUp() override {
        EnsureApplication();
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
    }
    // Unsets the variable so a later test never resolves its settings path into a folder that
    // QTemporaryDir has already removed.
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
    QString SettingsPath() const { return AyarDosyasiYolu(); }
    // Writes the bytes exactly as given, with no encoding or line-ending conversion, so each case
    // controls CRLF versus LF and the UTF-8 key. A failed ASSERT here only leaves this helper, not
    // the test.
    void WriteSettings(const QByteArray& text) {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Uses EXPECT rather than ASSERT because the helper returns a value; if the file cannot be
    // opened the test records a failure and gets an empty array.
    QByteArray ReadSettings() {
        QFile file(SettingsPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Each fixture instance owns its own folder, which is deleted when the fixture is destroyed,
    // so no settings file survives from one test into the next.
    QTemporaryDir folder;
};

using AyarTest = ConfigFolderTest;

TEST_F(AyarTest, SettingsFileLivesInTheProgramFolder) {
    EXPECT_EQ(SettingsPath(), folder.path() + QStringLiteral("/zubragroup/ayar.ini"));
}

// One remember-me case: the file bytes to write beforehand, and the tick, name and password the
// freshly built dialog is expected to show.
struct AyarCase {
    const char* name;
    // An empty optional means no settings file is written, not an empty one.
    std::optional<QByteArray> file; // nothing: no file
    bool ticked;
    const char* isim;
    const char* sifre;
};

// Shows the case by its name in test listings.
void PrintTo(const AyarCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines the per-test settings folder with the case parameter.
class AyarOkuTest : public ConfigFolderTest, public ::testing::WithParamInterface<AyarCase> {};

// Nothing is called between construction and the checks, so the dialog must read the settings file
// in its constructor.
TEST_P(AyarOkuTest, FillsTheDialog) {
    const AyarCase& c = GetParam();
    if (c.file) {
        WriteSettings(*c.file);
    }
    Tgirisform form;
    EXPECT_EQ(form.benihatirla->isChecked(), c.ticked);
    EXPECT_EQ(form.adi->text(), QString::fromUtf8(c.isim));
    EXPECT_EQ(form.sifre->text(), QString::fromUtf8(c.sifre));
}

// With hatırla=0 the name and password stay empty even though they are in the file. A missing
// hatırla key, or no [kullanici] section at all, leaves the box ticked. Both CRLF and plain LF
// lines are read.
INSTANTIATE_TEST_SUITE_P(
    Files, AyarOkuTest,
    ::testing::Values(AyarCase{"NoFile", std::nullopt, true, "", ""},
                      AyarCase{"Remembered",
                               QByteArray("[kullanici]\r\nisim=BAYI3\r\nsifre=1234\r\nhatırla=1\r\n"), true,
                               "BAYI3", "1234"},
                      AyarCase{"NotRemembered",
                               QByteArray("[kullanici]\r\nisim=BAYI3\r\nsifre=1234\r\nhatırla=0\r\n"), false,
                               "", ""},
                      AyarCase{"MissingKeyCountsAsTrue", QByteArray("[kullanici]\nisim=BAYI4\nsifre=99\n"),
                               true, "BAYI4", "99"},
                      AyarCase{"OtherSectionOnly", QByteArray("[baska]\nisim=X\n"), true, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog is given a password and an unticked box. The file must get the name and hatırla=0 but
// never the password.
TEST_F(AyarTest, KaydetWritesNameAndTickButNeverThePasswordOwnerOnly) {
    Tgirisform form;
    form.adi->setText(QStringLiteral("BAYI3"));
    form.sifre->setText(QStringLiteral("ŞİFRE1"));
    form.benihatirla->setChecked(false);
    form.AyarKaydet();

    const QByteArray text = ReadSettings();
    EXPECT_TRUE(text.contains("[kullanici]"));
    EXPECT_TRUE(text.contains("isim=BAYI3"));
    EXPECT_FALSE(text.contains(QStringLiteral("ŞİFRE1").toUtf8())) << "the password is no file's business";
    EXPECT_TRUE(text.contains(QStringLiteral("hatırla=0").toUtf8())) << "the key in UTF-8 letters";
    // Clears the user and owner read and write bits and expects nothing left. Any group, other or
    // execute bit, such as ReadGroup, would leave the result non-zero.
    EXPECT_EQ(QFile::permissions(SettingsPath()) &
                  ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFileDevice::Permissions())
        << "only the owner may read the file";

    // Reading the written file back through the parser gives hatirla false, the name, and an empty
    // password.
    const auto back = AyarDosyasiOku(SettingsPath());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->hatirla);
    EXPECT_EQ(back->isim, QStringLiteral("BAYI3"));
    EXPECT_EQ(back->sifre, QString());
}

// On a desktop without a key store (the tests' bus leads nowhere) the dialog says that the
// password is not remembered, takes an old plain password this once, blanks it in the file
// and never writes one there.
TEST_F(AyarTest, WithoutAKeyStoreThePasswordIsNotRememberedAndTheDialogSaysSo) {
    // Goes through QString and UTF-8 because the key hatırla contains a non-ASCII letter.
    WriteSettings(QStringLiteral("[kullanici]\r\nisim=BAYI3\r\nsifre=1234\r\nhatırla=1\r\n").toUtf8());
    {
        Tgirisform form;
        EXPECT_EQ(form.adi->text(), QStringLiteral("BAYI3"));
        EXPECT_EQ(form.sifre->text(), QStringLiteral("1234")) << "the old password serves this once";
        // The "not remembered" label appears some time after construction, so the test polls for
        // it instead of checking at once.
        EXPECT_TRUE(WaitUntil([&] { return !form.sifrehatirlanmaz->isHidden(); }));
        EXPECT_EQ(form.sifrehatirlanmaz->text(), kSifreHatirlanmaz);
        // By the time the label shows, the plain password has already been blanked in the file,
        // although the edit still holds it.
        EXPECT_FALSE(ReadSettings().contains("1234"));

        form.sifre->setText(QStringLiteral("5678"));
        form.AyarKaydet();
        // A password typed later is not written by AyarKaydet either; only the name and tick
        // remain.
        EXPECT_FALSE(ReadSettings().contains("5678"));
        EXPECT_TRUE(ReadSettings().contains("isim=BAYI3"));
    }
    // A second dialog built from the same file gets the name and the tick but an empty password,
    // even after the label has appeared.
    Tgirisform next;
    EXPECT_EQ(next.adi->text(), QStringLiteral("BAYI3"));
    EXPECT_EQ(next.sifre->text(), QString());
    EXPECT_TRUE(next.benihatirla->isChecked());
    EXPECT_TRUE(WaitUntil([&] { return !next.sifrehatirlanmaz->isHidden(); }));
    EXPECT_EQ(next.sifre->text(), QString());
}

// The file has a comment line, another section, an upper-case section name and an unknown key.
// Only the name value changes in place. The comment, the other section and diger=5 stay as they
// were. The missing sifre and hatırla entries are added after the section's last line, with CRLF
// endings. The password "1" passed in is written as an empty value.
TEST_F(AyarTest, KaydetKeepsOtherEntriesAndReplacesItsOwn) {
    WriteSettings("; notlar\r\n[ekran]\r\ngenislik=800\r\n[KULLANICI]\r\nisim=ESKI\r\ndiger=5\r\n");
    ASSERT_TRUE(
        AyarDosyasiYaz(SettingsPath(), AyarBilgisi{QStringLiteral("YENI"), QStringLiteral("1"), true}));
    const QString text = QString::fromUtf8(ReadSettings());
    EXPECT_EQ(text,
              QStringLiteral("; notlar\r\n[ekran]\r\ngenislik=800\r\n[KULLANICI]\r\nisim=YENI\r\ndiger=5\r\n"
                             "sifre=\r\nhatırla=1\r\n"));
}

// The login dialog without a server.
class LoginDialogTest : public ConfigFolderTest {
protected:
    // Static because SetSoundFunction takes a plain function pointer, which cannot capture the
    // fixture; for the same reason the recorded sounds live in a static vector.
    static void RecordSound(SystemSound sound) { sounds.push_back(sound); }
    void SetUp() override {
        ConfigFolderTest::SetUp();
        sounds.clear();
        // Keeps the function that was installed before, so TearDown can put it back and later
        // tests play sounds the usual way.
        previousSound = SetSoundFunction(&RecordSound);
    }
    void TearDown() override {
        SetSoundFunction(previousSound);
        ConfigFolderTest::TearDown();
    }
    // Cleared in every SetUp, because being static it would otherwise carry sounds over from
    // earlier tests.
    static inline std::vector<SystemSound> sounds;
    SoundFunction previousSound = nullptr;
    // Per-test fakes. They record the message boxes and exit codes the dialog produces, so the
    // tests can inspect them and carry on running instead of ending the process.
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
};

TEST_F(LoginDialogTest, ElementsTabOrderAndLook) {
    Tgirisform form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Giriş"));
    EXPECT_EQ(form.size(), QSize(368, 550));
    EXPECT_EQ(form.Label1->text(), QStringLiteral(" Kullanıcı Adı:"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral(" Şifre:"));
    EXPECT_EQ(form.benihatirla->text(), QStringLiteral("Beni hatırla"));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Giriş"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Vazgeç"));
    EXPECT_EQ(form.sifre->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.RxGIFAnimator1->isVisibleTo(&form));
    EXPECT_FALSE(form.Image1->pixmap().isNull());
    EXPECT_FALSE(form.RxLabel1->text().isEmpty());
    EXPECT_EQ(form.idsi, BilgisayarIdAl());

    // The expected Tab order, which runs from the Giriş button through the check box to the two
    // edits; each entry's next Tab stop must be the following entry.
    const QWidget* expected[] = {form.Button1, form.Button2, form.benihatirla, form.adi, form.sifre};
    // The next widget that takes the Tab key.
    auto nextTabStop = [](const QWidget* widget) {
        // Walks the focus chain and skips widgets without Tab focus, such as the labels, until one
        // that takes the Tab key is found.
        QWidget* next = widget->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus)) {
            next = next->nextInFocusChain();
        }
        return next;
    };
    // Stops one short of the end, so the five widgets give four neighbouring pairs to compare.
    for (size_t i = 0; i + 1 < std::size(expected); ++i) {
        EXPECT_EQ(nextTabStop(expected[i]), expected[i + 1]) << i;
    }

    form.show();
    // Although the name edit comes after the buttons in the Tab order, it must hold the focus once
    // the dialog is shown.
    EXPECT_EQ(form.focusWidget(), form.adi);
    // Typed letters of the name become upper case by the Turkish rule: i → İ, ı → I; the
    // password keeps the case it was typed in.
    auto type = [](QWidget* edit, const QString& text) {
        for (QChar c : text) {
            // The key code is left unknown on purpose. Only the event text matters, so each
            // character goes through the edit's normal typing path, and through any case change
            // the dialog applies there.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    };
    type(form.adi, QStringLiteral("bayi3 ışık"));
    type(form.sifre, QStringLiteral("ab1iı"));
    EXPECT_EQ(form.adi->text(), QStringLiteral("BAYİ3 IŞIK"));
    EXPECT_EQ(form.sifre->text(), QStringLiteral("ab1iı"));
}

TEST_F(LoginDialogTest, PasswordShowsStarsUnderTheProgramsLook) {
    // Applies the program's style sheet to the whole application before the dialog is built, so
    // the password edit is drawn under that look.
    ASSERT_TRUE(ApplyVisualStyle(*qApp));
    Tgirisform form;
    form.show();
    form.sifre->setText(QStringLiteral("AB1"));
    // The displayed text is read before the style sheet is cleared. Three typed characters give
    // three stars, one per character.
    const QString shown = form.sifre->displayText();
    // Clears the application-wide style sheet again so the following tests start from the plain
    // look.
    qApp->setStyleSheet(QString());
    EXPECT_EQ(shown, QStringLiteral("***"));
}

// One empty-Enter case: which edit gets the Enter key, and the warning text expected for it.
struct EnterCase {
    const char* name;
    bool inAdi;
    const char* text;
};

// Shows the case by its name in test listings.
void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

class EmptyEnterTest : public LoginDialogTest, public ::testing::WithParamInterface<EnterCase> {};

// Three spaces count as an empty entry. Return must raise exactly one plain warning box with only
// OK and play the critical sound. It must then put the focus back on the same edit with all of its
// text selected, and leave the Giriş button enabled and unchanged.
TEST_P(EmptyEnterTest, WarnsWithThePlainBoxAndTheCriticalSound) {
    const EnterCase& c = GetParam();
    Tgirisform form;
    form.show();
    QLineEdit* edit = c.inAdi ? form.adi : form.sifre;
    edit->setText(QStringLiteral("   "));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);

    ASSERT_EQ(messages.Count(), 1u);
    const MessageRequest box = messages.Messages().front().request;
    EXPECT_EQ(box.style, MessageStyle::StandardBox);
    EXPECT_EQ(box.kind, mtUyari);
    EXPECT_EQ(box.text, QString::fromUtf8(c.text));
    EXPECT_EQ(box.buttons, std::vector<MsgButton>{MsgButton::OK});
    EXPECT_EQ(sounds, std::vector<SystemSound>{SystemSound::CriticalStop});
    EXPECT_EQ(form.focusWidget(), edit);
    // The selection equals the whole content, here the three spaces, so the next keystroke
    // replaces them.
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Giriş"));
    EXPECT_TRUE(form.isVisible()) << "Enter never reaches a default button of the dialog";
}

INSTANTIATE_TEST_SUITE_P(Edits, EmptyEnterTest,
                         ::testing::Values(EnterCase{"UserName", true, "Lütfen kullanıcı adını giriniz !"},
                                           EnterCase{"Password", false,
                                                     "Lütfen kullanıcı şifresini giriniz !"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the keypad Enter key, while the empty-Enter test uses Return. With a name filled in, it
// moves the focus to the password and selects all of it, without any message.
TEST_F(LoginDialogTest, EnterInTheNameMovesToThePassword) {
    Tgirisform form;
    form.show();
    form.adi->setText(QStringLiteral("BAYI3"));
    form.sifre->setText(QStringLiteral("1234"));
    form.adi->setFocus();
    QTest::keyClick(form.adi, Qt::Key_Enter);
    EXPECT_EQ(form.focusWidget(), form.sifre);
    EXPECT_EQ(form.sifre->selectedText(), QStringLiteral("1234"));
    EXPECT_EQ(messages.Count(), 0u);
}

// Vazgeç ends the process with exit code 0, and the recording fake captures that code.
TEST_F(LoginDialogTest, VazgecEndsTheProcess) {
    Tgirisform form;
    form.show();
    form.Button2->click();
    EXPECT_EQ(exits.Codes(), std::vector<int>{0});
}

// The caption parser treats the text before the first '=' as a number. A positive count is shown
// as "(n)"; a positive decimal with a comma, such as 2,5, gets a mark but keeps a count of 0.
// Zero, negative, non-numeric or empty prefixes give no mark. A non-numeric or empty prefix also
// keeps the caption whole, and "4=a=b" splits only at the first '='.
TEST(SekmeYazisiTest, CaptionsAsDrawn) {
    struct Case {
        const char* caption;
        const char* baslik;
        const char* isaret;
        int sayac;
    };
    const Case cases[] = {
        {"0=Stok Listesi", "Stok Listesi", "", 0},
        {"3=Sepet", "Sepet", "(3)", 3},
        {"12=Sepet", "Sepet", "(12)", 12},
        {"Duyurular", "Duyurular", "", 0},
        {"2,5=Bakiyeler", "Bakiyeler", "(2,5)", 0},
        {"0,00=Bakiyeler", "Bakiyeler", "", 0},
        {"-2=Sepet", "Sepet", "", 0},
        {"abc=Sepet", "abc=Sepet", "", 0},
        {"=Sepet", "=Sepet", "", 0},
        {"4=a=b", "a=b", "(4)", 4},
    };
    for (const Case& c : cases) {
        const SekmeYazisi yazi = SekmeYazisiCoz(QString::fromUtf8(c.caption));
        EXPECT_EQ(yazi.baslik, QString::fromUtf8(c.baslik)) << c.caption;
        EXPECT_EQ(yazi.isaret, QString::fromUtf8(c.isaret)) << c.caption;
        EXPECT_EQ(yazi.sayac, c.sayac) << c.caption;
    }
    // A 150-character title after "1=" is cut to 100 characters.
    EXPECT_EQ(SekmeYazisiCoz(QStringLiteral("1=") + QString(150, u'x')).baslik.size(), 100);
}

// Counts the clearly red pixels of an area of an image.
int RedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += (c.red() > 180 && c.green() < 90 && c.blue() < 90) ? 1 : 0;
        }
    }
    return count;
}

// Counts the dark (text) pixels of an area.
int DarkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        }
    }
    return count;
}

// Four tabs in a 300 px wide control fit two per row, each 130 by 50 px. That gives two rows and a
// bar 100 px high.
TEST(SekmeCizimiTest, TabsInRowsWithRedMarksOnlyForCounts) {
    EnsureApplication();
    SayfaKontrolu pages;
    const QStringList captions = {QStringLiteral("0=Stok Listesi"), QStringLiteral("3=Sepet"),
                                  QStringLiteral("Duyurular"), QStringLiteral("2,5=Bakiyeler")};
    for (const QString& caption : captions) {
        pages.addTab(new QWidget(&pages), caption);
    }
    pages.resize(300, 300); // two tabs per row
    pages.show();
    SekmeCubugu* bar = pages.Sekmeler();
    EXPECT_EQ(bar->SatirSayisi(), 2);
    EXPECT_EQ(bar->SekmeAlani(0), QRect(0, 0, 130, 50));
    EXPECT_EQ(bar->SekmeAlani(1), QRect(130, 0, 130, 50));
    EXPECT_EQ(bar->SekmeAlani(2), QRect(0, 50, 130, 50));
    EXPECT_EQ(bar->SekmeAlani(3), QRect(130, 50, 130, 50));
    // The bar's height follows its layout only after the show is processed, so the test waits for
    // it instead of reading it at once.
    EXPECT_TRUE(WaitUntil([&] { return bar->height() == 100; }));

    // Grabs the bar as it is drawn, so the pixel checks see the real painting.
    const QImage image = bar->grab().toImage();
    for (int i = 0; i < captions.size(); ++i) {
        const QRect tab = bar->SekmeAlani(i);
        const bool marked = !SekmeYazisiCoz(captions[i]).isaret.isEmpty();
        // The mark stands in the top right corner; the title in the middle.
        const QRect corner(tab.right() - 40, tab.top() + 1, 38, 16);
        EXPECT_EQ(RedPixels(image, corner) > 0, marked) << captions[i].toStdString();
        // The same check over the whole tab makes sure an unmarked tab has no red anywhere, not
        // just in its corner.
        EXPECT_EQ(RedPixels(image, tab) > 0, marked) << captions[i].toStdString();
        // The title area is shrunk by 10 px on every side, so the tab's borders cannot pass for
        // title text.
        EXPECT_GT(DarkPixels(image, SekmeBaslikAlani(tab).adjusted(10, 10, -10, -10)), 0)
            << "the title is drawn: " << captions[i].toStdString();
    }

    // A hidden tab leaves its place to the next one; a click selects the tab under it.
    pages.setTabVisible(1, false);
    // A hidden tab gets an empty rectangle, and the tabs after it close up. Tab 2 moves to the
    // first row's second slot, at (130,0).
    EXPECT_EQ(bar->SekmeAlani(1), QRect());
    EXPECT_EQ(bar->SekmeAlani(2), QRect(130, 0, 130, 50));
    // The point (200,25) lies in x 130 to 259 and y 0 to 49, which is now tab 2's place.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(200, 25));
    EXPECT_EQ(pages.currentIndex(), 2);
}

// Types 1 and 2 get every right. Types 3 and 4 each get their own restricted set. Types 0 and 5,
// outside 1 to 4, share one default set: the campaign page, the basket status and the campaign
// columns, but no other cari selection, reports or stock figures.
TEST(MusteriTipiKuraliTest, RulesPerType) {
    struct Case {
        int tip;
        bool baskaCariSec, raporlar, kampanyaliSayfa, stokRakamlari, sepetDurumu, kampanyaSutunlari;
    };
    const Case cases[] = {
        {1, true, true, true, true, true, true},     {2, true, true, true, true, true, true},
        {3, false, false, true, false, false, true}, {4, false, false, false, false, true, false},
        {0, false, false, true, false, true, true},  {5, false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        const MusteriTipiKurali k = MusteriTipiKuraliAl(c.tip);
        EXPECT_EQ(k.baskaCariSec, c.baskaCariSec) << c.tip;
        EXPECT_EQ(k.raporlar, c.raporlar) << c.tip;
        EXPECT_EQ(k.kampanyaliSayfa, c.kampanyaliSayfa) << c.tip;
        EXPECT_EQ(k.stokRakamlari, c.stokRakamlari) << c.tip;
        EXPECT_EQ(k.sepetDurumu, c.sepetDurumu) << c.tip;
        EXPECT_EQ(k.kampanyaSutunlari, c.kampanyaSutunlari) << c.tip;
    }
}

class MainFrameTest : public ::testing::Test {
protected:
    // Clears any application style sheet left by earlier tests, so the sizes and fonts checked
    // here come from the frame itself.
    void SetUp() override {
        EnsureApplication();
        qApp->setStyleSheet(QString());
    }
    // Resets the current configuration and the message font size, which some tests change
    // globally.
    void TearDown() override {
        SetCurrentConfig(ClientConfig{});
        SetMessageFontPointSize(0);
    }
};

TEST_F(MainFrameTest, RegionsPagesAndNamedControls) {
    TForm1 form;
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.Panel1->height(), 100);
    EXPECT_EQ(form.Panel2->height(), 35);
    EXPECT_EQ(form.Panel3->height(), 27);
    EXPECT_EQ(form.Panel5->height(), 40);
    // A maximum height of 0 keeps this animator collapsed in the layout.
    EXPECT_EQ(form.RxGIFAnimator2->maximumHeight(), 0);
    EXPECT_EQ(form.araedit->font().pixelSize(), 20);
    EXPECT_EQ(form.araedit->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form.SpeedButton2->toolTip(), QStringLiteral("Ara"));
    EXPECT_EQ(form.SpeedButton1->toolTip(), QStringLiteral("Temizle"));
    EXPECT_EQ(form.musteritus->text(), QStringLiteral("Başka Cari Seç"));
    EXPECT_FALSE(form.musteritus->isVisibleTo(&form));
    EXPECT_EQ(form.Button3->menu(), form.Genelmenu);
    // The legend in Panel3 must carry six labels, durum0 to durum5, each showing an image.
    for (int status = 0; status <= 5; ++status) {
        auto* symbol = form.Panel3->findChild<QLabel*>(QStringLiteral("durum%1").arg(status));
        ASSERT_NE(symbol, nullptr) << status;
        EXPECT_FALSE(symbol->pixmap().isNull()) << "the legend shows the status symbol " << status;
    }

    const char* named[] = {"araedit",        "SpeedButton1",   "SpeedButton2",  "musteritus",
                           "gifstokara",     "gifyeniler",     "gifkampanyali", "gifduyuru",
                           "gifoncekiler",   "gifsepet",       "gifekstre",     "Panel1",
                           "Panel2",         "Panel3",         "Panel4",        "Panel5",
                           "kullanicilbl",   "cariadilbl",     "saticilbl",     "Button3",
                           "RxGIFAnimator1", "RxGIFAnimator2", "kayanyazi",     "RealTimeMarquee1",
                           "Image1",         "Image2",         "Image3",        "sPageControl1"};
    for (const char* name : named) {
        EXPECT_NE(form.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    }
    // All seven busy indicators start hidden within the frame, which is never shown in this test.
    for (const char* busy : {"gifstokara", "gifyeniler", "gifkampanyali", "gifduyuru", "gifoncekiler",
                             "gifsepet", "gifekstre"}) {
        EXPECT_FALSE(form.findChild<QWidget*>(QString::fromUtf8(busy))->isVisibleTo(&form)) << busy;
    }

    const std::pair<const char*, const char*> pages[] = {{"sstoklistesi", "Stok Listesi"},
                                                         {"ssepet", "Sepet"},
                                                         {"sonceki", "Önceki Siparişler"},
                                                         {"sccariekstre", "Cari Ekstre"},
                                                         {"syeniler", "Yeni Stoklar"},
                                                         {"skampanyali", "Kampanyalı Stoklar"},
                                                         {"sTabSheetduyuru", "Duyurular"},
                                                         {"sTabbakiyeler", "Bakiyeler"},
                                                         {"ss", "Sanal Pos"}};
    QTabWidget* control = form.Sayfalar();
    // The pages are compared by index, so their order, and not only their presence, is fixed.
    ASSERT_EQ(control->count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(control->widget(i)->objectName(), QString::fromUtf8(pages[i].first));
        EXPECT_EQ(control->tabText(i), QString::fromUtf8(pages[i].second));
        EXPECT_FALSE(control->tabIcon(i).isNull()) << pages[i].first;
    }
    EXPECT_EQ(control->currentIndex(), 0);
    // The tab widget must use the custom bar, so the captions get the row layout and red marks
    // tested above.
    EXPECT_NE(qobject_cast<SekmeCubugu*>(control->tabBar()), nullptr);
}

TEST_F(MainFrameTest, PagesGetTheirControlsUnderTheirNames) {
    TForm1 form;
    KontrolleriDenetle(form);
}

// The items of a menu as "name:caption" with "-" for a separator.
QStringList MenuItems(const QMenu* menu) {
    QStringList items;
    for (const QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + u':' + action->text());
    }
    return items;
}

// The configured web address becomes the caption of the web site item. The menus are checked after
// Hazirla, and the Raporlar entry R1 must still be hidden at that point.
TEST_F(MainFrameTest, MenusWithTheirItemsAndSeparators) {
    ClientConfig config;
    config.webAddress = "http://www.ornek.com/";
    SetCurrentConfig(config);
    TForm1 form;
    form.Hazirla();
    const std::pair<const char*, QStringList> menus[] = {
        {"Genelmenu",
         {QStringLiteral("M1:Mail Gönder"), QStringLiteral("-"), QStringLiteral("N4:Şifre Değiştirme İsteği"),
          QStringLiteral("-"), QStringLiteral("httpwwwquvoracom1:http://www.ornek.com/"), QStringLiteral("-"),
          QStringLiteral("G1:Çıkış"), QStringLiteral("-"), QStringLiteral("R1:Raporlar")}},
        {"popstok",
         {QStringLiteral("S2:Sepete Ekle"), QStringLiteral("-"), QStringLiteral("B1:Sipariş Bakiyeleriniz"),
          QStringLiteral("-"), QStringLiteral("S3:Siparişleri Göster"), QStringLiteral("-"),
          QStringLiteral("StokHareketleri1:Stok Hareketleri"), QStringLiteral("-"),
          QStringLiteral("HizliSiparis1:Hızlı Sipariş")}},
        {"PopupMenu1",
         {QStringLiteral("Deitir1:Satır Değiştir"), QStringLiteral("-"), QStringLiteral("SatrSil1:Satır Sil"),
          QStringLiteral("-"), QStringLiteral("HepsiniSil1:Hepsini Sil")}},
        {"poponceki",
         {QStringLiteral("S1:Siparişi İncele"), QStringLiteral("-"),
          QStringLiteral("SipariBakiyeleriniz1:Sipariş Bakiyeleriniz"), QStringLiteral("-"),
          QStringLiteral("T1:Tüm Siparişler"), QStringLiteral("-"),
          QStringLiteral("TekrarSiparis1:Tekrar Sipariş")}},
        {"popekstre", {QStringLiteral("H1:Hareket İncele")}},
    };
    for (const auto& [name, items] : menus) {
        auto* menu = form.findChild<QMenu*>(QString::fromUtf8(name));
        ASSERT_NE(menu, nullptr) << name;
        EXPECT_EQ(MenuItems(menu), items) << name;
    }
    EXPECT_FALSE(form.R1->isVisible());
}

// Type 7 lies outside 1 to 4 and gets the same default as 0 and 5. isVisibleTo is used because the
// frame is never shown, and a fresh frame is built for each type so no earlier rules carry over.
TEST_F(MainFrameTest, CustomerTypeRulesOnTheFrame) {
    struct Case {
        int tip;
        bool musteritus, raporlar, kampanyali;
    };
    const Case cases[] = {{1, true, true, true},
                          {2, true, true, true},
                          {3, false, false, true},
                          {4, false, false, false},
                          {7, false, false, true}};
    for (const Case& c : cases) {
        TForm1 form;
        form.MusteriTipiKurallari(c.tip);
        EXPECT_EQ(form.musteritus->isVisibleTo(&form), c.musteritus) << c.tip;
        EXPECT_EQ(form.R1->isVisible(), c.raporlar) << c.tip;
        EXPECT_EQ(form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(form.skampanyali)),
                  c.kampanyali)
            << c.tip;
    }
}

// GirisYap blocks while the modal login dialog runs. A 10 ms timer therefore closes whichever
// login dialog is active from inside that loop, as the title bar or Escape would. The result must
// be false and exit code 0, with no question and no customer-type rules applied.
TEST_F(MainFrameTest, ClosingTheLoginDialogEndsTheProcessWithoutAQuestion) {
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    TForm1 form;
    form.Hazirla();
    // The login dialog is closed from its title bar (or with Escape), not with "Vazgeç".
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, &closer, [] {
        if (auto* login = qobject_cast<Tgirisform*>(QApplication::activeModalWidget())) {
            login->close();
        }
    });
    closer.start();
    EXPECT_FALSE(form.GirisYap());
    EXPECT_EQ(exits.Codes(), std::vector<int>{0});
    EXPECT_EQ(messages.Count(), 0u);
    EXPECT_FALSE(form.musteritus->isVisibleTo(&form)) << "no customer-type rules after a failed login";
}

TEST_F(MainFrameTest, CloseQuestionHayirKeepsTheWindowEvetEndsTheProcess) {
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    TForm1 form;
    form.show();

    // Queues the answer the next question box will get; the frame then keeps running and no exit
    // is recorded.
    messages.Answer(MsgButton::No);
    form.G1Click(); // "Çıkış" asks the same question
    ASSERT_EQ(messages.Count(), 1u);
    const MessageRequest question = messages.Messages().front().request;
    EXPECT_EQ(question.text, QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"));
    EXPECT_EQ(question.kind, mtSoru);
    EXPECT_EQ(question.buttons, (std::vector<MsgButton>{MsgButton::Yes, MsgButton::No}));
    // The question's default focus is on Evet, even though the answer given here is Hayır.
    EXPECT_EQ(question.focus, MsgButton::Yes);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(exits.Codes().empty());

    // Closing the window asks the same question again, making two in all, and with Evet it ends
    // the process with code 0.
    messages.Answer(MsgButton::Yes);
    form.close();
    EXPECT_EQ(messages.Count(), 2u);
    EXPECT_EQ(exits.Codes(), std::vector<int>{0});
}

// Triggering the web site item hands the configured address to the shell fake. It then puts the
// focus back on the search edit with its text fully selected.
TEST_F(MainFrameTest, WebSiteItemOpensTheAddressAndReturnsToTheSearch) {
    ClientConfig config;
    config.webAddress = "http://www.ornek.com/";
    SetCurrentConfig(config);
    RecordingShellPoint shell;
    TForm1 form;
    form.Hazirla();
    form.show();
    form.araedit->setText(QStringLiteral("FREN"));
    form.httpwwwquvoracom1->trigger();
    EXPECT_EQ(shell.targets, QStringList{QStringLiteral("http://www.ornek.com/")});
    EXPECT_EQ(form.araedit->selectedText(), QStringLiteral("FREN"));
}

} // namespace
