#pragma once
// The rows of the note manager's list LV_NoteData: title, contents and last change of each
// note, with its code behind. A model over the loaded rows, so that a list of hundreds of
// thousands of notes is replaced in one step and painted only where it is seen.

#include "notes/NoteStore.h"

#include <QAbstractTableModel>

namespace memvo {

class TNoteListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetItems(QList<TNoteListItem> items);
    // The code of a row; empty for a row without one or out of range.
    QString CodeAt(int row) const;
    void RemoveRow(int row);
    const QList<TNoteListItem> &Items() const { return FItems; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<TNoteListItem> FItems;
};

} // namespace memvo
