/*
 * Draws and handles a grid's column header, its footer strip and the value-tick popup used for
 * column filters. GridHeader computes one SectionLayout per section, placing the caption beside or
 * above the sort mark and filter funnel. Painting, funnel hit-testing and CaptionWidth's width
 * search all use that same layout, so they stay consistent. A press on a funnel emits
 * FilterButtonClicked and swallows the matching release, so the base header never sorts or drags
 * on it. GridFooter paints the model's footer texts under each visible section in the header's
 * visual order. FilterPopup offers the values with an all-item in row 0.
 */
#include "client/data/gridheader.h"

#include "client/data/fittedtext.h"
#include "client/data/gridmodel.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The width reserved for the funnel: a strip at the right of the section, or in the stacked layout
// a strip along the bottom.
constexpr int kFilterButtonWidth = 14;

} // namespace

GridHeader::GridHeader(GridModel* model, const GridLook* look, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), gridModel_(model), look_(look) {
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
    // Sections may shrink to 8 px, which is also the lower bound CaptionWidth searches from.
    setMinimumSectionSize(8);
}

void GridHeader::SetFilterButtons(bool on) {
    filterButtons_ = on;
    viewport()->update();
}

QSize GridHeader::sizeHint() const {
    QSize hint = QHeaderView::sizeHint();
    hint.setHeight(look_->headerHeight);
    return hint;
}

bool GridHeader::HasFilterButton(int logicalIndex) const {
    // A funnel requires buttons to be switched on, an index within the model's columns, a bound
    // field, and a kind other than Image or Drawn.
    if (!filterButtons_ || logicalIndex < 0 ||
        static_cast<size_t>(logicalIndex) >= gridModel_->Columns().size()) {
        return false;
    }
    const GridColumn& c = gridModel_->Columns()[static_cast<size_t>(logicalIndex)];
    return !c.field.isEmpty() && c.kind != CellKind::Image && c.kind != CellKind::Drawn;
}

GridHeader::SectionLayout GridHeader::Layout(const QRect& rect, int logicalIndex) const {
    SectionLayout layout;
    QFont bold = font();
    bold.setBold(true);
    const QString caption = model()->headerData(logicalIndex, Qt::Horizontal).toString();
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // The funnel only appears in sections at least 20 px wide (14 + 6), so a narrower section
    // never gets a funnel hit area.
    const bool button = HasFilterButton(logicalIndex) && rect.width() >= kFilterButtonWidth + 6;
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == logicalIndex;
    const QRect inner = rect.adjusted(3, 1, -3, -1);

    // Beside each other: the caption, the sort mark and the filter button in one row.
    QRect beside = inner;
    if (button) {
        // The caption area ends 3 px before the funnel strip. A sort mark takes 9 px more, with
        // its centre drawn 5 px past the caption's right edge.
        beside.setRight(rect.right() - kFilterButtonWidth - 3);
    }
    if (sorted) {
        beside.setRight(beside.right() - 9);
    }
    auto besideLayout = [&](const FittedText& fitted) {
        layout.text = beside;
        layout.fitted = fitted;
        if (button) {
            layout.button = QRect(rect.right() - kFilterButtonWidth - 1, rect.center().y() - 5, 10, 10);
            layout.buttonArea = QRect(rect.right() - kFilterButtonWidth - 1, rect.top() + 2,
                                      kFilterButtonWidth, rect.height() - 4);
        }
        if (sorted) {
            layout.sortMark = QPoint(beside.right() + 5, rect.center().y());
        }
    };
    FittedText fitted = FitText(bold, beside, flags, caption, false);
    // Only a whole fit is accepted here; otherwise the stacked layout and then the forced beside
    // layout are tried.
    if (fitted.whole) {
        besideLayout(fitted);
        return layout;
    }
    // A narrow column (the icon columns): the caption over the whole width, the sort mark and
    // the filter button in a strip under it, so that "Depo1" is not cut to "epo".
    const QRect over = inner.adjusted(0, 0, 0, -kFilterButtonWidth);
    // Stacking is only worth it when there is a mark or funnel to move, and the room above the 14
    // px strip is at least three quarters of a line. For example, a 40 px header leaves 24 px,
    // which passes for a 16 px line (12 needed).
    if ((button || sorted) && over.height() >= QFontMetrics(bold).height() * 3 / 4) {
        FittedText stacked = FitText(bold, over, flags, caption, true);
        if (stacked.whole) {
            layout.text = over;
            layout.fitted = stacked;
            const int strip = rect.bottom() - kFilterButtonWidth;
            if (button) {
                layout.button = QRect(rect.right() - kFilterButtonWidth, strip + 2, 10, 10);
                layout.buttonArea = QRect(rect.right() - kFilterButtonWidth - 2, strip,
                                          kFilterButtonWidth + 2, kFilterButtonWidth);
            }
            if (sorted) {
                layout.sortMark = QPoint(rect.left() + 8, strip + 7);
            }
            return layout;
        }
    }
    // Still too wide: shrunk, then cut with "…"; the caption shows whole as the tool tip.
    besideLayout(FitText(bold, beside, flags, caption, true));
    return layout;
}

