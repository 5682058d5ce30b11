// The chat window's typing, pasting, buttons, menus, history files and dropped files.

#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "core/Rtf.h"
#include "platform/WholeFile.h"
#include "remote/Modules/RdUserChatField.h"
#include "remote/Modules/RmtPFileTransfer.h"
#include "remote/Modules/rdChatForm.h"
#include "remote/Modules/rdFileTransfer.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>

namespace {

// Typed keys, pastes and button clicks become pieces sent to the room through myUI, while the
// user's own box and the log are kept in step. Keys caught by eventFilter and text from the paste
// menu both end in FormKeyPress, which edits the current line of FMyChatBox. FHideTyping decides
// what travels: when it is off, characters go out as they are typed and a CR ends the line; when
// it is on, the text goes out whole once the line is finished. A line is logged and sent from the
// box's Current before Commit ends it.
const QString HistoryFilter = QStringLiteral("History(*.hst)");

// Limits just what the box shows: 3000 characters become the first 2048 plus the given tail, while
// exactly 2048 stay whole.
QString ClippedForBox(const QString &text, const QString &more)
{
    return text.size() > TrdChatForm::BoxTextLimit ? text.left(TrdChatForm::BoxTextLimit) + more : text;
}

} // namespace

void TrdChatForm::SendPiece(const QString &piece) { myUI.Send(piece, this); }

void TrdChatForm::SendWhole(const QString &text)
{
    SendPiece(text);
    // A one-character piece reads as a typed character at the other end; the CR completes it.
    if (text.size() == 1)
        SendPiece(QStringLiteral("\r"));
}

// Codes 22, 8 and 13 mean paste, backspace and Enter; other codes up to 31, line feed among them,
// are ignored. Typing h, i, Enter sends "h", "i" and CR with typing shown, but code 1 at the h and
// then "hi" at Enter with typing hidden.
void TrdChatForm::FormKeyPress(QChar key)
{
    if (!myUI.Module() || !FMyChatBox || !FChatReady) {
        Beep();
        return;
    }
    if (mChatLog->hasFocus())
        myBox->setFocus();
    TRdUserChatField *box = FMyChatBox;
    const ushort code = key.unicode();
    if (code == 22) {
        Paste(QApplication::clipboard()->text());
    } else if (code == 8) {
        if (box->Current().isEmpty())
            return;
        box->SetCurrent(box->Current().chopped(1));
        // With typing hidden the other end has none of these characters, so a backspace sends
        // nothing until the line is empty; code 0 then takes back the code 1 sent for the first
        // character.
        if (!FHideTyping)
            SendPiece(QString(QChar(8)));
        else if (box->Current().isEmpty())
            SendPiece(QString(QChar(0)));
    } else if (code == 13) {
        if (!box->Current().isEmpty()) {
            AddLogLine(LocalUserName, box->Current(), Qt::black, LogKind::Own);
            if (FHideTyping)
                SendWhole(box->Current());
        }
        box->Commit();
        if (!FHideTyping)
            SendPiece(QStringLiteral("\r"));
    } else if (code > 31) {
        box->SetCurrent(box->Current() + key);
        if (!FHideTyping)
            SendPiece(QString(key));
        else if (box->Current().size() == 1)
            SendPiece(QString(QChar(1)));
    }
}

// A line still being typed is finished first, so that it does not mix with the pasted text. With
// typing shown its characters have already gone out, so it is sent here just when typing is
// hidden. FormKeyPress has checked FMyChatBox before calling.
void TrdChatForm::Paste(const QString &clipboardText)
{
    QString text = clipboardText;
    // One line break at the end is dropped, LF before CR, so "abc\r\n" becomes "abc"; breaks
    // inside the text stay.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.isEmpty())
        return;
    TRdUserChatField *box = FMyChatBox;
    if (!box->Current().isEmpty()) {
        AddLogLine(LocalUserName, box->Current(), Qt::black, LogKind::Own);
        if (FHideTyping)
            SendWhole(box->Current());
        box->Commit();
    }
    // The added space makes a lone character two long, so it needs no CR after it as in SendWhole.
    if (text.size() == 1)
        text += QLatin1Char(' ');
    box->SetCurrent(ClippedForBox(text, QStringLiteral(" ...")));
    box->Commit();
    AddLogLine(LocalUserName, text, Qt::black, LogKind::Own);
    SendPiece(text);
}

bool TrdChatForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Copying from the log stays the log's own business.
        if (watched == mChatLog && key->matches(QKeySequence::Copy))
            return false;
        if (key->matches(QKeySequence::Paste))
            FormKeyPress(QChar(22));
        else if (key->key() == Qt::Key_Backspace)
            FormKeyPress(QChar(8));
        else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            FormKeyPress(QChar(13));
        else
            for (const QChar c : key->text())
                FormKeyPress(c);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The flag flips first, so the tests below read the new mode. A line begun with typing hidden has
