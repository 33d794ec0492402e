/*
 * Turns a grid's column settings and the data set's rows into what the grid shows and does: cell
 * texts and icons, footer summaries, filter value lists, filtering, sorting, incremental search,
 * grouping, column widths by weight and the export file name. Records travel as vectors of record
 * numbers. SortRecords reorders the vector it gets, and the others return a new one, so callers
 * chain them: filter, then sort, then group. Costly per-cell work is kept to one CellText call per
 * distinct raw value. DistinctMemo caches answers by the packet's raw value, and
 * PassByDistinctValue and FilterValueList sort numeric keys so that equal values sit together.
 */
#include "client/data/gridlogic.h"

#include "client/data/clientdataset.h"
#include "common/error.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

// Every type that IsTextType does not claim counts as numeric here, so it takes the numeric paths
// of sorting, filtering and value lists.
bool IsNumericField(FieldType type) {
    return !IsTextType(type);
}

// Builds a 64-bit key that is equal for equal raw values, so values can be grouped without
// formatting them. Whole-number types use the integer itself, and other numeric types use the bit
// pattern of the double. Only key equality is relied on, since for doubles the key order is not
// value order.
std::uint64_t NumericKey(const DataPacket& packet, size_t row, size_t col) {
    if (IsWholeNumberType(packet.Column(col).type)) {
        return static_cast<std::uint64_t>(packet.AsInt(row, col));
    }
    double d = packet.AsDouble(row, col);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Evaluates a predicate on the cell text of each distinct raw value of a field once.
class DistinctMemo {
public:
    DistinctMemo(const ClientDataSet& dataSet, int field, CellKind kind,
                 std::function<bool(const QString&)> test)
        : dataSet_(dataSet), field_(field), kind_(kind), test_(std::move(test)) {}

    // Answers the test for one record. Null cells share one cached answer, and so does every
    // record when field_ is negative. Numeric cells are cached by NumericKey and text cells by
    // their raw bytes, so CellText and the test run only on the first record of each distinct
    // value.
    bool operator()(int record) {
        const DataPacket& packet = dataSet_.Packet();
        auto row = static_cast<size_t>(record);
        auto col = static_cast<size_t>(field_);
        if (field_ < 0) {
            return Null(record);
        }
        if (packet.IsNull(row, col)) {
            return Null(record);
        }
        if (IsNumericField(packet.Column(col).type)) {
            std::uint64_t key = NumericKey(packet, row, col);
            auto it = numbers_.find(key);
            if (it == numbers_.end()) {
                it = numbers_.emplace(key, test_(CellText(dataSet_, record, field_, kind_))).first;
            }
            return it->second;
        }
        // The key views the packet's own bytes, so a memo is only valid while the data set's
        // packet stays unchanged; each use in this file builds and drops it within one call.
        std::string_view key = packet.StringView(row, col);
        auto it = texts_.find(key);
        if (it == texts_.end()) {
            it = texts_.emplace(key, test_(CellText(dataSet_, record, field_, kind_))).first;
        }
        return it->second;
    }

private:
    // Tests the null case once; for an unbound field the test gets an empty string instead of a
    // cell text.
    bool Null(int record) {
        if (!null_) {
            null_ = test_(field_ < 0 ? QString() : CellText(dataSet_, record, field_, kind_));
        }
        return *null_;
    }

    const ClientDataSet& dataSet_;
    int field_;
    CellKind kind_;
    std::function<bool(const QString&)> test_;
    // Cached answers per raw value; a column fills numbers_ or texts_ depending on its type, never
    // both.
    std::unordered_map<std::uint64_t, bool> numbers_;
    std::unordered_map<std::string_view, bool> texts_;
    std::optional<bool> null_;
};

// Reads a cell as a double for summaries and sorting. ok is false for a null cell or one that
// throws ConvertError, and then the returned value is not meant to be used.
double SafeFloat(const ClientDataSet& dataSet, int record, int field, bool& ok) {
    try {
        ok = !dataSet.IsNull(record, field);
        return dataSet.AsFloat(record, field);
    } catch (const ConvertError&) {
        ok = false;
        return 0;
    }
}

} // namespace

bool GenisYerlesim(int pencereGenisligi) {
    return pencereGenisligi >= kGenisPencere;
}

