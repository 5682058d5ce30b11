// The send-file window's course: the send button, the file session, the connection steps
// handed to its controller, progress, completion and the history row.
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryRecords.h"
#include "history/HistoryServices.h"
#include "platform/Messages.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/MainWindowServices.h"
#include "transfer/EncryptThread.h"
#include "transfer/SendFile1NLink.h"
#include "transfer/SendFileForm.h"
#include "transfer/SendFileMemo.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"
#include "transfer/TransferServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <cmath>

namespace {
// Goes with the cancel notice that SetFormInit sends by itself when a session code exists but no
// controller does.
const QByteArray FileKind = "3";
}

// Locks or unlocks the inputs for a send. The send button needs a file and a receiver even when
// idle. The memo turns read-only instead of disabled, so its text can still be read and copied,
// and the close button is left alone, so a send can be abandoned at any time.
void TFrm_SendFile::SetBusy(bool Busy)
{
    MImg_Send->setEnabled(!Busy && VST_File->Count() > 0 && !FReceivers.empty());
    MImg_AddFile->setEnabled(!Busy);
    MImg_DeleteFile->setEnabled(!Busy);
    MREdt_Contents->setReadOnly(Busy);
    Chk_Encrypt->setEnabled(!Busy);
}

// Link is not owned and has to stay valid as long as this window may report. A link also changes
// the send itself: the owner's password is kept, no encryption thread is started, and the
// encrypted copies are not deleted on closing.
void TFrm_SendFile::SetOneToMany(TSendFile1NLink *Link, int Row)
{
    FLink = Link;
    FRow = Row;
}

void TFrm_SendFile::SetEncrypt(bool Encrypt)
{
    FEncrypt = Encrypt;
    Chk_Encrypt->setChecked(Encrypt);
}

// Passes a status to the owner's row. Direct (2) and relay (3) go through each time; 4 and above
// are ends, of which the first is passed on. After a dropped connection (8) a later failure (7) is
// therefore ignored, unless ControllerStatus clears FEndReported because the new end explains the
// old one better.
void TFrm_SendFile::Report(int Status)
{
    // A send ends once: the first end its row hears of is the one it shows.
    if (Status >= TSendFile1NLink::StatusCancelled) {
        if (FEndReported)
            return;
        FEndReported = true;
    }
    // When the owner cancelled, event has already told the row, and whatever the closing window
    // still reports is held back.
    if (FLink && FRow >= 0 && !FCancelledByOwner)
        FLink->SendFileStatus(FRow, Status);
}

// Ends a send with a reason and unlocks the inputs for another try. It may run after the thread's
// own end was handled: Report and SaveHistory each let one end through, so the second call changes
// just the text and the image.
void TFrm_SendFile::EndFailed(const QString &Text, int RowStatus)
{
    FFailed = true;
    NotifyMessage(Text, true);
    FMeter->SetStateImage(8);
    FMeter->StopSpeed();
    SetBusy(false);
    Report(RowStatus);
    SaveHistory(QStringLiteral("F"));
}

void TFrm_SendFile::EndUntakenOffer()
{
    using S = FileTransferController::Status;
    // A missing controller counts as Idle and still gets its row and history end. A course that is
    // already over is left as it ended.
    const S course = FController ? FController->CurrentStatus() : S::Idle;
    if (course == S::Completed || course == S::Error || course == S::Cancelled)
        return;
    // The receiver's window of this offer went with its connection: nobody will answer it. The
    // receiver is told all the same, should its window have stayed.
    FSelfCancel = true;
    // FSelfCancel is set by now, so the Cancelled status this brings is not taken for a cancel by
    // the receiver. No text is shown here; the callers each add their own.
    if (FController)
        FController->Cancel();
    FFailed = true;
    Report(TSendFile1NLink::StatusOfferEnded);
    SaveHistory(QStringLiteral("F"));
}

// --- Reset ---

