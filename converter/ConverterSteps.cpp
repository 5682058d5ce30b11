// The 18 tables a conversion copies, in order, and the copy of one table.

#include "converter/Converter.h"

#include "converter/PacketConversion.h"
#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <cctype>
#include <vector>

namespace {

enum class PacketColumn { None, Always, WhenContentsTypeP };

// The insert statement's parameters, in order: ":FSenderID, :FRecvID" -> FSenderID, FRecvID.
std::vector<QByteArray> ParameterNames(const char *insert)
{
    std::vector<QByteArray> names;
    const QByteArray text(insert);
    for (qsizetype at = text.indexOf(':'); at >= 0; at = text.indexOf(':', at + 1)) {
        qsizetype end = at + 1;
        while (end < text.size() && (std::isalnum(uchar(text[end])) || text[end] == '_'))
            ++end;
        names.push_back(text.mid(at + 1, end - at - 1));
    }
    return names;
}

bool SameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where each wanted column stands in "SELECT * FROM table"; -1 for a column the table lacks.
std::vector<int> ColumnPositions(platform::SqliteDb &db, const char *table, const std::vector<QByteArray> &wanted)
{
    std::vector<int> positions(wanted.size(), -1);
    auto query = db.prepare("select name from pragma_table_info(?1) order by cid");
    query.bindText(1, table);
    for (int position = 0; query.step(); ++position) {
        const QByteArray name = query.columnBlob(0);
        for (size_t i = 0; i < wanted.size(); ++i)
            if (positions[i] < 0 && SameName(name, wanted[i]))
                positions[i] = position;
    }
    return positions;
}

} // namespace

struct TConverter::CopyStep
{
    const char *Table;
    const char *Insert;
    std::vector<QByteArray> Translated; // user id columns, through OnTranslate
    std::vector<QByteArray> Emptied;    // columns this layout starts empty
    PacketColumn Packet = PacketColumn::None;
};

const TConverter::CopyStep &TConverter::Step(int number)
{
    static const std::vector<CopyStep> steps = {
        {"DIALOG7", "INSERT INTO DIALOG7 VALUES(:FSessionCode, :FContents, :FStartDate, :FProtect, :FRegDate)", {}, {}},
        {"DIALOG7_CONTENTS",
         "INSERT INTO DIALOG7_CONTENTS VALUES(:FSessionCode, :FSenderID, :FUniqueCode, :FSenderInfo, :FRecvDate, "
         ":FRegDate)",
         {"FSenderID"},
         {}},
        {"DIALOG7_MEMBERINFO",
         "INSERT INTO DIALOG7_MEMBERINFO VALUES(:FSessionCode, :FSenderID, :FSenderName)",
         {"FSenderID"},
         {}},
        {"DIALOG7_PACKET",
         "INSERT INTO DIALOG7_PACKET VALUES(:FSessionCode, :FSenderID, :FUniqueCode, :FContentsType, :FPacket, "
         ":FContents)",
         {"FSenderID"},
         {},
         PacketColumn::WhenContentsTypeP},
        {"RECVFILE7",
         "INSERT INTO RECVFILE7 VALUES(:FSenderID, :FRecvID, :FSessionCode, :FUniqueCode, :FTitle, :FSendDate, "
         ":FSenderName, :FRecvName, :FTotalFileSize, :FState, :FRegDate)",
         {"FSenderID", "FRecvID"},
         {}},
        {"RECVFILE7_CONTENTS",
         "INSERT INTO RECVFILE7_CONTENTS VALUES(:FSenderID, :FRecvID, :FSessionCode, :FUniqueCode, :Fcontents)",
         {"FSenderID", "FRecvID"},
         {}},
        {"RECVFILE7_INFO",
         "INSERT INTO RECVFILE7_INFO VALUES(:FSenderID, :FRecvID, :FSessionCode, :FUniqueCode, :FFileIndex, "
         ":FPFileIndex, :FFilePath, :FFileSize, :FFileType)",
         {"FSenderID", "FRecvID"},
         {}},
        {"RECVMSG7",
         "INSERT INTO RECVMSG7 VALUES(:FSenderID, :FSessionCode, :FUniqueCode, :FTitle, :FRecvDate, :FReserved, "
         ":FSenderName, :FFuncOption, :FProtect, :FImportant, :FUnRead, :FRegDate)",
         {"FSenderID"},
         {"FImportant"}},
        {"RECVMSG7_PACKET",
         "INSERT INTO RECVMSG7_PACKET VALUES(:FSenderID, :FSessionCode, :FUniqueCode, :FPacket, :FContents)",
         {"FSenderID"},
         {},
         PacketColumn::Always},
        {"RECVMSG7_RECVINFO",
         "INSERT INTO RECVMSG7_RECVINFO VALUES(:FSenderID, :FSessionCode, :FUniqueCode, :FRecvID, :FRecvName, "
         ":FRecvType)",
         {"FSenderID", "FRecvID"},
         {}},
        {"SENDFILE7",
         "INSERT INTO SENDFILE7 VALUES(:FSenderID, :FRecvID, :FSessionCode, :FUniqueCode, :FTitle, :FSendDate, "
         ":FSenderName, :FRecvName, :FTotalFileSize, :FState, :FRegDate)",
         {"FSenderID", "FRecvID"},
         {}},
        {"SENDFILE7_CONTENTS",
         "INSERT INTO SENDFILE7_CONTENTS VALUES(:FSenderID, :FRecvID, :FSessionCode, :FUniqueCode, :Fcontents)",
         {"FSenderID", "FRecvID"},
         {}},
        {"SENDFILE7_INFO",
         "INSERT INTO SENDFILE7_INFO VALUES(:FSenderID, :FRecvID, :FSessionCode, :FUniqueCode, :FFileIndex, "
         ":FPFileIndex, :FFilePath, :FFileSize, :FFileType)",
         {"FSenderID", "FRecvID"},
         {}},
        {"SENDMSG7",
         "INSERT INTO SENDMSG7 VALUES(:FSenderID, :FSessionCode, :FUniqueCode, :FTitle, :FSendDate, :FReserved, "
         ":FProtect, :FImportant, :FSenderName, :FFuncOption, :REV_CANCEL, :FRegDate)",
         {"FSenderID"},
         {"FImportant", "REV_CANCEL"}},
        {"SENDMSG7_CONFIRM",
         "INSERT INTO SENDMSG7_CONFIRM VALUES(:FSenderID, :FSessionCode, :FRecvID, :FSendDate, :FConfirmDate)",
         {"FSenderID", "FRecvID"},
         {}},
        {"SENDMSG7_PACKET",
         "INSERT INTO SENDMSG7_PACKET VALUES(:FSenderID, :FSessionCode, :FUniqueCode, :FPacket, :FContents)",
         {"FSenderID"},
         {},
         PacketColumn::Always},
        {"SENDMSG7_RECVINFO",
         "INSERT INTO SENDMSG7_RECVINFO VALUES(:FSenderID, :FSessionCode, :FUniqueCode, :FRecvID, :FRecvName, "
         ":FRecvType)",
         {"FSenderID", "FRecvID"},
         {}},
        {"USERINFO", "INSERT INTO USERINFO VALUES(:FUserID, :FRegDate)", {}, {}},
    };
    return steps.at(size_t(number - 1));
}

