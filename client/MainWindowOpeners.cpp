// The main window's openers of service windows (TServiceOpeners does the work), and the openers
// for windows that know only ids and names (the message box, the received note, other
// programs). A person outside the user's lists gets a temporary record that the openers accept.
#include "client/BuddyCommands.h"
#include "client/EditPaneMenus.h"
#include "client/FileIcons.h"
#include "client/GroupSubMenu.h"
#include "client/MainWindow.h"
#include "client/ServiceOpeners.h"
#include "client/SessionCommandLine.h"
#include "conversations/ConversationServices.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "core/uType.h"

// Most openers here forward to one TServiceOpeners object, which reaches back into the window
// through the callbacks set up in this method. CreateOpeners has to run before any of those
// forwarders, because they use FOpeners without a check. The openers that know just an id and a
// name go through OpenForUserId: it builds a one-person list with PersonRecord, runs the opener on
// it and may then ask the server for that person's state. PersonRecord takes the organisation name
// and order of an unlisted person from the table that SetTeamList stores.
void TFrm_Main_Orlin::CreateOpeners()
{
    TServiceOpeners::Host host;
    host.Owner = this;
    // Conversations and Transfer are taken as they stand now, so both members must be set before
    // this call. The plug-in host and the history go in as callbacks instead and are looked up at
    // each use.
    host.Conversations = FConversations;
    host.Transfer = FTransfer;
    host.Notice = [this](const QString &text) {
        ShowInformation(MainCaption, text);
    };
    host.Ask = [this](const QString &text) {
        return AskYesNo(MainCaption, text);
    };
    host.PrepareNoteServer = [this] {
        // Only the pool is readied here; the composer asks again when it sends.
        QString unused;
        SendRMS(0, QByteArray(), unused);
    };
    host.PlugInHost = [this] {
        return PlugInHost();
    };
    host.History = [this] {
        return DmHistory();
    };
    FOpeners = std::make_unique<TServiceOpeners>(std::move(host));
}

QWidget *TFrm_Main_Orlin::OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew)
{
    return FOpeners->OpenSendMsgWindow(buddies, forceNew);
}

QWidget *TFrm_Main_Orlin::OpenGroupSendMsgWindow(const TGroupInfo &group, bool includeSubgroups, bool forceNew,
                                                 bool onlineOnly)
{
    return FOpeners->OpenGroupSendMsgWindow(group, includeSubgroups, forceNew, onlineOnly);
}

QWidget *TFrm_Main_Orlin::OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &refRecipients,
                                             bool forceNew)
{
    return FOpeners->OpenReplyAllWindow(recipients, refRecipients, forceNew);
}

// excludeIds is a comma-separated list that is split without trimming: "3,7" gives the ids "3" and
// "7", while an empty string gives a list with one empty id, not an empty list. Without a menu or
// a user record nothing is built.
void TFrm_Main_Orlin::BuildGroupSubMenu(QMenu *item, const QByteArray &excludeIds,
                                        std::function<void(const TGroupInfo &)> onClick, bool noDistributed,
                                        bool noDisable, bool disableThirdLevel)
{
    if (!item || !UserInfo)
        return;
    GroupSubMenu::Build(*item, UserInfo->GroupList(), UserInfo->BuddyList(), excludeIds.split(','), onClick,
                        noDistributed, noDisable, disableThirdLevel);
}

void TFrm_Main_Orlin::SetLastSendMsgForm(QWidget *composer)
{
    FOpeners->SetLastSendMsgForm(composer);
}

TDialogOpened TFrm_Main_Orlin::OpenDialogWindow(const TArrBuddyInfo &buddies)
{
    return FOpeners->OpenDialogWindow(buddies);
}

TDialogOpened TFrm_Main_Orlin::OpenMiniDialogWindow(const TArrBuddyInfo &buddies)
{
    return FOpeners->OpenMiniDialogWindow(buddies);
}

