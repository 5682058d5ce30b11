/*
 * Hands calls that name a window by plain QWidget pointer to the concrete chat, composer and
 * received-note classes behind it. Such a call casts the pointer back to its class and gives up
 * quietly when that fails; lookups, counts and closing by key go to static functions of those
 * classes, so no list of windows is kept here. Creating a chat, composer or note window, and many
 * of the session calls, first go through Fresh(), which puts the current history store into the
 * one shared context. Pop-up calls need a notice object to be set, and a chat line without an open
 * window is offered to the history store.
 */
#include "conversations/Conversations.h"

#include "conversations/NoticePopups.h"
#include "conversations/UnseenChatLine.h"
#include "conversations/uDialogFrm.h"
#include "conversations/uNotifyPopupGroupware.h"
#include "conversations/uRecvMsgFrm.h"
#include "conversations/uSendMsgFrm.h"
#include "protocol/MainWindowServices.h"
#include "protocol/uMsgPacketInfo.h"

namespace {

// qobject_cast gives null both for a null pointer and for a widget of another class, so callers
// need one test for both. It cannot detect a destroyed widget: the pointer must still refer to a
// live object.
TFrm_Dialog *Chat(QWidget *w)
{
    return qobject_cast<TFrm_Dialog *>(w);
}

// The same cast for composers. A chat window passed to a composer call ends as null here, so the
// call does nothing or returns its fallback value.
TFrm_SendMsg *Composer(QWidget *w)
{
    return qobject_cast<TFrm_SendMsg *>(w);
}

} // namespace

// Starts without collaborators: the main window, contacts, note commands and history source arrive
// later through the setters, so calls made before that must cope with null members.
TConversations::TConversations()
    : FContext(TConversationContext::WithBoxes(nullptr, nullptr))
{}

void TConversations::SetMainWindow(MainWindowServices *main, QWidget *owner)
{
    // Goes into the shared context because SaveInDialog takes the server time from it; while it is
    // null, a line that no window can take is not stored.
    FContext.Main = main;
    // Kept outside the context: it is the owner given to received-note windows, whose calls carry
    // no owner argument. Composers and chat windows get theirs from the caller.
    FOwner = owner;
}

// Asks for the history store again on each call instead of trusting the pointer from last time.
// When a login ends and the source returns null, the next call clears FContext.History, so the old
// store is no longer reached through the context.
TConversationContext &TConversations::Fresh()
{
    // Calling an empty std::function throws, so the source is tested first. Without a source,
    // History keeps the value it already has.
    if (FHistory)
        FContext.History = FHistory();
    // Returns the member itself, not a copy, so a later refresh is also seen by whoever still
    // holds this reference.
    return FContext;
}

// Public way to the shared context. The history is current at the moment of the call; a caller
// that keeps the reference sees a new store only after some later call has refreshed it.
TConversationContext &TConversations::Context()
{
    return Fresh();
}

// --- Note composers ---

int TConversations::SendMsgFormCount()
{
    return TFrm_SendMsg::SendMsgFormCount();
}

// Makes a new composer on each call, without looking for one already open; the finders below serve
// that purpose.
QWidget *TConversations::CreateSendMsg(QWidget *owner)
{
    return new TFrm_SendMsg(owner, Fresh());
}

int TConversations::AddRecvBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit)
{
    TFrm_SendMsg *c = Composer(composer);
    // -1 says that there was no composer to add to; other values are the composer's own answer.
    return c ? c->AddRecvBuddy(buddy, checkLimit) : -1;
}

int TConversations::AddRefBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit)
{
    TFrm_SendMsg *c = Composer(composer);
    return c ? c->AddRefBuddy(buddy, checkLimit) : -1;
}

int TConversations::AddHRefBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit)
{
    TFrm_SendMsg *c = Composer(composer);
    return c ? c->AddHRefBuddy(buddy, checkLimit) : -1;
}

void TConversations::DisplayRecvBuddies(QWidget *composer)
{
    if (TFrm_SendMsg *c = Composer(composer))
        c->DisplayRecvBuddies();
}

void TConversations::DisplayRefBuddies(QWidget *composer)
{
    if (TFrm_SendMsg *c = Composer(composer))
        c->DisplayRefBuddies();
}

void TConversations::DisplayHRefBuddies(QWidget *composer)
{
    if (TFrm_SendMsg *c = Composer(composer))
        c->DisplayHRefBuddies();
}

int TConversations::RecvBuddyCount(QWidget *composer)
{
    TFrm_SendMsg *c = Composer(composer);
    // Falls back to 0, not to the -1 of the adding calls, so the result can be used directly as a
    // count.
    return c ? c->RecvBuddyCount() : 0;
}

