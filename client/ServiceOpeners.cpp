/*
 * Opens the note, chat, file and remote control windows for a list of people or a group. An opener
 * first checks its limits and counts the records it may use, giving a notice on refusal, and only
 * then creates or reuses a window, adds people until the service answers -1, shows it and starts
 * what follows, such as a chat session. The records' own flags and the global UserInfo decide who
 * is eligible. Since calls into the services can destroy the window, it is held in a QPointer and
 * tested again between steps.
 */
#include "client/ServiceOpeners.h"

#include "contacts/PlugInHostServices.h"
#include "conversations/ConversationServices.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "transfer/TransferServices.h"

#include <QWidget>

namespace {

// The notices are UTF-8 literals, so they are decoded explicitly as UTF-8.
QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds a notice around the constant that is enforced, so text and check cannot drift apart:
// MaxDialogs of 10 puts "10" between the two halves.
QString Limited(const char *before, int limit, const char *after)
{
    return Text(before) + QString::number(limit) + Text(after);
}

bool HasId(const TBuddyInfo &b)
{
    return !b.UID().isEmpty();
}

// The record belongs to the group (or, with includeSubgroups, to one of its sub-groups).
bool InGroup(const TBuddyInfo &b, const TGroupInfo &group, bool includeSubgroups)
{
    // Group ids are compared only within one kind, so an equal id under another kind is no match.
    if (b.Kind() != group.Kind())
        return false;
    if (b.GroupID() == group.GroupID())
        return true;
    // The sub-group relation comes from the user's group list; without UserInfo only direct
    // members match.
    return includeSubgroups && UserInfo && UserInfo->GroupList().IsSubGroup(b.GroupID(), group.GroupID(), group.Kind());
}

} // namespace

// FConversations and FTransfer are bound from FHost, not from the moved-from parameter, which
// relies on FHost being declared first in the class. Both pointers are dereferenced here, so the
// host must supply them, and the services must outlive this object.
TServiceOpeners::TServiceOpeners(Host host)
    : FHost(std::move(host))
    , FConversations(*FHost.Conversations)
    , FTransfer(*FHost.Transfer)
{}

// RelationState matters only for kind 1. A kind 1 record with state 1 is refused, with state 0 or
// 3 it passes, and a kind 2 record passes whatever its state.
bool TServiceOpeners::Accepted(const TBuddyInfo &b)
{
    return b.RelationState() == 0 || b.RelationState() == 3 || b.Kind() != 1;
}

bool TServiceOpeners::Online(const TBuddyInfo &b)
{
    return IsOnlineStatus(b.StatusCode());
}

bool TServiceOpeners::Unblocked(const TBuddyInfo &b)
{
    return !YNToBool(b.BlockFlag());
}

bool TServiceOpeners::Reachable(const TBuddyInfo &b)
{
    return HasId(b) && Accepted(b) && Online(b) && Unblocked(b);
}

// Record ids are CP949 bytes while UserInfo holds Unicode, so the user's id is converted before
// comparing. Without UserInfo nobody counts as oneself.
bool TServiceOpeners::IsSelf(const TBuddyInfo &b)
{
    return UserInfo && b.UID() == Cp949::fromUnicode(UserInfo->UserID);
}

// The last composer is held in a QPointer, so once it is destroyed the test fails and a new one is
// created, even when forceNew is false.
QWidget *TServiceOpeners::Composer(bool forceNew)
{
    if (!forceNew && FLastSendMsgForm)
        return FLastSendMsgForm;
    return FConversations.CreateSendMsg(FHost.Owner);
}

