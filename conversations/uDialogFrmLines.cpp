// The chat window's lines: the input and its keys, sending a line, showing every line the
// message server hands back, system and away lines, typing notices and the history.
#include "conversations/uDialogFrm.h"

#include "conversations/InkChat.h"
#include "conversations/UnseenChatLine.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/Emoticon.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "protocol/ColorText.h"
#include "protocol/MainWindowServices.h"
#include "protocol/uMsgPacketInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace {

const QColor HeaderColour(89, 188, 225);
const QColor SystemColour(207, 0, 207);
const QColor MarkColour(255, 255, 0);

QString Local(const QByteArray &text)
{
    return Cp949::toUnicode(text);
}

QTextCharFormat Attributes(const QString &family, int points, const QColor &colour, quint8 style = 0)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    format.setFontPointSize(points > 0 ? points : 9);
    format.setForeground(colour);
    format.setBackground(Qt::white);
    format.setFontWeight(style & FontBold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style & FontItalic);
    format.setFontUnderline(style & FontUnderline);
    format.setFontStrikeOut(style & FontStrikeOut);
    return format;
}

// First-line indents are given in points.
qreal IndentPixels(int points)
{
    return points * 96.0 / 72.0;
}

} // namespace

// --- Input ---

bool TFrm_Dialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched != this &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop || type == QEvent::DragLeave)) {
        if (DragEvent(event))
            return true;
    }
    if (watched == MREdt_Contents) {
        if (event->type() == QEvent::FocusIn)
            MREdt_Contents->SetReadOnly(false);
        else if (event->type() == QEvent::KeyPress)
            return InputKeyPress(static_cast<QKeyEvent *>(event));
    }
    return TListFormBase::eventFilter(watched, event);
}

bool TFrm_Dialog::InputKeyPress(QKeyEvent *event)
{
    MREdt_Contents->SetReadOnly(false);
    // A banned-word mark must not spread into what is typed next.
    QTextCharFormat typing = MREdt_Contents->currentCharFormat();
    typing.setBackground(Qt::NoBrush);
    MREdt_Contents->setCurrentCharFormat(typing);

    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !FPassEnter) {
        switch (chatlines::EnterKeyAction(event->modifiers() & ~Qt::KeypadModifier)) {
        case chatlines::EnterAction::Send:
            Btn_SendClick();
            return true;
        case chatlines::EnterAction::LineBreak: {
            // Re-sent as a plain Enter, which the input turns into a line break.
            QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            FPassEnter = true;
            QApplication::sendEvent(MREdt_Contents, &plain);
            FPassEnter = false;
            return true;
        }
        case chatlines::EnterAction::PassThrough:
            break;
        }
    }
    if (Typing.KeyPressed(MREdt_Contents->document()->isEmpty())) {
        Tm_Typing->start();
        if (!MSAddress.isEmpty() && !SessionCode.isEmpty())
            FContext.Main->SendTextByBasToMS(MSAddress, MSPort, chatlines::TYPLine(OwnId(), SessionCode));
    }
    return false;
}

void TFrm_Dialog::ApplyChatFontToInput()
{
    MREdt_Contents->setFont(ChatFont);
    TTextAttributes attributes;
    attributes.Name = ChatFont.family();
    attributes.Size = ChatFont.pointSizeF();
    attributes.Color = ChatColor;
    attributes.Bold = ChatFont.bold();
    attributes.Italic = ChatFont.italic();
    attributes.Underline = ChatFont.underline();
    attributes.StrikeOut = ChatFont.strikeOut();
    MREdt_Contents->SetSelAttributes(attributes);
}

// --- Sending ---

