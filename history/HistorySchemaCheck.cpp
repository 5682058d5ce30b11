#include "history/HistorySchemaCheck.h"

#include "history/HistoryQuery.h"
#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QMap>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <sqlite3.h>

namespace HistorySchemaCheck {

namespace {

// SQLite folds the case of ASCII letters only.
QString AsciiUpper(QString text)
{
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The characters SQLite lets a bare name or keyword hold.
bool IsWordChar(QChar c)
{
    return c.unicode() >= 0x80 || IsDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') ||
           c == QLatin1Char('\r');
}

// One token of a statement with its spelling taken away: words in upper case, a quoted name that
// needs no quotes as the bare word; a text, and a quoted name that does need them, as written.
// Comments and blanks separate tokens and are dropped.
struct Token
{
    enum Sort { Word, Name, Text, Number, Mark };
    Sort Kind;
    QString Spelt;
    bool operator==(const Token &) const = default;
};
using Tokens = QList<Token>;

bool IsMark(const Token &token, char mark)
{
    return token.Kind == Token::Mark && token.Spelt.size() == 1 && token.Spelt[0] == QLatin1Char(mark);
}

// The text between the quote at `at` and its closing one (doubled quotes stand for one when
// doubling); `at` ends past the closing quote.
QString Unquoted(const QString &sql, qsizetype &at, QChar close, bool doubling)
{
    QString inside;
    for (++at; at < sql.size();) {
        const QChar c = sql[at++];
        if (c != close) {
            inside += c;
        } else if (doubling && at < sql.size() && sql[at] == close) {
            inside += c;
            ++at;
        } else {
            break;
        }
    }
    return inside;
}

Token NameToken(const QString &name)
{
    bool bare = !name.isEmpty() && !IsDigit(name[0]) && name[0] != QLatin1Char('$');
    for (QChar c : name)
        bare = bare && IsWordChar(c);
    const QByteArray utf8 = name.toUtf8();
    if (bare && !sqlite3_keyword_check(utf8.constData(), int(utf8.size())))
        return {Token::Word, AsciiUpper(name)};
    return {Token::Name, AsciiUpper(name)};
}

Tokens Tokenise(const QString &sql)
{
    Tokens tokens;
    const qsizetype n = sql.size();
    qsizetype at = 0;
    while (at < n) {
        const QChar c = sql[at];
        const QChar next = at + 1 < n ? sql[at + 1] : QChar();
        if (IsSpace(c)) {
            ++at;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (at < n && sql[at] != QLatin1Char('\n'))
                ++at;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), at + 2);
            at = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('\'')) {
            tokens.append({Token::Text, Unquoted(sql, at, c, true)});
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            tokens.append(NameToken(Unquoted(sql, at, c, true)));
        } else if (c == QLatin1Char('[')) {
            tokens.append(NameToken(Unquoted(sql, at, QLatin1Char(']'), false)));
        } else if (IsDigit(c) || (c == QLatin1Char('.') && IsDigit(next))) {
            const qsizetype start = at++;
            const auto exponentSign = [&] {
                return (sql[at] == QLatin1Char('+') || sql[at] == QLatin1Char('-')) &&
                       (sql[at - 1] == QLatin1Char('e') || sql[at - 1] == QLatin1Char('E'));
            };
            while (at < n && (IsWordChar(sql[at]) || sql[at] == QLatin1Char('.') || exponentSign()))
                ++at;
            tokens.append({Token::Number, AsciiUpper(sql.mid(start, at - start))});
        } else if (IsWordChar(c)) {
            const qsizetype start = at;
            while (at < n && IsWordChar(sql[at]))
                ++at;
            tokens.append({Token::Word, AsciiUpper(sql.mid(start, at - start))});
        } else {
            tokens.append({Token::Mark, QString(c)});
            ++at;
        }
    }
    return tokens;
}

QString Shown(const Tokens &tokens)
{
    QStringList parts;
    for (const Token &token : tokens)
        parts << (token.Kind == Token::Text   ? QLatin1Char('\'') + token.Spelt + QLatin1Char('\'')
                  : token.Kind == Token::Name ? QLatin1Char('"') + token.Spelt + QLatin1Char('"')
                                              : token.Spelt);
    return parts.join(QLatin1Char(' ')).left(200);
}

// A create-table statement in its parts: what comes before the parenthesis, each column's
// definition by name, the table constraints, and what follows (WITHOUT ROWID, STRICT).
struct TableText
{
    Tokens All, Head, Tail;
    QMap<QString, Tokens> Columns;
    QList<Tokens> Constraints;
};

TableText ParseTable(const QString &sql)
{
    TableText table;
    table.All = Tokenise(sql);
    qsizetype at = 0;
    while (at < table.All.size() && !IsMark(table.All[at], '('))
        table.Head << table.All[at++];
    Tokens item;
    int depth = 0;
    for (++at; at < table.All.size(); ++at) {
        const Token &token = table.All[at];
        if (depth == 0 && (IsMark(token, ',') || IsMark(token, ')'))) {
            static const QStringList constraintStarts = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                                         QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                                         QStringLiteral("FOREIGN")};
            if (!item.isEmpty()) {
                if (item[0].Kind == Token::Word && constraintStarts.contains(item[0].Spelt))
                    table.Constraints << item;
                else
                    table.Columns.insert(item[0].Spelt, item);
            }
            item.clear();
            if (IsMark(token, ')')) {
                ++at;
                break;
            }
            continue;
        }
        depth += IsMark(token, '(') ? 1 : IsMark(token, ')') ? -1 : 0;
        item << token;
    }
    table.Tail = table.All.mid(at);
    return table;
}