QWidget *TServiceOpeners::OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool forceNew)
{
    // Checked before the choice between reuse and creation, so with 50 composers open the call is
    // refused even if the last one could have been reused.
    if (FConversations.SendMsgFormCount() >= MaxSendMsgForms) {
        FHost.Notice(Limited("쪽지 보내기 창은 최대 ", MaxSendMsgForms, "개까지 열 수 있습니다."));
        return nullptr;
    }
    // Notes reach offline and blocked people too; only pending buddies are left out.
    const auto eligible = [](const TBuddyInfo &b) {
        return HasId(b) && Accepted(b);
    };
    // Counts records, not distinct people: 5000 eligible entries pass and 5001 are refused, while
    // entries without an id or still pending do not use up the limit.
    if (std::count_if(buddies.begin(), buddies.end(), eligible) > MaxRecipients) {
        FHost.Notice(Limited("동시에 쪽지 전송이 가능한 사용자 수는 ", MaxRecipients, "명입니다."));
        return nullptr;
    }
    QPointer<QWidget> composer = Composer(forceNew);
    for (const TBuddyInfo &b : buddies) {
        if (!composer)
            return nullptr;
        // An answer of -1 ends the filling but not the opener: the people already added stay and
        // the composer is still shown.
        if (eligible(b) && FConversations.AddRecvBuddy(composer, b, true) == -1)
            break;
    }
    // Each service call gets its own test, because the composer may have gone during the call
    // before it.
    if (composer)
        FConversations.ShowForeground(composer);
    if (composer)
        FConversations.DisplayRecvBuddies(composer);
    if (!composer)
        return nullptr;
    // Reached only with a living composer, so a refused or vanished window does not prepare a
    // server.
    FHost.PrepareNoteServer();
    return composer;
}

QWidget *TServiceOpeners::OpenGroupSendMsgWindow(const TGroupInfo &group, bool includeSubgroups, bool forceNew,
                                                 bool onlineOnly)
{
    // Members come from the user's buddy list, so without UserInfo there is nothing to open, and
    // no notice is given.
    if (!UserInfo)
        return nullptr;
    if (FConversations.SendMsgFormCount() >= MaxSendMsgForms) {
        FHost.Notice(Limited("쪽지 보내기 창은 최대 ", MaxSendMsgForms, "개까지 열 수 있습니다."));
        return nullptr;
    }
    const TBuddyInfoList &list = UserInfo->BuddyList();
    QByteArray lastId;
    int count = 0;
    // Kind 3 has its own count, which takes the whole group and the sub-group flag; other kinds
    // choose between direct members and the deep count. Only the number is used here; lastId is
    // just an output the calls require.
    if (group.Kind() == 3)
        count = list.CountBuddiesOfGroup(group, true, false, true, includeSubgroups, lastId);
    else if (!includeSubgroups)
        count = list.CountGroupBuddies(group.Kind(), group.GroupID(), true, onlineOnly, true, lastId);
    else
        count = list.CountGroupBuddiesDeep(group.Kind(), group.GroupID(), true, onlineOnly, true, lastId);
    if (count > MaxRecipients) {
        FHost.Notice(Limited("동시에 쪽지 전송이 가능한 사용자 수는 ", MaxRecipients, "명입니다."));
        return nullptr;
    }
    QPointer<QWidget> composer = Composer(forceNew);
    // Oneself is not skipped: a unit holding the user puts the user among the recipients.
    for (int i = 0; composer && i < list.Count(); ++i) {
        const TBuddyInfo &b = *list.Item(i);
        // Applies the rules record by record over the whole buddy list, since the counting calls
        // return no members. Offline people are dropped only when onlineOnly is set.
        if (!HasId(b) || !InGroup(b, group, includeSubgroups) || !Accepted(b) || (onlineOnly && !Online(b)))
            continue;
        if (FConversations.AddRecvBuddy(composer, b, true) == -1)
            break;
    }
    if (composer)
        FConversations.ShowForeground(composer);
    if (composer)
        FConversations.DisplayRecvBuddies(composer);
    if (!composer)
        return nullptr;
    // An empty composer is reported but stays open and is still returned. The notice is modal, so
    // the composer can be closed while it is up, which is why it is tested again afterwards.
    if (FConversations.RecvBuddyCount(composer) == 0)
        FHost.Notice(Text("쪽지 보내기 창에 추가된 사용자가 없습니다."));
    if (!composer)
        return nullptr;
    FHost.PrepareNoteServer();
    return composer;
}

