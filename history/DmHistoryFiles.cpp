// File transfers in the history: one row per finished, cancelled or failed transfer, with its
// memo and its files and folders.
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "history/HistoryText.h"
#include "history/StoredFilePath.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

QByteArray Local(const QString &text)
{
    return Cp949::fromUnicode(text);
}

QString ErrorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

const QByteArray KeyWhere = " where FSenderID=:SenderID and FSessionCode=:SessionCode  and FUniqueCode=:UniqueCode ";

// What a file entry stores: the path the file has on this computer (where it was sent from, where
// it arrived), so that the box and a resend find that very file, whatever characters it holds.
// The peer only ever learns the name. The name alone for an entry without a path; such a row,
// like one written before paths were kept, names no file.
QByteArray StoredPath(const TFileTransferInfo &file)
{
    if (!QDir::isAbsolutePath(file.Path))
        return file.FileName;
    return StoredFilePath::Encode(QDir::cleanPath(file.Path));
}

// Marks a waiting transfer whose entries carry where each file is. One kept by an earlier version
// carries, for a received file, the listed path, which may be a file of the person's of that name.
const QByteArray PathsWhereTheyAre = "paths where they are";

// One transfer among those of its code: a server may hand out a code again.
QByteArray TransferKey(const QByteArray &sender, const QByteArray &session, const QByteArray &unique)
{
    return sender + '\n' + session + '\n' + unique;
}

// The transfers that list a file or folder whose name holds word. A stored path's folders (the
// person's home, the folder a file arrived in) are no part of what a search by file looks at.
QSet<QByteArray> TransfersNaming(platform::SqliteDb &db, const QByteArray &table, const QString &word)
{
    QSet<QByteArray> transfers;
    // Whole, with the mark of an escaped path at its end.
    HistoryQuery::Cursor rows(db,
                              "select FSenderID, FSessionCode, FUniqueCode, hex(FFilePath) as FStoredPath from " +
                                  table + "_INFO where (" + HistoryText::SearchCondition("FFilePath", ":FilePath") +
                                  " or " + HistoryText::SearchCondition("FFilePath", ":EscapedPath") + ")",
                              {HistoryQuery::AsBlob(HistoryText::SearchWordBytes(word)),
                               HistoryQuery::AsBlob(StoredFilePath::Escaped(word))});
    const int sender = rows.Column("FSenderID"), session = rows.Column("FSessionCode"),
              unique = rows.Column("FUniqueCode"), path = rows.Column("FStoredPath");
    while (rows.Next()) {
        if (StoredFilePath::Name(StoredFilePath::Decode(QByteArray::fromHex(rows.Text(path)))).contains(word))
            transfers.insert(TransferKey(rows.Text(sender), rows.Text(session), rows.Text(unique)));
    }
    return transfers;
}

qint64 Number(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

qint64 IndexShift(platform::SqliteDb &db, const QByteArray &sender, const QByteArray &recipient,
                  const QByteArray &session, const QByteArray &unique, const QList<TFileTransferInfo> &files)
{
    // A received transfer's entries are keyed by sender, recipient, code and index alone: another
    // transfer of the same code from the same sender (a server that hands out a code again) holds
    // those indexes. This one's entries then follow them, their folders with them, so that each
    // transfer still reads back whole by its own unique code.
    if (files.isEmpty())
        return 0;
    const HistoryQuery::Rows taken = HistoryQuery::GetTable(
        db,
        "select count(*) as FCount, max(FFileIndex) as FLast from RECVFILE7_INFO where FSenderID=:SenderID "
        "and FRecvID=:RecvID and FSessionCode=:SessionCode and FUniqueCode<>:UniqueCode ",
        {sender, recipient, session, unique});
    if (Number(taken.Value(0, "FCount")) == 0)
        return 0;
    qint64 lowest = files.first().Index;
    for (const TFileTransferInfo &file : files)
        lowest = qMin(lowest, file.Index);
    return qMax<qint64>(0, Number(taken.Value(0, "FLast")) + 1 - lowest);
}

} // namespace

