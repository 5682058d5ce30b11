// The connection course of direct transfers and voice chats between two messengers: the
// addresses a peer offers (IPI), its connects to our local servers (CSP), the relays (CGS, RGS).
// Kind 3 goes to the file windows, a side mark choosing the send-file (marked) or the
// receive-file window; kind 4 goes to the chat window's voice part. Answers carry the mark of
// the other side's window.
#include "client/LocalListeners.h"
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "conversations/ConversationServices.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"

#include <QPointer>
#include <QTcpSocket>

// Turns what two peers report while they connect, directly or by a relay, into steps of the file
// window or chat window of the session. IPI brings addresses to try, CSP tells how such a try went
// and CGS carries the relay steps; each drops what is not meant for this user or is of another
// kind, finds the window by session code and, for files, checks that the sender is the peer of
// that transfer. ReceiveRGS has no sender or target to check and goes by its key alone.
// Connections made to this messenger are claimed from FLocalListeners by the address and port the
// peer names.
QWidget *TFrm_Main_Orlin::FileWindowOfSession(bool sendSide, const QByteArray &session)
{
    return sendSide ? Transfer().SendFileFindBySessionCode(session) : Transfer().RecvFileFindBySessionCode(session);
}

// Compares the sender byte for byte with the peer the window itself knows, so that a command from
// someone else carrying the same session code does not move the transfer. The word only names the
// command in the log.
bool TFrm_Main_Orlin::FromFilePeer(QWidget *window, const QByteArray &senderId, const char *word)
{
    // No window counts as a match, because ReceiveIPI and ReceiveCSP still have to tell the peer
    // that nothing waits for it here.
    if (!window || Transfer().FileWindowPeerId(window) == senderId)
        return true;
    TLogThread::Log(QStringLiteral("EVENT"), QLatin1String(word) + QStringLiteral(" dropped: not from the peer of the "
                                                                                  "transfer: ") +
                                                 QString::fromUtf8(senderId));
    return false;
}

// Code 2 offers addresses and starts a connect to them, 4 and 5 move the window to another step,
// and a 2 or 4 without a window is answered with 3. For example, kind 3 with code 4 sends the
// send-file window to WaitForConnection when the mark is set, and the receive-file window to
// PeerCannotListen when it is empty.
void TFrm_Main_Orlin::ReceiveIPI(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &addresses, const QByteArray &outsideAddress, const QByteArray &port,
                                 const QByteArray &sideMark)
{
    if (!ForThisUser(targets) || !serviceId.isEmpty() || (kind != "3" && kind != "4"))
        return;
    // A non-empty mark counts as set; its content is not read. For a file it picks the window,
    // while a voice chat has one dialog for both roles.
    const bool toSend = !sideMark.isEmpty();
    const bool file = kind == "3";
    QWidget *window = file ? FileWindowOfSession(toSend, session) : Conversations().FindDialogBySession(session);
    if (file && !FromFilePeer(window, senderId, "IPI"))
        return;
    if (code == "2" && window) {
        if (file)
            Transfer().TryDirectConnect(window, addresses, outsideAddress, NumberOr(port, 0));
        else
            Conversations().ReceiveIPI(window, toSend, addresses, NumberOr(port, 0), outsideAddress);
    } else if (code == "4" && window) {
        if (file)
            Transfer().FileStep(window, toSend ? TFileStep::WaitForConnection : TFileStep::PeerCannotListen);
        else
            Conversations().AudioChatStep(window, toSend ? TAudioChatStep::IPIWait : TAudioChatStep::WaitConnection,
                                          QByteArray());
    } else if (code == "5" && window) {
        if (file)
            Transfer().FileStep(window, TFileStep::PeerConnectFailed);
        else
            Conversations().AudioChatStep(window, TAudioChatStep::StartGateWay, QByteArray());
    } else if ((code == "2" || code == "4") && !window) {
        // The peer waits for a connection that will not come.
        SendIPI("3", senderId, kind, serviceId, session, QByteArray(), QByteArray(), QByteArray(),
                file ? toSend : !toSend);
    }
}