void TFrm_SendFile::SetFormInit()
{
    // Sending the notices and destroying the controller can call back into this window. The guard
    // keeps such a call from starting a second reset inside the first.
    if (FInFormInit)
        return;
    FInFormInit = true;
    Tm_CheckConnectTimeOut->stop();
    FMeter->Reset();
    FEncryptThread.reset();
    try {
        // EXF goes out while the file session is still open, which ends once the receiver has been
        // invited. It needs the address and the code, so it has to come before both are cleared
        // below.
        if (FContext.Main && !FMSAddress.isEmpty() && !FSessionCode.isEmpty() && FFileSessionOpen)
            FContext.Main->SendTextByBasToMS(FMSAddress, FMSPort, "EXF " + FSessionCode);
        // The course tells the receiver once: not again when it already gave up on a step.
        if (!FCompleted && FContext.Main && !FReceivers.empty() && !FSessionCode.isEmpty()) {
            // A send that completed, or that never got a session code, has nobody to tell.
            // Otherwise the controller gives the notice, and without a controller the window sends
            // it directly.
            if (FController)
                FController->TellPeerCancelled();
            else
                FContext.Main->SendLAU("3", ReceiverId(), FileKind, QByteArray(), FSessionCode, QByteArray(),
                                       QByteArray());
        }
        // The old course ends here: its thread and data connection go with it.
        FController.reset();
    } catch (const std::exception &e) {
        // A failed notice is logged and the reset goes on, so that the state below is cleared all
        // the same.
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_SendFile.SetFormInit - ") + QString::fromUtf8(e.what()));
    }
    // The progress of the last try would otherwise be added to the next one, since
    // OnTransferProgress counts up from these values.
    for (int i = 0; i < VST_File->Count(); ++i) {
        VST_File->Node(i).BytesDone = 0;
        VST_File->Node(i).Offset = 0;
        VST_File->Node(i).Info.FileState = 0;
        VST_File->RefreshRow(i);
    }
    // While closing, a finished send stays marked as finished; in every other reset the flag
    // becomes false for the next send.
    FCompleted = FClosing && FCompleted;
    FFileSessionOpen = false;
    FMSAddress.clear();
    FMSPort = 0;
    // From here FindBySessionCode no longer finds the window and SaveHistory stores nothing, so
    // the history row has to be written before the reset.
    FSessionCode.clear();
    ClearStickyError();
    Pnl_Waiting->hide();
    FConnected = false;
    FResumeOffset = 0;
    FCancelled = false;
    FSelfCancel = false;
    // The next send gets its own end in the owner's row and its own history row.
    FEndReported = FHistorySaved = FFailed = FDataMoved = FReceiverGone = false;
    FInFormInit = false;
}

// --- Send ---

void TFrm_SendFile::MImg_SendClick()
{
    // Also the way in for a repeated send, by hand or through WM_SF_RESEND: whatever is left of
    // the last course is ended before anything new is checked.
    SetFormInit();
    // The order is fixed once per send. The controller gets its entries in this order, and the
    // file indexes it reports are looked up in this vector to find the node.
    FSendOrder = VST_File->DisplayOrder();
    if (FSendOrder.empty()) {
        FContext.Inform(this, QStringLiteral("전송할 파일이 없습니다."));
        return;
    }
    if (FReceivers.empty()) {
        FContext.Inform(this, QStringLiteral("파일을 수신 할 상대가 없습니다."));
        return;
    }
    // The checks up to here return before the inputs are locked, so the user can correct the list
    // or the memo straight away.
    if (!CheckBannedWords())
        return;
    SetBusy(true);
    Pnl_Waiting->show();
    // A hidden window of a one-to-many send goes with its owner's password and encrypted copies.
    if (!FLink)
        FPassword = TCommonClass::RandomCode(20);
    // Without encryption, or with copies the owner has already made, the session starts at once.
    // Otherwise it waits for the encryption thread.
    if (!FEncrypt || FLink) {
        StartFileSession();
        return;
    }
    // Declining goes back to an idle window: the inputs are unlocked and the waiting panel is
    // hidden, since both were changed above.
    if (!FFiles->ConfirmEncryption(this, FContext)) {
        SetBusy(false);
        Pnl_Waiting->hide();
        return;
    }
    ShowStatus(QStringLiteral("암호화 중입니다."));
    FMeter->SetStateImage(9);
    // The session is requested after every file has been encrypted. A failure ends the send before
    // any session exists, so no history row is written for it.
    FEncryptThread = std::make_unique<TEncryptThread>(this, [this](bool ok, const QString &failure) {
        FEncryptThread.reset();
        if (ok) {
            FMeter->SetStateImage(10);
            StartFileSession();
        } else {
            HandleFileTransferEncryptFileFail(failure);
            SetBusy(false);
            Pnl_Waiting->hide();
        }
    });
    FEncryptThread->SetEncryptModule(FContext.Encrypt);
    // The password and folder used here are the ones the controller gets later from
    // MakeFileSession and MakeController; a change in between would part the copies from what is
    // sent. On closing, a standalone window deletes the copies from the same folder.
    FEncryptThread->Init(FFiles->NameList(), FPassword, FTempFolder);
    FEncryptThread->start(QThread::LowPriority);
}

