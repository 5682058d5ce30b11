/*
 * Turns the transfer module's calls into progress counters and window events. On either side a
 * start call opens a batch or adds to it, data calls add bytes, and a stop or cancel call closes
 * one item. The counters are updated before the handler runs, so it can read them from the object.
 * Sent bytes count as complete at a read update, which also ends a sending batch, whereas a
 * receiving batch ends with its last item. Speed and times are worked out on demand from the
 * batch's start tick.
 */
#include "remote/Modules/RmtPFileTransferUI.h"

#include "remote/Lib/RmtErrors.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <cmath>

namespace {

void CheckName(const QString &fileName)
{
    // Runs before a counter is touched, so a call without a name changes nothing.
    if (fileName.isEmpty())
        throw ERmtPlain(QStringLiteral("Folder undefined"));
}

[[noreturn]] void NotAnnounced(const QString &fileName)
{
    throw ERmtPlain(QStringLiteral("File \"%1\" not initialized for upload.").arg(fileName));
}

} // namespace

TRmtPFileTransferUI::TRmtPFileTransferUI()
{
    TickCount = [] {
        // The timer is static, so objects using this default share one clock, which starts at the
        // first call.
        static QElapsedTimer started = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        // Never 0, which means "no batch".
        return quint32(started.elapsed()) + 1;
    };
}

void TRmtPFileTransferUI::SetActive(bool value)
{
    if (value)
        Open(nullptr);
    else
        Close(nullptr);
}

// With a module the event goes through CallUIEvent, which is also told whether a handler is set;
// without one the handler is called directly. An unset handler is allowed in both cases.
void TRmtPFileTransferUI::Raise(QObject *sender, const char *event, const TRmtPFileTransUIEvent &handler)
{
    if (Module())
        Module()->CallUIEvent(
            sender, QString::fromLatin1(event), this, [&](TRmtValue *) { handler(this); }, bool(handler));
    else if (handler)
        handler(this);
}

void TRmtPFileTransferUI::ResetSend()
{
    Send_FileCount = 0;
    FSendItems.clear();
    Send_FileName.clear();
    Send_FromFolder.clear();
    // A start time of 0 marks that no batch is running, so the next Call_ReadStart begins a new
    // one.
    Send_StartTime = 0;
    Send_FirstTime = false;
    Send_BytesComplete = Send_BytesPrepared = Send_BytesTotal = Send_FileOut = Send_FileSize = 0;
}

void TRmtPFileTransferUI::ResetRecv()
{
    Recv_FileCount = 0;
    FRecvItems.clear();
    Recv_FileName.clear();
    Recv_StartTime = 0;
    Recv_FirstTime = false;
    Recv_BytesComplete = Recv_BytesTotal = Recv_FileIn = Recv_FileSize = 0;
}

void TRmtPFileTransferUI::Call_Init(QObject *sender)
{
    ResetSend();
    ResetRecv();
    Raise(sender, "Init", OnInit);
}

void TRmtPFileTransferUI::Call_Open(QObject *sender)
{
    // Opens are counted: the first raises OnOpen, further ones just raise the count.
    if (FOpenCount++ == 0)
        Raise(sender, "Open", OnOpen);
}

void TRmtPFileTransferUI::Call_Close(QObject *sender)
{
    // A close without a matching open is ignored, which also covers one that arrives after an
    // error or logout has set the count to 0.
    if (FOpenCount <= 0)
        return;
    if (--FOpenCount == 0) {
        // The counters are cleared before the event, so OnClose sees an empty state.
        ResetSend();
        ResetRecv();
        Raise(sender, "Close", OnClose);
    }
}

void TRmtPFileTransferUI::Call_Error(QObject *sender)
{
    // All opens are dropped at once, however many there were.
    FOpenCount = 0;
    ResetSend();
    ResetRecv();
    Raise(sender, "Error", OnError);
}

void TRmtPFileTransferUI::Call_LogOut(QObject *sender)
{
    FOpenCount = 0;
    ResetSend();
    ResetRecv();
    Raise(sender, "LogOut", OnLogOut);
}

