#pragma once
// Where a user's notes live and the note files themselves.
//
// DataDir is the user's local data folder and "Tavin Messenger"; the note root below it is "4".
// Each user has a note folder and a database there, both named after the upper-cased user id; a
// note's rich text lives in "<Code>.npd" in the note folder. The user id names a folder, so only
// a plain id (1..30 characters, no separators, no "..", no control characters) gets a store, and
// only a well-formed Code names a file. Folders are made owner-only, files owner-only.
//
// A note file is one line: the RTF enciphered with TwofishSHA256 keyed with the user id, in its
// Base64 form, then CR LF. Keyed with the id, this only hides the text from a casual look: anyone
// who knows the id can read it; the folder's permissions are what keeps other people out.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace memvo {

class TDm_History;

struct TNotePaths
{
    QString DataDir;    // ends with "/"
    QString NoteRoot;   // DataDir + "4"
    QString UserFolder; // NoteRoot/<ID>
    QString Database;   // NoteRoot/<ID>.db
    QString UserId;     // as given (the cipher key and the rows' UID)

    // None for an id that cannot name a folder.
    static std::optional<TNotePaths> ForUser(const QString &dataDir, const QString &userId);
    // The program's DataDir: the local data folder and "Tavin Messenger/".
    static QString DefaultDataDir();
    // UserFolder/<Code>.npd; empty for a code that is not a note code.
    QString NoteFile(const QString &code) const;
    // Makes the note root and the user's folder (owner-only) when missing.
    void ForceFolders() const;
};

bool IsValidUserId(const QString &userId);

// The RTF without trailing blanks and line ends.
QByteArray TrimRichText(const QByteArray &rtf);
// The file's bytes for rtf keyed with the user id.
QByteArray EncodeNoteFile(const QByteArray &rtf, const QString &key);
// Whether rtf is one whole RTF group: it begins as RTF and its outermost group closes at its end.
bool IsWholeRtf(const QByteArray &rtf);
// The RTF of a file's bytes; empty when it does not decipher to a whole RTF text (a wrong key,
// other bytes, a cut or empty file).
QByteArray DecodeNoteFile(const QByteArray &file, const QString &key);
// Writes (replacing whole or not at all, owner-only) / reads a note file; false / empty on
// failure. A failed write leaves the old file as it was and puts the OS's reason in *error.
bool WriteNoteFile(const QString &path, const QByteArray &rtf, const QString &key, QString *error = nullptr);
QByteArray ReadNoteFile(const QString &path, const QString &key);
// A digest of the note file's bytes as they are now; empty when there is none.
QByteArray NoteFileDigest(const QString &path);

enum class TNoteFileState { Missing, Readable, Damaged };
// Reads a note file into rtf: Missing when there is none, Damaged when it exists but cannot be
// read or deciphered (rtf then empty).
TNoteFileState ReadNoteFileState(const QString &path, const QString &key, QByteArray &rtf);
// Puts a damaged note file aside, renamed beside it to "<name>.damaged" (or "<name>.damaged-N"
// when that is taken), so that nothing writes over it; the new path, empty when it stayed.
QString KeepDamagedNoteFile(const QString &path);
// Whether a damaged copy of the note file at path was put aside.
bool HasDamagedCopy(const QString &path);

// Removes from the note folder the temporary files of note saves an earlier run was cut off in
// ("<Code>.npd.XXXXXX", the whole-file writer's names); never a note file or anything else. The
// names removed.
QStringList RemoveCutSaves(const QString &noteFolder);

// The part of the id after its first "." (the whole id without one).
QString ShortIdOf(const QString &userId);

// Moves the notes an older build kept under the short id into the user's store, once: the note
// files re-keyed into the user's folder, the rows imported; the old folder and database are then
// renamed with "_BACKUP2". A left-over "_BACKUP" is first given its old name back. Of a note
// both stores hold, the newer copy (by the rows' modification times; the user's current one when
// they are equal) is kept, file and row alike, and the other logged by its code. Failures are
// logged and leave the old files where they are.
void MoveOlderStore(const TNotePaths &paths, TDm_History &store);

} // namespace memvo