bool TFrm_SendFile::CheckBannedWords()
{
    // Without a logged-in user the list of banned words is empty.
    if (MREdt_Contents->CheckBannedWords(UserInfo ? UserInfo->Bannedword : QString()))
        return true;
    raise();
    FContext.Inform(
        this, QStringLiteral("내용에 금칙어가 포함되어 전송 할 수 없습니다.\r\n금칙어를 삭제하고, 다시 전송하십시오."));
    return false;
}

void TFrm_SendFile::StartFileSession()
{
    ShowStatus(QStringLiteral("연결 중입니다."));
    QString address;
    // An address filled in during the call lets the session start right away, treated like an
    // answer with code "10". If it stays empty, the window waits until MakeFileSession is called
    // with the answer.
    if (FContext.Main)
        FContext.Main->SendRMS(7, Key.toUtf8(), address);
    if (!address.isEmpty())
        MakeFileSession(7, "10", address);
}

// Each send gets a fresh controller, replacing any earlier one. FContext.Main is dereferenced
// here, so the caller checks it first. The callbacks capture this window, which owns the
// controller and destroys it in SetFormInit or its destructor.
void TFrm_SendFile::MakeController()
{
    FController = std::make_unique<FileSendController>(*FContext.Main, ReceiverId(), this);
    FController->SetStepTimeoutMs(FContext.StepTimeoutMs);
    FController->SetTempFolder(FTempFolder);
    QList<TFileTransferInfo> entries;
    // The entries follow FSendOrder, so entry 0 is the first file as displayed and not necessarily
    // node 0 of the tree.
    for (int node : FSendOrder)
        entries << VST_File->Node(node).Info;
    FController->SetEntries(entries);
    FController->OnStatus = [this](FileTransferController::Status s) {
        ControllerStatus(s);
    };
    FController->OnThreadCreated = [this](TFileTransferThread *t) {
        WatchThread(t);
    };
    FController->OnThreadMessage = [this](quint32 msg, qintptr wParam, qintptr, const QVariant &payload) {
        ThreadMessage(msg, wParam, payload);
    };
}

void TFrm_SendFile::MakeFileSession(quint8, const QByteArray &Code, const QString &Address)
{
    // Any code but "10" brings no usable server. There is no session code yet, so the send ends
    // with a text and unlocked inputs and leaves no history row.
    if (Code != "10") {
        NotifyMessage(QStringLiteral("[재전송 가능] 유효한 MS 정보가 존재하지 않습니다."), true);
        SetBusy(false);
        return;
    }
    if (!FContext.Main || FReceivers.empty())
        return;
    MakeController();
    // Has to be read now: ReceiveMKF clears the placeholder, after which an untouched memo could
    // not be told from one the user emptied.
    FController->SetSendEmptyMemo(MREdt_Contents->Placeholder());
    // Address, port and flag are set before Start. A status reported during Start may clear the
    // flag, and setting it afterwards would mark a session open that is already over.
    FMSAddress = Address;
    FMSPort = TCSocket_CT_MS::DefaultPort;
    FFileSessionOpen = true;
    ShowStatus(QStringLiteral("파일 세션을 만듭니다."));
    FController->Start(Address, Key.toUtf8(), MemoText(), FEncrypt ? 1 : 0, FPassword.toUtf8());
}