// Code 0 says that the peer has connected here. It is answered with 1 when the connection was put
// to use, 2 when none was found from that address and port, and 3 when it was found but its window
// is gone. Codes 1, 2 and 3 are these same answers arriving at the side that connected.
void TFrm_Main_Orlin::ReceiveCSP(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &address, const QByteArray &port, const QByteArray &sideMark)
{
    if (!ForThisUser(targets) || !serviceId.isEmpty() || (kind != "3" && kind != "4"))
        return;
    const bool toSend = !sideMark.isEmpty();
    const bool file = kind == "3";
    // File answers pass the mark on as it came, voice answers turn it round. The 3 sent by
    // ReceiveIPI makes the same choice, so the two must change together.
    auto reply = [&](const char *answer) {
        SendCSP(answer, senderId, kind, serviceId, session, address, port, file ? toSend : !toSend);
    };
    // The guarded pointer becomes null when the widget is destroyed, so the tests further down
    // also notice a window that closed in the meantime.
    QPointer<QWidget> window =
        file ? FileWindowOfSession(toSend, session) : Conversations().FindDialogBySession(session);
    if (file && !FromFilePeer(window, senderId, "CSP"))
        return;

    // The connection is taken before the window is tested, so that one whose window has gone is
    // claimed and deleted here.
    if (code == "0") {
        // The peer connected to our local server from that address and port.
        QTcpSocket *connection =
            FLocalListeners->Take(file ? TLocalListeners::TransferFile : TLocalListeners::AudioChat,
                                  QString::fromUtf8(address), quint16(NumberOr(port, 0)));
        if (!window) {
            reply(connection ? "3" : "2");
            delete connection;
            return;
        }
        // The window waits, but no such connection came in. A sending file window and a voice chat
        // with an empty mark take a step of their own, a receiving file window answers 2, and a
        // voice chat with the mark set does nothing.
        if (!connection) {
            if (file && toSend)
                Transfer().FileStep(window, TFileStep::PeerConnectionNotAccepted);
            else if (file)
                reply("2");
            else if (!toSend)
                Conversations().AudioChatStep(window, TAudioChatStep::CSPConnected2, QByteArray());
            return;
        }
        // True means that the window has taken over the connection, and only then does 1 go out.
        // On false it still belongs to this method.
        const bool started = file ? Transfer().StartAsServer(window, connection)
                                  : Conversations().AudioChatCSPResult(window, connection);
        if (started) {
            reply("1");
        } else {
            // Not taken (already started, or cancelled): nobody else will claim it.
            delete connection;
        }
        return;
    }
    // Handled ahead of the missing-window answer below and never answered itself; otherwise two
    // sides that had both lost their windows would send 3 to each other without end.
    if (code == "3") {
        if (window && file)
            Transfer().FileStep(window, TFileStep::PeerWindowNotFound);
        else if (window)
            Conversations().AudioChatStep(window, TAudioChatStep::CSPNotFound, QByteArray());
        return;
    }
    // Unknown codes leave here, before the missing window is answered, so that they do not draw a
    // 3.
    if (code != "1" && code != "2")
        return;
    if (!window) {
        reply("3");
        return;
    }
    if (code == "1" && file)
        Transfer().FileStep(window, TFileStep::StartAsClient);
    else if (code == "1")
        Conversations().AudioChatStep(window, TAudioChatStep::CSPConnected, QByteArray());
    else if (file)
        Transfer().FileStep(window, toSend ? TFileStep::WaitForConnection : TFileStep::PeerRejectedConnection);
    else
        Conversations().AudioChatStep(window, toSend ? TAudioChatStep::CSPConnected2 : TAudioChatStep::WaitConnection,
                                      QByteArray());
}

