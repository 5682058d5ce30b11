// Commands another user's messenger sends this one through the session server: the launch
// requests and answers of plug-ins (LAU with a service number). A peer never starts a plug-in
// here by itself: its request goes to the plug-in host as a peer's request, which the host
// confirms with the person first.
#include "client/MainWindow.h"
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

QByteArray TFrm_Main_Orlin::AddressBlock() const
{
    return (FLocalIPText + QStringLiteral("\r\n") + (UserInfo ? UserInfo->PublicIP : QString())).toUtf8();
}

void TFrm_Main_Orlin::SendLAU(const QByteArray &code, const QByteArray &to, const QByteArray &kind,
                              const QByteArray &service, const QByteArray &session, const QByteArray &textA,
                              const QByteArray &textB)
{
    if (!UserInfo || !FSocket_SS)
        return;
    const QByteArray line =
        SessionCommandLine("LAU", {code, UserInfo->UserID.toUtf8(), UserInfo->UserName.toUtf8(), UserInfo->StatusCode,
                                   UserInfo->StatusMessage.toUtf8(), to, kind, service, session, textA, textB});
    if (FSocket_SS->SendTextByBASByICP(Cp949::fromUnicode(UserInfo->UserID), RecordText(to), line, 0, false) != 0)
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("SendLAU ") + QString::fromUtf8(code) +
                                                     QStringLiteral(": no session server to send it on"));
}

void TFrm_Main_Orlin::ReceiveLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                                 const QByteArray &senderStatus, const QByteArray &senderMessage,
                                 const QByteArray &recipientIds, const QByteArray &kind, const QByteArray &serviceId,
                                 const QByteArray &sessionKey, const QByteArray &extra, const QByteArray &plugInText)
{
    try {
        if (!UserInfo || !IsInCommaList(recipientIds, UserInfo->UserID.toUtf8()))
            return;
        if (serviceId.isEmpty()) {
            // The messenger's own chat and file invitations belong to the chat and file windows.
            Pending("ReceiveLAU");
            return;
        }
        ReceivePlugInLAU(code, senderId, senderName, senderStatus, senderMessage, kind, serviceId, sessionKey, extra,
                         plugInText);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.ReceiveLAU > ") + QString::fromUtf8(e.what()));
    }
}

void TFrm_Main_Orlin::ReceivePlugInLAU(const QByteArray &code, const QByteArray &senderId, const QByteArray &senderName,
                                       const QByteArray &senderStatus, const QByteArray &senderMessage,
                                       const QByteArray &kind, const QByteArray &serviceId,
                                       const QByteArray &sessionKey, const QByteArray &textA, const QByteArray &textB)
{
    const int service = NumberOr(serviceId, -1);
    PlugInHostServices *host = PlugInHost();
    auto reply = [&](const QByteArray &answer) {
        SendLAU(answer, senderId, kind, serviceId, sessionKey, textA, AddressBlock());
    };

    if (code == "0" || code == "2") {
        // An invitation (0) or a request (2) of the peer's plug-in.
        if (UserInfo->SoundInfo())
            UserInfo->SoundInfo()->Play(TSoundInfo::RECEIVE_JOIN);
        const QByteArrayList peerTexts = {RecordText(textB),      RecordText(senderMessage), RecordText(senderStatus),
                                          RecordText(senderName), RecordText(senderId),      RecordText(sessionKey)};
        const bool started = host && host->RunPlugIn(this, service, TArrBuddyInfo(), peerTexts,
                                                     QString::fromUtf8(textA), PeerRequestMode) != 0;
        if (code == "0")
            reply(started ? "10" : "11");
        else
            reply(started ? "12" : "13");
        return;
    }

    if (service == RemoteSupportServer || service == RemoteSupportViewer) {
        if (code == "21") {
            // The remote viewer waits for an answer the peer refused; it is ended with the request.
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("EndRemoteViewer: no remote viewer program runs"));
            PostShowMessage(MainCaption, RemoteRefusedText);
        }
        return;
    }

    if (host && host->IsPlugInLoaded(service)) {
        TPlugInMessage message;
        message.MsgType = TPlugInMessage::LaunchReply;
        message.Text = RecordText(sessionKey);
        message.Number = NumberOr(code, -1);
        TBuddyInfo peer;
        if (!PersonRecord(RecordText(senderId), RecordText(senderName), peer))
            peer.SetStatusMessage(RecordText(senderMessage));
        peer.SetStatusCode(RecordText(senderStatus));
        peer.SetPeerText(RecordText(textB));
        message.Peer = peer;
        SendToPlugIn(service, message, "ReceiveLAU");
        return;
    }
    // Answering "not loaded" with "not loaded" would echo between two messengers for ever.
    if (code != "16")
        reply("16");
}
