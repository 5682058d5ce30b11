// The note composer filled by other programs (SendMsgTo, OpenSendMsgTo) and its delivery time.
#include "conversations/uSendMsgFrm.h"

#include "conversations/uMsgReservation.h"
#include "core/MTransparentRichEdit.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// Recipients, text, options; false when a person was refused (or the window closed itself).
bool FillComposer(QPointer<TFrm_SendMsg> &c, const TFrm_SendMsg::TFill &fill)
{
    // A refused person ends the adding but not the filling: text and options are still set, so the
    // user finds a usable composer holding everyone taken before the refusal. People without an id
    // are skipped and don't count as refused.
    bool everyone = true;
    for (const TBuddyInfo &b : fill.Buddies) {
        if (b.UID().isEmpty())
            continue;
        if (c->AddRecvBuddy(b, true) == -1) {
            everyone = false;
            break;
        }
        if (!c)
            return false;
    }
    // The loop can break on a refusal that also closed a hidden composer, so the pointer is tested
    // again before the controls are touched.
    if (!c)
        return false;
    c->DisplayRecvBuddies();
    if (fill.Font) {
        c->MREdt_Contents->setFont(*fill.Font);
        c->ContentsFont = *fill.Font;
        if (fill.FontColor.isValid())
            c->ContentsColor = fill.FontColor;
    }
    c->MREdt_Contents->setPlainText(fill.Text);
    c->Chk_Confirm->setChecked(fill.Confirm);
    c->Chk_Instruction->setChecked(fill.Instruction);
    // Values outside 0 to 3 are clamped: 7 becomes 3 and -1 becomes 0.
    c->OfflineSendMode = quint8(qBound(0, fill.OfflineMode, 3));
    return everyone;
}

} // namespace

TFrm_SendMsg *TFrm_SendMsg::SendMsgTo(QWidget *Owner, TConversationContext &context, const TFill &Fill)
{
    QPointer<TFrm_SendMsg> c = new TFrm_SendMsg(Owner, context);
    const bool everyone = FillComposer(c, Fill);
    if (!c)
        return nullptr;
    // Files another program names are never sent unseen: the person sends them from the window.
    const bool files = !Fill.Files.isEmpty();
    if (files)
        c->AddAttachFiles(Fill.Files, false);
    if (!c)
        return nullptr;
    if (everyone && !files)
        c->Btn_SendClick();
    else
        c->ShowForeground();
    return c;
}

// The window is shown before it is filled because RightAllows closes a composer that is not
// visible. A refusal here therefore leaves the window open with the people taken so far, and the
// result of FillComposer can be ignored.
TFrm_SendMsg *TFrm_SendMsg::OpenSendMsgTo(QWidget *Owner, TConversationContext &context, const TFill &Fill)
{
    QPointer<TFrm_SendMsg> c = new TFrm_SendMsg(Owner, context);
    c->ShowForeground();
    FillComposer(c, Fill);
    if (!c)
        return nullptr;
    if (!Fill.Files.isEmpty())
        c->AddAttachFiles(Fill.Files, false);
    if (!c)
        return nullptr;
    QString address;
    if (context.Main)
        context.Main->SendRMS(0, QByteArray(), address);
    return c;
}

// --- Delivery time ---

void TFrm_SendMsg::SetReservation(bool On, const QDateTime &DateTime)
{
    // On with an invalid time counts as off, so ReservationTime is valid exactly when
    // ReservationOn is true.
    ReservationOn = On && DateTime.isValid();
    ReservationTime = ReservationOn ? DateTime : QDateTime();
    if (ReservationOn)
        Lbl_ReservationTime->setText(ReservationTime.toString(QStringLiteral("yyyy년 MM월 dd일 HH시 mm분")));
    // The row takes 20 pixels from the text area while it is shown.
    Pnl_Reservation->setVisible(ReservationOn);
}

TFrm_Msg_Reservation *TFrm_SendMsg::OpenReservation()
{
    if (Sending)
        return nullptr;
    // One dialog is kept and reused while it lives; the QPointer turns null once it is destroyed,
    // and the next call builds a new one.
    if (!FReservation) {
        QPointer<TFrm_SendMsg> self(this);
        FReservation = new TFrm_Msg_Reservation(this, FContext.Now(), [self](bool on, const QDateTime &time) {
            if (self)
                self->SetReservation(on, time);
        });
    }
    // Without a reservation the proposal is the server's time plus 36000 seconds: at 09:00 it
    // offers 19:00 the same day. An existing reservation is offered again unchanged.
    const QDateTime proposed = ReservationOn ? ReservationTime : FContext.Main->GetServerTime().addSecs(10 * 3600);
    FReservation->SetDateTime(proposed);
    const QPoint centre = frameGeometry().topLeft() + QPoint(width() / 2, height() / 2);
    FReservation->move(centre - QPoint(FReservation->width() / 2, FReservation->height() / 2));
    FReservation->ShowForeground();
    return FReservation;
}
