/*
 * An in-memory table over a DataPacket with one current record, a browse and an edit state, and
 * display formatting of numbers and dates. Field objects hold only the data set and a column
 * index, so each read goes to whatever record is current at the time of the call. Editing works on
 * the row in place: Edit saves a one-row copy of the current record, Cancel writes it back and
 * Post drops it. Views learn of changes through the DataReset, CurrentChanged and RowChanged
 * signals; DisableControls holds resets back and EnableControls releases them as one.
 */
#include "client/data/clientdataset.h"

#include "common/dates.h"
#include "common/error.h"
#include "common/numbers.h"
#include "remote/packetcolumn.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The explicit length lets a view that is not null-terminated, or that holds no bytes, convert
// exactly.
QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A separator is a single code point that may lie outside the 16-bit range, so it is converted
// from UCS-4.
QString FromSeparator(char32_t c) {
    char32_t one[1] = {c};
    return QString::fromUcs4(one, 1);
}

// "#,###,##0.00" without the decimal text round trip of FormatAmount, for the values where
// both must agree: below 1e10 and not near a half hundredth (those take the
// exact road). The grid formats every shown cell and filters every distinct value with it.
bool FastAmount(double value, const NumberSeparators& seps, int minIntegerDigits, QString& out) {
    // Values of 1e10 or more, and NaN, which also fails the less-than test, go to FormatAmount
    // instead.
    double magnitude = std::fabs(value);
    if (!(magnitude < 1e10)) {
        return false;
    }
    // Example: 1234.567 gives scaled 123456.7, whole 123456 and fraction about 0.7, so hundredths
    // is 123457; that is integer part 1234 and cents 57, shown as 1.234,57 when the separators are
    // '.' and ','.
    double scaled = magnitude * 100.0;
    double whole = std::floor(scaled);
    double fraction = scaled - whole;
    // FormatAmount decides on 15 significant digits; near a half that text may round either way.
    if (std::fabs(fraction - 0.5) < 1e-9 + scaled * 1e-12) {
        return false;
    }
    auto hundredths = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(hundredths / 100));
    QString integer = QString::fromLatin1(digits, n);
    // Zeros are padded up to the format's count of required integer digits before grouping, so the
    // padding is grouped as well.
    while (integer.size() < minIntegerDigits) {
        integer.prepend(QLatin1Char('0'));
    }
    QString sep = FromSeparator(seps.thousands);
    // A separator is inserted every three digits from the right: with ',' the text "1234567"
    // becomes "1234,567" and then "1,234,567".
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3) {
        integer.insert(i, sep);
    }
    out.clear();
    out.reserve(integer.size() + 4);
    // A value that rounds to zero hundredths gets no minus sign, so -0.001 shows as 0.00.
    if (value < 0 && hundredths != 0) {
        out += QLatin1Char('-');
    }
    out += integer;
    out += FromSeparator(seps.decimal);
    int cents = static_cast<int>(hundredths % 100);
    out += QLatin1Char(static_cast<char>('0' + cents / 10));
    out += QLatin1Char(static_cast<char>('0' + cents % 10));
    return true;
}

