/*
 * Routes the calls of the layers below to the concrete transfer windows, which those layers know
 * only as plain widgets. Each call on a window casts it to the form it needs and forwards the
 * arguments; a null pointer or a window of another kind makes the call do nothing or return a
 * neutral value. Lookups, counts and closing by message server go to static functions of the form
 * classes instead, so they need no window. One shared context, completed by SetMainWindow, is
 * handed to every window created here.
 */
#include "transfer/TransferWindows.h"

#include "transfer/RecvFileForm.h"
#include "transfer/SendFile1NForm.h"
#include "transfer/SendFileForm.h"

namespace {

// qobject_cast gives null for a null pointer and for any other widget class, so callers test the
// result instead of the argument. It reads the object, so a pointer to a deleted window must not
// get here; a QPointer passed in becomes null by then.
TFrm_SendFile *Send(QWidget *window)
{
    return qobject_cast<TFrm_SendFile *>(window);
}

TFrm_RecvFile *Recv(QWidget *window)
{
    return qobject_cast<TFrm_RecvFile *>(window);
}

} // namespace

// The main window is still null at this point, so the Create functions return null until
// SetMainWindow supplies one.
TTransferWindows::TTransferWindows()
    : FContext(TTransferWindowContext::WithDefaults(nullptr))
{}

void TTransferWindows::SetMainWindow(MainWindowServices *main)
{
    // Only Main is replaced; the boxes, picker and other callbacks set up by the constructor stay
    // as they are. Passing null turns window creation off again.
    FContext.Main = main;
}

int TTransferWindows::SendFileWindowCount()
{
    return TFrm_SendFile::WindowCount();
}

// Returns null while no main window is set, so the caller must test the result before using it.
QWidget *TTransferWindows::CreateSendFile(QWidget *owner, const QByteArray &sessionCode)
{
    return FContext.Main ? new TFrm_SendFile(owner, sessionCode, FContext) : nullptr;
}

// -1 also stands for a window that is null or not a send-file window. In that case no form ran, so
// no message was shown, unlike the -1 that comes from the form itself.
int TTransferWindows::SendFileAddReceiver(QWidget *window, const TBuddyInfo &buddy)
{
    auto *w = Send(window);
    return w ? w->AddReceiver(buddy) : -1;
}

void TTransferWindows::SendFileRefreshReceivers(QWidget *window)
{
    if (auto *w = Send(window))
        w->RefreshReceivers();
}

QWidget *TTransferWindows::CreateSendFile1N(QWidget *owner)
{
    return FContext.Main ? new TFrm_SendFile1N(owner, FContext) : nullptr;
}

// A one-to-many window is a class of its own here: passing it to SendFileAddReceiver gives -1, and
// passing a single send-file window to this method does the same.
int TTransferWindows::SendFile1NAddReceiver(QWidget *window, const TBuddyInfo &buddy, bool checkLimit)
{
    auto *w = qobject_cast<TFrm_SendFile1N *>(window);
    return w ? w->AddReceiver(buddy, checkLimit) : -1;
}

void TTransferWindows::SendFile1NRefreshReceivers(QWidget *window)
{
    if (auto *w = qobject_cast<TFrm_SendFile1N *>(window))
        w->RefreshReceivers();
}

void TTransferWindows::SendFile1NAddFiles(QWidget *window, const QStringList &paths)
{
    if (auto *w = qobject_cast<TFrm_SendFile1N *>(window))
        w->AddFiles(paths);
}

QWidget *TTransferWindows::CreateRecvFile(QWidget *owner, const QByteArray &sessionCode)
{
    return FContext.Main ? new TFrm_RecvFile(owner, sessionCode, FContext) : nullptr;
}

void TTransferWindows::RecvFileSetSender(QWidget *window, const TBuddyInfo &buddy)
{
    if (auto *w = Recv(window))
        w->SetSender(buddy);
}

void TTransferWindows::SendFileShowStored(QWidget *window, const QString &memo, const QStringList &paths)
{
    if (auto *w = Send(window))
        w->ShowStored(memo, paths);
}

void TTransferWindows::RecvFileShowStored(QWidget *window, const QString &memo, const QList<TFileTransferInfo> &files)
{
    if (auto *w = Recv(window))
        w->ShowStored(memo, files);
}

