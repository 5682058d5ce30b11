#pragma once
// Carries a user's message history from a database of storage version 7 into the layout of the
// messenger's history store, and tells whether a database already carries the version mark.
//
// One conversion is one transaction on the new database: a failure rolls every row back, a new
// database that the call itself created is removed again, and the error reaches the caller, so
// the same conversion can simply be tried again. Rows are streamed, never held table by table.
// No thread is started; the callbacks run on the caller's thread.

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace platform {
class SqliteDb;
}

struct ConvertError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class TConverter
{
public:
    static constexpr int StepCount = 18;

    // Maps a user id of the old database to the id to store; unset keeps the id.
    std::function<QByteArray(const QByteArray &id)> OnTranslate;
    // Before each of the 18 tables, also those the old database lacks.
    std::function<void(TConverter *sender, int total, int step)> OnStep;
    // Before each row of the current table: its row count and the row's number from 1.
    std::function<void(TConverter *sender, qint64 rowCount, qint64 rowNo)> OnRow;
    // Problems that do not stop the conversion, as "TConverter.<operation> > <message>".
    std::function<void(const QString &line)> OnLog;

    // Paths name the files SQLite opens for them.
    // False when the file does not exist; otherwise whether it carries the version mark.
    // Throws platform::SqliteError when the file is no readable database.
    bool IsConverted(const QString &dbPath) const;

    // Creates the new database when it is missing, copies the old one's rows into it (unless it
    // is already marked) and writes the mark. Throws ConvertError or platform::SqliteError; the
    // new database is then as it was before the call, or gone when the call created it.
    // Only an old history is taken: a missing file, one that carries the version mark itself,
    // one with none of the tables the steps copy, or the new database itself is refused before
    // the new database is made or opened.
    void Convert(const QString &oldDbPath, const QString &newDbPath);

    // Of the last Convert: note packets written anew, and stored packets that could not be read
    // and were kept as they were.
    qint64 ConvertedPackets() const { return FConvertedPackets; }
    qint64 UnreadablePackets() const { return FUnreadablePackets; }

private:
    struct CopyStep;
    static const CopyStep &Step(int number);
    static const char *TableOf(int step);
    // The old database as named by the caller, and both as the files SQLite opens.
    static void CheckOldDatabase(const QString &oldDbPath, const QString &oldFile, const QString &newFile);
    void CopyTable(platform::SqliteDb &oldDb, platform::SqliteDb &newDb, const CopyStep &step);
    QByteArray Translate(const QByteArray &id) const;
    QByteArray ConvertPacket(const QByteArray &stored, const char *table, qint64 rowNo);
    void Log(const QString &operation, const QString &message) const;

    qint64 FConvertedPackets = 0;
    qint64 FUnreadablePackets = 0;
};
