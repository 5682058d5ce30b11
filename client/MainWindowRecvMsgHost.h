/*
 * Adapts TFrm_Main_Orlin to the RecvMsgServices interface, so that code holding the interface
 * needs no knowledge of the main window's class. The object stores a reference to the window and
 * no other state of its own, and each call works on the window as it is at that moment. A forward
 * declaration is enough here because the header never looks inside the window.
 */
#pragma once
// The main window as the received-note window's commands see it.

#include "conversations/RecvMsgServices.h"

class TFrm_Main_Orlin;

class TMainRecvMsgHost final : public RecvMsgServices
{
public:
    // The window is not owned and must outlive this object.
    explicit TMainRecvMsgHost(TFrm_Main_Orlin &window)
        : FWindow(window)
    {}

    QWidget *SendMsgToUserId(const QByteArray &id, const QByteArray &name) override;
    QWidget *OpenDialogToUserId(const QByteArray &id, const QByteArray &name) override;
    QWidget *SendFileToUserId(const QByteArray &id, const QByteArray &name) override;
    QWidget *SendSMSToUserId(const QByteArray &id, const QByteArray &name) override;
    QWidget *SendEmailToUserId(const QByteArray &id, const QByteArray &name) override;
    QWidget *RemoteControlUserId(const QByteArray &id, const QByteArray &name) override;
    QWidget *OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &copies) override;
    void StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents) override;
    // The result comes through done; an empty string stands for an address that could not be
    // formed.
    void GetRealServerFileUrl(const QString &serverPath, const QString &senderId,
                              std::function<void(QString)> done) override;
    // Gives a null icon while the main window has no icon list.
    QIcon FileIcon(const QString &fileName) override;
    void MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                              const QByteArray &sessionCode) override;
    void MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                  const QByteArray &sessionCode, bool value) override;
    void MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                    const QByteArray &sessionCode, bool value) override;
    bool MainStaysOnTop() override;
    void SetMainStaysOnTop(bool value) override;
    ContactsServices *Contacts() override;

private:
    // Being a reference, it cannot be null or be pointed at another window later.
    TFrm_Main_Orlin &FWindow;
};
