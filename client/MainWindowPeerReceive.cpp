// The messenger's own commands from another user's messenger, relayed by the session server:
// chat and file invitations and their answers, the addresses and relays of direct connections,
// and the chat window's notices. Each is handed to the window of its session; a command for
// another user or for a window that is gone is dropped, and where the peer waits for an answer
// it is told (LAU 16, IPI 3, CSP 2 or 3). At most one answer goes out per command.
#include "client/LocalListeners.h"
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "contacts/PlugInHostServices.h"
#include "conversations/ConversationServices.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MSList.h"

#include <QPointer>
#include <QTcpSocket>

namespace {

// Chat commands carry kind 2, or 8 which they take alike.
bool ChatKind(const QByteArray &kind)
{
    return kind == "2" || kind == "8";
}

// Called by ReceiveMSI alone, the one receiver here that logs a missing window; the chat notices
// drop theirs silently.
void LogDropped(const char *word, const QByteArray &session)
{
    TLogThread::Log(QStringLiteral("EVENT"), QLatin1String(word) + QStringLiteral(" dropped: no window of session ") +
                                                 QString::fromUtf8(session));
}

} // namespace

// Also false while there is no user record, so callers that pass this test may use UserInfo
// without testing it again.
bool TFrm_Main_Orlin::ForThisUser(const QByteArray &targets) const
{
    return UserInfo && IsInCommaList(targets, UserInfo->UserID.toUtf8());
}

// Takes the invitations and their answers: 2 invites, 4 opens a chat too, 12 accepts, 16 says that
// an acceptance came too late, 3 ends a file transfer and 30 closes a chat. UserInfo must be set
// by the caller. The targets are not matched against this user here; they only tell one invited
// person from several.
void TFrm_Main_Orlin::ReceiveOwnLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                                    const QByteArray &senderStatus, const QByteArray &senderMessage,
                                    const QByteArray &targets, const QByteArray &kind, const QByteArray &session,
                                    const QByteArray &textA, const QByteArray &textB)
{
    ConversationServices &chats = Conversations();
    TransferServices &files = Transfer();
    // An answer gives back the kind, session and both texts as received and leaves the service
    // field empty.
    auto reply = [&](const QByteArray &answer) {
        SendLAU(answer, senderId, kind, QByteArray(), session, textA, textB);
    };
    // A chat window takes the sender's session: 12 when it did, 15 when not.
    auto joinChat = [&](QWidget *reused) {
        // Null stands for no chat to reuse, and a new one is made. If that fails too, joined stays
        // false without ChangeSession being called, and the inviter gets 15.
        QPointer<QWidget> dialog = reused ? reused : chats.CreateDialog(this, false, false);
        const bool joined =
            dialog &&
            chats.ChangeSession(dialog, SenderRecord(senderId, senderName, senderStatus, senderMessage), session) == 1;
        reply(joined ? "12" : "15");
    };

    // With targets "u1" an open chat with the sender changes over to the new session; with "u1,u2"
    // the comma leads to a new window, and the open chat keeps its session.
    if (code == "2" && kind == "2") {
        // A one-to-one invitation goes to the open chat with that person; one to several people
        // always to a new window.
        joinChat(targets.contains(',') ? nullptr : chats.ExistDialogSession(RecordText(senderId)));
    } else if (code == "2" && kind == "3") {
        if (UserInfo->SoundInfo())
            UserInfo->SoundInfo()->Play(TSoundInfo::RECEIVE_JOIN);
        QPointer<QWidget> window = files.CreateRecvFile(this, session);
        if (!window)
            return;
        // The window learns its sender before 12 goes out, because 12 draws the peer's MSI and
        // ReceiveMSI takes that only from the peer of the window.
        files.RecvFileSetSender(window, SenderRecord(senderId, senderName, senderStatus, senderMessage));
        reply("12");
        // Tested again, since the calls in between may have closed the window, which makes the
        // guarded pointer null.
        if (window)
            files.ShowNoActivate(window);
    } else if (code == "3" && kind == "3") {
        // The command has no side mark, so the session is looked up on both sides. Both lookups
        // come before the first step and are guarded, because that step may close windows.
        QPointer<QWidget> recv = files.RecvFileFindBySessionCode(session);
        QPointer<QWidget> send = files.SendFileFindBySessionCode(session);
        if (recv && FromFilePeer(recv, senderId, "LAU"))
            files.FileStep(recv, TFileStep::SenderCancelled);
        // The step of the sending window depends on textA, while a receiving window always gets
        // SenderCancelled.
        if (send && FromFilePeer(send, senderId, "LAU"))
            files.FileStep(send, ReceiverEndStep(textA));
    } else if (code == "4" && kind == "2") {
        // Code 4 does not look for an open chat with the sender; it always makes a new window.
        joinChat(nullptr);
    } else if (code == "12" && (kind == "2" || kind == "3")) {
        // The peer accepted: it learns the message server of the session.
        QString msAddress;
        // Kept apart from the address, because a window may exist whose server address is empty.
        // That one is still answered with MSI; only a missing window gives 16.
        bool found = false;
        if (kind == "2") {
            if (QWidget *dialog = chats.FindDialogBySession(session)) {
                found = true;
                msAddress = chats.DialogInfo(dialog).MSAddress;
            }
        } else if (QWidget *window = files.SendFileFindBySessionCode(session)) {
            found = true;
            msAddress = files.SendFileMSAddress(window);
        }
        if (found)
            SendMSI("1", senderId, kind, QByteArray(), session, msAddress.toUtf8());
        else
            reply("16");
    } else if (code == "30" && kind == "2") {
        chats.CloseByBuddySession(RecordText(senderId), session);
    } else if (code == "16" && kind == "2") {
        // Our acceptance found no window of the session at the inviter: he left it before we
        // came, and no server will be named. The window we opened for it must not wait on.
        chats.InvitationGone(RecordText(senderId), session);
    }
}

