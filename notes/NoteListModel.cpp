/*
 * Serves the loaded note rows to Qt views as a flat table of three columns, swapped whole or
 * shortened by one row, with begin and end calls around each change so that views drop their stale
 * indexes.
 */
#include "notes/NoteListModel.h"

namespace memvo {

void TNoteListModel::SetItems(QList<TNoteListItem> items)
{
    beginResetModel();
    FItems = std::move(items);
    endResetModel();
}

QString TNoteListModel::CodeAt(int row) const
{
    return row >= 0 && row < FItems.size() ? FItems[row].Code : QString();
}

void TNoteListModel::RemoveRow(int row)
{
    // Ignored here, because beginRemoveRows may only announce a row that exists.
    if (row < 0 || row >= FItems.size())
        return;
    beginRemoveRows({}, row, row);
    FItems.removeAt(row);
    endRemoveRows();
}

// A valid parent is a cell of the table, and cells have no children.
int TNoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FItems.size());
}

int TNoteListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

// Qt::UserRole gives the code in whichever column is asked; the tooltip repeats the cell's value,
// so a text wider than its column can still be read.
QVariant TNoteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FItems.size())
        return {};
    const TNoteListItem &item = FItems[index.row()];
    if (role == Qt::UserRole)
        return item.Code;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case 0:
        return item.Title;
    case 1:
        return item.Contents;
    case 2:
        return item.LastModifyDate;
    }
    return {};
}

QVariant TNoteListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QString::fromUtf8("제목");
    case 1:
        return QString::fromUtf8("내용");
    case 2:
        return QString::fromUtf8("마지막 수정일");
    }
    return {};
}

} // namespace memvo