// One column as SQLite reads it from the file.
struct Column
{
    QString Type;
    bool NotNull = false;
    bool HasDefault = false;
    Tokens Default;
    int Key = 0; // place in the primary key, 0 outside it
    bool Hidden = false;
    bool operator==(const Column &) const = default;
};

QMap<QString, Column> Columns(platform::SqliteDb &db, const QString &table)
{
    QMap<QString, Column> columns;
    auto query = db.prepare("select name, type, \"notnull\", dflt_value, pk, hidden from pragma_table_xinfo(?1)");
    query.bindText(1, table.toUtf8());
    while (query.step())
        columns.insert(AsciiUpper(query.columnText(0)),
                       {AsciiUpper(query.columnText(1)), query.columnInt(2) != 0, !query.columnIsNull(3),
                        Tokenise(query.columnText(3)), query.columnInt(4), query.columnInt(5) != 0});
    return columns;
}

// Each index of a table as SQLite reads it: index name -> kind, uniqueness, partiality and its
// columns with their order and collation. A key's own index goes by its kind, not its name.
QMap<QString, QString> Indexes(platform::SqliteDb &db, const QString &table)
{
    struct Entry
    {
        QString Name, Origin;
        int Unique, Partial;
    };
    QList<Entry> entries;
    {
        auto list = db.prepare("select name, \"unique\", origin, partial from pragma_index_list(?1)");
        list.bindText(1, table.toUtf8());
        while (list.step())
            entries.append({list.columnText(0), list.columnText(2), list.columnInt(1), list.columnInt(3)});
    }
    QMap<QString, QString> indexes;
    for (const Entry &entry : entries) {
        QString shape =
            QStringLiteral("%1 unique %2 partial %3:").arg(entry.Origin).arg(entry.Unique).arg(entry.Partial);
        auto columns = db.prepare("select cid, name, \"desc\", coll, key from pragma_index_xinfo(?1)");
        columns.bindText(1, entry.Name.toUtf8());
        while (columns.step())
            shape += QStringLiteral(" %1 %2 %3 %4,")
                         .arg(columns.columnInt(0) < 0 ? QString::number(columns.columnInt(0))
                                                       : AsciiUpper(columns.columnText(1)),
                              QString::number(columns.columnInt(2)), AsciiUpper(columns.columnText(3)),
                              QString::number(columns.columnInt(4)));
        indexes.insert(entry.Origin == QLatin1String("c") ? AsciiUpper(entry.Name) : shape, shape);
    }
    return indexes;
}

