#pragma once
// The lists of the message box: a table model over the records one box query returned, with
// the row look the delegate draws (HistoryListDelegate) and sorting by a column. Dates are
// parsed once per record, when the records arrive; texts are made when a row is first drawn.

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <algorithm>
#include <numeric>

// How one row is drawn.
struct HistoryRowStyle
{
    QColor Font;            // invalid: the window text colour
    QColor Background;      // invalid: none
    bool Fuchsia = false;   // keeps its colour when selected
    bool StrikeOut = false; // a line across the row from column 1 on
    int Icon = -1;          // picture of column 0, -1 none
    int IconLeft = 8;       // its distance from the column's left edge
    // Column 3 of the note list: (picture, number) counters instead of the text.
    QList<QPair<int, int>> Counters;
};

class HistoryListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    HistoryListModel(const QStringList &headers, const QList<int> &widths, QObject *parent);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Columns: captions, widths and alignments (left unless set).
    void SetColumns(const QStringList &headers, const QList<int> &widths);
    const QList<int> &Widths() const { return FWidths; }
    void SetAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment Alignment(int column) const;

    virtual int Count() const = 0;
    virtual QString Text(int row, int column) const = 0;
    virtual HistoryRowStyle Style(int row) const = 0;
    // A number that names the row's record for as long as the list holds it.
    virtual quint64 Identity(int row) const = 0;
    virtual void Clear() = 0;
    // Sorts by column; descending reverses every comparison.
    virtual void Sort(int column, bool descending) = 0;
    // The pictures of column 0 and of the counters.
    QList<QPixmap> Icons, CounterIcons;

    // "yyyy-mm-dd hh:nn:ss" (seconds optional) as a sortable number; 0 when it is no date.
    static qint64 DateKey(const QByteArray &text);

    void RowChanged(int row);

private:
    QStringList FHeaders;
    QList<int> FWidths;
    QList<Qt::Alignment> FAlignments;
};

template<class Record> class RecordListModel : public HistoryListModel
{
public:
    using HistoryListModel::HistoryListModel;

    int Count() const override { return int(FRecords.size()); }
    const Record &At(int row) const { return FRecords[row]; }
    Record &At(int row) { return FRecords[row]; }
    qint64 DateKeyAt(int row) const { return FDateKeys[row]; }
    quint64 Identity(int row) const override { return FSerials[row]; }
    int RowOf(quint64 identity) const { return int(FSerials.indexOf(identity)); }

    // dateKeys: one per record (DateKey of its date), made where the records were read.
    void SetRecords(QList<Record> records, QList<qint64> dateKeys)
    {
        beginResetModel();
        FRecords = std::move(records);
        FDateKeys = std::move(dateKeys);
        FDateKeys.resize(FRecords.size());
        FSerials.resize(FRecords.size());
        for (quint64 &serial : FSerials)
            serial = ++FNextSerial;
        endResetModel();
    }
    void Clear() override { SetRecords({}, {}); }
    void RemoveRecord(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        FRecords.removeAt(row);
        FDateKeys.removeAt(row);
        FSerials.removeAt(row);
        endRemoveRows();
    }
    void Sort(int column, bool descending) override
    {
        // One key per row, made once: a sort compares keys, never builds texts.
        const int count = int(FRecords.size());
        const bool byDate = IsDateColumn(column);
        QStringList texts;
        if (!byDate) {
            texts.reserve(count);
            for (int row = 0; row < count; ++row)
                texts.append(SortText(row, column));
        }
        const bool reversed = IsReversedColumn(column);
        QList<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            int r = byDate ? Order(FDateKeys[a], FDateKeys[b]) : texts[a].compare(texts[b]);
            if (reversed)
                r = -r;
            return descending ? r > 0 : r < 0;
        });
        beginResetModel();
        QList<Record> records;
        QList<qint64> keys;
        QList<quint64> serials;
        records.reserve(count);
        keys.reserve(count);
        serials.reserve(count);
        for (int i : order) {
            records.append(std::move(FRecords[i]));
            keys.append(FDateKeys[i]);
            serials.append(FSerials[i]);
        }
        FRecords = std::move(records);
        FDateKeys = std::move(keys);
        FSerials = std::move(serials);
        endResetModel();
    }

protected:
    // How a column sorts: by the rows' date keys, or by a text per row compared by character
    // codes (ascending; reversed columns the other way).
    virtual bool IsDateColumn(int column) const = 0;
    virtual bool IsReversedColumn(int) const { return false; }
    virtual QString SortText(int row, int column) const { return Text(row, column); }
    static int Order(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

private:
    QList<Record> FRecords;
    QList<qint64> FDateKeys;
    QList<quint64> FSerials;
    quint64 FNextSerial = 0;
};