void TRmtPFileTransferUI::Call_ReadStart(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    CheckName(fileName);
    Send_FirstTime = Send_StartTime == 0;
    if (Send_FirstTime)
        Send_StartTime = TickCount();
    ++Send_FileCount;
    // Items with the same name share one entry. Two starts of "a.txt" with 100 bytes each give cnt
    // 2 and size 200, while Send_FileSize shows 100 until the first Call_Read sets it to 200.
    ItemCount &item = FSendItems[fileName];
    ++item.cnt;
    item.size += size;
    Send_BytesTotal += size;
    Send_FileOut = 0;
    Send_FileSize = size;
    Send_FileName = fileName;
    Send_FromFolder = path;
    Raise(sender, "ReadStart", OnSendStart);
    // The flag is true just while the batch's first OnSendStart runs.
    Send_FirstTime = false;
}

void TRmtPFileTransferUI::Call_Read(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    CheckName(fileName);
    // Bytes read are prepared, not yet complete; Call_ReadUpdate moves them over.
    Send_BytesPrepared += size;
    Send_FileName = fileName;
    Send_FromFolder = path;
    ItemCount &item = FSendItems[fileName];
    item.sent += size;
    Send_FileOut = item.sent;
    Send_FileSize = item.size;
    Raise(sender, "Read", OnSend);
}

void TRmtPFileTransferUI::Call_ReadUpdate(QObject *sender)
{
    Send_BytesComplete = Send_BytesPrepared;
    Raise(sender, "ReadUpdate", OnSendUpdate);
    // The batch is reset after the event, so OnSendUpdate still sees the final counters. ReadEnd
    // leaves this to the update, which follows the last stop.
    if (Send_FileCount == 0)
        ResetSend();
}

// Shared end of a stop and a cancel; size is what is still to be counted for the item, 0 if
// nothing is.
void TRmtPFileTransferUI::ReadEnd(QObject *sender, const QString &fileName, const QString &path, qint64 size,
                                  const char *event, const TRmtPFileTransUIEvent &handler)
{
    CheckName(fileName);
    --Send_FileCount;
    Send_BytesPrepared += size;
    Send_FileName = fileName;
    Send_FromFolder = path;
    ItemCount &item = FSendItems[fileName];
    if (--item.cnt <= 0) {
        item.sent += size;
        Send_FileOut = Send_FileSize = item.sent;
        // Replaces the announced size by what was really counted. A file announced with 100 bytes
        // that sent 120 raises the total by 20, and one that sent 80 lowers it by 20, so the total
        // can be reached exactly.
        Send_BytesTotal += item.sent - item.size;
        FSendItems.remove(fileName);
    }
    Raise(sender, event, handler);
}

void TRmtPFileTransferUI::Call_ReadStop(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    ReadEnd(sender, fileName, path, size, "ReadStop", OnSendStop);
}

void TRmtPFileTransferUI::Call_ReadCancel(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    ReadEnd(sender, fileName, path, size, "ReadCancel", OnSendCancel);
}

void TRmtPFileTransferUI::Call_WriteStart(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    CheckName(fileName);
    Recv_FirstTime = Recv_StartTime == 0;
    if (Recv_FirstTime)
        Recv_StartTime = TickCount();
    ++Recv_FileCount;
    ItemCount &item = FRecvItems[fileName];
    ++item.cnt;
    item.size += size;
    Recv_BytesTotal += size;
    Recv_FileIn = 0;
    Recv_FileSize = size;
    Recv_FileName = fileName;
    Recv_ToFolder = path;
    Raise(sender, "WriteStart", OnRecvStart);
    Recv_FirstTime = false;
}

void TRmtPFileTransferUI::Call_Write(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    CheckName(fileName);
    Recv_BytesComplete += size;
    Recv_FileName = fileName;
    Recv_ToFolder = path;
    const auto found = FRecvItems.find(fileName);
    // Unlike the sending side, which creates a missing entry, data for a name without a start is
    // refused.
    if (found == FRecvItems.end())
        NotAnnounced(fileName);
    found->sent += size;
    Recv_FileIn = found->sent;
    Recv_FileSize = found->size;
    Raise(sender, "Write", OnRecv);
}