bool TDmHistory::SaveFile(bool sent, const TFileSave &transfer)
{
    if (!(sent ? CreateDBandTableInSendFile() : CreateDBandTableInRecvFile()))
        return false;
    const QByteArray t = sent ? "SENDFILE7" : "RECVFILE7";
    try {
        const QByteArray sender = Local(transfer.SenderID), recipient = Local(transfer.RecvID),
                         session = Local(transfer.SessionCode), unique = Local(transfer.UniqueCode);
        const HistoryQuery::Params key{sender, session, unique};
        // The transfer, its memo and every file entry are stored together or not at all.
        HistoryQuery::Savepoint change(Database());
        ExecSQL("delete from " + t + KeyWhere, key);
        ExecSQL("insert into " + t +
                    (sent ? " (FSenderID, FRecvID, FSessionCode, FUniqueCode, FTitle, FSendDate, FSenderName, "
                            "FRecvName, FTotalFileSize,FState) values  "
                          : " (FSenderID, FRecvID, FSessionCode, FUniqueCode, FTitle, FSendDate, FSenderName, "
                            "FRecvName, FTotalFileSize, FState) values  ") +
                    "(:SenderID, :RecvID ,:SessionCode, :UniqueCode, :Title, :SendDate, :SenderName, :RecvName, "
                    ":TotalFileSize, :State) ",
                {sender, recipient, session, unique, HistoryText::EncipherColumn(Local(transfer.Title)),
                 Local(transfer.SendDate), Local(transfer.SenderName), Local(transfer.RecvName), transfer.TotalFileSize,
                 Local(transfer.State)});
        ExecSQL("delete from " + t + "_CONTENTS" + KeyWhere, key);
        ExecSQL("insert into " + t +
                    "_CONTENTS (FSenderID, FRecvID, FSessionCode, FUniqueCode, FContents) values  (:SenderID, "
                    ":RecvID, :SessionCode, :UniqueCode, :Contents)" +
                    (sent ? " " : ""),
                {sender, recipient, session, unique, Local(transfer.Contents)});
        ExecSQL("delete from " + t + "_INFO" + KeyWhere, key);
        const qint64 shift = sent ? 0 : IndexShift(Database(), sender, recipient, session, unique, transfer.Files);
        for (const TFileTransferInfo &file : transfer.Files) {
            // The path is stored without the zero byte other texts carry.
            ExecSQL("insert into " + t +
                        "_INFO (FSenderID, FRecvID, FSessionCode, FUniqueCode, FFileIndex, FPFileindex, FFilePath, "
                        "FFileSize, FFileType) values  (:SenderID, :RecvID, :SessionCode, :UniqueCode, :FileIndex, "
                        ":PFileindex, :FilePath, :FileSize, :FileType) ",
                    {sender, recipient, session, unique, file.Index + shift,
                     file.ParentIndex < 0 ? file.ParentIndex : file.ParentIndex + shift,
                     HistoryQuery::AsRawText(StoredPath(file)), file.Size,
                     file.Type.isEmpty() ? QByteArray("F") : file.Type});
        }
        change.Release();
        return true;
    } catch (const std::exception &error) {
        Failed(sent ? QStringLiteral(".SaveInSendFile >  ") : QStringLiteral(".SaveInRecvFile >  "), error);
        return false;
    }
}

bool TDmHistory::SaveInSendFile(const TFileSave &transfer)
{
    const Kept kept = Keep(KeptWrites::Kind::SentFiles, QStringLiteral("sent files ") + transfer.SessionCode,
                           QByteArray(), KeptWrites::Pack(true, transfer, PathsWhereTheyAre));
    // A transfer ends while the box may be open on its list.
    if (kept == Kept::Written)
        RefreshFileBox(true);
    return kept != Kept::Failed;
}

bool TDmHistory::SaveInRecvFile(const TFileSave &transfer)
{
    const Kept kept = Keep(KeptWrites::Kind::ReceivedFiles, QStringLiteral("received files ") + transfer.SessionCode,
                           QByteArray(), KeptWrites::Pack(false, transfer, PathsWhereTheyAre));
    if (kept == Kept::Written)
        RefreshFileBox(false);
    return kept != Kept::Failed;
}

