#include "account/historygrid.h"

#include "client/data/datagrid.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

// Rows measured for a column's widest value.
constexpr size_t kOlculenSatir = 500;

bool SayiSutunu(CellKind kind) {
    return kind == CellKind::Amount || kind == CellKind::Number || kind == CellKind::Date;
}

} // namespace

void AgirliklaYay(DataGrid& grid) {
    grid.BeginUpdate();
    grid.ApplyWeightWidths();
    const QFontMetrics metrics(grid.View()->font());
    const auto& records = grid.ShownRecords();
    const size_t n = std::min(records.size(), kOlculenSatir);
    for (int column : grid.VisibleColumns()) {
        if (!SayiSutunu(grid.ColumnKind(column))) {
            continue;
        }
        int widest = 0;
        for (size_t i = 0; i < n; ++i) {
            widest = std::max(widest, metrics.horizontalAdvance(grid.CellText(records[i], column)) + 12);
        }
        if (widest > grid.ColumnWidth(column)) {
            grid.SetColumnWidth(column, widest);
        }
    }
    AltToplamlariSigdir(grid);
    grid.EndUpdate();
}

void AltToplamlariSigdir(DataGrid& grid) {
    QFont bold = grid.View()->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int column : grid.VisibleColumns()) {
        int widest = metrics.horizontalAdvance(grid.FooterText(column));
        for (int g = 0; g < grid.GroupCount(); ++g) {
            widest = std::max(widest, metrics.horizontalAdvance(grid.GroupFooterText(g, column)));
        }
        if (widest > 0 && widest + 14 > grid.ColumnWidth(column)) {
            grid.SetColumnWidth(column, widest + 14);
        }
    }
}