// The unit is the whole part of the division, so leftover pixels stay unused. For example, width
// 630 and weights summing to 12 give (630 - 30) / 12 = 50. A width of 30 or less, or a weight sum
// that is not positive, gives 0.
int WeightUnit(int gridWidth, int weightSum) {
    if (weightSum <= 0 || gridWidth <= 30) {
        return 0;
    }
    return (gridWidth - 30) / weightSum;
}

// For example, weights {2, 1, 3} in a 630-pixel grid sum to 6, giving unit 100 and widths {200,
// 100, 300}. With a zero unit every column gets width 0.
std::vector<int> WeightedWidths(int gridWidth, const std::vector<int>& visibleWeights) {
    int sum = std::accumulate(visibleWeights.begin(), visibleWeights.end(), 0);
    int unit = WeightUnit(gridWidth, sum);
    std::vector<int> widths;
    widths.reserve(visibleWeights.size());
    for (int w : visibleWeights) {
        widths.push_back(w * unit);
    }
    return widths;
}

QString StockStatusText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("Yok");
    case 1:
        return QStringLiteral("Var");
    case 2:
        return QStringLiteral("Telefon Açınız");
    case 3:
        return QStringLiteral("Yolda");
    case 4:
        return QStringLiteral("Özel Sipariş");
    case 5:
        return QStringLiteral("Tedarik Sürecinde");
    default:
        return {};
    }
}

namespace {

// Gives the cell as an integer, or nothing for an unbound field, a null cell or a value that
// throws ConvertError, so icon and word lookups treat all three as "no value".
std::optional<std::int64_t> CellInteger(const ClientDataSet& dataSet, int record, int field) {
    if (field < 0 || dataSet.IsNull(record, field)) {
        return std::nullopt;
    }
    try {
        return dataSet.AsInteger(record, field);
    } catch (const ConvertError&) {
        return std::nullopt;
    }
}

} // namespace

QString CellIconPath(CellKind kind, const ClientDataSet& dataSet, int record, int field) {
    switch (kind) {
    case CellKind::StockStatus: {
        auto code = CellInteger(dataSet, record, field);
        // Codes outside 0..5 show no icon, matching the empty word StockStatusText gives them.
        if (!code || *code < 0 || *code > 5) {
            return {};
        }
        return QStringLiteral(":/icons/grid/durum%1.svg").arg(*code);
    }
    case CellKind::Depo2: {
        if (field < 0 || dataSet.IsNull(record, field)) {
            return {};
        }
        // The text is trimmed and upper-cased, so " var " and "Var" both match; any other text
        // shows no icon.
        QString text = dataSet.AsString(record, field).trimmed().toUpper();
        if (text == QLatin1String("VAR")) {
            return QStringLiteral(":/icons/grid/depo_var.svg");
        }
        if (text == QLatin1String("YOK")) {
            return QStringLiteral(":/icons/grid/depo_yok.svg");
        }
        return {};
    }
    case CellKind::PictureIcon: {
        auto v = CellInteger(dataSet, record, field);
        // Only exactly 1 shows the icon; a null cell or any other number shows none.
        return v && *v == 1 ? QStringLiteral(":/icons/grid/resim.svg") : QString();
    }
    case CellKind::YesNo: {
        auto v = CellInteger(dataSet, record, field);
        if (!v) {
            return {};
        }
        // Any non-zero value counts as yes, so 2 shows the yes icon; a null or unconvertible cell
        // shows no icon at all.
        return *v != 0 ? QStringLiteral(":/icons/grid/evet.svg") : QStringLiteral(":/icons/grid/hayir.svg");
    }
    default:
        return {};
    }
}

QString CellText(const ClientDataSet& dataSet, int record, int field, CellKind kind) {
    if (field < 0) {
        return {};
    }
    switch (kind) {
    case CellKind::StockStatus: {
        auto code = CellInteger(dataSet, record, field);
        // A value that is not an integer falls back to its raw string. An integer outside 0..5
        // gives an empty text, which filters list and match as EmptyFilterValue().
        return code ? StockStatusText(static_cast<int>(*code)) : dataSet.AsString(record, field);
    }
    case CellKind::Depo2:
        return dataSet.AsString(record, field).trimmed();
    case CellKind::PictureIcon: {
        auto v = CellInteger(dataSet, record, field);
        // Unlike CellIconPath, a null or 0 here still gives the word "Yok", so such cells are
        // listed and filtered under it.
        return v && *v == 1 ? QStringLiteral("Var") : QStringLiteral("Yok");
    }
    case CellKind::YesNo: {
        auto v = CellInteger(dataSet, record, field);
        if (!v) {
            return {};
        }
        return *v != 0 ? QStringLiteral("Evet") : QStringLiteral("Hayır");
    }
    case CellKind::Tick: {
        auto v = CellInteger(dataSet, record, field);
        // A null cell reads as "0", the same as an unticked one.
        return v && *v == 1 ? QStringLiteral("1") : QStringLiteral("0");
    }
    case CellKind::Image:
        return {};
    default:
        return dataSet.DisplayText(record, field);
    }
}

