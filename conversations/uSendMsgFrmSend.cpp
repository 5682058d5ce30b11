// The note composer's road: the checks at Send, a message server, the note session, the note
// packet and its history row, the delivery confirmation and the notices to the recipients.
#include "conversations/uSendMsgFrm.h"

#include "conversations/ChatLines.h"
#include "conversations/NoteRoad.h"
#include "conversations/SendMsgAttachments.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/Emoticon.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/UserInfo.h"
#include "history/HistoryServices.h"
#include "protocol/MainWindowServices.h"
#include "protocol/uMsgPacket.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Takes a note from the Send button to its confirmation. Btn_SendClick checks the note, locks the
// form, and either starts an upload or goes straight to RequestMS, which asks for a message
// server. RequestMKR opens the connection, SaveInSendMSG builds and sends the packet once a
// session code arrives, and ReceiveMSA notifies the recipients and closes the window. Sending
// marks a note under way and a filled NoteSessionCode marks one that has its session; most
// failures return through GiveBack, which unlocks the form with the text still in it.
constexpr quint16 MessageServerPort = 6932;

const QString NotSignedInText =
    QStringLiteral("서버와 연결되어 있지 않아 쪽지를 보낼 수 없습니다.\r\n다시 로그인한 뒤 보내 주세요.");
const QString ConnectionLostText =
    QStringLiteral("서버와의 연결이 끊어져 쪽지를 보내지 못했습니다.\r\n다시 로그인한 뒤 보내 주세요.");

const QString OfflineQuestion = QStringLiteral(
    "오프라인 사용자에게도 쪽지를 전송하시겠습니까?\r\n사용자가 온라인 상태가 되면 쪽지를 수신하게 됩니다.");

} // namespace

// The window comes forward first because a refusal may arrive long after the click, for instance
// from ChangeLoginState while the user works elsewhere.
void TFrm_SendMsg::Refuse(const QString &Text)
{
    ShowForeground();
    FContext.Inform(this, Text);
}

// The owner is compared as well as the login state, so a note opened under one account does not go
// out after another account signs in.
bool TFrm_SendMsg::WriterSignedIn() const
{
    return UserInfo && UserInfo->LoginState == 2 && OwnerId == UserInfo->LoginID;
}

// Acts only in the gap between the lock and the session code, when a lost login means that the
// note cannot get any further.
void TFrm_SendMsg::ChangeLoginState()
{
    // A note that already left waits for its confirmation as before; an upload under way ends
    // in RequestMS, which gives the note back.
    if (WriterSignedIn() || !Sending || Closing || !NoteSessionCode.isEmpty() || FAttachments->Uploading())
        return;
    GiveBack(ConnectionLostText);
}

void TFrm_SendMsg::SetSending(bool Value)
{
    Sending = Value;
    EditTitle->setEnabled(!Value);
    MREdt_Contents->setEnabled(!Value);
    MImg_Send->setEnabled(!Value);
    Pnl_ToolBar->setEnabled(!Value);
    FAttachments->VST_File->setEnabled(!Value);
    // The button is looked up by its object name, and a form without one is simply skipped.
    if (auto *sendKey = findChild<QPushButton *>(QStringLiteral("Btn_Send")))
        sendKey->setEnabled(!Value);
    FContext.Main->SetLastSendMsgForm(LastUsable());
}

// The common way back after a failed send: the timer and the connection go first, then the form is
// unlocked so that the user can press Send again.
void TFrm_SendMsg::GiveBack(const QString &Text)
{
    Tm_Delivery->stop();
    ReleaseConnection();
    // A leftover code would make ChangeLoginState take the next attempt for a note that has
    // already left.
    NoteSessionCode.clear();
    Lbl_Status->setText(Text);
    SetSending(false);
    if (!Closing)
        Refuse(Text);
}

