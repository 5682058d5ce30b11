// The message-server connections of the main window: one pooled connection per server, asked
// for by the windows that send notes and chats, connected on request of the socket layer and
// tried twice before the person is told; the choice of a server for each purpose (RMS, RDR).
#include "client/MainWindow.h"
#include "client/MessageServerFlush.h"
#include "client/SessionCommandLine.h"
#include "conversations/ConversationServices.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "platform/Messages.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/MSList.h"
#include "protocol/SavedMsgInfo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

const QString MSDisconnectedText =
    QString::fromUtf8("서버(MS)와의 연결이 끊어졌습니다. 서버와 연결 중인 창이 닫힙니다.");

} // namespace

TCSocket *TFrm_Main_Orlin::GetMSConnection(const QString &address, const QByteArray &firstLine)
{
    if (address.trimmed().isEmpty() || !UserInfo || !FMSList)
        return nullptr;
    return FMSList->Acquire(address.trimmed(), TLoginConnect::MSPort, firstLine, [this] {
        // Owned by the window as well, so none outlives it (see ShutDown).
        auto *conn = new TCSocket_CT_MS(this, *UserInfo, *this, *FMSList);
        conn->setParent(this);
        return conn;
    });
}

void TFrm_Main_Orlin::TrustMessageServer(const QString &address)
{
    // Trust lasts for this login only: the logout forgets it and the next login starts afresh.
    if (!UserInfo || UserInfo->LoginState == 0 || !FMSList)
        return;
    FMSList->TrustServer(address.trimmed(), TLoginConnect::MSPort);
}

void TFrm_Main_Orlin::ConnectMS(TCSocket *conn, const QString &address)
{
    if (!conn)
        return;
    if (conn->TryCount == 0) {
        conn->OnConnectFail = [this](TCSocket *s) {
            OnMSConnectFail(s);
        };
        conn->OnLoginFail = [](TCSocket *) {
        };
    }
    SocketLoginLink<TCSocket> link(*conn);
    FLoginConnect->ConnectMS(link, address);
}

void TFrm_Main_Orlin::OnMSConnectFail(TCSocket *conn)
{
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("OnMSConnectFail"));
    if (!UserInfo || UserInfo->LoginState != 2 || !FMSList)
        return;
    const bool lastRound = conn->TryCount >= 2;
    ConnectMS(conn, conn->Address());
    // Both rounds failed: the text is shown and the connection leaves the pool.
    if (lastRound)
        FMSList->FreeMS(static_cast<TCSocket_CT_MS *>(conn));
}

void TFrm_Main_Orlin::HandleMSDisconnect(TCSocket *conn)
{
    if (!conn)
        return;
    // When the whole service goes down (a restart, a cut network), the session connection's end
    // may come a moment after this one: then the sign-in again keeps the windows with what they
    // hold. Only a message server lost alone closes the windows it served.
    const QString address = conn->Address();
    const quint16 port = conn->Port();
    QTimer::singleShot(MSDropGraceMs, this, [this, address, port] {
        if (UserInfo && UserInfo->LoginState == 2 && !FShuttingDown)
            CloseWindowsOfMS(address, port);
    });
}

void TFrm_Main_Orlin::CloseWindowsOfMS(const QString &address, quint16 port)
{
    try {
        ConversationServices &conversations = Conversations();
        TransferServices &transfer = Transfer();
        const int chats = conversations.ConnectedDialogCount();
        const int sessions = chats + conversations.ConnectedFormCount() + transfer.SendFileActiveSessionCount() +
                             transfer.RecvFileActiveSessionCount();
        if (sessions == 0)
            return;
        // Asked before the windows close: a chat on another server keeps the person undisturbed.
        const bool chatOnThisServer = conversations.IsMSInUse(address, port);
        conversations.FormCountOfMS(address, port);
        conversations.DialogCountOfMS(address, port);
        transfer.SendFileCloseByMSConnection(address, port);
        transfer.RecvFileCloseByMSConnection(address, port);
        if (chats == 0 || chatOnThisServer)
            PostShowMessage(MainCaption, MSDisconnectedText);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.HandleMSDisconnect > ") + QString::fromUtf8(e.what()));
    }
}

