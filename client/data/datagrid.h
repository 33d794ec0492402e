#pragma once

#include "client/data/gridlogic.h"
#include "client/data/gridlook.h"
#include "client/data/gridmodel.h"

#include <QSet>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <iterator>
#include <vector>

class ClientDataSet;
class GridDelegate;
class GridFooter;
class GridHeader;
class QMenu;

class DataGrid;

// The table view inside a DataGrid; it passes typing, double clicks and the popup menu to
// the grid.
class GridView : public QTreeView {
    Q_OBJECT
public:
    explicit GridView(DataGrid* grid);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The grid's own incremental search replaces the view's keyboard search.
    void keyboardSearch(const QString&) override {}

private:
    DataGrid* grid_;
};

// The one grid component of the program: a read-only view of a ClientDataSet configured by a
// static table of column definitions. Offers the focused row and column, double-click and
// popup hooks, incremental search, header filters, the column chooser, footer and group
// summaries, grouping, sorting by header, the weight width rule and best fit, and detaching
// from its dataset during a refill.
//
// A page declares
//     static const GridColumnDef kColumns[] = {{"Barkod", "BARKOD", ColumnShow::Visible, 2,
//     CellKind::WrappedText}, ...};
// and calls grid->SetColumns(kColumns); grid->SetDataSet(&stok); ...
class DataGrid : public QWidget {
    Q_OBJECT
public:
    using RowHook = std::function<void(int record, int column)>;
    using PopupHook = std::function<void(int record, int column, const QPoint& globalPos)>;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // ---- Columns ----
    void SetColumns(const GridColumnDef* defs, size_t count);
    template <size_t N> void SetColumns(const GridColumnDef (&defs)[N]) { SetColumns(defs, N); }
    int ColumnCount() const;
    int ColumnByField(const QString& field) const;     // first column bound to the field; -1
    int ColumnByCaption(const QString& caption) const; // first column with the caption; -1
    QString ColumnCaption(int column) const;
    QString ColumnField(int column) const;
    CellKind ColumnKind(int column) const;
    bool ColumnVisible(int column) const;
    void SetColumnVisible(int column, bool visible);
    bool ColumnOffered(int column) const;
    void SetColumnOffered(int column, bool offered);
    int ColumnWeight(int column) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // The captions the column chooser lists: the offered columns in display order.
    QStringList ChooserCaptions() const;
    // Visible columns in display order.
    std::vector<int> VisibleColumns() const;
    void SetCellPainter(int column, CellPainter painter);
    void SetCellTextProvider(int column, CellTextProvider provider);

    // ---- Dataset ----
    void SetDataSet(ClientDataSet* dataSet); // attaches
    ClientDataSet* DataSet() const { return dataSet_; }
    // Detached, the grid shows nothing and ignores the dataset until Attach.
    void Detach();
    void Attach();
    bool Attached() const { return attached_; }
    // A batch update: the grid neither repaints nor rebuilds until the matching EndUpdate,
    // which rebuilds once when anything changed.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updateDepth_ > 0; }

    // ---- Look ----
    void SetGridFont(const QFont& font);
    void SetRowHeight(int height);
    int RowHeight() const { return look_.rowHeight; }
    void SetHeaderHeight(int height);
    int HeaderHeight() const { return look_.headerHeight; }
    // true: even rows light grey, odd white; false: the other way round.
    void SetEvenRowsGrey(bool grey);
    bool EvenRowsGrey() const { return look_.evenRowsGrey; }
    // Takes the colours of another look (rows, selection, header, lines, groups, footer); the
    // sizes and the row order of the colours stay.
    void SetColours(const GridLook& look);
    // The light blue look "VS2010" of the document windows, beside the program's red headers.
    static GridLook Vs2010Look();
    void SetHeaderVisible(bool visible);
    // Tall rows (pictures) scroll by pixel rather than by row.
    void SetScrollPerPixel(bool on);
    const GridLook& Look() const { return look_; }