int GridHeader::CaptionWidth(int logicalIndex) const {
    // Finds the narrowest width at which the caption fits whole, assuming that once it fits it
    // keeps fitting at greater widths. It returns 0 when the header is hidden, and 1024 when even
    // 1024 px is not enough. From 8..1024, about ten Layout calls settle the answer.
    const int h = std::max(height(), sizeHint().height());
    if (isHidden() || h <= 0) {
        return 0;
    }
    auto whole = [&](int w) { return Layout(QRect(0, 0, w, h), logicalIndex).fitted.whole; };
    // Whole from some width on: the narrowest such width, found by halving.
    int low = 8;
    int high = 1024;
    if (!whole(high)) {
        return high;
    }
    while (low < high) {
        const int mid = (low + high) / 2;
        if (whole(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return low;
}

GridHeader::SectionLayout GridHeader::Layout(int logicalIndex) const {
    // Built in viewport coordinates, so buttonArea can be compared directly with mouse positions.
    return Layout(QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()),
                  logicalIndex);
}

QRect GridHeader::FilterButtonRect(int logicalIndex) const {
    // An empty rectangle contains no point, so sections without a funnel, and hidden ones, never
    // catch a press.
    if (!HasFilterButton(logicalIndex) || isSectionHidden(logicalIndex)) {
        return {};
    }
    return Layout(logicalIndex).buttonArea;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) {
        return;
    }
    painter->save();
    painter->fillRect(rect, look_->headerBack);
    painter->setPen(look_->headerBack.darker(140));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const SectionLayout layout = Layout(rect, logicalIndex);
    if (!layout.sortMark.isNull()) {
        QPainterPath mark;
        const int cx = layout.sortMark.x();
        const int cy = layout.sortMark.y();
        // Ascending draws a triangle pointing up (base at cy + 2, apex at cy - 2); descending
        // flips it.
        if (sortIndicatorOrder() == Qt::AscendingOrder) {
            mark.moveTo(cx - 3, cy + 2);
            mark.lineTo(cx + 3, cy + 2);
            mark.lineTo(cx, cy - 2);
        } else {
            mark.moveTo(cx - 3, cy - 2);
            mark.lineTo(cx + 3, cy - 2);
            mark.lineTo(cx, cy + 2);
        }
        mark.closeSubpath();
        painter->fillPath(mark, look_->headerText);
    }
    painter->setFont(layout.fitted.font);
    painter->setPen(look_->headerText);
    // Word wrap is used only for a whole fit; a cut text stays on a single line so its "…" ends
    // the visible line.
    painter->drawText(layout.text,
                      Qt::AlignCenter | (layout.fitted.whole ? Qt::TextWordWrap : Qt::TextSingleLine),
                      layout.fitted.text);
    FittedTextPainted(painter->device(), model()->headerData(logicalIndex, Qt::Horizontal).toString(),
                      layout.fitted);

    if (!layout.button.isEmpty()) {
        // A small funnel; filled when the column is filtered.
        const QRect b = layout.button;
        QPainterPath funnel;
        funnel.moveTo(b.left(), b.top());
        funnel.lineTo(b.right(), b.top());
        funnel.lineTo(b.center().x() + 1, b.center().y());
        funnel.lineTo(b.center().x() + 1, b.bottom());
        funnel.lineTo(b.center().x() - 1, b.bottom() - 1);
        funnel.lineTo(b.center().x() - 1, b.center().y());
        funnel.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        // The funnel is filled only while the model reports a filter on this column; its outline
        // is always drawn.
        if (gridModel_->HasFilter(logicalIndex)) {
            painter->fillPath(funnel, QColor(255, 230, 90));
        }
        painter->setPen(look_->headerText);
        painter->drawPath(funnel);
    }
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        int logical = logicalIndexAt(event->position().toPoint());
        // The press is not passed to QHeaderView, so a funnel click starts no sort, selection or
        // section move.
        if (logical >= 0 && FilterButtonRect(logical).contains(event->position().toPoint())) {
            swallowRelease_ = true;
            emit FilterButtonClicked(logical);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* event) {
    // The base class never saw the press, so the matching release is dropped too.
    if (swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

GridFooter::GridFooter(GridModel* model, QHeaderView* header, const GridLook* look, QWidget* parent)
    : QWidget(parent), model_(model), header_(header), look_(look) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize GridFooter::sizeHint() const {
    // One line of the font plus 10 px; the width is only a nominal value, since the size policy
    // fixes just the height.
    return QSize(100, fontMetrics().height() + 10);
}

void GridFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), look_->footerBack);
    painter.setPen(look_->gridLine);
    painter.drawLine(rect().topLeft(), rect().topRight());
    // Walking visual positions keeps footer cells under moved columns; offset_ shifts every cell
    // by the same amount.
    for (int visual = 0; visual < header_->count(); ++visual) {
        int logical = header_->logicalIndex(visual);
        if (header_->isSectionHidden(logical)) {
            continue;
        }
        QString text = model_->FooterText(logical);
        // Sections with no footer text get neither a frame nor text.
        if (text.isEmpty()) {
            continue;
        }
        QRect cell(offset_ + header_->sectionViewportPosition(logical), 2, header_->sectionSize(logical),
                   height() - 4);
        painter.setPen(look_->gridLine);
        painter.drawRect(cell.adjusted(1, 0, -2, -1));
        painter.setPen(Qt::black);
        DrawFittedText(painter, cell.adjusted(3, 0, -4, 0),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

FilterPopup::FilterPopup(const QStringList& values, const QSet<QString>* ticked, QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    list_ = new QListWidget(this);
    auto* all = new QListWidgetItem(QStringLiteral("(Tümü)"), list_);
    all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    bool allTicked = true;
    for (const QString& v : values) {
        auto* item = new QListWidgetItem(v, list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // A null `ticked` means no filter yet, so every value starts ticked. With no values at
        // all, the all-item also starts ticked.
        bool on = !ticked || ticked->contains(v);
        allTicked = allTicked && on;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    all->setCheckState(allTicked ? Qt::Checked : Qt::Unchecked);
    connect(list_, &QListWidget::itemChanged, this, [this, all](QListWidgetItem* item) {
        // Only the all-item propagates, and QSignalBlocker keeps the per-item changes from
        // re-entering this slot. Unticking a single value does not update the all-item.
        if (item != all) {
            return;
        }
        QSignalBlocker block(list_);
        for (int i = 1; i < list_->count(); ++i) {
            list_->item(i)->setCheckState(all->checkState());
        }
    });
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("Tamam"), this);
    auto* cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Accepted is emitted before close(). The popup deletes itself on close, so receivers must
    // read Ticked() inside their slot.
    connect(ok, &QPushButton::clicked, this, [this]() {
        emit Accepted();
        close();
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    resize(220, 300);
}

QSet<QString> FilterPopup::Ticked() const {
    QSet<QString> ticked;
    // Starts at 1 to skip the all-item in row 0.
    for (int i = 1; i < list_->count(); ++i) {
        if (list_->item(i)->checkState() == Qt::Checked) {
            ticked.insert(list_->item(i)->text());
        }
    }
    return ticked;
}

bool FilterPopup::AllTicked() const {
    // With no values this returns true, the same as when every value is ticked.
    for (int i = 1; i < list_->count(); ++i) {
        if (list_->item(i)->checkState() != Qt::Checked) {
            return false;
        }
    }
    return true;
}
