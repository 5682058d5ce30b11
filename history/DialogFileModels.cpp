/*
 * Supplies the cell texts and row styles of two record lists, whose headings and widths go to the
 * shared base model. Each Text method handles column 0 itself and takes the others from the
 * record's SubItems, shifted by one. Columns, SubItems order and the date column numbers in the
 * header must therefore change together.
 */
#include "history/DialogFileModels.h"

#include "core/Cp949.h"
#include "history/HistoryPictures.h"

DialogListModel::DialogListModel(QObject *parent)
    : RecordListModel<TDialogHistory>({QStringLiteral("참여자"), QStringLiteral("내용"), QStringLiteral("날짜")},
                                      {190, 150, 160}, parent)
{}

QString DialogListModel::Text(int row, int column) const
{
    const TDialogHistory &dialog = At(row);
    if (column == 0) {
        const QString members = Cp949::toUnicode(dialog.SenderName);
        return members.isEmpty() ? QStringLiteral("-") : members;
    }
    // value() gives an empty text when the record has fewer items.
    return dialog.SubItems().value(column - 1);
}

HistoryRowStyle DialogListModel::Style(int row) const
{
    HistoryRowStyle style;
    if (At(row).Protect) {
        style.Font = QColor(255, 0, 255);
        style.Fuchsia = true;
    }
    return style;
}

FileListModel::FileListModel(HistoryDisplayName displayName, QObject *parent)
    : RecordListModel<TFileHistory>({QStringLiteral(" "), QStringLiteral("보낸 사람"), QStringLiteral("받은 사람"),
                                     QStringLiteral("내용"), QStringLiteral("날짜")},
                                    {30, 70, 70, 170, 160}, parent)
    , FDisplayName(std::move(displayName))
{
    Icons = HistoryPictures::IL_MsgListViewItem();
}

QString FileListModel::Text(int row, int column) const
{
    if (column == 0)
        return At(row).Caption();
    return At(row).SubItems(FDisplayName).value(column - 1);
}

HistoryRowStyle FileListModel::Style(int row) const
{
    const TFileHistory &file = At(row);
    HistoryRowStyle style;
    const int base = file.Kind == "1" ? 7 : 4;
    // The kind picks a block of three pictures, the state one within it: kind "1" with state "C"
    // gives 8, another kind with an unknown state 6.
    style.Icon = base + (file.State == "S" ? 0 : file.State == "C" ? 1 : 2);
    style.IconLeft = 7;
    return style;
}
