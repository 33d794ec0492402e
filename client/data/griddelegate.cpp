/*
 * Paints the grid's cells by row type: group headers in bold on the group colour, group footers
 * right-aligned under a line, and record cells by their column's CellKind. Record cells show
 * fitted text, SVG icons, a check box, a decoded picture or a page's painter. Text that would not
 * show whole is offered as a tool tip. Icons are rendered once per path into a static cache, and
 * pictures are kept in pictures_ keyed by field and record, both read through the GridModel's
 * dataset.
 */
#include "client/data/griddelegate.h"

#include "client/data/clientdataset.h"
#include "client/data/fittedtext.h"
#include "client/data/gridmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSvgRenderer>
#include <QToolTip>

// Renders the SVG at 24 x 24 once per path and caches the result. An invalid resource is cached as
// a transparent image, so it is not retried. An empty path gives a null image, which paint skips.
QImage GridIcon(const QString& resourcePath) {
    static QHash<QString, QImage> cache;
    if (resourcePath.isEmpty()) {
        return {};
    }
    auto it = cache.find(resourcePath);
    if (it != cache.end()) {
        return *it;
    }
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath);
    if (renderer.isValid()) {
        QPainter p(&image);
        renderer.render(&p);
    }
    cache.insert(resourcePath, image);
    return image;
}

// Alignment, wrapping and shrinking for each text kind; any kind not listed falls to a
// left-aligned single line that is cut without shrinking.
GridDelegate::CellText GridDelegate::TextOf(CellKind kind) {
    switch (kind) {
    case CellKind::Amount:
    case CellKind::Number:
        // Numbers (and dates) are shrunk before they are cut: a figure should be read whole.
        return {Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, true};
    case CellKind::Date:
        return {Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, true};
    case CellKind::CentredText:
        return {Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, false};
    case CellKind::WrappedText:
        return {Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, false};
    default:
        return {Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, false};
    }
}

QString GridDelegate::ShownDate(const QFont& font, const QRect& room, const QString& text) {
    // A moment too wide for its column shows its day; the time is in the tool tip.
    const qsizetype blank = text.indexOf(u' ');
    // blank > 0 needs a word before the first space, so a text with no space, or one starting with
    // a space, is kept; a too-wide "A B" shows "A".
    if (blank > 0 && QFontMetrics(font).horizontalAdvance(text) > room.width()) {
        return text.left(blank);
    }
    return text;
}

