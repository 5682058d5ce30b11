// The 18 tables a conversion copies, in order, and the copy of one table.

#include "converter/Converter.h"

#include "converter/PacketConversion.h"
#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QByteArrayList>
#include <algorithm>
#include <vector>

namespace {

// Describes the copy as data and runs it with one routine. Each CopyStep names a table, its
// columns and the columns needing special treatment; CopyTable turns that into a SELECT on the old
// database, an INSERT on the new one and a handling per column. Rows pass through one at a time,
// with ids going through Translate and packets through ConvertPacket, which also keeps the
// counters and logs what it cannot read.
enum class PacketColumn { None, Always, WhenContentsTypeP };

// SQLite ignores ASCII case in column names, so an old table that spells a column "fpacket" still
// supplies FPacket.
bool SameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The column names a table has, as spelt there.
QByteArrayList TableColumns(platform::SqliteDb &db, const char *table)
{
    QByteArrayList names;
    auto query = db.prepare("select name from pragma_table_info(?1) order by cid");
    query.bindText(1, table);
    while (query.step())
        names << query.columnBlob(0);
    return names;
}

} // namespace

// Names in Translated and Emptied must be spelt exactly as in Columns, since CopyTable matches
// them by case; a name absent from Columns has no effect.
struct TConverter::CopyStep
{
    const char *Table;
    QByteArrayList Columns;    // copied by name: the new file may order its columns otherwise
    QByteArrayList Translated; // user id columns, through OnTranslate
    QByteArrayList Emptied;    // columns this layout starts empty
    // Applies to the column named FPacket. WhenContentsTypeP also needs FContentsType among the
    // Columns, or no packet of the table is converted.
    PacketColumn Packet = PacketColumn::None;
};

// Numbers run from 1 to StepCount: 1 gives DIALOG7 and 18 gives USERINFO. Anything outside, such
// as 0, makes at() throw std::out_of_range.
const TConverter::CopyStep &TConverter::Step(int number)
{
    static const QByteArrayList fileColumns = {"FSenderID",      "FRecvID",   "FSessionCode", "FUniqueCode",
                                               "FTitle",         "FSendDate", "FSenderName",  "FRecvName",
                                               "FTotalFileSize", "FState",    "FRegDate"};
    static const QByteArrayList fileContents = {"FSenderID", "FRecvID", "FSessionCode", "FUniqueCode", "Fcontents"};
    static const QByteArrayList fileInfo = {"FSenderID",   "FRecvID",   "FSessionCode", "FUniqueCode", "FFileIndex",
                                            "FPFileIndex", "FFilePath", "FFileSize",    "FFileType"};
    static const QByteArrayList notePacket = {"FSenderID", "FSessionCode", "FUniqueCode", "FPacket", "FContents"};
    static const QByteArrayList noteRecipients = {"FSenderID", "FSessionCode", "FUniqueCode",
                                                  "FRecvID",   "FRecvName",    "FRecvType"};
    // Built once on the first call, so the returned references stay valid. StepCount must match
    // the number of entries: too large a value makes Step throw, too small a value leaves the last
    // tables uncopied.
    static const std::vector<CopyStep> steps = {
        {"DIALOG7", {"FSessionCode", "FContents", "FStartDate", "FProtect", "FRegDate"}, {}, {}},
        {"DIALOG7_CONTENTS",
         {"FSessionCode", "FSenderID", "FUniqueCode", "FSenderInfo", "FRecvDate", "FRegDate"},
         {"FSenderID"},
         {}},
        {"DIALOG7_MEMBERINFO", {"FSessionCode", "FSenderID", "FSenderName"}, {"FSenderID"}, {}},
        {"DIALOG7_PACKET",
         {"FSessionCode", "FSenderID", "FUniqueCode", "FContentsType", "FPacket", "FContents"},
         {"FSenderID"},
         {},
         PacketColumn::WhenContentsTypeP},
        {"RECVFILE7", fileColumns, {"FSenderID", "FRecvID"}, {}},
        {"RECVFILE7_CONTENTS", fileContents, {"FSenderID", "FRecvID"}, {}},
        {"RECVFILE7_INFO", fileInfo, {"FSenderID", "FRecvID"}, {}},
        {"RECVMSG7",
         {"FSenderID", "FSessionCode", "FUniqueCode", "FTitle", "FRecvDate", "FReserved", "FSenderName", "FFuncOption",
          "FProtect", "FImportant", "FUnRead", "FRegDate"},
         {"FSenderID"},
         {"FImportant"}},
        {"RECVMSG7_PACKET", notePacket, {"FSenderID"}, {}, PacketColumn::Always},
        {"RECVMSG7_RECVINFO", noteRecipients, {"FSenderID", "FRecvID"}, {}},
        {"SENDFILE7", fileColumns, {"FSenderID", "FRecvID"}, {}},
        {"SENDFILE7_CONTENTS", fileContents, {"FSenderID", "FRecvID"}, {}},
        {"SENDFILE7_INFO", fileInfo, {"FSenderID", "FRecvID"}, {}},
        {"SENDMSG7",
         {"FSenderID", "FSessionCode", "FUniqueCode", "FTitle", "FSendDate", "FReserved", "FProtect", "FImportant",
          "FSenderName", "FFuncOption", "REV_CANCEL", "FRegDate"},
         {"FSenderID"},
         {"FImportant", "REV_CANCEL"}},
        {"SENDMSG7_CONFIRM",
         {"FSenderID", "FSessionCode", "FRecvID", "FSendDate", "FConfirmDate"},
         {"FSenderID", "FRecvID"},
         {}},
        {"SENDMSG7_PACKET", notePacket, {"FSenderID"}, {}, PacketColumn::Always},
        {"SENDMSG7_RECVINFO", noteRecipients, {"FSenderID", "FRecvID"}, {}},
        {"USERINFO", {"FUserID", "FRegDate"}, {}, {}},
    };
    return steps.at(size_t(number - 1));
}