bool TDmHistory::WriteFiles(const QByteArray &values)
{
    bool sent = false;
    TFileSave transfer;
    QByteArray mark;
    if (KeptWrites::Unpack(values, sent, transfer, mark) && mark == PathsWhereTheyAre)
        return SaveFile(sent, transfer);
    // Kept by an earlier version: stored as that version stored it, by the names alone.
    transfer = TFileSave();
    if (!KeptWrites::Unpack(values, sent, transfer))
        return false;
    for (TFileTransferInfo &file : transfer.Files)
        file.Path.clear();
    return SaveFile(sent, transfer);
}

bool TDmHistory::ListFiles(bool sent, const TNoteFilter &filter, QList<TFileHistory> &items)
{
    items.clear();
    if (!(sent ? CreateDBandTableInSendFile() : CreateDBandTableInRecvFile()))
        return false;
    try {
        QueryFiles(Database(), sent, filter, items);
        return true;
    } catch (const std::exception &error) {
        LogError(sent ? QStringLiteral(".ListInSendFile >  ") : QStringLiteral(".ListInRecvFile >  "),
                 ErrorText(error));
        return false;
    }
}

void TDmHistory::QueryFiles(platform::SqliteDb &db, bool sent, const TNoteFilter &filter, QList<TFileHistory> &items)
{
    items.clear();
    const QByteArray t = sent ? "SENDFILE7" : "RECVFILE7";
    {
        const QVariant word = HistoryQuery::AsBlob(HistoryText::SearchWordBytes(filter.SearchWord));
        QByteArray condition;
        HistoryQuery::Params params;
        std::optional<QSet<QByteArray>> named; // the transfers a search by file finds
        switch (filter.SearchKind) {
        case -1:
            // The buddy is the other party: the recipient of a sent transfer, the sender of a received one.
            if (!filter.BuddyID.isEmpty()) {
                condition = sent ? "FRecvID=:BID and " : "FSenderID=:BID and ";
                params << Local(filter.BuddyID);
            }
            break;
        case 0:
            condition = HistoryText::SearchCondition("FSenderName", ":SenderName") + " and ";
            params << word;
            break;
        case 1:
            condition = HistoryText::SearchCondition("FRecvName", ":RecvName") + " and ";
            params << word;
            break;
        case 2:
            named = TransfersNaming(db, t, filter.SearchWord);
            break;
        case 3:
            condition = "FSessionCode in (select distinct(FSessionCode) from " + t + "_CONTENTS  where " +
                        HistoryText::SearchCondition("FContents", ":Memo") + ") and ";
            params << word;
            break;
        default:
            return;
        }
        params << Local(filter.StartDate) << Local(filter.EndDate);
        HistoryQuery::Cursor rows(db,
                                  "select 'S' as FTYPE, FSendDate as FDATE, FSenderID, FRecvID, FSessionCode,  "
                                  "FUniqueCode, FTitle, FSenderName, FRecvName, FState  from " +
                                      t + "  where " + condition +
                                      "FSendDate between :StartDate and :EndDate  order by FDATE desc, FSessionCode "
                                      "desc, FUniqueCode desc, FSenderID asc ",
                                  params);
        const int date = rows.Column("FDATE"), sender = rows.Column("FSenderID"), recipient = rows.Column("FRecvID"),
                  session = rows.Column("FSessionCode"), unique = rows.Column("FUniqueCode"),
                  title = rows.Column("FTitle"), senderName = rows.Column("FSenderName"),
                  recvName = rows.Column("FRecvName"), state = rows.Column("FState");
        while (rows.Next()) {
            if (named && !named->contains(TransferKey(rows.Text(sender), rows.Text(session), rows.Text(unique))))
                continue;
            TFileHistory file;
            file.Kind = sent ? "1" : "2";
            file.Date = rows.Text(date);
            file.SenderID = rows.Text(sender);
            file.RecvID = rows.Text(recipient);
            file.SessionCode = rows.Text(session);
            file.UniqueCode = rows.Text(unique);
            file.StoredTitle = rows.Text(title);
            file.SenderName = rows.Text(senderName);
            file.RecvName = rows.Text(recvName);
            file.State = rows.Text(state);
            items.append(file);
        }
    }
}

