// Amounts in cells too narrow for them: the grid's cells, footer and headers are painted onto
// a device that records the texts drawn, and what was drawn must be the whole text or its
// beginning cut with "…", never its end (a right-aligned "30.195,00" once read "0.195,00").

#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/fittedtext.h"
#include "client/data/gridheader.h"
#include "common/numbers.h"
#include "tests/client/data/data_testutil.h"

#include <QAbstractItemView>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <gtest/gtest.h>

namespace {

// A text drawn: what, and from where to where on its line (a text wider than its cell is
// drawn whole and clipped, so the extent tells whether it was seen whole).
struct DrawnText {
    QString text;
    double left = 0;
    double right = 0;
};

// A paint engine that keeps every text item drawn and draws nothing else.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(std::vector<DrawnText>& texts) : texts_(texts) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // The default shapes end in each other's default; nothing but text is recorded.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        texts_.push_back({item.text(), at.x(), at.x() + item.width()});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    std::vector<DrawnText>& texts_;
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : size_(size), engine_(texts) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<DrawnText> texts;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize size_;
    mutable RecordingEngine engine_;
};

// The drawn text is the whole text, or its beginning followed by "…".
::testing::AssertionResult WholeOrCutAtTheRight(const QString& drawn, const QString& whole) {
    if (drawn == whole) {
        return ::testing::AssertionSuccess();
    }
    if (drawn.endsWith(QChar(0x2026)) && drawn.size() > 1 && whole.startsWith(drawn.chopped(1))) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "drew \"" << drawn.toStdString() << "\" for \"" << whole.toStdString() << "\"";
}

// The text was drawn within [left, right] of its line, as the whole text or its beginning cut
// with "…".
::testing::AssertionResult ShownWithin(const DrawnText& drawn, const QString& whole, int left, int right) {
    if (drawn.left < left - 0.5 || drawn.right > right + 1.5) {
        return ::testing::AssertionFailure()
               << "\"" << drawn.text.toStdString() << "\" drawn from " << drawn.left << " to " << drawn.right
               << ", outside " << left << ".." << right;
    }
    return WholeOrCutAtTheRight(drawn.text, whole);
}

const GridColumnDef kColumns[] = {
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"Tutar", "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Depo1", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
    {"Kampanyalı", "K", ColumnShow::Visible, 1, CellKind::YesNo},
};

class CellTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataTestApp();
        SetDefaultSeparators({U',', U'.'});
        grid = std::make_unique<DataGrid>();
        grid->SetColumns(kColumns);
        grid->SetHeaderHeight(40);
        grid->resize(600, 300);
        ds.LoadPacket(MakePacket(
            {{"BARKOD", FieldType::String},
             {"TUTAR", FieldType::Float},
             {"DURUM", FieldType::Integer},
             {"K", FieldType::Integer}},
            {{"A-1", "30195", "1", "0"}, {"B-2", "2520000", "1", "1"}, {"C-3", "28313.37", "0", "0"}}));
        SayiFormatla(ds);
        grid->SetDataSet(&ds);
        grid->SetFooterSummary(grid->ColumnByField(QStringLiteral("TUTAR")), SummaryKind::Sum);
        grid->show();
    }

    // The texts drawn for one cell of the amount column at the width.
    std::vector<DrawnText> PaintCell(int record, int width) {
        const int column = grid->ColumnByField(QStringLiteral("TUTAR"));
        grid->SetColumnWidth(column, width);
        QAbstractItemView* view = grid->View();
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.font = view->font();
        option.widget = view;
        const QModelIndex index = grid->Model()->IndexOfRecord(record, column);
        option.rect = QRect(0, 0, width, grid->RowHeight());
        TextRecorder device(QSize(width, grid->RowHeight()));
        QPainter painter(&device);
        view->itemDelegate()->paint(&painter, option, index);
        painter.end();
        return device.texts;
    }

    ClientDataSet ds;
    std::unique_ptr<DataGrid> grid;
};

