// The main window's centre pages and message-box tab: the tab switch, the cancellations the
// servers report, the list updates other windows make, the real file address of another
// organisation's file and the text-pane menus.
#include "client/BuddyTreeView.h"
#include "client/EditPaneMenus.h"
#include "client/LinksTab.h"
#include "client/MainCenterPages.h"
#include "client/MainMessageBoxHost.h"
#include "client/MainWindow.h"
#include "client/MainSchoolGroup.h"
#include "client/MessageBoxHost.h"
#include "client/MessageBoxLists.h"
#include "client/MessageBoxTab.h"
#include "client/RealServerFileUrl.h"
#include "client/SessionCommandLine.h"
#include "conversations/ConversationServices.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/IniMessengerInfo.h"
#include "core/LogThread.h"
#include "core/MButtonImage.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "protocol/RmcPacket.h"
#include "protocol/SessionTextReaders.h"
#include "protocol/uMsgPacket.h"

#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

// --- Centre pages and tab buttons ---

void TFrm_Main_Orlin::BuildCenterPages()
{
    // The host has to exist before the tab below, as the tab's constructor is handed a reference
    // to it. The host in turn gets this window, so tab calls run tab, host, window.
    FMsgBoxHost = std::make_unique<TMainMessageBoxHost>(*this);
    FCenterPages = new TMainCenterPages(FPnl_Main_Center);
    // The cast is unchecked: the centre panel must already carry a QVBoxLayout when this runs. The
    // stretch of 1 gives the pages the height that unstretched neighbours leave over.
    static_cast<QVBoxLayout *>(FPnl_Main_Center->layout())->addWidget(FCenterPages, 1);
    FMsgBoxTab = new TMessageBoxTab(*FMsgBoxHost, FCenterPages->Page(TMainCenterPages::TS_MsgBox));
    // Being a child of the page does not place the tab; the page's own layout does, so the page
    // must come with one already set.
    FCenterPages->Page(TMainCenterPages::TS_MsgBox)->layout()->addWidget(FMsgBoxTab);
    BuildLinksTab();
    BuildPlugInLists();
    // Set once the message-box tab exists, because the handler uses FMsgBoxTab without a check on
    // every click.
    FCenterPages->OnTabClick = [this](TMButtonImage *button) {
        OnMsgBox_TabMenuClick(button);
    };
    FEditPaneMenus = new TEditPaneMenus(this);
    FEditPaneMenus->ShowNotice = [this](const QString &text) {
        ShowInformation(MainCaption, text);
    };
    // UserInfo is read at each call and not captured, so the menus follow a change of user; with
    // nobody there the name is empty.
    FEditPaneMenus->UserName = [] {
        return UserInfo ? UserInfo->UserName : QString();
    };
}

// Answers 0 while the pages are not built yet, so callers such as MsgBoxPageShown may ask at any
// time.
int TFrm_Main_Orlin::CenterPageIndex() const
{
    return FCenterPages ? FCenterPages->ActivePageIndex() : 0;
}