QWidget *TConversations::FindSendMsgByKey(const QByteArray &key)
{
    return TFrm_SendMsg::FindFormByKey(key);
}

QWidget *TConversations::FindSendMsgBySession(const QByteArray &sessionCode)
{
    return TFrm_SendMsg::FindFormBySession(sessionCode);
}

void TConversations::RequestMKR(QWidget *composer, quint8 kind, const QByteArray &code, const QString &msAddress)
{
    // The returned reference is dropped on purpose: the call is made for its effect on FContext,
    // and it must come before the composer acts so that the context holds the current store by
    // then.
    Fresh();
    if (TFrm_SendMsg *c = Composer(composer))
        c->RequestMKR(kind, code, msAddress);
}

void TConversations::SaveInSendMSG(QWidget *composer, const QByteArray &sessionCode)
{
    Fresh();
    if (TFrm_SendMsg *c = Composer(composer))
        c->SaveInSendMSG(sessionCode);
}

void TConversations::ReceiveMSA(QWidget *composer, const QByteArray &sessionCode)
{
    Fresh();
    if (TFrm_SendMsg *c = Composer(composer))
        c->ReceiveMSA(sessionCode);
}

QWidget *TConversations::OpenSendMsgTo(QWidget *owner, const TArrBuddyInfo &buddies, int offlineChoice,
                                       bool confirmRequest, const QStringList &files, const QString &text)
{
    TFrm_SendMsg::TFill fill;
    fill.Buddies = buddies;
    // Forces the choice into 0 to 3 before the composer sees it: -1 becomes 0, 2 stays 2 and 7
    // becomes 3. An out-of-range value is thus changed, not refused.
    fill.OfflineMode = qBound(0, offlineChoice, 3);
    fill.Confirm = confirmRequest;
    fill.Files = files;
    fill.Text = text;
    return TFrm_SendMsg::OpenSendMsgTo(owner, Fresh(), fill);
}

QWidget *TConversations::SendMsgTo(QWidget *owner, const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                                   const QString &text)
{
    // Unlike OpenSendMsgTo there is no file list, so fill.Files keeps the value TFill starts with.
    TFrm_SendMsg::TFill fill;
    fill.Buddies = buddies;
    fill.OfflineMode = qBound(0, offlineChoice, 3);
    fill.Confirm = confirmRequest;
    fill.Text = text;
    return TFrm_SendMsg::SendMsgTo(owner, Fresh(), fill);
}

bool TConversations::AddAttachFiles(QWidget *composer, const QStringList &files, bool voice)
{
    TFrm_SendMsg *c = Composer(composer);
    // The null test comes first, so a missing composer gives false without the files being looked
    // at.
    return c && c->AddAttachFiles(files, voice);
}

void TConversations::ShowForeground(QWidget *window)
{
    // Casts to the common base form instead of one window class, so any window derived from
    // TFormBase can be raised through this one call. Other widgets are left alone.
    if (auto *form = qobject_cast<TFormBase *>(window))
        form->ShowForeground();
}

// --- Chat windows ---

int TConversations::DialogCount()
{
    return TFrm_Dialog::DialogCount();
}

QWidget *TConversations::CreateDialog(QWidget *owner, bool miniMode, bool makeSession)
{
    // The constructor takes makeSession before miniMode, the reverse of this method's parameters.
    // Both are bool, so a swapped pair would compile without complaint and open the wrong kind of
    // window.
    return new TFrm_Dialog(owner, Fresh(), makeSession, miniMode);
}

int TConversations::AddRequestBuddy(QWidget *dialog, const TBuddyInfo &buddy, bool showMessage)
{
    TFrm_Dialog *d = Chat(dialog);
    return d ? d->AddRequestBuddy(buddy, showMessage) : -1;
}

QWidget *TConversations::ExistDialogSession(const QByteArray &buddyId)
{
    return TFrm_Dialog::ExistDialogSession(buddyId);
}

QWidget *TConversations::ChatWith(const QByteArray &buddyId)
{
    return TFrm_Dialog::ChatWith(buddyId);
}

QWidget *TConversations::FindDialogBySession(const QByteArray &sessionCode)
{
    // An empty code names no session, so the search is skipped. InvitationGone relies on this too:
    // with an empty code it finds no window and does nothing.
    return sessionCode.isEmpty() ? nullptr : TFrm_Dialog::FindDialogBySession(sessionCode);
}

QWidget *TConversations::FindDialogByKey(const QByteArray &key)
{
    return TFrm_Dialog::FindDialogByKey(key);
}

