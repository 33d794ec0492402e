/*
 * A grid widget that shows a ClientDataSet through a GridModel, drawn by a QTreeView subclass with
 * its own header, cell delegate and summary footer, all sharing one GridLook by pointer. Keys,
 * double-clicks and context menus reach the view and are handed to the grid; the grid keeps the
 * dataset's current record in step with the focused row, and refocuses and restores expanded
 * groups after each model rebuild. Column settings live in the model's column list and are
 * mirrored onto header sections, so both must be changed together. Filtering, sorting, grouping
 * and summaries are forwarded to the model, and BeginUpdate/EndUpdate calls nest, with only the
 * outermost pair taking effect.
 */
#include "client/data/datagrid.h"

#include "client/data/clientdataset.h"
#include "client/data/griddelegate.h"
#include "client/data/gridheader.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// The static flag makes only the first call register the gridicons resource, however many grids
// are constructed.
static void InitGridResources() {
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(gridicons);
        done = true;
    }
}

namespace {

// BestFitColumn measures at most this many shown records, so fitting a very large dataset takes
// bounded time.
constexpr int kBestFitSampleRows = 2000;
// Upper bound in pixels for a best-fit width; it caps the caption width as well as the cell texts.
constexpr int kBestFitMaxWidth = 600;
// Narrowest width ApplyWeightWidths gives a visible column, whatever its weight.
constexpr int kMinimumWeightedWidth = 8;

} // namespace

// ---- GridView ----

GridView::GridView(DataGrid* grid) : QTreeView(grid), grid_(grid) {}

// Incremental search looks at each key first; a key it consumes never reaches QTreeView, so typed
// letters do not also trigger the view's own keyboard navigation.
void GridView::keyPressEvent(QKeyEvent* event) {
    if (grid_->HandleSearchKey(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Only a group header row goes to the base class, where expand-on-double-click toggles the group;
// a record row goes to the grid's hook without the base handling.
void GridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && grid_->Model()->RowTypeAt(index) == GridModel::RowType::GroupHeader) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    grid_->HandleDoubleClick(event->position().toPoint());
}

// Both the viewport position (to find the row) and the global position (to place the menu) are
// passed on.
void GridView::contextMenuEvent(QContextMenuEvent* event) {
    grid_->HandleContextMenu(event->pos(), event->globalPos());
}

// A horizontal scroll shifts the columns, so the footer's offset is recomputed to keep its cells
// under them; a vertical scroll leaves the footer untouched.
void GridView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    if (dx != 0) {
        grid_->UpdateFooter();
    }
}

// ---- DataGrid ----

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    // Registered before the header and delegate exist, so their icons can load.
    InitGridResources();
    model_ = new GridModel(this);
    view_ = new GridView(this);
    view_->setObjectName(QStringLiteral("view"));
    // Header, delegate and footer read look_ through this pointer, so the Set... look methods only
    // change look_ and repaint.
    header_ = new GridHeader(model_, &look_, view_);
    view_->setHeader(header_);
    view_->setModel(model_);
    delegate_ = new GridDelegate(model_, &look_, view_);
    view_->setItemDelegate(delegate_);
    view_->setUniformRowHeights(true);
    view_->setRootIsDecorated(false);
    view_->setIndentation(0);
    view_->setItemsExpandable(true);
    view_->setExpandsOnDoubleClick(true);
    view_->setAllColumnsShowFocus(true);
    // Cells are never edited in place; values change through the dataset's Edit and Post.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view_->setSortingEnabled(false);
    // The selection colours are copied into the palette here from look_ as it is at construction.
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Highlight, look_.selection);
    palette.setColor(QPalette::HighlightedText, look_.selectionText);
    view_->setPalette(palette);

    header_->setSectionsMovable(false);
    header_->setStretchLastSection(false);
    header_->setSectionsClickable(true);
    header_->setSortIndicatorShown(false);
    // Right-clicking the header then emits customContextMenuRequested, which opens the column
    // chooser.
    header_->setContextMenuPolicy(Qt::CustomContextMenu);

    // Stays hidden until some column has a footer summary; UpdateFooter decides.
    footer_ = new GridFooter(model_, header_, &look_, this);
    footer_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);

    // Every change of the current index goes through OnCurrentChanged, which moves the dataset's
    // record.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnCurrentChanged(current); });
    connect(model_, &GridModel::Rebuilt, this, &DataGrid::OnRebuilt);
    connect(model_, &GridModel::SummariesChanged, this, &DataGrid::UpdateFooter);
    connect(header_, &QHeaderView::sectionResized, this, &DataGrid::UpdateFooter);
    connect(header_, &QHeaderView::sectionMoved, this, &DataGrid::UpdateFooter);
    connect(header_, &QHeaderView::sectionClicked, this, &DataGrid::OnHeaderClicked);
    connect(header_, &GridHeader::FilterButtonClicked, this, &DataGrid::OpenFilterPopup);
    connect(header_, &QWidget::customContextMenuRequested, this, &DataGrid::ShowChooser);
    // Expanded groups are remembered by their text, not their row, because a rebuild can reorder
    // or drop groups; only top-level rows count, and expansions made by OnRebuilt itself are
    // skipped.
    connect(view_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!restoringGroups_ && model_->GroupColumn() >= 0 && !index.parent().isValid()) {
            expandedGroups_.insert(GroupText(index.row()));
        }
    });
    connect(view_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!restoringGroups_ && model_->GroupColumn() >= 0 && !index.parent().isValid()) {
            expandedGroups_.remove(GroupText(index.row()));
        }
    });
}