// Moves a transfer or voice chat along its relay steps and sends no answer itself. A code that
// does not fit the side is dropped silently: 11 starts a receive-file window, but with the mark
// set it matches no branch.
void TFrm_Main_Orlin::ReceiveCGS(const QByteArray &code, const QByteArray &senderId, const QByteArray &targets,
                                 const QByteArray &kind, const QByteArray &serviceId, const QByteArray &session,
                                 const QByteArray &relayAddress, const QByteArray &relayNumber,
                                 const QByteArray &sideMark)
{
    if (!ForThisUser(targets) || !serviceId.isEmpty() || (kind != "3" && kind != "4"))
        return;
    const bool toSend = !sideMark.isEmpty();
    // A voice chat needs neither the mark nor the relay address; it gets relayNumber, and that
    // with code 10 alone.
    if (kind == "4") {
        QWidget *dialog = Conversations().FindDialogBySession(session);
        if (!dialog)
            return;
        if (code == "10")
            Conversations().AudioChatStep(dialog, TAudioChatStep::CGSConnected, relayNumber);
        else if (code == "11")
            Conversations().AudioChatStep(dialog, TAudioChatStep::CGS4, QByteArray());
        else if (code == "20")
            Conversations().AudioChatStep(dialog, TAudioChatStep::CGS2, QByteArray());
        else if (code == "21")
            Conversations().AudioChatStep(dialog, TAudioChatStep::CGSFailed, QByteArray());
        return;
    }
    QWidget *window = FileWindowOfSession(toSend, session);
    // Null is tested first because FromFilePeer lets a missing window pass.
    if (!window || !FromFilePeer(window, senderId, "CGS"))
        return;
    if (code == "10" && toSend)
        Transfer().StartSendByRelay(window, relayAddress, relayNumber);
    else if (code == "10")
        Transfer().RecvFileConnectRelayServer(window, relayAddress, relayNumber);
    else if (code == "11" && !toSend)
        Transfer().StartReceiveByRelay(window, relayAddress, relayNumber);
    else if (code == "20" && !toSend)
        Transfer().FileStep(window, TFileStep::NoRelayServer);
    else if (code == "21")
        Transfer().FileStep(window, TFileStep::PeerRelayConnectFailed);
}

// The kind is a number of its own here: 1 is a file and 2 a voice chat, not the 3 and 4 of the
// other commands. For files only the sending window is looked up; the receiving one gets its relay
// from ReceiveCGS.
void TFrm_Main_Orlin::ReceiveRGS(quint8 kind, const QByteArray &code, const QByteArray &key, const QByteArray &address)
{
    if (kind == 1) {
        if (QWidget *window = Transfer().SendFileFindBySessionCode(key))
            Transfer().SendFileConnectRelayServer(window, code, address);
    } else if (kind == 2) {
        if (QWidget *dialog = Conversations().FindDialogBySession(key))
            Conversations().AudioChatStep(dialog, TAudioChatStep::RGS, address);
    }
}

quint16 TFrm_Main_Orlin::ActiveInIdTCPServer_TransferFile()
{
    return FLocalListeners->Activate(TLocalListeners::TransferFile);
}

quint16 TFrm_Main_Orlin::ActiveInIdTCPServer_TransferAudioChat()
{
    return FLocalListeners->Activate(TLocalListeners::AudioChat);
}

// The caller owns the connection it gets, as ReceiveCSP does when it deletes one it cannot use.
// Null means that no connection from that address and port was found.
QTcpSocket *TFrm_Main_Orlin::FindTransferFileConnection(const QString &peerAddress, quint16 peerPort)
{
    return FLocalListeners->Take(TLocalListeners::TransferFile, peerAddress, peerPort);
}

QTcpSocket *TFrm_Main_Orlin::FindAudioChatConnection(const QString &peerAddress, quint16 peerPort)
{
    return FLocalListeners->Take(TLocalListeners::AudioChat, peerAddress, peerPort);
}