void TFrm_Dialog::Btn_SendClick()
{
    if (Ink->InkMode) {
        SendInk();
        return;
    }
    const QString plain = MREdt_Contents->PlainText();
    const QStringList banned = chatlines::FindBannedWords(UserInfo ? UserInfo->Bannedword : QString(), plain);
    if (!banned.isEmpty()) {
        for (const QString &word : banned) {
            QTextCursor found(MREdt_Contents->document());
            while (!(found = MREdt_Contents->document()->find(word, found)).isNull()) {
                QTextCharFormat mark;
                mark.setBackground(MarkColour);
                found.mergeCharFormat(mark);
            }
        }
        FContext.Inform(this, QStringLiteral("내용에 금칙어가 포함되어 전송 할 수 없습니다.\r\n금칙어를 삭제하고, "
                                             "다시 전송하십시오."));
        return;
    }
    Sending = true;
    auto finish = [this] {
        ApplyChatFontToInput();
        Sending = false;
    };
    if (!FSessionLost && (MSAddress.isEmpty() || SessionCode.isEmpty())) {
        finish();
        return;
    }
    if (chatlines::TooLong(plain)) {
        FContext.Inform(this, QStringLiteral("보내려는 내용의 크기가 허용 범위를 초과합니다."));
        MREdt_Contents->setFocus();
        finish();
        return;
    }
    const QString codes = TEmoticon::PicturesToCodes(MREdt_Contents->document());
    if (codes.trimmed().isEmpty()) {
        MREdt_Contents->setFocus();
        finish();
        return;
    }
    if (FSessionLost && (!UserInfo || UserInfo->LoginState != 2)) {
        // Not signed in: the line stays in the input, and is kept at the close if not sent by then.
        WriteSystemLine(QStringLiteral("서버와 연결되어 있지 않아 대화를 보내지 못했습니다. "
                                       "다시 로그인한 뒤 보내 주세요."),
                        false);
        FInputUndelivered = true;
        MREdt_Contents->setFocus();
        finish();
        return;
    }
    // Invited users who have not entered yet are waited for, as a partner who left is.
    const bool invitedAwaited = !PartnerLeft && AwaitingSomeone() && !AwaitedIds().isEmpty();
    if (!(OnlineParticipantCount() > 0 || (PartnerId.isEmpty() && ParticipantCount() > 0) || invitedAwaited)) {
        if (!PartnerId.isEmpty() || AwaitingSomeone())
            FContext.Inform(this, QStringLiteral("상대방이 오프라인 상태입니다. 더 이상 대화를 진행할 수 없습니다."));
        else
            WriteSystemLine(QStringLiteral("대화 참여자가 없습니다."), true);
        // Nobody took it: the line stays in the input and is kept at the close if not sent by then.
        FInputUndelivered = true;
        MREdt_Contents->setFocus();
        finish();
        return;
    }

    chatlines::TChatLine line;
    line.WindowKey = Key.toUtf8();
    line.SessionCode = SessionCode;
    line.SenderId = OwnId();
    line.SenderName = UserInfo ? Cp949::fromUnicode(UserInfo->UserName) : QByteArray();
    line.Rtf = MREdt_Contents->Rtf();
    line.PlainText = plain;
    if (Cb_Man2Man->currentIndex() > 0 && !Cb_Man2Man->currentData().toByteArray().isEmpty()) {
        const QByteArray target = Cb_Man2Man->currentData().toByteArray();
        if (const TBuddyInfo *member = FindMember(target)) {
            line.WhisperId = Local(member->UID());
            line.WhisperName = Local(member->Name());
            line.OwnId = UserInfo ? UserInfo->UserID : QString();
            line.OwnName = UserInfo ? UserInfo->UserName : QString();
        }
    }
    line.Font = MREdt_Contents->font();
    line.Color = ChatColor;
    line.ServerTime = FContext.Main->GetServerTime();
    line.FormWidth = width();
    line.FormHeight = height();
    line.Maximized = isMaximized();
    if (FSessionLost) {
        HoldForNewSession(line);
    } else if (PartnerLeft || invitedAwaited) {
        // Nobody else is in the session: sent now, the line would come back to the user alone and
        // look delivered. The partner is invited back into the session, as when he comes online
        // again (the invited once more, after they let the wait run out), and the line goes out
        // once he is there; until then the info line says the window is connecting.
        FHeldLines.push_back(line);
        MREdt_Contents->clear();
        FInputUndelivered = false;
        if (!FPartnerInvited) {
            FPartnerInvited = true;
            FContext.Main->SendLAU("2", FieldIds(AwaitedIds()), "2", QByteArray(), SessionCode, QByteArray(),
                                   QByteArray());
            if (invitedAwaited)
                RefreshParticipants();
        }
        // He may never come: the wait is bounded, and the lines then go back to the input.
        if (!Tm_Answer->isActive())
            WaitForAnswer();
        Lbl_Info->setText(QStringLiteral("연결 중입니다."));
    } else if (SendChatLine(line)) {
        MREdt_Contents->clear();
        FInputUndelivered = false;
    } else {
        // What reached no connection stays in the input to be sent again, or kept at the close.
        FInputUndelivered = true;
    }
    if (isVisible() && Pnl_ContentsSend->isEnabled())
        MREdt_Contents->setFocus();
    finish();
}

