// The receive-file window's course: the file session, the connection steps handed to its
// controller, progress, completion and the history row.
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "history/HistoryRecords.h"
#include "history/HistoryServices.h"
#include "protocol/MainWindowServices.h"
#include "transfer/RecvFileForm.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"
#include "transfer/TransferServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <cmath>

// Ends the visible course with a text: the failure image is set only while the transfer has not
// completed, so a late error cannot replace the image that completion chose. The meter stops in
// both cases. Nothing is written to the history here; that is left to
// HandleFileTransferThreadCompletion.
void TFrm_RecvFile::Fail(const QString &Text)
{
    NotifyMessage(Text, true);
    if (!FCompleted)
        FMeter->SetStateImage(8);
    FMeter->StopAll();
}

// --- File session ---

void TFrm_RecvFile::EnterFileSession(const QString &Address)
{
    if (FController)
        FController->EnterFileSession(Address);
}

void TFrm_RecvFile::ReceiveERF(const QByteArray &Field, const QByteArray &EncryptType, const QByteArray &Password)
{
    if (!FController)
        return;
    ShowStatus(QStringLiteral("메모 정보를 받습니다."));
    FController->ReceiveERF(Field, EncryptType, Password);
}

// The memo arrives as UTF-8 and is kept in FMemo, because SaveHistory later builds the row's text
// and title from it. A memo of blanks only hides the box, while FMemo keeps the blanks as sent.
// The controller gets the raw bytes last, after the window is up to date.
void TFrm_RecvFile::ReceiveRMF(const QByteArray &Memo)
{
    if (!FController)
        return;
    FMemo = QString::fromUtf8(Memo);
    MREdt_Contents->setPlainText(FMemo);
    MREdt_Contents->setVisible(!FMemo.trimmed().isEmpty());
    ShowStatus(QStringLiteral("파일 정보를 받습니다."));
    FController->ReceiveRMF(Memo);
}

void TFrm_RecvFile::ReceiveRLF(const QByteArray &Code, const TFileTransferInfo &Entry, qint64 Next, int Count,
                               int Position)
{
    if (!FController)
        return;
    // Position counts from 0, so this holds only for the last entry of a full page: with Count 100
    // and PageEntries 100 it would be Position 99. A shorter page changes no status text. Whatever
    // the test says, each entry goes on to the controller.
    if (Code == "10" && Count == FileTransferController::PageEntries && Position + 1 == Count)
        ShowStatus(QStringLiteral("파일 정보를 받습니다. (") + QString::number(Next) + QLatin1Char(')'));
    FController->ReceiveRLF(Code, Entry, Next, Count, Position);
}

// --- Connection steps, each checked by the controller against the sender's id ---

void TFrm_RecvFile::TryDirectConnect(const QByteArray &Addresses, const QByteArray &Extra, int Port)
{
    // The port travels as decimal text, as the other fields of the step do: 6950 becomes "6950".
    // The code "2" is what tells this step from the "4" and "5" of the two methods below, which
    // carry no addresses.
    if (FController)
        FController->ReceiveIPI(SenderId(), "2", Addresses, Extra, QByteArray::number(Port));
}

void TFrm_RecvFile::PeerCannotListen()
{
    if (FController)
        FController->ReceiveIPI(SenderId(), "4", QByteArray(), QByteArray(), "0");
}

void TFrm_RecvFile::PeerConnectFailed()
{
    // Once the window is closing, a late report from the peer is dropped here, so it cannot push
    // the controller on to a further connection step. The CSP, CGS and LAU steps that check
    // FClosing below do it for the same reason.
    if (FController && !FClosing)
        FController->ReceiveIPI(SenderId(), "5", QByteArray(), QByteArray(), QByteArray());
}

void TFrm_RecvFile::PeerRejectedConnection()
{
    if (FController && !FClosing)
        FController->ReceiveCSP(SenderId(), "2");
}

void TFrm_RecvFile::PeerWindowNotFound()
{
    if (FController && !FClosing)
        FController->ReceiveCSP(SenderId(), "3");
}

