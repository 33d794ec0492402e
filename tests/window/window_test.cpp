#include "client/config.h"
#include "client/messages.h"
#include "notices/duyurumodulu.h"
#include "platform/identity.h"
#include "tests/client/support/fakes.h"
#include "window/clientstart.h"
#include "window/style.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        qApp->setStyleSheet(QString());
    }
    void TearDown() override {
        SetCurrentConfig(ClientConfig{});
        qunsetenv(kComputerIdVariable);
        SetMessageFontPointSize(0);
    }
};

} // namespace

TEST_F(WindowTest, FormCreateSetsTitlesIdentityConnectionAndWebItem) {
    ClientConfig config;
    config.serverHost = "sunucu.ornek.com";
    config.serverPort = "9191";
    config.serverProtocol = "https";
    config.webAddress = "http://www.ornek.com/";
    config.computerId = "DEMO-PC";
    SetCurrentConfig(config);

    TForm1 form;
    form.Hazirla();

    // The title is the application's own, never a display name that the platform would append
    // to every title bar ("Zubra Group B2B Programı — Zubra Group B2B").
    EXPECT_EQ(CurrentApplicationTitle(), QStringLiteral("Zubra Group B2B"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(form.windowIconText(), QStringLiteral("Zubra Group B2B"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zubra Group B2B Programı"));
    EXPECT_EQ(MessageFontPointSize(), 15);

    EXPECT_EQ(form.sbilgi.BilgiSayarAdi(), BilgisayarAdiAl());
    EXPECT_EQ(form.sbilgi.BilgisayarKullanici(), KullaniciAdiAl());
    EXPECT_EQ(form.sbilgi.Icip(), IcIpAl());
    EXPECT_EQ(form.sbilgi.BILGISAYARID(), "DEMO-PC");
    EXPECT_EQ(form.sbilgi.MusteriTipi(), 1) << "the rest of the record keeps its defaults";

    EXPECT_EQ(form.bagc.HostName, "sunucu.ornek.com");
    EXPECT_EQ(form.bagc.Port, "9191");
    EXPECT_EQ(form.bagc.CommunicationProtocol, "https");
    EXPECT_EQ(form.bagc.DatasnapContext, "datasnap/");
    EXPECT_FALSE(form.bagc.Connected()) << "the main connection opens only where a caller opens it";

    auto* menu = form.findChild<QMenu*>(QStringLiteral("Genelmenu"));
    ASSERT_NE(menu, nullptr);
    auto* item = menu->findChild<QAction*>(QStringLiteral("httpwwwquvoracom1"));
    ASSERT_EQ(item, form.httpwwwquvoracom1);
    EXPECT_EQ(item->text(), QStringLiteral("http://www.ornek.com/"));

    AnaPencere& pencere = form;
    EXPECT_EQ(&pencere.Baglanti(), &form.bagc);
    EXPECT_EQ(&pencere.Bilgi(), &form.sbilgi);
    EXPECT_EQ(pencere.Sayfalar(), form.findChild<QTabWidget*>(QStringLiteral("sPageControl1")));
    EXPECT_EQ(pencere.Pencere(), &form);

    EXPECT_EQ(form.duyuruModulu->_acilisadet, 0);
    ASSERT_NE(form.acilisIsi, nullptr);
    EXPECT_EQ(form.acilisIsi->form, &form);
    EXPECT_EQ(form.acilisIsi->duyurular, form.duyuruModulu);
}

TEST_F(WindowTest, StyleFromResourcesOrErrorAndDefaultLook) {
    ScriptedMessagePoint messages;
    ASSERT_TRUE(QFile::exists(QString::fromUtf8(kStyleSheetResource)));
    EXPECT_TRUE(ApplyVisualStyle(*qApp));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(messages.Count(), 0u);

    qApp->setStyleSheet(QString());
    EXPECT_FALSE(ApplyVisualStyle(*qApp, QStringLiteral(":/style/yok.qss")));
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "the default look stays";
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Messages()[0].request.kind, mtHata);
}

TEST_F(WindowTest, StartClientTakesOptionsAndIgnoresUnknownOnes) {
    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    // The login dialog opens inside the creation step; "Vazgeç" leaves it.
    QTimer cancel;
    cancel.setInterval(10);
    QObject::connect(&cancel, &QTimer::timeout, &cancel, [] {
        if (auto* login = qobject_cast<Tgirisform*>(QApplication::activeModalWidget())) {
            login->Button2->click();
        }
    });
    cancel.start();
    auto form =
        StartClient(*qApp, {QStringLiteral("--bilinmeyen"), QStringLiteral("--host"), QStringLiteral("h1"),
                            QStringLiteral("--port"), QStringLiteral("sekiz"), QStringLiteral("--web"),
                            QStringLiteral("http://w:81"), QStringLiteral("--identity=KIMLIK")});
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->bagc.HostName, "h1");
    EXPECT_EQ(form->bagc.Port, "9090");
    EXPECT_EQ(form->httpwwwquvoracom1->text(), QStringLiteral("http://w:81/"));
    EXPECT_EQ(form->sbilgi.BILGISAYARID(), "KIMLIK");
    EXPECT_EQ(BilgisayarIdAl(), "KIMLIK");
    EXPECT_EQ(messages.Count(), 0u);
    ASSERT_FALSE(exits.Codes().empty()) << "a cancelled login ends the process";
    EXPECT_EQ(exits.Codes().front(), 0);
}

namespace {

// Relative luminance and contrast ratio of two colours, as the readability guidelines of the
// web define them (1 for equal colours, 21 for black on white).
double Luminance(const QColor& colour) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The average colour of the background picture under a rectangle.
QColor AverageUnder(const QImage& image, const QRect& rect) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF();
            g += c.greenF();
            b += c.blueF();
            ++n;
        }
    }
    return QColor::fromRgbF(static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n));
}

} // namespace

