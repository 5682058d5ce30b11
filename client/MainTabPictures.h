#pragma once
// The pictures of the main window's tabs and of its message-box page, drawn at run time: the
// tab-button strips and page-button strips (three frames stacked: normal, hover, pressed, by the
// skin resource names), the row pictures of the compact lists (IL_MsgListViewItem) and the
// marks of a note's extras (IL_FILE).

#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>

namespace MainTabPictures {

// "BMP_BG_MAIN_USERTAB" ... and "BMP_BTN_MAIN_HISTORY_RECVMSG" ...; null for an unknown name.
// Strips with a text are as wide as TextFont draws it, with a little room on each side.
QPixmap Strip(const QString &resourceName);
// The widest font of a strip's text (its pressed frame).
QFont TextFont();

// 16 x 16, indexes as the lists use them: 0 received read, 1 sent, 2 received unread,
// 3 protected, 4..6 received transfer done / cancelled / other, 7..9 sent transfer likewise,
// 10 dialog, 11 (unused), 12 notification, 13 important.
const QList<QPixmap> &IL_MsgListViewItem();
// 12 x 12: 0 attached files, 1 voice clips, 2 links.
const QList<QPixmap> &IL_FILE();

} // namespace MainTabPictures