void TFrm_SendFile::ReceiveMKF(const QByteArray &SessionCode)
{
    if (!FController)
        return;
    // From this point the window can be found by its code, a history row can be stored and the
    // receiver can be told of a cancel.
    FSessionCode = SessionCode;
    // Three cases meet here. A memo with text, or an untouched box still showing its placeholder,
    // goes on to the memo step; a box the user left empty or blank goes straight to the file
    // information.
    if (MemoText().trimmed().isEmpty() && !MREdt_Contents->Placeholder()) {
        ShowStatus(QStringLiteral("파일 정보를 보냅니다. (") + QStringLiteral("0") + QStringLiteral(")"));
    } else {
        ShowStatus(QStringLiteral("메모 정보를 보냅니다."));
        MREdt_Contents->ClearPlaceholder();
    }
    FController->ReceiveMKF(SessionCode);
}

void TFrm_SendFile::ReceiveSMF()
{
    if (FController)
        FController->ReceiveSMF();
}

void TFrm_SendFile::ReceiveSLF(qint64 Next)
{
    if (FController)
        FController->ReceiveSLF(Next);
}

// --- Connection steps, each checked by the controller against the receiver's id ---

void TFrm_SendFile::TryDirectConnect(const QByteArray &Addresses, const QByteArray &Extra, int Port)
{
    // Three methods of this window feed the same controller step and differ in the code: "2" tries
    // the addresses given, "4" waits for the receiver to connect, "5" says the receiver could not
    // connect.
    if (FController)
        FController->ReceiveIPI(ReceiverId(), "2", Addresses, Extra, QByteArray::number(Port));
}

void TFrm_SendFile::WaitForConnection()
{
    if (FController)
        FController->ReceiveIPI(ReceiverId(), "4", QByteArray(), QByteArray(), "0");
}

void TFrm_SendFile::PeerConnectFailed()
{
    // A failure that arrives while the window is closing is dropped, since the close already ends
    // the course. The other failure reports below do the same.
    if (FController && !FClosing)
        FController->ReceiveIPI(ReceiverId(), "5", QByteArray(), QByteArray(), QByteArray());
}

void TFrm_SendFile::PeerConnectionNotAccepted()
{
    if (FController && !FClosing)
        FController->ConnectionNotAccepted();
}

bool TFrm_SendFile::StartSendAsServer(QTcpSocket *Connection)
{
    // False means the connection was not taken up, which includes a window with no controller or
    // with a completed send.
    return FController && !FCompleted && FController->StartAsServer(Connection);
}

void TFrm_SendFile::StartSendAsClient()
{
    if (FController && !FCompleted) {
        // OnTransferDisconnected reacts only after this flag is set, so it is set before the
        // controller goes on with the connection.
        FConnected = true;
        FController->ReceiveCSP(ReceiverId(), "1");
    }
}

void TFrm_SendFile::PeerWindowNotFound()
{
    if (FController && !FClosing)
        FController->ReceiveCSP(ReceiverId(), "3");
}

void TFrm_SendFile::ConnectRelayServer(const QByteArray &Code, const QByteArray &Address)
{
    if (!FController)
        return;
    // Only code "10" names a server to connect to. Other codes go to the controller without a text
    // here; its status decides what is shown.
    if (Code == "10")
        ShowStatus(QStringLiteral("중계 서버에 연결을 시도합니다."));
    FController->ReceiveRGS(Code, Address);
}