// The labels of the login dialog stand out from the picture behind them ("Kullanıcı Adı:" sits
// on the dark blue, "Şifre:" on the light wave).
TEST_F(WindowTest, LoginLabelsAreReadableOnTheirBackground) {
    Tgirisform dialog;
    const QImage background = dialog.Image1->pixmap().toImage();
    for (QLabel* label : {dialog.Label1, dialog.Label2}) {
        label->ensurePolished();
        const QColor text = label->palette().color(QPalette::WindowText);
        const double contrast = Contrast(text, AverageUnder(background, label->geometry()));
        // Bold captions: at least the ratio the guidelines ask of large text.
        EXPECT_GE(contrast, 3.0) << label->text().toStdString() << " in " << text.name().toStdString();
    }
}

namespace {

// A spin box whose style options the test can read.
class SpinProbe : public QSpinBox {
public:
    using QSpinBox::initStyleOption;
};

} // namespace

// Under the program's style sheet the up and down buttons of a spin box (the quantity of line
// entry) are buttons a finger or a mouse can hit, not slivers squashed into the frame.
TEST_F(WindowTest, SpinBoxArrowsKeepTheirSizeUnderTheStyle) {
    ASSERT_TRUE(ApplyVisualStyle(*qApp));
    SpinProbe box;
    box.setRange(1, 10000);
    box.resize(240, 30);
    box.show();
    box.ensurePolished();
    QStyleOptionSpinBox option;
    box.initStyleOption(&option);
    for (auto control : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect button = box.style()->subControlRect(QStyle::CC_SpinBox, &option, control, &box);
        EXPECT_GE(button.width(), 16) << control;
        EXPECT_GE(button.height(), 12) << control;
    }
    const QRect text =
        box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, &box);
    const QRect up = box.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &box);
    EXPECT_LE(text.right(), up.left()) << "the number does not run under the buttons";
    qApp->setStyleSheet(QString());
}
