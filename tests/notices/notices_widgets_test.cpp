// The notice controls of the real main window: the start-up steps against a small in-process
// server whose answers each test chooses (blank notice, no badge row, empty and small banners,
// no advertisements, a failing step), and the announcements page and advertisement window
// driven directly.

#include "client/kayanserit.h"
#include "common/codec.h"
#include "notices/duyurumodulu.h"
#include "notices/duyurusayfasi.h"
#include "notices/tacilisreklam.h"
#include "server/seed/demofiles.h"
#include "tests/client/support/fakes.h"
#include "tests/client/support/shellfake.h"
#include "tests/server/inprocessserver.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"

#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// What the small server answers; each test sets what it needs before the steps run.
struct Answers {
    std::mutex mutex;
    std::string notice = "<B>Duyuru</B>";
    bool noticeFails = false;
    // The default row is basket 3, new 12, campaign 5, announcements 2 and balance 1500, which the
    // first test reads back as "3=Sepet" through "1500=Bakiyeler". Clearing it makes the badge
    // step get a packet with columns but no rows.
    std::vector<std::vector<double>> badgeRows{{3, 12, 5, 2, 1500}};
    std::string banners[3];
    // The announced size is kept apart from the bytes so that a test can announce a size the bytes
    // do not match. Slots 0, 1 and 2 go with the three names in NoticeRegistry.
    std::int64_t sizes[3] = {0, 0, 0};
    std::int32_t adCount = 0;
    std::atomic<int> calls{0};
};

// Each handler captures the answers by reference, so they must outlive the server. In NoticeSteps,
// answers is declared before server, so it is built first and destroyed last. Every handler takes
// the mutex and counts the call before it answers.
std::shared_ptr<Registry> NoticeRegistry(Answers& a) {
    auto registry = std::make_shared<Registry>();
    registry->Add("KayanYaziGetir", [&a](const std::vector<Value>&) -> std::vector<Value> {
        std::lock_guard lock(a.mutex);
        ++a.calls;
        if (a.noticeFails) {
            // The thrown text is what AFailingStepIsShownAfterTheJobAndTheLaterStepsStillRun looks
            // for inside the single error message.
            throw Error("Duyuru metni okunamadı");
        }
        return {a.notice};
    });
    registry->Add("BalonGetir", [&a](const std::vector<Value>&) -> std::vector<Value> {
        std::lock_guard lock(a.mutex);
        ++a.calls;
        // There is one column per badge, in the order of the values in a badge row. The first four
        // columns are integers and the balance is a float.
        auto p = std::make_shared<DataPacket>(std::vector<ColumnDef>{{"SEPET", FieldType::Integer},
                                                                     {"YENI", FieldType::Integer},
                                                                     {"KAMPANYA", FieldType::Integer},
                                                                     {"DUYURU", FieldType::Integer},
                                                                     {"BAKIYE", FieldType::Float}});
        for (const auto& row : a.badgeRows) {
            size_t r = p->AppendRow();
            // The first four values are cast to integers, and the fifth, the balance, is written
            // as a double.
            for (size_t c = 0; c < 4; ++c) {
                p->SetInt(r, c, static_cast<std::int64_t>(row[c]));
            }
            p->SetDouble(r, 4, row[4]);
        }
        return {PacketPtr(p)};
    });
    const char* names[] = {"BannerResimVer", "BannerResimVer2", "BannerResimVer3"};
    for (int slot = 0; slot < 3; ++slot) {
        // The slot is captured by value, so each of the three handlers keeps its own index.
        // Capturing the loop variable by reference would leave every handler reading a variable
        // that has gone out of scope.
        registry->Add(names[slot], [&a, slot](const std::vector<Value>&) -> std::vector<Value> {
            std::lock_guard lock(a.mutex);
            ++a.calls;
            // By default this returns size 0 with no bytes, which the banner rule treats as empty
            // (Bos).
            return {a.sizes[slot], StreamBytes{a.banners[slot]}};
        });
    }
    registry->Add("AcilisReklamAdet", [&a](const std::vector<Value>&) -> std::vector<Value> {
        std::lock_guard lock(a.mutex);
        ++a.calls;
        return {a.adCount};
    });
    return registry;
}

