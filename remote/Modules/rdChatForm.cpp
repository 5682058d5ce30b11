// The chat window: its controls, the messages it posts to itself, the start and end of a chat,
// received pieces and the participants' boxes. Typing, menus and history are in
// rdChatFormTyping.cpp.

#include "remote/Modules/rdChatForm.h"

#include "core/RichEdit.h"
#include "platform/Messages.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Modules/RdUserChatField.h"
#include "remote/Modules/rmtpDesktopControl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor Gray(128, 128, 128), LightGray(224, 224, 224), Maroon(128, 0, 0);
// EnsureBox steps through these with a remainder written as 5, so the number of colours here and
// that 5 must change together. The sixth newcomer gets the first colour again.
const QColor HeaderCycle[] = {Maroon, QColor(0, 0, 128), QColor(0, 128, 0), QColor(128, 0, 128), QColor(0, 128, 128)};

QToolButton *SpeedButton(QWidget *parent, const char *name, const QString &hint, bool toggle, QStyle::StandardPixmap glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setCheckable(toggle);
    button->setFixedSize(24, 28);
    button->setIcon(QApplication::style()->standardIcon(glyph));
    return button;
}

QWidget *Panel(QWidget *parent, const char *name)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

void Fill(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

} // namespace

TrdChatForm::TrdChatForm(TRmtPDesktopControl *desktopControl, TRmtPFileTransfer *fileTransfer, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , Beep([] { QApplication::beep(); })
    , FDesktopControl(desktopControl)
    , FFileTransfer(fileTransfer)
{
    setObjectName(QStringLiteral("rdChatForm"));
    // An accepted close deletes the form, so it must be made with new, and a plain pointer to it
    // must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(360, 420);
    auto *Panel3 = Panel(this, "Panel3");
    auto *Panel12 = Panel(Panel3, "Panel12");
    Panel12->setFixedHeight(28);
    btnDesktop = SpeedButton(Panel12, "btnDesktop", QStringLiteral("Desktop"), false, QStyle::SP_ComputerIcon);
    btnDesktop->hide();
    btnClearHistory = SpeedButton(Panel12, "btnClearHistory", QStringLiteral("Clear History"), false, QStyle::SP_DialogResetButton);
    btnHideHistory = SpeedButton(Panel12, "btnHideHistory", QStringLiteral("Hide History"), true, QStyle::SP_TitleBarShadeButton);
    btnHideTyping = SpeedButton(Panel12, "btnHideTyping", QStringLiteral("Hide my Typing"), true, QStyle::SP_DialogNoButton);
    btnLockChatBoxes = SpeedButton(Panel12, "btnLockChatBoxes", QStringLiteral("Lock Chat Boxes"), true, QStyle::SP_DialogApplyButton);
    btnOnTop = SpeedButton(Panel12, "btnOnTop",
                           QStringLiteral("If stay on top is enabled, the window will stay in the foreground of all other windows."),
                           true, QStyle::SP_TitleBarMaxButton);
    auto *toolLayout = new QHBoxLayout(Panel12);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->setSpacing(0);
    for (QToolButton *button : {btnDesktop, btnClearHistory, btnHideHistory, btnHideTyping, btnLockChatBoxes, btnOnTop})
        toolLayout->addWidget(button);
    toolLayout->addStretch();

    pMain = Panel(Panel3, "pMain");
    pMain->setFixedHeight(147);
    mChatLog = new TRichEdit(pMain);
    mChatLog->setObjectName(QStringLiteral("mChatLog"));
    mChatLog->SetReadOnly(true);
    mChatLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont logFont = mChatLog->font();
    logFont.setPixelSize(13);
    mChatLog->setFont(logFont);
    mChatLog->document()->setDefaultFont(logFont);
    mChatLog->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *mainLayout = new QVBoxLayout(pMain);
    mainLayout->setContentsMargins(2, 2, 2, 2);
    mainLayout->addWidget(mChatLog);
    pSplit = Panel(Panel3, "pSplit");
    pSplit->setFixedHeight(3);
    Fill(pSplit, Gray);
    myBox = Panel(Panel3, "myBox");
    Fill(myBox, LightGray);
    auto *myBoxLayout = new QVBoxLayout(myBox);
    myBoxLayout->setContentsMargins(0, 0, 0, 0);
    myBox->setFocusPolicy(Qt::StrongFocus);

    pBox = new QScrollArea(Panel3);
    pBox->setObjectName(QStringLiteral("pBox"));
    pBox->setFrameShape(QFrame::NoFrame);
    pBox->setWidgetResizable(true);
    pBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *boxes = new QWidget;
    Fill(boxes, LightGray);
    FBoxLayout = new QVBoxLayout(boxes);
    FBoxLayout->setContentsMargins(0, 0, 0, 0);
    FBoxLayout->setSpacing(0);
    // The stretch stays the last layout item and pushes the boxes to the top; EnsureBox counts on
    // it when it inserts at count() - 1.
    FBoxLayout->addStretch();
    pBox->setWidget(boxes);
    Fill(pBox, LightGray);

    auto *frameLayout = new QVBoxLayout(Panel3);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    for (QWidget *widget : {Panel12, pMain, pSplit, myBox})
        frameLayout->addWidget(widget);
    frameLayout->addWidget(pBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel3);

    pTimer = new QTimer(this);
    pTimer->setInterval(500);
    connect(pTimer, &QTimer::timeout, this, &TrdChatForm::pTimerTimer);

    CopyPastePopupMenu = new QMenu(this);
    CopyPastePopupMenu->setObjectName(QStringLiteral("CopyPastePopupMenu"));
    CopyPastePopupMenu->addAction(QStringLiteral("Copy"), this, &TrdChatForm::Copy1Click)->setObjectName(QStringLiteral("Copy1"));
    CopyPastePopupMenu->addAction(QStringLiteral("Paste"), this, &TrdChatForm::Paste1Click)->setObjectName(QStringLiteral("Paste1"));
    HistoryPopupMenu = new QMenu(this);
    HistoryPopupMenu->setObjectName(QStringLiteral("HistoryPopupMenu"));
    HistoryPopupMenu->addAction(QStringLiteral("Save History"), this, [this] { SaveHistory(QString()); })
        ->setObjectName(QStringLiteral("miSaveHistory"));
    HistoryPopupMenu->addAction(QStringLiteral("Load History"), this, [this] { LoadHistory(QString()); })
        ->setObjectName(QStringLiteral("miLoadHistory"));
    HistoryPopupMenu->addAction(QStringLiteral("Copy to Clipboard"), this, &TrdChatForm::miCopyHistoryClick)
        ->setObjectName(QStringLiteral("miCopyHistory"));
    connect(mChatLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { HistoryPopupMenu->popup(mChatLog->viewport()->mapToGlobal(pos)); });

    connect(btnDesktop, &QToolButton::clicked, this, &TrdChatForm::btnDesktopClick);
    connect(btnClearHistory, &QToolButton::clicked, this, &TrdChatForm::btnClearHistoryClick);
    connect(btnHideHistory, &QToolButton::clicked, this, &TrdChatForm::btnHideHistoryClick);
    connect(btnHideTyping, &QToolButton::clicked, this, &TrdChatForm::btnHideTypingClick);
    connect(btnLockChatBoxes, &QToolButton::clicked, this, &TrdChatForm::btnLockChatBoxesClick);
    connect(btnOnTop, &QToolButton::clicked, this, &TrdChatForm::btnOnTopClick);

    // Every key of the window comes to the window first.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);

    // The callbacks leave the widgets alone and post messages that event() works off. OnInit posts
    // only while no chat is ready, but OnOpen always posts, so InitChat can run twice for one
    // chat; the second run replaces the "(Init) " prefix with an empty one.
    myUI.OnInit = [this](TRmtPChatUI *) {
        if (!FChatReady)
            Post(WmInitChat, QStringLiteral("(Init) "));
    };
    myUI.OnOpen = [this](TRmtPChatUI *) { Post(WmInitChat, QString()); };
    myUI.OnClose = [this](TRmtPChatUI *) { Post(WmEndChat, QStringLiteral("(Closed) ")); };
    myUI.OnError = [this](TRmtPChatUI *ui) {
        Post(WmEndChat, QStringLiteral("(DISCONNECTED) "));
        ui->SetModule(nullptr);
    };
    myUI.OnLogOut = [this](TRmtPChatUI *) { platform::PostMessage(this, platform::WM_CLOSE); };
    myUI.OnUserJoined = [this](TRmtPChatUI *ui) {
        Post(WmUserJoined, ui->Module() && ui->Module()->BeTheHost ? ui->Recv_User : ui->UserName());
    };
    myUI.OnUserLeft = [this](TRmtPChatUI *ui) { Post(WmUserLeft, ui->Recv_User); };
    // Pieces that carry the local user's own name are dropped; otherwise the user would get a
    // second box among the participants.
    myUI.OnMessage = [this](TRmtPChatUI *ui) {
        if (ui->Recv_User != LocalUserName)
            Post(WmPiece, ui->Recv_User, ui->Recv_Message);
    };
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// myUI is a member and outlives this body, so its callbacks are cleared first; one that fired
// later would reach a form being torn down. Deleting FUserBoxes frees only the table: the boxes
// are child widgets and go with the window.
TrdChatForm::~TrdChatForm()
{
    pTimer->stop();
    myUI.OnInit = myUI.OnOpen = myUI.OnClose = myUI.OnError = myUI.OnLogOut = nullptr;
    myUI.OnUserJoined = myUI.OnUserLeft = myUI.OnMessage = nullptr;
    delete FUserBoxes;
}

void TrdChatForm::Post(quint32 msg, const QString &first, const QString &second)
{
    platform::PostMessage(this, msg, 0, 0, QStringList{first, second});
}

// The type test is what makes the cast below valid. Unknown message numbers go on to QWidget; the
// others end here with true. A string missing from the payload reads as empty.
bool TrdChatForm::event(QEvent *event)
{
    if (event->type() != platform::WindowMessageEvent::type())
        return QWidget::event(event);
    const auto *message = static_cast<platform::WindowMessageEvent *>(event);
    const QStringList info = message->Payload.toStringList();
    const QString first = info.value(0), second = info.value(1);
    switch (message->Msg) {
    case WmUserJoined:
        EnsureBox(first);
        break;
    case WmUserLeft:
        RemoveBox(first);
        break;
    case WmInitChat:
        InitChat(first);
        break;
    case WmEndChat:
        EndChat(first);
        break;
    case WmPiece:
        ReceivePiece(first, second);
        break;
    case platform::WM_CLOSE:
        close();
        break;
    default:
        return QWidget::event(event);
    }
    return true;
}

// The prefix stays in FCaptionPrefix until the next InitChat or EndChat: with "(Closed) " and the
// name Ann the title is "(Closed) Chat - Ann".
void TrdChatForm::FormatCaption(const QString &name) { setWindowTitle(FCaptionPrefix + QStringLiteral("Chat - ") + name); }

// Starts a chat, or refreshes one already running. The user table and the own box are made only if
// absent, so participants keep their boxes on a second run. FChatReady is set last and stops
// further OnInit posts until EndChat clears it.
void TrdChatForm::InitChat(const QString &prefix)
{
    btnDesktop->setVisible(FDesktopControl != nullptr);
    FCaptionPrefix = prefix;
    // Bottom right corner, 40 pixels up: a 360 by 420 form on a 1920 by 1080 screen goes to (1560,
    // 620).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - width(), screen->geometry().height() - height() - 40);
    FormatCaption(RoomName());
    FLastSpeaker.clear();
    FColorCounter = 0;
    if (!FUserBoxes)
        FUserBoxes = new QHash<QString, TRdUserChatField *>;
    if (myUI.Module() && myUI.Module()->Client())
        LocalUserName = myUI.Module()->Client()->GetLoginUserName();
    if (!FMyChatBox) {
        FMyChatBox = new TRdUserChatField(myBox);
        FMyChatBox->setObjectName(QStringLiteral("MyChatBox"));
        myBox->layout()->addWidget(FMyChatBox);
        FMyChatBox->SetHeaderColor(Gray);
        FMyChatBox->SetBodyColor(Qt::white);
        FMyChatBox->SetMouseUpHandler([this](QLabel *label, QMouseEvent *e) { CopyPasteMouseEvent(label, e); });
    }
    FMyChatBox->SetPrefix(QString());
    FMyChatBox->SetStatus(QStringLiteral("|"));
    FMyChatBox->SetCurrent(QString());
    FMyChatBox->SetBoxName(LocalUserName);
    if (myUI.Module() && myUI.Module()->BeTheHost)
        FStayOnTop = true;
    ApplyStayOnTop();
    Relayout();
    pTimer->start();
    setAcceptDrops(true);
    FChatReady = true;
}

// Empties the participants' list and stops the timer, but leaves the window and its log open
// unless it is minimised. A repeated call finds no boxes and a null table, and in effect only sets
// the caption and the own box again.
void TrdChatForm::EndChat(const QString &prefix)
{
    FCaptionPrefix = prefix;
    FormatCaption(RoomName());
    // A copy of the list is walked because RemoveBox takes boxes out of the layout and deletes
    // them. The table must last until the loop ends, since RemoveBox finds each box through it.
    const QList<TRdUserChatField *> boxes = UserBoxesInOrder();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
        RemoveBox((*it)->BoxName());
    delete FUserBoxes;
    // Null marks that no chat runs: EnsureBox and UserBox then give null, and late pieces get
    // neither a box nor a log line.
    FUserBoxes = nullptr;
    if (FMyChatBox) {
        FMyChatBox->SetPrefix(QString());
        FMyChatBox->SetStatus(QStringLiteral("|"));
        FMyChatBox->SetCurrent(QString());
        FMyChatBox->SetStatus(QStringLiteral("  "));
    }
    pTimer->stop();
    setAcceptDrops(false);
    FChatReady = false;
    if (isMinimized())
        close();
}

TRdUserChatField *TrdChatForm::UserBox(const QString &user) const
{
    return FUserBoxes ? FUserBoxes->value(user) : nullptr;
}

// The hash has no order, so the order is read from the layout, top to bottom. The closing stretch
// has no widget and drops out in the cast.
QList<TRdUserChatField *> TrdChatForm::UserBoxesInOrder() const
{
    QList<TRdUserChatField *> boxes;
    for (int i = 0; i < FBoxLayout->count(); ++i)
        if (auto *box = qobject_cast<TRdUserChatField *>(FBoxLayout->itemAt(i)->widget()))
            boxes << box;
    return boxes;
}

// Finds the user's box, or makes it and logs the join; the caption takes the name either way.
// Returns null before InitChat and after EndChat, when there is no table.
TRdUserChatField *TrdChatForm::EnsureBox(const QString &user)
{
    if (!FUserBoxes)
        return nullptr;
    TRdUserChatField *box = FUserBoxes->value(user);
    if (!box) {
        box = new TRdUserChatField;
        box->SetMouseUpHandler([this](QLabel *label, QMouseEvent *e) { CopyPasteMouseEvent(label, e); });
        // Just above the stretch: with two boxes the layout counts 3 items, and the new box goes
        // in at index 2.
        FBoxLayout->insertWidget(FBoxLayout->count() - 1, box);
        FUserBoxes->insert(user, box);
        box->SetHeaderColor(HeaderCycle[FColorCounter]);
        FColorCounter = (FColorCounter + 1) % 5;
        box->SetBodyColor(LightGray);
        box->SetCurrent(QString());
        box->SetStatus(QStringLiteral("~"));
        box->SetBoxName(user);
        box->Relayout();
        MoveBoxUp(box);
        AddLogLine(user, QStringLiteral("has JOINED the Chat."), box->HeaderColor(), LogKind::JoinedOrLeft);
    } else {
        MoveBoxUp(box);
    }
    FormatCaption(user);
    return box;
}

// Looks from the top for the first box above this one with no current text and takes its place;
// the boxes between shift down. With Ann typing, Bob idle and Cho speaking third, Cho goes to
// index 1 and Bob to 2. If every box above has text, nothing moves.
void TrdChatForm::MoveBoxUp(TRdUserChatField *box)
{
    // A new speaker takes the highest place of a box that is idle, so the active ones stay in view.
    if (FLockChatBoxes)
        return;
    const int at = FBoxLayout->indexOf(box);
    int highest = at;
    for (int i = 0; i < at; ++i) {
        auto *other = qobject_cast<TRdUserChatField *>(FBoxLayout->itemAt(i)->widget());
        if (other && other->Current().isEmpty()) {
            highest = i;
            break;
        }
    }
    if (highest < at) {
        FBoxLayout->removeWidget(box);
        FBoxLayout->insertWidget(highest, box);
    }
}

// Text the user had typed but not finished is logged before the LEFT line, so it is not lost with
// the box. The table entry goes before the box is deleted, which leaves no dangling pointer in it.
void TrdChatForm::RemoveBox(const QString &user)
{
    TRdUserChatField *box = UserBox(user);
    if (!box)
        return;
    if (!box->Current().isEmpty())
        AddLogLine(user, box->Current(), box->HeaderColor(), LogKind::Received);
    AddLogLine(user, QStringLiteral("has LEFT the Chat."), Maroon, LogKind::JoinedOrLeft);
    box->hide();
    FBoxLayout->removeWidget(box);
    FUserBoxes->remove(user);
    delete box;
}

// Handles one piece from a participant. A single character is a keystroke or a code: 1 shows
// typing, 0 clears that, 8 deletes the last character, 13 finishes the line, and others are
// appended. Longer pieces are whole messages. So "H", "i", 8, 13 logs "H". Even an empty piece
// makes the box and raises an inactive window.
void TrdChatForm::ReceivePiece(const QString &user, const QString &piece)
{
    EnsureBox(user);
    if (!isActiveWindow()) {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        Beep();
    }
    TRdUserChatField *box = UserBox(user);
    if (!box || piece.isEmpty())
        return;
    const QChar c = piece[0];
    if (piece.size() == 1) {
        if (c == QChar(1))
            box->SetStatus(QStringLiteral("Typing ..."));
        else if (c == QChar(0))
            box->SetStatus(QStringLiteral("~"));
        else if (c == QChar(8)) {
            // chopped(1) needs at least one character, so a backspace on an empty line is skipped.
            if (!box->Current().isEmpty())
                box->SetCurrent(box->Current().chopped(1));
        } else if (c == QChar(13)) {
            if (!box->Current().isEmpty())
                AddLogLine(user, box->Current(), box->HeaderColor(), LogKind::Received);
            box->Commit();
        } else {
            box->SetCurrent(box->Current() + c);
        }
        return;
    }
    box->SetStatus(QStringLiteral("~"));
    // A whole message overwrites the current text, so a half-typed line is logged and committed
    // first.
    if (!box->Current().isEmpty()) {
        AddLogLine(user, box->Current(), box->HeaderColor(), LogKind::Received);
        box->Commit();
    }
    // The box shows at most BoxTextLimit characters and three dots, while the log gets the whole
    // piece.
    box->SetCurrent(piece.size() > BoxTextLimit ? piece.left(BoxTextLimit) + QStringLiteral("...") : piece);
    AddLogLine(user, piece, box->HeaderColor(), LogKind::Received);
    box->Commit();
}

// Adds text at the end of the log. A name line is written only when the speaker changes, so two
// messages running from Ann give "Ann:", "   hi", "   there". A join or leave line clears
// FLastSpeaker, and the next message gets its name line even from the same user.
void TrdChatForm::AddLogLine(const QString &user, const QString &text, const QColor &color, LogKind kind)
{
    QTextCursor cursor(mChatLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    QTextBlockFormat block;
    block.setIndent(0);
    block.setTextIndent(0);
    const auto line = [&](const QString &content, const QColor &lineColor, bool bold) {
        // An empty document already holds one block, so it is formatted in place; inserting
        // another would leave a blank first line.
        if (!mChatLog->document()->isEmpty())
            cursor.insertBlock(block);
        else
            cursor.setBlockFormat(block);
        QTextCharFormat format;
        format.setForeground(lineColor);
        format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        QString plain = content;
        // CRLF goes first: "a\r\nb" becomes "a\nb", while replacing the lone CR first would give
        // "a\n\nb". insertText starts a new block at each line feed.
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        cursor.insertText(plain, format);
    };
    if (kind == LogKind::JoinedOrLeft) {
        FLastSpeaker.clear();
        line(user + QLatin1Char(' ') + text, color, false);
    } else {
        if (user != FLastSpeaker) {
            FLastSpeaker = user;
            line(user + QLatin1Char(':'), Gray, false);
        }
        const bool own = kind == LogKind::Own;
        line(QStringLiteral("   ") + text, own ? QColor(Qt::black) : color, !own);
    }
    cursor.endEditBlock();
    mChatLog->moveCursor(QTextCursor::End);
    mChatLog->ensureCursorVisible();
}

// Resize and show events can come before the first InitChat, when the own box is still null and
// the list of others is empty.
void TrdChatForm::Relayout()
{
    if (FMyChatBox)
        FMyChatBox->Relayout();
    for (TRdUserChatField *box : UserBoxesInOrder())
        box->Relayout();
    mChatLog->viewport()->update();
}

void TrdChatForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TrdChatForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Relayout();
}

// A refused close is not tried again here. It comes back when OnLogOut posts WM_CLOSE, which
// event() turns into close().
void TrdChatForm::closeEvent(QCloseEvent *event)
{
    // While the module is still calling the link, closing waits for its log-out.
    if (myUI.CloseQuery(this))
        event->accept();
    else
        event->ignore();
}

void TrdChatForm::btnDesktopClick()
{
    // FDesktopControl may be null; InitChat hides the button in that case.
    if (FDesktopControl)
        FDesktopControl->Open(RoomName(), this);
}
