/*
 * Runs the client's side of a server connection, from attaching the receive thread to tidying up
 * after a disconnect. The thread takes the incoming packets apart: command lines go to
 * HandleCommand, which picks the handler, while the parts of messages and data are gathered in
 * sets held by the user record and posted once complete. Lines relayed from another user take a
 * narrower way, as PerformICP passes on only the peer commands and checks the sender where the
 * line names one. A disconnect resets the ping and the list paging before a new login may start.
 */
#include "protocol/CSocket_CT_SS.h"

#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/CSocket_CT_SS_Service.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/FrameScan.h"
#include "protocol/MainWindowServices.h"
#include "protocol/uMsgPacketInfo.h"

#include <QColor>
#include <exception>

// HandleCommand and IsPeerCommand compare command constants with the place of a word in this
// table, so a new word has to go in at the same place in both. PerformICP looks up relayed lines
// in the same table.
const TProtocols TCSocket_CT_SS::Protocols = {
    {"INF", 2},  {"PNG", 1},  {"NFS", 3},  {"HLO", 2},  {"VRF", 2},  {"LGN", 61}, {"INI", 36}, {"MGL", 13}, {"MBL", 56},
    {"MGD", 13}, {"MBD", 50}, {"LOK", 2},  {"CSN", 5},  {"BSN", 8},  {"BBL", 4},  {"BNK", 4},  {"BIF", 51}, {"BAD", 53},
    {"BSM", 7},  {"BDE", 5},  {"BMV", 6},  {"BCP", 6},  {"GAD", 11}, {"GRN", 5},  {"GDE", 4},  {"GMV", 3},  {"SBY", 52},
    {"RBD", 50}, {"RBB", 50}, {"NTF", 3},  {"RMS", 5},  {"LAU", 12}, {"NMS", 3},  {"ROM", 4},  {"SMC", 4},  {"MEM", 12},
    {"MSI", 8},  {"IPI", 11}, {"AWY", 8},  {"MCL", 11}, {"MCF", 9},  {"PFC", 8},  {"NRM", 3},  {"CSP", 10}, {"RGS", 5},
    {"CGS", 10}, {"TXI", 7},  {"PIC", 6},  {"GFO", 4},  {"SHK", 7},  {"INK", 8},  {"AUC", 8},  {"ACI", 9},  {"CPW", 4},
    {"SSS", 4},  {"UCR", 3},  {"SBN", 53}, {"BIN", 52}, {"MAL", 3},  {"MCC", 3},  {"MCN", 2},  {"SMO", 4},
};

// The texts that end in an open bracket leave room for the result code and the closing bracket.
const QString TCSocket_CT_SS::VerifyFailText =
    QStringLiteral("회사 코드가 일치하지 않습니다. 관리자에게 연락바랍니다. (");
const QString TCSocket_CT_SS::LoginIdMismatchText = QStringLiteral("접속 아이디가 일치하지 않습니다.");
const QString TCSocket_CT_SS::LoginSuccessFailText =
    QStringLiteral("로그인 과정이 성공적으로 완료되지 않았습니다. 관리자에게 연락바랍니다. (");
const QString TCSocket_CT_SS::GroupListEmptyText =
    QStringLiteral("그룹 목록이 없습니다. 그룹은 최소 하나 이상이어야 합니다. 관리자에게 연락바랍니다. (");
const QString TCSocket_CT_SS::GroupListFailText =
    QStringLiteral("그룹 목록을 정상적으로 가져오지 못했습니다. 관리자에게 연락바랍니다. (");
const QString TCSocket_CT_SS::BuddyListFailText =
    QStringLiteral("멤버 목록을 정상적으로 가져오지 못했습니다. 관리자에게 연락바랍니다. (");
const QString TCSocket_CT_SS::LoggedOutTrayTip = QStringLiteral("로그인되어있지 않음");

TCSocket_CT_SS::TCSocket_CT_SS(QObject *MainForm, TUserInfo &User, MainWindowServices &Main, HistoryLogon *History)
    : TCSocket(MainForm, 5000, 30000, QStringLiteral("CT:SS"))
    , user_(User)
    , main_(Main)
    , history_(History)
{}

TCSocket_CT_SS::~TCSocket_CT_SS() = default;

void TCSocket_CT_SS::LogEvent(const QString &text) const
{
    Log(QStringLiteral("EVENT"), ClassName() + text);
}

void TCSocket_CT_SS::Fatal(const QString &text) const
{
    PostResultMessage(0, text);
}

void TCSocket_CT_SS::ShowStatus(const QString &text) const
{
    main_.SetLoginStatusText(text, QColor(Qt::black), 0);
}

// The base class handles the connect first, then the thread gets this socket and the two
// reassembly sets. If a set is null, the thread ignores packets of that kind.
void TCSocket_CT_SS::OnCSocketConnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    TCSocket::OnCSocketConnect(Sender, Socket);
    // The reassembly sets belong to the user record and outlive every connection.
    AttachRecvThread(
        Socket, new TCPacketThread_CT_SS(this, &Socket, user_.Store<TMsgPacketInfo>(), user_.Store<TDatPacketInfo>()));
}