QWidget *TServiceOpeners::OpenReplyAllWindow(const TArrBuddyInfo &recipients, const TArrBuddyInfo &refRecipients,
                                             bool forceNew)
{
    if (FConversations.SendMsgFormCount() >= MaxSendMsgForms) {
        FHost.Notice(Limited("쪽지 보내기 창은 최대 ", MaxSendMsgForms, "개까지 열 수 있습니다."));
        return nullptr;
    }
    const auto eligible = [](const TBuddyInfo &b) {
        return HasId(b) && Accepted(b);
    };
    // The user's own record is left out of the count only; the loop below still adds it when it is
    // listed. With 5001 eligible recipients including the user, 5000 are counted and the reply
    // goes ahead. Copy recipients are not counted at all.
    const auto counted = [&](const TBuddyInfo &b) {
        return eligible(b) && !IsSelf(b);
    };
    if (std::count_if(recipients.begin(), recipients.end(), counted) > MaxRecipients) {
        FHost.Notice(Limited("동시에 쪽지 전송이 가능한 사용자 수는 ", MaxRecipients, "명입니다."));
        return nullptr;
    }
    QPointer<QWidget> composer = Composer(forceNew);
    bool refused = false;
    for (const TBuddyInfo &b : recipients) {
        if (!composer)
            return nullptr;
        // Remembers the refusal as well as stopping, because the copy recipients below depend on
        // it.
        if (eligible(b) && FConversations.AddRecvBuddy(composer, b, true) == -1) {
            refused = true;
            break;
        }
    }
    if (composer)
        FConversations.DisplayRecvBuddies(composer);
    // Copies only when every recipient was taken: a refusal already told the person why.
    if (!refused) {
        for (const TBuddyInfo &b : refRecipients) {
            if (!composer)
                return nullptr;
            // A refused copy recipient ends only the copies; the recipients and the composer are
            // kept.
            if (eligible(b) && FConversations.AddRefBuddy(composer, b, true) == -1)
                break;
        }
        if (composer)
            FConversations.DisplayRefBuddies(composer);
    }
    // Brought to the front after both lists are filled, unlike the other note openers, which show
    // the composer before displaying its recipients.
    if (composer)
        FConversations.ShowForeground(composer);
    if (!composer)
        return nullptr;
    FHost.PrepareNoteServer();
    return composer;
}

// True means the person has already been told why, so callers just return an empty result. A
// missing UserInfo counts as offline; a false answer therefore guarantees UserInfo is set, and
// OpenGroupChat relies on that.
bool TServiceOpeners::ChatRefused()
{
    if (!UserInfo || !IsOnlineStatus(UserInfo->StatusCode)) {
        FHost.Notice(Text("오프라인 상태에서는 대화 하기를 할 수 없습니다."));
        return true;
    }
    // Comes before the search for an existing chat, so with 10 dialogs open even a request that
    // would only bring one forward is refused.
    if (FConversations.DialogCount() >= MaxDialogs) {
        FHost.Notice(Limited("대화 하기 창은 최대 ", MaxDialogs, "개까지 열 수 있습니다."));
        return true;
    }
    return false;
}

// Opens nothing itself: a Yes only sets NoteInstead in the result, leaving the note to whoever
// asked for the chat.
TDialogOpened TServiceOpeners::NoteOffered()
{
    TDialogOpened result;
    result.NoteInstead = FHost.Ask(Limited("대화는 최대 ", MaxChatPeople, "명까지 가능합니다.") +
                                   QStringLiteral("\r\n") + Text("쪽지 전송을 이용하시겠습니까?"));
    return result;
}

// Writes the session code, key and partner of the dialog, then the given id and name. The session
// code is decoded as UTF-8, but the ids and the name as CP949; mixing these up would garble Korean
// names in the log.
void TServiceOpeners::LogDialog(const char *what, QWidget *dialog, const QByteArray &id, const QByteArray &name)
{
    const TDialogInfo info = FConversations.DialogInfo(dialog);
    TLogThread::Log(QStringLiteral("EVENT"), Text(what) + QString::fromUtf8(info.SessionCode) + QStringLiteral(" | ") +
                                                 info.Key + QStringLiteral(" | ") + Cp949::toUnicode(info.PartnerId) +
                                                 QStringLiteral(" - ") + Cp949::toUnicode(id) + QStringLiteral(" (") +
                                                 Cp949::toUnicode(name) + QLatin1Char(')'));
}

TDialogOpened TServiceOpeners::OpenDialogWindow(const TArrBuddyInfo &buddies)
{
    return OpenChat(buddies, Chat::Normal);
}

TDialogOpened TServiceOpeners::OpenMiniDialogWindow(const TArrBuddyInfo &buddies)
{
    return OpenChat(buddies, Chat::Mini);
}

TDialogOpened TServiceOpeners::OpenAudioChatWindow(const TArrBuddyInfo &buddies)
{
    return OpenChat(buddies, Chat::Voice);
}