void TFrm_RecvFile::StartReceiveAsClient()
{
    // FCompleted is tested so that a late go-ahead cannot start the controller again after the
    // files have arrived.
    if (FController && !FCompleted)
        FController->ReceiveCSP(SenderId(), "1");
}

bool TFrm_RecvFile::StartReceiveAsServer(QTcpSocket *Connection)
{
    // The tests run from left to right: without a controller, or after completion, the result is
    // false and Connection is not touched here. Otherwise the controller's own answer is passed on
    // to the caller.
    return FController && !FCompleted && FController->StartAsServer(Connection);
}

void TFrm_RecvFile::ConnectRelayServer(const QByteArray &Address, const QByteArray &Number)
{
    // The relay steps differ by code: "10" and "11" carry the relay's address and number, while
    // "20" and "21" below report a failure and pass both empty.
    if (FController && !FClosing)
        FController->ReceiveCGS(SenderId(), "10", Address, Number);
}

void TFrm_RecvFile::StartReceiveByRelay(const QByteArray &Address, const QByteArray &Number)
{
    if (FController && !FClosing)
        FController->ReceiveCGS(SenderId(), "11", Address, Number);
}

void TFrm_RecvFile::NoRelayServer()
{
    if (FController && !FClosing)
        FController->ReceiveCGS(SenderId(), "20", QByteArray(), QByteArray());
}

void TFrm_RecvFile::PeerRelayConnectFailed()
{
    if (FController && !FClosing)
        FController->ReceiveCGS(SenderId(), "21", QByteArray(), QByteArray());
}

void TFrm_RecvFile::SenderCancelled()
{
    if (FController && !FClosing)
        FController->ReceiveLAU(SenderId(), "3");
}

void TFrm_RecvFile::EndTransferOnClose()
{
    // A thread that was made but never started is neither running nor finished, so closing then
    // writes no history row. A finished thread is let through because its end message may still be
    // waiting in the queue; FTransferEnded keeps the end from being handled twice.
    TFileTransferThread *thread = FController ? FController->Thread() : nullptr;
    if (!thread || !(thread->isRunning() || thread->isFinished()))
        return;
    // A transfer that ended by itself keeps its own state.
    thread->SetState(TFileTransferThread::stStopped);
    // The state is read back from the thread instead of passing stStopped, so a transfer that was
    // already done is still recorded as done.
    HandleFileTransferThreadCompletion(thread->State());
}

// --- What the controller reports ---

void TFrm_RecvFile::ControllerStatus(FileTransferController::Status Status)
{
    using S = FileTransferController::Status;
    if (FClosing)
        return;
    switch (Status) {
    case S::FileSession:
        ShowStatus(QStringLiteral("파일 세션에 입장합니다."));
        break;
    case S::Connecting:
        ShowStatus(QStringLiteral("연결을 시도합니다."));
        break;
    case S::Waiting:
        Pnl_Waiting->show();
        ShowStatus(QStringLiteral("연결을 기다립니다."));
        break;
    case S::Relay:
        // This status can be shown in two stages: while ViaRelay is false the relay is still being
        // looked for, and once it is true the connection to it is being tried.
        ShowStatus(FController && FController->ViaRelay() ? QStringLiteral("중계 서버에 연결을 시도합니다.")
                                                          : QStringLiteral("중계 서버를 확인합니다."));
        break;
    case S::Transferring:
        ShowStatus(QStringLiteral("[연결됨] 파일 받기를 할 수 있습니다."));
        Pnl_Waiting->hide();
        SetBusy(false);
        break;
    case S::Cancelled:
        // The flag outlives this message: when the thread's end is handled later, it makes the
        // history state "C" instead of "F", keeps the text below from being replaced, and spares
        // the sender a notice about its own cancel.
        FCancelled = true;
        SetBusy(true);
        NotifyMessage(QStringLiteral("[실패] 상대방이 파일 전송을 취소했습니다."), true);
        FMeter->SetStateImage(7);
        FMeter->StopAll();
        break;
    case S::Error: {
        using F = FileTransferController::Failure;
        // Without a controller the reason counts as None and falls to the default text, that the
        // other side does not respond.
        switch (FController ? FController->FailureReason() : F::None) {
        case F::NoMessageServer:
            // This case only posts a box through the main window; the meter and the buttons stay
            // as they are.
            if (FContext.Main)
                FContext.Main->PostShowMessage(TTransferWindowContext::Caption,
                                               QStringLiteral("MS 접속 주소가 정확하지 않습니다. 다시 시도해 주세요."));
            break;
        case F::NoFileList:
            SetBusy(true);
            Fail(QStringLiteral("[실패] 파일 정보가 없습니다."));
            break;
        case F::PeerWindowNotFound:
            Fail(QStringLiteral("[실패] 연결된 창을 찾을 수 없습니다."));
            break;
        case F::NoRelayServer:
            Fail(QStringLiteral("[실패] 적절한 중계 서버가 존재하지 않습니다."));
            break;
        case F::RelayJoinFailed:
            Fail(QStringLiteral("[실패] 중계 서버에 연결할 수 없습니다."));
            break;
        case F::PeerRelayFailed:
            Fail(QStringLiteral("[실패] 상대방이 중계 서버에 연결할 수 없습니다."));
            break;
        case F::TransferStopped:
            // No text is given here, because the thread's end message leads to
            // HandleFileTransferThreadCompletion, which words the failure with its reason and any
            // file cut short.
            SetBusy(true);
            break;
        default:
            Fail(QStringLiteral("[실패] 상대방이 응답하지 않습니다."));
            break;
        }
        break;
    }
    default:
        break;
    }
}