TDialogOpened TFrm_Main_Orlin::OpenAudioChatWindow(const TArrBuddyInfo &buddies)
{
    return FOpeners->OpenAudioChatWindow(buddies);
}

TDialogOpened TFrm_Main_Orlin::OpenGroupDialogWindow(const TGroupInfo &group, bool includeSubgroups)
{
    return FOpeners->OpenGroupDialogWindow(group, includeSubgroups);
}

TDialogOpened TFrm_Main_Orlin::OpenGroupMiniDialogWindow(const TGroupInfo &group, bool includeSubgroups)
{
    return FOpeners->OpenGroupMiniDialogWindow(group, includeSubgroups);
}

QWidget *TFrm_Main_Orlin::OpenSendFileWindow(const TArrBuddyInfo &buddies)
{
    return FOpeners->OpenSendFileWindow(buddies);
}

QWidget *TFrm_Main_Orlin::OpenSendFile1NWindow(const TArrBuddyInfo &buddies, const QStringList &files)
{
    return FOpeners->OpenSendFile1NWindow(buddies, files);
}

// The writable flag picks between the two menus; before FEditPaneMenus exists the request is
// dropped.
void TFrm_Main_Orlin::PopupEditMenu(QTextEdit *edit, bool writable, const QPoint &globalPos)
{
    if (!FEditPaneMenus)
        return;
    if (writable)
        FEditPaneMenus->PopupWrite(edit, globalPos);
    else
        FEditPaneMenus->PopupView(edit, globalPos);
}

void TFrm_Main_Orlin::StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents)
{
    if (FBuddyCommands)
        FBuddyCommands->StartMemoPlugIn(key, command, contents);
}

QWidget *TFrm_Main_Orlin::ResendFileFromHistory(const QByteArray &peerId, const QByteArray &peerName,
                                                const QByteArray &sessionCode, const QByteArray &uniqueCode)
{
    QWidget *window = nullptr;
    // The callback runs inside this call, so it can fill the local window by reference. The list
    // it gets holds exactly one person, which makes buddies[0] valid. If the id is empty or there
    // is no user record, the callback is not run and the result stays null.
    OpenForUserId(peerId, peerName, true, [&](const TArrBuddyInfo &buddies) {
        window = FOpeners->ResendFileFromHistory(buddies[0], sessionCode, uniqueCode);
        return window != nullptr;
    });
    return window;
}

QWidget *TFrm_Main_Orlin::OpenRecvFileFromHistory(const QByteArray &peerId, const QByteArray &peerName,
                                                  const QByteArray &sessionCode, const QByteArray &uniqueCode)
{
    QWidget *window = nullptr;
    OpenForUserId(peerId, peerName, true, [&](const TArrBuddyInfo &buddies) {
        window = FOpeners->OpenRecvFileFromHistory(buddies[0], sessionCode, uniqueCode);
        return window != nullptr;
    });
    return window;
}

QWidget *TFrm_Main_Orlin::OpenRemoteControl(const TArrBuddyInfo &buddies)
{
    FOpeners->OpenRemoteControl(buddies);
    // There is no window to hand back, so a null result here does not tell whether the remote
    // control was started.
    return nullptr;
}

// This messenger neither sends text messages nor writes web mail: these commands do nothing.
QWidget *TFrm_Main_Orlin::OpenSendSMSWindow(const TArrBuddyInfo &)
{
    return nullptr;
}

QWidget *TFrm_Main_Orlin::OpenGroupSendSMSWindow(const TGroupInfo &, bool, bool)
{
    return nullptr;
}

QWidget *TFrm_Main_Orlin::OpenWriteEmail(const TArrBuddyInfo &)
{
    return nullptr;
}

// This one passes by FOpeners and goes straight to the conversation services, with the main window
// as their first argument.
QWidget *TFrm_Main_Orlin::OpenSendMsgTo(const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                                        const QStringList &files, const QString &text)
{
    return Conversations().OpenSendMsgTo(this, buddies, offlineChoice, confirmRequest, files, text);
}