// What the history store creates itself, keyed by upper-case name.
struct StoreObjects
{
    QMap<QString, TableText> Tables;
    QMap<QString, QMap<QString, Column>> TableColumns;
    QMap<QString, QMap<QString, QString>> TableIndexes;
    QMap<QString, Tokens> Indexes;
};

const StoreObjects &Store()
{
    static const StoreObjects objects = [] {
        StoreObjects made;
        platform::SqliteDb db(QStringLiteral(":memory:"));
        for (const HistorySchema::Group group : HistorySchema::AllGroups)
            HistorySchema::EnsureGroup(db, group);
        auto query = db.prepare("select type, name, sql from sqlite_master");
        while (query.step()) {
            const QString name = AsciiUpper(query.columnText(1));
            if (query.columnText(0) == QLatin1String("table")) {
                made.Tables.insert(name, ParseTable(query.columnText(2)));
                made.TableColumns.insert(name, Columns(db, name));
                made.TableIndexes.insert(name, Indexes(db, name));
            } else if (query.columnText(0) == QLatin1String("index") && !query.columnIsNull(2)) {
                made.Indexes.insert(name, Tokenise(query.columnText(2)));
            }
        }
        return made;
    }();
    return objects;
}

int WordCount(const Tokens &tokens, const QString &word)
{
    return int(std::count(tokens.begin(), tokens.end(), Token{Token::Word, word}));
}

// The columns SQLite reads: each the store's own, alike in type, null rule, default, key place
// and generation. Before the store's upgrade a file of an earlier release lacks the columns
// added since; once brought up to date every column the store names must be there.
QString ColumnProblem(platform::SqliteDb &db, const QString &name, bool upToDate)
{
    const QMap<QString, Column> own = Store().TableColumns.value(name);
    const QMap<QString, Column> found = Columns(db, name);
    for (auto it = found.begin(); it != found.end(); ++it)
        if (!own.contains(it.key()) || own.value(it.key()) != it.value())
            return QStringLiteral("table %1 has column %2 unlike the history's").arg(name, it.key());
    for (auto it = own.begin(); it != own.end(); ++it)
        if ((upToDate || it->Key > 0) && !found.contains(it.key()))
            return QStringLiteral("table %1 lacks %2column %3")
                .arg(name, it->Key > 0 ? QLatin1String("key ") : QLatin1String(), it.key());
    return {};
}

// The statement as declared, for what no pragma tells: conflict clauses, checks and collations.
QString TextProblem(const QString &name, const TableText &found)
{
    const TableText own = Store().Tables.value(name);
    for (auto it = found.Columns.begin(); it != found.Columns.end(); ++it)
        if (own.Columns.value(it.key()) != it.value())
            return QStringLiteral("table %1 has column %2 unlike the history's: %3").arg(name, it.key(), Shown(*it));
    QList<Tokens> expected = own.Constraints;
    for (const Tokens &constraint : found.Constraints)
        if (!expected.removeOne(constraint))
            return QStringLiteral("table %1 declares %2 unlike the history's").arg(name, Shown(constraint));
    if (!expected.isEmpty())
        return QStringLiteral("table %1 lacks %2").arg(name, Shown(expected.first()));
    return {};
}

QString IndexProblem(platform::SqliteDb &db, const QString &name)
{
    const QMap<QString, QString> own = Store().TableIndexes.value(name);
    const QMap<QString, QString> found = Indexes(db, name);
    for (auto it = found.begin(); it != found.end(); ++it) {
        if (own.value(it.key()) == it.value())
            continue;
        if (it.key() == it.value())
            return QStringLiteral("table %1 declares a key unlike the history's (%2)").arg(name, it.value());
        return QStringLiteral("index %1 is not part of the history").arg(it.key());
    }
    for (auto it = own.begin(); it != own.end(); ++it)
        if (it.key() == it.value() && !found.contains(it.key()))
            return QStringLiteral("table %1 lacks its key (%2)").arg(name, it.value());
    return {};
}

