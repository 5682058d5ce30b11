/*
 * Passes the requests of the received-note window on to the main window, which does the work. The
 * calls that open a window for one person hand over null as the first argument and return the
 * widget the main window gives back. The plug-in, file address and icon calls depend on data that
 * can be absent, so they test for it first and fall back to doing nothing, an empty string or a
 * null icon. The stays-on-top pair works directly on the window's own Qt flags.
 */
#include "client/MainWindowRecvMsgHost.h"

#include "client/BuddyCommands.h"
#include "client/FileIcons.h"
#include "client/MainWindow.h"
#include "core/UserInfo.h"

QWidget *TMainRecvMsgHost::SendMsgToUserId(const QByteArray &id, const QByteArray &name)
{
    return FWindow.SendMsgToUserId(nullptr, id, name, true);
}

QWidget *TMainRecvMsgHost::OpenDialogToUserId(const QByteArray &id, const QByteArray &name)
{
    return FWindow.OpenDialogToUserId(nullptr, id, name);
}

QWidget *TMainRecvMsgHost::SendFileToUserId(const QByteArray &id, const QByteArray &name)
{
    return FWindow.SendFileToUserId(nullptr, id, name);
}

QWidget *TMainRecvMsgHost::SendSMSToUserId(const QByteArray &id, const QByteArray &name)
{
    return FWindow.SendSMSToUserId(nullptr, id, name);
}

QWidget *TMainRecvMsgHost::SendEmailToUserId(const QByteArray &id, const QByteArray &name)
{
    return FWindow.SendEmailToUserId(nullptr, id, name);
}

QWidget *TMainRecvMsgHost::RemoteControlUserId(const QByteArray &id, const QByteArray &name)
{
    return FWindow.RemoteControlUserId(nullptr, id, name);
}

QWidget *TMainRecvMsgHost::OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &copies)
{
    return FWindow.OpenReplyAllWindow(recipients, copies, true);
}

void TMainRecvMsgHost::StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents)
{
    // The commands go away at logout, so the pointer is fetched for each request; without them the
    // request is dropped and the caller is not told.
    if (TBuddyCommands *commands = FWindow.BuddyCommands())
        commands->StartMemoPlugIn(key, command, contents);
}

void TMainRecvMsgHost::GetRealServerFileUrl(const QString &serverPath, const QString &senderId,
                                            std::function<void(QString)> done)
{
    // With nobody signed in, no attachment base or no server path, done gets an empty string
    // before this method returns, so the caller must be ready for its callback during the call.
    const QString base = UserInfo ? UserInfo->FilePathInfo.Attach : QString();
    if (base.isEmpty() || serverPath.isEmpty()) {
        done(QString());
        return;
    }
    // The two parts are joined without a separator: "x/" and "a.txt" give "x/a.txt". The callback
    // is moved away here and must not be used afterwards.
    FWindow.GetRealServerFileUrl(base + serverPath, senderId, std::move(done));
}

QIcon TMainRecvMsgHost::FileIcon(const QString &fileName)
{
    if (!FWindow.FFileIcons)
        return QIcon();
    return FWindow.FFileIcons->Icon(FWindow.GetFileIconIndex(false, fileName));
}

void TMainRecvMsgHost::MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                                            const QByteArray &sessionCode)
{
    FWindow.MsgBox_DeleteRecvMsg(senderId, uniqueCode, sessionCode);
}

void TMainRecvMsgHost::MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                                const QByteArray &sessionCode, bool value)
{
    FWindow.MsgBox_SetRecvMsgProtect(senderId, uniqueCode, sessionCode, value);
}

void TMainRecvMsgHost::MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                                  const QByteArray &sessionCode, bool value)
{
    FWindow.MsgBox_SetRecvMsgImportant(senderId, uniqueCode, sessionCode, value);
}

bool TMainRecvMsgHost::MainStaysOnTop()
{
    return FWindow.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TMainRecvMsgHost::SetMainStaysOnTop(bool value)
{
    // Read before the flag changes, because afterwards the window reports itself hidden. A window
    // that was hidden already stays hidden.
    const bool shown = FWindow.isVisible();
    FWindow.setWindowFlag(Qt::WindowStaysOnTopHint, value);
    // Changing a flag hides a window.
    if (shown)
        FWindow.show();
}

ContactsServices *TMainRecvMsgHost::Contacts()
{
    return &FWindow.Contacts();
}
