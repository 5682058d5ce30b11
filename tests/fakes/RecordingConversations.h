#pragma once
// Recording fake of ConversationServices: every call is noted as one line, the operation's name followed by
// its text arguments; operations with an int result answer from Results (1 when empty).

#include "RecordingCalls.h"
#include "conversations/ConversationServices.h"
#include "protocol/uMsgPacketInfo.h"

#include <QList>

class RecordingConversations : public ConversationServices, public RecordingCalls
{
public:
    TFrm_Dialog *FindDialogByKey(const QByteArray &key) override
    {
        Record("FindDialogByKey", key);
        return nullptr;
    }
    void SaveInSendMSG(const QByteArray &sessionCode) override { Record("SaveInSendMSG", sessionCode); }
    void ReceiveMSA(const QByteArray &sessionCode) override { Record("ReceiveMSA", sessionCode); }
    void OpenUnreadMsgForms(int flag, int maxCount) override { Record("OpenUnreadMsgForms", flag, maxCount); }
    int ReadAllForms(int flag) override
    {
        Record("ReadAllForms", flag);
        return NextResult();
    }
    void MakeConfirmText(const QByteArray &receipt, QString &title, QString &text) override
    {
        Record("MakeConfirmText", receipt, title, text);
    }
    // Notes and chat lines as "kind sender session"; the pop-ups keep their data.
    bool ViewRecvMsg(const TMsgPacketData &note, bool tooMany, bool show) override
    {
        Record("ViewRecvMsg", MessageText(note), tooMany, show);
        return NextResult() != 0;
    }
    bool SaveInDialog(const TMsgPacketData &line) override
    {
        Record("SaveInDialog", MessageText(line));
        return NextResult() != 0;
    }
    void ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show) override
    {
        Record("ShowNotifyPopupMail", data.Code, playSound, autoClose, show);
        MailPopups.append(data);
    }
    void ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose,
                                  bool show) override
    {
        Record("ShowNotifyPopupGroupware", data.UniqueCode, playSound, autoClose, show);
        GroupwarePopups.append(data);
    }
    FileDownloadWindow *CreateFileDownload(QWidget *, int left, int top, bool uniqueName, bool showURLName,
                                           bool openAfterDownload) override
    {
        Record("CreateFileDownload", left, top, uniqueName, showURLName, openAfterDownload);
        return nullptr;
    }
    int ConnectedDialogCount() override
    {
        Record("ConnectedDialogCount");
        return NextResult();
    }
    int ConnectedFormCount() override
    {
        Record("ConnectedFormCount");
        return NextResult();
    }
    bool IsMSInUse(const QString &address, quint16 port) override
    {
        Record("IsMSInUse", address, port);
        return NextResult() != 0;
    }
    int FormCountOfMS(const QString &address, quint16 port) override
    {
        Record("FormCountOfMS", address, port);
        return NextResult();
    }
    int DialogCountOfMS(const QString &address, quint16 port) override
    {
        Record("DialogCountOfMS", address, port);
        return NextResult();
    }

    QList<TNotifyPopupMailData> MailPopups;
    QList<TNotifyPopupGroupwareData> GroupwarePopups;

private:
    static QString MessageText(const TMsgPacketData &m)
    {
        return QString::fromUtf8(m.MessageKind + ' ' + m.SenderID + ' ' + m.SessionCode);
    }
};
