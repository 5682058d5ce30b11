/*
 * Keeps the notes as rows of a SQLite table, one per user id and code, and reads the stores of
 * older builds. OpenDatabase calls Prepare, which makes or extends the table and records its
 * columns in FStore; later operations pass through EnsureTable, which returns at once while those
 * columns are known. Full saves end in WriteFull, which counts them and can refuse one based on
 * another count. Whole rows are read by ReadRow, by column name and in the store's text form.
 * SQLite errors arrive as exceptions, which the operations log and turn into false, an empty
 * result or Failed.
 */
#include "notes/NoteStore.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "notes/CommonClassLite.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

namespace memvo {

namespace {

using TLite = TCommonClassLite;

// SQLite does not enforce the varchar lengths, so noteValues cuts Contents itself. RegDate is
// filled in by the insert and left alone by the updates, so editing a note does not move it in the
// manager's list.
const QByteArray CreateTable =
    "create table NOTEDATA (UID varchar(30) not null, Code varchar(20) not null, FontName varchar(100), "
    "FontSize integer, FontColor integer, ColorIndex integer, StayOnTop integer, IsFold integer, IsHide integer, "
    "FormLeft integer, FormTop integer, FormRight integer, FormBottom integer, LastModifyDate varchar(30), "
    "Title varchar(500), Contents varchar(1000), IsAlarm integer, AlarmTime varchar(30), IsAlarmOK integer, "
    "RegDate date default CURRENT_TIMESTAMP, constraint PK_NOTEDATA primary key (UID, Code))";
// The manager lists a user's notes newest first.
const QByteArray CreateListIndex = "create index if not exists IX_NOTEDATA_REGDATE on NOTEDATA (UID, RegDate)";

const QByteArray SelectExists = "select UID from NOTEDATA where UID=:UID and Code=:Code";
// Leaves out the title, contents, change date, kept text and count, so saving a window's state
// cannot put an old text over a newer one.
const QByteArray UpdateState =
    "update NOTEDATA set FontName=:FontName, FontSize=:FontSize, FontColor=:FontColor, ColorIndex=:ColorIndex, "
    "StayOnTop=:StayOnTop, IsFold=:IsFold, IsHide=:IsHide, FormLeft=:FormLeft, FormTop=:FormTop, "
    "FormRight=:FormRight, FormBottom=:FormBottom, IsAlarm=:IsAlarm, AlarmTime=:AlarmTime, IsAlarmOK=:IsAlarmOK "
    "where UID=:UID and Code=:Code";
// This and InsertValues stop before their closing bracket, so that insertSql can add columns to
// both; the two lists must stay in the same order.
const QByteArray Insert =
    "insert into NOTEDATA (UID, Code, FontName, FontSize, FontColor, ColorIndex, StayOnTop, IsFold, IsHide, "
    "FormLeft, FormTop, FormRight, FormBottom, LastModifyDate, Title, Contents, IsAlarm, AlarmTime, IsAlarmOK";
const QByteArray InsertValues =
    ") values (:UID, :Code, :FontName, :FontSize, :FontColor, :ColorIndex, :StayOnTop, :IsFold, :IsHide, :FormLeft, "
    ":FormTop, :FormRight, :FormBottom, :LastModifyDate, :Title, :Contents, :IsAlarm, :AlarmTime, :IsAlarmOK";
// Has no where clause yet: run as it stands it would change every row. updateFullSql adds the
// clause after the last assignment.
const QByteArray UpdateFull =
    "update NOTEDATA set FontName=:FontName, FontSize=:FontSize, FontColor=:FontColor, ColorIndex=:ColorIndex, "
    "StayOnTop=:StayOnTop, IsFold=:IsFold, IsHide=:IsHide, FormLeft=:FormLeft, FormTop=:FormTop, "
    "FormRight=:FormRight, FormBottom=:FormBottom, LastModifyDate=:LastModifyDate, Title=:Title, "
    "Contents=:Contents, IsAlarm=:IsAlarm, AlarmTime=:AlarmTime, IsAlarmOK=:IsAlarmOK";
const QByteArray WhereNote = " where UID=:UID and Code=:Code";
// A text save counts itself, so that a save based on an earlier count is seen. Rows of builds
// that did not count hold NULL or 0.
const QByteArray SelectRevision = "select coalesce(Revision, 0) from NOTEDATA where UID=:UID and Code=:Code";
// Goes after WhereNote, so that the test of the count and the write are one statement. NULL counts
// as 0, which matches the Revision that ReadRow gives for such a row.
const QByteArray OnlyOverBase = " and coalesce(Revision, 0)=:BaseRevision";
// The columns later builds added. Older builds name their columns, so they read and write a
// store that has them; a store made by an older build gets them when opened.
const QList<QPair<QByteArray, QByteArray>> AddedColumns = {
    {"PendingRichText", "blob"}, {"PendingFileDigest", "varchar(64)"}, {"Revision", "integer default 0"}};

// The full save's statements, with the pending columns (kept text) and the count when the store
// has them; the update writes only over the count baseRevision when told.
QByteArray insertSql(bool pending, bool counted)
{
    QByteArray columns = Insert, values = InsertValues;
    if (pending) {
        columns += ", PendingRichText, PendingFileDigest";
        values += ", :PendingRichText, :PendingFileDigest";
    }
    // A new row starts at 1; WriteFull sets the caller's Revision to the same number.
    if (counted) {
        columns += ", Revision";
        values += ", 1";
    }
    return columns + values + ")";
}
// The assignments come first, then the note's key, then the condition on the count. The condition
// sees the row before the update: with base 3 it matches a row at 3 and leaves it at 4.
QByteArray updateFullSql(bool pending, bool counted, bool onlyOverBase)
{
    QByteArray sql = UpdateFull;
    if (pending)
        sql += ", PendingRichText=:PendingRichText, PendingFileDigest=:PendingFileDigest";
    if (counted)
        sql += ", Revision=coalesce(Revision, 0) + 1";
    sql += WhereNote;
    if (counted && onlyOverBase)
        sql += OnlyOverBase;
    return sql;
}

const QByteArray SelectNote = "select * from NOTEDATA where UID=:UID and Code=:Code";
// The manager's list reads the four columns it shows (of "select *" in the same order).
const QByteArray SelectList =
    "select Title, Contents, LastModifyDate, Code from NOTEDATA where UID=:UID order by RegDate desc";
// Has no user id in it: ReadOldRows takes all rows of an older store, whatever UID they carry.
const QByteArray SelectAll = "select * from NOTEDATA ";
const QByteArray DeleteOne = "delete from NOTEDATA where UID=:UID and Code=:Code";
const QByteArray DeleteAll = "delete from NOTEDATA where UID=:UID";

// ConvertLegacyTexts uses this order for both its select and its update, so one index serves the
// two.
const QStringList TextColumns = {"UID", "Code", "FontName", "LastModifyDate", "Title", "Contents", "AlarmTime"};

// Binds values to the ":Name" parameters of sql; SQLite numbers named parameters in the order
// they first appear.
platform::SqliteStatement prepareNamed(platform::SqliteDb &db, const QByteArray &sql,
                                       const QHash<QString, QVariant> &values)
{
    // The numbers are worked out again from the text of sql. In SelectExists, UID becomes 1 and
    // Code 2; a name met again keeps its first number and is skipped. The statements must not hold
    // a colon and a word inside quoted text, as the pattern would count it as a parameter.
    platform::SqliteStatement statement = db.prepare(sql);
    static const QRegularExpression parameter(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList seen;
    auto it = parameter.globalMatch(QString::fromLatin1(sql));
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (seen.contains(name))
            continue;
        seen << name;
        const int index = int(seen.size());
        // A name missing from values gives an invalid QVariant and is bound as NULL. noteValues
        // relies on this to clear the kept text, so a name in the SQL must match its key letter
        // for letter.
        const QVariant value = values.value(name);
        if (value.typeId() == QMetaType::QString)
            statement.bind(index, value.toString());
        else if (value.typeId() == QMetaType::QByteArray)
            statement.bind(index, value.toByteArray());
        else if (value.isValid())
            statement.bind(index, std::int64_t(value.toLongLong()));
        else
            statement.bindNull(index);
    }
    return statement;
}

QHash<QString, QVariant> keyValues(const QString &uid, const QString &code)
{
    return {{QStringLiteral("UID"), uid}, {QStringLiteral("Code"), code}};
}

// One map serves the insert, the full update and the state update, since prepareNamed looks up
// only the names its statement holds.
QHash<QString, QVariant> noteValues(const QString &uid, const QString &code, const TNoteInfo &info)
{
    QHash<QString, QVariant> v = keyValues(uid, code);
    v[QStringLiteral("FontName")] = info.Font.family();
    // A font sized in pixels has a point size of -1 and is stored as 9. Fractions are rounded, so
    // 10.5 is stored as 11.
    v[QStringLiteral("FontSize")] = qlonglong(qRound(info.Font.pointSizeF() > 0 ? info.Font.pointSizeF() : 9));
    v[QStringLiteral("FontColor")] = qlonglong(info.FontColor);
    v[QStringLiteral("ColorIndex")] = qlonglong(info.ColorIndex);
    v[QStringLiteral("StayOnTop")] = qlonglong(TLite::BoolToInt(info.StayOnTop));
    v[QStringLiteral("IsFold")] = qlonglong(TLite::BoolToInt(info.IsFold));
    v[QStringLiteral("IsHide")] = qlonglong(TLite::BoolToInt(info.IsHide));
    v[QStringLiteral("FormLeft")] = qlonglong(info.FormRect.Left);
    v[QStringLiteral("FormTop")] = qlonglong(info.FormRect.Top);
    v[QStringLiteral("FormRight")] = qlonglong(info.FormRect.Right);
    v[QStringLiteral("FormBottom")] = qlonglong(info.FormRect.Bottom);
    v[QStringLiteral("LastModifyDate")] = TLite::FormatDateTimeLong(info.LastModifyDate);
    v[QStringLiteral("Title")] = info.Title;
    // The row holds only as much plain text as ContentsBytes allows in the code page; the note's
    // full text is in its RTF.
    v[QStringLiteral("Contents")] = TLite::CutToCodePageLength(info.Contents, TDm_History::ContentsBytes);
    v[QStringLiteral("IsAlarm")] = qlonglong(TLite::BoolToInt(info.IsAlarm));
    v[QStringLiteral("AlarmTime")] = TLite::FormatDateTimeLong(info.AlarmTime);
    v[QStringLiteral("IsAlarmOK")] = qlonglong(TLite::BoolToInt(info.IsAlarmOK));
    // NULL once the file holds the text.
    if (!info.PendingRichText.isEmpty()) {
        v[QStringLiteral("PendingRichText")] = info.PendingRichText;
        v[QStringLiteral("PendingFileDigest")] = QString::fromLatin1(info.PendingFileDigest);
    }
    // Not a column, but the parameter of OnlyOverBase: the count this copy of the text was based
    // on.
    v[QStringLiteral("BaseRevision")] = qlonglong(info.Revision);
    return v;
}

} // namespace

void TDm_History::Log(const char *operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TDm_History.%1 > %2").arg(QLatin1String(operation), message));
}

TDm_History::~TDm_History()
{
    CloseDatabase();
}

// Returns true once the file is open, even when the table could not be prepared. An exception
// leaves the store closed, with its text kept in FOpenError for NotOpenReason.
bool TDm_History::OpenDatabase(const QString &path)
{
    CloseDatabase();
    try {
        TCommonClassLite::ForceFolder(QFileInfo(path).path());
        // Asked before the open, which may create the file; the permissions are then set only on a
        // file that is new.
        const bool existed = QFile::exists(path);
        FDatabase.open(path);
        if (!existed)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A save waits this long for the list's worker to end its read.
        FDatabase.setBusyTimeout(std::chrono::milliseconds(2000));
        // The starting point for ChangedElsewhere, so that it reports only changes made after this
        // open.
        FDataVersion = DataVersion();
        // Must be set before Prepare, which uses Db and compares it with FDatabase to tell the
        // user's own store from an old one.
        FStore.Db = &FDatabase;
        FOpenError.clear();
        if (!Prepare(FStore))
            return true; // the table is made again at the next operation
        if (FStore.Legacy)
            ConvertLegacyTexts();
        return true;
    } catch (const std::exception &e) {
        FOpenError = QString::fromUtf8(e.what());
        Log("OpenDatabase", FOpenError);
        CloseDatabase();
        return false;
    }
}

void TDm_History::CloseDatabase()
{
    FDatabase.close();
    // Forgets the columns as well, so that the next open learns those of its own file.
    FStore = TOpenStore();
}

bool TDm_History::TableExists(const QString &name)
{
    if (!FDatabase.isOpen())
        return false;
    try {
        // SQLite ignores case in table names, so both sides are compared in upper case.
        platform::SqliteStatement q =
            FDatabase.prepare("select 1 from sqlite_master where type='table' and upper(name)=?1");
        q.bind(1, name.toUpper());
        return q.step();
    } catch (const std::exception &e) {
        Log("TableExists", QString::fromUtf8(e.what()));
        return false;
    }
}

bool TDm_History::EnsureTable()
{
    return FDatabase.isOpen() && Prepare(FStore);
}

// Makes the table when missing and learns its columns and text form; false on error.
bool TDm_History::Prepare(TOpenStore &store)
{
    // Known columns mark a store as prepared. That is why a failure below clears them: the next
    // call then tries again.
    if (!store.Columns.isEmpty())
        return true;
    try {
        platform::SqliteDb &db = *store.Db;
        platform::SqliteStatement version = db.prepare("pragma user_version");
        // user_version is 0 until someone sets it, and this store sets 1. A table under mark 0
        // therefore comes from an older build and holds code page 949 texts; a table made here is
        // marked at once.
        const int mark = version.step() ? version.columnInt(0) : 0;
        platform::SqliteStatement exists =
            db.prepare("select 1 from sqlite_master where type='table' and upper(name)='NOTEDATA'");
        if (!exists.step()) {
            if (store.Db != &FDatabase)
                return false; // an old store is only read
            db.exec(CreateTable);
            db.exec("pragma user_version = 1");
            store.Legacy = false;
        } else {
            store.Legacy = mark == 0;
        }
        // Only the user's own store is changed. This comes before the columns are read below, so
        // that the map includes the added ones.
        if (store.Db == &FDatabase) {
            db.exec(CreateListIndex);
            AddColumns(db);
        }
        // Field 1 is the column's name and field 0 its position, which is also its position in
        // "select *". ReadRow depends on this, and on the names being in upper case.
        platform::SqliteStatement info = db.prepare("pragma table_info(NOTEDATA)");
        while (info.step())
            store.Columns.insert(info.columnText(1).toUpper(), info.columnInt(0));
        return !store.Columns.isEmpty();
    } catch (const std::exception &e) {
        Log("EnsureTable", QString::fromUtf8(e.what()));
        store.Columns.clear();
        return false;
    }
}

// Adds the columns a store of an older build lacks. A failure (a full disk) is logged and leaves
// the store readable; a full save that needs the columns tries again.
bool TDm_History::AddColumns(platform::SqliteDb &db)
{
    try {
        // Each column is looked for by itself, so a run that stopped after the first one is
        // completed by the next. SQLite takes no parameters for names in "alter table", so name
        // and type are joined in from the constant list.
        for (const auto &[name, type] : AddedColumns) {
            platform::SqliteStatement exists =
                db.prepare("select 1 from pragma_table_info('NOTEDATA') where upper(name)=upper(?1)");
            exists.bind(1, QString::fromLatin1(name));
            if (!exists.step())
                db.exec("alter table NOTEDATA add column " + name + " " + type);
        }
        return true;
    } catch (const std::exception &e) {
        Log("EnsureTable", QString::fromUtf8(e.what()));
        return false;
    }
}

// Does nothing when the store already has the columns, the usual case; otherwise it tries again
// what may have failed when the store was opened.
void TDm_History::EnsureAddedColumns()
{
    if (HasPendingColumns() && HasRevision())
        return;
    if (AddColumns(FDatabase)) {
        // EnsureTable would return at once with the old map, so the map is emptied first.
        FStore.Columns.clear(); // learnt again, with them
        EnsureTable();
    }
}

bool TDm_History::HasPendingColumns() const
{
    return FStore.Columns.contains(QStringLiteral("PENDINGRICHTEXT")) &&
           FStore.Columns.contains(QStringLiteral("PENDINGFILEDIGEST"));
}

bool TDm_History::HasRevision() const
{
    return FStore.Columns.contains(QStringLiteral("REVISION"));
}

// SQLite changes this number for a connection when another connection has committed to the
// database, not for the connection's own writes. It is -1 when it cannot be read.
qint64 TDm_History::DataVersion()
{
    try {
        platform::SqliteStatement version = FDatabase.prepare("pragma data_version");
        return version.step() ? version.columnInt64(0) : -1;
    } catch (const std::exception &e) {
        Log("ChangedElsewhere", QString::fromUtf8(e.what()));
        return -1;
    }
}

bool TDm_History::ChangedElsewhere()
{
    if (!FDatabase.isOpen())
        return false;
    const qint64 version = DataVersion();
    // Reports a change once: with 5 remembered and 7 read it returns true and remembers 7, and the
    // next call that reads 7 returns false. A failed reading leaves the remembered number alone.
    return version >= 0 && std::exchange(FDataVersion, version) != version;
}

// Rewrites the code-page-949 texts of an older build's store as UTF-8, once.
void TDm_History::ConvertLegacyTexts()
{
    try {
        // The rows and the mark change in one transaction. Were the rows kept without the mark,
        // the next open would take the UTF-8 texts for code page 949 and convert them a second
        // time.
        platform::SqliteTransaction transaction(FDatabase, platform::SqliteTransaction::Mode::Immediate);
        platform::SqliteStatement rows =
            FDatabase.prepare("select rowid, " + TextColumns.join(", ").toLatin1() + " from NOTEDATA");
        // Builds "UID=?1, Code=?2" and so on up to "AlarmTime=?7"; the rowid that picks the row is
        // then ?8.
        QByteArray assignments;
        for (int i = 0; i < TextColumns.size(); ++i)
            assignments += (i ? ", " : "") + TextColumns[i].toLatin1() + "=?" + QByteArray::number(i + 1);
        platform::SqliteStatement update = FDatabase.prepare("update NOTEDATA set " + assignments + " where rowid=?" +
                                                             QByteArray::number(TextColumns.size() + 1));
        while (rows.step()) {
            // Column 0 of the select is the rowid, so text i is in column i + 1, which is also its
            // parameter number. The raw bytes are taken, as they are not UTF-8 yet, and NULL stays
            // NULL.
            for (int i = 0; i < TextColumns.size(); ++i) {
                if (rows.columnIsNull(i + 1))
                    update.bindNull(i + 1);
                else
                    update.bind(i + 1, Cp949::toUnicode(rows.columnBlob(i + 1)));
            }
            update.bind(int(TextColumns.size()) + 1, rows.columnInt64(0));
            update.run();
            update.reset();
        }
        FDatabase.exec("pragma user_version = 1");
        transaction.commit();
        // Cleared only after the commit: until then the stored rows are still in the old code
        // page, and ReadRow has to decode them that way.
        FStore.Legacy = false;
    } catch (const std::exception &e) {
        Log("ConvertLegacyTexts", QString::fromUtf8(e.what()));
    }
}

// Logs the reason, hands it to a caller that asked for it, and returns Failed, so that a save can
// end in one statement.
int TDm_History::SaveFailed(const QString &reason, QString *error)
{
    Log("SaveNote", reason);
    if (error)
        *error = reason;
    return Failed;
}

QString TDm_History::NotOpenReason() const
{
    return FOpenError.isEmpty() ? QStringLiteral("the notes database is not open") : FOpenError;
}

int TDm_History::SaveNote(const QString &uid, const QString &code, bool stateOnly, const TNoteInfo &info,
                          QString *error)
{
    try {
        if (!EnsureTable())
            return SaveFailed(NotOpenReason(), error);
        if (!stateOnly) {
            EnsureAddedColumns();
            // WriteFull changes the count in the note it is given, and info is const here, so it
            // works on a copy. This path writes whatever count the row has and leaves the note
            // file alone.
            TNoteInfo written = info;
            return WriteFull(uid, code, written, false, {});
        }
        if (!prepareNamed(FDatabase, SelectExists, keyValues(uid, code)).step())
            return NothingWritten; // a state save never creates a row
        prepareNamed(FDatabase, UpdateState, noteValues(uid, code, info)).run();
        return Updated;
    } catch (const std::exception &e) {
        return SaveFailed(QString::fromUtf8(e.what()), error);
    }
}

int TDm_History::SaveText(const QString &uid, const QString &code, TNoteInfo &info,
                          const std::function<void(TNoteInfo &)> &writeFile, QString *error)
{
    try {
        if (!EnsureTable())
            return SaveFailed(NotOpenReason(), error);
        // Outside the transaction: a failed change of the table may end one.
        EnsureAddedColumns();
        // Immediate takes the write lock before the count is read, so no other program can save
        // the note between that check and the update. The lock is held while writeFile runs.
        platform::SqliteTransaction transaction(FDatabase, platform::SqliteTransaction::Mode::Immediate);
        const int result = WriteFull(uid, code, info, true, writeFile);
        transaction.commit();
        return result;
    } catch (const std::exception &e) {
        return SaveFailed(QString::fromUtf8(e.what()), error);
    }
}

// Runs in a fixed order: the count is checked, then the file written, then the row. A save refused
// at the check has touched neither. Exceptions are left to SaveNote and SaveText, which turn them
// into Failed.
int TDm_History::WriteFull(const QString &uid, const QString &code, TNoteInfo &info, bool onlyOverBase,
                           const std::function<void(TNoteInfo &)> &writeFile)
{
    const bool counted = HasRevision();
    platform::SqliteStatement current =
        prepareNamed(FDatabase, counted ? SelectRevision : SelectExists, keyValues(uid, code));
    const bool exists = current.step();
    if (exists && counted && onlyOverBase && current.columnInt64(0) != info.Revision)
        return Outdated; // nothing written, the file neither
    // Comes before noteValues reads info, because the callback may change it, such as by setting
    // the kept text when the file could not be written.
    if (writeFile)
        writeFile(info);
    const bool pending = HasPendingColumns();
    // The kept text has no column to go to here. Throwing makes the save report Failed, where
    // going on would drop the text without a word.
    if (!pending && !info.PendingRichText.isEmpty())
        throw std::runtime_error("the database cannot take the note's whole text");
    prepareNamed(FDatabase, exists ? updateFullSql(pending, counted, onlyOverBase) : insertSql(pending, counted),
                 noteValues(uid, code, info))
        .run();
    if (!exists) {
        if (counted)
            info.Revision = 1;
        return Inserted;
    }
    if (counted) {
        // SQLite's own answer to whether the row still held the count the text was based on.
        if (onlyOverBase && FDatabase.changes() == 0)
            return Outdated;
        // Keeps the caller's copy in step with the row, so its next save passes. After a save from
        // base 3 both stand at 4, and another window's copy still at 3 is then Outdated.
        ++info.Revision;
    }
    return Updated;
}

bool TDm_History::ReadRow(const TOpenStore &store, const platform::SqliteStatement &row, TNoteInfo &info)
{
    // A column the store lacks and a NULL both give empty bytes, so stores without the later
    // columns can be read by the same code.
    const auto bytes = [&](const char *name) {
        const int column = store.Columns.value(QString::fromLatin1(name), -1);
        return column < 0 || row.columnIsNull(column) ? QByteArray() : row.columnBlob(column);
    };
    const auto text = [&](const char *name) {
        const QByteArray raw = bytes(name);
        return store.Legacy ? Cp949::toUnicode(raw) : QString::fromUtf8(raw);
    };
    // SQLite hands out an integer as its decimal text when bytes are asked for, so numbers are
    // parsed from text. Empty or unreadable text gives the fallback.
    const auto number = [&](const char *name, qint64 fallback) {
        bool ok = false;
        const qint64 value = bytes(name).trimmed().toLongLong(&ok);
        return ok ? value : fallback;
    };
    info.Font.setFamily(text("FONTNAME"));
    const qint64 size = number("FONTSIZE", 9);
    // Qt wants a point size above 0, so anything outside 1 to 999 becomes 9.
    info.Font.setPointSize(size > 0 && size < 1000 ? int(size) : 9);
    info.FontColor = quint32(number("FONTCOLOR", 0));
    // Brought into the range of note colours: a stored 12 becomes 9 and -1 becomes 0.
    info.ColorIndex = qBound<qint32>(0, qint32(number("COLORINDEX", 0)), 9);
    info.StayOnTop = TLite::IntToBool(number("STAYONTOP", 1));
    info.IsFold = TLite::IntToBool(number("ISFOLD", 0));
    info.IsHide = TLite::IntToBool(number("ISHIDE", 0));
    info.FormRect.Left = qint32(number("FORMLEFT", 0));
    info.FormRect.Top = qint32(number("FORMTOP", 0));
    // With the fallbacks of 0 for left and top, a row without a position gets a window of 200 by
    // 200.
    info.FormRect.Right = qint32(number("FORMRIGHT", 200));
    info.FormRect.Bottom = qint32(number("FORMBOTTOM", 200));
    info.LastModifyDate = TLite::ReadDateTime(text("LASTMODIFYDATE"));
    info.Title = text("TITLE");
    info.Contents = text("CONTENTS");
    info.IsAlarm = TLite::IntToBool(number("ISALARM", 0));
    info.AlarmTime = TLite::ReadDateTime(text("ALARMTIME"));
    info.IsAlarmOK = TLite::IntToBool(number("ISALARMOK", 0));
    info.PendingRichText = bytes("PENDINGRICHTEXT");
    info.PendingFileDigest = bytes("PENDINGFILEDIGEST");
    info.Revision = number("REVISION", 0);
    return true;
}

// False stands for a missing row as well as an error; without a row, info is left untouched.
bool TDm_History::LoadNote(const QString &uid, const QString &code, TNoteInfo &info)
{
    if (!EnsureTable())
        return false;
    try {
        platform::SqliteStatement row = prepareNamed(FDatabase, SelectNote, keyValues(uid, code));
        return row.step() && ReadRow(FStore, row, info);
    } catch (const std::exception &e) {
        Log("LoadNote", QString::fromUtf8(e.what()));
        return false;
    }
}

QList<TNoteListItem> TDm_History::LoadList(const QString &uid)
{
    if (!EnsureTable())
        return {};
    try {
        return ReadList(FDatabase, uid);
    } catch (const std::exception &e) {
        Log("LoadList", QString::fromUtf8(e.what()));
    }
    return {};
}

// Opens a read-only connection of its own and uses neither FDatabase nor FStore, so a worker can
// read the list while the store goes on saving.
QList<TNoteListItem> TDm_History::ReadList(const QString &databasePath, const QString &uid)
{
    try {
        platform::SqliteDb db(databasePath, platform::SqliteDb::OpenMode::ReadOnly);
        return ReadList(db, uid);
    } catch (const std::exception &e) {
        Log("ReadList", QString::fromUtf8(e.what()));
    }
    return {};
}

QList<TNoteListItem> TDm_History::ReadList(platform::SqliteDb &db, const QString &uid)
{
    QList<TNoteListItem> items;
    // The columns are read by position below, so the order in SelectList must not change without
    // this loop.
    platform::SqliteStatement rows = prepareNamed(db, SelectList, {{QStringLiteral("UID"), uid}});
    while (rows.step()) {
        TNoteListItem item;
        item.Title = rows.columnText(0);
        item.Contents = rows.columnText(1);
        // The break becomes a blank to keep the cell on one line. Only CR LF pairs are replaced,
        // and the test spares texts without a CR the search.
        if (item.Contents.contains(QLatin1Char('\r')))
            item.Contents.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        item.LastModifyDate = ShortDateOf(rows.columnText(2));
        item.Code = rows.columnText(3);
        items << item;
    }
    return items;
}

// "2024-03-05 14:07:09" gives "2024-03-05 14:07", its first 16 characters. Any other form goes
// through the general reading at the end.
QString TDm_History::ShortDateOf(const QString &stored)
{
    // The form this store writes is read without the general date reading, which a list of
    // hundreds of thousands of rows cannot afford.
    static constexpr int digitsAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    const auto number = [&](int at, int length) {
        int value = 0;
        for (int i = at; i < at + length; ++i)
            value = value * 10 + (stored[i].unicode() - '0');
        return value;
    };
    // The length is tested first, and both this line and the loop below stop at the first failure,
    // so a shorter text is never read past its end.
    bool written = stored.size() == 19 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-') &&
                   stored[10] == QLatin1Char(' ') && stored[13] == QLatin1Char(':') && stored[16] == QLatin1Char(':');
    for (int i : digitsAt)
        written = written && stored[i].unicode() >= '0' && stored[i].unicode() <= '9';
    // Digits in the right places can still be no date, as in month 13; such a text is left to the
    // general reading.
    if (written && QDate::isValid(number(0, 4), number(5, 2), number(8, 2)) &&
        QTime::isValid(number(11, 2), number(14, 2), number(17, 2)))
        return stored.left(16);
    return TLite::FormatDateTimeShort(TLite::ReadDateTime(stored));
}

// Removes the row only; the note file is not touched here.
void TDm_History::DeleteNote(const QString &uid, const QString &code)
{
    if (!EnsureTable())
        return;
    try {
        prepareNamed(FDatabase, DeleteOne, keyValues(uid, code)).run();
    } catch (const std::exception &e) {
        Log("DeleteNote", QString::fromUtf8(e.what()));
    }
}

void TDm_History::DeleteAllNotes(const QString &uid)
{
    if (!EnsureTable())
        return;
    try {
        prepareNamed(FDatabase, DeleteAll, {{QStringLiteral("UID"), uid}}).run();
    } catch (const std::exception &e) {
        Log("DeleteAllNotes", QString::fromUtf8(e.what()));
    }
}

// A copy without a readable date never wins, and a dated one beats a current copy without. Equal
// dates give false, so the current copy stays.
bool TDm_History::IsNewerCopy(const QDateTime &candidate, const QDateTime &current)
{
    return candidate.isValid() && (!current.isValid() || candidate > current);
}

// Hands each row of an older store to onRow as it is read. False means there was no table or the
// reading broke off; rows before the break have been handed over already. An exception from onRow
// ends the reading too.
bool TDm_History::ReadOldRows(const QString &oldPath, const char *operation,
                              const std::function<void(const QString &, const TNoteInfo &)> &onRow)
{
    try {
        platform::SqliteDb old(oldPath, platform::SqliteDb::OpenMode::ReadOnly);
        // A store of its own, whose Db is not FDatabase: Prepare then neither makes nor changes
        // the table, and its columns and text form stay apart from those of the user's store.
        TOpenStore store;
        store.Db = &old;
        if (!Prepare(store))
            return false;
        platform::SqliteStatement rows = old.prepare(SelectAll);
        const int code = store.Columns.value(QStringLiteral("CODE"));
        while (rows.step()) {
            TNoteInfo info;
            ReadRow(store, rows, info);
            // ReadRow does not return the code, so it is decoded here by the same rule.
            const QByteArray rawCode = rows.columnBlob(code);
            onRow(store.Legacy ? Cp949::toUnicode(rawCode) : QString::fromUtf8(rawCode), info);
        }
        return true;
    } catch (const std::exception &e) {
        Log(operation, QString::fromUtf8(e.what()));
        return false;
    }
}

// When the reading breaks off, the dates found up to then are returned.
QHash<QString, QDateTime> TDm_History::ReadModifyDates(const QString &oldPath)
{
    QHash<QString, QDateTime> dates;
    ReadOldRows(oldPath, "ReadModifyDates",
                [&dates](const QString &code, const TNoteInfo &info) { dates.insert(code, info.LastModifyDate); });
    return dates;
}

// The rows are stored under the given uid, whatever id the old store had. One transaction around
// them saves a commit per note. The result tells whether the old store was read to its end.
bool TDm_History::ImportOldNotes(const QString &uid, const QString &oldPath)
{
    if (!EnsureTable())
        return false;
    try {
        platform::SqliteTransaction transaction(FDatabase, platform::SqliteTransaction::Mode::Immediate);
        const bool read = ReadOldRows(oldPath, "ImportOldNotes", [&](const QString &code, const TNoteInfo &info) {
            // The user may have kept writing in the current copy since: the newer copy stays.
            TNoteInfo current;
            // A note without a current row is imported whatever its date. With a current copy of
            // 10:00, an old one of 09:00 or 10:00 is passed over and one of 11:00 replaces it.
            if (LoadNote(uid, code, current) && !IsNewerCopy(info.LastModifyDate, current.LastModifyDate)) {
                TLogThread::Log(QStringLiteral("INFO"),
                                QStringLiteral("TDm_History.ImportOldNotes > note %1 kept as it is: its copy of %2 "
                                               "is not older than the imported one of %3")
                                    .arg(code, TLite::FormatDateTimeLong(current.LastModifyDate),
                                         TLite::FormatDateTimeLong(info.LastModifyDate)));
                return;
            }
            // A full save without the check of the count, which would compare counts of two
            // different stores. Over an existing row it still raises the count, so a text save
            // from a copy loaded earlier is refused.
            SaveNote(uid, code, false, info);
        });
        transaction.commit();
        return read;
    } catch (const std::exception &e) {
        Log("ImportOldNotes", QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace memvo
