#pragma once

#include "client/data/clientdataset.h"
#include "client/data/gridlogic.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class ClientDataSet;
class QPainter;

// What a page's painter of a drawn cell gets: the record, whether the row is selected, the
// row's parity colour and the background the grid would use.
struct DrawnCellState {
    int record = -1;
    bool selected = false;
    bool greyRow = false;
    QColor background;
};
using CellPainter = std::function<void(QPainter& painter, const QRect& rect, const DrawnCellState& state)>;
// The text of an unbound or drawn cell for the export, filters and search.
using CellTextProvider = std::function<QString(int record)>;

// One column of a grid at run time: its definition plus what a page set later.
struct GridColumn {
    QString caption; // shown in the header; the field name when the definition had none
    QString field;   // empty for an unbound column
    bool visible = true;
    bool offered = true;
    int weight = 1;
    CellKind kind = CellKind::Text;
    int fieldIndex = -1; // the field's position in the attached dataset, -1 when absent
    CellPainter painter;
    CellTextProvider textProvider;
    std::optional<SummaryKind> footer;
    std::optional<SummaryKind> groupFooter;
};

// The item model of a DataGrid over a ClientDataSet: one top-level item per shown record, or,
// when grouped, one item per group whose children are its records and a group footer row.
// Keeps the filtered and sorted record order; reads cells straight from the dataset.
class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { RecordRole = Qt::UserRole + 1, RowTypeRole };
    enum class RowType { Record, GroupHeader, GroupFooter };

    explicit GridModel(QObject* parent = nullptr);

    std::vector<GridColumn>& Columns() { return columns_; }
    const std::vector<GridColumn>& Columns() const { return columns_; }
    void SetColumns(std::vector<GridColumn> columns);

    // A null dataset shows nothing (detached).
    void SetDataSet(ClientDataSet* dataSet);
    ClientDataSet* DataSet() const { return dataSet_; }
    // While frozen, dataset signals only mark the model stale; Thaw rebuilds once.
    void Freeze();
    void Thaw();
    bool Frozen() const { return frozen_ > 0; }

    // Rebuilds the record order (filters, sort, groups) and resets the views.
    void Rebuild();

    // Filters, keyed by column.
    void SetFilter(int column, const QSet<QString>& allowed);
    void ClearFilter(int column);
    void ClearFilters();
    bool HasFilter(int column) const { return filters_.count(column) > 0; }
    const std::map<int, QSet<QString>>& Filters() const { return filters_; }
    // The value list of a column over the records that pass the other columns' filters.
    QStringList FilterValues(int column) const;

    void SetSort(int column, Qt::SortOrder order); // column -1: dataset order
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    void SetGroupColumn(int column); // -1: no grouping
    int GroupColumn() const { return groupColumn_; }
    const std::vector<RecordGroup>& Groups() const { return groups_; }
    bool HasGroupFooter() const;

    // Shown records in display order (groups one after the other when grouped).
    const std::vector<int>& Records() const { return records_; }
    int RecordAt(const QModelIndex& index) const;
    RowType RowTypeAt(const QModelIndex& index) const;
    QModelIndex IndexOfRecord(int record, int column) const;
    // The record's row number among the records of its level (for row colours).
    int ParityRow(const QModelIndex& index) const { return index.row(); }

    QString CellTextOf(int record, int column) const;
    QString SummaryTextOf(int column, const std::vector<int>& records, std::optional<SummaryKind> kind) const;
    QString FooterText(int column) const;
    QString GroupFooterText(int group, int column) const;
    QString GroupCaption(int group) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Footer values may have changed (rebuild, a posted row).
    void SummariesChanged();
    void Rebuilt();

private:
    void OnDataReset();
    void OnRowChanged(int record);
    void ResolveFields();
    std::vector<int> AllRecords() const;
    std::vector<ColumnFilter> FilterList(int except) const;

    std::vector<GridColumn> columns_;
    QPointer<ClientDataSet> dataSet_;
    std::vector<QMetaObject::Connection> connections_;
    int frozen_ = 0;
    bool stale_ = false;
    std::map<int, QSet<QString>> filters_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int groupColumn_ = -1;
    std::vector<int> records_;
    std::vector<RecordGroup> groups_;
    std::vector<int> positionOfRecord_; // record -> row (flat) or index in its group
    std::vector<int> groupOfRecord_;    // record -> group, when grouped
};