void TRmtPFileTransferUI::WriteEnd(QObject *sender, const QString &fileName, const QString &path, qint64 size,
                                   const char *event, const TRmtPFileTransUIEvent &handler)
{
    CheckName(fileName);
    --Recv_FileCount;
    Recv_BytesComplete += size;
    Recv_FileName = fileName;
    Recv_ToFolder = path;
    const auto found = FRecvItems.find(fileName);
    if (found == FRecvItems.end())
        NotAnnounced(fileName);
    if (--found->cnt <= 0) {
        found->sent += size;
        Recv_FileIn = Recv_FileSize = found->sent;
        // Corrects the total in the same way as ReadEnd does for sending.
        Recv_BytesTotal += found->sent - found->size;
        FRecvItems.erase(found);
    }
    Raise(sender, event, handler);
    // Reset after the event, so the handler of the last item still sees the batch's totals.
    if (Recv_FileCount == 0)
        ResetRecv();
}

void TRmtPFileTransferUI::Call_WriteStop(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    WriteEnd(sender, fileName, path, size, "WriteStop", OnRecvStop);
}

void TRmtPFileTransferUI::Call_WriteCancel(QObject *sender, const QString &fileName, const QString &path, qint64 size)
{
    WriteEnd(sender, fileName, path, size, "WriteCancel", OnRecvCancel);
}

void TRmtPFileTransferUI::Call_CallReceived(QObject *sender, TRmtFunctionInfo *data)
{
    CallReceived_Data = data;
    try {
        Raise(sender, "CallReceived", OnCallReceived);
    } catch (...) {
        // Cleared on this path too, since the caller's data may not outlive the call.
        CallReceived_Data = nullptr;
        throw;
    }
    CallReceived_Data = nullptr;
}

void TRmtPFileTransferUI::Call_FileList(QObject *sender, const QString &folderName, TRmtDataSet *data)
{
    FileList_Folder = folderName;
    FileList_Data = data;
    try {
        Raise(sender, "FileList", OnFileList);
    } catch (...) {
        FileList_Folder.clear();
        FileList_Data = nullptr;
        throw;
    }
    FileList_Folder.clear();
    FileList_Data = nullptr;
}

qint64 TRmtPFileTransferUI::Elapsed(quint32 start) const
{
    const quint32 now = TickCount();
    // An equal or smaller tick, as after the 32-bit counter wraps, gives -1, which the callers
    // treat as no time passed.
    return start < now ? qint64(now - start) : -1;
}

int TRmtPFileTransferUI::KBit(quint32 start, qint64 total, qint64 complete) const
{
    const qint64 elapsed = Elapsed(start);
    // The test of total also covers the state without a batch, where start is 0 and the elapsed
    // time alone would look valid.
    if (total <= 0 || elapsed <= 0)
        return 0;
    // Bits per millisecond equal kilobits per second: 1,000,000 bytes in 2000 ms give 4000.
    return int(std::llround(double(complete) * 8.0 / double(elapsed)));
}

QString TRmtPFileTransferUI::ETA(quint32 start, qint64 total, qint64 complete) const
{
    const qint64 elapsed = Elapsed(start);
    if (total <= 0 || elapsed <= 0)
        return {};
    // Bytes per second. With 1,000,000 of 3,000,000 bytes done in 2000 ms the rate is 500,000,
    // which leaves 4 seconds, "00:00:04".
    const double rate = double(complete) / double(elapsed) * 1000.0;
    if (rate <= 0)
        return {};
    // More bytes than announced would give a negative time, so it is held at 0; the cap below
    // keeps a very slow rate within quint32.
    const double left = std::max(double(total - complete) / rate, 0.0);
    return FormatDuration(quint32(std::llround(std::min(left, 4294967295.0))));
}

QString TRmtPFileTransferUI::TotalTime(quint32 start, qint64 total) const
{
    const qint64 elapsed = Elapsed(start);
    if (total <= 0 || elapsed <= 0)
        return FormatDuration(0);
    // Time since the batch began, rounded to whole seconds: 1500 ms gives "00:00:02". The total
    // just decides whether there is a batch to time.
    return FormatDuration(quint32(std::llround(double(elapsed) / 1000.0)));
}

QString TRmtPFileTransferUI::FormatDuration(quint32 seconds)
{
    // 3725 seconds give 1 hour, 2 minutes and 5 seconds, "01:02:05".
    const quint32 hours = seconds / 3600;
    const quint32 minutes = seconds % 3600 / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