const char *TConverter::TableOf(int step)
{
    return Step(step).Table;
}

// Runs inside the transactions opened by Convert, so an exception thrown here, also from a
// callback, undoes the rows already inserted.
void TConverter::CopyTable(platform::SqliteDb &oldDb, platform::SqliteDb &newDb, const CopyStep &step)
{
    // An old database need not have every table; a missing one contributes no rows and is no
    // error.
    if (!HistorySchema::ExistTable(oldDb, step.Table))
        return;
    const QByteArrayList &columns = step.Columns;
    // Both statements name every column, whatever order the two files keep them in (an earlier
    // release's file brought up to date has its newer columns at the end); a column the old table
    // lacks reads as an empty text.
    const QByteArrayList oldColumns = TableColumns(oldDb, step.Table);
    QByteArrayList selected, parameters;
    for (const QByteArray &column : columns) {
        const bool present = std::any_of(oldColumns.begin(), oldColumns.end(),
                                         [&](const QByteArray &old) { return SameName(old, column); });
        // The placeholder keeps positions aligned with the INSERT. If the old table lacks the
        // third column, the SELECT has '' in third place and the fourth value still meets the
        // fourth parameter.
        selected << (present ? column : QByteArray("''"));
        parameters << ':' + column;
    }
    enum class Handling { Copy, Translate, Empty, Packet };
    // Plain copying is the default. The tests below run in order and the last match wins, so
    // Packet outranks Empty, and Empty outranks Translate.
    std::vector<Handling> handling(size_t(columns.size()), Handling::Copy);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (step.Translated.contains(columns[i]))
            handling[size_t(i)] = Handling::Translate;
        if (step.Emptied.contains(columns[i]))
            handling[size_t(i)] = Handling::Empty;
        if (step.Packet != PacketColumn::None && columns[i] == "FPacket")
            handling[size_t(i)] = Handling::Packet;
    }
    // This is -1 for tables without the column, which is why the row loop tests it before using it
    // as an index.
    const qsizetype contentsType = columns.indexOf("FContentsType");

    // Table and column names come from the fixed list above only.
    auto count = oldDb.prepare(QByteArray("SELECT COUNT(*) FROM ") + step.Table);
    // Counted beforehand only for the progress callback; the loop itself ends when the SELECT has
    // no more rows.
    const qint64 rowCount = count.step() ? count.columnInt64(0) : 0;
    auto select = oldDb.prepare("SELECT " + selected.join(", ") + " FROM " + step.Table);
    auto insert = newDb.prepare(QByteArray("INSERT INTO ") + step.Table + "(" + columns.join(", ") + ") VALUES(" +
                                parameters.join(", ") + ")");
    std::vector<QByteArray> values(size_t(columns.size()));
    for (qint64 rowNo = 1; select.step(); ++rowNo) {
        if (OnRow)
            OnRow(this, rowCount, rowNo);
        // The whole row is read before any value is changed, so the packet test below can look at
        // another column of the same row.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = select.columnBlob(int(i));
        for (size_t i = 0; i < values.size(); ++i) {
            switch (handling[i]) {
            case Handling::Copy:
                break;
            case Handling::Translate:
                // A column the old table lacks arrives here as an empty id and is passed to
                // OnTranslate like any other.
                values[i] = Translate(values[i]);
                break;
            case Handling::Empty:
                values[i].clear();
                break;
            case Handling::Packet:
                // Note packets are always tried. In DIALOG7_PACKET only rows whose FContentsType
                // is exactly "P" are; the FPacket of other rows is copied unchanged.
                if (step.Packet == PacketColumn::Always || (contentsType >= 0 && values[size_t(contentsType)] == "P"))
                    values[i] = ConvertPacket(values[i], step.Table, rowNo);
                break;
            }
        }
        // SQLite does not accept new bindings on a statement that has been stepped until it is
        // reset.
        insert.reset();
        // SQLite numbers bind parameters from 1, in the order they appear in the statement, so
        // values[0] goes to parameter 1.
        for (size_t i = 0; i < values.size(); ++i)
            insert.bindText(int(i) + 1, values[i]);
        insert.run();
    }
}

QByteArray TConverter::Translate(const QByteArray &id) const
{
    return OnTranslate ? OnTranslate(id) : id;
}

// Returns the bytes to store in each case, so a packet that cannot be read does not stop the
// conversion. Bytes that are no packet at all are returned unchanged, without being counted or
// logged.
QByteArray TConverter::ConvertPacket(const QByteArray &stored, const char *table, qint64 rowNo)
{
    QByteArray converted;
    switch (PacketConversion::Convert(stored, converted)) {
    case PacketConversion::Result::NotAPacket:
        return stored;
    case PacketConversion::Result::Converted:
        ++FConvertedPackets;
        return converted;
    case PacketConversion::Result::Unreadable:
        break;
    }
    ++FUnreadablePackets;
    // The message gives the table and row number, enough to find the row without putting the
    // stored content into the log.
    Log(QStringLiteral("ConvertPacket"),
        QStringLiteral("%1 row %2: the stored packet cannot be read and is kept as it was")
            .arg(QLatin1String(table))
            .arg(rowNo));
    return stored;
}