// Formats with a fixed number of decimals and optional thousands groups.
QString FormatFixed(double value, int decimals, bool grouped, int minIntegerDigits) {
    NumberSeparators seps = DefaultSeparators();
    // Only the two-decimal grouped form goes to the shared amount formatter. At least one integer
    // digit is kept there, so a result never starts with the decimal sign.
    if (decimals == 2 && grouped) {
        QString fast;
        if (FastAmount(value, seps, std::max(minIntegerDigits, 1), fast)) {
            return fast;
        }
        return QString::fromStdString(FormatAmount(value, seps, std::max(minIntegerDigits, 1)));
    }
    char buf[400];
    // Halves go away from zero, as the amount format does.
    double scale = std::pow(10.0, decimals);
    double magnitude = std::fabs(value);
    // Rounding is done here only below 1e15 after scaling; larger values are left to printf's own
    // rounding.
    if (magnitude * scale < 1e15) {
        magnitude = std::round(magnitude * scale) / scale;
    }
    std::snprintf(buf, sizeof buf, "%.*f", decimals, magnitude);
    QString text = QString::fromLatin1(buf);
    qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // Leading zeros from printf are removed down to the format's minimum, and at least one digit
    // is always kept.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')) && whole.size() > minIntegerDigits) {
        whole.remove(0, 1);
    }
    // With no required integer digit, a zero integer part is dropped when decimals follow. For
    // example, 0.5 under "#.00" prints as the decimal separator followed by 50.
    if (minIntegerDigits == 0 && whole == QLatin1String("0") && !fraction.isEmpty()) {
        whole.clear();
    }
    while (whole.size() < minIntegerDigits) {
        whole.prepend(QLatin1Char('0'));
    }
    if (grouped) {
        QString sep = FromSeparator(seps.thousands);
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) {
            whole.insert(i, sep);
        }
    }
    // The minus sign appears only when some printed digit is non-zero, so -0.004 with two decimals
    // reads 0.00, not -0.00.
    bool negative = value < 0;
    bool allZero = true;
    for (QChar c : whole + fraction) {
        if (c.isDigit() && c != QLatin1Char('0')) {
            allZero = false;
        }
    }
    QString out = (negative && !allZero) ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty()) {
        out += FromSeparator(seps.decimal);
        out += fraction;
    }
    return out;
}

// A day number carries the time of day as its fraction: 0.75 is 18:00:00. A second count that
// rounds up to a full day is held at 86399, so the clock never reads 24:00:00.
QString DateDisplay(double dayNumber, bool withTime, bool onlyTime) {
    CivilDate d = DateOfDayNumber(dayNumber);
    double fraction = dayNumber - std::floor(dayNumber);
    int seconds = static_cast<int>(std::lround(fraction * 86400.0));
    if (seconds >= 86400) {
        seconds = 86399;
    }
    char buf[64];
    if (onlyTime) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else if (withTime && seconds != 0) {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d.day, d.month, d.year,
                      seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
    }
    return QString::fromLatin1(buf);
}

double DayNumberOfDate(const QDate& date) {
    return DayNumber(CivilDate{date.year(), date.month(), date.day()});
}

double DayNumberOfTime(const QTime& time) {
    // Milliseconds since midnight are divided by the 86,400,000 in a day, so 12:00 gives 0.5.
    return time.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

// Reads a pattern such as "#,##0.00". Each 0 or # after the first dot is a decimal place (2 here),
// each 0 before the dot is a required integer digit (1 here), and a comma before the dot turns on
// grouping. Other pattern characters are ignored, and an empty pattern uses the general format.
QString FormatNumber(double value, const QString& format) {
    if (format.isEmpty()) {
        return QString::fromStdString(FormatGeneral(value, DefaultSeparators()));
    }
    qsizetype dot = format.indexOf(QLatin1Char('.'));
    QString integerPart = dot < 0 ? format : format.left(dot);
    QString fractionPart = dot < 0 ? QString() : format.mid(dot + 1);
    int decimals = 0;
    for (QChar c : fractionPart) {
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            ++decimals;
        }
    }
    int minInteger = static_cast<int>(integerPart.count(QLatin1Char('0')));
    bool grouped = integerPart.contains(QLatin1Char(','));
    return FormatFixed(value, decimals, grouped, minInteger);
}

// ---- Field ----