// A table of the store as this or an earlier release may have left it.
QString TableProblem(platform::SqliteDb &db, const QString &name, const QString &sql)
{
    const TableText found = ParseTable(sql);
    const TableText own = Store().Tables.value(name);
    for (const char *word :
         {"UNIQUE", "CONFLICT", "CHECK", "REFERENCES", "COLLATE", "GENERATED", "AUTOINCREMENT", "WITHOUT", "STRICT"})
        if (WordCount(found.All, QLatin1String(word)) > WordCount(own.All, QLatin1String(word)))
            return QStringLiteral("table %1 declares %2").arg(name, QString::fromLatin1(word).toLower());
    if (found.Head != own.Head || found.Tail != own.Tail)
        return QStringLiteral("table %1 is not declared as the history's").arg(name);
    QString problem = ColumnProblem(db, name, false);
    if (problem.isEmpty())
        problem = TextProblem(name, found);
    if (problem.isEmpty())
        problem = IndexProblem(db, name);
    if (problem.isEmpty()) {
        auto keys = db.prepare("select count(*) from pragma_foreign_key_list(?1)");
        keys.bindText(1, name.toUtf8());
        if (keys.step() && keys.columnInt(0) > 0)
            problem = QStringLiteral("table %1 declares references").arg(name);
    }
    return problem;
}

} // namespace

// Anything in the file the store does not create itself: a trigger would run on every note the
// store saves, a view or a foreign table or index may change what it reads or keeps.
QString Problem(platform::SqliteDb &db)
{
    struct Entry
    {
        QString Type, Name, Table, Sql;
        bool HasSql;
    };
    QList<Entry> entries;
    {
        auto query = db.prepare("select type, name, tbl_name, sql from sqlite_master");
        while (query.step())
            entries.append({query.columnText(0), AsciiUpper(query.columnText(1)), AsciiUpper(query.columnText(2)),
                            query.columnText(3), !query.columnIsNull(3)});
    }
    const StoreObjects &store = Store();
    for (const Entry &e : entries) {
        if (e.Type == QLatin1String("table")) {
            if (e.Name == QLatin1String("SQLITE_SEQUENCE") || e.Name.startsWith(QLatin1String("SQLITE_STAT")))
                continue; // kept by SQLite itself
            if (!store.Tables.contains(e.Name))
                return QStringLiteral("table %1 is not part of the history").arg(e.Name);
            const QString problem = TableProblem(db, e.Name, e.Sql);
            if (!problem.isEmpty())
                return problem;
        } else if (e.Type == QLatin1String("index")) {
            // A key's own index (no statement) belongs to a table checked above.
            const bool keyIndex = !e.HasSql && store.Tables.contains(e.Table) &&
                                  e.Name.startsWith(QLatin1String("SQLITE_AUTOINDEX_") + e.Table + QLatin1Char('_'));
            if (!keyIndex && (!store.Indexes.contains(e.Name) || store.Indexes.value(e.Name) != Tokenise(e.Sql)))
                return QStringLiteral("index %1 is not part of the history").arg(e.Name);
        } else {
            return QStringLiteral("%1 %2 is not part of the history").arg(e.Type, e.Name);
        }
    }
    return {};
}

QString UpToDateProblem(platform::SqliteDb &db)
{
    HistoryQuery::Savepoint upgrade(db);
    try {
        for (const HistorySchema::Group group : HistorySchema::AllGroups)
            HistorySchema::EnsureGroup(db, group);
    } catch (const std::exception &error) {
        return QStringLiteral("its upgrade fails: ") + QString::fromUtf8(error.what());
    }
    for (auto it = Store().Tables.begin(); it != Store().Tables.end(); ++it) {
        const QString problem = ColumnProblem(db, it.key(), true);
        if (!problem.isEmpty())
            return problem;
    }
    upgrade.Release();
    return {};
}

} // namespace HistorySchemaCheck