// Count is the number of records passed, nulls included, and needs no field. Sum and Average skip
// null and unconvertible cells, so the average divides only by the cells actually read: values 4,
// null and 8 give sum 12, count 2 and average 6. An unbound field gives value 0 with count 0.
SummaryResult Summarise(const ClientDataSet& dataSet, int field, SummaryKind kind,
                        const std::vector<int>& records) {
    SummaryResult result;
    result.kind = kind;
    if (kind == SummaryKind::Count) {
        result.count = static_cast<int>(records.size());
        result.value = result.count;
        return result;
    }
    if (field < 0) {
        return result;
    }
    double sum = 0;
    int count = 0;
    for (int r : records) {
        bool ok = false;
        double v = SafeFloat(dataSet, r, field, ok);
        if (ok) {
            sum += v;
            ++count;
        }
    }
    result.count = count;
    // An average over no readable cell is 0 instead of a division by zero.
    result.value = kind == SummaryKind::Sum ? sum : (count > 0 ? sum / count : 0.0);
    return result;
}

QString SummaryText(const SummaryResult& result, const ClientDataSet& dataSet, int field) {
    if (result.kind == SummaryKind::Count) {
        return QString::number(result.count);
    }
    if (field < 0 || field >= dataSet.FieldCount()) {
        return FormatNumber(result.value, QString());
    }
    QString format = dataSet.DisplayFormat(field);
    FieldType type = dataSet.FieldTypeAt(field);
    // A currency column without its own display format gets the pattern "#,##0.00".
    if (format.isEmpty() && type == FieldType::Currency) {
        format = QStringLiteral("#,##0.00");
    }
    // A whole-number column's sum without a format is printed as a plain integer, truncated toward
    // zero by the cast; its average still goes through FormatNumber.
    if (format.isEmpty() && IsWholeNumberType(type) && result.kind == SummaryKind::Sum) {
        return QString::number(static_cast<qint64>(result.value));
    }
    return FormatNumber(result.value, format);
}

QString EmptyFilterValue() {
    return QStringLiteral("(Boş)");
}

namespace {

// Runs a test on the cell text of each distinct value of the field once and answers it for
// every record (by position in `records`). Numbers are grouped by sorting their raw keys, texts
// by hashing their bytes, so 100,000 rows cost one text per distinct value.
std::vector<char> PassByDistinctValue(const ClientDataSet& dataSet, int field, CellKind kind,
                                      const std::vector<int>& records,
                                      const std::function<bool(const QString&)>& test) {
    std::vector<char> pass(records.size(), 0);
    // An unbound or out-of-range field has no cell text, so every record gets the answer for an
    // empty string.
    if (field < 0 || field >= dataSet.FieldCount()) {
        std::fill(pass.begin(), pass.end(), test(QString()) ? 1 : 0);
        return pass;
    }
    const DataPacket& packet = dataSet.Packet();
    auto col = static_cast<size_t>(field);
    // Text columns are answered record by record through DistinctMemo, which caches by raw bytes.
    if (!IsNumericField(packet.Column(col).type)) {
        DistinctMemo memo(dataSet, field, kind, test);
        for (size_t i = 0; i < records.size(); ++i) {
            pass[i] = memo(records[i]) ? 1 : 0;
        }
        return pass;
    }
    // For numeric columns, nulls share one answer. The other records are paired with their
    // position in records and sorted, so that equal keys sit next to each other.
    std::optional<bool> nullResult;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        auto row = static_cast<size_t>(records[i]);
        if (packet.IsNull(row, col)) {
            if (!nullResult) {
                nullResult = test(CellText(dataSet, records[i], field, kind));
            }
            pass[i] = *nullResult ? 1 : 0;
        } else {
            keyed.emplace_back(NumericKey(packet, row, col), static_cast<std::uint32_t>(i));
        }
    }
    std::sort(keyed.begin(), keyed.end());
    bool result = false;
    for (size_t k = 0; k < keyed.size(); ++k) {
        // The test runs on the first pair of each run of equal keys, and its answer is copied to
        // every position in the run; for example, keys 5, 5 and 9 cost two tests.
        if (k == 0 || keyed[k].first != keyed[k - 1].first) {
            result = test(CellText(dataSet, records[keyed[k].second], field, kind));
        }
        pass[keyed[k].second] = result ? 1 : 0;
    }
    return pass;
}

} // namespace

