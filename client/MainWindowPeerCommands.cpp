// Commands between two messengers relayed by the session server: the builders of every relayed
// line, and the launch requests and answers of plug-ins (LAU with a service number). A peer never
// starts a plug-in here by itself: its request goes to the plug-in host as a peer's request,
// which the host confirms with the person first.
#include "client/MainWindow.h"
#include "client/RemoteControlPrograms.h"
#include "client/SessionCommandLine.h"
#include "contacts/PlugInHostServices.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/CSocket.h"

namespace {

// Services of the outside remote-support programs, which the host starts itself.
constexpr int RemoteSupportServer = 111;
constexpr int RemoteSupportViewer = 112;
// RunPlugIn's mode for a start another user asked for.
constexpr int PeerRequestMode = 2;

const QString RemoteRefusedText = QString::fromUtf8("상대방이 원격 요청을 거절하셨습니다.");

} // namespace

// Two lines, the local address text and then the public one, joined by CR LF. Without a user
// record the second line is empty but the separator stays, so the first line keeps its place.
// ReceivePlugInLAU sends this block as the last text of its answers.
QByteArray TFrm_Main_Orlin::AddressBlock() const
{
    return (LocalIPText() + QStringLiteral("\r\n") + (UserInfo ? UserInfo->PublicIP : QString())).toUtf8();
}

// All commands to a peer in this part of the window end here. Without a user record or a session
// socket the line is dropped silently, and since nothing is returned, a caller cannot tell whether
// it went out.
void TFrm_Main_Orlin::SendRelayed(const QByteArray &to, const QByteArray &line)
{
    if (!UserInfo || !FSocket_SS)
        return;
    // Two encodings meet here: the sender's id for the socket call is CP949, while the line itself
    // carries the id in UTF-8 from OwnIdField. On a nonzero result only the first three letters of
    // the line are logged, enough to name the command, such as LAU, without writing its contents
    // to the log.
    if (FSocket_SS->SendTextByBASByICP(Cp949::fromUnicode(UserInfo->UserID), RecordText(to), line, 0, false) != 0)
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("SendRelayed ") + QString::fromLatin1(line.left(3)) +
                                                     QStringLiteral(": no session server to send it on"));
}

// Gives an empty field without a user record; that does no harm in the relayed commands, because
// SendRelayed then sends nothing.
QByteArray TFrm_Main_Orlin::OwnIdField() const
{
    return UserInfo ? UserInfo->UserID.toUtf8() : QByteArray();
}

// The eleven fields stand in the same order as the parameters of ReceiveLAU, so a change to one
// has to be made in the other too. The user's name, status and status message travel along, which
// lets the receiver describe a sender it has no record of.
void TFrm_Main_Orlin::SendLAU(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                              const QByteArray &service, const QByteArray &session, const QByteArray &textA,
                              const QByteArray &textB)
{
    // SendRelayed makes the same check, but too late for this method: the user's name and status
    // are read while the line is being built.
    if (!UserInfo)
        return;
    SendRelayed(
        to, SessionCommandLine("LAU", {code, OwnIdField(), UserInfo->UserName.toUtf8(), UserInfo->StatusCode,
                                       UserInfo->StatusMessage.toUtf8(), to, kind, service, session, textA, textB}));
}

// Index and count go out as decimal text ahead of the sender's id. The member fields are passed on
// unchanged, so the caller must supply them already encoded for the line. The parameter ninth is
// the ninth field of the line, after the member's message.
void TFrm_Main_Orlin::SendMEM(int index, int count, const QByteArray &to, const QByteArray &memberId,
                              const QByteArray &memberName, const QByteArray &memberStatus,
                              const QByteArray &memberMessage, const QByteArray &ninth, const QByteArray &plugInId,
                              const QByteArray &data)
{
    SendRelayed(to,
                SessionCommandLine("MEM", {QByteArray::number(index), QByteArray::number(count), OwnIdField(), to,
                                           memberId, memberName, memberStatus, memberMessage, ninth, plugInId, data}));
}