// Hands one member named by a peer to the plug-in with that id, as a PeerMember message whose
// Number is the count from the command. When the plug-in is not loaded the command is dropped and
// the peer gets no answer.
void TFrm_Main_Orlin::ReceiveMEM(int index, int count, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &memberId, const QByteArray &memberName,
                                 const QByteArray &memberStatus, const QByteArray &memberMessage, const QByteArray &,
                                 const QByteArray &plugInId, const QByteArray &data)
{
    Q_UNUSED(index);
    Q_UNUSED(senderId);
    if (!ForThisUser(targets) || plugInId.isEmpty())
        return;
    const int service = NumberOr(plugInId, -1);
    PlugInHostServices *host = PlugInHost();
    if (!host || !host->IsPlugInLoaded(service))
        return;
    TBuddyInfo member;
    // UserID is Unicode text, while the record holds CP949 bytes.
    member.SetOwnerID(Cp949::fromUnicode(UserInfo->UserID));
    // The real ID is the member's ID without its prefix; the UID below keeps the whole.
    member.SetRealID(StripIDPrefix(RecordText(memberId)));
    member.SetUID(RecordText(memberId));
    member.SetName(RecordText(memberName));
    member.SetStatusCode(RecordText(memberStatus));
    member.SetStatusMessage(RecordText(memberMessage));
    TPlugInMessage message;
    message.MsgType = TPlugInMessage::PeerMember;
    message.Text = RecordText(data);
    message.Number = count;
    message.Peer = member;
    SendToPlugIn(service, message, "ReceiveMEM");
}

