/*
 * Runs the life of a message-server connection, from waiting requests to its own release. Lines
 * asked for before login wait in a list that SetLoginSuccess empties in order. Received bytes go
 * to the receive thread, which brings commands, joined messages and cancel messages back to the
 * main thread. A disconnect resets the ping and paging state and, when the link is spent, hands
 * the object to the pool; deletion itself is left to a timer and the event loop.
 */
#include "protocol/CSocket_CT_MS.h"

#include "core/UserInfo.h"
#include "protocol/MSList.h"
#include "protocol/MainWindowServices.h"
#include "protocol/RmcPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QTimer>
#include <exception>

TCSocket_CT_MS::TCSocket_CT_MS(QObject *MainForm, TUserInfo &User, MainWindowServices &Main, TMSList &Pool)
    : TCSocket(MainForm, 5000, 30000, QStringLiteral("CT:MS"))
    , user_(User)
    , main_(Main)
    , pool_(Pool)
    , freeTimer_(new QTimer(this))
{
    SetPort(DefaultPort);
    // The timer repeats by default, so OnFreeTimer stops it at the first tick, one second after
    // StartFreeTimer.
    freeTimer_->setInterval(1000);
    connect(freeTimer_, &QTimer::timeout, this, &TCSocket_CT_MS::OnFreeTimer);
}

TCSocket_CT_MS::~TCSocket_CT_MS() = default;

void TCSocket_CT_MS::LogEvent(const QString &text) const
{
    Log(QStringLiteral("EVENT"), ClassName() + text);
}

void TCSocket_CT_MS::ShowInfo(const QString &caption, const QString &text, const QString &code) const
{
    // For example "Refused (" with code 12 shows "Refused (12)"; a text with another ending is
    // shown unchanged and the code is dropped.
    PostInfoMessage(caption, text.endsWith(QLatin1Char('(')) ? text + code + QLatin1Char(')') : text);
}

void TCSocket_CT_MS::Release()
{
    pool_.DeleteMS(this);
}

void TCSocket_CT_MS::ReleaseByAddress()
{
    pool_.DeleteMSByAddress(Address(), Port());
}

void TCSocket_CT_MS::SendTextOrQueue(const QByteArray &Text)
{
    if (Text.isEmpty())
        return;
    // The list request is noted when it is asked for, even if the line then waits for the login;
    // the flush in SetLoginSuccess bypasses this method, so it is not noted twice.
    if (Text.startsWith("SML "))
        savedNotePages_.Asked(true);
    if (LoginSuccess())
        SendTextByBas(Text, 0);
    else
        pendingLines_.append(Text);
}

int TCSocket_CT_MS::PopPendingText(QByteArray &Text)
{
    // Counted before the removal, so the last waiting line still returns 1 and the loop in
    // SetLoginSuccess sends it; the next call returns 0 and leaves Text untouched.
    const int count = int(pendingLines_.size());
    if (count > 0)
        Text = pendingLines_.takeFirst();
    return count;
}

void TCSocket_CT_MS::StartFreeTimer()
{
    freeTimer_->start();
}

void TCSocket_CT_MS::OnFreeTimer()
{
    freeTimer_->stop();
    deleteLater();
}

bool TCSocket_CT_MS::FreeTimerActive() const
{
    return freeTimer_->isActive();
}

void TCSocket_CT_MS::SetLoginSuccess(bool Value)
{
    TCSocket::SetLoginSuccess(Value);
    if (!Value)
        return;
    QByteArray line;
    while (PopPendingText(line) > 0)
        SendTextByBas(line, 0);
}

void TCSocket_CT_MS::OnCSocketConnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    TCSocket::OnCSocketConnect(Sender, Socket);
    // The reassembly set belongs to the user record and outlives every connection.
    AttachRecvThread(Socket, new TCPacketThread_CT_MS(this, &Socket, user_.Store<TMsgPacketInfo>()));
}

void TCSocket_CT_MS::OnCSocketRead(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    TCSocket::OnCSocketRead(Sender, Socket);
    ReadIntoRecvThread(Socket, QStringLiteral("MS(R)"));
}

void TCSocket_CT_MS::OnCSocketWrite(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    SendGreetingOnce();
    TCSocket::OnCSocketWrite(Sender, Socket);
}

void TCSocket_CT_MS::OnCSocketDisconnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    SetPingTime(60000, false);
    SetLastPingTime(QDateTime());
    savedNotePages_.Reset();
    TCSocket::OnCSocketDisconnect(Sender, Socket);
    if (LoginSuccess())
        main_.HandleMSDisconnect(this);
    // A drop after the server's hello, or the end of the second connect round: the connection
    // is of no further use. One the pool disconnected for idling has these flags cleared.
    if (ConnectSuccess() || (AttemptCount() > 4 && TryCount > 1)) {
        // Without a hello, AttemptCount 5 with TryCount 2 ends here, while AttemptCount 5 with
        // TryCount 1 keeps the object and its waiting lines for another round.
        pendingLines_.clear();
        pool_.FreeMS(this);
    }
}

void TCSocket_CT_MS::HandOver(const TMsgPacketData &Message)
{
    LogEvent(QStringLiteral(" NewMsg"));
    // The message belongs to PerformMSG and is destroyed when that returns, while the posted one
    // is read later, so it must be a copy of its own.
    std::shared_ptr<TMsgPacketData> copy(TMsgPacketData::CreateCopy(Message));
    PostMsgPacket(std::move(copy), QVariant::fromValue(TCSocket_CT_MS_Data{Address(), qint32(Port())}));
}

// --- Receive thread ---

TCPacketThread_CT_MS::TCPacketThread_CT_MS(TCSocket_CT_MS *Socket, platform::StreamSocket *WinSocket,
                                           TMsgPacketInfo *Notes)
    : TCPacketThread(Socket, WinSocket, TCSocket_CT_MS::Protocols, true, true, true, true, true, true, true)
    , ms_(Socket)
    , notes_(Notes)
{
    SetDecryptRMC(true);
}

void TCPacketThread_CT_MS::PerformCommand(int Index)
{
    if (Index < 0 || Index >= TCSocket_CT_MS::CommandCount)
        return;
    ms_->HandleCommand(Index, Segments());
}

void TCPacketThread_CT_MS::PerformMSG(TMsgPacketRecv &Packet)
{
    try {
        if (!notes_)
            return;
        std::unique_ptr<TMsgPacketData> complete = notes_->AddPacket(Packet.Packet);
        // A complete message has already left the set; one that cannot be joined is dropped.
        if (!complete || !complete->Combine(true, false))
            return;
        const TMsgPacketData *message = complete.get();
        // The lambda holds a bare pointer to this method's own message, so Synchronize must not
        // return before HandOver is done.
        Synchronize([this, message] { ms_->HandOver(*message); });
    } catch (const std::exception &e) {
        Log(QStringLiteral("ERROR"), ms_->ClassName() + QStringLiteral(".PerformMSG > ") + QString::fromUtf8(e.what()));
    }
}

void TCPacketThread_CT_MS::PerformRMC(TRMCPacketRecv &Packet)
{
    // The packet is passed on by address without a copy, so it has to stay alive until the main
    // thread has finished with it.
    const TRMCPacketRecv *packet = &Packet;
    Synchronize([this, packet] {
        Log(QStringLiteral("EVENT"), ms_->ClassName() + QStringLiteral(" NewCancelMsg"));
        ms_->Main().ReceiveCancelMsg(*packet);
    });
}