// Ten fields, the last being the side mark: empty when isSenderSide is true and "1" when it is
// false.
void TFrm_Main_Orlin::SendIPI(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                              const QByteArray &service, const QByteArray &session, const QByteArray &addresses,
                              const QByteArray &outsideAddress, const QByteArray &port, bool isSenderSide)
{
    SendRelayed(to, SessionCommandLine("IPI", {code, OwnIdField(), to, kind, service, session, addresses,
                                               outsideAddress, port, SideMark(isSenderSide)}));
}

void TFrm_Main_Orlin::SendMSI(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                              const QByteArray &service, const QByteArray &session, const QByteArray &msAddress)
{
    SendRelayed(to, SessionCommandLine("MSI", {code, OwnIdField(), to, kind, service, session, msAddress}));
}

// The caller chooses the command word, because the commands sent this way share one layout of
// seven fields with the text at the end.
void TFrm_Main_Orlin::SendChatText(const char *word, const QByteArray &code, const QByteArray &to,
                                   const QByteArray &kind, const QByteArray &service, const QByteArray &session,
                                   const QByteArray &text)
{
    SendRelayed(to, SessionCommandLine(word, {code, OwnIdField(), to, kind, service, session, text}));
}

void TFrm_Main_Orlin::SendSHK(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                              const QByteArray &service, const QByteArray &session)
{
    SendRelayed(to, SessionCommandLine("SHK", {code, OwnIdField(), to, kind, service, session}));
}

// Like SendChatText this serves several command words, here with nine fields that end in address,
// port and side mark.
void TFrm_Main_Orlin::SendConnectStep(const char *word, const QByteArray &code, const QByteArray &to,
                                      const QByteArray &kind, const QByteArray &service, const QByteArray &session,
                                      const QByteArray &address, const QByteArray &port, bool isSenderSide)
{
    SendRelayed(to, SessionCommandLine(
                        word, {code, OwnIdField(), to, kind, service, session, address, port, SideMark(isSenderSide)}));
}

QByteArray TFrm_Main_Orlin::SideMark(bool isSenderSide)
{
    // The receiver routes a file command with a mark to its send-file window.
    return isSenderSide ? QByteArray() : QByteArray("1");
}

void TFrm_Main_Orlin::SendRGS(quint8 kind, const QByteArray &key)
{
    // This line goes out through SendSessionLine and names no recipient, unlike the relayed
    // commands above. The kind is written as decimal text, so 5 becomes the character "5" and not
    // a byte of value 5.
    SendSessionLine(SessionCommandLine("RGS", {QByteArray::number(kind), key}));
}

// Sorts an incoming LAU: without a service number it is the messenger's own and goes to
// ReceiveOwnLAU, otherwise it concerns a plug-in. A std::exception from either path is logged and
// ends here, so it does not reach the caller.
void TFrm_Main_Orlin::ReceiveLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                                 const QByteArray &senderStatus, const QByteArray &senderMessage,
                                 const QByteArray &recipientIds, const QByteArray &kind, const QByteArray &serviceId,
                                 const QByteArray &sessionKey, const QByteArray &extra, const QByteArray &plugInText)
{
    try {
        // The recipients are a comma-separated list in UTF-8, and a command that does not name
        // this user is ignored. This check also guarantees a user record for the methods called
        // below, which use UserInfo without testing it.
        if (!UserInfo || !IsInCommaList(recipientIds, UserInfo->UserID.toUtf8()))
            return;
        if (serviceId.isEmpty()) {
            ReceiveOwnLAU(code, senderId, senderName, senderStatus, senderMessage, recipientIds, kind, sessionKey,
                          extra, plugInText);
            return;
        }
        ReceivePlugInLAU(code, senderId, senderName, senderStatus, senderMessage, kind, serviceId, sessionKey, extra,
                         plugInText);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.ReceiveLAU > ") + QString::fromUtf8(e.what()));
    }
}