    // ---- Behaviour ----
    void SetRowSelect(bool wholeRow); // false: single cells can be focused
    bool RowSelect() const { return rowSelect_; }
    void SetSortingEnabled(bool on); // on by default, as the grids of this program have it
    bool SortingEnabled() const { return sorting_; }
    void SetFilterButtons(bool on);
    void SetColumnChooser(bool on);
    void SetIncrementalSearch(bool on);
    void SetDoubleClickHook(RowHook hook) { doubleClick_ = std::move(hook); }
    void SetPopupHook(PopupHook hook) { popup_ = std::move(hook); }
    // Shows the menu on a right click over a focused row (a convenience over SetPopupHook).
    void SetPopupMenu(QMenu* menu);

    // ---- Focus ----
    int FocusedRecord() const; // dataset record index, -1 when none
    int FocusedColumn() const; // column index, -1 when none
    QString FocusedColumnField() const;
    void SetFocusedRecord(int record);
    void SetFocusedColumn(int column);
    void FocusFirstRecord();

    // ---- Shown rows ----
    // Records as shown, in order (all groups expanded).
    const std::vector<int>& ShownRecords() const;
    int ShownRecordCount() const;
    QString CellText(int record, int column) const;

    // ---- Filters ----
    QStringList FilterValues(int column) const;
    void SetColumnFilter(int column, const QStringList& ticked);
    void ClearColumnFilter(int column);
    void ClearFilters();
    bool IsFiltered() const;
    void OpenFilterPopup(int column); // the header button

    // ---- Incremental search ----
    // Moves the focus to the next row (from the focused one) whose focused column starts with
    // the text; returns false and keeps the focus when none does.
    bool IncrementalSearch(const QString& text);
    QString SearchText() const { return searchText_; }
    void ClearSearch() { searchText_.clear(); }

    // ---- Sorting ----
    void SortByColumn(int column, Qt::SortOrder order);
    void ClearSort();

    // ---- Summaries ----
    void SetFooterSummary(int column, SummaryKind kind);
    void SetGroupSummary(int column, SummaryKind kind);
    void ClearSummaries();
    QString FooterText(int column) const;
    bool FooterVisible() const;

    // ---- Grouping ----
    void GroupByColumn(int column); // -1 ungroups
    int GroupColumn() const;
    int GroupCount() const;
    QString GroupText(int group) const; // the group's value
    int GroupRecordCount(int group) const;
    QString GroupFooterText(int group, int column) const;
    bool GroupExpanded(int group) const;
    void SetGroupExpanded(int group, bool expanded);
    void ExpandAllGroups();
    void CollapseAllGroups();

    // ---- Widths ----
    // Each visible column gets weight x unit, unit = (gridWidth - 30) / sum of visible weights
    // (whole part); gridWidth -1 takes the grid's own width.
    void ApplyWeightWidths(int gridWidth = -1);
    // Widens the visible columns whose caption would be cut to the width it needs, taking that
    // width from the columns that have more than theirs (in proportion to what they can give),
    // so the grid's total width stays where it can; called by ApplyWeightWidths, and by pages
    // that set their widths themselves. The `fixed` columns keep the width the page gave them.
    void KeepCaptionsWhole(const std::vector<int>& fixed = {});
    // Fits every visible column to its caption and content.
    void BestFit();
    void BestFitColumn(int column);

    GridView* View() const { return view_; }
    GridModel* Model() const { return model_; }
    GridHeader* Header() const { return header_; }

signals:
    void FocusedRecordChanged(int record);

private:
    friend class GridView;
    void OnCurrentChanged(const QModelIndex& current);
    void OnRebuilt();
    void OnHeaderClicked(int logical);
    void ShowChooser(const QPoint& pos);
    void UpdateFooter();
    void ApplyVisibility();
    void HandleDoubleClick(const QPoint& pos);
    void HandleContextMenu(const QPoint& pos, const QPoint& globalPos);
    bool HandleSearchKey(QKeyEvent* event);
    void CheckColumn(int column) const;
    QModelIndex FirstRecordIndex() const;

    GridLook look_;
    GridModel* model_;
    GridView* view_;
    GridHeader* header_;
    GridDelegate* delegate_;
    GridFooter* footer_;
    ClientDataSet* dataSet_ = nullptr;
    bool attached_ = false;
    int updateDepth_ = 0;
    bool rowSelect_ = true;
    bool sorting_ = true;
    bool chooser_ = true;
    bool incremental_ = true;
    RowHook doubleClick_;
    PopupHook popup_;
    QString searchText_;
    bool searching_ = false;
    QSet<QString> expandedGroups_;
    bool restoringGroups_ = false;
};