QString Field::FieldName() const {
    // Every Field accessor looks up the data set at call time, so a Field kept across navigation
    // follows the current record.
    return dataSet_->FieldName(index_);
}
FieldType Field::DataType() const {
    return dataSet_->FieldTypeAt(index_);
}
bool Field::IsNull() const {
    // An empty data set reads as null, 0, empty text or false, and no row is touched.
    return dataSet_->IsEmpty() || dataSet_->IsNull(dataSet_->RecordIndex(), index_);
}
std::int64_t Field::AsInteger() const {
    return dataSet_->IsEmpty() ? 0 : dataSet_->AsInteger(dataSet_->RecordIndex(), index_);
}
double Field::AsFloat() const {
    return dataSet_->IsEmpty() ? 0 : dataSet_->AsFloat(dataSet_->RecordIndex(), index_);
}
QString Field::AsString() const {
    return dataSet_->IsEmpty() ? QString() : dataSet_->AsString(dataSet_->RecordIndex(), index_);
}
bool Field::AsBoolean() const {
    return !dataSet_->IsEmpty() && dataSet_->AsBoolean(dataSet_->RecordIndex(), index_);
}
QVariant Field::Value() const {
    return dataSet_->IsEmpty() ? QVariant() : dataSet_->Value(dataSet_->RecordIndex(), index_);
}
QString Field::DisplayText() const {
    return dataSet_->IsEmpty() ? QString() : dataSet_->DisplayText(dataSet_->RecordIndex(), index_);
}
QString Field::DisplayFormat() const {
    return dataSet_->DisplayFormat(index_);
}
void Field::SetDisplayFormat(const QString& format) {
    dataSet_->SetDisplayFormat(index_, format);
}
// Every setter goes through SetFieldValue, which throws unless the set is in the edit state; the
// QVariant's type decides how the value is stored.
void Field::SetAsInteger(std::int64_t value) {
    dataSet_->SetFieldValue(index_, QVariant::fromValue<qint64>(value));
}
void Field::SetAsFloat(double value) {
    dataSet_->SetFieldValue(index_, QVariant(value));
}
void Field::SetAsString(const QString& value) {
    dataSet_->SetFieldValue(index_, QVariant(value));
}
void Field::SetAsBoolean(bool value) {
    dataSet_->SetFieldValue(index_, QVariant(value));
}
void Field::SetValue(const QVariant& value) {
    dataSet_->SetFieldValue(index_, value);
}
void Field::Clear() {
    dataSet_->SetFieldNull(index_);
}

// ---- ClientDataSet ----

ClientDataSet::ClientDataSet(QObject* parent) : QObject(parent) {}

ClientDataSet::~ClientDataSet() = default;

// Copies the packet and passes the copy to the moving overload, so every loader ends in the same
// place.
void ClientDataSet::LoadPacket(const DataPacket& packet) {
    DataPacket copy = packet;
    LoadPacket(std::move(copy));
}

void ClientDataSet::LoadPacket(DataPacket&& packet) {
    // An edit in progress is dropped without being written back, and the new packet replaces the
    // data.
    editBackup_.reset();
    data_ = std::move(packet);
    AfterLoad();
}

void ClientDataSet::LoadPacket(std::shared_ptr<DataPacket> packet) {
    if (!packet) {
        LoadPacket(DataPacket());
        return;
    }
    // When this pointer is the only owner, the packet is moved out rather than copied; a shared
    // packet is copied and left intact.
    if (packet.use_count() == 1) {
        LoadPacket(std::move(*packet));
        return;
    }
    LoadPacket(*packet);
}

// Builds a fresh packet with the reader's column definitions and appends its rows one by one, then
// loads that packet; the reader itself is not kept.
void ClientDataSet::CopyFromReader(const DataPacket& reader) {
    std::vector<ColumnDef> columns;
    columns.reserve(reader.ColumnCount());
    for (size_t c = 0; c < reader.ColumnCount(); ++c) {
        columns.push_back(reader.Column(c));
    }
    DataPacket copy(std::move(columns));
    copy.Reserve(reader.RowCount());
    for (size_t r = 0; r < reader.RowCount(); ++r) {
        copy.AppendRowFrom(reader, r);
    }
    LoadPacket(std::move(copy));
}

// Display formats are reset to empty for every column, since the new packet may have other
// columns. The cursor goes to the first record with bof set.
void ClientDataSet::AfterLoad() {
    displayFormats_.assign(data_.ColumnCount(), QString());
    state_ = State::Browse;
    current_ = 0;
    eof_ = false;
    bof_ = true;
    NotifyReset();
}

