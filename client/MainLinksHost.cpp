/*
 * Passes the requests of the links tab on to the main window, its contacts services, the user's
 * store and the platform. It keeps nothing but the reference to the window, so each answer is
 * worked out at the time of the call.
 */
#include "client/MainLinksHost.h"

#include "client/FileIcons.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "contacts/ContactsServices.h"
#include "core/UserInfo.h"
#include "platform/Shell.h"
#include "protocol/LinkInfo.h"

TLinkInfo *TMainLinksHost::Links()
{
    // Null while there is no user, so a caller has to check before using the list.
    return UserInfo ? UserInfo->Store<TLinkInfo>() : nullptr;
}

bool TMainLinksHost::LinksPageShown()
{
    // Goes by the page number alone; whether the window itself is visible is not asked.
    return FWindow.CenterPageIndex() == TMainCenterPages::TS_Link;
}

void TMainLinksHost::SendLGL(int start, quint8 linkType)
{
    FWindow.SendLGL(start, linkType);
}

void TMainLinksHost::SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path, const QByteArray &groupId,
                             const QByteArray &kind)
{
    FWindow.SendLUA(linkType, name, path, groupId, kind);
}

void TMainLinksHost::SendLUD(quint8 linkType, const QByteArray &entryId, const QByteArray &groupId,
                             const QByteArray &kind)
{
    FWindow.SendLUD(linkType, entryId, groupId, kind);
}

bool TMainLinksHost::AskQuestion(const QString &text)
{
    return FWindow.AskYesNo(TFrm_Main_Orlin::MainCaption, text);
}

void TMainLinksHost::ShowNotice(const QString &text)
{
    FWindow.ShowInformation(TFrm_Main_Orlin::MainCaption, text);
}

void TMainLinksHost::OpenWebPage(const QString &url)
{
    // Without the login relay.
    FWindow.OpenWebPage(url, false);
}

bool TMainLinksHost::StartProgram(const QString &program, const QStringList &arguments)
{
    return FWindow.StartProgram(program, arguments);
}

bool TMainLinksHost::OpenFile(const QString &path)
{
    // Executable kinds never reach here: those start as programs.
    return platform::openLocalFile(path, nullptr);
}

QIcon TMainLinksHost::FileTypeIcon(const QString &path)
{
    // Without an icon source the caller gets an empty QIcon. Otherwise the index found for the
    // path is handed back to the same object, as it is that object's own number.
    if (!FWindow.FFileIcons)
        return QIcon();
    return FWindow.FFileIcons->Icon(FWindow.FFileIcons->GetFileIconIndex(false, path));
}

void TMainLinksHost::ShowAddLinkGroup(quint8 linkType)
{
    FWindow.Contacts().ShowAddLinkGroup(linkType);
}

void TMainLinksHost::ShowAddLinkUrl(const QByteArray &kind, const QByteArray &groupId, quint8 linkType)
{
    FWindow.Contacts().ShowAddLinkUrl(kind, groupId, linkType);
}

// Five of the six arguments are byte arrays, so the compiler would not notice two of them swapped.
// Mind that kind comes first and path stands before name here, while SendLUA takes name before
// path and kind last.
void TMainLinksHost::ShowReplaceLinkUrl(const QByteArray &kind, const QByteArray &path, const QByteArray &name,
                                        const QByteArray &entryId, const QByteArray &groupId, quint8 linkType)
{
    FWindow.Contacts().ShowReplaceLinkUrl(kind, path, name, entryId, groupId, linkType);
}