bool TFrm_Dialog::SendChatLine(const chatlines::TChatLine &Line)
{
    const auto packet = chatlines::MakeChatPacket(Line);
    bool delivered = true;
    for (const QByteArray &frame : packet->Frames)
        if (FContext.Main->SendTextToMS(MSAddress, MSPort, frame) <= 0)
            delivered = false;
    return delivered;
}

void TFrm_Dialog::ReturnHeldLines()
{
    std::vector<chatlines::TChatLine> held;
    held.swap(FHeldLines);
    // The next line invites him again.
    FPartnerInvited = false;
    if (held.empty())
        return;
    Lbl_Info->clear();
    WriteSystemLine(AwaitedCaption() + QStringLiteral(" 님이 응답하지 않아 대화를 보내지 못했습니다."), true);
    RefreshParticipants();
    // Before whatever was typed since; one line keeps its fonts and emoticons.
    const QString typed = MREdt_Contents->PlainText();
    if (!(held.size() == 1 && typed.isEmpty() && MREdt_Contents->SetRtf(held.front().Rtf))) {
        QStringList texts;
        for (const chatlines::TChatLine &line : held)
            texts << line.PlainText;
        if (!typed.isEmpty())
            texts << typed;
        MREdt_Contents->setPlainText(texts.join(QLatin1Char('\n')));
        ApplyChatFontToInput();
    }
    FInputUndelivered = true;
    EnableInput(true);
    MImg_Send->setEnabled(!MREdt_Contents->document()->isEmpty());
}

void TFrm_Dialog::KeepUndelivered()
{
    QStringList texts;
    for (const chatlines::TChatLine &line : FHeldLines)
        texts << line.PlainText;
    // A line typed and not sent when the session went with the connection (or a sign-out) is kept too.
    if ((FInputUndelivered || FSessionLost) && !MREdt_Contents->PlainText().trimmed().isEmpty())
        texts << MREdt_Contents->PlainText();
    FHeldLines.clear();
    FInputUndelivered = false;
    Tm_Answer->stop();
    if (texts.isEmpty())
        return;
    bool stored = !SessionCode.isEmpty();
    for (const QString &text : std::as_const(texts)) {
        const QString line = QStringLiteral("보내지 못한 대화: ") + text;
        // Kept whatever the auto-save setting says: nothing else holds what the person wrote. With
        // its members, so the message box lists the chat also when no other line of it was stored.
        stored = stored && StoreLine(QString::fromUtf8(SessionCode), "-", line, line, QStringLiteral("-"),
                                     line.toUtf8(), QStringLiteral("F"), true, true);
    }
    const QString partner = PartnerId.isEmpty() ? AwaitedCaption() : Local(PartnerId);
    TLogThread::Log(
        QStringLiteral("ERROR"),
        QStringLiteral("TFrm_Dialog.Close > %1 line(s) never reached %2 and were ").arg(texts.size()).arg(partner) +
            (stored ? QStringLiteral("stored as not delivered")
                    : QStringLiteral("not stored: ") + texts.join(QStringLiteral(" | "))));
    if (FLeavingAll)
        return;
    FContext.Inform(this, (stored ? QStringLiteral("상대방에게 보내지 못한 대화를 메시지 보관함에 저장했습니다.")
                                  : QStringLiteral("상대방에게 보내지 못한 대화가 있습니다.")) +
                              QStringLiteral("\r\n\r\n") + texts.join(QStringLiteral("\r\n")));
}

// --- The view ---

