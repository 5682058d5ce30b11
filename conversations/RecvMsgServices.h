#pragma once
// What the received-note window's commands ask of the main window beyond its common services:
// the openers by user id, the reply-to-all composer, the memo plug-in, the real address of a
// stored attachment, file icons, the main window's note list and its stay-on-top state, and
// the contacts dialogs. The main window implements it; tests give a recording fake.

#include "core/BuddyInfoRecord.h"

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <functional>

class ContactsServices;
class QWidget;

class RecvMsgServices
{
public:
    virtual ~RecvMsgServices() = default;

    // Openers for one person by id and name (a person outside the buddy list); each answers the
    // window it opened, or null. SendMsgToUserId always opens a new composer.
    virtual QWidget *SendMsgToUserId(const QByteArray &id, const QByteArray &name) = 0;
    virtual QWidget *OpenDialogToUserId(const QByteArray &id, const QByteArray &name) = 0;
    virtual QWidget *SendFileToUserId(const QByteArray &id, const QByteArray &name) = 0;
    virtual QWidget *SendSMSToUserId(const QByteArray &id, const QByteArray &name) = 0;
    virtual QWidget *SendEmailToUserId(const QByteArray &id, const QByteArray &name) = 0;
    virtual QWidget *RemoteControlUserId(const QByteArray &id, const QByteArray &name) = 0;
    // A new composer for these recipients and copies, or null when refused.
    virtual QWidget *OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &copies) = 0;
    // Hands rich text to the memo plug-in under the window's key.
    virtual void StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents) = 0;
    // The download address of a stored attachment: the service's attachment address with the
    // attachment's server path behind it, on the file server of the uploader's organisation
    // (senderId names it). Handed to done on the main thread; empty when there is none.
    virtual void GetRealServerFileUrl(const QString &serverPath, const QString &senderId,
                                      std::function<void(QString)> done) = 0;
    virtual QIcon FileIcon(const QString &fileName) = 0;
    // The main window's note list.
    virtual void MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                                      const QByteArray &sessionCode) = 0;
    virtual void MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                          const QByteArray &sessionCode, bool value) = 0;
    virtual void MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                            const QByteArray &sessionCode, bool value) = 0;
    // The main window's stay-on-top state, taken away while a folder dialog is open.
    virtual bool MainStaysOnTop() = 0;
    virtual void SetMainStaysOnTop(bool value) = 0;
    // The contacts dialogs (null before they exist).
    virtual ContactsServices *Contacts() = 0;
};
