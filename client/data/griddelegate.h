#pragma once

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
    void ClearPictureCache() { pictures_.clear(); }
    void RowHeightChanged() { emit sizeHintChanged(QModelIndex()); }

private:
    void PaintRecordCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         bool current) const;
    const QPixmap* Picture(int record, int field) const;

    GridModel* model_;
    const GridLook* look_;
    mutable QCache<qint64, QPixmap> pictures_;
};