QTextCursor TFrm_Dialog::NewLine(int IndentPoints)
{
    QTextCursor cursor(MRedt_View->document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setTextIndent(IndentPixels(IndentPoints));
    if (MRedt_View->document()->isEmpty())
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
    return cursor;
}

void TFrm_Dialog::AfterViewChange()
{
    if (AutoScroll)
        MRedt_View->verticalScrollBar()->setValue(MRedt_View->verticalScrollBar()->maximum());
}

QString TFrm_Dialog::SenderCaption(const QByteArray &Sender, const TBuddyInfo *Member) const
{
    if (Member)
        return TreeCaption(*Member);
    TBuddyInfo self;
    self.SetUID(Sender);
    self.SetName(UserInfo ? Cp949::fromUnicode(UserInfo->UserName) : QByteArray());
    self.SetStatusCode(UserInfo ? UserInfo->StatusCode : QByteArray());
    self.SetStatusMessage(UserInfo ? Cp949::fromUnicode(UserInfo->StatusMessage) : QByteArray());
    return TreeCaption(self);
}

QTextCharFormat TFrm_Dialog::HeaderFormat()
{
    return Attributes(QStringLiteral("굴림"), 9, HeaderColour);
}

void TFrm_Dialog::WriteNameHeader(const QString &Text)
{
    NewLine(0);
    QTextCursor cursor = NewLine(0);
    cursor.insertText(Text, HeaderFormat());
}

void TFrm_Dialog::WriteSystemLine(const QString &Text, bool Store)
{
    QTextCursor cursor = NewLine(0);
    TEmoticon::CodesToPictures(cursor, Attributes(QStringLiteral("굴림"), 9, SystemColour), Text);
    if (Store)
        WriteHistoryLine(QStringLiteral("F"), Text.toUtf8(), "-", Text, Text);
    LastSenderId.clear();
    AfterViewChange();
    // Written while the window handles a lost connection, the repaints asked then (the view's line,
    // the cleared info line) can be dropped and stay unseen until something else repaints them:
    // paint them once more after that. The view's pane is asked on its own: the window's repaint
    // leaves it as it was.
    QTimer::singleShot(0, this, qOverload<>(&QWidget::update));
    QTimer::singleShot(0, MRedt_View->viewport(), qOverload<>(&QWidget::update));
    if (isVisible() && Pnl_ContentsSend->isEnabled())
        MREdt_Contents->setFocus();
}

void TFrm_Dialog::SaveInDialog(const TMsgPacketData &Msg)
{
    const bool wasVisible = isVisible();
    KeepHidden = false;
    if (!wasVisible)
        ShowMinimizedNoActivate();
    Notify(true);
    if (Msg.SessionCode != SessionCode)
        return;

    const QByteArray sender = Msg.SenderID;
    const bool own = sender == OwnId();
    TBuddyInfo *member = own ? nullptr : FindMember(sender);
    const QDateTime serverTime = FContext.Main->GetServerTime();
    const QString body = QString::fromUtf8(Msg.BodyText);
    QString header;
    if (own || member) {
        const QDateTime now = FContext.Now();
        const QString caption = SenderCaption(sender, member);
        const QDateTime previous =
            own ? OwnLineTime
                : (member->LastLineTime() > 0 ? QDateTime::fromSecsSinceEpoch(qint64(member->LastLineTime()))
                                              : QDateTime());
        header = chatlines::NameHeader(caption, serverTime);
        // Stored before it is laid out, so a line that is slow to show is kept all the same.
        StoreReceivedLine(Msg, header);
        if (chatlines::NeedsNameHeader(LastSenderId, sender, previous, now))
            WriteNameHeader(header);
        if (own)
            OwnLineTime = now;
        else
            member->SetLastLineTime(double(now.toSecsSinceEpoch()));

        const THeaderFont &font = Msg.Header.Font;
        QTextCharFormat bodyFormat = Attributes(font.Name.isEmpty() ? QStringLiteral("굴림") : font.Name, font.Size,
                                                ColorText::ToQColor(font.Color), font.Style);
        bodyFormat.clearBackground();
        QTextCursor cursor = NewLine(4);
        TRichEdit::InsertPicture(cursor, FContext.Main->IL_Dot().toImage(), QStringLiteral("dot"), -1, bodyFormat);
        TEmoticon::CodesToPictures(cursor, bodyFormat, body.isEmpty() ? Msg.Header.PlainMessage : body);
        LastSenderId = sender;
        if (!own) {
            LastRecvTime = serverTime;
            ShowLastRecvTime();
        }
        if (!wasVisible && UserInfo && UserInfo->NotifyDialog) {
            QString memberCaption;
            if (member)
                TBuddyInfoList::GetMemberCaption(member, memberCaption);
            else
                memberCaption = UserInfo->UserName;
            FContext.Main->ShowNotifyPopup(
                true, false, 3, memberCaption + QStringLiteral("님의 대화:\r\n") + Rtf::PlainText(Msg.BodyText),
                std::make_shared<QString>(Key), false);
        }
    }
    // A line break at the very end goes: the next element starts its own line.
    QTextDocument *view = MRedt_View->document();
    const QChar last = view->characterAt(view->characterCount() - 2);
    if (view->characterCount() > 1 && (last == QChar::ParagraphSeparator || last == QChar::LineSeparator)) {
        QTextCursor end(view);
        end.movePosition(QTextCursor::End);
        end.deletePreviousChar();
    }
    AfterViewChange();

    if (UserInfo && !own && IsAwayStatus(UserInfo->StatusCode) && !UserInfo->AwayStatus.isEmpty() &&
        !AwayAnsweredUsers.contains(Local(sender))) {
        AwayAnsweredUsers << Local(sender);
        FContext.Main->SendAWY("1", FieldIds({sender}), "2", QByteArray(), SessionCode, UserInfo->AwayStatus.toUtf8());
    }

    // A line of someone outside the session is neither shown nor stored.
}

void TFrm_Dialog::StoreReceivedLine(const TMsgPacketData &Msg, const QString &Header)
{
    try {
        const QString plain = Msg.BodyText.isEmpty() ? Msg.Header.PlainMessage : Rtf::PlainText(Msg.BodyText);
        StoreLine(QString::fromUtf8(Msg.SessionCode), Msg.SenderID, plain, plain, Header, Msg.Packet,
                  QStringLiteral("P"), true);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Dialog.SaveInDialog > ") + e.what());
    }
}

// --- History ---

TRcvUserInfoList TFrm_Dialog::MembersForHistory(bool Invited) const
{
    TRcvUserInfoList members;
    for (const TBuddyInfo &b : SessionMembers)
        if (!b.UID().isEmpty())
            members.append({Local(b.UID()), Local(b.Name()), QStringLiteral("R")});
    if (Invited)
        for (const TBuddyInfo &b : InvitedBuddies)
            if (!b.UID().isEmpty() && !IsMember(b))
                members.append({Local(b.UID()), Local(b.Name()), QStringLiteral("R")});
    if (UserInfo)
        members.append({UserInfo->UserID, UserInfo->UserName, QStringLiteral("R")});
    return members;
}

QString TFrm_Dialog::FilingCode()
{
    if (FFiledSession == SessionCode && !FFiledAs.isEmpty())
        return FFiledAs;
    // Decided at the session's first stored line. A chat the history holds under the code then
    // with other members is another chat, that the code was handed out for before; a window of
    // the session that stored it under a code of its own before leads to that one.
    const QString own = QString::fromUtf8(SessionCode), earlier = chatlines::FiledSessionAs(SessionCode);
    const TRcvUserInfoList members = MembersForHistory(true);
    HistoryServices *history = FContext.History;
    FFiledSession = SessionCode;
    if (!earlier.isEmpty() && history && !history->OtherChatUnder(earlier, members))
        FFiledAs = earlier;
    else if (!history || !history->OtherChatUnder(own, members))
        FFiledAs = own;
    else
        FFiledAs = own + QLatin1Char('-') + Key;
    chatlines::FileSessionAs(SessionCode, FFiledAs);
    return FFiledAs;
}

bool TFrm_Dialog::StoreLine(const QString &Session, const QByteArray &Sender, const QString &Contents,
                            const QString &Title, const QString &SenderInfo, const QByteArray &Packet,
                            const QString &Kind, bool Members, bool Keep)
{
    HistoryServices *history = FContext.History;
    if (!history)
        return false;
    // Every line of the window is its session's.
    const QString filed = Session == QString::fromUtf8(SessionCode) ? FilingCode() : Session;
    const QString date = FContext.Main->GetServerTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const TRcvUserInfoList members = Members ? MembersForHistory(Keep) : TRcvUserInfoList();
    const QString unique = TCommonClass::MakeUniqueCode();
    const bool stored = Keep ? history->SaveUndeliveredInDialog(filed, Local(Sender), Kind, Packet, unique, SenderInfo,
                                                                Title, date, members, Contents)
                        : UserInfo && UserInfo->AutoSaveHistoryDialog3 == 1
                            ? history->SaveInDialog(filed, Local(Sender), Kind, Packet, unique, SenderInfo, Title, date,
                                                    members, Contents)
                            : history->SaveInDialogTemp(filed, Local(Sender), Kind, Packet, unique, SenderInfo, Title,
                                                        date, members, Contents);
    // Under 자동 저장하지 않기 a line goes unstored by the person's choice; only a refusal is an error.
    const bool wanted = Keep || !UserInfo || UserInfo->AutoSaveHistoryDialog3 != 2;
    if (!stored && wanted)
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Dialog.SaveInDialog > the line was not stored"));
    return stored;
}

void TFrm_Dialog::WriteHistoryLine(const QString &Kind, const QByteArray &Content, const QByteArray &SenderId,
                                   const QString &Text, const QString &Title)
{
    if (SessionCode.isEmpty())
        return;
    const bool withSender = Kind != QStringLiteral("F") && !SenderId.isEmpty() && SenderId != "-";
    QString senderInfo = QStringLiteral("-");
    if (withSender) {
        const TBuddyInfo *member = FindMember(SenderId);
        senderInfo = QStringLiteral("%1 님 :").arg(member ? TreeCaption(*member) : Local(SenderId));
    }
    StoreLine(QString::fromUtf8(SessionCode), withSender ? SenderId : QByteArray("-"), Text, Title, senderInfo, Content,
              Kind, withSender);
}

// --- Typing, last line and away answers ---

void TFrm_Dialog::ReceiveTYP(const QByteArray &UserId, const QByteArray &SessionCode)
{
    if (SessionCode != this->SessionCode)
        return;
    const QByteArray id = Cp949::fromUnicode(QString::fromUtf8(UserId));
    if (id == OwnId() && UserInfo && Local(StripIDPrefix(id)) == UserInfo->LoginID)
        return;
    const TBuddyInfo *member = FindMember(id);
    if (!member)
        return;
    Lbl_Info->setText(TreeCaption(*member) + QStringLiteral("님이 메시지를 입력하고 있습니다."));
    Img_Typing->show();
    if (!Tm_LastRecvTime->isActive())
        Tm_LastRecvTime->start();
}

void TFrm_Dialog::ShowLastRecvTime()
{
    Tm_LastRecvTime->stop();
    Lbl_Info->setText(LastRecvTime.isValid() ? QStringLiteral("마지막 메시지 받은 시각 : ") +
                                                   LastRecvTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                             : QString());
    Lbl_Info->raise();
    Img_Typing->hide();
}

void TFrm_Dialog::ReceiveAWY(const QByteArray &Code, const QByteArray &UserId, const QByteArray &Text,
                             const QByteArray &SessionCode)
{
    if (SessionCode != this->SessionCode)
        return;
    const QByteArray id = Cp949::fromUnicode(QString::fromUtf8(UserId));
    if (Code != "0") {
        const TBuddyInfo *member = FindMember(id);
        if (!member)
            return;
        QTextCursor cursor = NewLine(0);
        cursor.insertText(chatlines::AwayHeader(TreeCaption(*member)),
                          Attributes(QStringLiteral("굴림"), 9, HeaderColour));
        cursor = NewLine(10);
        cursor.insertText(QString::fromUtf8(Text),
                          Attributes(QStringLiteral("굴림"), 9, palette().color(QPalette::WindowText)));
        LastSenderId.clear();
        AfterViewChange();
        return;
    }
    if (UserInfo && IsAwayStatus(UserInfo->StatusCode) && !UserInfo->AwayStatus.isEmpty() &&
        !AwayAnsweredUsers.contains(Local(id))) {
        AwayAnsweredUsers << Local(id);
        FContext.Main->SendAWY("1", UserId, "2", QByteArray(), SessionCode, UserInfo->AwayStatus.toUtf8());
    }
}