void TFrm_RecvFile::TransferStarted()
{
    // Called from each progress and file state report, since either kind may be the first sign
    // that the thread has begun. Both route texts are handed over, with the thread from which the
    // view can tell the route.
    BeginTransferView(VST_File, FController ? FController->Thread() : nullptr, QStringLiteral("파일을 받습니다. (P2P)"),
                      QStringLiteral("파일을 받습니다. (중계 서버 경유)"), FTotalSize);
}

void TFrm_RecvFile::OnTransferProgress(const TTransferProgress &Progress)
{
    TransferStarted();
    const int count = VST_File->Count();
    // The index comes with the report, so it is checked against the tree before a row is touched;
    // a report outside it changes neither the totals nor the bar.
    if (Progress.CurrentIndex < 0 || Progress.CurrentIndex >= count)
        return;
    // Only bytes that came in this transfer are added, here and in the row. The part of a
    // continued file that was already on disk goes into Offset instead.
    FMeter->BytesDone += Progress.BlockSize;
    TTransferFileTree::TNode &node = VST_File->Node(Progress.CurrentIndex);
    node.BytesDone += Progress.BlockSize;
    // What was present before a continued file counts as done.
    node.Offset = qMax<qint64>(0, Progress.Position - node.BytesDone);
    VST_File->RefreshRow(Progress.CurrentIndex);
    // The bar gives each file 100 steps, whatever its size. With 5 files, index 2, size 1000,
    // Position 600 and 200 bytes received, Offset is 400 and the bar stands at 200 + 60 = 260 of
    // 500. An empty file adds nothing to its 100 steps, which also avoids a division by zero.
    qint64 position = qint64(Progress.CurrentIndex) * 100;
    if (Progress.TransferSize > 0)
        position += std::llround(double(node.Offset + node.BytesDone) / double(Progress.TransferSize) * 100);
    FMeter->SetProgress(position, qint64(count) * 100);
    FMeter->StartAnimation();
}

void TFrm_RecvFile::OnTransferFileState(int State, int Index)
{
    TransferStarted();
    ShowCryptState(State, {QStringLiteral("파일 복호화 중"), QStringLiteral("파일 복호화 실패"),
                           QStringLiteral("파일 복호화 성공"), 12, 14, 13});
    // The state is shown even when the index fits no row; only the row update needs a valid one.
    // The FileState stored here is what completion later reads to pass over skipped rows.
    if (Index >= 0 && Index < VST_File->Count()) {
        VST_File->Node(Index).Info.FileState = State;
        VST_File->RefreshRow(Index);
    }
}

