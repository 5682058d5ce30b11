#pragma once
// Draws one row of a compact message-box list: background by state, selection, the row's
// picture, the name in blue and the date in grey on the first line, the second line in black,
// the extras marks, the strike line of a cancelled note and a dotted line under the row.

#include "client/MessageBoxLists.h"

#include <QStyledItemDelegate>

class TMsgBoxDelegate : public QStyledItemDelegate
{
public:
    static constexpr int RowHeight = 32; // the height of IL_ListViewTemp

    TMsgBoxDelegate(TMsgBoxListModel &model, MsgBoxRows::DisplayName displayName, QObject *parent = nullptr);

    TMsgBoxRowLook Look(int row) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TMsgBoxListModel &FModel;
    MsgBoxRows::DisplayName FDisplayName;
};