// The cast goes to the common base TFormBase, so one method serves every window class derived from
// it, whichever side of a transfer it is on.
void TTransferWindows::ShowForeground(QWidget *window)
{
    if (auto *form = qobject_cast<TFormBase *>(window))
        form->ShowForeground();
}

void TTransferWindows::ShowNoActivate(QWidget *window)
{
    if (auto *form = qobject_cast<TFormBase *>(window))
        form->ShowNoActivate();
}

QWidget *TTransferWindows::SendFileFindBySessionCode(const QByteArray &code)
{
    return TFrm_SendFile::FindBySessionCode(code);
}

QWidget *TTransferWindows::RecvFileFindBySessionCode(const QByteArray &code)
{
    return TFrm_RecvFile::FindBySessionCode(code);
}

QWidget *TTransferWindows::SendFileFindByKey(const QByteArray &key)
{
    return TFrm_SendFile::FindByKey(key);
}

QString TTransferWindows::SendFileMSAddress(QWidget *window)
{
    auto *w = Send(window);
    return w ? w->MSAddress() : QString();
}

// The two casts cover both sides: a send-file window answers with its receiver, a receive-file
// window with its sender. Anything else gives an empty id, which a caller must not take for a
// match with another empty id.
QByteArray TTransferWindows::FileWindowPeerId(QWidget *window)
{
    if (auto *w = Send(window))
        return w->ReceiverId();
    if (auto *w = Recv(window))
        return w->SenderId();
    return {};
}

// The window's class picks the switch, and the step picks the method. The same step can thus mean
// different work: StartAsClient calls StartSendAsClient on a send-file window but
// StartReceiveAsClient on a receive-file window. A new enum value compiles without a case here and
// is silently dropped, so add it to the switch of each side that should act on it.
void TTransferWindows::FileStep(QWidget *window, TFileStep step)
{
    if (auto *w = Send(window)) {
        switch (step) {
        case TFileStep::ReceiverCancelled:
            w->ReceiverCancelled();
            break;
        // The two automatic endings share the method of a cancel by hand and differ only in the
        // reason passed. For example, "STORE" in the peer's message becomes ReceiverCouldNotStore
        // through ReceiverEndStep and is turned back into "STORE" here.
        case TFileStep::ReceiverCouldNotStore:
            w->ReceiverCancelled(PeerEndCouldNotStore);
            break;
        case TFileStep::ReceiverFailed:
            w->ReceiverCancelled(PeerEndFailed);
            break;
        case TFileStep::WaitForConnection:
            w->WaitForConnection();
            break;
        case TFileStep::PeerConnectFailed:
            w->PeerConnectFailed();
            break;
        case TFileStep::PeerConnectionNotAccepted:
            w->PeerConnectionNotAccepted();
            break;
        case TFileStep::StartAsClient:
            w->StartSendAsClient();
            break;
        case TFileStep::PeerWindowNotFound:
            w->PeerWindowNotFound();
            break;
        case TFileStep::PeerRelayConnectFailed:
            w->PeerRelayConnectFailed();
            break;
        // Steps meant for the receiving side, such as SenderCancelled or NoRelayServer, end here
        // without effect.
        default:
            break;
        }
    } else if (auto *w = Recv(window)) {
        switch (step) {
        case TFileStep::SenderCancelled:
            w->SenderCancelled();
            break;
        case TFileStep::PeerCannotListen:
            w->PeerCannotListen();
            break;
        case TFileStep::PeerConnectFailed:
            w->PeerConnectFailed();
            break;
        case TFileStep::PeerRejectedConnection:
            w->PeerRejectedConnection();
            break;
        case TFileStep::StartAsClient:
            w->StartReceiveAsClient();
            break;
        case TFileStep::PeerWindowNotFound:
            w->PeerWindowNotFound();
            break;
        case TFileStep::PeerRelayConnectFailed:
            w->PeerRelayConnectFailed();
            break;
        case TFileStep::NoRelayServer:
            w->NoRelayServer();
            break;
        // Likewise for the sending side's steps, such as WaitForConnection and the three receiver
        // endings.
        default:
            break;
        }
    }
}

