/*
 * Runs SQL statements with bound values on a SQLite connection. A statement is compiled, or taken
 * from a PreparedAhead that holds it, then bound, and then run once, read whole into Rows, or
 * stepped by a Cursor. Text gains a zero byte on its way in and is cut at its first zero byte on
 * its way out, so writes, lookups and reads agree. Savepoint brackets a run of such statements and
 * undoes them unless it is released.
 */
#include "history/HistoryQuery.h"

#include "platform/SqliteDb.h"

#include <cstring>

namespace HistoryQuery {

namespace {

platform::SqliteStatement Bind(platform::SqliteStatement statement, const Params &params)
{
    // SQLite numbers parameters from 1. A null value takes its index too, so the values after it
    // keep their places.
    int index = 1;
    for (const QVariant &value : params) {
        if (value.isNull())
            statement.bindNull(index);
        else if (value.typeId() == QMetaType::QByteArray)
            statement.bindText(index, StoredText(value.toByteArray()));
        else if (value.typeId() == qMetaTypeId<Blob>())
            statement.bind(index, value.value<Blob>().Bytes);
        else if (value.typeId() == qMetaTypeId<RawText>())
            statement.bindText(index, value.value<RawText>().Bytes);
        else
            statement.bind(index, std::int64_t(value.toLongLong()));
        ++index;
    }
    return statement;
}

platform::SqliteStatement Prepare(platform::SqliteDb &db, const QByteArray &sql, const Params &params,
                                  PreparedAhead *ahead = nullptr)
{
    platform::SqliteStatement kept = ahead ? ahead->Take(db, sql) : platform::SqliteStatement();
    // Values are bound after either route, so a kept statement needs only the same SQL text, not
    // the same values.
    return Bind(kept.isValid() ? std::move(kept) : db.prepare(sql), params);
}

QList<QByteArray> ColumnNames(const platform::SqliteStatement &statement)
{
    QList<QByteArray> names;
    for (int c = 0; c < statement.columnCount(); ++c)
        names.append(statement.columnName(c));
    return names;
}

// Integers come back as their decimal text (SQLite converts on a text read).
QByteArrayView ColumnAsView(const platform::SqliteStatement &statement, int column)
{
    // Stored bytes 61 62 63 00 have their zero at offset 3 and give the three bytes before it.
    // Bytes without a zero come back whole.
    const QByteArrayView bytes = statement.columnView(column);
    // memchr itself: this runs for every field a long list reads.
    const void *zero = bytes.isEmpty() ? nullptr : std::memchr(bytes.data(), 0, size_t(bytes.size()));
    return zero ? bytes.first(static_cast<const char *>(zero) - bytes.data()) : bytes;
}

QByteArray ColumnAsText(const platform::SqliteStatement &statement, int column)
{
    return ColumnAsView(statement, column).toByteArray();
}

} // namespace

Savepoint::Savepoint(platform::SqliteDb &db)
    : FDb(db)
    , FOutermost(!db.inTransaction())
{
    // FOutermost had to be read before this, because a savepoint opened outside a transaction
    // starts one.
    FDb.exec("savepoint history_change");
}

Savepoint::~Savepoint()
{
    if (FOpen)
        Undo();
}

// An outermost savepoint is its transaction: a commit that failed (busy, full, failing disk)
// leaves it open, and every later change would join it and be lost with it at the close. It is
// rolled back whole, so the caller's error means nothing of it was stored and the write can wait.
void Savepoint::Undo() noexcept
{
    // Cleared first, so the destructor does not undo a second time after a failed Release.
    FOpen = false;
    try {
        if (FOutermost) {
            // SQLite may have ended the transaction itself, and a rollback without one is an
            // error.
            if (FDb.inTransaction())
                FDb.exec("rollback");
            return;
        }
        // Rolling back to a savepoint leaves it on the stack, so it is released as well. SQLite
        // picks the innermost savepoint of that name, which lets several nest.
        FDb.exec("rollback to history_change");
        FDb.exec("release history_change");
    } catch (const std::exception &) {
        // SQLite has already undone a transaction that failed as a whole.
    }
}

void Savepoint::Release()
{
    // Releasing the outermost savepoint commits. Releasing a nested one only merges its changes
    // into the enclosing transaction, whose rollback still undoes them.
    try {
        FDb.exec("release history_change");
    } catch (const std::exception &) {
        Undo();
        throw;
    }
    FOpen = false;
}

struct Cursor::Impl
{
    platform::SqliteDb &Db;
    platform::SqliteStatement Statement;
    QList<QByteArray> Columns;
};

void PreparedAhead::Prepare(platform::SqliteDb &db, const QByteArray &sql)
{
    // Done before compiling, so nothing stale is kept when prepare throws.
    Clear();
    FStatement = db.prepare(sql);
    FConnection = db.handle();
    FSql = sql;
}

platform::SqliteStatement PreparedAhead::Take(const platform::SqliteDb &db, const QByteArray &sql)
{
    // A mismatch leaves the kept statement in place for a later matching call.
    if (!FStatement.isValid() || FConnection != db.handle() || FSql != sql)
        return {};
    FConnection = nullptr;
    FSql.clear();
    return std::move(FStatement);
}

void PreparedAhead::Clear()
{
    FStatement = platform::SqliteStatement();
    FConnection = nullptr;
    FSql.clear();
}

Cursor::Cursor(platform::SqliteDb &db, const QByteArray &sql, const Params &params, PreparedAhead *ahead)
    : FImpl(new Impl{db, Prepare(db, sql, params, ahead), {}})
{
    FImpl->Columns = ColumnNames(FImpl->Statement);
}

Cursor::~Cursor()
{
    delete FImpl;
}

bool Cursor::Next()
{
    return FImpl->Statement.step();
}

int Cursor::Column(const QByteArray &name) const
{
    // Names are searched in order and the first match wins, so look a column up once before the
    // loop over the rows.
    for (int c = 0; c < FImpl->Columns.size(); ++c)
        if (FImpl->Columns[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QByteArray Cursor::Text(int column) const
{
    return column < 0 ? QByteArray() : ColumnAsText(FImpl->Statement, column);
}

QByteArrayView Cursor::View(int column) const
{
    return column < 0 ? QByteArrayView() : ColumnAsView(FImpl->Statement, column);
}

QByteArray StoredText(const QByteArray &text)
{
    QByteArray stored = text;
    stored.append('\0');
    return stored;
}

void ExecSQL(platform::SqliteDb &db, const QByteArray &sql, const Params &params)
{
    Prepare(db, sql, params).run();
}

Rows GetTable(platform::SqliteDb &db, const QByteArray &sql, const Params &params)
{
    auto statement = Prepare(db, sql, params);
    Rows rows;
    rows.FColumns = ColumnNames(statement);
    // Values are appended in column order, so a position in FColumns is also the position in each
    // row.
    while (statement.step()) {
        QList<QByteArray> row;
        for (int c = 0; c < statement.columnCount(); ++c)
            row.append(ColumnAsText(statement, c));
        rows.FRows.append(row);
    }
    return rows;
}

QByteArray Rows::Value(int row, const QByteArray &column) const
{
    if (row < 0 || row >= RowCount())
        return QByteArray();
    for (int c = 0; c < FColumns.size(); ++c)
        if (FColumns[c].compare(column, Qt::CaseInsensitive) == 0)
            return FRows[row].value(c);
    return QByteArray();
}

QByteArray Rows::FieldAsString(const QByteArray &column) const
{
    // Past the last row FCurrent is out of range, and Value answers with an empty text.
    return Value(FCurrent, column);
}

} // namespace HistoryQuery