TDialogInfo TConversations::DialogInfo(QWidget *dialog)
{
    // Starts from a default TDialogInfo, which is what the caller gets when the widget is not a
    // chat window; there is no separate error sign.
    TDialogInfo info;
    if (TFrm_Dialog *d = Chat(dialog)) {
        info.SessionCode = d->SessionCode;
        info.Key = d->Key;
        info.PartnerId = d->PartnerId;
        info.MSAddress = d->MSAddress;
        // The flag is filled from the window's VideoChatActive, so the two names stand for the
        // same state here.
        info.AudioChatRunning = d->VideoChatActive;
    }
    return info;
}

void TConversations::SetMiniMode(QWidget *dialog, bool mini)
{
    if (TFrm_Dialog *d = Chat(dialog))
        d->SetMiniMode(mini);
}

void TConversations::MakeSession(QWidget *dialog, const QByteArray &text)
{
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->MakeSession(text);
}

void TConversations::MImg_AudioChatClick(QWidget *)
{
    // Voice chat is not part of this chat window.
}

int TConversations::ChangeSession(QWidget *dialog, const TBuddyInfo &buddy, const QByteArray &sessionCode)
{
    Fresh();
    TFrm_Dialog *d = Chat(dialog);
    // The fallback is 0 here while AddRequestBuddy uses -1, so callers cannot share one failure
    // test for both.
    return d ? d->ChangeSession(buddy, sessionCode) : 0;
}

void TConversations::CloseByBuddySession(const QByteArray &buddyId, const QByteArray &sessionCode)
{
    // The window is looked up by buddy alone; the session code only travels along, and it is left
    // to the window to compare it. The lookup returns a QWidget, hence the cast back.
    if (TFrm_Dialog *d = Chat(ExistDialogSession(buddyId)))
        d->CloseByBuddySession(buddyId, sessionCode);
}

void TConversations::InvitationGone(const QByteArray &buddyId, const QByteArray &sessionCode)
{
    // Here the session picks the window and the buddy is the argument, the opposite of
    // CloseByBuddySession.
    if (TFrm_Dialog *d = Chat(FindDialogBySession(sessionCode)))
        d->InvitationGone(buddyId);
}

void TConversations::RequestMKS(QWidget *dialog, quint8 kind, const QByteArray &code, const QString &msAddress)
{
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->RequestMKS(kind, code, msAddress);
}

void TConversations::RequestERS(QWidget *dialog, const QString &msAddress)
{
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->RequestERS(msAddress);
}

void TConversations::ReceiveAWY(QWidget *dialog, const QByteArray &code, const QByteArray &senderId,
                                const QByteArray &text, const QByteArray &sessionCode, const QByteArray &)
{
    // The last parameter, the target, is unnamed and goes no further; the PFC, SHK, INK and AUC
    // calls below do pass theirs on.
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveAWY(code, senderId, text, sessionCode);
}

// Flash emoticons, shakes and drawings go to the chat window.
void TConversations::ReceivePFC(QWidget *dialog, const QByteArray &code, const QByteArray &senderId,
                                const QByteArray &text, const QByteArray &sessionCode, const QByteArray &target)
{
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceivePFC(code, senderId, text, sessionCode, target);
}

void TConversations::ReceiveSHK(QWidget *dialog, const QByteArray &code, const QByteArray &senderId,
                                const QByteArray &sessionCode, const QByteArray &target)
{
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveSHK(code, senderId, sessionCode, target);
}

void TConversations::ReceiveINK(QWidget *dialog, const QByteArray &code, const QByteArray &senderId,
                                const QByteArray &text, const QByteArray &sessionCode, const QByteArray &target)
{
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveINK(code, senderId, text, sessionCode, target);
}

void TConversations::ReceiveAUC(QWidget *dialog, const QByteArray &code, const QByteArray &senderId,
                                const QByteArray &subCode, const QByteArray &sessionCode, const QByteArray &target)
{
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveAUC(code, senderId, subCode, sessionCode, target);
}

// Accepts the call and does nothing, so no chat window learns of it.
void TConversations::ReceiveACI(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                const QByteArray &)
{}

void TConversations::ReceiveP2PCommand(QWidget *dialog, const QByteArray &senderId, const QByteArray &command)
{
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveP2PCommand(senderId, command);
}

void TConversations::ReceiveIPI(QWidget *dialog, bool toSend, const QByteArray &addresses, int port,
                                const QByteArray &outsideAddress)
{
    // The addresses arrive as bytes and the window wants QString, so both are decoded as UTF-8 at
    // this point; the port passes unchanged.
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveIPI(toSend, QString::fromUtf8(addresses), port, QString::fromUtf8(outsideAddress));
}

