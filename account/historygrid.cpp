#include "account/historygrid.h"

#include "client/data/datagrid.h"

#include <QFontMetrics>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Rows measured for a column's widest value.
constexpr size_t kOlculenSatir = 500;
// A text column gives width to the numbers down to this.
constexpr int kMetinTabani = 70;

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
    // Numbers and dates widened to their widest value; what they need more is taken from the
    // text columns (down to a floor), so the grid still fits its width where it can.
    int eksik = 0;
    std::vector<std::pair<int, int>> metinler; // column, what it can give
    int verilebilir = 0;
    for (int column : grid.VisibleColumns()) {
        const int width = grid.ColumnWidth(column);
        if (!SayiSutunu(grid.ColumnKind(column))) {
            const int pay = std::max(0, width - kMetinTabani);
            metinler.emplace_back(column, pay);
            verilebilir += pay;
            continue;
        }
        int widest = 0;
        for (size_t i = 0; i < n; ++i) {
            widest = std::max(widest, metrics.horizontalAdvance(grid.CellText(records[i], column)) + 12);
        }
        if (widest > width) {
            grid.SetColumnWidth(column, widest);
            eksik += widest - width;
        }
    }
    if (eksik > 0 && verilebilir > 0) {
        const int alinan = std::min(eksik, verilebilir);
        for (const auto& [column, pay] : metinler) {
            const int kesinti = static_cast<int>(static_cast<long long>(alinan) * pay / verilebilir);
            grid.SetColumnWidth(column, grid.ColumnWidth(column) - kesinti);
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
