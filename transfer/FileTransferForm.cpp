/*
 * Gives a transfer window its status line, progress area and placement, and passes the worker
 * thread's reports on to the window's own handlers. WatchThread connects the callbacks,
 * BeginTransferView opens the progress view, and TransferEnded tells a real end from a move to the
 * relay. ShowStatus and NotifyMessage share FStickyError, which freezes the status line after a
 * lasting error. ShowScope and ShrinkFromScope work as a pair through FHeightBeforeScope.
 */
#include "transfer/FileTransferForm.h"

#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/RegInfo.h"
#include "protocol/MainWindowServices.h"
#include "transfer/FileTransferThread.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

TFileTransferForm::TFileTransferForm(QWidget *AOwner, TTransferWindowContext Context, const QString &StatusColour)
    : TListFormBase(AOwner, false, false, true, true, true, 0)
    , FContext(std::move(Context))
    , FStatusColour(StatusColour)
{
    // Closing the window also deletes it, so it must be created with new, and pointers kept
    // elsewhere must be able to notice that it is gone.
    setAttribute(Qt::WA_DeleteOnClose);
    FMeter = new TTransferMeter(this);
    Pnl_Waiting = new QLabel(QStringLiteral("연결 중입니다."), this);
    Pnl_Waiting->setObjectName(QStringLiteral("Pnl_Waiting"));
    Pnl_Waiting->setAlignment(Qt::AlignCenter);
    Lbl_ContentsInfo = new QLabel(this);
    Lbl_ContentsInfo->setObjectName(QStringLiteral("Lbl_ContentsInfo"));
    Lbl_ContentsInfo->setWordWrap(true);
}

// Starts from the stored position, then steps 10 pixels right and down from the previous window if
// there is one. A frame that leaves the work area goes to 10,10: with a right edge of 1919, a
// frame 500 wide at 1500 ends at 1999 and is moved.
void TFileTransferForm::PlaceCascaded(int Width, int Height, QWidget *Previous)
{
    TRegInfo::GetFormPosition(*this, Width, Height);
    if (Previous)
        move(Previous->pos() + QPoint(10, 10));
    QRect workArea;
    TCommonClass::GetWorkArea(workArea);
    const QRect frame = frameGeometry();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() > workArea.right() || frame.bottom() > workArea.bottom())
        move(10, 10);
}

QString TFileTransferForm::StatusText() const
{
    return Lbl_ContentsInfo->text();
}

void TFileTransferForm::ShowStatus(const QString &Text)
{
    if (FStickyError)
        return;
    Lbl_ContentsInfo->setStyleSheet(QStringLiteral("color: ") + FStatusColour);
    Lbl_ContentsInfo->setText(Text);
}

// The first sticky message wins: later messages and status texts are dropped. A message that is
// not sticky stays only until the next ShowStatus, which also restores the normal colour.
void TFileTransferForm::NotifyMessage(const QString &Text, bool Sticky)
{
    if (FStickyError)
        return;
    FStickyError = Sticky;
    QApplication::beep();
    QApplication::alert(this);
    Lbl_ContentsInfo->setStyleSheet(QStringLiteral("color: red"));
    Lbl_ContentsInfo->setText(Text);
    FMeter->StopSpeed();
    Pnl_Waiting->hide();
}

void TFileTransferForm::WatchThread(TFileTransferThread *Thread)
{
    Thread->OnProgress = [this](const TTransferProgress &p) {
        OnTransferProgress(p);
    };
    Thread->OnFileState = [this](int state, int index) {
        OnTransferFileState(state, index);
    };
    // Handled at once on this thread, so that it comes before the end of the transfer the
    // thread reports next (the row stored then sees its text); queued from any other thread.
    QPointer<TFileTransferForm> self(this);
    Thread->OnDisconnected = [self] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    // A queued call runs later than it was posted, so the window is checked again
                    // at that moment.
                    if (self)
                        self->OnTransferDisconnected();
                },
                Qt::AutoConnection);
    };
}

void TFileTransferForm::resizeEvent(QResizeEvent *e)
{
    TListFormBase::resizeEvent(e);
    FitBelowCaption(*this);
}

