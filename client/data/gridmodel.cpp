/*
 * Presents the data set's records to Qt views as a QAbstractItemModel, either as a flat list or,
 * with a group column, as a two-level tree. Rebuild handles changes of columns, data set, filters,
 * sort and grouping, and full data resets. It resolves field names, then filters, sorts and groups
 * with the grid logic functions. It then refills the record lists and the maps from record number
 * to row, resets the model, and emits SummariesChanged and Rebuilt. Index internal ids carry the
 * tree: 0 marks a top-level row, and a record or footer row under group g carries g + 1. Freeze
 * and Thaw nest; while frozen, a new data set or a data signal only marks the model stale, and the
 * last Thaw rebuilds once.
 */
#include "client/data/gridmodel.h"

#include "client/data/clientdataset.h"

#include <numeric>

GridModel::GridModel(QObject* parent) : QAbstractItemModel(parent) {}

// Filters, sort and group refer to column positions, so they are cleared along with the old
// columns. The surrounding reset covers the swap before Rebuild runs its own reset.
void GridModel::SetColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    filters_.clear();
    sortColumn_ = -1;
    groupColumn_ = -1;
    endResetModel();
    Rebuild();
}

void GridModel::SetDataSet(ClientDataSet* dataSet) {
    // The previous data set's connections are dropped first, so its signals no longer reach this
    // model.
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        connections_.push_back(connect(dataSet, &ClientDataSet::DataReset, this, &GridModel::OnDataReset));
        connections_.push_back(connect(dataSet, &ClientDataSet::RowChanged, this, &GridModel::OnRowChanged));
    }
    if (Frozen()) {
        stale_ = true;
        return;
    }
    Rebuild();
}

void GridModel::Freeze() {
    ++frozen_;
}

void GridModel::Thaw() {
    // A Thaw at count 0 does nothing.
    if (frozen_ == 0) {
        return;
    }
    // Only the outermost Thaw rebuilds, and only when a change arrived while frozen.
    if (--frozen_ == 0 && stale_) {
        Rebuild();
    }
}

void GridModel::OnDataReset() {
    if (Frozen()) {
        stale_ = true;
        return;
    }
    Rebuild();
}

void GridModel::OnRowChanged(int record) {
    if (Frozen()) {
        stale_ = true;
        return;
    }
    // With a filter, sort or group active, a changed value may move, hide or regroup its row, so
    // those cases rebuild in full. A record number outside the position map has no known row and
    // rebuilds as well.
    if (!filters_.empty() || sortColumn_ >= 0 || groupColumn_ >= 0 || record < 0 ||
        static_cast<size_t>(record) >= positionOfRecord_.size()) {
        Rebuild();
        return;
    }
    // Otherwise only that row is repainted across all columns. SummariesChanged still fires, since
    // a changed value may alter footer sums.
    int row = positionOfRecord_[static_cast<size_t>(record)];
    if (row >= 0) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    emit SummariesChanged();
}

void GridModel::ResolveFields() {
    for (auto& c : columns_) {
        // Field names are looked up again on every rebuild, so the indexes follow the current data
        // set; unbound columns and a missing data set give -1.
        c.fieldIndex = (dataSet_ && !c.field.isEmpty()) ? dataSet_->FieldIndex(c.field) : -1;
    }
}