// Works in three steps: everything is put back to its unselected state, the page is chosen by the
// button's Tag, and the clicked button is drawn as pressed. The resets come first so that each
// case only has to set up its own tab.
void TFrm_Main_Orlin::OnMsgBox_TabMenuClick(TMButtonImage *sender)
{
    try {
        ResetTabImages();
        FMsgBoxTab->ResetMsgBox();
        // Hidden for whichever tab was clicked; only the SchoolGroupTab case shows it again. The
        // group may be absent, hence the check here and there.
        if (FSchoolGroup)
            FSchoolGroup->SetTabShown(false);
        switch (sender->Tag()) {
        case TMainCenterPages::TeamTab:
            FCenterPages->SetActivePageIndex(TMainCenterPages::TS_Team);
            break;
        case TMainCenterPages::UserTab:
            FCenterPages->SetActivePageIndex(TMainCenterPages::TS_Buddy);
            FMsgBoxTab->SetPageAndKind(0, 0);
            // Focus moves to the buddy tree only when the search field held it; focus anywhere
            // else stays where it is.
            if (FEdt_SearchKeyword && FEdt_SearchKeyword->hasFocus() && FTV_Buddy)
                FTV_Buddy->setFocus();
            break;
        case TMainCenterPages::MSGTab:
            FCenterPages->SetActivePageIndex(TMainCenterPages::TS_MsgBox);
            // Page and kind go back to 0 before the search is started, so the search begins from
            // the first list and not from the one last looked at.
            FMsgBoxTab->SetPageAndKind(0, 0);
            FMsgBoxTab->MImg_MsgBox_SearchClick();
            break;
        case TMainCenterPages::LinkTab:
            FCenterPages->SetActivePageIndex(TMainCenterPages::TS_Link);
            // A refresh already under way is left to finish, so repeated clicks on this tab do not
            // start a second one beside it.
            if (!FLinksTab->RefreshRunning())
                FLinksTab->MImg_Refresh_LinkClick();
            break;
        case TMainCenterPages::SchoolGroupTab:
            FCenterPages->SetActivePageIndex(TMainCenterPages::TS_SchoolGroup);
            FMsgBoxTab->SetPageAndKind(0, 0);
            if (FSchoolGroup)
                FSchoolGroup->SetTabShown(true);
            break;
        default:
            // An unknown Tag keeps the current page and skips PressTab, though the resets above
            // have already run. A new tab therefore needs its own case here.
            return;
        }
        // Must follow ResetTabImages: in the opposite order the reset would wipe the pressed look
        // just given to the button.
        FCenterPages->PressTab(sender);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.OnMsgBox_TabMenuClick - ") + QString::fromLocal8Bit(e.what()));
    }
}

void TFrm_Main_Orlin::LayoutTabButtons()
{
    FCenterPages->LayoutTabButtons();
}

void TFrm_Main_Orlin::ResetTabImages()
{
    FCenterPages->ResetTabImages();
}

void TFrm_Main_Orlin::ShowSchoolGroupTab()
{
    FCenterPages->ShowSchoolGroupTab();
}

// --- Session commands and cancellations ---

void TFrm_Main_Orlin::SendMCC(const QByteArray &keys)
{
    // Keys are session codes and ids: escaped as they are, no conversion first.
    SendSessionLine(SessionCommandLine("MCC", {keys}));
}

// Takes a single key, where SendMCC takes a whole list of them in one argument.
void TFrm_Main_Orlin::SendMCN(const QByteArray &key)
{
    SendSessionLine(SessionCommandLine("MCN", {key}));
}

// Only code "10" has an effect; with another code the lists stay as they are. The keys arrive as
// one text, are split, and each is marked in the received list, so three keys give three calls.
void TFrm_Main_Orlin::ReceiveMAL(const QByteArray &code, const QByteArray &keys)
{
    if (code != "10")
        return;
    for (const QByteArray &key : SplitNoteKeys(keys))
        MarkRecvMsgCancelled(key);
}

// The counterpart of ReceiveMAL for the other direction: same code check and same splitting, but
// the sent list is marked.
void TFrm_Main_Orlin::ReceiveMCC(const QByteArray &code, const QByteArray &keys)
{
    if (code != "10")
        return;
    for (const QByteArray &key : SplitNoteKeys(keys))
        MarkSendMsgCancelled(key);
}

// This report carries no result code and just one key, so it is neither checked nor split. The
// trim removes white space around the key, which would otherwise keep it from matching a stored
// one.
void TFrm_Main_Orlin::ReceiveMCN(const QByteArray &key)
{
    MarkRecvMsgCancelled(key.trimmed());
}

void TFrm_Main_Orlin::ReceiveCancelMsg(const TRMCPacketRecv &packet)
{
    if (!FDmHistory)
        return;
    // The history is updated before the list is refreshed; the other way round the list would be
    // read without the cancellation.
    FDmHistory->UpdateInSendMSG(packet);
    FMsgBoxHost->MessageBoxRefreshList();
}

// Like the forwarding methods below, this uses FMsgBoxTab unchecked, so BuildCenterPages must have
// run before the first report or list update arrives.
void TFrm_Main_Orlin::MarkSendMsgCancelled(const QByteArray &sessionCode)
{
    FMsgBoxTab->MarkSendMsgCancelled(sessionCode);
}