// Common path of the normal, mini and voice chats. A single counted person may already have a
// chat, which is then reused; otherwise a dialog is created, filled, and given its session last.
// With nobody reachable it still creates a dialog without participants.
TDialogOpened TServiceOpeners::OpenChat(const TArrBuddyInfo &buddies, Chat chat)
{
    if (ChatRefused())
        return {};
    // The normal chat counts oneself (and refuses oneself alone below); the others do not.
    int count = 0;
    QByteArray lastId, lastName;
    for (const TBuddyInfo &b : buddies) {
        // For the user plus one other person, the normal chat counts 2 and goes on to a new
        // dialog, while mini and voice count 1 and look for an open chat first.
        if (!Reachable(b) || (chat != Chat::Normal && IsSelf(b)))
            continue;
        ++count;
        lastId = b.UID();
        lastName = b.Name();
    }
    if (count > MaxChatPeople)
        return NoteOffered();
    // With a count of 1, lastId and lastName belong to exactly that person; with more they are
    // merely the last one counted.
    if (count == 1) {
        // Only a normal chat can get here with the user's own id, as the other two skipped it
        // while counting.
        if (UserInfo && lastId == Cp949::fromUnicode(UserInfo->UserID)) {
            FHost.Notice(Text("자기 자신에게는 대화를 신청할 수 없습니다."));
            return {};
        }
        if (QPointer<QWidget> open = FConversations.ChatWith(lastId)) {
            if (chat == Chat::Normal)
                LogDialog("Dialog - ExistDialogSession : ", open, lastId, lastName);
            if (chat == Chat::Mini)
                FConversations.SetMiniMode(open, true);
            if (open)
                FConversations.ShowForeground(open);
            // The audio button is pressed only while no audio chat runs, so asking for voice again
            // does not press it during a running call.
            if (open && chat == Chat::Voice && !FConversations.DialogInfo(open).AudioChatRunning)
                FConversations.MImg_AudioChatClick(open);
            // The empty result covers success too: the existing chat was brought forward, and no
            // new window is reported.
            return {};
        }
    }
    QPointer<QWidget> dialog = FConversations.CreateDialog(FHost.Owner, chat == Chat::Mini, true);
    if (!dialog)
        return {};
    if (chat == Chat::Normal)
        LogDialog("Dialog - Create : ", dialog, lastId, lastName);
    if (chat == Chat::Mini)
        FConversations.SetMiniMode(dialog, true);
    // Mini and voice dialogs come to the front before people are added, the normal one after.
    if (dialog && chat != Chat::Normal)
        FConversations.ShowForeground(dialog);
    for (const TBuddyInfo &b : buddies) {
        if (!dialog)
            return {};
        // The user is never added as a participant, even where the normal chat counted them.
        if (Reachable(b) && !IsSelf(b) && FConversations.AddRequestBuddy(dialog, b, true) == -1)
            break;
    }
    if (dialog && chat == Chat::Normal)
        FConversations.ShowForeground(dialog);
    // The session is made after the people are added, and only if the dialog survived that. Voice
    // is told apart solely by the "1" argument.
    if (dialog)
        FConversations.MakeSession(dialog, chat == Chat::Voice ? QByteArray("1") : QByteArray());
    return {dialog.data(), false};
}

TDialogOpened TServiceOpeners::OpenGroupDialogWindow(const TGroupInfo &group, bool includeSubgroups)
{
    return OpenGroupChat(group, includeSubgroups, false);
}

TDialogOpened TServiceOpeners::OpenGroupMiniDialogWindow(const TGroupInfo &group, bool includeSubgroups)
{
    return OpenGroupChat(group, includeSubgroups, true);
}

