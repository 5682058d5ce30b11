#pragma once
// Statements of the history store with bound parameters. Texts are stored as bytes with their
// terminating zero byte (an empty text is the single zero byte), so keys bound for lookups
// match stored keys byte for byte; numbers are stored as integers.

#include "platform/SqliteDb.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

namespace HistoryQuery {

// Parameter values in the order of their first appearance in the statement; a name used twice
// binds one value. A QByteArray is a text, a Blob raw bytes, an integer type a number, a null
// QVariant is NULL.
using Params = QList<QVariant>;

// Bytes bound as they are, without the zero byte texts get (search words).
struct Blob
{
    QByteArray Bytes;
};
inline QVariant AsBlob(const QByteArray &bytes)
{
    return QVariant::fromValue(Blob{bytes});
}

// A text bound without its zero byte (the file paths of transfers).
struct RawText
{
    QByteArray Bytes;
};
inline QVariant AsRawText(const QByteArray &bytes)
{
    return QVariant::fromValue(RawText{bytes});
}

// A run of statements undone together unless released; it nests inside an open transaction
// (the message box's run of deletions) and otherwise is a transaction of its own, which a failed
// release rolls back whole: the connection never stays inside a transaction that cannot commit.
class Savepoint
{
public:
    explicit Savepoint(platform::SqliteDb &db);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    // Keeps the changes; throws platform::SqliteError when the commit fails, with nothing of them
    // kept.
    void Release();

private:
    void Undo() noexcept;

    platform::SqliteDb &FDb;
    bool FOutermost;
    bool FOpen = true;
};

// A query result read completely into memory.
class Rows
{
public:
    int RowCount() const { return int(FRows.size()); }
    bool Eof() const { return FCurrent >= RowCount(); }
    void Next() { ++FCurrent; }
    // The current row's column as text: stored bytes up to their zero byte, integers as their
    // decimal text, NULL and unknown columns as an empty text.
    QByteArray FieldAsString(const QByteArray &column) const;
    QByteArray Value(int row, const QByteArray &column) const;

private:
    friend Rows GetTable(platform::SqliteDb &, const QByteArray &, const Params &);
    QList<QByteArray> FColumns;
    QList<QList<QByteArray>> FRows;
    int FCurrent = 0;
};

// A statement compiled before the query that runs it (while a window is still being shown), so
// that the query's first rows wait only for its steps. Kept for one statement text on one
// connection; used on that connection's thread only.
class PreparedAhead
{
public:
    // Compiles sql on db in place of the statement kept before. Throws platform::SqliteError.
    void Prepare(platform::SqliteDb &db, const QByteArray &sql);
    // The kept statement when it is sql's on db, handed over; otherwise an invalid statement.
    platform::SqliteStatement Take(const platform::SqliteDb &db, const QByteArray &sql);
    // Drops the kept statement (before its connection closes).
    void Clear();

private:
    sqlite3 *FConnection = nullptr; // kept alive by the statement, so never another's
    QByteArray FSql;
    platform::SqliteStatement FStatement;
};

// A query read row by row, for lists too long to copy twice. Columns are found by name once.
class Cursor
{
public:
    // With ahead, a statement it keeps for sql is run rather than compiled again.
    Cursor(platform::SqliteDb &db, const QByteArray &sql, const Params &params, PreparedAhead *ahead = nullptr);
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    // Steps to the next row; false at the end. Throws platform::SqliteError.
    bool Next();
    // The index of a result column (letter case ignored), or -1.
    int Column(const QByteArray &name) const;
    // The column of the current row as FieldAsString reads it; empty for column -1.
    QByteArray Text(int column) const;
    // The same bytes without a copy, valid until the next call of Next.
    QByteArrayView View(int column) const;

private:
    struct Impl;
    Impl *FImpl;
};

// The bytes a text is stored as.
QByteArray StoredText(const QByteArray &text);

// Both throw platform::SqliteError.
void ExecSQL(platform::SqliteDb &db, const QByteArray &sql, const Params &params = {});
Rows GetTable(platform::SqliteDb &db, const QByteArray &sql, const Params &params = {});

} // namespace HistoryQuery

Q_DECLARE_METATYPE(HistoryQuery::Blob)
Q_DECLARE_METATYPE(HistoryQuery::RawText)
