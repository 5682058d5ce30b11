// The chat window's drawings: the switch between the text input and the drawing pad, sending the
// pad to the participants (INK, relayed by the session server to everyone named, the sender
// included) and showing a drawing that arrives, under its sender's header like a chat line.
#include "conversations/uDialogFrm.h"

#include "conversations/FlatButton.h"
#include "conversations/FontToolBar.h"
#include "conversations/InkChat.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/Rtf.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCursor>

namespace {

QPushButton *ModeButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    QPushButton *button = FlatToolButton(parent, name, text, hint);
    button->setCheckable(true);
    button->setFixedSize(22, 22);
    return button;
}

} // namespace

void TFrm_Dialog::BuildInk()
{
    Ink = new TInkChat(Pnl_ContentsMenu, Pnl_ContentsSend);
    auto *bar = static_cast<QHBoxLayout *>(Pnl_ContentsMenu->layout());
    bar->insertWidget(0, Ink->InkTools);
    static_cast<QHBoxLayout *>(Pnl_ContentsSend->layout())->insertWidget(0, Ink->pnlInkChanMain, 1);
    MBimg_TextMode = ModeButton(Pnl_ContentsMenu, "MBimg_TextMode", QStringLiteral("T"), QStringLiteral("텍스트모드"));
    MBImg_InkMode = ModeButton(Pnl_ContentsMenu, "MBImg_InkMode", QStringLiteral("✎"), QStringLiteral("잉크모드"));
    bar->addWidget(MBimg_TextMode);
    bar->addWidget(MBImg_InkMode);
    connect(MBimg_TextMode, &QPushButton::clicked, this, &TFrm_Dialog::MBimg_TextModeClick);
    connect(MBImg_InkMode, &QPushButton::clicked, this, &TFrm_Dialog::MBImg_InkModeClick);
    Ink->Confirm = [this](const QString &question) {
        return FContext.Ask(this, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // The text colour button shares its handler with the pen colour: a text colour ends erasing.
    FontBar->AfterColor = [this] {
        Ink->TextColorChosen();
    };
    MBimg_TextModeClick();
}

void TFrm_Dialog::MBimg_TextModeClick()
{
    Ink->ShowInkMode(false);
    MImg_Send->setEnabled(!MREdt_Contents->document()->isEmpty());
    for (QWidget *tool : {static_cast<QWidget *>(FontBar), findChild<QWidget *>(QStringLiteral("MImg_Shake")),
                          findChild<QWidget *>(QStringLiteral("MImg_Emoticon"))})
        if (tool)
            tool->show();
    MBimg_TextMode->setChecked(true);
    MBImg_InkMode->setChecked(false);
    MREdt_Contents->show();
    if (!MiniMode) {
        Pnl_Bottom->setMinimumHeight(90);
        Pnl_Bottom->setMaximumHeight(90);
    }
}

void TFrm_Dialog::MBImg_InkModeClick()
{
    MImg_Send->setEnabled(true);
    for (QWidget *tool : {static_cast<QWidget *>(FontBar), findChild<QWidget *>(QStringLiteral("MImg_Shake")),
                          findChild<QWidget *>(QStringLiteral("MImg_Emoticon"))})
        if (tool)
            tool->hide();
    MBImg_InkMode->setChecked(true);
    MBimg_TextMode->setChecked(false);
    MREdt_Contents->hide();
    Ink->ShowInkMode(true);
}

QByteArray TFrm_Dialog::PictureToRtf(const QImage &Graphic)
{
    return Rtf::PictureText(Graphic);
}

void TFrm_Dialog::ClearInk()
{
    Ink->ClearInk();
}

void TFrm_Dialog::SendInk()
{
    if (!Ink->ImgInkChat->Dirty) {
        FContext.Inform(this, QStringLiteral("보내려는 내용이 없습니다."));
        ClearInk();
        return;
    }
    QByteArray code;
    const QByteArrayList ids = LineTargets(code);
    if (!ids.isEmpty()) {
        FContext.Main->SendINK(code, FieldIds(ids), "2", QByteArray(), SessionCode,
                               inkchat::EncodeDrawing(Ink->ImgInkChat->Bitmap));
    }
    // The drawing shows in this view when the server hands it back like everyone else's.
    ClearInk();
}

void TFrm_Dialog::ReceiveINK(const QByteArray &Code, const QByteArray &UserId, const QByteArray &Data,
                             const QByteArray &SessionCode, const QByteArray &)
{
    if (SessionCode != this->SessionCode)
        return;
    KeepHidden = false;
    if (!isVisible())
        ShowMinimizedNoActivate();
    // A drawing neither flashes the window nor plays a sound.
    const QByteArray sender = Cp949::fromUnicode(QString::fromUtf8(UserId));
    const bool own = sender == OwnId();
    const TBuddyInfo *member = own ? nullptr : FindMember(sender);
    if (!own && !member)
        return;

    const bool drawing = Code == "0" || Code == "10";
    QByteArray rtf;
    const inkchat::Received received = drawing ? inkchat::DecodeDrawing(Data, rtf) : inkchat::Received::Empty;
    if (received == inkchat::Received::Garbage) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Dialog.ReceiveINK > the drawing of ") +
                                                     QString::fromUtf8(UserId) +
                                                     QStringLiteral(" is neither a picture nor rich text"));
        return;
    }

    if (LastSenderId != sender)
        WriteNameHeader(chatlines::NameHeader(SenderCaption(sender, member), FContext.Main->GetServerTime()));
    const QTextCharFormat header = HeaderFormat();
    QTextCursor cursor = NewLine(4);
    // The marker stands beside the drawing's top, as beside a text's first line: the drawing is
    // never broken off onto a line of its own, and the marker does not sit at its foot.
    QTextBlockFormat line = cursor.blockFormat();
    line.setNonBreakableLines(true);
    cursor.setBlockFormat(line);
    QTextCharFormat marker = header;
    marker.setVerticalAlignment(QTextCharFormat::AlignTop);
    TRichEdit::InsertPicture(cursor, FContext.Main->IL_Dot().toImage(), QStringLiteral("dot"), -1, marker);
    cursor.setCharFormat(header);
    if (drawing && received == inkchat::Received::Empty) {
        LastSenderId = sender;
        AfterViewChange();
        return;
    }
    if (drawing) {
        const Rtf::ReadResult read = Rtf::Read(cursor, rtf);
        if (!read.Rich && !read.Error.isEmpty())
            TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Dialog.ReceiveINK > ") + read.Error);
    }
    LastSenderId = sender;
    AfterViewChange();
    WriteHistoryLine(QStringLiteral("I"), rtf, sender, QString(), QString());
}