void ClientDataSet::Open() {
    if (Active()) {
        return;
    }
    // Unlike AfterLoad, resize keeps formats already set for existing columns.
    displayFormats_.resize(data_.ColumnCount());
    state_ = State::Browse;
    current_ = 0;
    eof_ = false;
    bof_ = true;
    NotifyReset();
}

void ClientDataSet::Close() {
    if (!Active()) {
        return;
    }
    // Any edit in progress is discarded before the data is cleared through the packet's Clear.
    editBackup_.reset();
    data_.Clear();
    state_ = State::Inactive;
    current_ = 0;
    NotifyReset();
}

// The set stays active, in the browse state, with its data cleared and any edit in progress
// discarded.
void ClientDataSet::EmptyDataSet() {
    if (!Active()) {
        return;
    }
    editBackup_.reset();
    state_ = State::Browse;
    data_.Clear();
    current_ = 0;
    NotifyReset();
}

int ClientDataSet::RecordCount() const {
    return Active() ? static_cast<int>(data_.RowCount()) : 0;
}

// A negative result means there is no such column; FieldByName and Locate test for it.
int ClientDataSet::FieldIndex(const QString& name) const {
    return data_.ColumnIndex(name.toStdString());
}

Field ClientDataSet::FieldByName(const QString& name) {
    int index = FieldIndex(name);
    if (index < 0) {
        throw MissingColumnError(MissingColumnText(name.toStdString()));
    }
    return Field(this, index);
}

Field ClientDataSet::Fields(int index) {
    CheckField(index);
    return Field(this, index);
}

QString ClientDataSet::FieldName(int index) const {
    CheckField(index);
    return QString::fromStdString(data_.Column(static_cast<size_t>(index)).name);
}

FieldType ClientDataSet::FieldTypeAt(int index) const {
    CheckField(index);
    return data_.Column(static_cast<size_t>(index)).type;
}

void ClientDataSet::CheckField(int field) const {
    // Valid indexes run from 0 to FieldCount() - 1; any other index throws Error.
    if (field < 0 || field >= FieldCount()) {
        throw Error("Field index " + std::to_string(field) + " out of range");
    }
}

// Posts a pending edit before moving, then clamps the index: 7 on a set of 5 records lands on 4,
// and -1 lands on 0. bof and eof are cleared either way, but CurrentChanged is sent only when the
// row really changes.
void ClientDataSet::SetRecordIndex(int index) {
    if (IsEmpty()) {
        return;
    }
    if (state_ == State::Edit) {
        Post();
    }
    index = std::clamp(index, 0, RecordCount() - 1);
    bool moved = index != current_;
    current_ = index;
    eof_ = false;
    bof_ = false;
    if (moved) {
        NotifyCurrent();
    }
}

void ClientDataSet::First() {
    SetRecordIndex(0);
    // bof is set after SetRecordIndex, because that call clears it.
    bof_ = true;
}

void ClientDataSet::Last() {
    SetRecordIndex(RecordCount() - 1);
    // eof is set after SetRecordIndex, because that call clears it; on an empty set it is still
    // set here.
    eof_ = true;
}

void ClientDataSet::Next() {
    if (IsEmpty()) {
        return;
    }
    // At the last record Next does not move. It posts a pending edit, as a move would, and sets
    // eof so that a forward scan can end.
    if (current_ + 1 >= RecordCount()) {
        if (state_ == State::Edit) {
            Post();
        }
        eof_ = true;
        return;
    }
    SetRecordIndex(current_ + 1);
}

void ClientDataSet::Prior() {
    if (IsEmpty()) {
        return;
    }
    // At the first record only bof is set, and an edit in progress stays open.
    if (current_ == 0) {
        bof_ = true;
        return;
    }
    SetRecordIndex(current_ - 1);
}