// Clears what belonged to this connection: the ping, its last time and the progress of the group
// and buddy lists, so that the next login starts counting its pages afresh. The tray icon then
// shows the logged-out state.
void TCSocket_CT_SS::OnCSocketDisconnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    SetPingTime(60000, false);
    SetLastPingTime(QDateTime());
    groupPages_.Reset();
    buddyPages_.Reset();
    TCSocket::OnCSocketDisconnect(Sender, Socket);
    main_.SetTrayIcon(0, 0, LoggedOutTrayTip);
    // A new login is started only from login state 2; in any other state the client stays
    // disconnected.
    if (user_.LoginState == 2)
        main_.StartReLogin();
}

void TCSocket_CT_SS::OnCSocketRead(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    TCSocket::OnCSocketRead(Sender, Socket);
    ReadIntoRecvThread(Socket, QStringLiteral("SS(R)"));
}

// The greeting goes out before the base class does its own work for the write event.
void TCSocket_CT_SS::OnCSocketWrite(platform::ClientSocket &Sender, platform::StreamSocket &Socket)
{
    SendGreetingOnce();
    TCSocket::OnCSocketWrite(Sender, Socket);
}

// The login and list commands have handlers of their own, and the default branch shares out the
// rest: peer commands and RGS to ReceivePeerCommand, all others to ReceiveLaterCommand. INI, MGD
// and MBD are known words that do nothing here.
void TCSocket_CT_SS::HandleCommand(int Index, const TLineSegments &Segments)
{
    switch (Index) {
    case PNG:
        SetLastPingTime(QDateTime::currentDateTime());
        break;
    case NFS:
        ReceiveNFS(Segments);
        break;
    case HLO:
        ReceiveHLO(Segments);
        break;
    case VRF:
        ReceiveVRF(Segments);
        break;
    case LGN:
        ReceiveLGN(Segments);
        break;
    case MGL:
        ReceiveMGL(Segments);
        break;
    case MBL:
        ReceiveMBL(Segments);
        break;
    case LOK:
        ReceiveLOK(Segments);
        break;
    case TXI:
        ReceiveTXI(Segments);
        break;
    case INF: // the receive thread runs the notice handler itself
    case INI:
    case MGD:
    case MBD:
        break;
    default:
        // An index outside the table is dropped first, since the default branch would otherwise
        // pass it on to ReceiveLaterCommand.
        if (Index < 0 || Index >= CommandCount)
            break;
        // RGS shares the handler but is not in IsPeerCommand, so it works when it comes from the
        // server and is dropped when another user relays it.
        if (TCPacketThread_CT_SS::IsPeerCommand(Index) || Index == RGS)
            ReceivePeerCommand(Index, Segments);
        else
            ReceiveLaterCommand(Index, Segments);
        break;
    }
}

// --- Receive thread ---

TCPacketThread_CT_SS::TCPacketThread_CT_SS(TCSocket_CT_SS *Socket, platform::StreamSocket *WinSocket,
                                           TMsgPacketInfo *Notes, TDatPacketInfo *Data)
    : TCPacketThread(Socket, WinSocket, TCSocket_CT_SS::Protocols, true, true, true, true, true, true, true)
    , ss_(Socket)
    , notes_(Notes)
    , data_(Data)
{}

// This list has two uses: it picks the handler in HandleCommand, and it says what PerformICP lets
// through from another user. A word added here can therefore be sent by other users, and
// PeerSenderSegment has to know where its sender stands.
bool TCPacketThread_CT_SS::IsPeerCommand(int Index)
{
    using C = TCSocket_CT_SS;
    switch (Index) {
    case C::LAU:
    case C::MEM:
    case C::MSI:
    case C::IPI:
    case C::AWY:
    case C::PFC:
    case C::CSP:
    case C::CGS:
    case C::SHK:
    case C::INK:
    case C::AUC:
    case C::ACI:
    case C::NMS:
        return true;
    default:
        return false;
    }
}

// Gives the segment that names the sender, or 0 when there is none to compare. MEM has it in
// segment 3 and the other peer commands in 2, except ACI and NMS. A new peer command gets 2 unless
// it has a case here.
int TCPacketThread_CT_SS::PeerSenderSegment(int Index)
{
    using C = TCSocket_CT_SS;
    switch (Index) {
    case C::MEM:
        return 3;
    case C::ACI: // its second segment is not a sender
    case C::NMS: // address and note key only
        return 0;
    default:
        return IsPeerCommand(Index) ? 2 : 0;
    }
}

void TCPacketThread_CT_SS::PerformCommand(int Index)
{
    if (Index < 0 || Index >= TCSocket_CT_SS::CommandCount)
        return;
    ss_->HandleCommand(Index, Segments());
}