// The application object exists before the fixture's window.
struct ApplicationFirst {
    // Base classes are built before members, so the application object exists before the TForm1
    // member creates its widgets.
    ApplicationFirst() { EnsureApplication(); }
};

class NoticeSteps : public ::testing::Test, private ApplicationFirst {
protected:
    NoticeSteps() : server(NoticeRegistry(answers)) {}
    void SetUp() override {
        form.bagc.HostName = "127.0.0.1";
        // This points the form's connection at the in-process server's port. The server-down test
        // later replaces the port.
        form.bagc.Port = std::to_string(server.Port());
        // The start-up job needs the form to exist first, which is why it is wired here rather
        // than in the constructor. It is linked back to the form and to the form's own
        // announcement module.
        form.acilisIsi = std::make_shared<TForm1AcilisIsi>();
        form.acilisIsi->form = &form;
        form.acilisIsi->duyurular = form.duyuruModulu;
    }
    // This waits for any queued job before the members are destroyed in reverse order: form first,
    // then the server, then the answers.
    void TearDown() override { DrainJobs(); }
    // Runs the start-up job and waits for its completion.
    void RunStartUp() {
        form.AcilisIsiniBaslat();
        // DrainJobs returns only after the job has finished, so every assertion that follows sees
        // the final state.
        DrainJobs();
    }
    QString Caption(QWidget* page) { return form.Sayfalar()->tabText(form.Sayfalar()->indexOf(page)); }
    void SetBanner(int slot, std::string bytes) {
        // The announced size equals the byte count, so the banner is complete. A test can change
        // the size afterwards to make it incomplete.
        answers.sizes[slot] = static_cast<std::int64_t>(bytes.size());
        answers.banners[slot] = std::move(bytes);
    }

    Answers answers;
    InProcessServer server;
    ScriptedMessagePoint messages;
    FakeClock clock;
    TForm1 form;
};

TEST_F(NoticeSteps, BadgeRowNoticeLineAndBannersAfterTheStartUp) {
    // Slot 0 feeds the header animation RxGIFAnimator1, slot 1 the top strip RxGIFAnimator2, and
    // slot 2 the bottom picture in Image3.
    SetBanner(0, DemoHeaderBanner());
    SetBanner(1, DemoTopBanner());
    SetBanner(2, DemoBottomBanner());
    answers.adCount = 0;
    RunStartUp();

    EXPECT_EQ(Caption(form.ssepet), QStringLiteral("3=Sepet"));
    EXPECT_EQ(Caption(form.syeniler), QStringLiteral("12=Yeni Stoklar"));
    EXPECT_EQ(Caption(form.skampanyali), QStringLiteral("5=Kampanyalı"));
    // The count step writes "0=Duyurular" first. The badge row's value 2 wins only because that
    // step runs later.
    EXPECT_EQ(Caption(form.sTabSheetduyuru), QStringLiteral("2=Duyurular"))
        << "the badges come after the count";
    EXPECT_EQ(Caption(form.sTabbakiyeler), QStringLiteral("1500=Bakiyeler"));
    // SekmeYazisiCoz splits off the number before "=", and 3 becomes the mark "(3)".
    EXPECT_EQ(SekmeYazisiCoz(Caption(form.ssepet)).isaret, QStringLiteral("(3)")) << "drawn as a red mark";

    ASSERT_EQ(form.kayanyazi->OgeSayisi(), 1);
    EXPECT_EQ(form.kayanyazi->OgeMetni(0), QStringLiteral("<B>Duyuru</B>"));
    EXPECT_TRUE(form.kayanyazi->Calisiyor());

    ASSERT_NE(form.RxGIFAnimator1->movie(), nullptr);
    EXPECT_GT(form.RxGIFAnimator1->movie()->frameCount(), 1) << "animated";
    ASSERT_NE(form.RxGIFAnimator2->movie(), nullptr);
    EXPECT_EQ(form.RxGIFAnimator2->height(), 36) << "the top strip takes the picture's height";
    EXPECT_TRUE(form.RealTimeMarquee1->isVisibleTo(&form));
    EXPECT_TRUE(form.RealTimeMarquee1->Calisiyor());
    EXPECT_EQ(form.Image3->pixmap().height(), 48);
    // 88 is the bottom picture's 48 plus the 40 the panel keeps when no picture is shown (see the
    // blank test and AltPanelYuksekligi).
    EXPECT_EQ(form.Panel5->height(), 88) << "the picture's height and the notice line";
    // An equal cache key means the marquee draws the very pixmap held by Image3.
    EXPECT_EQ(form.duyuruModulu->RealTimeMarquee1DrawItem().cacheKey(), form.Image3->pixmap().cacheKey());
    EXPECT_EQ(messages.Count(), 0u);
}