void TFrm_Main_Orlin::MarkRecvMsgCancelled(const QByteArray &sessionCode)
{
    FMsgBoxTab->MarkRecvMsgCancelled(sessionCode);
}

// --- List updates of other windows ---

void TFrm_Main_Orlin::MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                                           const QByteArray &sessionCode)
{
    // The order here is sender, unique code, session code, while the host's methods further down
    // take the session code before the unique code. All are QByteArray, so the compiler does not
    // notice a swap.
    FMsgBoxTab->MsgBox_DeleteRecvMsg(senderId, uniqueCode, sessionCode);
}
void TFrm_Main_Orlin::MsgBox_DeleteSendMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                                           const QByteArray &sessionCode)
{
    FMsgBoxTab->MsgBox_DeleteSendMsg(senderId, uniqueCode, sessionCode);
}
void TFrm_Main_Orlin::MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                               const QByteArray &sessionCode, bool value)
{
    FMsgBoxTab->MsgBox_SetRecvMsgProtect(senderId, uniqueCode, sessionCode, value);
}
void TFrm_Main_Orlin::MsgBox_SetSendMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                               const QByteArray &sessionCode, bool value)
{
    FMsgBoxTab->MsgBox_SetSendMsgProtect(senderId, uniqueCode, sessionCode, value);
}
void TFrm_Main_Orlin::MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                                 const QByteArray &sessionCode, bool value)
{
    FMsgBoxTab->MsgBox_SetRecvMsgImportant(senderId, uniqueCode, sessionCode, value);
}
void TFrm_Main_Orlin::MsgBox_SetSendMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                                 const QByteArray &sessionCode, bool value)
{
    FMsgBoxTab->MsgBox_SetSendMsgImportant(senderId, uniqueCode, sessionCode, value);
}
void TFrm_Main_Orlin::MsgBox_SetDialogProtect(const QByteArray &sessionCode, bool value)
{
    // A dialog is found by its session code alone; unlike the notes above it needs no sender and
    // no unique code.
    FMsgBoxTab->MsgBox_SetDialogProtect(sessionCode, value);
}
void TFrm_Main_Orlin::MsgBox_SetRecvMsgRead(const QByteArray &senderId, const QByteArray &uniqueCode,
                                            const QByteArray &sessionCode)
{
    FMsgBoxTab->MsgBox_SetRecvMsgRead(senderId, uniqueCode, sessionCode);
}
void TFrm_Main_Orlin::MsgBox_SetNotifyRead(const QString &code, const QString &notifyType)
{
    // A notice is identified by its code together with its type, so both have to be passed on.
    FMsgBoxTab->MsgBox_SetNotifyRead(code, notifyType);
}
void TFrm_Main_Orlin::RefreshNotifyList()
{
    FMsgBoxTab->RefreshNotifyList();
}

// --- Services for other windows ---

void TFrm_Main_Orlin::GetRealServerFileUrl(const QString &url, const QString &userId, std::function<void(QString)> done)
{
    // Everything the lookup needs is gathered into the request beforehand, so the values are those
    // of the moment of the call. Without a user the own organisation code is empty, and without
    // FIniMessengerInfo the TFSList keeps its default.
    TRealServerFileUrlRequest request;
    request.Url = url;
    request.UserId = userId;
    request.OwnOrgCode = UserInfo ? UserInfo->OrgCode : QString();
    if (FIniMessengerInfo)
        request.TFSList = FIniMessengerInfo->TFSList;
    request.Account = SiteSettings::process().webServerAccount();
    request.Port = FTFSPort;
    // The call does not deliver the address on return; it is handed to done, which is moved away
    // here and must not be used afterwards.
    RealServerFileUrl::ResolveAsync(request, this, std::move(done));
}

// --- The message-box page's view of the window ---

HistoryServices *TMainMessageBoxHost::History()
{
    // Asked from the window on each use and not kept, so the host follows when the history appears
    // or goes. Callers have to expect null.
    return FWindow.DmHistory();
}