DataGrid::~DataGrid() = default;

// Only warns; every caller still does its own bounds check before touching the column list.
void DataGrid::CheckColumn(int column) const {
    if (column < 0 || column >= ColumnCount()) {
        qWarning("DataGrid: no column %d", column);
    }
}

// ---- Columns ----

void DataGrid::SetColumns(const GridColumnDef* defs, size_t count) {
    // Builds GridColumns from the definitions: a null field gives an empty field name, a null or
    // empty caption falls back to the field, Visible is shown and offered in the chooser,
    // VisibleFixed is shown but not offered, Hidden is offered but not shown, any other value is
    // neither.
    std::vector<GridColumn> columns;
    columns.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const GridColumnDef& d = defs[i];
        GridColumn c;
        c.field = d.field ? QString::fromUtf8(d.field) : QString();
        c.caption = (d.caption && *d.caption) ? QString::fromUtf8(d.caption) : c.field;
        c.visible = d.show == ColumnShow::Visible || d.show == ColumnShow::VisibleFixed;
        c.offered = d.show == ColumnShow::Visible || d.show == ColumnShow::Hidden;
        c.weight = d.weight;
        c.kind = d.kind;
        columns.push_back(std::move(c));
    }
    // The model takes the new columns, then the header sections are hidden to match and the footer
    // shown or hidden for the new summaries.
    model_->SetColumns(std::move(columns));
    ApplyVisibility();
    UpdateFooter();
}

// Column i of the model is header section i (logical index).
void DataGrid::ApplyVisibility() {
    const auto& columns = model_->Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        header_->setSectionHidden(static_cast<int>(i), !columns[i].visible);
    }
}

int DataGrid::ColumnCount() const {
    return static_cast<int>(model_->Columns().size());
}

// Case-insensitive and first match wins; columns without a field never match, so an empty name
// gives -1.
int DataGrid::ColumnByField(const QString& field) const {
    const auto& columns = model_->Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].field.isEmpty() && columns[i].field.compare(field, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Unlike ColumnByField, captions compare exactly, case included.
int DataGrid::ColumnByCaption(const QString& caption) const {
    const auto& columns = model_->Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].caption == caption) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// An out-of-range column warns and yields an empty string.
QString DataGrid::ColumnCaption(int column) const {
    CheckColumn(column);
    return column >= 0 && column < ColumnCount() ? model_->Columns()[static_cast<size_t>(column)].caption
                                                 : QString();
}

QString DataGrid::ColumnField(int column) const {
    CheckColumn(column);
    return column >= 0 && column < ColumnCount() ? model_->Columns()[static_cast<size_t>(column)].field
                                                 : QString();
}

// An out-of-range column warns and yields CellKind::Text.
CellKind DataGrid::ColumnKind(int column) const {
    CheckColumn(column);
    return column >= 0 && column < ColumnCount() ? model_->Columns()[static_cast<size_t>(column)].kind
                                                 : CellKind::Text;
}

// Reads the header section, not the model's visible flag.
bool DataGrid::ColumnVisible(int column) const {
    return column >= 0 && column < ColumnCount() && !header_->isSectionHidden(column);
}

// Sets both the model flag and the header section so they stay in agreement; the footer is
// refreshed because its visible cells change.
void DataGrid::SetColumnVisible(int column, bool visible) {
    CheckColumn(column);
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    model_->Columns()[static_cast<size_t>(column)].visible = visible;
    header_->setSectionHidden(column, !visible);
    UpdateFooter();
}

bool DataGrid::ColumnOffered(int column) const {
    return column >= 0 && column < ColumnCount() && model_->Columns()[static_cast<size_t>(column)].offered;
}