void TFrm_SendFile::StartSendByRelay(const QByteArray &Address, const QByteArray &Number)
{
    // The same controller step takes "10" with the address and number of the relay, and "21" from
    // PeerRelayConnectFailed when the receiver could not join it.
    if (FController && !FCompleted)
        FController->ReceiveCGS(ReceiverId(), "10", Address, Number);
}

void TFrm_SendFile::PeerRelayConnectFailed()
{
    if (FController && !FClosing)
        FController->ReceiveCGS(ReceiverId(), "21", QByteArray(), QByteArray());
}

void TFrm_SendFile::ReceiverCancelled(const QByteArray &Reason)
{
    // The reason comes back through PeerEndReason in the Cancelled status, where an empty one
    // means the receiver cancelled by hand.
    if (FController && !FClosing)
        FController->ReceiveLAU(ReceiverId(), "3", Reason);
}

// --- What the controller reports ---

void TFrm_SendFile::ControllerStatus(FileTransferController::Status Status)
{
    using S = FileTransferController::Status;
    switch (Status) {
    case S::Invited:
        // The file session is done once the offer is out. With the flag cleared, a reset sends no
        // EXF, a close no longer deletes the message server connection, and the loss of that
        // connection does not close this window.
        FFileSessionOpen = false;
        ShowStatus(QStringLiteral("상대방에게 요청 중입니다."));
        break;
    case S::Connecting:
        ShowStatus(QStringLiteral("연결을 시도합니다."));
        break;
    case S::Waiting:
        Pnl_Waiting->show();
        ShowStatus(QStringLiteral("연결을 기다립니다."));
        break;
    case S::Relay:
        // The status covers two steps: ViaRelay is false while a relay is being looked for and
        // true once it is in use. Only the second counts as connected.
        if (FController && FController->ViaRelay()) {
            FConnected = true;
            ShowStatus(QStringLiteral("중계 서버에 연결되었습니다."));
        } else {
            ShowStatus(QStringLiteral("중계 서버를 확인합니다."));
        }
        break;
    case S::Transferring:
        // The connection stands but the receiver has yet to accept. The text changes when the
        // first progress or file state reaches TransferStarted.
        ShowStatus(QStringLiteral("[연결됨] 사용자의 응답을 기다립니다."));
        Pnl_Waiting->hide();
        break;
    case S::Cancelled: {
        // A cancel from this side was reported where it was made, and a closing window has stored
        // its row in closeEvent.
        if (FSelfCancel || FClosing)
            break;
        const QByteArray reason = FController ? FController->PeerEndReason() : QByteArray();
        if (reason == PeerEndCouldNotStore) {
            // It may name why a transfer that already stopped here did: that end gives way.
            ClearStickyError();
            // Opens the row for one more end: a dropped connection (8) already shown there is
            // replaced by the refusal (10). FHistorySaved stays as it is, so a history row already
            // written is not written again.
            FEndReported = false;
            EndFailed(QStringLiteral("[재전송 가능] 상대방이 받은 파일을 저장하지 못했습니다."),
                      TSendFile1NLink::StatusRefused);
            break;
        }
        if (!reason.isEmpty()) {
            if (FFailed)
                break; // this side's own end already says it
            EndFailed(QStringLiteral("[재전송 가능] 상대방이 파일을 받지 못했습니다."), TSendFile1NLink::StatusFailed);
            break;
        }
        if (FFailed) {
            // The receiver's cancel names why the transfer that stopped here did.
            ClearStickyError();
            FEndReported = false;
            FFailed = false;
        }
        // Tells HandleFileTransferThreadCompletion to store the send as cancelled and not to
        // report a dropped connection on top.
        FCancelled = true;
        NotifyMessage(QStringLiteral("[재전송 가능] 상대방이 파일 수신을 취소했습니다."), true);
        Report(TSendFile1NLink::StatusReceiverCancelled);
        FMeter->SetStateImage(7);
        SetBusy(false);
        // A running thread stores the row as it ends.
        if (!FController || !FController->Thread())
            SaveHistory(QStringLiteral("C"));
        break;
    }
    case S::Error: {
        using F = FileTransferController::Failure;
        QString text;
        int row = TSendFile1NLink::StatusFailed;
        // Chooses the text and the row status together. A stopped transfer becomes StatusDropped
        // (8), the named server, window and relay failures keep StatusFailed (7), and any other
        // reason, or no controller at all, counts as a receiver that did not answer (9).
        switch (FController ? FController->FailureReason() : F::None) {
        case F::NoMessageServer:
            text = QStringLiteral("[재전송 가능] MS 접속 주소가 정확하지 않습니다.");
            break;
        case F::PeerWindowNotFound:
            text = QStringLiteral("[재전송 가능] 연결된 창을 찾을 수 없습니다.");
            break;
        case F::NoRelayServer:
            text = QStringLiteral("[재전송 가능] 적절한 중계 서버가 존재하지 않습니다.");
            break;
        case F::RelayJoinFailed:
            text = QStringLiteral("[재전송 가능] 중계 서버에 연결할 수 없습니다.");
            break;
        case F::PeerRelayFailed:
            text = QStringLiteral("[재전송 가능] 상대방이 중계 서버에 연결할 수 없습니다.");
            break;
        case F::TransferStopped:
            text = QStringLiteral("[재전송 가능] 연결이 끊어져 파일 전송에 실패했습니다.");
            row = TSendFile1NLink::StatusDropped;
            break;
        default:
            text = QStringLiteral("[재전송 가능] 상대방이 응답하지 않습니다.");
            row = TSendFile1NLink::StatusTimedOut;
            break;
        }
        // No session was made on any server, so a later reset must not try to end one.
        if (FController && FController->FailureReason() == F::NoMessageServer)
            FFileSessionOpen = false;
        if (FClosing)
            break;
        // Leaves without EndFailed, which would unlock the inputs while the receiver is away and
        // replace the text. The row and the history are left to
        // HandleFileTransferThreadCompletion.
        if (FReceiverGone && row == TSendFile1NLink::StatusDropped) {
            // This side stopped it as the receiver went offline: that stays the reason shown.
            FFailed = true;
            break;
        }
        // What a lost connection showed a moment ago gives way to the failure.
        if (row == TSendFile1NLink::StatusDropped)
            ClearStickyError();
        EndFailed(text, row);
        break;
    }
    default:
        break;
    }
}

