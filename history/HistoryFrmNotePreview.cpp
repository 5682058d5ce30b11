// The previews of a sent and a received note, with the received note's read marking.
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/Emoticon.h"
#include "core/MButtonImage.h"
#include "core/Rtf.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "history/MessageBoxServices.h"
#include "history/NoteListModel.h"
#include "history/uHistoryFrm.h"
#include "protocol/ColorText.h"

#include "history/DocumentLinks.h"
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>

#include <QTextBrowser>
#include <QTreeWidget>

namespace {

// Fills the preview page of a sent or a received note from the packet stored for a list row. Both
// previews fetch the packet, switch PC_Contents to their page, clear it and decode the packet into
// FSelNote; the receipt, attachment and body helpers then read that shared member, so it must be
// set before they run. A received note is afterwards marked read in the list, the store and the
// services, with a confirmation sent where it is wanted. Clearing stops the attachment status
// check, and each preview starts it again once its page is filled.
QString Local(const QByteArray &bytes)
{
    return Cp949::toUnicode(bytes);
}

// Text that cannot be parsed becomes an invalid QDateTime instead of an exception, so callers test
// isValid() before comparing.
QDateTime DateValue(const QString &text)
{
    try {
        return TCommonClass::TextToDateTime(text);
    } catch (const std::exception &) {
        return QDateTime();
    }
}

void SetTextWithHint(QLabel *label, const QString &text)
{
    label->setText(text);
    // The tip carries the full text for when the label is too narrow to show it.
    label->setToolTip(text);
}

// The show-all button appears exactly when the label's text does not fit it.
void CheckShowAll(QLabel *label, QWidget *more)
{
    const QFontMetrics metrics(label->font());
    // The width is the one at this call: a text of 180 pixels in a label of 150 shows the button,
    // one of exactly 150 does not.
    more->setVisible(metrics.horizontalAdvance(label->text()) > label->width());
}

} // namespace

QString TFrm_History::DisplayName(const QString &id, const QString &name) const
{
    QString caption;
    // The buddy list is asked in Cp949 bytes, while decoded notes hold QString. An empty caption
    // falls back to the name stored in the note.
    TBuddyInfoList::GetDisplayNameById(Cp949::fromUnicode(id), Cp949::fromUnicode(name), QByteArray(), QByteArray(),
                                       caption);
    return caption.isEmpty() ? name : caption;
}

void TFrm_History::ClearMsgView()
{
    // A cancelled received note hides this panel, so the next preview has to bring it back.
    Pnl_ContentsMain->show();
    Lbl_Sender_SendMSG->clear();
    Lbl_SendDate_SendMSG->clear();
    Lbl_ReservedDate_SendMSG->clear();
    Lbl_Recv_SendMSG->setText(QStringLiteral("  수신 확인"));
    LV_RecvConfirm->clear();
    LV_RefRecvConfirm->clear();
    LV_HrefRecvConfirm->clear();
    Lv_AttachFile_SendMSG->clear();
    MRedt_View_SendMSG->clear();
    Lbl_Sender_RecvMSG->clear();
    Lbl_Recv_RecvMSG->clear();
    Lbl_SendDate_RecvMSG->clear();
    Lbl_RecvDate_RecvMSG->clear();
    Lv_AttachFile->clear();
    MRedt_View_RecvMSG->clear();
    UpdateActionButtons();
    Pnl_Regist->hide();
    // The check works on the note being left; both previews restart it after their new attachment
    // rows exist.
    StopAttachStatusCheck();
}

// Lists the people of one recipient list with their confirmation state. The panel and bottomLine
// go together: the main recipient list passes null for both, and bottomLine is used only when
// there is a panel.
void TFrm_History::FillReceipts(const TStoredRecipients &list, QTreeWidget *view, QLabel *label, QWidget *panel,
                                QLabel *bottomLine)
{
    if (!list.Matched)
        return;
    view->clear();
    int confirmed = 0;
    const QString sender = Local(FSelNote.Packet.SenderID);
    const QString session = Local(FSelNote.Packet.SessionCode);
    for (const TStoredPerson &person : list.People) {
        auto *item = new QTreeWidgetItem(view);
        item->setText(0, QLatin1Char(' ') + DisplayName(person.Id, person.Name));
        QString date;
        // The date is looked up per person under the note's sender and session. If it stays empty
        // the person counts as unconfirmed: three people with two dates give ReceiptLabel(2, 3).
        FStore.GetConfirmDateInSendMSG(sender, session, person.Id, date);
        if (!date.isEmpty()) {
            item->setText(1, QStringLiteral("확인 : ") + DisplayText::DateTime(date));
            ++confirmed;
        } else {
            item->setText(1, QStringLiteral("미확인"));
        }
    }
    // The count names the people listed; an empty item of the list is nobody.
    label->setText(StoredNote::ReceiptLabel(confirmed, int(list.People.size())));
    if (panel) {
        const bool rows = view->topLevelItemCount() > 0;
        // An empty list shrinks its panel to one pixel instead of hiding it; with rows it gets 50.
        panel->setFixedHeight(rows ? 50 : 1);
        bottomLine->setVisible(rows);
    }
}

