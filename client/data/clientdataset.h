#pragma once

#include "remote/datapacket.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class ClientDataSet;

// Formats a number by a display format of the "#,###,##0.00" family: thousands groups when the
// pattern has a ',', as many decimals as '0'/'#' after the '.', at least as many integer
// digits as '0' before it; the locale's separators. An empty format gives the general form.
QString FormatNumber(double value, const QString& format);

// One field of a dataset seen at the dataset's current record, as pages read it:
// ds.FieldByName(u"SEC"_s).AsInteger(). Cheap to copy; valid while the dataset keeps its columns.
class Field {
public:
    Field(ClientDataSet* dataSet, int index) : dataSet_(dataSet), index_(index) {}

    int Index() const { return index_; }
    QString FieldName() const;
    FieldType DataType() const;
    bool IsNull() const;
    std::int64_t AsInteger() const;
    double AsFloat() const;
    QString AsString() const;
    bool AsBoolean() const;
    QVariant Value() const;
    // The text the grid shows: the display format for numbers, dd.MM.yyyy for dates.
    QString DisplayText() const;
    QString DisplayFormat() const;
    void SetDisplayFormat(const QString& format);

    // Writing needs the dataset in edit state (Edit ... Post).
    void SetAsInteger(std::int64_t value);
    void SetAsFloat(double value);
    void SetAsString(const QString& value);
    void SetAsBoolean(bool value);
    void SetValue(const QVariant& value);
    void Clear();

private:
    ClientDataSet* dataSet_;
    int index_;
};

// A client-side dataset: named, typed columns and rows held in one columnar DataPacket (no
// per-cell heap objects), a current record, local edit and post, a display format per field,
// and notifications to the grid that can be suspended so a refill paints once.
//
// Record positions: RecordIndex() counts from 0; RecNo() counts from 1 (0 when empty).
// A worker may fill a dataset while its grid is detached; the grid reads it again on attach.
class ClientDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit };

    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    // Loading. The packet's columns and rows replace the old ones; the dataset is opened and
    // the current record is the first one. Display formats are reset.
    void LoadPacket(const DataPacket& packet);
    void LoadPacket(DataPacket&& packet);
    // A packet nobody else holds (passed with std::move) is taken over without copying.
    void LoadPacket(std::shared_ptr<DataPacket> packet);
    // Copies a reader row by row, taking the reader's columns.
    void CopyFromReader(const DataPacket& reader);

    // State.
    bool Active() const { return state_ != State::Inactive; }
    State GetState() const { return state_; }
    void Open();  // opens with the present columns (an empty table when it had none)
    void Close(); // closes; the rows are dropped, the columns kept
    void EmptyDataSet();
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;

    // Fields.
    int FieldCount() const { return static_cast<int>(data_.ColumnCount()); }
    // Case-insensitive lookup; -1 when there is no such field.
    int FieldIndex(const QString& name) const;
    Field FieldByName(const QString& name); // throws Error for an unknown field
    Field Fields(int index);                // by position; throws Error when out of range
    QString FieldName(int index) const;
    FieldType FieldTypeAt(int index) const;

    // Navigation. Eof is true on an empty dataset and after Next on the last record.
    int RecordIndex() const { return current_; }
    int RecNo() const { return IsEmpty() ? 0 : current_ + 1; }
    void SetRecordIndex(int index);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_ || IsEmpty(); }
    bool Bof() const { return bof_ || IsEmpty(); }
    // Moves to the first record whose field equals the value (texts compared exactly, numbers
    // numerically); returns false and stays when none does.
    bool Locate(const QString& field, const QVariant& value);

    // Edit of the current record: Edit, set fields, Post (or Cancel).
    void Edit();
    void Post();
    void Cancel();

    // Typed reads of any record by position.
    bool IsNull(int record, int field) const;
    std::int64_t AsInteger(int record, int field) const;
    double AsFloat(int record, int field) const;
    QString AsString(int record, int field) const;
    bool AsBoolean(int record, int field) const;
    QVariant Value(int record, int field) const;
    QString DisplayText(int record, int field) const;
    std::string_view RawText(int record, int field) const; // UTF-8 bytes of a text field

    // Writes to the current record (edit state required).
    void SetFieldValue(int field, const QVariant& value);
    void SetFieldNull(int field);

    QString DisplayFormat(int field) const;
    void SetDisplayFormat(int field, const QString& format);
    void SetDisplayFormat(const QString& field, const QString& format);

    // Suspended notifications: while disabled, changes only mark the dataset dirty; the last
    // EnableControls sends one DataReset when anything changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    const DataPacket& Packet() const { return data_; }

signals:
    // Columns or rows changed as a whole (load, empty, close, display formats).
    void DataReset();
    // One record's values changed (post).
    void RowChanged(int record);
    // The current record moved.
    void CurrentChanged(int record);

private:
    friend class Field;
    void AfterLoad();
    void NotifyReset();
    void NotifyCurrent();
    void CheckField(int field) const;
    void RequireEdit() const;

    DataPacket data_;
    std::vector<QString> displayFormats_;
    State state_ = State::Inactive;
    int current_ = 0;
    bool eof_ = false;
    bool bof_ = false;
    int disableCount_ = 0;
    bool resetPending_ = false;
    // Values of the current record before Edit, to restore on Cancel.
    std::unique_ptr<DataPacket> editBackup_;
};