TEST_F(CellTextTest, AmountCellsKeepTheirLeadingDigits) {
    const struct {
        int record;
        const char* whole;
    } amounts[] = {{0, "30.195,00"}, {1, "2.520.000,00"}, {2, "28.313,37"}};
    for (const auto& a : amounts) {
        for (int width : {200, 80, 60, 45, 30}) {
            const std::vector<DrawnText> drawn = PaintCell(a.record, width);
            ASSERT_EQ(drawn.size(), 1u) << a.whole << " in " << width;
            // The cell's text room is 3 pixels in from each side.
            EXPECT_TRUE(ShownWithin(drawn.front(), QString::fromUtf8(a.whole), 3, width - 4))
                << "width " << width;
        }
        EXPECT_EQ(PaintCell(a.record, 200).front().text, QString::fromUtf8(a.whole)) << "room enough: whole";
    }
    // A little too narrow: the amount shrinks and stays whole rather than being cut.
    const QFontMetrics metrics(grid->View()->font());
    const int justTooNarrow = metrics.horizontalAdvance(QStringLiteral("30.195,00")) + 6 - 4;
    EXPECT_EQ(PaintCell(0, justTooNarrow).front().text, QStringLiteral("30.195,00"));
}

TEST_F(CellTextTest, FooterSumKeepsItsLeadingDigits) {
    const int column = grid->ColumnByField(QStringLiteral("TUTAR"));
    const QString whole = grid->FooterText(column);
    ASSERT_EQ(whole, QStringLiteral("2.578.508,37"));
    auto* footer = grid->findChild<GridFooter*>();
    ASSERT_NE(footer, nullptr);
    for (int width : {200, 70, 40}) {
        grid->SetColumnWidth(column, width);
        TextRecorder device(footer->size());
        footer->render(&device);
        ASSERT_EQ(device.texts.size(), 1u) << width;
        // The footer's cells stand under the view's viewport.
        const QAbstractItemView* view = grid->View();
        const int left =
            view->x() + view->viewport()->x() - footer->x() + grid->Header()->sectionViewportPosition(column);
        EXPECT_TRUE(ShownWithin(device.texts.front(), whole, left + 3, left + width - 5))
            << "width " << width;
    }
}

TEST_F(CellTextTest, NarrowIconColumnsShowTheirCaptionsWhole) {
    GridHeader* header = grid->Header();
    for (const char* field : {"DURUM", "K"}) {
        const int column = grid->ColumnByField(QString::fromLatin1(field));
        grid->SetColumnWidth(column, 50);
        const QString caption = grid->ColumnCaption(column);
        const GridHeader::SectionLayout layout = header->Layout(column);
        EXPECT_TRUE(WholeOrCutAtTheRight(layout.fitted.text, caption)) << field;
        // Every caption is the header's tool tip, whole.
        EXPECT_EQ(grid->Model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString(), caption);
        // The filter button stays where a press finds it, apart from the caption.
        EXPECT_FALSE(header->FilterButtonRect(column).isEmpty()) << field;
        EXPECT_FALSE(header->FilterButtonRect(column).intersects(layout.text)) << field;
    }
    // "Depo1" fits a 50-pixel column when it has the width to itself: shown whole.
    EXPECT_EQ(header->Layout(grid->ColumnByField(QStringLiteral("DURUM"))).fitted.text,
              QStringLiteral("Depo1"));
}

TEST(FitText, WrappedLinesShrinkOrCutAtTheRight) {
    DataTestApp();
    const QFont font = QApplication::font();
    const QString text = QStringLiteral("Liste Fiyatı: 2.520.000,00\nKDV li Fiyat: 3.024.000,00");
    const int flags = Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap;
    const FittedText roomy = FitText(font, QRect(0, 0, 400, 100), flags, text);
    EXPECT_TRUE(roomy.whole);
    EXPECT_FALSE(roomy.shrunk);
    const FittedText cut = FitText(font, QRect(0, 0, 40, 100), flags, text);
    EXPECT_FALSE(cut.whole);
    const QStringList lines = cut.text.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(WholeOrCutAtTheRight(lines[0], QStringLiteral("Liste Fiyatı: 2.520.000,00")));
    EXPECT_TRUE(WholeOrCutAtTheRight(lines[1], QStringLiteral("KDV li Fiyat: 3.024.000,00")));
}

} // namespace