// The three lists are parallel: the entry at one index describes the same organisation in each.
// Replace them together, since the lookups below find an index in the codes and use it in the
// other two.
void TFrm_Main_Orlin::SetTeamList(const QByteArrayList &codes, const QByteArrayList &names,
                                  const QByteArrayList &orders)
{
    FTeamCodes = codes;
    FTeamNames = names;
    FTeamOrders = orders;
}

// An empty code is not looked up, so it cannot match an empty entry in the table. The name is
// overwritten in every case: an unknown code clears it, and so does a names list that is too
// short. With codes "A", "B" and a single name, "B" is found at 1 and value(1) gives an empty
// name.
void TFrm_Main_Orlin::GetTopClassName(const QByteArray &orgCode, QByteArray &name)
{
    const qsizetype at = orgCode.isEmpty() ? -1 : FTeamCodes.indexOf(orgCode);
    name = at >= 0 ? FTeamNames.value(at) : QByteArray();
}

void TFrm_Main_Orlin::GetTopClassOrder(const QByteArray &orgCode, QByteArray &order)
{
    const qsizetype at = orgCode.isEmpty() ? -1 : FTeamCodes.indexOf(orgCode);
    order = at >= 0 ? FTeamOrders.value(at) : QByteArray();
}

// Ids are separated by spaces. With the own id "kim", the text "kim lee  park" splits into "kim",
// "lee", an empty piece and "park"; the own id and the empty piece are skipped and the other two
// are looked up. If nobody is left, no window opens and the result is null.
QWidget *TFrm_Main_Orlin::OpenDialogToUserIds(const QByteArray &ids)
{
    if (ids.isEmpty() || !UserInfo)
        return nullptr;
    // The ids are compared byte by byte, so the own id is first brought into the CP949 form used
    // for ids here; an id with Korean letters would not match in another encoding.
    const QByteArray own = Cp949::fromUnicode(UserInfo->UserID);
    TArrBuddyInfo buddies;
    for (const QByteArray &id : ids.split(' ')) {
        if (id.isEmpty() || id == own)
            continue;
        // People without a record of the user's are left out.
        if (const TBuddyInfo *known = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1, 2, 3})))
            buddies.push_back(*known);
    }
    return buddies.empty() ? nullptr : OpenDialogWindow(buddies).Window;
}

// Unlike OpenDialogToUserIds, this keeps people without a record and opens a new composer even
// when the list ends up empty. Ids and names pair up by position: "a b" with "Ann Bob" works, but
// a name that itself holds a space, as in "Ann Lee Bob", makes three names for two ids, and nobody
// is filled in.
QWidget *TFrm_Main_Orlin::SendMsgToUserIds(const QByteArray &ids, const QByteArray &names)
{
    if (ids.isEmpty() || !UserInfo)
        return nullptr;
    const QByteArray own = Cp949::fromUnicode(UserInfo->UserID);
    const QByteArrayList idList = ids.split(' '), nameList = names.split(' ');
    TArrBuddyInfo buddies;
    // Lists that do not pair up give an empty composer rather than wrong names.
    if (idList.size() == nameList.size()) {
        for (qsizetype i = 0; i < idList.size(); ++i) {
            // Skipping happens by index inside the loop; dropping ids from the list beforehand
            // would shift the remaining ones against their names.
            if (idList[i].isEmpty() || idList[i] == own)
                continue;
            TBuddyInfo person;
            if (!PersonRecord(idList[i], nameList[i], person))
                person.SetStatusCode("ONL");
            buddies.push_back(person);
        }
    }
    return OpenSendMsgWindow(buddies, true);
}

