#pragma once
// What the chat, composer and received-note windows offer to the layers below them.

#include <QByteArray>
#include <QString>

class TFrm_Dialog;

class ConversationServices
{
public:
    virtual ~ConversationServices() = default;

    // The chat window registered under that window key, or null (a pop-up finds its chat by it).
    virtual TFrm_Dialog *FindDialogByKey(const QByteArray &key) = 0;
    // The composer of that note session builds, sends and stores its note.
    virtual void SaveInSendMSG(const QByteArray &sessionCode) = 0;
    // The composer of that note session learns that the note was delivered.
    virtual void ReceiveMSA(const QByteArray &sessionCode) = 0;
    // Opens received-note windows for at most maxCount unread notes; flag is not used.
    virtual void OpenUnreadMsgForms(int flag, int maxCount) = 0;
    // Marks every open received-note window read; the index of the last one handled, or -1.
    virtual int ReadAllForms(int flag) = 0;
    // The texts of a received read receipt; two of them fill a read-receipt pop-up.
    virtual void MakeConfirmText(const QByteArray &receipt, QString &title, QString &text) = 0;
    // The open chat windows, and closing all of them (going offline ends every conversation).
    virtual int DialogWindowCount() = 0;
    virtual void CloseAllDialogWindows() = 0;
};