// not left yet and goes out whole; one begun with typing shown is already at the other end and
// needs just the CR.
void TrdChatForm::btnHideTypingClick()
{
    FHideTyping = !FHideTyping;
    TRdUserChatField *box = FMyChatBox;
    if (box && !box->Current().isEmpty() && myUI.Module()) {
        AddLogLine(LocalUserName, box->Current(), Qt::black, LogKind::Own);
        if (!FHideTyping)
            SendWhole(box->Current());
        box->Commit();
        if (FHideTyping)
            SendPiece(QStringLiteral("\r"));
    }
    btnHideTyping->setChecked(FHideTyping);
}

void TrdChatForm::btnHideHistoryClick()
{
    FHideHistory = !FHideHistory;
    pMain->setVisible(!FHideHistory);
    pSplit->setVisible(!FHideHistory);
    btnHideHistory->setChecked(FHideHistory);
}

void TrdChatForm::btnClearHistoryClick()
{
    FLastSpeaker.clear();
    mChatLog->clear();
}

void TrdChatForm::btnLockChatBoxesClick()
{
    FLockChatBoxes = !FLockChatBoxes;
    btnLockChatBoxes->setChecked(FLockChatBoxes);
}

void TrdChatForm::btnOnTopClick()
{
    FStayOnTop = !FStayOnTop;
    ApplyStayOnTop();
    if (FChatReady)
        setAcceptDrops(true);
}

void TrdChatForm::ApplyStayOnTop()
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == FStayOnTop)
        return;
    // Qt hides a window when its flags change, so one that was visible has to be shown again.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, FStayOnTop);
    if (shown)
        show();
}

void TrdChatForm::pTimerTimer()
{
    btnHideHistory->setChecked(FHideHistory);
    btnHideTyping->setChecked(FHideTyping);
    btnLockChatBoxes->setChecked(FLockChatBoxes);
    btnOnTop->setChecked(FStayOnTop);
    if (!FMyChatBox)
        return;
    // The mark flips at each tick while the window is active and the chat is ready, and goes blank
    // at the next tick once either ends.
    FBlink = isActiveWindow() && FChatReady && !FBlink;
    FMyChatBox->SetStatus(FBlink ? QStringLiteral("|") : QStringLiteral("  "));
}

void TrdChatForm::CopyPasteMouseEvent(QLabel *label, QMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return;
    FMenuLabel = label;
    CopyPastePopupMenu->popup(event->globalPosition().toPoint());
}

// FMenuLabel is a guarded pointer: if its label is destroyed while the menu is open, it is null
// here and the clipboard keeps its content.
void TrdChatForm::Copy1Click()
{
    if (FMenuLabel)
        QApplication::clipboard()->setText(FMenuLabel->text());
}

// Unlike the paste key, this feeds the text through FormKeyPress one character at a time, so each
// CR ends a line as Enter does and line feeds are dropped.
void TrdChatForm::Paste1Click()
{
    const QString text = QApplication::clipboard()->text();
    for (const QChar c : text)
        FormKeyPress(c);
}

void TrdChatForm::miCopyHistoryClick() { QApplication::clipboard()->setText(mChatLog->PlainText()); }

bool TrdChatForm::SaveHistory(const QString &fileName)
{
    QString path = fileName;
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("."), HistoryFilter);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".hst");
    QString error;
    if (!platform::writeWholeFile(path, mChatLog->Rtf(), &error)) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TrdChatForm.SaveHistory > ") + path + QStringLiteral(": ") + error);
        if (ShowError)
            ShowError(this, error);
        return false;
    }
    return true;
}

// Both refusals come before SetRtf, so a file that cannot be opened or is too large leaves the
// shown log as it was.
bool TrdChatForm::LoadHistory(const QString &fileName)
{
    QString path = fileName;
    if (path.isEmpty())
        path = QFileDialog::getOpenFileName(this, QString(), QStringLiteral("."), HistoryFilter);
    if (path.isEmpty())
        return false;
    const auto refuse = [&](const QString &text) {
        if (ShowError)
            ShowError(this, text);
        else
            QMessageBox::warning(this, QString(), text);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // The history is read whole through the bounded reader; a larger file is not a history.
    if (file.size() > MaxHistoryFile)
        return refuse(QStringLiteral("The history file is larger than 8 MB: %1").arg(QFileInfo(path).fileName()));
    const QByteArray data = file.read(MaxHistoryFile + 1);
    mChatLog->SetRtf(data);
    FLastSpeaker.clear();
    return true;
}

// A path longer than 1024 characters is skipped and the others still go; without a file transfer
// module nothing is sent.
void TrdChatForm::DropFiles(const QStringList &paths)
{
    if (!FFileTransfer)
        return;
    for (const QString &path : paths)
        if (path.size() <= 1024)
            FFileTransfer->Send(RoomName(), path, QString(), this);
}

void TrdChatForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (!LocalDroppedFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void TrdChatForm::dropEvent(QDropEvent *event)
{
    DropFiles(LocalDroppedFiles(event->mimeData()->urls()));
    event->acceptProposedAction();
}
