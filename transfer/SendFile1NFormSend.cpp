// The one-to-many send window's course: the send button, the encryption of the files, one hidden
// send window per receiver, the rows that follow them, cancel and resend, and closing.
#include "core/Cp949.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "platform/Messages.h"
#include "protocol/MainWindowServices.h"
#include "transfer/EncryptThread.h"
#include "transfer/SendFile1NForm.h"
#include "transfer/SendFile1NGrid.h"
#include "transfer/SendFileForm.h"
#include "transfer/SendFileList.h"
#include "transfer/SendFileMemo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

void TFrm_SendFile1N::MImg_SendClick()
{
    if (FReceivers.empty() || FFiles->NameList().isEmpty()) {
        if (FContext.Inform)
            FContext.Inform(this, QStringLiteral("전송대상 및 전송할 파일을 확인하여 주십시오."));
        return;
    }
    if (!MREdt_Contents->CheckBannedWords(UserInfo ? UserInfo->Bannedword : QString())) {
        raise();
        if (FContext.Inform)
            FContext.Inform(
                this, QStringLiteral(
                          "내용에 금칙어가 포함되어 전송 할 수 없습니다.\r\n금칙어를 삭제하고, 다시 전송하십시오."));
        return;
    }
    SetInputsEnabled(false);
    if (!FEncrypt) {
        StartSends();
        return;
    }
    if (!FFiles->ConfirmEncryption(this, FContext)) {
        SetInputsEnabled(true);
        return;
    }
    Pnl_Encrypt->show();
    FEncryptThread = std::make_unique<TEncryptThread>(this, [this](bool ok, const QString &) { EncryptionDone(ok); });
    FEncryptThread->SetEncryptModule(FContext.Encrypt);
    FEncryptThread->Init(FFiles->NameList(), FPassword, FTempFolder);
    FEncryptThread->start(QThread::LowPriority);
}

void TFrm_SendFile1N::EncryptionDone(bool Ok)
{
    Pnl_Encrypt->hide();
    FEncryptThread.reset();
    if (Ok) {
        StartSends();
        return;
    }
    // The inputs stay disabled: the user closes the window.
    if (FContext.Inform)
        FContext.Inform(this, QStringLiteral("파일 암호화에 실패하였습니다."));
}

void TFrm_SendFile1N::StartSends()
{
    Grid_RecvList->setRowCount(0);
    FRowReceiver.clear();
    FRowWindow.clear();
    for (int i = 0; i < int(FReceivers.size()); ++i) {
        const TBuddyInfo &b = FReceivers[size_t(i)];
        const int image = FContext.Main ? FContext.Main->GetStatusImageIndex(b) : 0;
        if (image == 6)
            continue;
        const int row = int(FRowReceiver.size());
        FRowReceiver.push_back(i);
        FRowWindow.emplace_back();
        Grid_RecvList->FillRow(row, FContext.Main ? FContext.Main->StatusImage(image) : QIcon(), b.UID(),
                               Cp949::toUnicode(b.Name()));
        Grid_RecvList->SetStatus(row, 1);
    }
    if (FRowReceiver.empty()) {
        if (FContext.Inform)
            FContext.Inform(this,
                            QStringLiteral("파일전송을 할수 있는 사용자가 없습니다.\r\n상대방이 접속중인지 확인하여 "
                                           "주십시오."));
        close();
        return;
    }
    for (int row = 0; row < int(FRowReceiver.size()); ++row) {
        const TBuddyInfo &b = FReceivers[size_t(FRowReceiver[size_t(row)])];
        if (!b.UID().isEmpty() && !YNToBool(b.BlockFlag()) && IsOnlineStatus(b.StatusCode()))
            StartHiddenSend(b, row);
        else
            Grid_RecvList->SetStatus(row, 0); // nobody will answer this row
    }
    const int gridHeight = Grid_RecvList->FittingHeight();
    Pnl_Grid->setFixedHeight(gridHeight);
    Pnl_Grid->show();
    Pnl_RcvUser->hide();
    Lbl_ContentsInfo->setText(QStringLiteral("파일 보내기는 상대방이 수신시 전송이 시작됩니다."));
    Lbl_ContentsInfo->show();
    // The grid's columns are wider than the window was: it grows to show them all.
    const QMargins margins = layout()->contentsMargins();
    resize(std::max(width(), Grid_RecvList->FittingWidth() + margins.left() + margins.right()), height() + gridHeight);
}