// The value that comes with a step is ignored, even for WaitConnection. A step other than that one
// ends here without effect, as does a widget that is not a chat window.
void TConversations::AudioChatStep(QWidget *dialog, TAudioChatStep step, const QByteArray &)
{
    // Of the voice steps only the peer's wish for our address does something: the call's channels
    // find their own way.
    if (TFrm_Dialog *d = Chat(dialog); d && step == TAudioChatStep::WaitConnection)
        d->WaitAudioChatConnection(false);
}

// The socket is neither kept nor closed here, so false leaves it entirely with the caller.
bool TConversations::AudioChatCSPResult(QWidget *, QTcpSocket *)
{
    // The call does not use the voice connection: nobody takes it.
    return false;
}

void TConversations::ReceiveMKS(QWidget *dialog, const QByteArray &code, const QByteArray &sessionCode)
{
    // Session answers refresh the context before the window handles them, as the request calls
    // above do. Keep this order when adding another handler that may need the history.
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveMKS(code, sessionCode);
}

void TConversations::ReceiveEXS(QWidget *dialog, const QByteArray &sessionCode, const QByteArray &userId)
{
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveEXS(sessionCode, userId);
}

void TConversations::ReceiveERS(QWidget *dialog, const QByteArray &code, const QByteArray &sessionCode,
                                const TBuddyInfo &member)
{
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveERS(code, sessionCode, member);
}

void TConversations::ReceiveSMB(QWidget *dialog, const QByteArray &sessionCode, const TBuddyInfo &member)
{
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveSMB(sessionCode, member);
}

// A chat window has nothing to do here; ReceiveMSA, the composer's counterpart, does forward its
// call.
void TConversations::DialogReceiveMSA(QWidget *) {}

void TConversations::ReceiveTYP(QWidget *dialog, const QByteArray &userId, const QByteArray &sessionCode)
{
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveTYP(userId, sessionCode);
}

void TConversations::ReceiveCFS(QWidget *dialog, const QByteArray &userId, const QByteArray &mode)
{
    Fresh();
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveCFS(userId, mode);
}

void TConversations::ReceiveSFS(QWidget *) {}

// --- Received notes and pop-ups ---

void TConversations::OpenUnreadMsgForms(int, int maxCount)
{
    // The first argument is ignored: only maxCount reaches the note windows.
    TFrm_RecvMsg::OpenUnreadMsgForms(FOwner, Fresh(), maxCount);
}

int TConversations::ReadAllForms(int flag)
{
    Fresh();
    // Any non-zero flag counts as true, so 1, 2 and -1 all behave alike.
    return TFrm_RecvMsg::ReadAllForms(flag != 0);
}

bool TConversations::ShowRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                      const QByteArray &uniqueCode)
{
    Fresh();
    // A note is identified by sender, session and unique code together; the closing, protecting
    // and marking calls below use the same three parts.
    TFrm_RecvMsg *form = TFrm_RecvMsg::FindByKey(senderId, sessionCode, uniqueCode);
    if (form)
        form->ShowForeground();
    // False tells the caller that no window for this note is open. Nothing is created here;
    // OpenStoredRecvMsg is the call that opens one from stored data.
    return form != nullptr;
}

void TConversations::OpenStoredRecvMsg(const TMsgPacketRecv &stored, const QDateTime &recvTime, bool isProtected,
                                       bool important)
{
    // OpenStored may return null, so the window is raised only when there is one.
    if (TFrm_RecvMsg *form = TFrm_RecvMsg::OpenStored(FOwner, Fresh(), stored, 0, recvTime, isProtected, important))
        form->ShowForeground();
}

void TConversations::CloseRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                       const QByteArray &uniqueCode)
{
    TFrm_RecvMsg::CloseFormByKey(senderId, sessionCode, uniqueCode);
}

void TConversations::CloseRecvMsgBySession(const QByteArray &sessionCode)
{
    TFrm_RecvMsg::CloseFormBySession(sessionCode);
}

void TConversations::ProtectRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                         const QByteArray &uniqueCode, bool value)
{
    TFrm_RecvMsg::ProtectFormByKey(senderId, sessionCode, uniqueCode, value);
}

void TConversations::ImportantRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                           const QByteArray &uniqueCode, bool value)
{
    TFrm_RecvMsg::ImportantFormByKey(senderId, sessionCode, uniqueCode, value);
}

void TConversations::ReceivePICAll(const QByteArray &userId, const QByteArray &pictureName)
{
    TFrm_Dialog::ReceivePICAll(userId, pictureName);
}