void TTransferWindows::TryDirectConnect(QWidget *window, const QByteArray &addresses, const QByteArray &outsideAddress,
                                        int port)
{
    if (auto *w = Send(window))
        w->TryDirectConnect(addresses, outsideAddress, port);
    else if (auto *r = Recv(window))
        r->TryDirectConnect(addresses, outsideAddress, port);
}

// False also comes back when window is neither a send-file nor a receive-file window. The
// connection has then not been handed to any form and remains the caller's to close.
bool TTransferWindows::StartAsServer(QWidget *window, QTcpSocket *connection)
{
    if (auto *w = Send(window))
        return w->StartSendAsServer(connection);
    if (auto *w = Recv(window))
        return w->StartReceiveAsServer(connection);
    return false;
}

// The relay calls are split by side, because their arguments differ: the sender connects with a
// code and an address, the receiver with an address and a number. A call for the wrong side is
// dropped.
void TTransferWindows::SendFileConnectRelayServer(QWidget *window, const QByteArray &code, const QByteArray &address)
{
    if (auto *w = Send(window))
        w->ConnectRelayServer(code, address);
}

void TTransferWindows::StartSendByRelay(QWidget *window, const QByteArray &address, const QByteArray &number)
{
    if (auto *w = Send(window))
        w->StartSendByRelay(address, number);
}

void TTransferWindows::RecvFileConnectRelayServer(QWidget *window, const QByteArray &address, const QByteArray &number)
{
    if (auto *w = Recv(window))
        w->ConnectRelayServer(address, number);
}

void TTransferWindows::StartReceiveByRelay(QWidget *window, const QByteArray &address, const QByteArray &number)
{
    if (auto *w = Recv(window))
        w->StartReceiveByRelay(address, number);
}

// MakeFileSession and the MKF, SMF and SLF answers reach send-file windows only; EnterFileSession
// and the ERF, RMF and RLF answers reach receive-file windows only.
void TTransferWindows::MakeFileSession(QWidget *window, quint8 kind, const QByteArray &code, const QString &msAddress)
{
    if (auto *w = Send(window))
        w->MakeFileSession(kind, code, msAddress);
}

void TTransferWindows::EnterFileSession(QWidget *window, const QString &msAddress)
{
    if (auto *w = Recv(window))
        w->EnterFileSession(msAddress);
}

void TTransferWindows::ReceiveMKF(QWidget *window, const QByteArray &sessionCode)
{
    if (auto *w = Send(window))
        w->ReceiveMKF(sessionCode);
}

void TTransferWindows::ReceiveSMF(QWidget *window)
{
    if (auto *w = Send(window))
        w->ReceiveSMF();
}

void TTransferWindows::ReceiveSLF(QWidget *window, qint64 nextIndex)
{
    if (auto *w = Send(window))
        w->ReceiveSLF(nextIndex);
}

void TTransferWindows::ReceiveERF(QWidget *window, const QByteArray &value1, const QByteArray &value2,
                                  const QByteArray &value3)
{
    if (auto *w = Recv(window))
        w->ReceiveERF(value1, value2, value3);
}

void TTransferWindows::ReceiveRMF(QWidget *window, const QByteArray &memo)
{
    if (auto *w = Recv(window))
        w->ReceiveRMF(memo);
}

void TTransferWindows::ReceiveRLF(QWidget *window, const QByteArray &code, const TFileTransferInfo &row,
                                  qint64 nextIndex, int rowCount, int rowIndex)
{
    if (auto *w = Recv(window))
        w->ReceiveRLF(code, row, nextIndex, rowCount, rowIndex);
}

int TTransferWindows::SendFileActiveSessionCount()
{
    return TFrm_SendFile::ActiveSessionCount();
}

int TTransferWindows::RecvFileActiveSessionCount()
{
    return TFrm_RecvFile::ActiveSessionCount();
}

// Goes to the form class because it concerns several windows at once. Windows may close during the
// call, so widget pointers held across it need a QPointer.
int TTransferWindows::SendFileCloseByMSConnection(const QString &address, quint16 port)
{
    return TFrm_SendFile::CloseByMSConnection(address, port);
}

int TTransferWindows::RecvFileCloseByMSConnection(const QString &address, quint16 port)
{
    return TFrm_RecvFile::CloseByMSConnection(address, port);
}