// The list is built over the records passed, so the caller decides which other filters narrow it.
QStringList FilterValueList(const ClientDataSet& dataSet, int field, CellKind kind,
                            const std::vector<int>& records) {
    if (field < 0 || field >= dataSet.FieldCount()) {
        return {};
    }
    const DataPacket& packet = dataSet.Packet();
    auto col = static_cast<size_t>(field);
    bool numeric = IsNumericField(packet.Column(col).type);
    if (!numeric) {
        // Texts: the distinct values first, then only those sorted.
        QSet<QString> distinct;
        // The collecting test runs once per distinct raw value. Two raw values with the same text
        // fall together in the set.
        DistinctMemo collect(dataSet, field, kind, [&distinct](const QString& text) {
            distinct.insert(text);
            return true;
        });
        for (int r : records) {
            collect(r);
        }
        // The empty text is taken out before sorting and put first as EmptyFilterValue().
        bool hasEmpty = distinct.remove(QString());
        QStringList values(distinct.begin(), distinct.end());
        // Ties of the case-insensitive order are broken by exact comparison, so "abc" and "ABC"
        // come out in the same order every time, whatever order the set yields.
        std::stable_sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
            int c = QString::compare(a, b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        if (hasEmpty) {
            values.prepend(EmptyFilterValue());
        }
        return values;
    }
    // For numeric columns the records are sorted by value first, with nulls first as SortRecords
    // puts them, so the list comes out in value order.
    std::vector<int> sorted = records;
    SortRecords(dataSet, field, true, sorted);
    QStringList values;
    QSet<QString> seen;
    bool hasEmpty = false;
    std::uint64_t lastKey = 0;
    bool haveLast = false;
    for (int r : sorted) {
        auto row = static_cast<size_t>(r);
        if (numeric && !packet.IsNull(row, col)) {
            // Sorted by value: equal values are neighbours, and so are equal texts.
            std::uint64_t key = NumericKey(packet, row, col);
            if (haveLast && key == lastKey) {
                continue;
            }
            lastKey = key;
            haveLast = true;
            QString text = CellText(dataSet, r, field, kind);
            if (text.isEmpty()) {
                hasEmpty = true;
            } else if (values.isEmpty() || values.constLast() != text) {
                values.append(text);
            }
            continue;
        }
        // Null cells reach this point; the seen set lists each distinct non-empty text of theirs
        // once.
        QString text = CellText(dataSet, r, field, kind);
        if (text.isEmpty()) {
            hasEmpty = true;
        } else if (!seen.contains(text)) {
            seen.insert(text);
            values.append(text);
        }
    }
    if (hasEmpty) {
        values.prepend(EmptyFilterValue());
    }
    return values;
}

std::vector<int> ApplyFilters(const ClientDataSet& dataSet, const std::vector<ColumnFilter>& filters,
                              const std::vector<int>& records) {
    if (filters.empty()) {
        return records;
    }
    // An empty cell text is matched as EmptyFilterValue(), so ticking that entry keeps the empty
    // cells.
    const QString empty = EmptyFilterValue();
    // The per-filter answers are ANDed, so a record is kept only when every filter passes it, and
    // kept records stay in input order. A filter with an empty allowed set therefore keeps
    // nothing.
    std::vector<char> pass(records.size(), 1);
    for (const ColumnFilter& f : filters) {
        const QSet<QString>& allowed = f.allowed;
        std::vector<char> one =
            PassByDistinctValue(dataSet, f.field, f.kind, records, [&](const QString& text) {
                return allowed.contains(text.isEmpty() ? empty : text);
            });
        for (size_t i = 0; i < pass.size(); ++i) {
            pass[i] = static_cast<char>(pass[i] & one[i]);
        }
    }
    std::vector<int> kept;
    kept.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        if (pass[i]) {
            kept.push_back(records[i]);
        }
    }
    return kept;
}