// Scans from the first record, and the first match becomes current. Text columns compare UTF-8
// bytes exactly, so case and spaces count. Other columns compare as doubles, with a QDate or
// QDateTime turned into a day number, so a date-time must match to the millisecond. Null cells
// never match.
bool ClientDataSet::Locate(const QString& field, const QVariant& value) {
    int f = FieldIndex(field);
    if (f < 0) {
        throw Error("Field '" + field.toStdString() + "' not found");
    }
    FieldType type = FieldTypeAt(f);
    int count = RecordCount();
    auto size = static_cast<size_t>(f);
    if (IsTextType(type)) {
        QByteArray wanted = value.toString().toUtf8();
        std::string_view w(wanted.constData(), static_cast<size_t>(wanted.size()));
        for (int r = 0; r < count; ++r) {
            if (!data_.IsNull(static_cast<size_t>(r), size) &&
                data_.StringView(static_cast<size_t>(r), size) == w) {
                SetRecordIndex(r);
                return true;
            }
        }
        return false;
    }
    double wanted = 0;
    if (value.typeId() == QMetaType::QDate) {
        wanted = DayNumberOfDate(value.toDate());
    } else if (value.typeId() == QMetaType::QDateTime) {
        QDateTime dt = value.toDateTime();
        wanted = DayNumberOfDate(dt.date()) + DayNumberOfTime(dt.time());
    } else {
        bool ok = false;
        wanted = value.toDouble(&ok);
        // A value that does not convert to a number finds nothing, and the current record stays
        // where it was.
        if (!ok) {
            return false;
        }
    }
    for (int r = 0; r < count; ++r) {
        if (!data_.IsNull(static_cast<size_t>(r), size) &&
            data_.AsDouble(static_cast<size_t>(r), size) == wanted) {
            SetRecordIndex(r);
            return true;
        }
    }
    return false;
}

void ClientDataSet::Edit() {
    if (!Active() || IsEmpty()) {
        throw Error("Cannot edit: the dataset has no current record");
    }
    // A second Edit while already editing keeps the first saved copy, so Cancel still returns to
    // the state before the first call.
    if (state_ == State::Edit) {
        return;
    }
    std::vector<ColumnDef> columns;
    for (size_t c = 0; c < data_.ColumnCount(); ++c) {
        columns.push_back(data_.Column(c));
    }
    // The saved copy has the same columns as the data, which lets Cancel read each cell back at
    // the same column index.
    editBackup_ = std::make_unique<DataPacket>(std::move(columns));
    editBackup_->AppendRowFrom(data_, static_cast<size_t>(current_));
    state_ = State::Edit;
}

// Changes are already in the row, so Post only drops the saved copy and tells views which row
// changed. While controls are disabled, that becomes a pending full reset instead.
void ClientDataSet::Post() {
    if (state_ != State::Edit) {
        return;
    }
    state_ = State::Browse;
    editBackup_.reset();
    if (!ControlsDisabled()) {
        emit RowChanged(current_);
    } else {
        resetPending_ = true;
    }
}

void ClientDataSet::Cancel() {
    if (state_ != State::Edit) {
        return;
    }
    auto row = static_cast<size_t>(current_);
    for (size_t c = 0; c < data_.ColumnCount(); ++c) {
        // Each column is restored from the saved copy by type: nulls as nulls, whole numbers and
        // reals by value, and everything else as text bytes. Cancel sends no signal.
        if (editBackup_->IsNull(0, c)) {
            data_.SetNull(row, c);
            continue;
        }
        FieldType t = data_.Column(c).type;
        if (IsWholeNumberType(t)) {
            data_.SetInt(row, c, editBackup_->AsInt(0, c));
        } else if (IsRealType(t)) {
            data_.SetDouble(row, c, editBackup_->AsDouble(0, c));
        } else {
            data_.SetString(row, c, editBackup_->StringView(0, c));
        }
    }
    editBackup_.reset();
    state_ = State::Browse;
}

void ClientDataSet::RequireEdit() const {
    if (state_ != State::Edit) {
        throw Error("Dataset not in edit mode");
    }
}