// Every check runs before SetSending(true), so a refused note leaves the form editable. Only the
// offline questions and the upload decision follow the content checks.
void TFrm_SendMsg::Btn_SendClick()
{
    // A second click while a note is under way is ignored, so one note cannot start two sends.
    if (Sending || Closing)
        return;
    if (!WriterSignedIn()) {
        Refuse(NotSignedInText);
        return;
    }
    const QString text = MREdt_Contents->PlainText();
    const QStringList banned = chatlines::FindBannedWords(UserInfo ? UserInfo->Bannedword : QString(), text);
    if (!banned.isEmpty()) {
        for (const QString &word : banned) {
            QTextCursor found(MREdt_Contents->document());
            // Each search continues from the previous match, and a null cursor ends the loop, so
            // all occurrences of the word are marked.
            while (!(found = MREdt_Contents->document()->find(word, found)).isNull()) {
                QTextCharFormat mark;
                mark.setBackground(QColor(255, 255, 0));
                // Merging changes the background alone; the font and colour of the marked text
                // stay.
                found.mergeCharFormat(mark);
            }
        }
        Refuse(
            QStringLiteral("내용에 금칙어가 포함되어 전송 할 수 없습니다.\r\n금칙어를 삭제하고, 다시 전송하십시오."));
        return;
    }
    if (RecvBuddyCount() == 0) {
        Refuse(QStringLiteral("받는 사람이 없습니다."));
        return;
    }
    if (chatlines::TooLong(text)) {
        Refuse(QStringLiteral("보내려는 내용의 크기가 허용 범위를 초과합니다."));
        return;
    }
    // Pictures are turned into codes before the test, so a note holding just an emoticon counts as
    // content, while one of blanks without a file is refused.
    if (TEmoticon::PicturesToCodes(MREdt_Contents->document()).trimmed().isEmpty() && FAttachments->Count() == 0) {
        Refuse(QStringLiteral("전송할 내용이나 파일이 존재하지 않습니다."));
        return;
    }
    // Offline recipients.
    if (OfflineSendMode != 0) {
        // A non-zero OfflineSendMode overrides the user's setting: 1 includes offline recipients,
        // 3 asks, and other values leave them out.
        SendToOffline = OfflineSendMode == 1;
        if (OfflineSendMode == 3)
            SendToOffline = FContext.Ask(this, OfflineQuestion, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    } else {
        // Setting 1 includes offline recipients without a question; 0 and 3 ask, but only if
        // someone is offline. With setting 0 and three recipients online, nothing is asked and
        // SendToOffline stays false.
        const quint8 setting = UserInfo ? UserInfo->SendMsgInOffline : 1;
        SendToOffline = setting == 1;
        const int offline = TBuddyInfoList::CountOfflineArrBuddyInfo(RecvBuddies) +
                            TBuddyInfoList::CountOfflineArrBuddyInfo(RefBuddies) +
                            TBuddyInfoList::CountOfflineArrBuddyInfo(HRefBuddies);
        if (offline > 0 && (setting == 0 || setting == 3))
            SendToOffline =
                FContext.Ask(this,
                             OfflineQuestion +
                                 QStringLiteral("\r\n\r\n환경 설정에서 자동 전송 여부를 변경할 수 있습니다."),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    if (!SendToOffline && noteroad::Addressees(RecvBuddies, RefBuddies, HRefBuddies, false).Count() == 0) {
        // Everyone is offline and the user declined: the note stays in the window.
        return;
    }
    SetSending(true);
    const auto &entries = FAttachments->Entries();
    // Entries marked PassThrough need no upload, so a note with only such files, or with none,
    // goes on to RequestMS at once.
    if (std::any_of(entries.begin(), entries.end(), [](const TAttachEntry &e) { return !e.PassThrough; })) {
        Lbl_Status->setText(QStringLiteral("파일을 암호화/업로드합니다."));
        FAttachments->StartUpload(UniqueCode, Cp949::toUnicode(SenderId), ForwardMode);
        return;
    }
    RequestMS();
}

void TFrm_SendMsg::RequestMS()
{
    // The login is checked again because an upload may have taken a while, and ChangeLoginState
    // leaves a running upload alone.
    if (!WriterSignedIn()) {
        GiveBack(ConnectionLostText);
        return;
    }
    SetSending(true);
    Lbl_Status->setText(QStringLiteral("연결 중입니다."));
    // A note with a reservation time asks with kind 3, an immediate one with kind 2.
    const quint8 kind = ReservationTime.isValid() ? 3 : 2;
    QString address;
    // SendRMS may fill in the address right away, and then the road continues here with the
    // success code. With an empty address the form stays locked and this method does nothing more.
    FContext.Main->SendRMS(kind, UniqueCode, address);
    if (!address.isEmpty())
        RequestMKR(kind, "10", address);
}

void TFrm_SendMsg::RequestMKR(quint8, const QByteArray &ResultCode, const QString &Address)
{
    if (Closing)
        return;
    // "10" is the one result code accepted; any other gives the note back.
    if (ResultCode != "10") {
        GiveBack(QStringLiteral("유효한 MS 정보가 존재하지 않습니다."));
        return;
    }
    if (!FContext.Main->GetMSConnection(Address, noteroad::MKRLine(UniqueCode))) {
        FContext.Main->PostShowMessage(TConversationContext::Caption,
                                       QStringLiteral("MS 접속 주소가 정확하지 않습니다. 다시 시도해 주세요."));
        Lbl_Status->setText(QString());
        SetSending(false);
        return;
    }
    // Kept for later steps: SaveInSendMSG sends the frames to this address and ReceiveMSA names it
    // in the notices.
    MSAddress = Address.trimmed();
    MSPort = MessageServerPort;
    MSRequested = true;
    Lbl_Status->setText(QStringLiteral("보낼 준비를 합니다."));
    // The timer runs across both waits, for the session code and for the confirmation, until
    // ReceiveMSA or GiveBack stops it.
    Tm_Delivery->start();
}

// Completes the text, sends the packet, and only then writes the history row, so a note that
// failed to leave gets no row.
void TFrm_SendMsg::SaveInSendMSG(const QByteArray &SessionCode)
{
    if (Closing)
        return;
    NoteSessionCode = SessionCode;
    // With the reservation switched off a leftover time is dropped; otherwise the packet and
    // ReceiveMSA would treat the note as scheduled.
    if (!ReservationOn)
        ReservationTime = QDateTime();
    Lbl_Status->setText(QStringLiteral("메시지를 보냅니다."));

    // The text as it goes: an empty line at its end, the user's head and tail around it.
    QTextCursor cursor(MREdt_Contents->document());
    cursor.movePosition(QTextCursor::End);
    if (!cursor.block().text().trimmed().isEmpty())
        cursor.insertBlock();
    // The two new blocks leave one empty line between head and text: head, empty line, first line
    // of the note.
    if (UserInfo && !UserInfo->NoteHead.isEmpty()) {
        QTextCursor start(MREdt_Contents->document());
        start.insertText(UserInfo->NoteHead);
        start.insertBlock();
        start.insertBlock();
    }
    if (UserInfo && !UserInfo->NoteTail.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertText(UserInfo->NoteTail);
    }
    // Read after head and tail are in place, so the packet and the history both carry the
    // completed text.
    const QString plain = MREdt_Contents->PlainText();
    const QString codes = TEmoticon::PicturesToCodes(MREdt_Contents->document());

    TMsgPacketSend packet("1", QByteArray(), UniqueCode, NoteSessionCode, SenderId,
                          UserInfo ? Cp949::fromUnicode(UserInfo->UserName) : QByteArray(), MREdt_Contents->Rtf(),
                          plain, ReservationTime, 0);
    // Worked out afresh, since people may have gone offline between the click and the session
    // code.
    const noteroad::TAddressees addressees = noteroad::Addressees(RecvBuddies, RefBuddies, HRefBuddies, SendToOffline);
    TRcvUserInfoList people;
    for (const noteroad::TAddressee &a : addressees.People) {
        if (a.Kind == 'R')
            packet.AddRecv(a.Id, a.Name);
        else if (a.Kind == 'F')
            packet.AddRefRecv(a.Id, a.Name);
        else
            packet.AddHrefRecv(a.Id, a.Name);
        people.append({a.Id, a.Name, QString(QLatin1Char(a.Kind))});
    }
    // Kept so that ReceiveMSA notifies exactly the people this packet was addressed to.
    RecvIds = addressees.RecvIds;
    RefIds = addressees.RefIds;
    HRefIds = addressees.HRefIds;
    packet.SetTitle(EditTitle->text());
    AddAttachmentsTo(packet);
    int files = 0, voices = 0;
    for (const TAttachEntry &e : FAttachments->Entries())
        ++(e.Voice ? voices : files);
    packet.SetContentType(QStringLiteral("text/plain; charset=UTF-8"));
    packet.SetFont(MREdt_Contents->font(), ContentsColor);
    const QByteArray dateText = packet.SetDate(FContext.Main->GetServerTime());
    packet.SetFormSize(width(), height(), isMaximized());
    // Receipts need fewer addressees than the limit; a count equal to it already switches both
    // options off, whatever the boxes say.
    const bool fewEnough = addressees.Count() < noteroad::ReceiptAddresseeLimit;
    packet.SetConfirmMSG(Chk_Confirm->isChecked() && fewEnough ? QStringLiteral("1") : QString());
    packet.SetInstructionMSG(Chk_Instruction->isChecked() && fewEnough ? QStringLiteral("1") : QString());
    packet.MakePacket();

    if (addressees.Count() == 0) {
        // Everyone was blocked or went offline meanwhile: nothing is sent, the note stays here.
        GiveBack(QStringLiteral("받는 사람이 없습니다."));
        return;
    }
    // A single frame that returns zero or less makes the whole note count as undelivered.
    bool delivered = true;
    for (const QByteArray &frame : packet.Frames)
        if (FContext.Main->SendTextToMS(MSAddress, MSPort, frame) <= 0)
            delivered = false;
    if (!delivered) {
        GiveBack(QStringLiteral("서버(MS)와의 연결이 끊어졌습니다. 다시 전송해 주세요."));
        return;
    }
    MSRequested = false;

    // The note has left by now, so a history error is only logged; giving the note back would
    // invite sending it twice.
    try {
        if (HistoryServices *history = FContext.History) {
            int count = 50;
            // A note without a title is listed under its own text, which by now begins with the
            // user's head if one is set.
            const QString source = EditTitle->text().isEmpty() ? plain : EditTitle->text();
            const QString title = Cp949::toUnicode(TCommonClass::TruncateMBCS(Cp949::fromUnicode(source), count));
            history->SaveInSendMSG(packet, people, title, QString::fromUtf8(dateText),
                                   UserInfo ? UserInfo->UserName : QString(),
                                   noteroad::CountsText(files, voices, plain, false), codes);
        }
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_SendMsg.SaveInSendMSG > ") + e.what());
    }
}

void TFrm_SendMsg::ReceiveMSA(const QByteArray &SessionCode)
{
    if (Closing)
        return;
    Tm_Delivery->stop();
    Lbl_Status->setText(QStringLiteral("전송이 완료되었습니다."));
    if (FContext.History)
        FContext.History->DoneInSendMSG(QString::fromUtf8(SessionCode));
    // A scheduled note reports its recipient ids through SendNRM, while an immediate one sends
    // each batch of recipients the server address and session code.
    if (ReservationTime.isValid()) {
        const QByteArray ids = (RecvIds + ',' + RefIds + ',' + HRefIds).trimmed();
        // Three empty lists join to ",,", which means that there is nobody to report.
        if (ids != ",,")
            FContext.Main->SendNRM(ids);
    } else {
        const QByteArray line = noteroad::NMSLine(MSAddress, NoteSessionCode);
        for (const QByteArray &batch : noteroad::NoticeBatches(RecvIds, RefIds, HRefIds))
            FContext.Main->SendToUsers(batch, line);
    }
    // Unlocked before close(), so whatever runs during closing no longer sees a note under way.
    SetSending(false);
    close();
}
