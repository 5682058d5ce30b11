#pragma once
// TDm_History: the sticky notes' table NOTEDATA in the user's notes database, the only code that
// touches it. One row per note: window state, font, colour, title, the first 500 code-page-949
// bytes of the plain text and the alarm; the note's rich text lives in its note file. While that
// file cannot be written, the row keeps the whole rich text with a digest of the older file it
// outdates, so that the newer text wins at the next start.
//
// Several programs may hold the store at once (the Memvo of each desktop session of the user):
// each text save counts itself in the row, and the note window's save writes only over the count
// its text was based on, so a save made elsewhere meanwhile is never written over unseen.
//
// Texts are stored as UTF-8; a database marked with user_version 1 is such a store. Stores of
// older builds (no mark) kept code page 949: the main store is converted once when opened, and
// an old store that is only imported is read as code page 949.
//
// A failed save answers Failed with its reason; any other failed operation is logged and answers
// 0, false or nothing. A store that could not be opened does nothing. Main thread only.
//
// The manager's list is read on a connection of its own (a worker thread) beside this one.

#include "notes/NoteInfo.h"
#include "platform/SqliteDb.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace memvo {

// One line of the note manager's list.
struct TNoteListItem
{
    QString Title;
    QString Contents;       // CR LF as one blank
    QString LastModifyDate; // "yyyy-mm-dd hh:nn"
    QString Code;
};

class TDm_History
{
public:
    TDm_History() = default;
    ~TDm_History();

    // Opens (creating) the database file; false, with the store closed, on any error.
    bool OpenDatabase(const QString &path);
    void CloseDatabase();
    bool IsOpen() const { return FDatabase.isOpen(); }
    // Whether other connections (the list's worker) may read the store beside this one: not while
    // it holds the file for itself (see platform::SqliteDb::holdsExclusively).
    bool SharesStore() const { return FDatabase.isOpen() && !FDatabase.holdsExclusively(); }

    bool TableExists(const QString &name);
    bool EnsureTable();

    // Outdated: the row holds a later save than the one the text was based on; nothing written.
    enum TSaveResult { Failed = -1, NothingWritten = 0, Inserted = 1, Updated = 2, Outdated = 3 };
    // stateOnly writes the window state of an existing row only, never creating one. A full save
    // writes over whatever the row holds and also keeps info's pending text (or clears it).
    // Failed puts SQLite's reason in *error.
    int SaveNote(const QString &uid, const QString &code, bool stateOnly, const TNoteInfo &info,
                 QString *error = nullptr);
    // The full save of a text a window shows, written only over the save info.Revision names:
    // when the row holds another (a save made elsewhere since), nothing is written, writeFile is
    // not run and the answer is Outdated. The check, writeFile (the note file, which may fill
    // info's pending text) and the row run under the store's write lock, so a save of another
    // program cannot come between. Inserted or Updated set info.Revision to the row's new count.
    int SaveText(const QString &uid, const QString &code, TNoteInfo &info,
                 const std::function<void(TNoteInfo &info)> &writeFile, QString *error = nullptr);
    // Whether another connection (another program) changed the store since the last call, or
    // since the store was opened.
    bool ChangedElsewhere();
    // True when the row exists; info is filled with its values (defaults for empty ones).
    bool LoadNote(const QString &uid, const QString &code, TNoteInfo &info);
    // The user's notes, newest first.
    QList<TNoteListItem> LoadList(const QString &uid);
    // The same on a connection of its own to the (opened) store at databasePath, for a worker
    // thread; empty on any error.
    static QList<TNoteListItem> ReadList(const QString &databasePath, const QString &uid);
    // A stored date as the list shows it ("yyyy-mm-dd hh:nn").
    static QString ShortDateOf(const QString &stored);
    void DeleteNote(const QString &uid, const QString &code);
    void DeleteAllNotes(const QString &uid);
    // Copies the rows of the database at oldPath to uid; a row whose note uid already has with a
    // modification time as new or newer is skipped (and logged by its code). False when nothing
    // could be read.
    bool ImportOldNotes(const QString &uid, const QString &oldPath);
    // The modification time of each note of the database at oldPath, by code; it is only read.
    QHash<QString, QDateTime> ReadModifyDates(const QString &oldPath);
    // Whether a copy modified at candidate replaces one modified at current: only a newer one
    // does, and a copy without a readable time counts as the oldest.
    static bool IsNewerCopy(const QDateTime &candidate, const QDateTime &current);

    // Contents keeps this many code-page-949 bytes of the plain text.
    static constexpr int ContentsBytes = 500;

private:
    struct TOpenStore
    {
        platform::SqliteDb *Db = nullptr;
        bool Legacy = false;         // texts in code page 949
        QHash<QString, int> Columns; // NOTEDATA's columns in table order (what "select *" gives)
    };
    bool Prepare(TOpenStore &store);
    bool AddColumns(platform::SqliteDb &db);
    void EnsureAddedColumns();
    bool HasPendingColumns() const;
    bool HasRevision() const;
    int WriteFull(const QString &uid, const QString &code, TNoteInfo &info, bool onlyOverBase,
                  const std::function<void(TNoteInfo &)> &writeFile);
    qint64 DataVersion();
    static int SaveFailed(const QString &reason, QString *error);
    QString NotOpenReason() const;
    void ConvertLegacyTexts();
    static bool ReadRow(const TOpenStore &store, const platform::SqliteStatement &row, TNoteInfo &info);
    static QList<TNoteListItem> ReadList(platform::SqliteDb &db, const QString &uid);
    bool ReadOldRows(const QString &oldPath, const char *operation,
                     const std::function<void(const QString &code, const TNoteInfo &info)> &onRow);
    static void Log(const char *operation, const QString &message);

    platform::SqliteDb FDatabase;
    TOpenStore FStore;
    // Why the store could not be opened last; empty once it was.
    QString FOpenError;
    // SQLite's count of other connections' changes, as last seen.
    qint64 FDataVersion = -1;
};

} // namespace memvo