TFrm_SendFile *TFrm_SendFile1N::StartHiddenSend(const TBuddyInfo &Receiver, int Row)
{
    auto *window = new TFrm_SendFile(this, QByteArray(), FContext);
    if (window->AddReceiver(Receiver) == -1) {
        delete window;
        return nullptr;
    }
    window->SetOneToMany(this, Row);
    // Only a memo the user wrote goes along.
    const QString memo = MREdt_Contents->MemoText();
    window->ShowStored(memo.trimmed().isEmpty() ? QString() : memo, FFiles->NameList());
    window->RefreshReceivers();
    window->SetPassword(FPassword);
    window->SetEncrypt(FEncrypt);
    window->SetTempFolder(FTempFolder);
    Grid_RecvList->SetWindowKey(Row, window->Key);
    FRowWindow[size_t(Row)] = window;
    window->MImg_SendClick();
    return window;
}

TFrm_SendFile *TFrm_SendFile1N::RowWindow(int Row) const
{
    return Row >= 0 && Row < int(FRowWindow.size()) ? FRowWindow[size_t(Row)].data() : nullptr;
}

int TFrm_SendFile1N::ReceiverOfRow(int Row) const
{
    return Row >= 0 && Row < int(FRowReceiver.size()) ? FRowReceiver[size_t(Row)] : -1;
}

// --- What the hidden windows report ---

void TFrm_SendFile1N::SendFileProgress(int row, int percent)
{
    if (!FClosing)
        Grid_RecvList->SetProgress(row, percent);
}

void TFrm_SendFile1N::SendFileSpeed(int row, int speed)
{
    if (!FClosing)
        Grid_RecvList->SetSpeed(row, speed);
}

void TFrm_SendFile1N::SendFileTime(int row, const QString &times)
{
    if (!FClosing)
        Grid_RecvList->SetTime(row, times);
}

void TFrm_SendFile1N::SendFileStatus(int row, int status)
{
    if (FClosing)
        return;
    Grid_RecvList->SetStatus(row, status);
    if (Grid_RecvList->AllCompleted())
        Timer_Close->start();
}

// --- The row button ---

void TFrm_SendFile1N::Grid_RecvListButtonClick(int Row)
{
    const int receiver = ReceiverOfRow(Row);
    if (receiver < 0 || Grid_RecvList->Text(Row, TSendFile1NGrid::colWindow) == QStringLiteral("0"))
        return;
    const QString name = Grid_RecvList->Text(Row, TSendFile1NGrid::colName);
    const QString status = Grid_RecvList->Text(Row, TSendFile1NGrid::colStatus);
    auto yes = [this](const QString &question) {
        return FContext.Ask && FContext.Ask(this, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    TFrm_SendFile *window = RowWindow(Row);
    if (status.contains(QStringLiteral("전송중"))) {
        if (yes(name + QStringLiteral("님에게 보내는 파일전송을 취소하시겠습니까?")) && window)
            platform::PostMessage(window, TFrm_SendFile::WM_SF_CANCEL, 0, 4);
        return;
    }
    // Every end but a completed one offers sending again.
    if (Grid_RecvList->Button(Row) != TSendFile1NGrid::btnResend)
        return;
    if (!yes(name + QStringLiteral("님에게 재전송 하시겠습니까?")))
        return;
    // The row waits for the new offer's answer, not showing the old end any more.
    Grid_RecvList->ResetRow(Row);
    Grid_RecvList->SetStatus(Row, 1);
    if (window) {
        platform::PostMessage(window, TFrm_SendFile::WM_SF_RESEND);
        return;
    }
    // The old window is gone: a new one sends with the same memo and encrypted copies.
    StartHiddenSend(FReceivers[size_t(receiver)], Row);
}

// --- Closing ---

void TFrm_SendFile1N::closeEvent(QCloseEvent *e)
{
    if (!FClosing) {
        FClosing = true;
        Timer_Close->stop();
        // The encryption thread reads the name list: it ends before anything goes.
        FEncryptThread.reset();
        // Each hidden send ends as its own window's closing ends it (the receiver is told and
        // the transfer stops) before its encrypted copies are deleted.
        for (const QPointer<TFrm_SendFile> &w : FRowWindow)
            if (w) {
                w->SetOneToMany(nullptr, -1);
                w->close();
            }
        QDir(FTempFolder).removeRecursively();
        if (Pnl_Grid->isVisible())
            resize(width(), height() - Pnl_Grid->height());
        TRegInfo::SetFormPosition(*this);
    }
    TListFormBase::closeEvent(e);
}
