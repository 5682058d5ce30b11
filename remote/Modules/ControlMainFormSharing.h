#pragma once
// The main window's share of files, chat and showing this desktop: the chat, desktop host and
// file transfer modules on the window's portal client, the windows they ask for, the function
// buttons that open them, and the list of users this desktop is shown to.
//
// Showing this desktop grants viewing only, and the chat and the desktop host admit only the hosts
// the person chose in the list; the chat also the host whose desktop is open here.

#include "remote/Modules/RmtPChat.h"
#include "remote/Modules/RmtPFileTransfer.h"
#include "remote/Modules/rmtpDesktopHost.h"

#include <QObject>
#include <QRect>
#include <QSet>
#include <functional>
#include <optional>

class TControlMainForm;
class QTreeWidgetItem;

class TControlMainFormSharing : public QObject
{
    Q_OBJECT
public:
    // Joins the window's portal client with its modules in the order chat, desktop control,
    // desktop host, file transfer.
    explicit TControlMainFormSharing(TControlMainForm &form);
    ~TControlMainFormSharing() override;

    TRmtPChat PChat;
    TRmtPDesktopHost PDesktopHost;
    TRmtPFileTransfer PFileTrans;

    // The rectangle the person picks on the screen; none when cancelled.
    std::function<std::optional<QRect>()> SelectRegion;
    // The whole desktop, all screens.
    std::function<QRect()> VirtualDesktop;
    // Whether the person chose user in the list for files, chat or this desktop.
    std::function<bool(const QString &user)> FileAccessAllowed;

    void btnFileTransferClick();
    void btnChatClick();
    // Joins the chat room of host, who is let in from then on.
    void OpenChatWith(const QString &host);
    void btnWhiteboardClick();
    void btnShowMyDesktopClick();
    void btnCloseMyDesktopClick();
    void btnCloseMyDesktopUserClick();
    void eConnectedSelectItem();

    void PFileTransNewUI(TRmtPFileTransfer *module, const QString &user);
    void PFileTransFileError(const QString &fileName, const QString &message);
    void PChatNewUI(TRmtPChat *module, const QString &user);
    void PDesktopHostUserJoined(const QString &user);
    void PDesktopHostUserLeft(const QString &user);

    // The users this desktop is shown to, in list order.
    QStringList ConnectedUsers() const;

    static const QString ShowDesktopQuestion;

private:
    // The selected host's "Client Name", empty (after a beep) when none is selected.
    QString ChosenUser();
    void Admit(const QString &user) { FChosen.insert(user); }
    QList<QTreeWidgetItem *> ConnectedItems() const;
    void StopSharing();

    TControlMainForm &Form;
    // Users the person chose for chat and for this desktop; nobody else is let in.
    QSet<QString> FChosen;
};