TDialogOpened TServiceOpeners::OpenGroupChat(const TGroupInfo &group, bool includeSubgroups, bool mini)
{
    if (ChatRefused())
        return {};
    // UserInfo needs no test here, because ChatRefused has already turned away the case where it
    // is null.
    const TBuddyInfoList &list = UserInfo->BuddyList();
    QByteArray lastId;
    // A buddy group counts its own members only; its sub-groups' members are still added below
    // with includeSubgroups, up to the chat window's own limit.
    const int count = group.Kind() == 3
                          ? list.CountGroupRecBuddiesUnblocked(group, true, true, true, includeSubgroups, lastId)
                          : list.CountGroupBuddiesUnblocked(group.Kind(), group.GroupID(), true, true, lastId);
    // Only the normal group chat stops at zero; the mini one goes on and opens its dialog.
    if (count == 0 && !mini) {
        FHost.Notice(Text("그룹 내 대화하기가 가능한 사용자가 없습니다."));
        return {};
    }
    if (count > MaxChatPeople)
        return NoteOffered();
    if (count == 1) {
        if (lastId == Cp949::fromUnicode(UserInfo->UserID)) {
            FHost.Notice(Text("자기 자신에게는 대화를 신청할 수 없습니다."));
            return {};
        }
        // A group with one available person is treated as a chat with that person, so an open one
        // is reused and nothing new is returned.
        if (QPointer<QWidget> open = FConversations.ChatWith(lastId)) {
            if (mini)
                FConversations.SetMiniMode(open, true);
            if (open)
                FConversations.ShowForeground(open);
            return {};
        }
    }
    // There is no early return for a null dialog; every later step tests it, and the result then
    // carries no window.
    QPointer<QWidget> dialog = FConversations.CreateDialog(FHost.Owner, mini, true);
    if (dialog && mini)
        FConversations.ShowForeground(dialog);
    for (int i = 0; dialog && i < list.Count(); ++i) {
        const TBuddyInfo &b = *list.Item(i);
        // The same conditions as Reachable, plus membership of the group and not being the user.
        if (!HasId(b) || IsSelf(b) || !InGroup(b, group, includeSubgroups) || !Accepted(b) || !Unblocked(b) ||
            !Online(b))
            continue;
        if (FConversations.AddRequestBuddy(dialog, b, true) == -1)
            break;
    }
    if (dialog && !mini)
        FConversations.ShowForeground(dialog);
    if (dialog)
        FConversations.MakeSession(dialog, QByteArray());
    return {dialog.data(), false};
}

// The checks of both file openers before any window: online, the window limit, the receivers.
bool TServiceOpeners::CanSendFiles(const TArrBuddyInfo &buddies, const QString &windowLimitText)
{
    if (!UserInfo || !IsOnlineStatus(UserInfo->StatusCode)) {
        FHost.Notice(Text("오프라인 상태에서는 파일 보내기를 할 수 없습니다."));
        return false;
    }
    if (FTransfer.SendFileWindowCount() >= MaxSendFiles) {
        FHost.Notice(windowLimitText);
        return false;
    }
    // Reachable does not exclude the user, so an own record in the list counts as a receiver. Ten
    // pass and eleven are refused; zero also passes, which opens a window with no receiver.
    if (std::count_if(buddies.begin(), buddies.end(), Reachable) > MaxFileReceivers) {
        FHost.Notice(Limited("동시에 파일 전송이 가능한 사용자 수는 ", MaxFileReceivers, "명입니다."));
        return false;
    }
    return true;
}

QString TServiceOpeners::SendFileWindowLimitText()
{
    return Limited("파일 보내기 창은 최대 ", MaxSendFiles, "개까지 열 수 있습니다.");
}

QWidget *TServiceOpeners::OpenSendFileWindow(const TArrBuddyInfo &buddies)
{
    if (!CanSendFiles(buddies, SendFileWindowLimitText()))
        return nullptr;
    // The empty session code marks a fresh send; ResendFileFromHistory passes the stored code
    // instead.
    QPointer<QWidget> window = FTransfer.CreateSendFile(FHost.Owner, QByteArray());
    if (window)
        FTransfer.ShowForeground(window);
    // The window takes one receiver and refuses a second with its own message.
    for (const TBuddyInfo &b : buddies) {
        if (!window)
            return nullptr;
        // Up to ten people can pass CanSendFiles, but the -1 for the second one ends the loop with
        // the first kept.
        if (Reachable(b) && FTransfer.SendFileAddReceiver(window, b) == -1)
            break;
    }
    if (window)
        FTransfer.SendFileRefreshReceivers(window);
    return window;
}