// The organisation is taken from the prefix of the id, and its name and order are looked up to
// build the caption. An id without a prefix skips both lookups, and the caption is made with these
// two left empty.
QString TMainMessageBoxHost::DisplayName(const QByteArray &id, const QByteArray &name)
{
    QByteArray orgName, orgOrder;
    const QByteArray org = IDPrefixOf(id);
    if (!org.isEmpty()) {
        FWindow.GetTopClassName(org, orgName);
        FWindow.GetTopClassOrder(org, orgOrder);
    }
    QString caption;
    TBuddyInfoList::GetDisplayNameById(id, name, orgName, orgOrder, caption);
    return caption;
}

bool TMainMessageBoxHost::AskQuestion(const QString &text)
{
    return FWindow.AskYesNo(TFrm_Main_Orlin::MainCaption, text);
}

void TMainMessageBoxHost::ShowNotice(const QString &text)
{
    FWindow.ShowInformation(TFrm_Main_Orlin::MainCaption, text);
}

bool TMainMessageBoxHost::MsgBoxPageShown()
{
    // Compares the active page and not the pressed button, so the answer is right however the page
    // was switched.
    return FWindow.CenterPageIndex() == TMainCenterPages::TS_MsgBox;
}

QString TMainMessageBoxHost::UserID()
{
    return UserInfo ? UserInfo->UserID : QString();
}

QString TMainMessageBoxHost::BizletterBaseUrl()
{
    return UserInfo ? UserInfo->LinkPathInfo.Bizletter : QString();
}

QWidget *TMainMessageBoxHost::SendMsgToUserId(const QByteArray &id, const QByteArray &name)
{
    QWidget *composer = FWindow.SendMsgToUserId(nullptr, id, name, true);
    // The window that came back is remembered as the last active one, replacing the earlier value
    // even if it is null.
    FWindow.FLastActiveWnd = composer;
    return composer;
}

QWidget *TMainMessageBoxHost::SendMsgToUserIds(const QByteArray &ids, const QByteArray &names)
{
    QWidget *composer = FWindow.SendMsgToUserIds(ids, names);
    FWindow.FLastActiveWnd = composer;
    return composer;
}

void TMainMessageBoxHost::OpenRecvFileFromHistory(const QByteArray &peerId, const QByteArray &peerName,
                                                  const QByteArray &sessionCode, const QByteArray &uniqueCode)
{
    FWindow.OpenRecvFileFromHistory(peerId, peerName, sessionCode, uniqueCode);
}

void TMainMessageBoxHost::ResendFileFromHistory(const QByteArray &peerId, const QByteArray &peerName,
                                                const QByteArray &sessionCode, const QByteArray &uniqueCode)
{
    FWindow.ResendFileFromHistory(peerId, peerName, sessionCode, uniqueCode);
}

// The way out of a cancellation of sent notes: from the tab through here to the window's session
// line. The list entries are marked separately, when ReceiveMCC gets code "10".
void TMainMessageBoxHost::SendMCC(const QByteArray &keys)
{
    FWindow.SendMCC(keys);
}

void TMainMessageBoxHost::SendMCN(const QByteArray &sessionCode)
{
    FWindow.SendMCN(sessionCode);
}

void TMainMessageBoxHost::CheckNewMsg()
{
    FWindow.CheckNewMsg(false);
}

bool TMainMessageBoxHost::ShowRecvNoteByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                            const QByteArray &uniqueCode)
{
    // The result is passed through unchanged, so the caller can tell whether a window for this key
    // was shown.
    return FWindow.Conversations().ShowRecvMsgByKey(senderId, sessionCode, uniqueCode);
}

void TMainMessageBoxHost::OpenStoredRecvNote(const TMsgPacketRecv &packet, const TMsgHistory &row)
{
    // The packet supplies the note itself, while date, protection and importance come from the
    // history row. The row keeps its date as UTF-8 text, which is converted first.
    FWindow.Conversations().OpenStoredRecvMsg(packet, TCommonClass::TextToDateTime(QString::fromUtf8(row.Date)),
                                              row.Protect, row.Important);
}