bool ClientDataSet::IsNull(int record, int field) const {
    // These record-level readers pass their indexes straight to the packet, with no CheckField and
    // no edit-state check.
    return data_.IsNull(static_cast<size_t>(record), static_cast<size_t>(field));
}

std::int64_t ClientDataSet::AsInteger(int record, int field) const {
    return data_.AsInt(static_cast<size_t>(record), static_cast<size_t>(field));
}

double ClientDataSet::AsFloat(int record, int field) const {
    return data_.AsDouble(static_cast<size_t>(record), static_cast<size_t>(field));
}

QString ClientDataSet::AsString(int record, int field) const {
    auto r = static_cast<size_t>(record);
    auto f = static_cast<size_t>(field);
    if (data_.IsNull(r, f)) {
        return {};
    }
    FieldType type = data_.Column(f).type;
    // Real columns use the general format with the default separators. Date and time columns go
    // through DateDisplay, so a DateTime cell holding a whole day number plus 0.5 prints as
    // dd.mm.yyyy 12:00:00.
    switch (type) {
    case FieldType::String:
    case FieldType::Blob:
        return Utf8(data_.StringView(r, f));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return QString::fromStdString(FormatGeneral(data_.AsDouble(r, f), DefaultSeparators()));
    case FieldType::Date:
        return DateDisplay(data_.AsDouble(r, f), false, false);
    case FieldType::Time:
        return DateDisplay(data_.AsDouble(r, f), false, true);
    case FieldType::DateTime:
        return DateDisplay(data_.AsDouble(r, f), true, false);
    default:
        // Other column types use the packet's own text conversion.
        return Utf8(data_.AsString(r, f));
    }
}

bool ClientDataSet::AsBoolean(int record, int field) const {
    return data_.AsBool(static_cast<size_t>(record), static_cast<size_t>(field));
}

QVariant ClientDataSet::Value(int record, int field) const {
    auto r = static_cast<size_t>(record);
    auto f = static_cast<size_t>(field);
    if (data_.IsNull(r, f)) {
        return {};
    }
    // Converts by column type to the QVariant a view expects: whole numbers become qint64, blobs
    // become raw bytes, and date and time columns are rebuilt from the day number. Milliseconds
    // are capped at 23:59:59.999, so rounding never yields an invalid QTime.
    switch (data_.Column(f).type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QVariant::fromValue<qint64>(data_.AsInt(r, f));
    case FieldType::Boolean:
        return QVariant(data_.AsBool(r, f));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return QVariant(data_.AsDouble(r, f));
    case FieldType::String:
        return QVariant(Utf8(data_.StringView(r, f)));
    case FieldType::Blob: {
        std::string_view bytes = data_.StringView(r, f);
        return QVariant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    case FieldType::Date: {
        CivilDate d = DateOfDayNumber(data_.AsDouble(r, f));
        return QVariant(QDate(d.year, d.month, d.day));
    }
    case FieldType::Time: {
        double day = data_.AsDouble(r, f);
        auto ms = static_cast<int>(std::lround((day - std::floor(day)) * 86400000.0));
        return QVariant(QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)));
    }
    case FieldType::DateTime: {
        double day = data_.AsDouble(r, f);
        CivilDate d = DateOfDayNumber(day);
        auto ms = static_cast<int>(std::lround((day - std::floor(day)) * 86400000.0));
        return QVariant(QDateTime(QDate(d.year, d.month, d.day),
                                  QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999))));
    }
    }
    // Column types the switch does not list read as an invalid QVariant.
    return {};
}