// Fills the record and returns whether the person is in the user's lists. UserInfo is used
// unchecked, so callers test it first. For a known person the listed record wins and userName is
// ignored.
bool TFrm_Main_Orlin::PersonRecord(const QByteArray &userId, const QByteArray &userName, TBuddyInfo &record)
{
    const TBuddyInfoList &list = UserInfo->BuddyList();
    const TBuddyInfo *known = list.FindBuddy(userId, "-1", KindSet({1, 2, 3}));
    if (!known)
        known = list.FindBuddy(userId, "-1", KindSet({3}));
    if (known) {
        // The caller gets its own record, so a status it sets there does not change the list
        // entry.
        record = *known;
        return true;
    }
    QByteArray orgCode, userPart, orgName, orgOrder;
    // The id has to be split first, because its organisation code is the key for both lookups. A
    // code missing from the team table leaves the name and order empty.
    SplitIDPrefix(userId, orgCode, userPart);
    GetTopClassName(orgCode, orgName);
    GetTopClassOrder(orgCode, orgOrder);
    TBuddyInfoList::MakeBuddyInfo(orgCode, orgName, orgOrder, userId, userId, userName, QByteArray(), QByteArray(),
                                  record);
    record.SetRelationState(3);
    // False also tells the caller that no status code was set here; the callers in this program
    // set one themselves.
    return false;
}

// The callback must return true only if a window really opened. It runs at most once, and the list
// it receives ends with this call, so an opener has to copy what it wants to keep.
void TFrm_Main_Orlin::OpenForUserId(const QByteArray &userId, const QByteArray &userName, bool askState,
                                    const std::function<bool(const TArrBuddyInfo &)> &open)
{
    if (userId.isEmpty() || !UserInfo)
        return;
    TArrBuddyInfo buddies(1);
    const bool known = PersonRecord(userId, userName, buddies[0]);
    // Not refused as offline: the server tells the real state afterwards.
    if (!known)
        buddies[0].SetStatusCode("ONL");
    // The call to open stands first on purpose: with !known in front of it, a known person's
    // window would not be opened at all. The state is asked only for an unknown person whose
    // window did open, and only if the caller wants it.
    if (open(buddies) && !known && askState)
        SendBSN(userId, "1", QByteArray());
}

QWidget *TFrm_Main_Orlin::OpenDialogToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    // The assignment inside the comparison does two jobs: it keeps the window for the return below
    // and tells OpenForUserId whether one opened.
    OpenForUserId(userId, userName, true,
                  [&](const TArrBuddyInfo &b) { return (window = OpenDialogWindow(b).Window) != nullptr; });
    return window;
}

QWidget *TFrm_Main_Orlin::SendFileToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, true,
                  [&](const TArrBuddyInfo &b) { return (window = OpenSendFileWindow(b)) != nullptr; });
    return window;
}

QWidget *TFrm_Main_Orlin::SendMsgToUserId(QObject *, const QByteArray &userId, const QByteArray &userName,
                                          bool newWindow)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, true,
                  [&](const TArrBuddyInfo &b) { return (window = OpenSendMsgWindow(b, newWindow)) != nullptr; });
    return window;
}

QWidget *TFrm_Main_Orlin::SendSMSToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    // No state is asked for here, and as OpenSendSMSWindow returns null, so does this method.
    OpenForUserId(userId, userName, false,
                  [&](const TArrBuddyInfo &b) { return (window = OpenSendSMSWindow(b)) != nullptr; });
    return window;
}

QWidget *TFrm_Main_Orlin::SendEmailToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, false,
                  [&](const TArrBuddyInfo &b) { return (window = OpenWriteEmail(b)) != nullptr; });
    return window;
}

QWidget *TFrm_Main_Orlin::RemoteControlUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, true,
                  [&](const TArrBuddyInfo &b) { return (window = OpenRemoteControl(b)) != nullptr; });
    return window;
}

int TFrm_Main_Orlin::GetFileIconIndex(bool isFolder, const QString &fileName)
{
    return FFileIcons->GetFileIconIndex(isFolder, fileName);
}

// An icon takes two steps: the file name gives an index, and the index gives the icon. FFileIcons
// must exist before either of these two methods is called.
QIcon TFrm_Main_Orlin::FileTypeIcon(bool isFolder, const QString &fileName)
{
    return FFileIcons->Icon(FFileIcons->GetFileIconIndex(isFolder, fileName));
}