// Only the first three entries, the http, https and mailto links, are expected to reach the
// recording shell, in click order. Every other form, including the empty text, is dropped.
TEST_F(NoticeSteps, AClickedLinkOpensOnlyWebAndMailAddresses) {
    RecordingShellPoint shell;
    const struct {
        const char* href;
        bool opened;
    } clicks[] = {
        {"https://www.zubragroup.com.tr/kampanya", true},
        {"http://b2b.example.com/", true},
        {"mailto:satis@zubragroup.com.tr", true},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"C:\\Windows\\System32\\cmd.exe", false},
        {"ms-settings:", false},
        {"javascript:alert(1)", false},
        {"calc.exe", false},
        {"", false},
    };
    QStringList expected;
    // No event loop runs between the emits, so the expected list relies on each click being
    // handled inside the emit.
    for (const auto& click : clicks) {
        emit form.kayanyazi->BaglantiTiklandi(QString::fromUtf8(click.href));
        if (click.opened) {
            expected.append(QString::fromUtf8(click.href));
        }
    }
    EXPECT_EQ(shell.targets, expected);
}

// The steps are a blank notice, an empty badge packet, a top strip of size 0, and a bottom picture
// of 10 bytes, which the banner rule calls small (Kucuk).
TEST_F(NoticeSteps, BlankNoticeNoBadgeRowEmptyAndSmallBannersChangeNothing) {
    answers.notice = "   ";
    answers.badgeRows.clear();
    SetBanner(1, "");                   // top strip of size 0
    SetBanner(2, std::string(10, 'B')); // a bottom picture of 10 bytes
    // The strip is given a nonzero height first, so that its collapse to 0 can be seen.
    form.RxGIFAnimator2->setFixedHeight(30);
    // The caption is taken before the run, since an empty badge packet must leave it untouched.
    const QString before = Caption(form.ssepet);
    RunStartUp();

    EXPECT_EQ(form.kayanyazi->OgeSayisi(), 0);
    EXPECT_TRUE(form.kayanyazi->Calisiyor()) << "the strip runs without items";
    EXPECT_EQ(Caption(form.ssepet), before) << "no badge row leaves the captions";
    EXPECT_EQ(Caption(form.sTabSheetduyuru), QStringLiteral("0=Duyurular")) << "written by the count";
    EXPECT_EQ(form.RxGIFAnimator2->height(), 0) << "the top strip collapses";
    // The 10-byte bottom picture is judged small, so the panel stays at 40 and the marquee stays
    // hidden.
    EXPECT_EQ(form.Panel5->height(), 40) << "the bottom panel keeps its height";
    EXPECT_FALSE(form.RealTimeMarquee1->isVisibleTo(&form));
    EXPECT_EQ(form.RxGIFAnimator1->movie(), nullptr);
    EXPECT_EQ(form.duyuruModulu->_acilisadet, 0);
    // An advertisement count of 0 leaves _acilisadet at 0, and no modal advertisement window
    // opens.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a count of 0 shows no advertisement";
    EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(NoticeSteps, IncompleteBannerIsNotShown) {
    SetBanner(0, DemoHeaderBanner());
    // A size of one more than the byte count is judged incomplete (Eksik), so no header animation
    // is set.
    answers.sizes[0] += 1; // the server announces one byte more than it sends
    RunStartUp();
    EXPECT_EQ(form.RxGIFAnimator1->movie(), nullptr);
}

TEST_F(NoticeSteps, AFailingStepIsShownAfterTheJobAndTheLaterStepsStillRun) {
    answers.noticeFails = true;
    RunStartUp();
    // The badge caption still changes, which shows that the steps after the failing notice step
    // ran.
    EXPECT_EQ(Caption(form.ssepet), QStringLiteral("3=Sepet")) << "the badges come after the notice line";
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().request.style, MessageStyle::ErrorDisplay);
    EXPECT_NE(shown.front().request.text.indexOf(QStringLiteral("Duyuru metni okunamadı")), -1);
}