// Affects only whether the chooser lists the column, not whether it is shown.
void DataGrid::SetColumnOffered(int column, bool offered) {
    CheckColumn(column);
    if (column >= 0 && column < ColumnCount()) {
        model_->Columns()[static_cast<size_t>(column)].offered = offered;
    }
}

int DataGrid::ColumnWeight(int column) const {
    return column >= 0 && column < ColumnCount() ? model_->Columns()[static_cast<size_t>(column)].weight : 0;
}

int DataGrid::ColumnWidth(int column) const {
    return column >= 0 && column < ColumnCount() ? header_->sectionSize(column) : 0;
}

// A negative width is clamped to 0.
void DataGrid::SetColumnWidth(int column, int width) {
    CheckColumn(column);
    if (column >= 0 && column < ColumnCount()) {
        header_->resizeSection(column, std::max(0, width));
    }
}

// Captions come in the header's visual order, skipping columns not offered.
QStringList DataGrid::ChooserCaptions() const {
    QStringList captions;
    for (int visual = 0; visual < header_->count(); ++visual) {
        int logical = header_->logicalIndex(visual);
        if (ColumnOffered(logical)) {
            captions.append(ColumnCaption(logical));
        }
    }
    return captions;
}

// Logical indices in visual order; several methods use the front one as the default column.
std::vector<int> DataGrid::VisibleColumns() const {
    std::vector<int> columns;
    for (int visual = 0; visual < header_->count(); ++visual) {
        int logical = header_->logicalIndex(visual);
        if (!header_->isSectionHidden(logical)) {
            columns.push_back(logical);
        }
    }
    return columns;
}

// The painter takes effect at once through a viewport repaint.
void DataGrid::SetCellPainter(int column, CellPainter painter) {
    CheckColumn(column);
    if (column >= 0 && column < ColumnCount()) {
        model_->Columns()[static_cast<size_t>(column)].painter = std::move(painter);
        view_->viewport()->update();
    }
}

// A text provider also replaces the dataset lookup in IncrementalSearch.
void DataGrid::SetCellTextProvider(int column, CellTextProvider provider) {
    CheckColumn(column);
    if (column >= 0 && column < ColumnCount()) {
        model_->Columns()[static_cast<size_t>(column)].textProvider = std::move(provider);
    }
}

// ---- Dataset ----

void DataGrid::SetDataSet(ClientDataSet* dataSet) {
    dataSet_ = dataSet;
    Attach();
}

// With the model given no dataset and attached_ false, neither the model, focus changes nor search
// touch the dataset, which a worker may then refill; Attach hands it back.
void DataGrid::Detach() {
    attached_ = false;
    model_->SetDataSet(nullptr);
}

void DataGrid::Attach() {
    attached_ = dataSet_ != nullptr;
    model_->SetDataSet(dataSet_);
}

// Nested calls only count; the outermost one freezes the model and stops painting. Example: Begin,
// Begin, End leaves the grid frozen until the second End.
void DataGrid::BeginUpdate() {
    if (updateDepth_++ == 0) {
        model_->Freeze();
        view_->setUpdatesEnabled(false);
    }
}

// An unmatched EndUpdate is ignored; the outermost one thaws the model, repaints and refreshes the
// footer.
void DataGrid::EndUpdate() {
    if (updateDepth_ == 0) {
        return;
    }
    if (--updateDepth_ == 0) {
        model_->Thaw();
        view_->setUpdatesEnabled(true);
        view_->viewport()->update();
        UpdateFooter();
    }
}

// ---- Look ----

void DataGrid::SetGridFont(const QFont& font) {
    setFont(font);
    view_->setFont(font);
    header_->setFont(font);
    footer_->setFont(font);
    footer_->updateGeometry();
}

// The height is at least 1; the layout is redone at once unless Updating() reports a batch in
// progress.
void DataGrid::SetRowHeight(int height) {
    look_.rowHeight = std::max(1, height);
    delegate_->RowHeightChanged();
    if (!Updating()) {
        view_->doItemsLayout();
    }
}

void DataGrid::SetHeaderHeight(int height) {
    look_.headerHeight = std::max(1, height);
    header_->updateGeometry();
    // The view takes the header's height from its size hint when it lays itself out.
    view_->resize(view_->size() + QSize(0, 1));
    view_->resize(view_->size() - QSize(0, 1));
    // The header itself is then set to the new height directly.
    header_->resize(header_->width(), look_.headerHeight);
}

void DataGrid::SetEvenRowsGrey(bool grey) {
    look_.evenRowsGrey = grey;
    view_->viewport()->update();
}