// The step after our 12: the peer names the message server of the session, and the window of that
// session enters it. A chat goes there by RequestERS, a receiving file window by EnterFileSession.
// Codes other than 1 are ignored.
void TFrm_Main_Orlin::ReceiveMSI(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &msAddress)
{
    if (!ForThisUser(targets) || !serviceId.isEmpty() || code != "1")
        return;
    // The address comes from another user: only a server of this service is entered.
    const QString address = QString::fromUtf8(msAddress).trimmed();
    // The same trimmed address is tested here and used below. Without a server list there is
    // nothing to compare it with, so nothing is entered.
    if (!FMSList || !FMSList->IsTrusted(address, TLoginConnect::MSPort)) {
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("ReceiveMSI dropped: not a message server of this "
                                                                "service: ") +
                                                     address);
        return;
    }
    if (kind == "2") {
        if (QWidget *dialog = Conversations().FindDialogBySession(session))
            Conversations().RequestERS(dialog, address);
        else
            LogDropped("MSI", session);
    } else if (kind == "3") {
        QWidget *window = Transfer().RecvFileFindBySessionCode(session);
        // For a sender who is not the peer, FromFilePeer logs its own line and LogDropped adds one
        // about a missing window, so two log lines may belong to one dropped command.
        if (window && FromFilePeer(window, senderId, "MSI"))
            Transfer().EnterFileSession(window, address);
        else
            LogDropped("MSI", session);
    }
}

// The common gate of the chat notices. Null means that the command is for another user, carries a
// service id, is of a kind other than 2 or 8, or names a session without a dialog. The callers
// treat these cases alike and send no answer.
QWidget *TFrm_Main_Orlin::ChatOfSession(const QByteArray &targets, const QByteArray &kind, const QByteArray &serviceId,
                                        const QByteArray &session)
{
    if (!ForThisUser(targets) || !serviceId.isEmpty() || !ChatKind(kind))
        return nullptr;
    return Conversations().FindDialogBySession(session);
}

// Like the notices that follow, it passes code and text on as raw bytes and leaves their meaning
// to the dialog. Note that the text comes before the session in the dialog's call.
void TFrm_Main_Orlin::ReceiveAWY(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &text)
{
    if (QWidget *dialog = ChatOfSession(targets, kind, serviceId, session))
        Conversations().ReceiveAWY(dialog, code, senderId, text, session, targets);
}

void TFrm_Main_Orlin::ReceivePFC(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &text)
{
    if (QWidget *dialog = ChatOfSession(targets, kind, serviceId, session))
        Conversations().ReceivePFC(dialog, code, senderId, text, session, targets);
}

void TFrm_Main_Orlin::ReceiveSHK(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session)
{
    if (QWidget *dialog = ChatOfSession(targets, kind, serviceId, session))
        Conversations().ReceiveSHK(dialog, code, senderId, session, targets);
}

void TFrm_Main_Orlin::ReceiveINK(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &text)
{
    if (QWidget *dialog = ChatOfSession(targets, kind, serviceId, session))
        Conversations().ReceiveINK(dialog, code, senderId, text, session, targets);
}

// An empty service field marks an ordinary notice, a filled one with kind 10 a call command. The
// user is tested up front because the second path cannot go through ChatOfSession, which refuses a
// filled service field.
void TFrm_Main_Orlin::ReceiveAUC(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &text)
{
    if (!ForThisUser(targets))
        return;
    if (serviceId.isEmpty()) {
        if (QWidget *dialog = ChatOfSession(targets, kind, serviceId, session))
            Conversations().ReceiveAUC(dialog, code, senderId, text, session, targets);
    } else if (kind == "10") {
        // A packed call command travels in the service field.
        if (QWidget *dialog = Conversations().FindDialogBySession(session))
            Conversations().ReceiveP2PCommand(dialog, senderId, serviceId);
    }
}

// Narrower than the other notices: kind 8, which ChatOfSession would let through, is turned away
// first. The sender and code are not used.
void TFrm_Main_Orlin::ReceiveACI(const QByteArray &, const QByteArray &, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &text7, const QByteArray &text8)
{
    if (kind != "2")
        return;
    // The two texts change places here: the dialog takes text8 first and text7 after it.
    if (QWidget *dialog = ChatOfSession(targets, kind, serviceId, session))
        Conversations().ReceiveACI(dialog, text8, text7, session, targets);
}