QString ClientDataSet::DisplayText(int record, int field) const {
    auto r = static_cast<size_t>(record);
    auto f = static_cast<size_t>(field);
    if (data_.IsNull(r, f)) {
        return {};
    }
    FieldType type = data_.Column(f).type;
    const QString& format = displayFormats_[f];
    // Applies the column's display format. Currency defaults to "#,##0.00", so 1234.5 shows as
    // 1,234.50 with ',' and '.' as separators. Integers without a format print plainly, and other
    // types fall back to AsString.
    switch (type) {
    case FieldType::Float:
    case FieldType::Bcd:
        return FormatNumber(data_.AsDouble(r, f), format);
    case FieldType::Currency:
        return FormatNumber(data_.AsDouble(r, f), format.isEmpty() ? QStringLiteral("#,##0.00") : format);
    case FieldType::Integer:
    case FieldType::LargeInt:
        return format.isEmpty() ? QString::number(data_.AsInt(r, f))
                                : FormatNumber(static_cast<double>(data_.AsInt(r, f)), format);
    default:
        return AsString(record, field);
    }
}

std::string_view ClientDataSet::RawText(int record, int field) const {
    return data_.StringView(static_cast<size_t>(record), static_cast<size_t>(field));
}

// Writes into the current row in place, after checking the field index and the edit state. An
// invalid or null QVariant makes the cell null. The variant's type, not the column's, picks the
// setter: dates and times are stored as day numbers, so QTime 06:00 becomes 0.25, and any unlisted
// type is stored as its UTF-8 text.
void ClientDataSet::SetFieldValue(int field, const QVariant& value) {
    CheckField(field);
    RequireEdit();
    auto r = static_cast<size_t>(current_);
    auto f = static_cast<size_t>(field);
    if (!value.isValid() || value.isNull()) {
        data_.SetNull(r, f);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        data_.SetBool(r, f, value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        data_.SetInt(r, f, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        data_.SetDouble(r, f, value.toDouble());
        break;
    case QMetaType::QDate:
        data_.SetDouble(r, f, DayNumberOfDate(value.toDate()));
        break;
    case QMetaType::QTime:
        data_.SetDouble(r, f, DayNumberOfTime(value.toTime()));
        break;
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        data_.SetDouble(r, f, DayNumberOfDate(dt.date()) + DayNumberOfTime(dt.time()));
        break;
    }
    case QMetaType::QByteArray: {
        QByteArray bytes = value.toByteArray();
        data_.SetString(r, f, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        break;
    }
    default: {
        QByteArray text = value.toString().toUtf8();
        data_.SetString(r, f, std::string_view(text.constData(), static_cast<size_t>(text.size())));
        break;
    }
    }
}

void ClientDataSet::SetFieldNull(int field) {
    CheckField(field);
    RequireEdit();
    data_.SetNull(static_cast<size_t>(current_), static_cast<size_t>(field));
}

QString ClientDataSet::DisplayFormat(int field) const {
    CheckField(field);
    return displayFormats_[static_cast<size_t>(field)];
}

void ClientDataSet::SetDisplayFormat(int field, const QString& format) {
    CheckField(field);
    // Setting the same format again does nothing; only a real change resets the views.
    if (displayFormats_[static_cast<size_t>(field)] == format) {
        return;
    }
    displayFormats_[static_cast<size_t>(field)] = format;
    NotifyReset();
}

void ClientDataSet::SetDisplayFormat(const QString& field, const QString& format) {
    SetDisplayFormat(FieldByName(field).Index(), format);
}

void ClientDataSet::DisableControls() {
    // Calls nest, so each DisableControls needs a matching EnableControls before signals flow
    // again.
    ++disableCount_;
}

void ClientDataSet::EnableControls() {
    // Extra calls past zero are ignored. When the count reaches zero, a single DataReset stands
    // for every reset and Post held back in the meantime.
    if (disableCount_ == 0) {
        return;
    }
    if (--disableCount_ == 0 && resetPending_) {
        resetPending_ = false;
        emit DataReset();
    }
}

void ClientDataSet::NotifyReset() {
    if (ControlsDisabled()) {
        resetPending_ = true;
        return;
    }
    emit DataReset();
}

void ClientDataSet::NotifyCurrent() {
    // While controls are disabled, a move is neither signalled nor remembered.
    if (!ControlsDisabled()) {
        emit CurrentChanged(current_);
    }
}