TEST_F(NoticeSteps, ServerDownShowsEachStepsMessagesAndChangesNothing) {
    // With the port set to 1, every step that calls the server fails. That gives 72 messages, six
    // steps times twelve each.
    form.bagc.Port = "1";
    const QString before = Caption(form.ssepet);
    RunStartUp();
    // Six steps call the server: eleven attempts and the standard message each.
    EXPECT_EQ(messages.Count(), 6u * 12u);
    EXPECT_EQ(Caption(form.ssepet), before);
    EXPECT_EQ(form.kayanyazi->OgeSayisi(), 0);
    EXPECT_EQ(form.duyuruModulu->_acilisadet, 0);
}

TEST_F(NoticeSteps, TheNoticeControlsAreTheFramesNamedOnes) {
    // Each returned pointer must be non-null, carry the listed object name, and be the only child
    // of the form with that name.
    const DuyuruKontrolleri k = form.DuyuruAlanlari();
    const std::pair<const char*, QObject*> controls[] = {{"sTabSheetduyuru", k.sTabSheetduyuru},
                                                         {"gifduyuru", k.gifduyuru},
                                                         {"RxGIFAnimator1", k.RxGIFAnimator1},
                                                         {"RxGIFAnimator2", k.RxGIFAnimator2},
                                                         {"Panel5", k.Panel5},
                                                         {"RealTimeMarquee1", k.RealTimeMarquee1},
                                                         {"Image3", k.Image3},
                                                         {"kayanyazi", k.kayanyazi}};
    for (const auto& [name, control] : controls) {
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(control->objectName(), QString::fromLatin1(name));
        EXPECT_EQ(form.findChildren<QObject*>(QString::fromLatin1(name)).size(), 1) << name;
    }
}

// The announcements page and the double click, without a server.
class AnnouncementPage : public ::testing::Test, private ApplicationFirst {
protected:
    // The rows are the demo screens of kind "announcement", plus one last row with no picture. Its
    // target " #KAMPANYA# " has blanks, so HedefBul treats it as a stock search, not as the
    // campaign target.
    std::vector<DuyuruSatiri> Rows() {
        const std::vector<DemoScreen> screens = DemoScreens();
        std::vector<DuyuruSatiri> rows;
        for (const DemoScreen& s : screens) {
            if (s.kind == "announcement") {
                rows.push_back(
                    {s.picture, QString::fromStdString(s.title), QString::fromStdString(s.target)});
            }
        }
        rows.push_back({std::string(), QStringLiteral("Resimsiz"), QStringLiteral(" #KAMPANYA# ")});
        return rows;
    }
    void DoubleClick(int row) {
        QTableWidget* grid = form.duyuruModulu->Duyurular().cxGridduyuru;
        // The current cell is set and the handler is called directly, with no mouse event.
        grid->setCurrentCell(row, 0);
        form.duyuruModulu->Duyurular().cxGridduyuruBandedDuyuruDblClick();
    }
    ScriptedMessagePoint messages;
    FakeClock clock;
    TForm1 form;
};

