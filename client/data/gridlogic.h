#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ClientDataSet;

// How a grid column shows its value.
enum class CellKind {
    Text,        // one line, left
    WrappedText, // several lines, left
    CentredText, // one line, centred
    Amount,      // right-aligned, the field's display format
    Number,      // right-aligned, the field's display format (or plain)
    Date,        // dd.MM.yyyy
    StockStatus, // DURUM code 0..5 as an icon, the word as description
    Depo2,       // "VAR"/"YOK" as an icon
    PictureIcon, // RESIM: 1 shows the picture icon ("Var"), 0 nothing ("Yok")
    YesNo,       // Y/K: 0 the "no" icon, 1 the "yes" icon ("Evet")
    Tick,        // SEC: a read-only tick box, ticked = 1
    Drawn,       // painted by the page (its own painter callback)
    Image,       // picture bytes shown as an image
};

// Whether a column shows at start and whether the column chooser offers it.
enum class ColumnShow {
    Visible,      // shown, offered
    Hidden,       // hidden, the user may show it
    HiddenFixed,  // hidden and not offered
    VisibleFixed, // shown and not offered
};

// One row of a page's static column table. caption nullptr or "" shows the field name;
// field nullptr or "" makes an unbound column (drawn by the page). Texts are UTF-8.
struct GridColumnDef {
    const char* caption;
    const char* field;
    ColumnShow show;
    int weight;
    CellKind kind;
};

// Footer and group footer summaries.
enum class SummaryKind { Count, Sum, Average };

// ---- Width rule ----

// The width from which the grids spread their columns by weight and the stock list shows its
// four price columns (1152 is narrow).
inline constexpr int kGenisPencere = 1153;
bool GenisYerlesim(int pencereGenisligi);

// unit = whole part of (gridWidth - 30) / weightSum; 0 when there is nothing to spread.
int WeightUnit(int gridWidth, int weightSum);
// Width of each visible column: its weight times the unit.
std::vector<int> WeightedWidths(int gridWidth, const std::vector<int>& visibleWeights);

// ---- Cell texts ----

// The word of a DURUM code: 0 "Yok", 1 "Var", 2 "Telefon Açınız", 3 "Yolda", 4 "Özel Sipariş",
// 5 "Tedarik Sürecinde"; empty for any other code.
QString StockStatusText(int code);
// Resource path of the 24x24 icon of a kind's value; empty when the cell shows no icon.
QString CellIconPath(CellKind kind, const ClientDataSet& dataSet, int record, int field);

// The text of a cell as the grid means it: what filters list, incremental search matches
// and the spreadsheet export writes. Icons give their word; a tick "1" or "0".
QString CellText(const ClientDataSet& dataSet, int record, int field, CellKind kind);

// ---- Summaries ----

struct SummaryResult {
    SummaryKind kind = SummaryKind::Count;
    double value = 0; // count, sum or average
    int count = 0;
};
SummaryResult Summarise(const ClientDataSet& dataSet, int field, SummaryKind kind,
                        const std::vector<int>& records);
// A summary shown under a column: a count as a whole number; sums and averages formatted like
// the column (its field's display format, else two decimals for Float/Currency).
QString SummaryText(const SummaryResult& result, const ClientDataSet& dataSet, int field);

// ---- Filters ----

// The word that stands for an empty cell in a filter's value list.
QString EmptyFilterValue();

// The distinct cell texts of a column over the records, in the column's order (numbers by
// value, texts alphabetically); an empty text appears as EmptyFilterValue().
QStringList FilterValueList(const ClientDataSet& dataSet, int field, CellKind kind,
                            const std::vector<int>& records);

// A column filter: the ticked texts of the value list.
struct ColumnFilter {
    int field = -1;
    CellKind kind = CellKind::Text;
    QSet<QString> allowed;
};

// Keeps the records whose cell texts are ticked in every filter. Works on each distinct raw
// value once, so 100,000 rows cost one text per distinct value.
std::vector<int> ApplyFilters(const ClientDataSet& dataSet, const std::vector<ColumnFilter>& filters,
                              const std::vector<int>& records);

// ---- Sorting, searching, grouping ----

// Stable sort of the records by a field: numbers by value, texts case-insensitively.
void SortRecords(const ClientDataSet& dataSet, int field, bool ascending, std::vector<int>& records);

// The position in `records` of the first record at or after `start` (wrapping round) whose
// cell text starts with the prefix, ignoring case; -1 when none does.
int FindIncremental(const ClientDataSet& dataSet, int field, CellKind kind, const std::vector<int>& records,
                    int start, const QString& prefix);

struct RecordGroup {
    QString text;             // the group column's cell text
    std::vector<int> records; // in the order they had
};
// Groups the records by a field's cell text, groups in ascending order of the value.
std::vector<RecordGroup> GroupRecords(const ClientDataSet& dataSet, int field, CellKind kind,
                                      const std::vector<int>& records);

// ---- Export file name ----

// The chosen name with the extension ".xls": a last extension is replaced, a bare name gets it.
QString XlsFileName(const QString& chosen);