// Copies only the colours; the sizes and evenRowsGrey of the given look are ignored, so a preset
// can be applied without changing row or header heights.
void DataGrid::SetColours(const GridLook& look) {
    look_.greyRow = look.greyRow;
    look_.whiteRow = look.whiteRow;
    look_.selection = look.selection;
    look_.selectionText = look.selectionText;
    look_.headerBack = look.headerBack;
    look_.headerText = look.headerText;
    look_.gridLine = look.gridLine;
    look_.groupBack = look.groupBack;
    look_.footerBack = look.footerBack;
    header_->viewport()->update();
    view_->viewport()->update();
    footer_->update();
}

// Only the listed colours are set; every other member of the returned look, such as whiteRow and
// selectionText, keeps its default.
GridLook DataGrid::Vs2010Look() {
    GridLook look;
    look.greyRow = QColor(241, 244, 250);
    look.selection = QColor(255, 236, 181);
    look.headerBack = QColor(207, 217, 234);
    look.headerText = QColor(30, 57, 91);
    look.gridLine = QColor(182, 194, 214);
    look.groupBack = QColor(222, 229, 241);
    look.footerBack = QColor(233, 238, 246);
    return look;
}

void DataGrid::SetHeaderVisible(bool visible) {
    header_->setVisible(visible);
}