QWidget *TServiceOpeners::OpenSendFile1NWindow(const TArrBuddyInfo &buddies, const QStringList &files)
{
    if (!CanSendFiles(buddies, Limited("파일은 최대 ", MaxFileReceivers, "명 에게까지 보낼수 있습니다.")))
        return nullptr;
    QPointer<QWidget> window = FTransfer.CreateSendFile1N(FHost.Owner);
    if (window)
        FTransfer.ShowForeground(window);
    for (const TBuddyInfo &b : buddies) {
        if (!window)
            return nullptr;
        if (Reachable(b) && FTransfer.SendFile1NAddReceiver(window, b, true) == -1)
            break;
    }
    if (window)
        FTransfer.SendFile1NRefreshReceivers(window);
    // Files given by the caller are added after the receivers; without any, the window is left for
    // the user to fill.
    if (window && !files.isEmpty())
        FTransfer.SendFile1NAddFiles(window, files);
    return window;
}

QWidget *TServiceOpeners::ResendFileFromHistory(const TBuddyInfo &person, const QByteArray &sessionCode,
                                                const QByteArray &uniqueCode)
{
    // One person never exceeds the receiver limit, so only being offline or the window limit can
    // refuse here.
    if (!CanSendFiles({person}, SendFileWindowLimitText()))
        return nullptr;
    QPointer<QWidget> window = FTransfer.CreateSendFile(FHost.Owner, sessionCode);
    if (!window)
        return nullptr;
    FTransfer.ShowForeground(window);
    // An unreachable person does not stop the window: it opens without a receiver, and the stored
    // files and memo are still shown.
    if (window && Reachable(person))
        FTransfer.SendFileAddReceiver(window, person);
    if (window)
        FTransfer.SendFileRefreshReceivers(window);
    // The files and memo as the user sent them: the row is stored under the user's own id.
    QList<TFileTransferInfo> files;
    QString memo;
    // History is optional: with no callback or a null service, files and memo stay empty and the
    // window is shown with those.
    if (HistoryServices *history = FHost.History ? FHost.History() : nullptr)
        history->ViewInSendFile(UserInfo ? UserInfo->UserID : QString(), Cp949::toUnicode(sessionCode),
                                Cp949::toUnicode(uniqueCode), files, memo);
    QStringList paths;
    // The send window needs only the paths, whereas the receive window is given the full file
    // records.
    for (const TFileTransferInfo &file : files)
        paths << file.Path;
    if (window)
        FTransfer.SendFileShowStored(window, memo, paths);
    return window;
}

QWidget *TServiceOpeners::OpenRecvFileFromHistory(const TBuddyInfo &person, const QByteArray &sessionCode,
                                                  const QByteArray &uniqueCode)
{
    if (!CanSendFiles({person}, SendFileWindowLimitText()))
        return nullptr;
    QPointer<QWidget> window = FTransfer.CreateRecvFile(FHost.Owner, sessionCode);
    if (!window)
        return nullptr;
    FTransfer.ShowForeground(window);
    if (window && Reachable(person))
        FTransfer.RecvFileSetSender(window, person);
    QList<TFileTransferInfo> files;
    QString memo;
    // A received transfer is looked up under the other person's id, where the resend uses the
    // user's own.
    if (HistoryServices *history = FHost.History ? FHost.History() : nullptr)
        history->ViewInRecvFile(Cp949::toUnicode(person.UID()), Cp949::toUnicode(sessionCode),
                                Cp949::toUnicode(uniqueCode), files, memo);
    if (window)
        FTransfer.RecvFileShowStored(window, memo, files);
    return window;
}

// Tests for nobody, then more than one, then oneself; the order matters because front() needs a
// non-empty list.
void TServiceOpeners::OpenRemoteControl(const TArrBuddyInfo &buddies)
{
    // Array entries are counted as they are; presence and blocking are the host's concern.
    if (buddies.empty()) {
        FHost.Notice(Text("원격제어가 가능한 사용자가 없습니다."));
        return;
    }
    if (buddies.size() > 1) {
        FHost.Notice(Text("선택된 원격제어 대상자는 한 명이어야 합니다."));
        return;
    }
    if (IsSelf(buddies.front())) {
        FHost.Notice(Text("자신에게는 원격제어를 할 수 없습니다."));
        return;
    }
    // Either the callback or the service it returns may be null; both cases are only logged, with
    // no notice to the user.
    PlugInHostServices *host = FHost.PlugInHost ? FHost.PlugInHost() : nullptr;
    if (!host) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.OpenRemoteControl > no plug-in host"));
        return;
    }
    // The plug-in receives six empty byte arrays as its parameters, together with the single
    // chosen person.
    host->RunPlugIn(FHost.Owner, RemoteControlService, buddies, QByteArrayList(6), Text("원격제어"), 0);
}
