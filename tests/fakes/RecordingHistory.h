#pragma once
// Recording fake of HistoryServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty), those with
// a Boolean result answer Results' next value != 0.

#include "RecordingCalls.h"
#include "history/HistoryServices.h"
#include "protocol/RmcPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QList>

class RecordingHistory : public HistoryServices, public RecordingCalls
{
public:
    void Logon() override { Record("Logon"); }
    void SaveInNotify(const TNotifyHistory &notify) override
    {
        Record("SaveInNotify", notify.Code, notify.NotifyType, notify.Title);
        Notices.append(notify);
    }

    QList<TNotifyHistory> Notices;
    int GetCountUnreadMSG() override
    {
        Record("GetCountUnreadMSG");
        return UnreadCount;
    }
    void GetSenderNameTopUnreadMSG(QString &name) override
    {
        Record("GetSenderNameTopUnreadMSG");
        name = TopUnreadSender;
    }
    bool SaveInRecvMSG(const TMsgPacketData &MsgData, const TRcvUserInfoList &Recipients, const QString &Title,
                       const QString &RecvDate, const QString &SenderName, const QString &FuncOption,
                       const QString &Contents) override
    {
        Record("SaveInRecvMSG", MsgData.SenderID, MsgData.SessionCode, MsgData.UniqueCode, int(Recipients.size()),
               Title, RecvDate, SenderName, FuncOption, Contents);
        return NextResult() != 0;
    }
    bool SaveInSendMSG(const TMsgPacketSend &MsgSend, const TRcvUserInfoList &Recipients, const QString &Title,
                       const QString &SendDate, const QString &SenderName, const QString &FuncOption,
                       const QString &Contents) override
    {
        Record("SaveInSendMSG", MsgSend.Packet.SenderID, MsgSend.Packet.SessionCode, MsgSend.Packet.UniqueCode,
               int(Recipients.size()), Title, SendDate, SenderName, FuncOption, Contents);
        return NextResult() != 0;
    }
    void DoneInSendMSG(const QString &SessionCode) override { Record("DoneInSendMSG", SessionCode); }
    bool UpdateInSendMSG(const TRMCPacketRecv &Answer) override
    {
        Record("UpdateInSendMSG", int(Answer.Items.size()));
        return NextResult() != 0;
    }
    void SaveInSendMSGConfirm(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                              const QString &ConfirmDate) override
    {
        Record("SaveInSendMSGConfirm", SenderID, SessionCode, RecvID, ConfirmDate);
    }
    void GetConfirmDateInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                 QString &ConfirmDate) override
    {
        Record("GetConfirmDateInSendMSG", SenderID, SessionCode, RecvID);
        ConfirmDate = TextAnswer;
    }
    void DeleteInSendMSGConfirm(const QString &SenderID, const QString &SessionCode) override
    {
        Record("DeleteInSendMSGConfirm", SenderID, SessionCode);
    }
    void ViewInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                       QByteArray &Packet) override
    {
        Record("ViewInRecvMSG", SenderID, SessionCode, UniqueCode);
        Packet = PacketAnswer;
    }
    void ViewInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                       QByteArray &Packet) override
    {
        Record("ViewInSendMSG", SenderID, SessionCode, UniqueCode);
        Packet = PacketAnswer;
    }
    bool ReadInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) override
    {
        Record("ReadInRecvMSG", SenderID, SessionCode, UniqueCode);
        return NextResult() != 0;
    }
    int ProtectInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ProtectInRecvMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int ProtectInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ProtectInSendMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int ImportantInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ImportantInRecvMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int ImportantInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) override
    {
        Record("ImportantInSendMsg", SenderID, UniqueCode, SessionCode);
        return NextResult();
    }
    int DeleteInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                        bool AllowProtected, bool AllowImportant) override
    {
        Record("DeleteInRecvMsg", SenderID, UniqueCode, SessionCode, AllowProtected, AllowImportant);
        return NextResult();
    }
    int DeleteInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                        bool AllowProtected, bool AllowImportant) override
    {
        Record("DeleteInSendMsg", SenderID, UniqueCode, SessionCode, AllowProtected, AllowImportant);
        return NextResult();
    }
    int CancelInSendMsg(const QString &SessionCode, bool IgnoreProtect) override
    {
        Record("CancelInSendMsg", SessionCode, IgnoreProtect);
        return NextResult();
    }
    int CancelInRecvMsg(const QString &SessionCode, bool OnlyUnread) override
    {
        Record("CancelInRecvMsg", SessionCode, OnlyUnread);
        return NextResult();
    }
    void GetUserIdsFromSendMsg(const QString &UniqueCode, const QString &SessionCode, QString &Ids) override
    {
        Record("GetUserIdsFromSendMsg", UniqueCode, SessionCode);
        Ids = TextAnswer;
    }

    // What the text and packet reads answer.
    QString TextAnswer;
    QByteArray PacketAnswer;
    // What the unread queries answer.
    int UnreadCount = 0;
    QString TopUnreadSender;
};
