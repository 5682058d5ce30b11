/*
 * Holds the state a transfer window reads and the handlers it sets, while the module drives the
 * object through the overridden Call_ methods. Those update the public counters first and then
 * raise the matching handler, which gets the object itself and reads the counters from it. Sending
 * and receiving have separate counters and item tables, but share the open count and the helpers
 * for speed and time.
 */
#pragma once
// The link a file transfer window keeps with the file transfer module for one peer: progress
// counters of the current sending and receiving batch, speed, remaining and elapsed time, and
// events raised on the main thread.

#include "remote/Modules/RmtPFileTransfer.h"

#include <QHash>
#include <functional>

// Declared ahead because the handler type takes a pointer to the class that holds such handlers.
class TRmtPFileTransferUI;
using TRmtPFileTransUIEvent = std::function<void(TRmtPFileTransferUI *sender)>;

class TRmtPFileTransferUI : public TRmtAbsPFileTransferUI
{
public:
    TRmtPFileTransferUI();

    // Milliseconds since some start; tests inject their own.
    std::function<quint32()> TickCount;

    bool Active() const { return FOpenCount > 0; }
    void SetActive(bool value);

    // --- sending side ---
    QString Send_FileName, Send_FromFolder;
    // Bytes read so far and size for the name in Send_FileName, summed over items of that name
    // once data flows.
    qint64 Send_FileOut = 0, Send_FileSize = 0;
    // Items started and not yet stopped or cancelled; 0 lets the next read update end the batch.
    int Send_FileCount = 0;
    // True while OnSendStart runs for the first item of a batch, so a handler can set up its
    // display once.
    bool Send_FirstTime = false;
    // TickCount at the batch's first start; 0 between batches.
    quint32 Send_StartTime = 0;
    // Prepared grows as files are read, and Complete catches up with it at each read update. Total
    // is the sum of announced sizes, corrected as items end.
    qint64 Send_BytesComplete = 0, Send_BytesPrepared = 0, Send_BytesTotal = 0;
    // Speed and remaining time use the complete bytes, so they move with the updates and not with
    // the reads.
    int Send_KBit() const { return KBit(Send_StartTime, Send_BytesTotal, Send_BytesComplete); }
    QString Send_ETA() const { return ETA(Send_StartTime, Send_BytesTotal, Send_BytesComplete); }
    QString Send_TotalTime() const { return TotalTime(Send_StartTime, Send_BytesTotal); }

    // --- receiving side ---
    QString Recv_FileName, Recv_ToFolder;
    qint64 Recv_FileIn = 0, Recv_FileSize = 0;
    int Recv_FileCount = 0;
    bool Recv_FirstTime = false;
    quint32 Recv_StartTime = 0;
    // Received bytes count as complete at once, so there is no prepared stage here.
    qint64 Recv_BytesComplete = 0, Recv_BytesTotal = 0;
    int Recv_KBit() const { return KBit(Recv_StartTime, Recv_BytesTotal, Recv_BytesComplete); }
    QString Recv_ETA() const { return ETA(Recv_StartTime, Recv_BytesTotal, Recv_BytesComplete); }
    QString Recv_TotalTime() const { return TotalTime(Recv_StartTime, Recv_BytesTotal); }

    // Valid only while their events run.
    TRmtFunctionInfo *CallReceived_Data = nullptr;
    QString FileList_Folder;
    TRmtDataSet *FileList_Data = nullptr;

    // Handlers may be left unset. They run after the counters have changed, and an exception
    // thrown by one is not caught here.
    TRmtPFileTransUIEvent OnInit, OnOpen, OnClose, OnError, OnLogOut, OnSendStart, OnSend, OnSendUpdate, OnSendStop,
        OnSendCancel, OnRecvStart, OnRecv, OnRecvStop, OnRecvCancel, OnCallReceived, OnFileList;

    void ResetSend();
    void ResetRecv();
    // "hh:mm:ss", hours with as many digits as they need.
    static QString FormatDuration(quint32 seconds);

    void Call_LogOut(QObject *sender) override;
    void Call_Error(QObject *sender) override;
    void Call_Init(QObject *sender) override;
    void Call_Open(QObject *sender) override;
    void Call_Close(QObject *sender) override;
    void Call_ReadStart(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_Read(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_ReadUpdate(QObject *sender) override;
    void Call_ReadStop(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_ReadCancel(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_WriteStart(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_Write(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_WriteStop(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_WriteCancel(QObject *sender, const QString &fileName, const QString &path, qint64 size) override;
    void Call_CallReceived(QObject *sender, TRmtFunctionInfo *data) override;
    void Call_FileList(QObject *sender, const QString &folderName, TRmtDataSet *data) override;

private:
    // Running sums for one file name. The folder is not part of the key, so items of the same name
    // from different folders share an entry, which goes when the last of them ends.
    struct ItemCount
    {
        // Starts not yet matched by a stop or cancel.
        int cnt = 0;
        qint64 size = 0;
        qint64 sent = 0;
    };

    void Raise(QObject *sender, const char *event, const TRmtPFileTransUIEvent &handler);
    void ReadEnd(QObject *sender, const QString &fileName, const QString &path, qint64 size, const char *event,
                 const TRmtPFileTransUIEvent &handler);
    void WriteEnd(QObject *sender, const QString &fileName, const QString &path, qint64 size, const char *event,
                  const TRmtPFileTransUIEvent &handler);
    // Milliseconds since start; -1 when start is not before now.
    qint64 Elapsed(quint32 start) const;
    int KBit(quint32 start, qint64 total, qint64 complete) const;
    QString ETA(quint32 start, qint64 total, qint64 complete) const;
    QString TotalTime(quint32 start, qint64 total) const;

    // Opens not yet closed; an error or a logout sets it straight to 0.
    int FOpenCount = 0;
    QHash<QString, ItemCount> FSendItems, FRecvItems;
};