void TFrm_RecvFile::OnTransferDisconnected()
{
    // After completion a closed connection is the normal end and says nothing. Before it,
    // FDisconnected is kept so that FailureText can name the cause when the thread's end is
    // handled; the history row is written then, not here.
    if (FCompleted)
        return;
    FDisconnected = true;
    SetBusy(true);
    NotifyMessage(QStringLiteral("연결이 끊어졌습니다."), false);
    FMeter->StopAll();
}

void TFrm_RecvFile::ThreadMessage(quint32 Msg, qintptr WParam, qintptr LParam, const QVariant &Payload)
{
    // The messages carry the side they belong to in LParam; those of a sending transfer are
    // dropped here.
    if (LParam != TFileTransferThread::SideRecv)
        return;
    if (Msg == TFileTransferThread::WM_FILETRANSFER_STATE) {
        HandleFileTransferThreadCompletion(int(WParam));
    } else if (Msg == TFileTransferThread::WM_FILETRANSFER_FILEPATH) {
        // The payload is a pair, the listed path and the real one. After ("a.txt", "D:/in/a.txt"),
        // a report for "b.txt" leaves the first file alone, while a second one for "a.txt"
        // replaces its real path, so the folder button follows the file to its final name.
        const QStringList paths = Payload.toStringList();
        // A later report for the first file names where it went once checked (beside a file of
        // the person's under its name).
        if (paths.size() == 2 && (FFirstPath.isEmpty() || paths[0] == FFirstListed)) {
            FFirstListed = paths[0];
            FFirstPath = paths[1];
        }
        NameAsArrived();
    } else if (Msg == TFileTransferThread::WM_FILETRANSFER_CRYPTFAIL) {
        const QString reason = Payload.toString();
        // A decryption failure is shown and logged but does not end the transfer here; the end
        // comes with its own state message. The CRC failure below works the same way.
        if (FContext.Main)
            FContext.Main->PostShowMessage(QStringLiteral("파일 복호화"),
                                           QStringLiteral("파일 복호화 실패\r\n\r\n실패 이유 : ") + reason);
        FMeter->SetStateImage(14);
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_RecvFile.HandleFileTransferEncryptFileFail - ") + reason);
    } else if (Msg == TFileTransferThread::WM_FILETRANSFER_CRCFAIL) {
        const QString text = Payload.toString();
        if (FContext.Main)
            FContext.Main->PostShowMessage(QStringLiteral("파일 CRC"),
                                           QStringLiteral("원본 파일과 CRC 정보가 일치하지 않습니다.\r\n\r\n") + text);
        FMeter->SetStateImage(8);
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_RecvFile.HandleFileTransferCrcFileFail - ") + text);
    } else if (Msg == TFileTransferThread::WM_FILETRANSFER_LOG) {
        LogThreadLine(Payload);
    }
}

