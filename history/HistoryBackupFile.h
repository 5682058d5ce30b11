#pragma once
// The files of the history back-up and restore: a consistent copy of the live database taken
// while the store keeps writing, the check of a restored file, and the replacement of the live
// file by it. Snapshot and Verify may take long on a large history and run on a worker thread;
// Replace is a few renames and runs with every connection to the live file closed.

#include <QString>
#include <functional>
#include <memory>

class QTemporaryDir;

namespace HistoryBackupFile {

// Where a restore puts the deciphered file before it replaces the live one: "temp" beside it.
QString RestoreCopyPath(const QString &livePath);
// The live file as it was before the last restore.
QString PreviousCopyPath(const QString &livePath);

// A folder the back-up can write its snapshot and enciphered copy into: preferred when a file
// can be made there, else a new folder in the system's temporary folder that only this user can
// open (a data folder on a disk mounted read-only, or turned read-only after an error, takes no
// file). temporary then holds that folder; it is removed with everything in it when temporary
// goes. Empty with reason, naming each folder tried and why it took no file, when none does.
QString WritableWorkFolder(const QString &preferred, std::shared_ptr<QTemporaryDir> &temporary, QString &reason);

// Copies the database at livePath into snapshotPath through a connection of its own. The copy
// holds one read transaction from start to end, so it is the state of one moment: notes saved
// meanwhile go into the live file's log and neither enter the copy nor restart it, and in the WAL
// mode the store keeps, the read never holds a save back. The copy is
// switched to a rollback journal so that any client can open it alone. cancelled is asked
// between pieces. False with reason when cancelled or failed; no partial copy stays behind.
bool Snapshot(const QString &livePath, const QString &snapshotPath, const std::function<bool()> &cancelled,
              QString &reason);

// Whether path holds a history database the store can use: it opens, passes the integrity
// check, keeps its texts in UTF-8, has the user table, holds nothing the store does not make
// and, brought up to date as the store does at sign-in, has every column the store names. It is
// left up to date with a rollback journal and nothing beside it. False with reason otherwise.
bool Verify(const QString &path, QString &reason);

// Puts newFile in place of livePath; no connection to livePath may be open. Refuses while the
// live file's journal or log exists (it would be played into the new file). The
// live file stays as the previous copy, and newFile takes its name by one rename, so the live
// name always holds a whole database. False with reason and the live file untouched on failure.
bool Replace(const QString &livePath, const QString &newFile, QString &reason);

} // namespace HistoryBackupFile
