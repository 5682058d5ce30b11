/*
 * Walks the dispatch link through its login dialogue, where each accepted server answer triggers
 * the next step. Connecting attaches a receive thread, incoming bytes go to it, and the lines it
 * recognises come back through PerformCommand to HandleCommand. There a hello is answered with the
 * verification frame, an accepted verification with the session-server request, and the answer to
 * that goes to the main window. A refused step posts a failure text instead and sends nothing
 * further.
 */
#include "protocol/CSocket_CT_DS.h"

#include "core/UserInfo.h"

// Keep the entries in the order of the Command enum, since HandleCommand switches on the entry's
// index.
const TProtocols TCSocket_CT_DS::Protocols = {{"INF", 2}, {"PNG", 1}, {"NFS", 3}, {"HLO", 2}, {"VRF", 2}, {"RSS", 3}};

const QString TCSocket_CT_DS::VerifyFailText =
    QStringLiteral("회사 코드가 일치하지 않습니다. 관리자에게 문의하시길 바랍니다. (");
const QString TCSocket_CT_DS::RssFailText =
    QStringLiteral("사용하시는 ID와 비밀번호를 확인하고 재시도 해주시기 바랍니다.\r\n"
                   "지속적으로 접속이 안되는 경우 관리자에게 문의 주세요.\r\n");

TCSocket_CT_DS::TCSocket_CT_DS(QObject *MainForm, const TUserInfo &User, const QString &ServiceDeskLine)
    : TCSocket(MainForm, 5000, 30000, QStringLiteral("CT:DS"))
    , user_(User)
    , serviceDeskLine_(ServiceDeskLine)
{}

void TCSocket_CT_DS::LogEvent(const QString &text) const
{
    Log(QStringLiteral("EVENT"), ClassName() + text);
}

// Login method "N" sends the encoded login ID; other methods send the fixed word, giving "RSS
// CERTIFICATION 1" and CR LF, so the ID stays out of the line.
QByteArray TCSocket_CT_DS::RSSLine(const TUserInfo &User)
{
    const QByteArray who =
        User.LoginMethod == QLatin1String("N") ? EncodeDOP(User.LoginID.toUtf8()) : QByteArray("CERTIFICATION");
    return "RSS " + who + " 1\r\n";
}

void TCSocket_CT_DS::OnCSocketConnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    TCSocket::OnCSocketConnect(Sender, Socket);
    AttachRecvThread(Socket, new TCPacketThread_CT_DS(this, &Socket));
}

void TCSocket_CT_DS::OnCSocketDisconnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    // An accepted VRF switches pinging on again; clearing the time keeps a new connection from
    // inheriting the old one's last answer.
    SetPingTime(60000, false);
    SetLastPingTime(QDateTime());
    TCSocket::OnCSocketDisconnect(Sender, Socket);
}

void TCSocket_CT_DS::OnCSocketRead(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    TCSocket::OnCSocketRead(Sender, Socket);
    ReadIntoRecvThread(Socket, QStringLiteral("DS(R)"));
}

void TCSocket_CT_DS::OnCSocketWrite(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    SendGreetingOnce();
    TCSocket::OnCSocketWrite(Sender, Socket);
}

void TCSocket_CT_DS::HandleCommand(int Index, const TLineSegments &Segments)
{
    const QByteArrayView code = Segments.value(1);
    bool ok = false;
    // A code must parse as the number 10 to succeed: "10" passes, while "1x" or an empty code
    // parses to 0 and fails. Just VRF and RSS look at the result.
    const bool success = code.toInt(&ok) == 10 && ok;
    switch (Index) {
    case PNG:
        SetLastPingTime(QDateTime::currentDateTime());
        break;
    case HLO:
        LogEvent(QStringLiteral(" Hello - ") + ClientSocket().socket().remoteAddress());
        SetConnectSuccess(true);
        SendText(VrfFrame());
        break;
    case VRF:
        if (!success) {
            LogEvent(QStringLiteral(" Verify NO - ") + QString::fromUtf8(code));
            PostResultMessage(0, VerifyFailText + QString::fromUtf8(code) + QLatin1Char(')'));
            break;
        }
        LogEvent(QStringLiteral(" Verify OK"));
        SetLoginSuccess(true);
        SendTextByBas(RSSLine(user_), 0);
        SetPingTime(60000, true);
        break;
    case RSS:
        if (!success) {
            LogEvent(QStringLiteral(" RSS NO - ") + QString::fromUtf8(code));
            PostResultMessage(0, RssFailText + serviceDeskLine_);
            break;
        }
        LogEvent(QStringLiteral(" RSS OK"));
        PostResultMessage(2, Segments.Text(2));
        break;
    default: // INF runs in the receive thread's notice handler; NFS is accepted and ignored
        break;
    }
}

TCPacketThread_CT_DS::TCPacketThread_CT_DS(TCSocket_CT_DS *Socket, platform::StreamSocket *WinSocket)
    : TCPacketThread(Socket, WinSocket, TCSocket_CT_DS::Protocols, true, true, true, true, true, true, true)
    , ds_(Socket)
{}

void TCPacketThread_CT_DS::PerformCommand(int Index)
{
    // No thread switch is made here, so this must already run on the main thread, as HandleCommand
    // requires.
    ds_->HandleCommand(Index, Segments());
}