// Adds a part to the message set and posts the message once it is whole. Exceptions from the
// standard hierarchy are logged and stop here, so a bad packet does not carry its error on to the
// caller.
void TCPacketThread_CT_SS::PerformMSG(TMsgPacketRecv &Packet)
{
    try {
        if (!notes_)
            return;
        // The pointer stays null as long as parts are missing, so most calls for a message in
        // several parts end without posting.
        std::unique_ptr<TMsgPacketData> complete = notes_->AddPacket(Packet.Packet);
        // A complete message has already left the set; one that cannot be joined is dropped.
        if (complete && complete->Combine(true, false))
            ss_->PostMsgPacket(std::shared_ptr<TMsgPacketData>(std::move(complete)), QVariant());
    } catch (const std::exception &e) {
        Log(QStringLiteral("ERROR"), ss_->ClassName() + QStringLiteral(".PerformMSG > ") + QString::fromUtf8(e.what()));
    }
}

// Works like PerformMSG, with the data set and PostDatPacket in place of the message set and
// PostMsgPacket.
void TCPacketThread_CT_SS::PerformDAT(TDatPacketRecv &Packet)
{
    try {
        if (!data_)
            return;
        std::unique_ptr<TDatPacketData> complete = data_->AddPacket(Packet.Packet);
        if (complete && complete->Combine())
            ss_->PostDatPacket(std::shared_ptr<TDatPacketData>(std::move(complete)));
    } catch (const std::exception &e) {
        Log(QStringLiteral("ERROR"), ss_->ClassName() + QStringLiteral(".PerformDAT > ") + QString::fromUtf8(e.what()));
    }
}

// The service object lives for this one call. It logs through the thread and gets Synchronize as a
// callback, so that it can have single steps run there while the rest of its work stays in this
// thread.
void TCPacketThread_CT_SS::PerformBOT(TBotPacketRecv &Packet)
{
    try {
        TCSocket_CT_SS_Service(*ss_, ss_->User(), ss_->Main(), [this](const QString &kind, const QString &text) {
            Log(kind, text);
        }).PerformBOT(*this, Packet, [this](const std::function<void()> &step) { return Synchronize(step); });
    } catch (const std::exception &e) {
        Log(QStringLiteral("ERROR"), ss_->ClassName() + QStringLiteral(".PerformBOT > ") + QString::fromUtf8(e.what()));
    }
}

// A relayed packet may hold several frames. Each must be a BAS frame, each line in it must be a
// peer command, and a sender named in the line must match the envelope. What fails a check is
// logged and skipped, and the loop goes on with the next frame.
bool TCPacketThread_CT_SS::PerformICP(TIcpPacketRecv &Packet)
{
    // Another user's lines: only the peer commands, and only under the envelope's sender. A
    // session command (logout, password change, server address) from a user never runs.
    const QString from = Cp949::toUnicode(Packet.FromID);
    // The loop takes its frames from this copy, so the text in the packet stays as it was.
    QByteArray inner = Packet.Text;
    QByteArray frame;
    while (!Terminated() && FrameScan::TakeFrame(inner, frame)) {
        // The frame type is compared in upper case, so "bas" is accepted as well.
        if (frame.left(3).toUpper() != "BAS") {
            Log(QStringLiteral("EVENT"), ss_->ClassName() + QStringLiteral(".PerformICP - dropped ") +
                                             QString::fromLatin1(frame.left(3)) + QStringLiteral(" from ") + from);
            continue;
        }
        const TBasPacketRecv bas(frame, true);
        if (bas.Frame.isEmpty())
            continue;
        PerformTemplate(TCSocket_CT_SS::Protocols, bas.Text, [this, &from](int index) {
            const TLineSegments &segments = Segments();
            const QString word = QString::fromLatin1(segments.first());
            if (!IsPeerCommand(index)) {
                Log(QStringLiteral("EVENT"), ss_->ClassName() + QStringLiteral(".PerformICP - dropped ") + word +
                                                 QStringLiteral(" from ") + from);
                return;
            }
            const int senderAt = PeerSenderSegment(index);
            // The comparison is between decoded texts: for MEM segment 3 must equal the envelope's
            // sender, for SHK segment 2. With 0 there is no sender in the line to compare, and the
            // command goes on.
            if (senderAt > 0 && segments.Text(senderAt) != from) {
                Log(QStringLiteral("EVENT"), ss_->ClassName() + QStringLiteral(".PerformICP - dropped ") + word +
                                                 QStringLiteral(" with a sender other than ") + from);
                return;
            }
            // The step owns its copy of the line: this thread may move on while it runs.
            TCSocket_CT_SS *link = ss_;
            Synchronize([link, index, segments = segments] { link->HandleCommand(index, segments); });
        });
    }
    return false;
}

// Packets of this kind are ignored on this connection, as are those of PerformRMC below.
bool TCPacketThread_CT_SS::PerformISP(TIspPacketRecv &)
{
    return false;
}

void TCPacketThread_CT_SS::PerformRMC(TRMCPacketRecv &) {}
