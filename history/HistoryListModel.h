#pragma once
// The lists of the message box: a table model over the records one box query returned, with
// the row look the delegate draws (HistoryListDelegate) and sorting by a column. Dates are
// parsed once per record, when the records arrive; texts are made when a row is first drawn.

#include "core/ReleaseInBackground.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <algorithm>
#include <vector>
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
    // Whether the column shows the rows' dates (and sorts by them).
    virtual bool IsDateColumn(int column) const = 0;
    // The pictures of column 0 and of the counters.
    QList<QPixmap> Icons, CounterIcons;

    // "yyyy-mm-dd hh:nn:ss" (seconds optional) as a sortable number; 0 when it is no date.
    static qint64 DateKey(const QByteArray &text);

    void RowChanged(int row);

protected:
    // A record changed in place: what was derived from the records is stale.
    virtual void RecordsChanged() {}

private:
    QStringList FHeaders;
    QList<int> FWidths;
    QList<Qt::Alignment> FAlignments;
};

// Records kept in the pages they arrived in: adding a page moves no record, and a record is
// found by its index over all pages.
template<class Record> class RecordPages
{
public:
    qsizetype size() const { return FSize; }
    void clear()
    {
        FPages.clear();
        FStarts.clear();
        FSize = 0;
    }
    void append(QList<Record> page)
    {
        if (page.isEmpty())
            return;
        FStarts.push_back(FSize);
        FSize += page.size();
        FPages.push_back(std::move(page));
    }
    const Record &operator[](qsizetype i) const
    {
        const size_t page = PageOf(i);
        return FPages[page].at(i - FStarts[page]);
    }
    Record &operator[](qsizetype i)
    {
        const size_t page = PageOf(i);
        return FPages[page][i - FStarts[page]];
    }
    void removeAt(qsizetype i)
    {
        const size_t page = PageOf(i);
        FPages[page].removeAt(i - FStarts[page]);
        for (size_t later = page + 1; later < FStarts.size(); ++later)
            --FStarts[later];
        --FSize;
    }

private:
    // The last page starting at or before i (an emptied page before it starts at the same place).
    size_t PageOf(qsizetype i) const
    {
        return size_t(std::upper_bound(FStarts.begin(), FStarts.end(), i) - FStarts.begin()) - 1;
    }

    std::vector<QList<Record>> FPages;
    std::vector<qsizetype> FStarts;
    qsizetype FSize = 0;
};

// The records stay where they arrived; the rows are an order over them. A sort moves row numbers,
// never records, and compares one number per record: the date key, or the record's rank among
// the column's texts, made on the first sort by that column and kept until a record changes.
template<class Record> class RecordListModel : public HistoryListModel
{
public:
    using HistoryListModel::HistoryListModel;

    int Count() const override { return int(FRows.size()); }
    const Record &At(int row) const { return FRecords[FRows[row]]; }
    Record &At(int row) { return FRecords[FRows[row]]; }
    qint64 DateKeyAt(int row) const { return FDateKeys[FRows[row]]; }
    quint64 Identity(int row) const override { return FSerials[FRows[row]]; }
    int RowOf(quint64 identity) const
    {
        const qsizetype record = FSerials.indexOf(identity);
        return record < 0 ? -1 : int(FRows.indexOf(int(record)));
    }

    // dateKeys: one per record (DateKey of its date), made where the records were read.
    void SetRecords(QList<Record> records, QList<qint64> dateKeys)
    {
        beginResetModel();
        RecordPages<Record> before = std::exchange(FRecords, {});
        FRecords.append(std::move(records));
        FDateKeys = std::move(dateKeys);
        FDateKeys.resize(FRecords.size());
        FSerials.resize(FRecords.size());
        for (quint64 &serial : FSerials)
            serial = ++FNextSerial;
        FRows.resize(FRecords.size());
        std::iota(FRows.begin(), FRows.end(), 0);
        FRanks.clear();
        endResetModel();
        // The rows of a long list before are freed on a worker, once the new ones are shown.
        ReleaseInBackground(std::move(before));
    }
    // Adds records after the last row, as a later page of the same list.
    void AppendRecords(QList<Record> records, QList<qint64> dateKeys)
    {
        if (records.isEmpty())
            return;
        const int first = Count();
        const qsizetype added = records.size();
        dateKeys.resize(added);
        beginInsertRows(QModelIndex(), first, first + int(added) - 1);
        const int stored = int(FRecords.size());
        FRecords.append(std::move(records));
        FDateKeys.append(std::move(dateKeys));
        for (qsizetype i = 0; i < added; ++i) {
            FSerials.append(++FNextSerial);
            FRows.append(stored + int(i));
        }
        FRanks.clear();
        endInsertRows();
    }
    void Clear() override { SetRecords({}, {}); }
    void RemoveRecord(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        const int record = FRows[row];
        FRows.removeAt(row);
        for (int &other : FRows)
            if (other > record)
                --other;
        FRecords.removeAt(record);
        FDateKeys.removeAt(record);
        FSerials.removeAt(record);
        // The ranks of the others keep their order without it.
        for (QList<int> &ranks : FRanks)
            ranks.removeAt(record);
        endRemoveRows();
    }
    void Sort(int column, bool descending) override
    {
        const bool byDate = IsDateColumn(column);
        const QList<int> *ranks = byDate ? nullptr : &Ranks(column);
        const bool reversed = IsReversedColumn(column);
        QList<int> rows = FRows;
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            int r = byDate ? Order(FDateKeys[a], FDateKeys[b]) : Order((*ranks)[a], (*ranks)[b]);
            if (reversed)
                r = -r;
            return descending ? r > 0 : r < 0;
        });
        beginResetModel();
        FRows = std::move(rows);
        endResetModel();
    }

protected:
    // How a column sorts: by the rows' date keys (IsDateColumn), or by a text per row compared
    // by character codes (ascending; reversed columns the other way).
    virtual bool IsReversedColumn(int) const { return false; }
    virtual QString SortText(int row, int column) const { return Text(row, column); }
    // Called before the sort texts of a column are made, and once they are ranked.
    virtual void BeginSortTexts() const {}
    virtual void EndSortTexts() const {}
    static int Order(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }
    void RecordsChanged() override { FRanks.clear(); }

private:
    // Each record's place among the column's texts; equal texts share one.
    const QList<int> &Ranks(int column)
    {
        auto found = FRanks.find(column);
        if (found != FRanks.end())
            return *found;
        const int count = int(FRecords.size());
        QStringList texts(count);
        BeginSortTexts();
        for (int row = 0; row < Count(); ++row)
            texts[FRows[row]] = SortText(row, column);
        EndSortTexts();
        QList<int> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return texts[a].compare(texts[b]) < 0; });
        QList<int> ranks(count);
        int rank = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && texts[order[i]] != texts[order[i - 1]])
                ++rank;
            ranks[order[i]] = rank;
        }
        return *FRanks.insert(column, std::move(ranks));
    }

    RecordPages<Record> FRecords; // in the order they arrived
    QList<qint64> FDateKeys;
    QList<quint64> FSerials;
    QList<int> FRows; // row -> record
    QHash<int, QList<int>> FRanks;
    quint64 FNextSerial = 0;
};