// Describes the sender for a plug-in. A listed person keeps the stored status message, and an
// unlisted one gets the message from the command. The status code is taken from the command in
// both cases. Id and name pass through RecordText first, because PersonRecord compares them with
// the stored records.
TBuddyInfo TFrm_Main_Orlin::SenderRecord(const QByteArray &senderId, const QByteArray &senderName,
                                         const QByteArray &senderStatus, const QByteArray &senderMessage)
{
    TBuddyInfo peer;
    if (!PersonRecord(RecordText(senderId), RecordText(senderName), peer))
        peer.SetStatusMessage(RecordText(senderMessage));
    peer.SetStatusCode(RecordText(senderStatus));
    return peer;
}

// Codes 0 and 2 ask for a start and are answered with 10 or 11, and 12 or 13, the lower number of
// each pair meaning that it started. A request with code 2 whose plug-in starts is thus answered
// with 12. Any other code is treated as an answer and goes to the plug-in if it is loaded.
void TFrm_Main_Orlin::ReceivePlugInLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                                       const QByteArray &senderStatus, const QByteArray &senderMessage,
                                       const QByteArray &kind, const QByteArray &serviceId,
                                       const QByteArray &sessionKey, const QByteArray &textA, const QByteArray &textB)
{
    // A service number that cannot be read becomes -1, which matches neither of the remote-support
    // services.
    const int service = NumberOr(serviceId, -1);
    PlugInHostServices *host = PlugInHost();
    // Kind, service, session key and the first text go back exactly as they came, so that the
    // asker can match the answer to its request. Only the last text is replaced, by this side's
    // addresses.
    auto reply = [&](const QByteArray &answer) {
        SendLAU(answer, senderId, kind, serviceId, sessionKey, textA, AddressBlock());
    };

    if (code == "0" || code == "2") {
        // An invitation (0) or a request (2) of the peer's plug-in.
        if (UserInfo->SoundInfo())
            UserInfo->SoundInfo()->Play(TSoundInfo::RECEIVE_JOIN);
        // These six texts are told apart only by position, so their order must stay as it is. The
        // peer is described by them alone, as the list of people passed to RunPlugIn is empty.
        const QByteArrayList peerTexts = {RecordText(textB),      RecordText(senderMessage), RecordText(senderStatus),
                                          RecordText(senderName), RecordText(senderId),      RecordText(sessionKey)};
        // A missing plug-in host counts as a failed start, so the peer still gets an answer, 11 or
        // 13, and is not left waiting.
        const bool started = host && host->RunPlugIn(this, service, TArrBuddyInfo(), peerTexts,
                                                     QString::fromUtf8(textA), PeerRequestMode) != 0;
        if (code == "0")
            reply(started ? "10" : "11");
        else
            reply(started ? "12" : "13");
        return;
    }

    // This comes after the start requests, so codes 0 and 2 for these services still reach
    // RunPlugIn. Their answers end here whatever the code, without a plug-in message and without
    // the 16 sent below.
    if (service == RemoteSupportServer || service == RemoteSupportViewer) {
        // The viewer to close is named by up to 16 characters of the session key, starting at
        // position 4: "ABCD0123456789012345XY" gives "0123456789012345". A key of four characters
        // or fewer gives an empty text.
        if (code == "21") {
            // The viewer started for the request waits for a host that will not come: it is asked
            // to log out and close, and the person is told why here, once.
            RemoteControl().EndRemoteViewer(QString::fromUtf8(sessionKey).mid(4, 16));
            PostShowMessage(MainCaption, RemoteRefusedText);
        }
        return;
    }

    if (host && host->IsPlugInLoaded(service)) {
        TPlugInMessage message;
        message.MsgType = TPlugInMessage::LaunchReply;
        message.Text = RecordText(sessionKey);
        // A code that is not a number reaches the plug-in as -1.
        message.Number = NumberOr(code, -1);
        TBuddyInfo peer = SenderRecord(senderId, senderName, senderStatus, senderMessage);
        // In an answer built by the reply above, this text is the peer's address block, so the
        // plug-in receives the addresses together with the person.
        peer.SetPeerText(RecordText(textB));
        message.Peer = peer;
        SendToPlugIn(service, message, "ReceiveLAU");
        return;
    }
    // Answering "not loaded" with "not loaded" would echo between two messengers for ever.
    if (code != "16")
        reply("16");
}