void TFrm_SendFile::TransferStarted()
{
    // Called for each progress and file state, but it reports only when BeginTransferView returns
    // a value: true for a transfer through the relay, false for a direct one.
    if (const std::optional<bool> relay = BeginTransferView(
            VST_File, FController ? FController->Thread() : nullptr, QStringLiteral("파일을 보냅니다. (P2P)"),
            QStringLiteral("파일을 보냅니다. (중계 서버 경유)"), FFiles->TotalSize()))
        Report(*relay ? TSendFile1NLink::StatusRelay : TSendFile1NLink::StatusDirect);
}

void TFrm_SendFile::OnTransferProgress(const TTransferProgress &Progress)
{
    TransferStarted();
    // From now on a receiver going offline, or a lost login, no longer ends this send as an offer
    // nobody took.
    FDataMoved = true;
    FMeter->ShowFileInfo(QString());
    const int count = int(FSendOrder.size());
    if (Progress.CurrentIndex < 0 || Progress.CurrentIndex >= count)
        return;
    // BlockSize is the amount moved since the last report, so it is added up, whereas the resume
    // offset below is a position and is assigned.
    FMeter->BytesDone += Progress.BlockSize;
    TTransferFileTree::TNode &node = VST_File->Node(FSendOrder[size_t(Progress.CurrentIndex)]);
    node.BytesDone += Progress.BlockSize;
    if (Progress.ResumeOffset > 0) {
        FResumeOffset = Progress.ResumeOffset;
        node.Offset = Progress.ResumeOffset;
    }
    VST_File->RefreshRow(FSendOrder[size_t(Progress.CurrentIndex)]);
    // Each file counts 100 steps whatever its size. With four files, index 1, a size of 1000, an
    // offset of 200 and 300 bytes done, the position is 100 + 50 = 150 of 400. An empty file adds
    // nothing, which also avoids dividing by zero.
    qint64 position = qint64(Progress.CurrentIndex) * 100;
    if (node.Info.Size > 0)
        position += std::llround(double(node.Offset + node.BytesDone) / double(node.Info.Size) * 100);
    FMeter->SetProgress(position, qint64(count) * 100);
    // Read back from the gauge after SetProgress, so the owner's row shows the same number as this
    // window.
    if (FLink && FRow >= 0)
        FLink->SendFileProgress(FRow, FMeter->gageTotal->value());
    FMeter->StartAnimation();
}