int TConversations::ReadRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                     const QByteArray &uniqueCode)
{
    return TFrm_RecvMsg::ReadFormByKey(senderId, sessionCode, uniqueCode);
}

bool TConversations::CloseNoticePopup(const QString &code, const QString &notifyType)
{
    // Without a notice object the answer is false at once and the static search is not made.
    return FNotices && TFrm_NotifyPopupGroupware::CloseByNotice(code, notifyType);
}

bool TConversations::ViewRecvMsg(const TMsgPacketData &note, bool tooMany, bool show)
{
    // Makes a window for each call without searching for an existing one. It is given FOwner as
    // owner and no pointer to it is kept here.
    auto *window = new TFrm_RecvMsg(FOwner, Fresh(), note, 1);
    return window->ViewMsg(tooMany, show);
}

// Tries the open window first, then the history store. True means that a window took the line or
// that StoreUnseenLine returned true. A line with an empty session code, or one that needs storing
// while History or Main is null, gives false.
bool TConversations::SaveInDialog(const TMsgPacketData &line)
{
    // Refreshed before anything else because the storing step at the end reads History from this
    // reference; an older pointer could belong to a previous login.
    TConversationContext &context = Fresh();
    if (line.SessionCode.isEmpty())
        return false;
    // A window that has closed (and waits to be destroyed) left the session: it shows nothing more.
    TFrm_Dialog *d = TFrm_Dialog::FindDialogBySession(line.SessionCode);
    // Both tests matter: a closing window can still be found by its session, and handing it the
    // line would count as delivered although nobody sees it.
    if (d && !d->Closing()) {
        d->SaveInDialog(line);
        return true;
    }
    // Its window closed while the line was on its way (the person closed it, or the program is
    // ending): nobody has seen it.
    return context.History && context.Main &&
           chatlines::StoreUnseenLine(*context.History, line, context.Main->GetServerTime());
}

void TConversations::ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show)
{
    // With no notice object the pop-up is dropped, not queued: setting one later does not bring it
    // back.
    if (FNotices)
        FNotices->ShowMail(data, playSound, autoClose, show);
}

void TConversations::ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose,
                                              bool show)
{
    if (FNotices)
        FNotices->ShowGroupware(data, playSound, autoClose, show);
}

FileDownloadWindow *TConversations::CreateFileDownload(QWidget *owner, int left, int top, bool uniqueName,
                                                       bool showURLName, bool openAfterDownload)
{
    // value_or copies the hooks, so this window gets them as they are now and a later
    // SetDownloadHooks reaches only windows made afterwards. If none were set, it gets
    // default-constructed hooks.
    return new TFrm_FileDownload(owner, left, top, uniqueName, showURLName, openAfterDownload, {},
                                 FDownloadHooks.value_or(TFileDownloadHooks()));
}

int TConversations::ConnectedDialogCount()
{
    return TFrm_Dialog::ConnectedDialogCount();
}

int TConversations::ConnectedFormCount()
{
    return TFrm_SendMsg::ConnectedFormCount();
}

bool TConversations::IsMSInUse(const QString &address, quint16 port)
{
    // Asks the chat class alone. Composers using the same address have to be counted through
    // FormCountOfMS.
    return TFrm_Dialog::IsMSInUse(address, port);
}

int TConversations::FormCountOfMS(const QString &address, quint16 port)
{
    return TFrm_SendMsg::FormCountOfMS(address, port);
}

int TConversations::DialogCountOfMS(const QString &address, quint16 port)
{
    return TFrm_Dialog::DialogCountOfMS(address, port);
}

int TConversations::LeaveAllDialogs()
{
    // Leaves the sessions through the chat class and returns its count unchanged; composers are
    // not touched.
    return TFrm_Dialog::LeaveAllSessions();
}

void TConversations::ReceiveMKSRefused(QWidget *dialog)
{
    // A refusal takes its own path to ReceiveMKSFailed, while an answer with a session code goes
    // through ReceiveMKS, which also refreshes the context.
    if (TFrm_Dialog *d = Chat(dialog))
        d->ReceiveMKSFailed();
}

void TConversations::LoadOriginalMsg(QWidget *composer, const TMsgPacket &packet, const TMsgHeader &header,
                                     const QString &contents, bool forward, bool reply, bool reopen,
                                     const TQuoteTexts &texts)
{
    // forward, reply and reopen are three bools in a row and are passed in the same order; a
    // mix-up would not be caught by the compiler.
    if (TFrm_SendMsg *c = Composer(composer))
        c->LoadOriginalMsg(packet, header, contents, forward, reply, reopen, texts);
}
