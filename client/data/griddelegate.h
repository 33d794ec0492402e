#pragma once

#include "client/data/gridlogic.h"
#include "client/data/gridlook.h"

#include <QCache>
#include <QStyledItemDelegate>

class GridModel;

// Paints every cell of a DataGrid by its column's kind: texts, amounts, dates, the status,
// VAR/YOK, picture and yes/no icons, the tick box, page-drawn cells and pictures; row colours
// by parity, the current row in the selection colour, group and group footer rows.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(GridModel* model, const GridLook* look, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A text cell's text, whole, as its tool tip when the cell had to cut it.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    void ClearPictureCache() { pictures_.clear(); }

    // How a text cell of a kind is drawn: its alignment and wrapping, and whether a text too
    // wide for it is first shrunk (numbers) or only cut with "…".
    struct CellText {
        int flags;
        bool shrink;
    };
    static CellText TextOf(CellKind kind);
    // The room of a cell's text.
    static QRect TextRect(const QRect& cell);
    // A date cell's text as shown: a date and time too wide for the room shows the date.
    static QString ShownDate(const QFont& font, const QRect& room, const QString& text);
    void RowHeightChanged() { emit sizeHintChanged(QModelIndex()); }

private:
    void PaintRecordCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         bool current) const;
    const QPixmap* Picture(int record, int field) const;

    GridModel* model_;
    const GridLook* look_;
    mutable QCache<qint64, QPixmap> pictures_;
};
