#pragma once
// What the message-history store offers to the windows above it.

#include "history/NotifyHistory.h"
#include "history/RcvUserInfo.h"
#include "protocol/HistoryLogon.h"

#include <QByteArray>
#include <QString>

class TMsgPacketData;
class TMsgPacketSend;
class TRMCPacketRecv;

class HistoryServices : public HistoryLogon
{
public:
    virtual ~HistoryServices() = default;

    // Stores a notification, replacing the one with the same code and type; errors are logged.
    virtual void SaveInNotify(const TNotifyHistory &notify) = 0;
    // The number of note sessions with unread received notes; 0 when none or on an error.
    virtual int GetCountUnreadMSG() = 0;
    // The sender's name of an unread received note; empty when there is none.
    virtual void GetSenderNameTopUnreadMSG(QString &name) = 0;

    // --- Notes. A save stores the note whole or not at all and answers true only once it is on
    // disk, so a received note is acknowledged only then. Errors are logged.
    virtual bool SaveInRecvMSG(const TMsgPacketData &MsgData, const TRcvUserInfoList &Recipients, const QString &Title,
                               const QString &RecvDate, const QString &SenderName, const QString &FuncOption,
                               const QString &Contents) = 0;
    // Stores nothing (and answers false) unless the note auto-save setting is 1.
    virtual bool SaveInSendMSG(const TMsgPacketSend &MsgSend, const TRcvUserInfoList &Recipients, const QString &Title,
                               const QString &SendDate, const QString &SenderName, const QString &FuncOption,
                               const QString &Contents) = 0;
    // The message server confirmed delivery of the notes of that session.
    virtual void DoneInSendMSG(const QString &SessionCode) = 0;
    // Marks the reservations the answer reports cancelled ("10"); false only on an error.
    virtual bool UpdateInSendMSG(const TRMCPacketRecv &Answer) = 0;
    virtual void SaveInSendMSGConfirm(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                      const QString &ConfirmDate) = 0;
    // ConfirmDate is empty when the recipient has not read the note.
    virtual void GetConfirmDateInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &RecvID,
                                         QString &ConfirmDate) = 0;
    virtual void DeleteInSendMSGConfirm(const QString &SenderID, const QString &SessionCode) = 0;
    // Packet is the stored message frame, empty when the note is not stored.
    virtual void ViewInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                               QByteArray &Packet) = 0;
    virtual void ViewInSendMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode,
                               QByteArray &Packet) = 0;
    // Marks a received note read; false on an error.
    virtual bool ReadInRecvMSG(const QString &SenderID, const QString &SessionCode, const QString &UniqueCode) = 0;
    // Toggle a flag: 1 when it is set afterwards, 0 when cleared, not stored or on an error.
    // These and the deletions take the key as SenderID, UniqueCode, SessionCode.
    virtual int ProtectInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual int ProtectInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual int ImportantInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    virtual int ImportantInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode) = 0;
    // 1 deleted, -1 refused because protected, -2 refused because important, 0 not done.
    virtual int DeleteInRecvMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                bool AllowProtected, bool AllowImportant) = 0;
    virtual int DeleteInSendMsg(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                bool AllowProtected, bool AllowImportant) = 0;
    // The sender cancelled the notes of a session: 1 done, -1 refused, 0 on an error.
    virtual int CancelInSendMsg(const QString &SessionCode, bool IgnoreProtect) = 0;
    virtual int CancelInRecvMsg(const QString &SessionCode, bool OnlyUnread) = 0;
    // The recipient ids of a sent note joined with ","; empty when none.
    virtual void GetUserIdsFromSendMsg(const QString &UniqueCode, const QString &SessionCode, QString &Ids) = 0;
};
