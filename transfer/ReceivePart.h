#pragma once
// The file a receive writes before the file is whole and checked. It lies hidden beside its
// target under a name of fixed length that only this program makes (a digest of the target's
// name and of what identifies the content), so it never meets a file of anyone else, however long
// the target's name is. A receive holds a lock on its part while writing it: another receive of
// the same file at the same time takes the next name, and a part nobody holds is one a receive
// left, free to be continued.

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

namespace ReceivePart {

// The n-th part name beside target for content identified by key (the listed size for a file
// that may be continued, a name of its own for one that never is).
QString PathFor(const QString &target, const QByteArray &key, int n = 0);
// Opens the first part of target no other receive holds, read-write and locked while it stays
// open; what it held is kept. Null, with the reason in error, when none can be opened.
std::unique_ptr<QFile> Claim(const QString &target, const QByteArray &key, QString &error);
// Whether a file name has the form of a part name: a listed file called so is received under
// another (see ListedTarget), so that no part of this receive is ever written onto it.
bool IsPartName(const QString &fileName);
// Where a file listed at path is written: path itself, or for a name of the form of a part, the
// same name with (1) before its extension, which no part ever takes.
QString ListedTarget(const QString &path);
// Removes the parts of target that no receive holds, whatever size they were for: once a file
// of that name arrived, none of them is continued any more.
void RemoveLeft(const QString &target);

// A file of the person's continued in place counts only once checked. Before anything is added,
// what it held is noted beside it (hidden, under a part-shaped name no listed file takes, and on
// the disk before the first added byte): a program that dies before its check or its cut-back
// leaves that note, and the next receive of that name cuts the file back. file is the target,
// open and locked. False, with the reason in error, when the note cannot be made.
bool NoteLength(const QFile &file, QString &error);
// The file reached its end or was cut back: its note goes.
void DropLengthNote(const QString &target);
// A note left by a program that died: the file (held by nobody, the same file and longer than it
// was) gets back its earlier length, and the note goes. False when the file could not be cut back.
bool RestoreNotedLength(const QString &target);

} // namespace ReceivePart
