#pragma once
// The pictures of the message box, drawn for this program at run time: the tool-button strips
// (by their resource names, three frames one above the other: normal, hover, pressed), the note-list
// icons (IL_MsgListViewItem), the attachment counters (IL_FILE), the transcript bullet (IL_Dot)
// and the storage-tree pictures (IL_Storage). The main window's message-box tab uses the same.

#include <QList>
#include <QPixmap>
#include <QString>

namespace HistoryPictures {

// A button strip by resource name ("BMP_BTN_HISTORY_REPLY", "..._DISABLE", "BMP_BTN_OK",
// "BMP_BTN_CANCEL"); a null pixmap for an unknown name.
QPixmap ButtonStrip(const QString &resourceName);

// 16 x 16 icons. IL_MsgListViewItem: 0 received, 1 sent, 2 unread, 3 protected, 4..6 received
// file done, cancelled, failed, 7..9 sent file done, cancelled, failed, 10..12 spare, 13 important.
const QList<QPixmap> &IL_MsgListViewItem();
// 0 attached files, 1 voice clips, 2 links.
const QList<QPixmap> &IL_FILE();
// 0 the transcript bullet.
const QList<QPixmap> &IL_Dot();
// 0..13, by the storage tree's image indexes.
const QList<QPixmap> &IL_Storage();
// One frame of the waiting animation (frame 0..7).
QPixmap WaitingFrame(int frame);

} // namespace HistoryPictures