// Each list is filled completely and then displayed once, not after every person. The display also
// runs for an empty list. The composer must not be null.
void AddCopyRecipients(ConversationServices &conversations, QWidget *composer, const TArrBuddyInfo &refs,
                       const TArrBuddyInfo &hrefs)
{
    for (const TBuddyInfo &buddy : refs)
        conversations.AddRefBuddy(composer, buddy, false);
    conversations.DisplayRefBuddies(composer);
    for (const TBuddyInfo &buddy : hrefs)
        conversations.AddHRefBuddy(composer, buddy, false);
    conversations.DisplayHRefBuddies(composer);
}

void TMainMessageBoxHost::OpenResendComposer(const TArrBuddyInfo &recipients, const TArrBuddyInfo &refRecipients,
                                             const TArrBuddyInfo &hrefRecipients, const TMsgPacketRecv &packet)
{
    QWidget *composer = FWindow.OpenSendMsgWindow(recipients, true);
    // Without a composer there is nothing to load into, so the re-send ends here and the copy
    // recipients are not touched.
    if (!composer)
        return;
    ConversationServices &conversations = FWindow.Conversations();
    // The re-send mode: title, text, font and attachments as sent, no quoting labels.
    conversations.LoadOriginalMsg(composer, packet.Packet, packet.Header, QString::fromUtf8(packet.BodyText), false,
                                  false, true, {});
    // The main recipients went in when the composer was opened; the two copy lists follow after
    // the original note is loaded.
    AddCopyRecipients(conversations, composer, refRecipients, hrefRecipients);
}

void TMainMessageBoxHost::CloseNoteWindows(const QByteArray &senderId, const QByteArray &sessionCode,
                                           const QByteArray &uniqueCode)
{
    // A composer never holds a stored note until the composer re-sends one.
    FWindow.Conversations().CloseRecvMsgByKey(senderId, sessionCode, uniqueCode);
}

// Closes by session code alone, for callers that do not know the sender and unique code
// CloseNoteWindows asks for.
void TMainMessageBoxHost::CloseRecvNoteBySession(const QByteArray &sessionCode)
{
    FWindow.Conversations().CloseRecvMsgBySession(sessionCode);
}

void TMainMessageBoxHost::MessageBoxMarkSendCancel(const QByteArray &sessionCode)
{
    if (HistoryServices *history = History())
        history->MarkSendMsgCancel(QString::fromLatin1(sessionCode));
}

void TMainMessageBoxHost::MessageBoxMarkRecvCancel(const QByteArray &sessionCode)
{
    if (HistoryServices *history = History())
        history->MarkRecvMsgCancel(QString::fromLatin1(sessionCode));
}

void TMainMessageBoxHost::MessageBoxRefreshList()
{
    if (HistoryServices *history = History())
        history->RefreshList();
}

void TMainMessageBoxHost::ShowDialogViewer(const TDialogHistory &dialog)
{
    // The context is built anew from the window for each viewer, and the window is passed along as
    // well.
    if (HistoryServices *history = History())
        history->ShowDialogViewer(MainMessageBoxContext(FWindow), &FWindow, dialog);
}

bool TMainMessageBoxHost::CloseNoticePopup(const QString &code, const QString &notifyType)
{
    return FWindow.Conversations().CloseNoticePopup(code, notifyType);
}

void TMainMessageBoxHost::MarkNotifyReadInMessageBox(const QString &code, const QString &notifyType)
{
    if (HistoryServices *history = History())
        history->MarkNotifyRead(code, notifyType);
}

void TMainMessageBoxHost::OpenLink(const QString &url)
{
    // Only web pages: a stored link never starts anything else.
    if (!MsgBoxRows::IsWebLink(url)) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.LV_List_NotifyDblClick > refused link "
                                                                "of scheme ") +
                                                     QUrl(url).scheme().left(16).toHtmlEscaped());
        return;
    }
    FWindow.BackgroundBrowser().Navigate(url);
}

void TMainMessageBoxHost::ShowMailPage(const QString &url)
{
    FWindow.BackgroundBrowser().Navigate(url);
}