void TFrm_History::FillAttachments(QTreeWidget *view, QWidget *panel)
{
    // FAttachRefs runs parallel to the rows: the reference at index i belongs to row i. Both are
    // cleared and filled together, so reordering one alone would pair a name with another file's
    // reference.
    FAttachRefs.clear();
    view->clear();
    for (const TStoredAttachment &attachment : FSelNote.Attachments) {
        auto *item = new QTreeWidgetItem(view);
        item->setText(0, attachment.Name);
        item->setText(1, QStringLiteral("-"));
        item->setTextAlignment(1, view == Lv_AttachFile ? Qt::AlignRight | Qt::AlignVCenter
                                                        : Qt::AlignLeft | Qt::AlignVCenter);
        FAttachRefs.append(attachment.Ref);
        item->setSelected(true);
    }
    panel->setVisible(view->topLevelItemCount() > 0);
}

void TFrm_History::FillBody(QTextBrowser *edit)
{
    edit->clear();
    const THeaderFont &font = FSelNote.Header.Font;
    QTextCharFormat format;
    // A header without a font name or with a size of zero or less falls back to this face at 9
    // points, as QFont needs a positive size.
    QFont face(font.Name.isEmpty() ? QStringLiteral("굴림") : font.Name, font.Size > 0 ? font.Size : 9);
    face.setBold(font.Style & FontBold);
    face.setItalic(font.Style & FontItalic);
    face.setUnderline(font.Style & FontUnderline);
    face.setStrikeOut(font.Style & FontStrikeOut);
    format.setFont(face);
    format.setForeground(ColorText::ToQColor(font.Color));
    QTextCursor cursor(edit->document());
    // A rich body keeps its own fonts and pictures.
    if (!FSelNote.Legacy && Rtf::IsRtf(FSelNote.BodyText))
        Rtf::Read(cursor, FSelNote.BodyText, Rtf::Mode::Document);
    else
        TEmoticon::CodesToPictures(cursor, format, FSelNote.Body);
    // Links are marked on the finished document, so this has to follow the insertion of the body.
    DocumentLinks::Mark(*edit->document());
    // Inserting text can push the view's own cursor to the end; this makes a long note open at its
    // first line.
    edit->moveCursor(QTextCursor::Start);
}

void TFrm_History::ShowSendMsgPreview(int row)
{
    const TMsgHistory &note = FNoteModel->At(row);
    QByteArray packet;
    // An empty packet returns before the page switch, so the earlier preview stays on screen. A
    // packet that does not decode returns after the clearing.
    FStore.ViewInSendMSG(Local(note.SenderID), Local(note.SessionCode), Local(note.UniqueCode), packet);
    if (packet.isEmpty())
        return;
    PC_Contents->setCurrentIndex(0);
    ClearMsgView();
    FSelNote = StoredNote::Decode(packet, note.SenderID);
    if (!FSelNote.Valid)
        return;
    const TMsgHeader &h = FSelNote.Header;
    Lbl_Sender_SendMSG->setText(QLatin1Char(' ') + FNoteModel->Text(row, 1));
    FillReceipts(FSelNote.Recv, LV_RecvConfirm, Lbl_Recv_SendMSG, nullptr, nullptr);
    FillReceipts(FSelNote.RefRecv, LV_RefRecvConfirm, Lbl_RefRecv_SendMSG, Pnl_RefRecvMsgID, Lbl_RefRecvBottom);
    FillReceipts(FSelNote.HrefRecv, LV_HrefRecvConfirm, Lbl_HrefRecv_SendMSG, Pnl_HrefRecvMsgID, Lbl_HrefRecvBottom);
    SetTextWithHint(Lbl_Title_SendMSG, QLatin1Char(' ') + FSelNote.Title);
    FillAttachments(Lv_AttachFile_SendMSG, Pnl_Attach_SendMSG);
    Lbl_SendDate_SendMSG->setText(QLatin1Char(' ') + DisplayText::DateTime(h.Date));
    if (!FSelNote.ReserveDate.isEmpty()) {
        Lbl_ReservedDate_SendMSG->setText(QLatin1Char(' ') + DisplayText::DateTime(FSelNote.ReserveDate));
        if (!FSelNote.Legacy) {
            const QDateTime when = DateValue(FSelNote.ReserveDate);
            // Cancelling needs a readable date still ahead, box 103 and no earlier cancellation. A
            // note reserved for 15:00 offers it when previewed at 14:00, but not at 15:01; the
            // test is made once, when the preview is shown.
            const bool cancellable =
                when.isValid() && when > QDateTime::currentDateTime() && FBoxCode == 103 && note.RevCancel != "Y";
            MImg_Reserved_Cancel->setVisible(cancellable);
            Mui_ReserveCancel->setVisible(cancellable);
        }
    } else {
        Lbl_ReservedDate_SendMSG->setText(QStringLiteral(" -"));
        if (!FSelNote.Legacy) {
            MImg_Reserved_Cancel->hide();
            Mui_ReserveCancel->setVisible(false);
        }
    }
    FillBody(MRedt_View_SendMSG);
    StartAttachStatusCheck();
}