void TFrm_SendFile::OnTransferFileState(int State, int Index)
{
    TransferStarted();
    // The images are given in the order of the texts: running, failed, succeeded. They are the
    // same 9, 11 and 10 that encryption before a send uses.
    ShowCryptState(State, {QStringLiteral("파일 암호화 중"), QStringLiteral("파일 암호화 실패"),
                           QStringLiteral("파일 암호화 성공"), 9, 11, 10});
    // An index outside the send order changes no row; the encryption text above is shown
    // regardless.
    if (Index >= 0 && Index < int(FSendOrder.size())) {
        VST_File->Node(FSendOrder[size_t(Index)]).Info.FileState = State;
        VST_File->RefreshRow(FSendOrder[size_t(Index)]);
    }
}

void TFrm_SendFile::OnTransferDisconnected()
{
    // A lost connection after completion is expected, and one before FConnected is set is left to
    // the controller. What follows stops the display only: the end is reported and stored by the
    // thread's completion or by the controller's Error.
    if (FCompleted || !FConnected)
        return;
    NotifyMessage(QStringLiteral("연결이 끊어졌습니다."), false);
    FMeter->StopAll();
    Tm_CheckConnectTimeOut->stop();
}

void TFrm_SendFile::ThreadMessage(quint32 Msg, qintptr WParam, const QVariant &Payload)
{
    if (Msg == TFileTransferThread::WM_FILETRANSFER_STATE) {
        // Thread messages other than the three handled here are ignored. A failed encryption
        // during the transfer ends in the same handler as one before the send.
        HandleFileTransferThreadCompletion(int(WParam));
    } else if (Msg == TFileTransferThread::WM_FILETRANSFER_CRYPTFAIL) {
        HandleFileTransferEncryptFileFail(Payload.toString());
    } else if (Msg == TFileTransferThread::WM_FILETRANSFER_LOG) {
        LogThreadLine(Payload);
    }
}

