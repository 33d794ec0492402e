#pragma once

#include "client/data/fittedtext.h"
#include "client/data/gridlook.h"

#include <QFrame>
#include <QHeaderView>
#include <QWidget>

class GridModel;
class QListWidget;

// The header of a DataGrid: red cells with white bold captions (wrapped), the sort mark, and a
// filter button at the right of every bound column whose press opens the value list.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(GridModel* model, const GridLook* look, QWidget* parent = nullptr);

    void SetFilterButtons(bool on);
    bool FilterButtons() const { return filterButtons_; }
    // The filter button's rectangle of a section, in header coordinates (empty without one).
    QRect FilterButtonRect(int logicalIndex) const;
    QSize sizeHint() const override;

    // Where a section draws its caption, sort mark and filter button. The caption goes beside
    // them when it fits there; in a narrow column it goes over the whole width with the mark and
    // the button in a strip under it; a caption still too wide is shrunk, then cut with "…"
    // (the header's tool tip shows every caption whole).
    struct SectionLayout {
        QRect text;
        FittedText fitted;
        QRect button;     // the funnel; empty without one
        QRect buttonArea; // where a press opens the filter
        QPoint sortMark;  // centre of the sort mark; null when not sorted
    };
    SectionLayout Layout(int logicalIndex) const;
    // The narrowest width of a section at which its caption is drawn whole (wrapped or a little
    // smaller, never cut); 0 for a hidden header.
    int CaptionWidth(int logicalIndex) const;

signals:
    void FilterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool HasFilterButton(int logicalIndex) const;
    SectionLayout Layout(const QRect& rect, int logicalIndex) const;

    GridModel* gridModel_;
    const GridLook* look_;
    bool filterButtons_ = true;
    bool swallowRelease_ = false;
};

// The footer row under a DataGrid: each column's summary (count, sum, average) under it,
// aligned with the header sections as they are sized, moved and scrolled.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(GridModel* model, QHeaderView* header, const GridLook* look, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void SetViewportOffset(int x) { offset_ = x; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridModel* model_;
    QHeaderView* header_;
    const GridLook* look_;
    int offset_ = 0;
};

// The value list of a column filter, as spreadsheet programs show it: every value with a tick,
// "(Tümü)" to tick or clear all, "Tamam" to apply and "Vazgeç" to leave.
class FilterPopup : public QFrame {
    Q_OBJECT
public:
    FilterPopup(const QStringList& values, const QSet<QString>* ticked, QWidget* parent = nullptr);
    QSet<QString> Ticked() const;
    bool AllTicked() const;

signals:
    void Accepted();

private:
    QListWidget* list_;
};