const char *TConverter::TableOf(int step)
{
    return Step(step).Table;
}

void TConverter::CopyTable(platform::SqliteDb &oldDb, platform::SqliteDb &newDb, const CopyStep &step)
{
    if (!HistorySchema::ExistTable(oldDb, step.Table))
        return;
    const std::vector<QByteArray> columns = ParameterNames(step.Insert);
    const std::vector<int> positions = ColumnPositions(oldDb, step.Table, columns);
    enum class Handling { Copy, Translate, Empty, Packet };
    std::vector<Handling> handling(columns.size(), Handling::Copy);
    int contentsType = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        for (const QByteArray &name : step.Translated)
            if (SameName(columns[i], name))
                handling[i] = Handling::Translate;
        for (const QByteArray &name : step.Emptied)
            if (SameName(columns[i], name))
                handling[i] = Handling::Empty;
        if (step.Packet != PacketColumn::None && SameName(columns[i], "FPacket"))
            handling[i] = Handling::Packet;
        if (SameName(columns[i], "FContentsType"))
            contentsType = int(i);
    }

    // Table names come from the fixed list above only.
    auto count = oldDb.prepare(QByteArray("SELECT COUNT(*) FROM ") + step.Table);
    const qint64 rowCount = count.step() ? count.columnInt64(0) : 0;
    auto select = oldDb.prepare(QByteArray("SELECT * FROM ") + step.Table);
    auto insert = newDb.prepare(step.Insert);
    std::vector<QByteArray> values(columns.size());
    for (qint64 rowNo = 1; select.step(); ++rowNo) {
        if (OnRow)
            OnRow(this, rowCount, rowNo);
        for (size_t i = 0; i < columns.size(); ++i)
            values[i] = positions[i] >= 0 ? select.columnBlob(positions[i]) : QByteArray();
        for (size_t i = 0; i < columns.size(); ++i) {
            switch (handling[i]) {
            case Handling::Copy:
                break;
            case Handling::Translate:
                values[i] = Translate(values[i]);
                break;
            case Handling::Empty:
                values[i].clear();
                break;
            case Handling::Packet:
                if (step.Packet == PacketColumn::Always || (contentsType >= 0 && values[size_t(contentsType)] == "P"))
                    values[i] = ConvertPacket(values[i], step.Table, rowNo);
                break;
            }
        }
        insert.reset();
        for (size_t i = 0; i < columns.size(); ++i)
            insert.bindText(int(i) + 1, values[i]);
        insert.run();
    }
}

QByteArray TConverter::Translate(const QByteArray &id) const
{
    return OnTranslate ? OnTranslate(id) : id;
}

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
    Log(QStringLiteral("ConvertPacket"),
        QStringLiteral("%1 row %2: the stored packet cannot be read and is kept as it was")
            .arg(QLatin1String(table))
            .arg(rowNo));
    return stored;
}