void TFrm_RecvFile::HandleFileTransferThreadCompletion(int State)
{
    // Both the thread's message and EndTransferOnClose lead here, and the flag lets only the first
    // ending through. It is set before any other work, so the history row, the boxes and the
    // notice to the sender come once.
    if (FTransferEnded || !TransferEnded(State, FController ? FController->Thread() : nullptr))
        return;
    FTransferEnded = true;
    NameAsArrived();
    // Entries the thread wrote nothing for are named, never counted as received.
    const QStringList skipped = SkippedEntries();
    const QString note = skipped.isEmpty() ? QString() : SkippedNote(skipped);
    if (!skipped.isEmpty() && FContext.Main)
        FContext.Main->PostShowMessage(TTransferWindowContext::Caption, SkippedBoxText(skipped));
    if (State != TFileTransferThread::stDone) {
        // The row is saved before the sender is told and before the window shows the failure, so
        // it is also written when the window is closing and the part below is passed over.
        SaveHistory(FCancelled ? QStringLiteral("C") : QStringLiteral("F"), note);
        FMeter->StopSpeed();
        // The sender hears of an end here at once, and why, not only when this window closes:
        // over a relay it would wait for blocks that never come.
        if (!FCancelled && FController)
            FController->TellPeerCancelled(CouldNotStore(skipped) ? PeerEndCouldNotStore : PeerEndFailed);
        // The window stays with what went wrong until the person closes it; a cancel by the
        // sender shows its own text.
        if (!FClosing && !FCancelled) {
            SetBusy(true);
            if (FSenderOffline)
                ClearStickyError(); // said again with what was kept
            Fail(FailureText());
        }
        return;
    }
    // Set before the window is updated: from here on Fail keeps the image, a disconnect is ignored
    // and no new connection can start the transfer again.
    FCompleted = true;
    FMeter->Fill();
    for (int i = 0; i < VST_File->Count(); ++i) {
        TTransferFileTree::TNode &node = VST_File->Node(i);
        if (node.Info.FileState == TFileTransferThread::fsSkipped)
            continue;
        // The row is put at exactly its full size: a file continued from 400 with 600 received
        // becomes 0 + 1000. Skipped rows are left as they are, so they do not look received.
        node.Offset = 0;
        node.BytesDone = node.Info.Size;
        VST_File->RefreshRow(i);
    }
    if (skipped.isEmpty()) {
        FMeter->SetStateImage(6);
        NotifyMessage(QStringLiteral("파일 수신이 완료되었습니다."), true);
        Lbl_ContentsInfo->setStyleSheet(QStringLiteral("color: #4E5A66"));
    } else {
        FMeter->SetStateImage(8);
        NotifyMessage(QStringLiteral("파일 수신이 끝났으나 받지 못한 항목이 %1개 있습니다.").arg(skipped.size()), true);
    }
    if (FContext.PlaySound)
        FContext.PlaySound();
    // The popup announces a complete receipt, so it is held back when entries were skipped, even
    // though the state is done and the row is saved as "S".
    if (skipped.isEmpty() && UserInfo && UserInfo->NotifyCompleteFile && FContext.Main)
        FContext.Main->ShowNotifyPopup(true, false, 5, QStringLiteral("파일 수신이 완료되었습니다."),
                                       std::make_shared<QString>(QString::fromUtf8(FSessionCode)), false);
    SetBusy(false);
    MImg_Recv->hide();
    MImg_OpenFolder->show();
    FMeter->StopAll();
    SaveHistory(QStringLiteral("S"), note);
    if (UserInfo && UserInfo->FileFolderOpen)
        OpenExplorer();
    // A partial transfer stays open so that the person sees what is missing.
    if (Chb_FileFormClose->isChecked() && skipped.isEmpty())
        Tm_Close->start(FContext.CloseDelayMs);
}

QString TFrm_RecvFile::FailureText() const
{
    const TFileRecvTransferThread *thread = FController ? FController->RecvThread() : nullptr;
    const QString reason = thread ? thread->WriteError() : QString();
    // The first cause that applies wins: a write error on this side, then the sender going
    // offline, then a lost connection, then a plain stop. A full disk is thus named even if the
    // connection also broke afterwards.
    QString text = !reason.isEmpty() ? QStringLiteral("[실패] 받은 파일을 저장하지 못했습니다. (%1)").arg(reason)
                   : FSenderOffline ? QStringLiteral("[실패] 상대방이 오프라인이 되었습니다.")
                   : FDisconnected  ? QStringLiteral("연결이 끊어졌습니다.")
                                    : QStringLiteral("[실패] 파일 수신이 중단되었습니다.");
    const TFileRecvTransferThread::TCutFile cut = thread ? thread->CutFile() : TFileRecvTransferThread::TCutFile();
    // This window's transfer is over and its buttons are off: the rest comes with a new send,
    // received in the window that opens for it with 이어받기 ticked.
    if (!cut.Path.isEmpty())
        text += QStringLiteral("\n받다 만 파일: %1 (%2 / %3)\n보낸 사람이 다시 보내면 새 받기 창에서 이어받기를 "
                               "선택해 나머지를 받을 수 있습니다.")
                    .arg(QFileInfo(cut.Target).fileName(), TCommonClass::SizeToText(cut.Present),
                         TCommonClass::SizeToText(cut.Size));
    return text;
}

