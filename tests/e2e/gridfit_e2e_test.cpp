// Every grid of every page of the real main window, logged in to the real server as a dealer of
// each kind and as a representative, painted at the size of the screen the test runs on (the
// offscreen screen is 1366x768 or 1920x1080, set by ctest): no header caption and no figure
// (amount, number, date) may be cut. A long text may end in "…" (its tool tip shows it whole).

#include "client/data/datagrid.h"
#include "client/data/fittedtext.h"
#include "client/mesgulgosterge.h"
#include "common/numbers.h"
#include "notices/tacilisreklam.h"
#include "salesdesk/tseccari.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/shellfake.h"
#include "window/siparismodulu.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct User {
    const char* identity;
    const char* name;
};

void PrintTo(const User& user, std::ostream* os) {
    *os << user.name;
}

// A text that is a figure: an amount, a count, a rate or a date.
bool IsFigure(const QString& text) {
    static const QRegularExpression figure(QStringLiteral("^[-+%]?[0-9][0-9.,:/%]*$"));
    return figure.match(text.trimmed()).hasMatch();
}

class GridFit : public DemoServerSuite, public ::testing::WithParamInterface<User> {
protected:
    void TearDown() override {
        SetFittedTextWatcher({});
        DemoServerSuite::TearDown();
    }

    void LogIn(TForm1& form) {
        UseServer(*server, GetParam().identity);
        SetDefaultSeparators(NumberSeparators{U',', U'.'}); // the Turkish figures, as the dealers see them
        WhenModal<Tgirisform>([this](Tgirisform* dialog) {
            dialog->adi->setText(QString::fromLatin1(GetParam().name));
            dialog->sifre->setText(QStringLiteral("1234"));
            dialog->Button1->click();
        });
        if (QByteArray(GetParam().name).startsWith("TEMSILCI")) {
            WhenModal<Tseccari>([](Tseccari* window) {
                window->sBitBtn2->click();
                window->cxGrid1->SetFocusedRecord(window->CARILER->RecordCount() - 1);
                window->Button1->click();
            });
        }
        WhenModal<Tacilisreklam>([](Tacilisreklam* window) { window->Button1xxx->click(); });
        form.FormCreate();
        ASSERT_TRUE(exits.Codes().empty()) << "the login was refused";
        // As the program opens: maximised on the screen.
        form.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        form.show();
        ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
        Settle(form);
    }

    // Until the page's loads have ended and every busy indicator is hidden.
    static void Settle(TForm1& form) {
        DrainJobs();
        WaitUntil([&] {
            for (const MesgulGosterge* busy : form.findChildren<MesgulGosterge*>()) {
                if (busy->isVisible()) {
                    return false;
                }
            }
            return true;
        });
        DrainJobs();
        QCoreApplication::processEvents();
    }

    // Paints every grid shown on the page and lists the captions and figures that were cut.
    static QStringList CutOnPage(TForm1& form, QWidget* page, const char* pageName) {
        QStringList cut;
        for (DataGrid* grid : page->findChildren<DataGrid*>()) {
            if (!grid->isVisible()) {
                continue;
            }
            QStringList captions;
            for (int column : grid->VisibleColumns()) {
                captions << grid->ColumnCaption(column);
            }
            SetFittedTextWatcher([&](const QPaintDevice*, const QString& text, const FittedText& drawn) {
                if (!drawn.whole && (captions.contains(text) || IsFigure(text))) {
                    cut << QStringLiteral("%1 %2 %3x%4: \"%5\" drawn \"%6\"")
                               .arg(QString::fromLatin1(pageName), grid->objectName())
                               .arg(form.width())
                               .arg(form.height())
                               .arg(text, drawn.text);
                }
            });
            grid->grab();
            SetFittedTextWatcher({});
        }
        cut.removeDuplicates();
        return cut;
    }

    // With ZUBRA_SCREENSHOTS naming a folder, the page as the user sees it: every page of the
    // dealer, the pages with the representative's own columns of the representative.
    void SavePicture(TForm1& form, const char* page) {
        const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
        const QByteArray user(GetParam().name);
        const bool temsilci = user.startsWith("TEMSILCI");
        if (target.isEmpty() || (user != "BAYI3" && !temsilci) ||
            (temsilci && qstrcmp(page, "sstoklistesi") != 0 && qstrcmp(page, "sTabbakiyeler") != 0)) {
            return;
        }
        QCoreApplication::processEvents();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        const QString name =
            QStringLiteral("%1%2-%3x%4.png")
                .arg(temsilci ? QStringLiteral("temsilci-") : QString(), QString::fromLatin1(page))
                .arg(screen.width())
                .arg(screen.height());
        EXPECT_TRUE(form.grab().save(target + u'/' + name.toLower())) << name.toStdString();
    }

    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    RecordingShellPoint shell;
    FakeClock clock;
};

TEST_P(GridFit, NoCaptionOrFigureIsCutOnAnyPage) {
    ApplyVisualStyle(*qApp);
    TForm1 form;
    LogIn(form);
    auto* modul = form.findChild<SiparisModulu*>();
    ASSERT_NE(modul, nullptr);
    modul->Ara(QStringLiteral("FREN"));
    Settle(form);

    const struct {
        QWidget* page;
        const char* name;
    } pages[] = {{form.sstoklistesi, "sstoklistesi"},
                 {form.ssepet, "ssepet"},
                 {form.sonceki, "sonceki"},
                 {form.sccariekstre, "sccariekstre"},
                 {form.syeniler, "syeniler"},
                 {form.skampanyali, "skampanyali"},
                 {form.sTabSheetduyuru, "sTabSheetduyuru"},
                 {form.sTabbakiyeler, "sTabbakiyeler"}};
    QStringList cut;
    int grids = 0;
    for (const auto& p : pages) {
        if (form.sPageControl1->indexOf(p.page) < 0 ||
            !form.sPageControl1->isTabVisible(form.sPageControl1->indexOf(p.page))) {
            continue; // a page this user does not have
        }
        form.sPageControl1->setCurrentWidget(p.page);
        Settle(form);
        grids += static_cast<int>(p.page->findChildren<DataGrid*>().size());
        cut << CutOnPage(form, p.page, p.name);
        SavePicture(form, p.name);
    }
    EXPECT_GT(grids, 5);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Users, GridFit,
                         ::testing::Values(User{"DEMO-BAYI3", "BAYI3"}, User{"DEMO-BAYI4", "BAYI4"},
                                           User{"DEMO-TEMSILCI1", "TEMSILCI1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