void TFileTransferForm::FitBelowCaption(QWidget &Window)
{
    QLayout *root = Window.layout();
    if (!root)
        return;
    // The frame's top-left piece is as tall as its caption row.
    const auto *captionRow =
        Window.findChild<QWidget *>(QStringLiteral("Img_FORM_BG_LEFTTOP"), Qt::FindDirectChildrenOnly);
    // A caption 30 high gives a top margin of 34; without one the margin is 8. isHidden is used
    // because isVisible is also false while the window itself has not been shown yet.
    const int top = captionRow && !captionRow->isHidden() ? captionRow->height() + 4 : 8;
    QMargins margins = root->contentsMargins();
    // Setting margins makes the layout work again, and this runs on every resize, so unchanged
    // margins are left alone.
    if (margins.top() != top) {
        margins.setTop(top);
        root->setContentsMargins(margins);
    }
}

void TFileTransferForm::ShowScope()
{
    if (FMeter->Pnl_Scope->isVisible())
        return;
    // Taken before the area appears: a window 400 high with an area of 120 grows to 520, and
    // ShrinkFromScope returns it to 400. The early return above keeps the enlarged height from
    // being stored as the original.
    FHeightBeforeScope = height();
    FMeter->Pnl_Scope->show();
    resize(width(), height() + FMeter->Pnl_Scope->sizeHint().height());
}

void TFileTransferForm::ShrinkFromScope()
{
    // A negative height means there is no growth to undo, so a second call does nothing.
    if (FHeightBeforeScope < 0)
        return;
    FMeter->Pnl_Scope->hide();
    // The layout's minimum still holds the progress area until it is worked out again.
    if (layout())
        layout()->activate();
    resize(width(), FHeightBeforeScope);
    FHeightBeforeScope = -1;
}

void TFileTransferForm::ShowCryptState(int State, const TCryptLook &Look)
{
    switch (State) {
    case 1:
        FMeter->ShowFileInfo(Look.Working);
        FMeter->SetStateImage(Look.WorkingImage);
        break;
    case 2:
        FMeter->ShowFileInfo(Look.Failed);
        FMeter->SetStateImage(Look.FailedImage);
        break;
    case 3:
        FMeter->ShowFileInfo(Look.Done);
        FMeter->SetStateImage(Look.DoneImage);
        break;
    // Any other state clears the text but leaves the last image in place.
    default:
        FMeter->ShowFileInfo(QString());
        break;
    }
}

// Returns no value while the meter is already active, so a repeated start cannot reset a running
// display. Otherwise the result says whether the transfer uses the relay; a null thread counts as
// direct.
std::optional<bool> TFileTransferForm::BeginTransferView(TTransferFileTree *Tree, const TFileTransferThread *Thread,
                                                         const QString &Direct, const QString &Relayed, qint64 Total)
{
    if (FMeter->ScopeActive())
        return std::nullopt;
    Tree->ShowProgressColumn(true);
    const bool relay = Thread && Thread->IsRelay();
    ShowStatus(relay ? Relayed : Direct);
    FMeter->ShowFileInfo(QString());
    ShowScope();
    FMeter->Total = Total;
    FMeter->Start();
    return relay;
}

bool TFileTransferForm::TransferEnded(int State, TFileTransferThread *Thread)
{
    // The direct thread stopping in favour of the relay is not the end, so the caller must keep
    // the transfer open.
    if (State == TFileTransferThread::stToRelay)
        return false;
    // Blocks the calling thread until the worker finishes, but for five seconds at most.
    if (Thread)
        Thread->wait(5000);
    return true;
}

void TFileTransferForm::LogThreadLine(const QVariant &Payload)
{
    const QStringList log = Payload.toStringList();
    // Expects exactly a level and a text; other payloads are ignored. Every level except ERROR is
    // logged as EVENT, and the class name is that of the actual derived window.
    if (log.size() == 2)
        TLogThread::Log(log[0] == QLatin1String("ERROR") ? log[0] : QStringLiteral("EVENT"),
                        QString::fromLatin1(metaObject()->className()) + QStringLiteral(".HandleFileTransferLog - ") +
                            log[1]);
}

QPushButton *TFileTransferForm::Button(QWidget *Parent, const char *Name, const QString &Text)
{
    auto *button = new QPushButton(Text, Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

// Falls back to this computer's clock when there is no main window or its server time is not
// valid, so the text is never empty.
QString TFileTransferForm::ServerTimeText() const
{
    const QDateTime now = FContext.Main ? FContext.Main->GetServerTime() : QDateTime();
    return (now.isValid() ? now : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