// Insets 3 px left and right and 1 px top and bottom. helpEvent uses the same rectangle as
// painting, so the tool tip appears exactly when the painted text is cut.
QRect GridDelegate::TextRect(const QRect& cell) {
    return cell.adjusted(3, 1, -3, -1);
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    // A text cut to its cell shows whole as the cell's tool tip.
    if (event != nullptr && event->type() == QEvent::ToolTip && index.isValid() &&
        model_->RowTypeAt(index) == GridModel::RowType::Record) {
        const GridColumn& column = model_->Columns()[static_cast<size_t>(index.column())];
        // Only the kinds painted through FitText qualify; WrappedText is drawn with plain
        // drawText, and the icon kinds have no text here.
        if (column.kind == CellKind::Amount || column.kind == CellKind::Number ||
            column.kind == CellKind::Date || column.kind == CellKind::Text ||
            column.kind == CellKind::CentredText) {
            const CellText cell = TextOf(column.kind);
            const QString text = model_->CellTextOf(model_->RecordAt(index), index.column());
            const QString shown =
                column.kind == CellKind::Date ? ShownDate(option.font, TextRect(option.rect), text) : text;
            // A date shortened by ShownDate counts as cut. Otherwise FitText is run again with the
            // paint flags and shrink setting to learn whether painting cut the text.
            if (shown != text ||
                !FitText(option.font, TextRect(option.rect), cell.flags, shown, cell.shrink).whole) {
                // Returning true marks the event handled; otherwise the base delegate shows the
                // model's own tool tip.
                QToolTip::showText(event->globalPos(), text, view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

GridDelegate::GridDelegate(GridModel* model, const GridLook* look, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), look_(look), pictures_(64) {}

// Every cell asks for the look's row height whatever its content, so pictures are scaled into the
// row rather than growing it.
QSize GridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(40, look_->rowHeight);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    GridModel::RowType type = model_->RowTypeAt(index);
    const QRect& r = option.rect;
    if (type == GridModel::RowType::GroupHeader) {
        painter->fillRect(r, look_->groupBack);
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(Qt::black);
        // Group captions are never shrunk, only cut at the right when wider than the row.
        DrawFittedText(*painter, r.adjusted(4, 0, -4, 0),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       model_->GroupCaption(index.row()), false);
        return;
    }
    if (type == GridModel::RowType::GroupFooter) {
        painter->fillRect(r, look_->footerBack);
        painter->setPen(look_->gridLine);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->setPen(Qt::black);
        painter->setFont(option.font);
        DrawFittedText(*painter, r.adjusted(3, 0, -3, 0),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, index.data().toString());
        return;
    }
    // A record row paints as current when selected or when it holds the view's current index in
    // any column, so with single-cell focus the whole row is still highlighted.
    bool current = (option.state & QStyle::State_Selected) != 0;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        QModelIndex cur = view->currentIndex();
        // Parents are compared too, so the same row number under another parent is not taken as
        // current.
        current = current || (cur.isValid() && cur.row() == index.row() && cur.parent() == index.parent());
    }
    PaintRecordCell(painter, option, index, current);
}

void GridDelegate::PaintRecordCell(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index, bool current) const {
    const QRect& r = option.rect;
    const GridColumn& column = model_->Columns()[static_cast<size_t>(index.column())];
    int record = model_->RecordAt(index);
    // ParityRow decides the stripe and evenRowsGrey picks which parity is grey, e.g. parity 4 with
    // evenRowsGrey false paints white.
    bool even = model_->ParityRow(index) % 2 == 0;
    bool grey = look_->evenRowsGrey ? even : !even;
    QColor back = current ? look_->selection : (grey ? look_->greyRow : look_->whiteRow);
    painter->fillRect(r, back);

    switch (column.kind) {
    case CellKind::Drawn:
        // A Drawn column without a painter shows only its background and lines; the painter is
        // clipped to the cell and its state restored afterwards.
        if (column.painter) {
            painter->save();
            painter->setClipRect(r);
            column.painter(*painter, r, DrawnCellState{record, current, grey, back});
            painter->restore();
        }
        break;
    case CellKind::StockStatus:
    case CellKind::Depo2:
    case CellKind::PictureIcon:
    case CellKind::YesNo: {
        const ClientDataSet* ds = model_->DataSet();
        // Icon kinds need a bound field; CellIconPath gives the resource for the record's value,
        // and a null image leaves the cell blank.
        if (ds && column.fieldIndex >= 0) {
            QImage icon = GridIcon(CellIconPath(column.kind, *ds, record, column.fieldIndex));
            if (!icon.isNull()) {
                QRect target(0, 0, 24, 24);
                target.moveCenter(r.center());
                painter->drawImage(target, icon);
            }
        }
        break;
    }
    case CellKind::Tick: {
        QStyleOptionButton box;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        // The indicator size comes from the style for an empty option and is centred in the cell;
        // the box is ticked only when the cell text is exactly "1".
        QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, option.widget);
        indicator.moveCenter(r.center());
        box.rect = indicator;
        box.state = QStyle::State_Enabled | QStyle::State_ReadOnly |
                    (model_->CellTextOf(record, index.column()) == QLatin1String("1") ? QStyle::State_On
                                                                                      : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        break;
    }
    case CellKind::Image: {
        if (const QPixmap* picture = Picture(record, column.fieldIndex)) {
            // Scaled into the cell less 2 px on each side with its aspect ratio kept, e.g. a 200 x
            // 100 picture in a 60 x 34 cell is drawn 56 x 28, centred.
            QSize size = picture->size().scaled(r.size() - QSize(4, 4), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(r.center());
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawPixmap(target, *picture);
        }
        break;
    }
    default: {
        const CellText cell = TextOf(column.kind);
        painter->setFont(option.font);
        painter->setPen(current ? look_->selectionText : QColor(Qt::black));
        QString text = model_->CellTextOf(record, index.column());
        if (column.kind == CellKind::Date) {
            text = ShownDate(option.font, TextRect(r), text);
        }
        // Wrapped text uses plain drawText, so it is neither shrunk, elided nor reported to the
        // fitted-text watcher.
        if (column.kind == CellKind::WrappedText) {
            painter->drawText(TextRect(r), cell.flags, text);
        } else {
            DrawFittedText(*painter, TextRect(r), cell.flags, text, cell.shrink);
        }
        break;
    }
    }
    // The right and bottom lines are drawn after the content, so no content covers them.
    painter->setPen(look_->gridLine);
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
}

const QPixmap* GridDelegate::Picture(int record, int field) const {
    const ClientDataSet* ds = model_->DataSet();
    // No dataset, a negative index or a null value gives no picture.
    if (!ds || field < 0 || record < 0 || ds->IsNull(record, field)) {
        return nullptr;
    }
    // Field in the high 32 bits and record in the low, so each pair has its own key; record is
    // non-negative here, so the OR cannot spill into the field bits.
    qint64 key = (static_cast<qint64>(field) << 32) | record;
    if (QPixmap* cached = pictures_.object(key)) {
        return cached;
    }
    // QImage::fromData guesses the format from the bytes; bytes that do not decode return null and
    // are not cached, so they are decoded again on every paint.
    std::string_view bytes = ds->RawText(record, field);
    QImage image =
        QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (image.isNull()) {
        return nullptr;
    }
    // The new pixmap is handed to pictures_ and the caller draws with the returned pointer
    // straight away.
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    pictures_.insert(key, pixmap);
    return pixmap;
}
