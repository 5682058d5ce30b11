// The answers of the service packets and the small session commands: link changes on the link
// store and the links tab, groupware alerts, read receipts, message settings, pictures and
// server notices.
#include "client/LinksTab.h"
#include "client/MainCenterPages.h"
#include "client/MainLinksHost.h"
#include "client/MainWindow.h"
#include "client/ServicePackets.h"
#include "client/UserPanels.h"
#include "client/UserPictures.h"
#include "contacts/ContactsServices.h"
#include "conversations/ConversationServices.h"
#include "conversations/uRecvMsgFrm.h"
#include "core/AppInfo.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uNotifyPopup.h"
#include "core/uNotifyPopupData.h"
#include "history/HistoryServices.h"
#include "platform/Registry.h"
#include "protocol/LinkInfo.h"
#include "protocol/SessionTextReaders.h"

#include <QLayout>

namespace {

// Used both to count the open receipts and to show a new one. The two must agree, or the limit
// below would count the wrong pop-ups.
constexpr int ConfirmPopupKind = 11;
// With 5 receipts open a sixth is not shown, though it is still recorded and answered.
constexpr int MaxConfirmPopups = 5;

// Null while nobody is signed in. A non-null result also proves that UserInfo is set, which
// ReceiveLGA and ReceiveLUA rely on when they read the user id.
TLinkInfo *Links()
{
    return UserInfo ? UserInfo->Store<TLinkInfo>() : nullptr;
}

// Takes the clock of this computer, unlike the read time of a receipt, which comes from
// GetServerTime.
QString Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// --- Links ---

namespace {
// Where favorites are imported from and exported to: the value "FavoritesFolder" of the
// messenger's key when set, else "Favorites" in the data folder.
QString FavoritesFolderSetting()
{
    platform::Registry reg;
    if (reg.openKeyReadOnly(TRegInfo::MessengerKey) && reg.valueExists(QStringLiteral("FavoritesFolder"))) {
        // A value made up of blanks becomes empty here and counts as not set.
        const QString folder = reg.readString(QStringLiteral("FavoritesFolder")).trimmed();
        if (!folder.isEmpty())
            return folder;
    }
    // No separator is added, so DataDir has to end with one.
    return AppInfo.DataDir + QStringLiteral("Favorites");
}
} // namespace

void TFrm_Main_Orlin::BuildLinksTab()
{
    // The host comes first because the tab is built on a reference to it; it has to live as long
    // as the tab.
    FLinksHost = std::make_unique<TMainLinksHost>(*this);
    QWidget *page = FCenterPages->Page(TMainCenterPages::TS_Link);
    FLinksTab = new TLinksTab(*FLinksHost, page);
    page->layout()->addWidget(FLinksTab);
    // The setting is read when the tab is built; a later change in the registry does not reach the
    // tab through this line.
    FLinksTab->FavoritesFolder = FavoritesFolderSetting();
}

void TFrm_Main_Orlin::ShowLinkList()
{
    if (FLinksTab)
        FLinksTab->ShowLinkList();
}

// Without a tab the answer is "U", so callers get a usable group even before the links page is
// built.
QByteArray TFrm_Main_Orlin::CurrentLinkGroup()
{
    // The folder ids of this build are the kind letters.
    return FLinksTab ? FLinksTab->LinkKind() : QByteArray("U");
}

namespace {
// The links refresh of an answer: the shown rows follow the store while the links page is up.
void RefreshLinks(TFrm_Main_Orlin &window)
{
    // While another page is up nothing is redrawn; the store has the change already.
    if (window.LinksTab() && window.CenterPageIndex() == TMainCenterPages::TS_Link)
        window.LinksTab()->RefreshRows();
}
} // namespace

void TFrm_Main_Orlin::ReceiveLGA(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                                 const QByteArray &kind)
{
    TLinkInfo *links = Links();
    if (!links)
        return;
    // The record is filled completely before it is offered to the store. It is passed as an owning
    // pointer that the store can take over.
    auto group = std::make_unique<TLinkGroupData>();
    group->UserID = UserInfo->UserID.toUtf8();
    group->LinkType = linkType;
    group->GroupID = groupId;
    group->GroupName = groupName;
    group->GroupExtra = kind;
    links->AddLinkGroup(group, false); // a refused folder is freed with the pointer
}

void TFrm_Main_Orlin::ReceiveLGR(quint8 linkType, const QByteArray &groupId, const QByteArray &groupName,
                                 const QByteArray &kind)
{
    TLinkInfo *links = Links();
    TLinkGroupData *group = links ? links->GetLinkGroup(groupId, linkType) : nullptr;
    // The folder is changed in place, so its links, which refer to it by id, are not touched.
    if (group) {
        group->GroupName = groupName;
        group->GroupExtra = kind;
    }
    RefreshLinks(*this);
}

void TFrm_Main_Orlin::ReceiveLGD(quint8 linkType, const QByteArray &groupId, const QByteArray &)
{
    TLinkInfo *links = Links();
    // An unknown folder ends the call before anything is deleted or redrawn.
    if (!links || !links->GetLinkGroup(groupId, linkType))
        return;
    // The links go before their folder, so that none is left under a group id that no longer
    // exists.
    links->DeleteLinkUrlsOfGroup(groupId, linkType);
    links->DeleteLinkGroup(groupId, linkType);
    RefreshLinks(*this);
}

void TFrm_Main_Orlin::ReceiveLUA(quint8 linkType, const QByteArray &urlId, const QByteArray &name,
                                 const QByteArray &path, const QByteArray &groupId, const QByteArray &kind)
{
    TLinkInfo *links = Links();
    if (!links)
        return;
    auto url = std::make_unique<TLinkUrlData>();
    url->UserID = UserInfo->UserID.toUtf8();
    url->LinkType = linkType;
    url->GroupID = groupId;
    url->UrlID = urlId;
    url->Name = name;
    url->Path = path;
    url->UrlExtra = kind;
    // Copied before the add, because the store may take the record out of the pointer and the tab
    // still needs its values.
    const TLinkUrlData added = *url;
    // A negative result means the store refused the link, and the tab must not show it. Zero
    // counts as success.
    if (links->AddLinkUrl(url) < 0)
        return;
    if (FLinksTab)
        FLinksTab->AddLinkItem(added, true);
}

void TFrm_Main_Orlin::ReceiveLUR(quint8 linkType, const QByteArray &urlId, const QByteArray &name,
                                 const QByteArray &path, const QByteArray &groupId, const QByteArray &newGroupId,
                                 const QByteArray &)
{
    TLinkInfo *links = Links();
    // The search uses the old group id, since the stored link still sits in that folder.
    TLinkUrlData *url = links ? links->GetLinkUrl(urlId, groupId, linkType) : nullptr;
    if (!url)
        return;
    url->Name = name;
    url->Path = path;
    // Equal ids mean a plain rename, which the two assignments above have already done. Otherwise
    // the link changes folder: for link 7 going from A to B, the row of A/7 leaves the tab, a copy
    // gets group B, A/7 is deleted and B/7 is added.
    if (url->GroupID != newGroupId) {
        if (FLinksTab)
            FLinksTab->RemoveLinkItem(*url, false);
        // A separate record is needed because url points into the store and must not be used after
        // DeleteLinkUrl.
        auto moved = std::make_unique<TLinkUrlData>(*url);
        moved->GroupID = newGroupId;
        // Kept for the tab, as the store may empty moved when it accepts the link.
        const TLinkUrlData copy = *moved;
        links->DeleteLinkUrl(groupId, urlId, linkType);
        if (links->AddLinkUrl(moved) >= 0 && FLinksTab)
            FLinksTab->AddLinkItem(copy, false);
    }
    RefreshLinks(*this);
}

void TFrm_Main_Orlin::ReceiveLUD(quint8 linkType, const QByteArray &urlId, const QByteArray &groupId,
                                 const QByteArray &)
{
    TLinkInfo *links = Links();
    TLinkUrlData *url = links ? links->GetLinkUrl(urlId, groupId, linkType) : nullptr;
    if (!url)
        return;
    // The tab goes first: it is given the stored record itself, which the deletion below ends.
    if (FLinksTab)
        FLinksTab->RemoveLinkItem(*url, false);
    links->DeleteLinkUrl(groupId, urlId, linkType);
    RefreshLinks(*this);
}

// --- Groupware alerts ---

namespace {
// Common path of the groupware alerts: the fields become one item with a pop-up and a notice, the
// pop-up is made, then the notice is recorded. The order of the fields is part of the contract,
// since they carry no names and are told apart by position and list kind.
void ShowGroupware(TFrm_Main_Orlin &window, TGroupwareList list, const QByteArrayList &fields)
{
    if (!UserInfo)
        return;
    const std::optional<TGroupwareItem> item =
        MakeGroupwareItem(list, fields, *UserInfo, TCommonClass::MakeUniqueCode(), Now());
    if (!item)
        return; // switched off: neither pop-up nor record
    // Missing sound settings count as sound off.
    const bool sound = UserInfo->SoundInfo() && UserInfo->SoundInfo()->UseSound;
    // Made while locked too, but only shown when the messenger is not.
    window.Conversations().ShowNotifyPopupGroupware(item->Popup, sound, item->AutoClose, !UserInfo->Locked);
    // Recorded while locked as well, so an alert that was not shown can still be found in the
    // history.
    if (window.DmHistory())
        window.DmHistory()->SaveInNotify(item->Notice);
}
} // namespace

// LBM, LBB and LBS share one layout of six fields and differ in the list kind.
void TFrm_Main_Orlin::ReceiveLBM(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                                 const QByteArray &text, const QByteArray &item9, const QByteArray &link)
{
    ShowGroupware(*this, TGroupwareList::LBM, {item5, item6, item7, text, item9, link});
}

void TFrm_Main_Orlin::ReceiveLBB(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                                 const QByteArray &text, const QByteArray &item9, const QByteArray &link)
{
    ShowGroupware(*this, TGroupwareList::LBB, {item5, item6, item7, text, item9, link});
}

void TFrm_Main_Orlin::ReceiveLBS(const QByteArray &item5, const QByteArray &item6, const QByteArray &item7,
                                 const QByteArray &text, const QByteArray &item9, const QByteArray &link)
{
    ShowGroupware(*this, TGroupwareList::LBS, {item5, item6, item7, text, item9, link});
}

// Also six fields, but with a different meaning by position than the three before it, so the list
// kind must go with them.
void TFrm_Main_Orlin::ReceiveLON(const QByteArray &key, const QByteArray &systemCode, const QByteArray &sourceName,
                                 const QByteArray &title, const QByteArray &dateStamp, const QByteArray &link)
{
    ShowGroupware(*this, TGroupwareList::LON, {key, systemCode, sourceName, title, dateStamp, link});
}

// Nine fields instead of six; the title is the fifth here, while in LON it is the fourth.
void TFrm_Main_Orlin::ReceiveLAM(const QByteArray &sourceCode, const QByteArray &key, const QByteArray &subKind,
                                 const QByteArray &category, const QByteArray &title, const QByteArray &senderId,
                                 const QByteArray &senderName, const QByteArray &dateStamp, const QByteArray &link)
{
    ShowGroupware(*this, TGroupwareList::LAM,
                  {sourceCode, key, subKind, category, title, senderId, senderName, dateStamp, link});
}

// --- Read receipts ---

void TFrm_Main_Orlin::ReceiveMCL(int, int, const QByteArray &readerId, const QByteArray &senderId,
                                 const QByteArray &sessionCode, const QByteArray &noteDate,
                                 const QByteArray &confirmDate, const QByteArray &, int)
{
    // The history is keyed by sender, session and reader, so the confirmation lands on one reader
    // of one note.
    if (DmHistory())
        DmHistory()->SaveInSendMSGConfirm(QString::fromUtf8(senderId), QString::fromUtf8(sessionCode),
                                          QString::fromUtf8(readerId), QString::fromUtf8(confirmDate));
    // Sent even when there is no history to write to; the answer does not depend on the record.
    SendMCF("1", readerId, senderId, sessionCode, noteDate, "Y");
}

void TFrm_Main_Orlin::ReceiveMCF(const QByteArray &mode, const QByteArray &readerId, const QByteArray &senderId,
                                 const QByteArray &sessionCode, const QByteArray &noteDate,
                                 const QByteArray &confirmDate, const QByteArray &notePacket)
{
    // The reply below goes out with mode "1", so a packet of that form stops here instead of being
    // answered again.
    if (!mode.isEmpty())
        return; // only a reader's confirmation; acknowledgements do nothing here
    if (DmHistory())
        DmHistory()->SaveInSendMSGConfirm(QString::fromUtf8(senderId), QString::fromUtf8(sessionCode),
                                          QString::fromUtf8(readerId), QString::fromUtf8(confirmDate));
    // "Y" when the note itself came along, empty when it did not. The same flag decides below
    // whether a pop-up is possible, as its text is made from the note.
    const QByteArray flag = notePacket.isEmpty() ? QByteArray() : QByteArray("Y");
    // Comes before the limit check, so a receipt that is not shown is still answered.
    SendMCF("1", readerId, senderId, sessionCode, noteDate, flag);
    if (flag.isEmpty() || TFrm_NotifyPopup::CountByKind(ConfirmPopupKind) >= MaxConfirmPopups)
        return;
    // A reader the note does not list: the name the user's lists know, else the id.
    QString unlisted = QString::fromUtf8(readerId);
    // The buddy list is searched by CP949 text, so the id is converted for the search and the name
    // converted back. No match, or nobody signed in, leaves the id in place.
    if (UserInfo)
        if (const TBuddyInfo *buddy =
                UserInfo->BuddyList().FindBuddy(Cp949::fromUnicode(unlisted), "-1", KindSet({1, 2, 3})))
            unlisted = Cp949::toUnicode(buddy->Name());
    auto receipt = std::make_shared<TNotifyPopupConfirmMsgData>();
    receipt->ReaderId = QString::fromUtf8(senderId);
    receipt->ReadTime = GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ShowNotifyPopup(true, true, ConfirmPopupKind,
                    TFrm_RecvMsg::MakeConfirmText(readerId, QString::fromUtf8(confirmDate), notePacket, unlisted),
                    receipt, false);
}

// --- Settings, pictures, notices ---

void TFrm_Main_Orlin::ReceiveUCR(const QByteArray &code, const QByteArray &settings)
{
    // A code other than "10" leaves the settings as they are.
    if (code != "10" || !UserInfo)
        return;
    const TMessageSettings read = ReadMessageSettings(settings);
    UserInfo->ProfilePublic = read.PrivateInfoOpen;
    UserInfo->NoteHead = read.MessageHead;
    UserInfo->NoteTail = read.MessageTail;
    // Called after the new values are stored, so that whatever it reads from UserInfo is current.
    Contacts().UpdatePublicCheck();
}

void TFrm_Main_Orlin::ReceivePIC(const QByteArray &, const QByteArray &userId, const QByteArray &kind,
                                 const QByteArray &pictureName, const QByteArray &)
{
    if (!UserInfo)
        return;
    // The list is addressed by the CP949 form of the id, while the comparison with the own id
    // below uses the Unicode form.
    const QByteArray recordId = Cp949::fromUnicode(QString::fromUtf8(userId));
    if (kind == "1") {
        // Kind "1" concerns the signed-in person; the same kind with another id changes nothing.
        if (QString::fromUtf8(userId) != UserInfo->UserID)
            return;
        UserInfo->Picture = QString::fromUtf8(pictureName);
        UserInfo->BuddyList().SetBuddyPictureName(recordId, pictureName);
        // An empty name means there is no picture: nothing is requested and the panel shows its
        // blank state instead.
        if (!pictureName.isEmpty())
            RequestMyPicture();
        else if (FUserPanels)
            FUserPanels->Pictures()->ShowNoPictureMe();
    } else if (kind == "2") {
        // Besides the list, the conversation windows are told, so that they can follow the change.
        UserInfo->BuddyList().SetBuddyPictureName(recordId, pictureName);
        Conversations().ReceivePICAll(recordId, pictureName);
    } else if (kind == "8") {
        // Kind "8" updates the stored name and tells no window.
        UserInfo->BuddyList().SetBuddyPictureName(recordId, pictureName);
    }
}

void TFrm_Main_Orlin::ReceiveNTF(const QByteArray &, const QByteArray &text)
{
    // The title is fixed Korean text held as UTF-8 bytes, hence the conversion; the first argument
    // of the answer is not used.
    PostShowMessage(QString::fromUtf8("Tavin군 메신저에서 알려드립니다."), QString::fromUtf8(text));
}
