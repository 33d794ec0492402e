#include "account/historygrid.h"

#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "remote/datapacket.h"

#include "client/data/gridheader.h"

#include <QHeaderView>

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Rows measured for a column's widest value.
constexpr size_t kOlculenSatir = 500;
// A text column gives width to the numbers down to this.
constexpr int kMetinTabani = 70;
// The longest texts of a column that are measured; a column is never fitted wider than this.
constexpr size_t kEnUzunMetinler = 12;
constexpr int kEnGenisSutun = 600;

bool SayiSutunu(CellKind kind) {
    return kind == CellKind::Amount || kind == CellKind::Number || kind == CellKind::Date;
}

// The width of the widest value of a column, measuring only the values that can be the widest:
// one date, the numbers of the largest magnitude and the most negative, the longest texts.
int DegerGenisligi(const DataGrid& grid, int column, const QFontMetrics& metrics) {
    const ClientDataSet* ds = grid.DataSet();
    const auto& records = grid.ShownRecords();
    const int field = ds == nullptr ? -1 : ds->FieldIndex(grid.ColumnField(column));
    int width = 0;
    auto measure = [&](int record) {
        width = std::max(width, metrics.horizontalAdvance(grid.CellText(record, column)) + 10);
    };
    if (field < 0 || records.empty()) {
        return width;
    }
    const CellKind kind = grid.ColumnKind(column);
    const FieldType type = ds->FieldTypeAt(field);
    if (kind == CellKind::Date) {
        measure(records.front());
    } else if (IsRealType(type) || IsWholeNumberType(type)) {
        int largest = -1, negative = -1;
        double top = -1, bottom = 0;
        for (int r : records) {
            if (ds->IsNull(r, field)) {
                continue;
            }
            const double v = ds->AsFloat(r, field);
            if (std::abs(v) > top) {
                top = std::abs(v);
                largest = r;
            }
            if (v < bottom) {
                bottom = v;
                negative = r;
            }
        }
        for (int r : {largest, negative}) {
            if (r >= 0) {
                measure(r);
            }
        }
    } else if (type == FieldType::String) {
        std::vector<std::pair<size_t, int>> longest; // a min-heap of the longest texts
        for (int r : records) {
            const size_t length = ds->RawText(r, field).size();
            if (longest.size() < kEnUzunMetinler) {
                longest.emplace_back(length, r);
                std::push_heap(longest.begin(), longest.end(), std::greater<>());
            } else if (length > longest.front().first) {
                std::pop_heap(longest.begin(), longest.end(), std::greater<>());
                longest.back() = {length, r};
                std::push_heap(longest.begin(), longest.end(), std::greater<>());
            }
        }
        for (const auto& entry : longest) {
            measure(entry.second);
        }
    } else {
        for (size_t i = 0; i < std::min(records.size(), kOlculenSatir); ++i) {
            measure(records[i]);
        }
    }
    return width;
}

} // namespace

void HesapIzgarasiGorunumu(DataGrid& grid) {
    grid.SetColours(DataGrid::Vs2010Look());
}

void AgirliklaYay(DataGrid& grid) {
    grid.BeginUpdate();
    grid.ApplyWeightWidths();
    const QFontMetrics metrics(grid.View()->font());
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
        const int widest = DegerGenisligi(grid, column, metrics) + 2;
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
    grid.KeepCaptionsWhole();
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

void IcerigeSigdir(DataGrid& grid) {
    QFont bold = grid.Header()->font();
    bold.setBold(true);
    const QFontMetrics captionMetrics(bold);
    const QFontMetrics metrics(grid.View()->font());
    grid.BeginUpdate();
    for (int column : grid.VisibleColumns()) {
        const int caption = captionMetrics.horizontalAdvance(grid.ColumnCaption(column)) + 14 + 16;
        grid.SetColumnWidth(
            column, std::min(std::max(caption, DegerGenisligi(grid, column, metrics)), kEnGenisSutun));
    }
    grid.EndUpdate();
}