void SortRecords(const ClientDataSet& dataSet, int field, bool ascending, std::vector<int>& records) {
    // An unbound or out-of-range field leaves the order unchanged.
    if (field < 0 || field >= dataSet.FieldCount()) {
        return;
    }
    const DataPacket& packet = dataSet.Packet();
    auto col = static_cast<size_t>(field);
    FieldType type = packet.Column(col).type;
    if (IsNumericField(type)) {
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(records.size());
        for (int r : records) {
            bool ok = false;
            double v = SafeFloat(dataSet, r, field, ok);
            // Nulls first, as the smallest values.
            keyed.emplace_back(ok ? v : -std::numeric_limits<double>::infinity(), r);
        }
        // stable_sort keeps equal values in their previous order. With nulls at minus infinity, a
        // descending sort puts them last.
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
        for (size_t i = 0; i < keyed.size(); ++i) {
            records[i] = keyed[i].second;
        }
        return;
    }
    std::vector<std::pair<QString, int>> keyed;
    keyed.reserve(records.size());
    for (int r : records) {
        // Texts are sorted by the raw stored string, not by CellText, compared case-insensitively.
        // For example, "b", "A", "a" in ascending order gives "A", "a", "b", with the two a's kept
        // in their earlier order.
        std::string_view raw = packet.StringView(static_cast<size_t>(r), col);
        keyed.emplace_back(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())), r);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        int c = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) {
        records[i] = keyed[i].second;
    }
}

int FindIncremental(const ClientDataSet& dataSet, int field, CellKind kind, const std::vector<int>& records,
                    int start, const QString& prefix) {
    int n = static_cast<int>(records.size());
    // No records, an empty prefix or an unbound field finds nothing.
    if (n == 0 || prefix.isEmpty() || field < 0) {
        return -1;
    }
    // start is clamped into range, so -4 becomes 0 and a start past the end becomes the last
    // position.
    start = std::clamp(start, 0, n - 1);
    DistinctMemo match(dataSet, field, kind, [&prefix](const QString& text) {
        return text.startsWith(prefix, Qt::CaseInsensitive);
    });
    // Positions are tried from start round to start - 1: with 5 records and start 3 the order is
    // 3, 4, 0, 1, 2. The memo tests each distinct value's text only once.
    for (int i = 0; i < n; ++i) {
        int pos = (start + i) % n;
        if (match(records[static_cast<size_t>(pos)])) {
            return pos;
        }
    }
    return -1;
}

std::vector<RecordGroup> GroupRecords(const ClientDataSet& dataSet, int field, CellKind kind,
                                      const std::vector<int>& records) {
    // Each group is created at the first record with its text, so sorting first makes groups
    // appear in ascending order of the field's value.
    std::vector<int> sorted = records;
    SortRecords(dataSet, field, true, sorted);
    std::vector<RecordGroup> groups;
    // Groups are keyed by cell text, so different raw values with the same text share a group.
    QHash<QString, size_t> index;
    for (int r : sorted) {
        QString text = CellText(dataSet, r, field, kind);
        auto it = index.find(text);
        if (it == index.end()) {
            it = index.insert(text, groups.size());
            groups.push_back(RecordGroup{text, {}});
        }
        groups[*it].records.push_back(r);
    }
    // Within a group keep the order the records had before grouping.
    std::vector<int> position(static_cast<size_t>(dataSet.RecordCount()), 0);
    // position maps each record number to its index in the incoming records; for example, records
    // {7, 2, 5} give position[7] = 0, position[2] = 1 and position[5] = 2, and each group is
    // sorted by it. The vector is sized by RecordCount, so every record number must be below that.
    for (size_t i = 0; i < records.size(); ++i) {
        position[static_cast<size_t>(records[i])] = static_cast<int>(i);
    }
    for (auto& g : groups) {
        std::sort(g.records.begin(), g.records.end(), [&position](int a, int b) {
            return position[static_cast<size_t>(a)] < position[static_cast<size_t>(b)];
        });
    }
    return groups;
}

QString XlsFileName(const QString& chosen) {
    // The last separator of either kind marks where the name part starts; the result is -1 when
    // there is none.
    qsizetype slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // A dot counts as an extension only after at least one character of the name.
    // "C:\out\list.csv" gives "C:\out\list.xls", while ".hidden" and "dir.v/name" get ".xls"
    // appended.
    if (dot > slash + 1) {
        return chosen.left(dot) + QStringLiteral(".xls");
    }
    return chosen + QStringLiteral(".xls");
}