void TFrm_Main_Orlin::HandleSocketCommand(const TSocketCommand &command)
{
    TCSocket *conn = command.Connection;
    if (!conn || !FMSList)
        return;
    auto *ms = qobject_cast<TCSocket_CT_MS *>(conn);
    if (command.Command == QLatin1String("FREE")) {
        // The pool has already let go of it; the connection ends here, outside its own calls, once
        // the last lines its windows gave it are written (the chats' EXS at a log-out).
        if (ms && !FMSList->FindMS(ms)) {
            const QPointer<TCSocket_CT_MS> leaving = ms;
            // At the end, also once what it has received is handed over, as the end waits for it.
            (FApplicationEnding ? msflush::WhenWrittenAndRead : msflush::WhenWritten)(
                this,
                [leaving] { return leaving ? QList<TCSocket_CT_MS *>{leaving.data()} : QList<TCSocket_CT_MS *>{}; },
                QDeadlineTimer(msflush::LimitMs),
                [this, leaving] {
                    if (!leaving || (FMSList && FMSList->FindMS(leaving)))
                        return;
                    leaving->Disconnect();
                    delete leaving.data();
                });
        }
    } else if (command.Command == QLatin1String("DISCONNECT")) {
        conn->Disconnect();
    } else if (ms && FMSList->IsTrusted(command.Command.trimmed(), TLoginConnect::MSPort)) {
        // A new request for the server: both tries again, whatever earlier rounds did.
        conn->TryCount = 0;
        ConnectMS(conn, command.Command);
    } else {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.HandleSocketCommand > connect to an unknown server refused"));
    }
}

void TFrm_Main_Orlin::HandleSocketInfo(const TSocketInfo &info)
{
    PostShowMessage(info.Caption, info.Text);
}

void TFrm_Main_Orlin::SendRMS(quint8 kind, const QByteArray &key, QString &address)
{
    // A pooled server serves at once; otherwise the session server names one (ReceiveRMS).
    address.clear();
    if (FMSList) {
        if (TCSocket_CT_MS *pooled = FMSList->GetOneMS()) {
            address = pooled->Address();
            return;
        }
    }
    SendSessionLine(SessionCommandLine("RMS", {QByteArray::number(kind), key}));
}

void TFrm_Main_Orlin::SendRDR(const QString &address, const QByteArray &key)
{
    GetMSConnection(address, TCSocket_CT_MS::RDRLine(key));
}

void TFrm_Main_Orlin::ReceiveRMS(quint8 kind, const QByteArray &code, const QByteArray &key, const QByteArray &address)
{
    const QString server = QString::fromUtf8(address);
    switch (kind) {
    case 0:
        GetMSConnection(server, QByteArray());
        break;
    case 1:
    case 9: {
        if (code != "10")
            break;
        const QByteArray savedKind = kind == 1 ? QByteArray("1") : QByteArray("4");
        if (TSavedMsgInfo *saved = UserInfo ? UserInfo->Store<TSavedMsgInfo>() : nullptr)
            saved->Clear(savedKind);
        GetMSConnection(server, TCSocket_CT_MS::SMLLine(savedKind, 100));
        break;
    }
    case 2:
    case 3:
        if (QWidget *composer = Conversations().FindSendMsgByKey(key))
            Conversations().RequestMKR(composer, kind, code, server);
        break;
    case 5:
    case 6:
        if (QWidget *dialog = Conversations().FindDialogByKey(key))
            Conversations().RequestMKS(dialog, kind, code, server);
        break;
    case 7:
        if (QWidget *window = Transfer().SendFileFindByKey(key))
            Transfer().MakeFileSession(window, kind, code, server);
        break;
    default:
        break;
    }
}

void TFrm_Main_Orlin::WhenServersRead(QDeadlineTimer deadline, std::function<void()> then)
{
    msflush::WhenWrittenAndRead(
        this, [this] { return findChildren<TCSocket_CT_MS *>(Qt::FindDirectChildrenOnly); }, deadline, std::move(then));
}

void TFrm_Main_Orlin::LogoutOnceRead(std::function<void()> then)
{
    // Lines that came while the program was held a moment (a busy machine, a slow disk) still
    // wait in a connection or in its hand-overs: a sign-out at once would close their chats and
    // the history before they arrive. At once when nothing waits; a second request meanwhile is
    // the same sign-out.
    if (FLogoutReading)
        return;
    FLogoutReading = true;
    WhenServersRead(QDeadlineTimer(msflush::LimitMs), [this, then = std::move(then)] {
        FLogoutReading = false;
        // What the connections handed over and this window has not handled yet, handled while
        // the chats and the history are still there.
        QCoreApplication::sendPostedEvents(this, platform::WindowMessageEvent::type());
        Logout(true);
        if (then)
            then();
    });
}
