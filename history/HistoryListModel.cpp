/*
 * Serves the column side of the lists to Qt's views and leaves the rows to derived models through
 * Count and Text. Captions, widths and alignments live here and change through SetColumns and
 * SetAlignment, and the header and the cells read the same alignment. DateKey turns date text into
 * the numbers that derived models sort by.
 */
#include "history/HistoryListModel.h"

HistoryListModel::HistoryListModel(const QStringList &headers, const QList<int> &widths, QObject *parent)
    : QAbstractTableModel(parent)
{
    SetColumns(headers, widths);
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : Count();
}

int HistoryListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FHeaders.size());
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FHeaders.size())
        return {};
    if (role == Qt::DisplayRole)
        return FHeaders[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Alignment(section) | Qt::AlignVCenter);
    return {};
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Alignment(index.column()) | Qt::AlignVCenter);
    return {};
}

void HistoryListModel::SetColumns(const QStringList &headers, const QList<int> &widths)
{
    // With an unchanged column count just the header is refreshed, and the alignments set earlier
    // stay.
    if (headers.size() == FHeaders.size()) {
        FHeaders = headers;
        FWidths = widths;
        emit headerDataChanged(Qt::Horizontal, 0, int(headers.size()) - 1);
        return;
    }
    // Going from 5 to 7 columns announces 5 to 6 as inserted, and 7 to 5 announces the same two as
    // removed. The begin call must come before the fields change, because views still read the old
    // state during it.
    const int before = int(FHeaders.size());
    const int after = int(headers.size());
    if (after > before)
        beginInsertColumns(QModelIndex(), before, after - 1);
    else
        beginRemoveColumns(QModelIndex(), after, before - 1);
    FHeaders = headers;
    FWidths = widths;
    FAlignments.resize(after, Qt::AlignLeft);
    if (after > before)
        endInsertColumns();
    else
        endRemoveColumns();
}

void HistoryListModel::SetAlignment(int column, Qt::Alignment alignment)
{
    // An alignment may be set for a column that does not exist yet; the gap is filled with left.
    // The column must not be negative.
    if (column >= FAlignments.size())
        FAlignments.resize(column + 1, Qt::AlignLeft);
    FAlignments[column] = alignment;
}

Qt::Alignment HistoryListModel::Alignment(int column) const
{
    return column >= 0 && column < FAlignments.size() ? FAlignments[column] : Qt::AlignLeft;
}

void HistoryListModel::RowChanged(int row)
{
    // Derived data is dropped first, even for a row out of range, so listeners to dataChanged
    // never meet stale ranks. The row keeps its place until the next Sort.
    RecordsChanged();
    if (row >= 0 && row < Count())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// A bare date ends in 000000, and the time 09:07 makes the last six digits 090700. Text past the
// seconds is ignored, while a cut-off time makes the whole key 0, which sorts before real dates.
// Day 31 passes in every month.
qint64 HistoryListModel::DateKey(const QByteArray &text)
{
    // yyyy-mm-dd[ hh:nn[:ss]]
    auto digits = [&](int at, int count, qint64 &value) {
        if (at + count > text.size())
            return false;
        qint64 v = 0;
        for (int i = at; i < at + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        value = v;
        return true;
    };
    // Past the end this gives '\0', which matches no separator, so short text fails without an
    // out-of-range read.
    auto at = [&](int i) {
        return i < text.size() ? text[i] : '\0';
    };
    qint64 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(0, 4, year) || at(4) != '-' || !digits(5, 2, month) || at(7) != '-' || !digits(8, 2, day))
        return 0;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    if (text.size() > 10) {
        if (text[10] != ' ' || !digits(11, 2, hour) || at(13) != ':' || !digits(14, 2, minute))
            return 0;
        if (text.size() > 16 && (text[16] != ':' || !digits(17, 2, second)))
            return 0;
        if (hour > 23 || minute > 59 || second > 59)
            return 0;
    }
    // Two digits per field make number order equal time order; differences between keys are not
    // durations.
    return ((((year * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}