bool TDmHistory::ListInSendFile(const TNoteFilter &filter, QList<TFileHistory> &items)
{
    return ListFiles(true, filter, items);
}

bool TDmHistory::ListInRecvFile(const TNoteFilter &filter, QList<TFileHistory> &items)
{
    return ListFiles(false, filter, items);
}

void TDmHistory::ViewFile(bool sent, const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                          QList<TFileTransferInfo> &Files, QString &Contents)
{
    Contents.clear();
    if (!(sent ? CreateDBandTableInSendFile() : CreateDBandTableInRecvFile()))
        return;
    const QByteArray t = sent ? "SENDFILE7" : "RECVFILE7";
    try {
        const HistoryQuery::Params key{Local(SenderID), Local(SessionCode), Local(UniqueCode)};
        const QByteArray where =
            " where FSenderID=:SenderID  and FSessionCode=:SessionCode and FUniqueCode=:UniqueCode ";
        HistoryQuery::Rows files = GetTable("select *, hex(FFilePath) as FStoredPath from " + t + "_INFO" + where, key);
        for (; !files.Eof(); files.Next()) {
            TFileTransferInfo file;
            file.Index = Number(files.FieldAsString("FFileIndex"));
            file.ParentIndex = Number(files.FieldAsString("FPFileIndex"));
            file.Size = Number(files.FieldAsString("FFileSize"));
            file.Type = files.FieldAsString("FFileType").left(2);
            // Whole: a path may be longer than a name on the wire. FileName keeps the stored text.
            file.FileName = files.FieldAsString("FFilePath");
            file.Path = StoredFilePath::Decode(QByteArray::fromHex(files.FieldAsString("FStoredPath")));
            Files.append(file);
        }
        const HistoryQuery::Rows memo = GetTable("select * from " + t + "_CONTENTS" + where, key);
        Contents = Cp949::toUnicode(memo.Value(memo.RowCount() - 1, "FContents"));
    } catch (const std::exception &error) {
        LogError(sent ? QStringLiteral(".ViewInSendFile >  ") : QStringLiteral(".ViewInRecvFile >  "),
                 ErrorText(error));
    }
}

void TDmHistory::ViewInSendFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                                QList<TFileTransferInfo> &Files, QString &Contents)
{
    ViewFile(true, SenderID, SessionCode, UniqueCode, Files, Contents);
}

void TDmHistory::ViewInRecvFile(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                                QList<TFileTransferInfo> &Files, QString &Contents)
{
    ViewFile(false, SenderID, SessionCode, UniqueCode, Files, Contents);
}

bool TDmHistory::DeleteFile(bool sent, const QString &SessionCode)
{
    if (!(sent ? CreateDBandTableInSendFile() : CreateDBandTableInRecvFile()))
        return false;
    const QByteArray t = sent ? "SENDFILE7" : "RECVFILE7";
    try {
        HistoryQuery::Savepoint change(Database());
        for (const char *part : {"", "_CONTENTS", "_INFO"})
            ExecSQL("delete from " + t + part + " where FSessionCode=:SessionCode ", {Local(SessionCode)});
        change.Release();
        return true;
    } catch (const std::exception &error) {
        LogError(sent ? QStringLiteral(".DeleteInSendFile >  ") : QStringLiteral(".DeleteInRecvFile >  "),
                 ErrorText(error));
        return false;
    }
}

bool TDmHistory::DeleteInSendFile(const QString &SessionCode)
{
    return DeleteFile(true, SessionCode);
}

bool TDmHistory::DeleteInRecvFile(const QString &SessionCode)
{
    return DeleteFile(false, SessionCode);
}