// True for a failed write or for an entry that could not be made. The second is recognised by the
// ending SkippedEntries appends, so the two texts must change together. An entry refused for its
// name alone gives false, and the sender is then told PeerEndFailed.
bool TFrm_RecvFile::CouldNotStore(const QStringList &Skipped) const
{
    const TFileRecvTransferThread *thread = FController ? FController->RecvThread() : nullptr;
    if (thread && !thread->WriteError().isEmpty())
        return true;
    for (const QString &entry : Skipped)
        if (entry.endsWith(QStringLiteral(" (저장할 수 없음)")))
            return true;
    return false;
}

QStringList TFrm_RecvFile::SkippedEntries() const
{
    QStringList skipped;
    const TFileTransferThread *thread = FController ? FController->Thread() : nullptr;
    // The thread's entries are read only after it has finished, since it may still change them
    // while running. A window closed in the middle of a transfer therefore gets an empty list, and
    // its row has no note.
    if (!thread || !thread->isFinished())
        return skipped;
    // An empty Path marks an entry whose name was not allowed; one with a path had a place to go
    // but could not be stored. The names are CP949 bytes and are converted for display.
    for (const TFileTransferInfo &entry : thread->Files())
        if (entry.FileState == TFileTransferThread::fsSkipped)
            skipped << Cp949::toUnicode(entry.FileName) + (entry.Path.isEmpty()
                                                               ? QStringLiteral(" (허용되지 않는 이름)")
                                                               : QStringLiteral(" (저장할 수 없음)"));
    return skipped;
}

QString TFrm_RecvFile::SkippedBoxText(const QStringList &Skipped)
{
    QString text = QStringLiteral("받지 못한 항목이 %1개 있습니다.\r\n").arg(Skipped.size());
    // With 7 skipped entries, five are named and the last line counts the other 2; with exactly 5
    // there is no such line.
    for (int i = 0; i < Skipped.size() && i < SkippedListed; ++i)
        text += QStringLiteral("\r\n") + Skipped[i];
    if (Skipped.size() > SkippedListed)
        text += QStringLiteral("\r\n외 %1개").arg(Skipped.size() - SkippedListed);
    return text;
}

QString TFrm_RecvFile::SkippedNote(const QStringList &Skipped)
{
    // Unlike the box, the note names all skipped entries, on one line, since the history is where
    // they can be looked up later.
    return QStringLiteral("[받지 못한 항목 %1개] ").arg(Skipped.size()) + Skipped.join(QStringLiteral(", "));
}

void TFrm_RecvFile::SaveHistory(const QString &State, const QString &Note)
{
    HistoryServices *history = FContext.History ? FContext.History() : nullptr;
    // No row is written without a session code, a sender, a history service or a controller. State
    // is "S" for done, "C" for cancelled by the sender and "F" for any other end.
    if (FSessionCode.isEmpty() || FSender.empty() || !history || !FController)
        return;
    TFileSave save;
    save.SessionCode = QString::fromUtf8(FSessionCode);
    save.UniqueCode = TCommonClass::MakeUniqueCode();
    save.TotalFileSize = FTotalSize;
    // Only what is there: the thread's entries carry the sizes and CRC texts it learnt. A
    // transfer that never started lists nothing; what was skipped is named in the row's text.
    // Read while the thread may still be ending a file: that file is not there.
    if (const TFileRecvTransferThread *thread = FController->RecvThread())
        save.Files = thread->ArrivedFiles();
    save.SendDate = ServerTimeText();
    save.State = State;
    // What did not arrive leads the row's text, so the list shows it.
    save.Contents = Note.isEmpty() ? FMemo : FMemo.isEmpty() ? Note : Note + QStringLiteral("\r\n") + FMemo;
    // The title is cut from the finished contents, so a note about missing entries comes before
    // the memo there too. The limit of 50 is applied in the CP949 form, and the result is turned
    // back into Unicode.
    save.Title = Cp949::toUnicode(Cp949::fromUnicode(save.Contents, 50));
    save.RecvName = UserInfo ? UserInfo->UserName : QString();
    save.RecvID = UserInfo ? UserInfo->UserID : QString();
    // The sender's record holds CP949 bytes, hence the conversion; the own name and id above are
    // used as they are, or left empty without UserInfo.
    save.SenderName = Cp949::toUnicode(FSender.front().Name());
    save.SenderID = Cp949::toUnicode(FSender.front().UID());
    history->SaveInRecvFile(save);
}