void TFrm_History::ShowRecvMsgPreview(int row)
{
    // Tested before the store is read, so a cancelled note is neither shown nor marked read.
    if (NoteListModel::IsCancelled(FNoteModel->At(row))) {
        Pnl_ContentsMain->hide();
        return;
    }
    const TMsgHistory &note = FNoteModel->At(row);
    QByteArray packet;
    FStore.ViewInRecvMSG(Local(note.SenderID), Local(note.SessionCode), Local(note.UniqueCode), packet);
    if (packet.isEmpty())
        return;
    PC_Contents->setCurrentIndex(1);
    ClearMsgView();
    FSelNote = StoredNote::Decode(packet, note.SenderID);
    if (!FSelNote.Valid)
        return;
    const TMsgPacket &s = FSelNote.Packet;
    const TMsgHeader &h = FSelNote.Header;
    Lbl_Sender_RecvMSG->setText(QLatin1Char(' ') + FNoteModel->Text(row, 1));
    if (!IsAdminID(s.SenderID))
        Pnl_Regist->setVisible(!FBuddyList->FindBuddy(s.SenderID, "-1", KindSet({1, 2, 3})));
    // ClearMsgView already called this, but FSelNote then still held the previous note.
    UpdateActionButtons();
    SetTextWithHint(Lbl_Recv_RecvMSG, QLatin1Char(' ') + FNoteModel->Text(row, 2));
    CheckShowAll(Lbl_Recv_RecvMSG, Pnl_RecvIDMore);
    QString copies;
    if (FSelNote.RefRecv.Matched)
        for (const TStoredPerson &person : FSelNote.RefRecv.People)
            copies += QLatin1Char(' ') + DisplayName(person.Id, person.Name);
    SetTextWithHint(Lbl_RefRecv_RecvMSG, copies);
    CheckShowAll(Lbl_RefRecv_RecvMSG, Pnl_RefRecvIDMore);
    SetTextWithHint(Lbl_Title_RecvMSG, QLatin1Char(' ') + FSelNote.Title);
    Lbl_SendDate_RecvMSG->setText(QLatin1Char(' ') + DisplayText::DateTime(h.Date));
    // The sent date comes from the note's header, the received date from the list row.
    Lbl_RecvDate_RecvMSG->setText(QLatin1Char(' ') + DisplayText::DateTime(Local(note.Date)));
    FillAttachments(Lv_AttachFile, Pnl_Attach_RecvMSG);
    FillBody(MRedt_View_RecvMSG);

    const QString sender = Local(s.SenderID), session = Local(s.SessionCode), unique = Local(s.UniqueCode);
    // Any result other than -1 skips the marking, the confirmation and the new-message check;
    // MsgBox_SetRecvMsgRead below runs either way.
    if (FServices->ReadFormByKey(sender, session, unique) == -1) {
        TMsgHistory &listed = FNoteModel->At(row);
        // Only the first look at an unread note gets in here, so viewing it again sends no second
        // confirmation. The flag is changed in the model's own row, and RowChanged then tells the
        // model.
        if (listed.UnRead) {
            listed.UnRead = false;
            FNoteModel->RowChanged(row);
            FStore.ReadInRecvMSG(sender, session, unique);
            // An empty ConfirmMSG counts as a wish for confirmation, just like "1"; another value
            // sends nothing, and neither does a note from an admin ID.
            if (!IsAdminID(s.SenderID) && (h.ConfirmMSG.isEmpty() || h.ConfirmMSG == QLatin1String("1")))
                FServices->SendMCF(QString(), FUser.UserID, sender, session, h.Date, h.ConfirmMSG);
        }
        FServices->CheckNewMsg();
    }
    FServices->MsgBox_SetRecvMsgRead(sender, session, unique);
    StartAttachStatusCheck();
}
