#pragma once
// Menu commands of services this messenger does not offer. It sends no text messages (SMS) and
// writes no web mail: the service INI names no gateway for either, so their openers do nothing.
// It starts no voice chat: no window of it places a call (a chat window only answers one).
// A few commands of the menus never had an action at all. Such a command keeps its place in its
// menu, where people know to look for it, but is shown disabled: no item a person can choose does
// nothing.

class QAction;

namespace UnofferedCommand {

// Shows item disabled, now and after any preparation of its menu that enables items wholesale
// (by who is online, by a selection); returns item.
QAction *Mark(QAction *item);
// Whether item was marked so.
bool IsMarked(const QAction *item);

} // namespace UnofferedCommand
