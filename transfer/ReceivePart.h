#pragma once
// The file a receive writes before the file is whole and checked. It lies hidden beside its
// target under a name of fixed length that only this program makes (a digest of the target's
// name and of what identifies the content), so it never meets a file of anyone else, however long
// the target's name is. A receive holds a lock on its part while writing it: another receive of
// the same file at the same time takes the next name, and a part nobody holds is one a receive
// left, free to be continued.

#include <QByteArray>
#include <QString>
#include <ctime>
#include <memory>

class QFile;

namespace ReceivePart {

// The n-th part name beside target for content identified by key (the listed size for a file
// that may be continued, a name of its own for one that never is).
QString PathFor(const QString &target, const QByteArray &key, int n = 0);
// Opens the first part of target no other receive holds, read-write and locked while it stays
// open; what it held is kept. The file held is the one at its path (not one a clean-up unlinked
// while it was being opened). Null, with the reason in error, when none can be opened.
std::unique_ptr<QFile> Claim(const QString &target, const QByteArray &key, QString &error);
// Bytes the file open in file holds on the disk (what QFile still buffers is not counted); -1
// when that cannot be read.
qint64 SizeOnDisk(const QFile &file);
// Gives the file at from the name to without ever replacing a file there: NameTaken when a file
// has that name, Failed (the reason in error) when the move cannot be made.
enum class MoveResult { Moved, NameTaken, Failed };
MoveResult MoveNoReplace(const QString &from, const QString &to, QString &error);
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
// the disk before the first added byte): its length, the file's identity and its modification
// time, which the receive gives the file back after every block it adds (see KeepModified). A
// program that dies before its check or its cut-back leaves that note, and the next receive of
// that name cuts the file back if it is still as that program left it. file is the target, open
// and locked; modified is its modification time before anything was added. False, with the reason
// in error, when the note cannot be made.
bool NoteLength(const QFile &file, const timespec &modified, QString &error);
// The modification time of the open file handle; false when it cannot be read.
bool Modified(int handle, timespec &modified);
// Gives the open file handle the modification time modified (nullptr: now).
bool KeepModified(int handle, const timespec *modified);
// Marks the note of the file open in file (continued in place) with the time a block is being
// added from (modified nullptr: now, before the block's writes), or, once the block is written and
// the file has its time back, with that time (modified). A program killed within a block leaves
// the file with a time its writes gave it, which the mark tells from a later save.
void MarkAdding(const QFile &file, const timespec *modified);
// The file reached its end or was cut back: its note goes.
void DropLengthNote(const QString &target);
// A note left by a program that died: the file (held by nobody, the same file, longer than it
// was and with the modification time it had, or one the block under way gave it moments after the
// note's mark, so nobody wrote it since) gets back its earlier
// length, and the note goes. A file written since stays as it is, and the note goes too. False
// when the file could not be cut back.
bool RestoreNotedLength(const QString &target);

} // namespace ReceivePart