TEST_F(AnnouncementPage, RowsArePicturesAndASecondShowDoesNotDuplicate) {
    DuyuruSayfasi& page = form.duyuruModulu->Duyurular();
    page.SatirlariYaz(Rows());
    // Writing the same rows twice must leave exactly one call's worth of rows, so the second write
    // replaces the first rather than appending.
    page.SatirlariYaz(Rows());
    QTableWidget* grid = page.cxGridduyuru;
    ASSERT_EQ(grid->rowCount(), static_cast<int>(Rows().size()));
    // A row with a picture gets a pixmap for display, and its UserRole keeps the raw bytes at
    // their original size.
    EXPECT_FALSE(grid->item(0, DuyuruSayfasi::kDuyuru)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_EQ(grid->item(0, DuyuruSayfasi::kDuyuru)->data(Qt::UserRole).toByteArray().size(),
              static_cast<qsizetype>(Rows()[0].resim.size()));
    const int last = grid->rowCount() - 1;
    EXPECT_TRUE(grid->item(last, DuyuruSayfasi::kDuyuru)->data(Qt::DecorationRole).isNull())
        << "a row without a picture is kept";
    EXPECT_EQ(grid->item(last, DuyuruSayfasi::kBaslik)->text(), QStringLiteral("Resimsiz"));
    EXPECT_TRUE(grid->isColumnHidden(DuyuruSayfasi::kBaslik));
    EXPECT_TRUE(grid->isColumnHidden(DuyuruSayfasi::kArama));
    EXPECT_EQ(grid->columnWidth(DuyuruSayfasi::kDuyuru), 605);
    // Columns and rows have fixed sizes, 605 wide and 405 high.
    EXPECT_EQ(grid->rowHeight(0), 405);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(AnnouncementPage, DoubleClickActsOnTheTargetText) {
    form.duyuruModulu->Duyurular().SatirlariYaz(Rows());
    DoubleClick(1); // "#YENİ#"
    EXPECT_EQ(form.Sayfalar()->currentWidget(), form.syeniler);
    DoubleClick(0); // "#KAMPANYA#"
    EXPECT_EQ(form.Sayfalar()->currentWidget(), form.skampanyali);
    // Resetting to index 0 lets the next checks show that a blank target neither switches the page
    // nor fills the search field.
    form.Sayfalar()->setCurrentIndex(0);
    DoubleClick(3); // blank target
    EXPECT_EQ(form.Sayfalar()->currentIndex(), 0);
    EXPECT_TRUE(form.araedit->text().isEmpty());
    EXPECT_EQ(messages.Count(), 0u);
}

// The campaign target follows the same rule as the campaign page: for a dealer of customer
// type 4, who has no campaign page, "#KAMPANYA#" opens nothing; the other targets still work.
TEST_F(AnnouncementPage, CampaignTargetOpensNoHiddenPage) {
    const struct {
        int musteriTipi;
        bool opens;
    } cases[] = {{3, true}, {4, false}, {1, true}};
    for (const auto& c : cases) {
        // The customer-type rules are applied before the rows are rewritten. With type 4 the
        // campaign double click leaves page 0 showing, while "#YENİ#" still opens the new-stock
        // page.
        form.MusteriTipiKurallari(c.musteriTipi);
        form.duyuruModulu->Duyurular().SatirlariYaz(Rows());
        form.Sayfalar()->setCurrentIndex(0);
        DoubleClick(0); // "#KAMPANYA#"
        EXPECT_EQ(form.Sayfalar()->currentWidget() == form.skampanyali, c.opens) << c.musteriTipi;
        if (!c.opens) {
            EXPECT_EQ(form.Sayfalar()->currentIndex(), 0) << c.musteriTipi;
        }
        DoubleClick(1); // "#YENİ#"
        EXPECT_EQ(form.Sayfalar()->currentWidget(), form.syeniler) << c.musteriTipi;
    }
}

} // namespace
