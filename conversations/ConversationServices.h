#pragma once
// What the chat, composer and received-note windows offer to the layers below them.

#include "conversations/FileDownloadServices.h"
#include "conversations/NotifyPopupData.h"

#include <QByteArray>
#include <QString>

class QWidget;
class TFrm_Dialog;
class TMsgPacketData;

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

    // A received-note window for the note: it stores the note in the history, plays the note
    // sound and updates the unread display. With tooMany it closes again at once (instruction
    // notes excepted); without show (the messenger is locked) it is stored but never shown.
    // True when the note was stored: only then is it acknowledged to its server.
    virtual bool ViewRecvMsg(const TMsgPacketData &note, bool tooMany, bool show) = 0;
    // The open chat window of the line's session shows and stores it; false when there is none.
    virtual bool SaveInDialog(const TMsgPacketData &line) = 0;
    // The e-mail and groupware notice pop-ups (top-most, shown for the data's display seconds,
    // closing then only with autoClose). Shown without taking the focus when show; otherwise
    // made but kept hidden (the messenger is locked).
    virtual void ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show) = 0;
    virtual void ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose,
                                          bool show) = 0;
    // The attachment download window at (left, top); with an owner it frees itself when it
    // closes, without one it stays on top and the caller frees it.
    virtual FileDownloadWindow *CreateFileDownload(QWidget *owner, int left, int top, bool uniqueName, bool showURLName,
                                                   bool openAfterDownload) = 0;
    // Chat windows and composers that hold a message-server session.
    virtual int ConnectedDialogCount() = 0;
    virtual int ConnectedFormCount() = 0;
    // Whether a visible chat window has its session on that message server.
    virtual bool IsMSInUse(const QString &address, quint16 port) = 0;
    // Close every composer / chat window whose session runs on that message server; how many.
    virtual int FormCountOfMS(const QString &address, quint16 port) = 0;
    virtual int DialogCountOfMS(const QString &address, quint16 port) = 0;
};