std::vector<int> GridModel::AllRecords() const {
    // Record numbers 0 .. RecordCount - 1, the starting point before any filter.
    std::vector<int> all(static_cast<size_t>(dataSet_ ? dataSet_->RecordCount() : 0));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

std::vector<ColumnFilter> GridModel::FilterList(int except) const {
    std::vector<ColumnFilter> list;
    for (const auto& [column, allowed] : filters_) {
        // except names a column whose own filter is left out; -1 keeps them all. Filters on
        // columns that no longer exist are skipped.
        if (column == except || column < 0 || static_cast<size_t>(column) >= columns_.size()) {
            continue;
        }
        const GridColumn& c = columns_[static_cast<size_t>(column)];
        list.push_back(ColumnFilter{c.fieldIndex, c.kind, allowed});
    }
    return list;
}

// positionOfRecord_ holds each record's row, counted within its group when grouped, and -1 for
// records the filters drop; groupOfRecord_ holds each record's group. An inactive or missing data
// set leaves every list empty.
void GridModel::Rebuild() {
    beginResetModel();
    stale_ = false;
    ResolveFields();
    records_.clear();
    groups_.clear();
    positionOfRecord_.clear();
    groupOfRecord_.clear();
    if (dataSet_ && dataSet_->Active()) {
        records_ = ApplyFilters(*dataSet_, FilterList(-1), AllRecords());
        // Sorting comes before grouping, and GroupRecords keeps the order within each group, so
        // the sort shows inside the groups.
        if (sortColumn_ >= 0) {
            SortRecords(*dataSet_, columns_[static_cast<size_t>(sortColumn_)].fieldIndex,
                        sortOrder_ == Qt::AscendingOrder, records_);
        }
        positionOfRecord_.assign(static_cast<size_t>(dataSet_->RecordCount()), -1);
        if (groupColumn_ >= 0) {
            const GridColumn& g = columns_[static_cast<size_t>(groupColumn_)];
            groups_ = GroupRecords(*dataSet_, g.fieldIndex, g.kind, records_);
            groupOfRecord_.assign(positionOfRecord_.size(), -1);
            // records_ is refilled in group order, so the grid footer summarises the same records
            // the groups hold.
            records_.clear();
            for (size_t gi = 0; gi < groups_.size(); ++gi) {
                const auto& recs = groups_[gi].records;
                for (size_t i = 0; i < recs.size(); ++i) {
                    positionOfRecord_[static_cast<size_t>(recs[i])] = static_cast<int>(i);
                    groupOfRecord_[static_cast<size_t>(recs[i])] = static_cast<int>(gi);
                    records_.push_back(recs[i]);
                }
            }
        } else {
            for (size_t i = 0; i < records_.size(); ++i) {
                positionOfRecord_[static_cast<size_t>(records_[i])] = static_cast<int>(i);
            }
        }
    }
    endResetModel();
    emit SummariesChanged();
    emit Rebuilt();
}

void GridModel::SetFilter(int column, const QSet<QString>& allowed) {
    // allowed replaces any earlier set for the column; an empty set hides every row.
    filters_[column] = allowed;
    Rebuild();
}

void GridModel::ClearFilter(int column) {
    if (filters_.erase(column) > 0) {
        Rebuild();
    }
}

void GridModel::ClearFilters() {
    if (!filters_.empty()) {
        filters_.clear();
        Rebuild();
    }
}

QStringList GridModel::FilterValues(int column) const {
    if (!dataSet_ || !dataSet_->Active() || column < 0 || static_cast<size_t>(column) >= columns_.size()) {
        return {};
    }
    const GridColumn& c = columns_[static_cast<size_t>(column)];
    // The column's own filter is left out, so its list still shows the values it hides and they
    // can be ticked again; the other filters still narrow it.
    std::vector<int> records = ApplyFilters(*dataSet_, FilterList(column), AllRecords());
    return FilterValueList(*dataSet_, c.fieldIndex, c.kind, records);
}

void GridModel::SetSort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    Rebuild();
}

void GridModel::SetGroupColumn(int column) {
    groupColumn_ = column;
    Rebuild();
}

bool GridModel::HasGroupFooter() const {
    if (groupColumn_ < 0) {
        return false;
    }
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const GridColumn& c) { return c.groupFooter.has_value(); });
}

int GridModel::RecordAt(const QModelIndex& index) const {
    if (!index.isValid()) {
        return -1;
    }
    // Ungrouped, the row indexes records_. Grouped, internal id 0 is a group header with no
    // record; otherwise id - 1 picks the group, and a row past its records is the footer, which
    // also gives -1.
    if (groupColumn_ < 0) {
        return index.row() < static_cast<int>(records_.size()) ? records_[static_cast<size_t>(index.row())]
                                                               : -1;
    }
    if (index.internalId() == 0) {
        return -1;
    }
    const auto& recs = groups_[index.internalId() - 1].records;
    return index.row() < static_cast<int>(recs.size()) ? recs[static_cast<size_t>(index.row())] : -1;
}

GridModel::RowType GridModel::RowTypeAt(const QModelIndex& index) const {
    if (groupColumn_ < 0) {
        return RowType::Record;
    }
    if (index.internalId() == 0) {
        return RowType::GroupHeader;
    }
    const auto& recs = groups_[index.internalId() - 1].records;
    // A row equal to the group's record count is the footer row that rowCount adds.
    return index.row() < static_cast<int>(recs.size()) ? RowType::Record : RowType::GroupFooter;
}

// For example, record 7 at position 3 of group 2 gives row 3 with internal id 3. Records dropped
// by filters have position -1 and get an invalid index.
QModelIndex GridModel::IndexOfRecord(int record, int column) const {
    if (record < 0 || static_cast<size_t>(record) >= positionOfRecord_.size()) {
        return {};
    }
    int pos = positionOfRecord_[static_cast<size_t>(record)];
    if (pos < 0) {
        return {};
    }
    if (groupColumn_ < 0) {
        return createIndex(pos, column, quintptr(0));
    }
    int group = groupOfRecord_[static_cast<size_t>(record)];
    return createIndex(pos, column, static_cast<quintptr>(group + 1));
}

QString GridModel::CellTextOf(int record, int column) const {
    if (!dataSet_ || record < 0 || column < 0 || static_cast<size_t>(column) >= columns_.size()) {
        return {};
    }
    const GridColumn& c = columns_[static_cast<size_t>(column)];
    // A column's textProvider, when set, replaces the data set's cell text wherever this model
    // gives text.
    if (c.textProvider) {
        return c.textProvider(record);
    }
    return CellText(*dataSet_, record, c.fieldIndex, c.kind);
}