// Only vertical scrolling switches; horizontal scrolling stays per pixel.
void DataGrid::SetScrollPerPixel(bool on) {
    view_->setVerticalScrollMode(on ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
}

// ---- Behaviour ----

void DataGrid::SetRowSelect(bool wholeRow) {
    // Also decides the selection flags SetFocusedRecord and SetFocusedColumn use.
    rowSelect_ = wholeRow;
    view_->setSelectionBehavior(wholeRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

// Turning sorting off also removes the current sort and its indicator; header clicks are then
// ignored.
void DataGrid::SetSortingEnabled(bool on) {
    sorting_ = on;
    header_->setSectionsClickable(on);
    if (!on) {
        ClearSort();
    }
}

void DataGrid::SetFilterButtons(bool on) {
    header_->SetFilterButtons(on);
}

void DataGrid::SetColumnChooser(bool on) {
    chooser_ = on;
}

// Any half-typed search prefix is dropped.
void DataGrid::SetIncrementalSearch(bool on) {
    incremental_ = on;
    searchText_.clear();
}

// The QPointer makes the callback do nothing once the menu has been deleted; the record and column
// arguments are not used.
void DataGrid::SetPopupMenu(QMenu* menu) {
    QPointer<QMenu> guarded(menu);
    popup_ = [guarded](int, int, const QPoint& globalPos) {
        if (guarded) {
            guarded->exec(globalPos);
        }
    };
}

// ---- Focus ----

int DataGrid::FocusedRecord() const {
    QModelIndex current = view_->currentIndex();
    if (!current.isValid() || model_->RowTypeAt(current) != GridModel::RowType::Record) {
        return -1;
    }
    return model_->RecordAt(current);
}

int DataGrid::FocusedColumn() const {
    QModelIndex current = view_->currentIndex();
    if (!current.isValid() || model_->RowTypeAt(current) != GridModel::RowType::Record) {
        return -1;
    }
    return current.column();
}

QString DataGrid::FocusedColumnField() const {
    int column = FocusedColumn();
    return column >= 0 ? ColumnField(column) : QString();
}

// Keeps the current column when it is visible, else the first visible column in visual order, else
// 0; a record that is not shown (filtered out) gives an invalid index and nothing happens.
void DataGrid::SetFocusedRecord(int record) {
    int column = view_->currentIndex().isValid() ? view_->currentIndex().column() : -1;
    if (column < 0 || header_->isSectionHidden(column)) {
        std::vector<int> visible = VisibleColumns();
        column = visible.empty() ? 0 : visible.front();
    }
    QModelIndex index = model_->IndexOfRecord(record, column);
    if (!index.isValid()) {
        return;
    }
    // A current row inside a collapsed group could not be seen, so its group is expanded, which
    // also records it in expandedGroups_.
    if (index.parent().isValid() && !view_->isExpanded(index.parent())) {
        view_->expand(index.parent());
    }
    // ClearAndSelect alone selects just the cell; adding Rows selects the whole row.
    auto flags = QItemSelectionModel::ClearAndSelect |
                 (rowSelect_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    view_->selectionModel()->setCurrentIndex(index, flags);
    view_->scrollTo(index);
}

// Keeps the current row and moves to another column; the column need not be visible.
void DataGrid::SetFocusedColumn(int column) {
    QModelIndex current = view_->currentIndex();
    if (!current.isValid() || column < 0 || column >= ColumnCount()) {
        return;
    }
    auto flags = QItemSelectionModel::ClearAndSelect |
                 (rowSelect_ ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    view_->selectionModel()->setCurrentIndex(current.sibling(current.row(), column), flags);
}

// The first record in the model's shown order, after filter, sort and grouping.
QModelIndex DataGrid::FirstRecordIndex() const {
    const auto& records = model_->Records();
    if (records.empty()) {
        return {};
    }
    std::vector<int> visible = VisibleColumns();
    return model_->IndexOfRecord(records.front(), visible.empty() ? 0 : visible.front());
}

void DataGrid::FocusFirstRecord() {
    const auto& records = model_->Records();
    if (!records.empty()) {
        SetFocusedRecord(records.front());
    }
}

// A focus move not made by IncrementalSearch clears the typed prefix, so the next search starts
// afresh.
void DataGrid::OnCurrentChanged(const QModelIndex& current) {
    if (!searching_) {
        searchText_.clear();
    }
    int record = -1;
    if (current.isValid() && model_->RowTypeAt(current) == GridModel::RowType::Record) {
        record = model_->RecordAt(current);
    }
    // The range check guards against a model whose records no longer match a refilled dataset; the
    // signal is emitted either way, with -1 for non-record rows.
    if (record >= 0 && attached_ && dataSet_ && record < dataSet_->RecordCount()) {
        dataSet_->SetRecordIndex(record);
    }
    emit FocusedRecordChanged(record);
}

void DataGrid::OnRebuilt() {
    // Rows may now show other records, so cached pictures are dropped.
    delegate_->ClearPictureCache();
    bool grouped = model_->GroupColumn() >= 0;
    view_->setRootIsDecorated(grouped);
    view_->setIndentation(grouped ? 16 : 0);
    if (grouped) {
        restoringGroups_ = true;
        // Each group header spans all columns, and groups whose text was expanded before the
        // rebuild are expanded again.
        for (int g = 0; g < GroupCount(); ++g) {
            view_->setFirstColumnSpanned(g, QModelIndex(), true);
            if (expandedGroups_.contains(GroupText(g))) {
                view_->expand(model_->index(g, 0));
            }
        }
        restoringGroups_ = false;
    }
    // Keep the dataset's current record focused when it is shown, else the first row.
    if (attached_ && dataSet_ && !model_->Records().empty()) {
        int record = dataSet_->RecordIndex();
        QModelIndex index = model_->IndexOfRecord(record, 0);
        // A current record inside a collapsed group counts as not shown, so a rebuild never opens
        // a group the user closed; when grouped, focus is then left as it is.
        if (!index.isValid() || (index.parent().isValid() && !view_->isExpanded(index.parent()))) {
            index = QModelIndex();
        }
        if (index.isValid()) {
            SetFocusedRecord(record);
        } else if (!grouped) {
            FocusFirstRecord();
        }
    }
    UpdateFooter();
}

// ---- Shown rows ----

const std::vector<int>& DataGrid::ShownRecords() const {
    return model_->Records();
}

int DataGrid::ShownRecordCount() const {
    return static_cast<int>(model_->Records().size());
}

// The same text BestFitColumn measures.
QString DataGrid::CellText(int record, int column) const {
    return model_->CellTextOf(record, column);
}

// ---- Filters ----

QStringList DataGrid::FilterValues(int column) const {
    return model_->FilterValues(column);
}

// Duplicate ticks collapse into one set entry; the header repaints so the filter button shows the
// new state.
void DataGrid::SetColumnFilter(int column, const QStringList& ticked) {
    CheckColumn(column);
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    model_->SetFilter(column, QSet<QString>(ticked.begin(), ticked.end()));
    header_->viewport()->update();
}

void DataGrid::ClearColumnFilter(int column) {
    model_->ClearFilter(column);
    header_->viewport()->update();
}

void DataGrid::ClearFilters() {
    model_->ClearFilters();
    header_->viewport()->update();
}

bool DataGrid::IsFiltered() const {
    return !model_->Filters().empty();
}

void DataGrid::OpenFilterPopup(int column) {
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    QStringList values = FilterValues(column);
    auto it = model_->Filters().find(column);
    // Null when the column has no filter; the pointer refers into the model's filter map and is
    // handed to the popup's constructor.
    const QSet<QString>* ticked = it != model_->Filters().end() ? &it->second : nullptr;
    auto* popup = new FilterPopup(values, ticked, this);
    popup->setObjectName(QStringLiteral("filterPopup"));
    connect(popup, &FilterPopup::Accepted, this, [this, popup, column]() {
        // Ticking every value clears the filter instead of storing one that lets all through, so
        // IsFiltered turns false.
        if (popup->AllTicked()) {
            ClearColumnFilter(column);
        } else {
            QSet<QString> ticked = popup->Ticked();
            SetColumnFilter(column, QStringList(ticked.begin(), ticked.end()));
        }
    });
    // The popup opens below the header, at the left edge of the column's section.
    QPoint at = header_->mapToGlobal(QPoint(header_->sectionViewportPosition(column), header_->height()));
    popup->move(at);
    popup->show();
}

// ---- Incremental search ----

bool DataGrid::IncrementalSearch(const QString& text) {
    if (!dataSet_ || !attached_ || text.isEmpty()) {
        return false;
    }
    int column = FocusedColumn();
    if (column < 0) {
        std::vector<int> visible = VisibleColumns();
        if (visible.empty()) {
            return false;
        }
        column = visible.front();
    }
    const auto& records = model_->Records();
    int start = 0;
    int focused = FocusedRecord();
    if (focused >= 0) {
        auto it = std::find(records.begin(), records.end(), focused);
        // Example: shown records [7, 3, 9] with record 3 focused give start 1, so rows are tried
        // as 3, 9, 7.
        start = it == records.end() ? 0 : static_cast<int>(it - records.begin());
    }
    const GridColumn& c = model_->Columns()[static_cast<size_t>(column)];
    int pos = -1;
    // pos is an index into the shown records, not a record number.
    if (c.textProvider) {
        for (size_t i = 0; i < records.size() && pos < 0; ++i) {
            size_t p = (static_cast<size_t>(start) + i) % records.size();
            if (c.textProvider(records[p]).startsWith(text, Qt::CaseInsensitive)) {
                pos = static_cast<int>(p);
            }
        }
    } else {
        pos = FindIncremental(*dataSet_, c.fieldIndex, c.kind, records, start, text);
    }
    if (pos < 0) {
        return false;
    }
    // searching_ stops OnCurrentChanged from clearing the prefix while focus moves to the match.
    searching_ = true;
    SetFocusedRecord(records[static_cast<size_t>(pos)]);
    SetFocusedColumn(column);
    searching_ = false;
    // The prefix is stored only on success, so a keystroke that matches nothing leaves the
    // previous prefix in place.
    searchText_ = text;
    return true;
}

// Returns true when the key is consumed, even when the search found nothing.
bool DataGrid::HandleSearchKey(QKeyEvent* event) {
    if (!incremental_) {
        return false;
    }
    // Backspace drops the last character and searches again; the shortened text is kept even if
    // empty or unmatched, while a successful search stores it itself.
    if (event->key() == Qt::Key_Backspace && !searchText_.isEmpty()) {
        QString shorter = searchText_.left(searchText_.size() - 1);
        if (shorter.isEmpty() || !IncrementalSearch(shorter)) {
            searchText_ = shorter;
        }
        return true;
    }
    if (event->key() == Qt::Key_Escape && !searchText_.isEmpty()) {
        searchText_.clear();
        return true;
    }
    const QString text = event->text();
    // Only printable text without Ctrl, Alt or Meta extends the search; any other key clears the
    // prefix and goes on to the view.
    bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!printable) {
        searchText_.clear();
        return false;
    }
    IncrementalSearch(searchText_ + text);
    return true;
}

// ---- Sorting ----

void DataGrid::OnHeaderClicked(int logical) {
    // Clicking the column sorted ascending sorts it descending; any other click, including on a
    // descending column, sorts ascending.
    if (!sorting_ || logical < 0 || logical >= ColumnCount()) {
        return;
    }
    Qt::SortOrder order = Qt::AscendingOrder;
    if (model_->SortColumn() == logical && model_->SortOrder() == Qt::AscendingOrder) {
        order = Qt::DescendingOrder;
    }
    SortByColumn(logical, order);
}

// Does not check sorting_, so code can sort even when header clicks are off.
void DataGrid::SortByColumn(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    model_->SetSort(column, order);
    header_->setSortIndicatorShown(true);
    header_->setSortIndicator(column, order);
}

// The model is only told when a sort is set, avoiding a needless rebuild.
void DataGrid::ClearSort() {
    header_->setSortIndicatorShown(false);
    if (model_->SortColumn() >= 0) {
        model_->SetSort(-1, Qt::AscendingOrder);
    }
}

// ---- Summaries ----

void DataGrid::SetFooterSummary(int column, SummaryKind kind) {
    CheckColumn(column);
    if (column >= 0 && column < ColumnCount()) {
        model_->Columns()[static_cast<size_t>(column)].footer = kind;
        UpdateFooter();
    }
}

// Group footers come from the model's rebuild, so it is run again.
void DataGrid::SetGroupSummary(int column, SummaryKind kind) {
    CheckColumn(column);
    if (column >= 0 && column < ColumnCount()) {
        model_->Columns()[static_cast<size_t>(column)].groupFooter = kind;
        model_->Rebuild();
    }
}

void DataGrid::ClearSummaries() {
    for (auto& c : model_->Columns()) {
        c.footer.reset();
        c.groupFooter.reset();
    }
    model_->Rebuild();
}

QString DataGrid::FooterText(int column) const {
    return model_->FooterText(column);
}

// True when any column, shown or hidden, has a footer summary.
bool DataGrid::FooterVisible() const {
    const auto& columns = model_->Columns();
    return std::any_of(columns.begin(), columns.end(),
                       [](const GridColumn& c) { return c.footer.has_value(); });
}

void DataGrid::UpdateFooter() {
    bool show = FooterVisible();
    if (footer_->isVisibleTo(this) != show) {
        footer_->setVisible(show);
    }
    // The footer receives the horizontal distance from its own left edge to the view's viewport,
    // so its cells line up with the header sections.
    footer_->SetViewportOffset(view_->x() + view_->viewport()->x() - footer_->x());
    footer_->update();
}

// ---- Grouping ----

void DataGrid::GroupByColumn(int column) {
    expandedGroups_.clear();
    model_->SetGroupColumn(column >= 0 && column < ColumnCount() ? column : -1);
}

int DataGrid::GroupColumn() const {
    return model_->GroupColumn();
}

// 0 while ungrouped, whatever the model's group list holds.
int DataGrid::GroupCount() const {
    return model_->GroupColumn() >= 0 ? static_cast<int>(model_->Groups().size()) : 0;
}

QString DataGrid::GroupText(int group) const {
    return group >= 0 && group < GroupCount() ? model_->Groups()[static_cast<size_t>(group)].text : QString();
}

int DataGrid::GroupRecordCount(int group) const {
    return group >= 0 && group < GroupCount()
               ? static_cast<int>(model_->Groups()[static_cast<size_t>(group)].records.size())
               : 0;
}

QString DataGrid::GroupFooterText(int group, int column) const {
    return model_->GroupFooterText(group, column);
}

// Group g is the top-level row g of the model.
bool DataGrid::GroupExpanded(int group) const {
    return group >= 0 && group < GroupCount() && view_->isExpanded(model_->index(group, 0));
}

void DataGrid::SetGroupExpanded(int group, bool expanded) {
    if (group >= 0 && group < GroupCount()) {
        view_->setExpanded(model_->index(group, 0), expanded);
    }
}

void DataGrid::ExpandAllGroups() {
    for (int g = 0; g < GroupCount(); ++g) {
        SetGroupExpanded(g, true);
    }
}

void DataGrid::CollapseAllGroups() {
    for (int g = 0; g < GroupCount(); ++g) {
        SetGroupExpanded(g, false);
    }
    // Also forgets texts of groups not present in the current grouping.
    expandedGroups_.clear();
}

// ---- Widths ----

void DataGrid::ApplyWeightWidths(int gridWidth) {
    // A negative width means the grid's own width; weights are taken for visible columns in visual
    // order.
    int width = gridWidth < 0 ? this->width() : gridWidth;
    std::vector<int> columns = VisibleColumns();
    std::vector<int> weights;
    weights.reserve(columns.size());
    for (int c : columns) {
        weights.push_back(ColumnWeight(c));
    }
    std::vector<int> widths = WeightedWidths(width, weights);
    // Painting is off during the resizes and then put back as it was, so inside BeginUpdate it
    // stays off.
    bool wasEnabled = view_->updatesEnabled();
    view_->setUpdatesEnabled(false);
    for (size_t i = 0; i < columns.size(); ++i) {
        // A visible column of weight 0 would vanish; it keeps a sliver the user can widen.
        header_->resizeSection(columns[i], std::max(widths[i], kMinimumWeightedWidth));
    }
    KeepCaptionsWhole();
    view_->setUpdatesEnabled(wasEnabled);
}

// Widens each visible, non-fixed column whose section is narrower than its caption, taking the
// space from wider columns in proportion to their excess; nothing happens with the header hidden,
// since captions are not shown.
void DataGrid::KeepCaptionsWhole(const std::vector<int>& fixed) {
    if (header_->isHidden()) {
        return;
    }
    struct Width {
        int column;
        int now;
        int need;
    };
    std::vector<Width> widths;
    long long missing = 0;
    long long spare = 0;
    for (int c : VisibleColumns()) {
        if (std::find(fixed.begin(), fixed.end(), c) != fixed.end()) {
            continue;
        }
        const int now = header_->sectionSize(c);
        const int need = header_->CaptionWidth(c);
        widths.push_back({c, now, need});
        missing += std::max(0, need - now);
        spare += std::max(0, now - need);
    }
    if (missing == 0) {
        return;
    }
    // Only as much is taken as the others can spare; if spare is less than missing, the total
    // width grows by the difference. long long keeps the products below from overflowing.
    const long long taken = std::min(missing, spare);
    long long left = taken;
    for (Width& w : widths) {
        if (w.now < w.need) {
            header_->resizeSection(w.column, w.need);
        } else if (spare > 0 && w.now > w.need) {
            // Example: A needs 80 and has 60, B has 100 and needs 40, C has 70 and needs 50;
            // missing 20, spare 80, taken 20. A becomes 80, B gives 20*60/80 = 15 and becomes 85,
            // C gives 5 and becomes 65.
            const long long give = std::min<long long>(w.now - w.need, taken * (w.now - w.need) / spare);
            header_->resizeSection(w.column, w.now - static_cast<int>(give));
            left -= give;
        }
    }
    // What the rounding left: from the columns that still have some to give, one by one.
    for (Width& w : widths) {
        if (left <= 0) {
            break;
        }
        // Sizes are read again because the first pass has already resized these sections.
        const int now = header_->sectionSize(w.column);
        if (now > w.need) {
            const int give = static_cast<int>(std::min<long long>(left, now - w.need));
            header_->resizeSection(w.column, now - give);
            left -= give;
        }
    }
}

void DataGrid::BestFitColumn(int column) {
    if (column < 0 || column >= ColumnCount()) {
        return;
    }
    const GridColumn& c = model_->Columns()[static_cast<size_t>(column)];
    QFont bold = header_->font();
    bold.setBold(true);
    // Starts from the caption in bold with 14 pixels of padding, plus 16 for a filter button.
    int width = QFontMetrics(bold).horizontalAdvance(c.caption) + 14;
    if (header_->FilterButtons()) {
        width += 16;
    }
    switch (c.kind) {
    case CellKind::StockStatus:
    case CellKind::Depo2:
    case CellKind::PictureIcon:
    case CellKind::YesNo:
        width = std::max(width, 32);
        break;
    case CellKind::Tick:
        width = std::max(width, 28);
        break;
    // Images are never shrunk below their present width.
    case CellKind::Image:
        width = std::max(width, header_->sectionSize(column));
        break;
    default: {
        QFontMetrics metrics(view_->font());
        const auto& records = model_->Records();
        size_t n = std::min(records.size(), static_cast<size_t>(kBestFitSampleRows));
        for (size_t i = 0; i < n; ++i) {
            // Example: a 50-pixel caption with filter buttons gives 80; a widest cell text of 120
            // pixels raises it to 130.
            width = std::max(width, metrics.horizontalAdvance(CellText(records[i], column)) + 10);
        }
        break;
    }
    }
    header_->resizeSection(column, std::min(width, kBestFitMaxWidth));
}

void DataGrid::BestFit() {
    for (int c : VisibleColumns()) {
        BestFitColumn(c);
    }
}

// ---- Hooks ----

void DataGrid::HandleDoubleClick(const QPoint& pos) {
    // A click on a record row makes it current first, so the callback receives that record; a
    // click elsewhere leaves the focused record as it was.
    QModelIndex index = view_->indexAt(pos);
    if (index.isValid() && model_->RowTypeAt(index) == GridModel::RowType::Record) {
        view_->setCurrentIndex(index);
    }
    int record = FocusedRecord();
    if (record < 0 || !doubleClick_) {
        return;
    }
    doubleClick_(record, FocusedColumn());
}

void DataGrid::HandleContextMenu(const QPoint& pos, const QPoint& globalPos) {
    // Same rule as for double-clicks; no callback when no record is focused or no popup is set.
    QModelIndex index = view_->indexAt(pos);
    if (index.isValid() && model_->RowTypeAt(index) == GridModel::RowType::Record) {
        view_->setCurrentIndex(index);
    }
    int record = FocusedRecord();
    if (record < 0 || !popup_) {
        return;
    }
    popup_(record, FocusedColumn(), globalPos);
}

// pos is in header coordinates. Lists offered columns in visual order with their current
// visibility; toggling one shows or hides it at once, and no menu opens when none are offered.
void DataGrid::ShowChooser(const QPoint& pos) {
    if (!chooser_) {
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("columnChooser"));
    for (int visual = 0; visual < header_->count(); ++visual) {
        int logical = header_->logicalIndex(visual);
        if (!ColumnOffered(logical)) {
            continue;
        }
        QAction* action = menu.addAction(ColumnCaption(logical));
        action->setCheckable(true);
        action->setChecked(ColumnVisible(logical));
        connect(action, &QAction::toggled, this, [this, logical](bool on) { SetColumnVisible(logical, on); });
    }
    if (!menu.isEmpty()) {
        menu.exec(header_->mapToGlobal(pos));
    }
}