void TFrm_SendFile::HandleFileTransferThreadCompletion(int State)
{
    // States that TransferEnded does not accept as an end change nothing here.
    if (!TransferEnded(State, FController ? FController->Thread() : nullptr))
        return;
    const bool done = State == TFileTransferThread::stDone;
    if (done) {
        // Set before anything else, so that the close that follows neither stores a cancelled row
        // nor tells the receiver of a cancel.
        FCompleted = true;
        FMeter->Fill();
        FMeter->SetStateImage(6);
        const QString name = FReceivers.empty() ? QString() : Cp949::toUnicode(FReceivers.front().Name());
        const QString text =
            name + QStringLiteral("님에게") + QStringLiteral("\r\n") + QStringLiteral("파일 전송이 완료되었습니다.");
        NotifyMessage(text, true);
        Lbl_ContentsInfo->setStyleSheet(QStringLiteral("color: #555555"));
        if (FContext.PlaySound)
            FContext.PlaySound();
        if (UserInfo && UserInfo->NotifyCompleteFile && FContext.Main)
            FContext.Main->ShowNotifyPopup(true, false, 4, text,
                                           std::make_shared<QString>(QString::fromUtf8(FSessionCode)), false);
        Report(TSendFile1NLink::StatusCompleted);
        SaveHistory(QStringLiteral("S"));
        SetBusy(false);
        FMeter->StopAll();
        // Closing resets the form and destroys the controller, and this code is running inside one
        // of that controller's callbacks. The close therefore waits for the next turn of the event
        // loop.
        if (!FClosing)
            QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    FMeter->StopSpeed();
    // Stored as cancelled after the receiver's cancel or a failed encryption, otherwise as failed.
    // If an earlier end has already been stored, this call does nothing.
    SaveHistory(FCancelled ? QStringLiteral("C") : QStringLiteral("F"));
    if (!FCancelled)
        Report(TSendFile1NLink::StatusDropped);
    // While the receiver is offline the inputs wait for it to come back.
    SetBusy(!FReceivers.empty() && !IsOnlineStatus(FReceivers.front().StatusCode()));
}

void TFrm_SendFile::HandleFileTransferEncryptFileFail(const QString &Reason)
{
    if (FContext.Main)
        FContext.Main->PostShowMessage(QStringLiteral("파일 암호화"),
                                       QStringLiteral("파일 암호화 실패\r\n\r\n실패 이유 : ") + Reason);
    // Makes a transfer thread that ends after this store the send as cancelled. This handler
    // writes no history row itself.
    FCancelled = true;
    FMeter->SetStateImage(11);
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("TFrm_SendFile.HandleFileTransferEncryptFileFail - ") + Reason);
}

// Stores the send with "S" for completed, "F" for failed or "C" for cancelled. A send that never
// received its session code leaves no row.
void TFrm_SendFile::SaveHistory(const QString &State)
{
    HistoryServices *history = FContext.History ? FContext.History() : nullptr;
    // One row per send: its first end is the one stored.
    if (FSessionCode.isEmpty() || FReceivers.empty() || !history || FHistorySaved)
        return;
    // Set before the row is built and handed over, so a further end of the same send finds it
    // taken.
    FHistorySaved = true;
    TFileSave save;
    save.SessionCode = QString::fromUtf8(FSessionCode);
    save.UniqueCode = TCommonClass::MakeUniqueCode();
    save.TotalFileSize = FFiles->TotalSize();
    // The files go in send order, each with the state it had reached at this moment.
    for (int node : FSendOrder)
        save.Files << VST_File->Node(node).Info;
    save.SendDate = ServerTimeText();
    save.State = State;
    save.Contents = MemoText();
    // The title is the start of the memo, cut with a limit of 50 on the way to CP949 and then
    // converted back to text.
    save.Title = Cp949::toUnicode(Cp949::fromUnicode(save.Contents, 50));
    save.RecvName = Cp949::toUnicode(FReceivers.front().Name());
    save.RecvID = Cp949::toUnicode(FReceivers.front().UID());
    save.SenderName = UserInfo ? UserInfo->UserName : QString();
    save.SenderID = UserInfo ? UserInfo->UserID : QString();
    history->SaveInSendFile(save);
}

bool TFrm_SendFile::event(QEvent *e)
{
    if (e->type() == platform::WindowMessageEvent::type()) {
        const auto *m = static_cast<platform::WindowMessageEvent *>(e);
        if (m->Msg == WM_SF_RESEND) {
            // A repeat asked for by the owner takes the same path as the send button, including
            // the reset and all its checks.
            MImg_SendClick();
            return true;
        }
        // The row is told directly and not through Report, so it shows the cancel even when an
        // earlier end was already reported. FCancelledByOwner is set afterwards and silences later
        // status reports, while close stores the history row and tells the receiver.
        if (m->Msg == WM_SF_CANCEL) {
            if (FLink && FRow >= 0)
                FLink->SendFileStatus(FRow, TSendFile1NLink::StatusCancelled);
            FCancelledByOwner = true;
            close();
            return true;
        }
    }
    return TFileTransferForm::event(e);
}