QString GridModel::SummaryTextOf(int column, const std::vector<int>& records,
                                 std::optional<SummaryKind> kind) const {
    if (!kind || !dataSet_ || column < 0 || static_cast<size_t>(column) >= columns_.size()) {
        return {};
    }
    const GridColumn& c = columns_[static_cast<size_t>(column)];
    // Sum and Average need a bound field, while Count works for unbound columns too.
    if (*kind != SummaryKind::Count && c.fieldIndex < 0) {
        return {};
    }
    return SummaryText(Summarise(*dataSet_, c.fieldIndex, *kind, records), *dataSet_, c.fieldIndex);
}

QString GridModel::FooterText(int column) const {
    if (column < 0 || static_cast<size_t>(column) >= columns_.size()) {
        return {};
    }
    return SummaryTextOf(column, records_, columns_[static_cast<size_t>(column)].footer);
}

QString GridModel::GroupFooterText(int group, int column) const {
    if (group < 0 || static_cast<size_t>(group) >= groups_.size() || column < 0 ||
        static_cast<size_t>(column) >= columns_.size()) {
        return {};
    }
    return SummaryTextOf(column, groups_[static_cast<size_t>(group)].records,
                         columns_[static_cast<size_t>(column)].groupFooter);
}

QString GridModel::GroupCaption(int group) const {
    if (group < 0 || static_cast<size_t>(group) >= groups_.size() || groupColumn_ < 0) {
        return {};
    }
    const auto& g = groups_[static_cast<size_t>(group)];
    // Joins the group column's caption and the group's text with ": ".
    return QStringLiteral("%1: %2").arg(columns_[static_cast<size_t>(groupColumn_)].caption, g.text);
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount()) {
        return {};
    }
    if (!parent.isValid()) {
        return row < rowCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    // Children exist only under top-level group rows in grouped mode; a child's id is its group
    // row + 1.
    if (groupColumn_ < 0 || parent.internalId() != 0) {
        return {};
    }
    return row < rowCount(parent) ? createIndex(row, column, static_cast<quintptr>(parent.row() + 1))
                                  : QModelIndex();
}

QModelIndex GridModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) {
        return {};
    }
    // A grouped row's parent is the group row numbered id - 1, always in column 0.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int GridModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return groupColumn_ >= 0 ? static_cast<int>(groups_.size()) : static_cast<int>(records_.size());
    }
    // Only column 0 of a group row has children, matching parent(). A footer row is added when any
    // column defines a group footer.
    if (groupColumn_ < 0 || parent.internalId() != 0 || parent.column() != 0) {
        return 0;
    }
    const auto& g = groups_[static_cast<size_t>(parent.row())];
    return static_cast<int>(g.records.size()) + (HasGroupFooter() ? 1 : 0);
}

int GridModel::columnCount(const QModelIndex&) const {
    return static_cast<int>(columns_.size());
}

bool GridModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return rowCount() > 0;
    }
    // A group row in column 0 reports children without counting them.
    return groupColumn_ >= 0 && parent.internalId() == 0 && parent.column() == 0;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataSet_) {
        return {};
    }
    RowType type = RowTypeAt(index);
    // RowTypeRole is answered before anything else, so delegates learn the kind of every row,
    // including headers and footers.
    if (role == RowTypeRole) {
        return static_cast<int>(type);
    }
    if (type == RowType::GroupHeader) {
        if (role == Qt::DisplayRole && index.column() == 0) {
            return GroupCaption(index.row());
        }
        return {};
    }
    if (type == RowType::GroupFooter) {
        if (role == Qt::DisplayRole) {
            // A footer row's internal id minus 1 is its group.
            return GroupFooterText(static_cast<int>(index.internalId() - 1), index.column());
        }
        return {};
    }
    int record = RecordAt(index);
    if (role == RecordRole) {
        return record;
    }
    const GridColumn& c = columns_[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return CellTextOf(record, index.column());
    case Qt::ToolTipRole:
        // Only the icon kinds have a tool tip, and it is their CellText word.
        if (c.kind == CellKind::StockStatus || c.kind == CellKind::Depo2 || c.kind == CellKind::PictureIcon ||
            c.kind == CellKind::YesNo) {
            QString text = CellTextOf(record, index.column());
            // A picture cell without picture shows nothing and says nothing.
            return (c.kind == CellKind::PictureIcon && text != QLatin1String("Var")) ? QVariant()
                                                                                     : QVariant(text);
        }
        return {};
    case Qt::CheckStateRole:
        if (c.kind == CellKind::Tick) {
            // A tick column derives its check state from the "1" or "0" text of CellText.
            return CellTextOf(record, index.column()) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || static_cast<size_t>(section) >= columns_.size()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        // The caption is its own tool tip: a narrow column may have to shorten it.
        return columns_[static_cast<size_t>(section)].caption;
    }
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Items are enabled and selectable but never editable. Every row except a group header is
    // flagged as never having children.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (RowTypeAt(index) != RowType::GroupHeader) {
        f |= Qt::ItemNeverHasChildren;
    }
    return f;
}
