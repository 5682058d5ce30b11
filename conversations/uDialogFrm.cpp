// The chat window's controls, placement, class list, showing, hiding, attention and closing.
#include "conversations/uDialogFrm.h"

#include "conversations/ChatMiniLayout.h"
#include "conversations/FlatButton.h"
#include "conversations/InkChat.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/MTransparentRichEdit.h"
#include "core/RegInfo.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "history/HistoryServices.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the windows in creation order, which PlaceAtCreation relies on to find the previous one.
// The constructor adds a window and the destructor takes it out; being a local static, the list
// exists from its first use.
std::vector<TFrm_Dialog *> &List()
{
    static std::vector<TFrm_Dialog *> list;
    return list;
}

// As wide as its text: the style's minimum push-button width would cut the row's last button
// off at the window's default width.
QPushButton *ToolButton(QWidget *parent, const char *name, const QString &text)
{
    QPushButton *button = FlatToolButton(parent, name, text, text);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(text) + 12);
    return button;
}

// The timer is returned stopped and belongs to the parent; whoever needs it starts it.
QTimer *NamedTimer(QObject *parent, const char *name, int ms)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(ms);
    return timer;
}

const QString ViewStyle = QStringLiteral("border: 1px solid #BBBBBB; background: white;");

} // namespace

// The order of the steps matters: the window joins the list before it is placed, and the controls
// exist before the minimum width is measured from the tool row. Input stays off until a session
// code is known.
TFrm_Dialog::TFrm_Dialog(QWidget *AOwner, TConversationContext &context, bool MakeSession, bool MiniMode)
    : TListFormBase(AOwner, true, false, true, true, true, 0)
    , MiniMode(MiniMode)
    , MakeSessionFlag(MakeSession)
    , FContext(context)
{
    SetCaptionText(QStringLiteral("대화 하기"));
    // Showing all list windows leaves this one alone until it was shown once.
    KeepHidden = true;
    List().push_back(this);
    if (UserInfo)
        ChatFont = UserInfo->MsgFont;
    // A font sized in pixels, or without a valid size, reports a point size of zero or less and is
    // replaced by the default.
    if (ChatFont.pointSize() <= 0)
        ChatFont = QFont(QStringLiteral("굴림"), 9);
    ChatColor = Qt::black;

    BuildControls();
    setMinimumWidth(NormalMinimumWidth());
    BuildVideo();
    PlaceAtCreation();
    Lbl_Info->setText(QStringLiteral("연결 중입니다."));
    EnableInput(false);
    ApplyLayout();
}

TFrm_Dialog::~TFrm_Dialog()
{
    // VideoCallBusy is shared by all chat windows, so a window destroyed during its call must
    // release it, or it would stay set with no call running.
    if (VideoChatActive)
        VideoCallBusy = false;
    auto &list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TFrm_Dialog::BuildControls()
{
    // The window's frame (the skinned one, or the small layout's own) lies around the main panel.
    FOuter = new QVBoxLayout(this);
    FOuter->setContentsMargins(6, 30, 6, 6);
    FOuter->setSpacing(0);
    Pnl_Main = new QWidget(this);
    Pnl_Main->setObjectName(QStringLiteral("Pnl_Main"));
    FOuter->addWidget(Pnl_Main);
    auto *root = new QVBoxLayout(Pnl_Main);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);

    // Tool row: invite, files, note attachment, remote control, mini layout, participants.
    PnlTool = new QWidget(this);
    PnlTool->setObjectName(QStringLiteral("PnlTool"));
    auto *tools = new QHBoxLayout(PnlTool);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    auto *invite = ToolButton(this, "MImg_Invite", QStringLiteral("초대하기"));
    auto *sendFile = ToolButton(this, "MImg_SendFile", QStringLiteral("파일전송"));
    auto *attach = ToolButton(this, "MImg_SendMsgAttach", QStringLiteral("쪽지첨부"));
    auto *remote = ToolButton(this, "MBImg_RemoteControl", QStringLiteral("원격제어"));
    // The voice button is hidden and left out of the tool row, but it still takes its place in
    // InputButtons and is switched on and off with the others.
    auto *voice = ToolButton(this, "MImg_AudioChat", QStringLiteral("음성대화"));
    voice->hide();
    for (QPushButton *b : {invite, sendFile, attach, remote})
        tools->addWidget(b);
    tools->addStretch();
    auto *mini = ToolButton(this, "BImg_SetMini", QStringLiteral("미니대화"));
    auto *buddies = ToolButton(this, "MBImg_buddy", QStringLiteral("대화상대보기"));
    tools->addWidget(mini);
    tools->addWidget(buddies);
    root->addWidget(PnlTool);

    Lbl_Info = new QLabel(this);
    Lbl_Info->setObjectName(QStringLiteral("Lbl_Info"));
    Lbl_Info->setStyleSheet(QStringLiteral("color: #888888;"));
    Lbl_Info->setFont(QFont(QStringLiteral("굴림"), 9));
    Img_Typing = new QLabel(QStringLiteral("✎"), this);
    Img_Typing->setObjectName(QStringLiteral("Img_Typing"));
    Img_Typing->hide();
    auto *infoRow = new QHBoxLayout;
    infoRow->addWidget(Img_Typing);
    infoRow->addWidget(Lbl_Info, 1);
    root->addLayout(infoRow);

    // Participants: a strip above the view for one partner, a column beside it for a group.
    Pnl_Top = new QWidget(this);
    Pnl_Top->setObjectName(QStringLiteral("Pnl_Top"));
    auto *topLayout = new QVBoxLayout(Pnl_Top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    TV_Buddy = new QTreeWidget(Pnl_Top);
    TV_Buddy->setObjectName(QStringLiteral("TV_Buddy"));
    TV_Buddy->setHeaderHidden(true);
    TV_Buddy->setRootIsDecorated(false);
    TV_Buddy->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TV_Buddy->setStyleSheet(QStringLiteral("QTreeWidget::item:selected { color: black; background: #EEFFEE; }"));
    topLayout->addWidget(TV_Buddy);

    MRedt_View = new TMTransparentRichEdit(this);
    MRedt_View->setObjectName(QStringLiteral("MRedt_View"));
    MRedt_View->SetReadOnly(true);
    MRedt_View->SetTransparent(false);
    MRedt_View->setFont(QFont(QStringLiteral("굴림"), 9));
    MRedt_View->setStyleSheet(ViewStyle);
    MRedt_View->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The program writes this view line by line; without this the document would keep undo steps
    // for every line.
    MRedt_View->document()->setUndoRedoEnabled(false);

    auto *body = new QHBoxLayout;
    body->setSpacing(4);
    auto *centre = new QVBoxLayout;
    centre->setSpacing(2);
    centre->addWidget(MRedt_View, 1);
    body->addLayout(centre, 1);
    root->addLayout(body, 1);
    // Both layouts are remembered because Pnl_Top has no place yet: ArrangeParticipantPanel puts
    // it into one or the other, depending on the number of participants.
    FTopStripSlot = centre;
    FRightSlot = body;

    Pnl_Man2Man = new QWidget(this);
    Pnl_Man2Man->setObjectName(QStringLiteral("Pnl_Man2Man"));
    auto *whisper = new QHBoxLayout(Pnl_Man2Man);
    whisper->setContentsMargins(0, 0, 0, 0);
    whisper->addWidget(new QLabel(QStringLiteral("귓속말"), Pnl_Man2Man));
    Cb_Man2Man = new QComboBox(Pnl_Man2Man);
    Cb_Man2Man->setObjectName(QStringLiteral("Cb_Man2Man"));
    Cb_Man2Man->addItem(QStringLiteral("::: 모든 참여자 :::"));
    whisper->addWidget(Cb_Man2Man, 1);
    root->addWidget(Pnl_Man2Man);

    // The bottom panel: the input tool bar (font, size, colour, styles, shake, emoticons, scroll,
    // save, or the drawing tools) over the input (text or drawing pad) and the send panel.
    Pnl_Bottom = new QWidget(this);
    Pnl_Bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    Pnl_Bottom->setFixedHeight(90);
    auto *bottom = new QVBoxLayout(Pnl_Bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    Pnl_ContentsMenu = new QWidget(Pnl_Bottom);
    Pnl_ContentsMenu->setObjectName(QStringLiteral("Pnl_ContentsMenu"));
    Pnl_ContentsMenu->setFixedHeight(26);
    bottom->addWidget(Pnl_ContentsMenu);

    Pnl_ContentsSend = new QWidget(Pnl_Bottom);
    Pnl_ContentsSend->setObjectName(QStringLiteral("Pnl_CententsSend"));
    auto *input = new QHBoxLayout(Pnl_ContentsSend);
    input->setContentsMargins(0, 0, 0, 0);
    input->setSpacing(0);
    MREdt_Contents = new TMTransparentRichEdit(Pnl_ContentsSend);
    MREdt_Contents->setObjectName(QStringLiteral("MREdt_Contents"));
    MREdt_Contents->SetTransparent(false);
    MREdt_Contents->SetMaxLength(chatlines::MaxInputChars);
    MREdt_Contents->setStyleSheet(ViewStyle);
    MREdt_Contents->setMinimumHeight(30);
    MREdt_Contents->installEventFilter(this);
    input->addWidget(MREdt_Contents, 1);
    Pnl_Send = new QWidget(Pnl_ContentsSend);
    Pnl_Send->setObjectName(QStringLiteral("Pnl_Send"));
    auto *sendPanel = new QVBoxLayout(Pnl_Send);
    sendPanel->setContentsMargins(4, 0, 0, 0);
    MImg_Send = new QPushButton(QStringLiteral("보내기"), Pnl_Send);
    MImg_Send->setObjectName(QStringLiteral("MImg_Send"));
    MImg_Send->setFixedSize(60, 60);
    MImg_Send->setEnabled(false);
    sendPanel->addWidget(MImg_Send, 0, Qt::AlignVCenter);
    input->addWidget(Pnl_Send);
    bottom->addWidget(Pnl_ContentsSend, 1);
    root->addWidget(Pnl_Bottom);

    // The form's default button stays off screen; Enter in the input runs the same send.
    Btn_Send = new QPushButton(QStringLiteral("보내기(&S)"), this);
    Btn_Send->setObjectName(QStringLiteral("Btn_Send"));
    // Placed outside the window rather than hidden, since a hidden button would not answer its
    // Alt+S shortcut.
    Btn_Send->setGeometry(-100, -100, 10, 10);

    REdt_Foo = new TRichEdit(this);
    REdt_Foo->setObjectName(QStringLiteral("REdt_Foo"));
    REdt_Foo->hide();

    BuildToolBar(Pnl_ContentsMenu);
    // Filled after BuildToolBar, because the last two buttons are looked up by name and would
    // otherwise not be found; EnableInput skips a null entry. The invite button must stay first,
    // as EnableInput switches off the first entry during a video call.
    InputButtons = {invite,
                    sendFile,
                    attach,
                    voice,
                    findChild<QPushButton *>(QStringLiteral("MImg_Emoticon")),
                    findChild<QPushButton *>(QStringLiteral("MImg_Flashcon"))};

    // The typing, hide and scroll timers stop themselves in their handlers, and Tm_Answer is
    // single-shot, so each start of these gives one run. Tm_Flash goes on repeating until its
    // handler or Notify stops it.
    Tm_LastRecvTime = NamedTimer(this, "Tm_LastRecvTime", 5000);
    Tm_Typing = NamedTimer(this, "Tm_Typing", chatlines::TypingIntervalMs);
    Tm_Flash = NamedTimer(this, "Tm_Flash", 1500);
    Tm_Hide = NamedTimer(this, "Tm_Hide", 100);
    Tm_ScrollBottom = NamedTimer(this, "Tm_ScrollBottom", 500);
    Tm_Answer = NamedTimer(this, "Tm_Answer", 30000);
    Tm_Answer->setSingleShot(true);
    connect(Tm_Answer, &QTimer::timeout, this, &TFrm_Dialog::AnswerWaitEnded);
    connect(Tm_LastRecvTime, &QTimer::timeout, this, &TFrm_Dialog::ShowLastRecvTime);
    connect(Tm_Typing, &QTimer::timeout, this, [this] {
        Typing.Clear();
        Tm_Typing->stop();
    });
    // Every 1.5 seconds the alert is repeated while the window is visible but not active. Locking
    // the program, hiding the window or activating it ends the repetition at the next tick.
    connect(Tm_Flash, &QTimer::timeout, this, [this] {
        if (UserInfo && UserInfo->Locked)
            Tm_Flash->stop();
        else if (isVisible() && !isActiveWindow())
            QApplication::alert(this);
        else
            Tm_Flash->stop();
    });
    connect(Tm_Hide, &QTimer::timeout, this, [this] {
        Tm_Hide->stop();
        // A hidden window always comes back in the normal layout.
        if (MiniMode && isMaximized())
            showNormal();
        // Cleared before ApplyLayout, which lays the window out by this flag. Showing the window
        // again does not stop the timer, so the normal layout also comes when the window is back
        // within the 100 ms.
        MiniMode = false;
        ApplyLayout();
    });
    connect(Tm_ScrollBottom, &QTimer::timeout, this, [this] {
        Tm_ScrollBottom->stop();
        AfterViewChange();
    });
    connect(MImg_Send, &QPushButton::clicked, this, &TFrm_Dialog::Btn_SendClick);
    connect(Btn_Send, &QPushButton::clicked, this, &TFrm_Dialog::Btn_SendClick);
    connect(buddies, &QPushButton::clicked, this, [this] { Pnl_Top->setVisible(!Pnl_Top->isVisible()); });
    connect(mini, &QPushButton::clicked, this, &TFrm_Dialog::BImg_SetMiniClick);
    connect(invite, &QPushButton::clicked, this, &TFrm_Dialog::MImg_InviteClick);
    connect(sendFile, &QPushButton::clicked, this, &TFrm_Dialog::MImg_SendFileClick);
    connect(attach, &QPushButton::clicked, this, &TFrm_Dialog::MImg_SendMsgAttachClick);
    connect(remote, &QPushButton::clicked, this, &TFrm_Dialog::MBImg_RemoteControlClick);
    BuildBuddyMenu();
    HookDragDrop(this);
    // In drawing mode an empty text does not mean there is nothing to send, so the button stays
    // on. Ink starts as null and is tested before use.
    connect(MREdt_Contents, &QTextEdit::textChanged, this,
            [this] { MImg_Send->setEnabled((Ink && Ink->InkMode) || !MREdt_Contents->document()->isEmpty()); });
    ApplyChatFontToInput();
    BuildInk();
    Mini = new TChatMiniLayout(*this);
}

// A tool row needing 380 pixels gives 392 with the frame, so NormalWidth, 407, wins; a row needing
// 430 gives 442. FrameSides has to match the left and right margins BuildControls sets on FOuter.
int TFrm_Dialog::NormalMinimumWidth() const
{
    // The normal layout's frame: 6 pixels left and right of the main panel.
    constexpr int FrameSides = 12;
    return qMax(NormalWidth, PnlTool->minimumSizeHint().width() + FrameSides);
}

// A small window starts as 250 x 200 in the middle of the work area, a normal one at the stored
// form position. If another chat window exists, the new one is then moved to 10 pixels right of
// and below it: a previous window at (200, 150) puts this one at (210, 160).
void TFrm_Dialog::PlaceAtCreation()
{
    QRect workArea;
    TCommonClass::GetWorkArea(workArea);
    if (MiniMode) {
        resize(250, 200);
        move(workArea.center() - QPoint(125, 100));
    } else {
        TRegInfo::GetFormPosition(*this, NormalWidth, NormalHeight);
    }
    const auto &list = List();
    if (list.size() >= 2) {
        // The constructor has already added this window as the last entry, so the one before it is
        // at size - 2.
        const TFrm_Dialog *previous = list[list.size() - 2];
        move(previous->pos() + QPoint(10, 10));
    }
    // A window reaching past an edge goes to (10, 10), so a long row of staggered windows starts
    // again at the top left.
    const QRect frame = frameGeometry();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() > workArea.right() || frame.bottom() > workArea.bottom())
        move(10, 10);
}

// Places the participant panel by the number of top-level entries in the tree: none or one gives a
// strip 20 pixels high above the view, two or more a column 160 pixels wide beside it, together
// with the whisper choice.
void TFrm_Dialog::ArrangeParticipantPanel()
{
    const int nodes = TV_Buddy->topLevelItemCount();
    if (MiniMode) {
        // The small layout has no participant panel, only the whisper choice of a group.
        Pnl_Top->hide();
        Pnl_Man2Man->setVisible(nodes >= 2);
        return;
    }
    // The panel may be in either layout or in neither. Taking it out of both first keeps it from
    // being listed twice, and removing a widget a layout does not hold changes nothing.
    FTopStripSlot->removeWidget(Pnl_Top);
    FRightSlot->removeWidget(Pnl_Top);
    if (nodes < 2) {
        Pnl_Man2Man->hide();
        // A fixed width or height sets both the minimum and the maximum. The limits left by the
        // other arrangement must be lifted, or the strip would stay 160 pixels wide, and the
        // column 20 pixels high.
        Pnl_Top->setMinimumWidth(0);
        Pnl_Top->setMaximumWidth(QWIDGETSIZE_MAX);
        Pnl_Top->setFixedHeight(20);
        FTopStripSlot->insertWidget(0, Pnl_Top);
    } else {
        Pnl_Man2Man->show();
        Pnl_Top->setMinimumHeight(0);
        Pnl_Top->setMaximumHeight(QWIDGETSIZE_MAX);
        Pnl_Top->setFixedWidth(160);
        FRightSlot->addWidget(Pnl_Top);
    }
}

// --- Class list ---

const std::vector<TFrm_Dialog *> &TFrm_Dialog::Dialogs()
{
    // A closed window stays in the list until its destructor runs, so a caller may meet one whose
    // Closing() is already true.
    return List();
}

// Windows without a session code are passed over, even if the partner matches. With several
// matches the oldest window wins.
TFrm_Dialog *TFrm_Dialog::ExistDialogSession(const QByteArray &BuddyId)
{
    for (TFrm_Dialog *dialog : List())
        if (!dialog->SessionCode.isEmpty() && dialog->PartnerId == BuddyId)
            return dialog;
    return nullptr;
}

TFrm_Dialog *TFrm_Dialog::ChatWith(const QByteArray &BuddyId)
{
    if (TFrm_Dialog *dialog = ExistDialogSession(BuddyId))
        return dialog;
    // The second pass accepts only a window with nobody entered and exactly one invited user. A
    // window that invited two people is not taken for a chat with either of them.
    for (TFrm_Dialog *dialog : List())
        if (!dialog->SessionCode.isEmpty() && dialog->ParticipantCount() == 0 && dialog->InvitedBuddies.size() == 1 &&
            dialog->InvitedBuddies.front().UID() == BuddyId)
            return dialog;
    return nullptr;
}

// LeaveSession keeps the session code, so a window that has just left is still found here until it
// is destroyed. An empty code matches the first window that has no session yet.
TFrm_Dialog *TFrm_Dialog::FindDialogBySession(const QByteArray &SessionCode)
{
    for (TFrm_Dialog *dialog : List())
        if (dialog->SessionCode == SessionCode)
            return dialog;
    return nullptr;
}

TFrm_Dialog *TFrm_Dialog::FindDialogByKey(const QByteArray &Key)
{
    for (TFrm_Dialog *dialog : List())
        if (dialog->Key.toUtf8() == Key)
            return dialog;
    return nullptr;
}

int TFrm_Dialog::DialogCount()
{
    return int(List().size());
}

// Counts by SessionRequested, which LeaveSession clears, so a closed window awaiting its
// destruction no longer counts.
int TFrm_Dialog::ConnectedDialogCount()
{
    return int(std::count_if(List().begin(), List().end(), [](TFrm_Dialog *d) { return d->SessionRequested; }));
}

// Only visible windows count as using the server; a chat that was merely hidden does not, although
// its session goes on.
bool TFrm_Dialog::IsMSInUse(const QString &Address, quint16 Port)
{
    for (TFrm_Dialog *d : List())
        if (d->SessionRequested && d->isVisible() && !d->MSAddress.isEmpty() && d->MSAddress == Address &&
            d->MSPort == Port)
            return true;
    return false;
}

// Closes every window whose session runs on that server and returns how many there were. The
// windows are collected first and held by QPointer, since closing one may open a question box, and
// another window may be destroyed while it waits.
int TFrm_Dialog::DialogCountOfMS(const QString &Address, quint16 Port)
{
    QList<QPointer<TFrm_Dialog>> closing;
    for (TFrm_Dialog *d : List())
        if (d->SessionRequested && d->MSAddress == Address && d->MSPort == Port)
            closing << d;
    for (const QPointer<TFrm_Dialog> &d : closing) {
        if (!d)
            continue;
        // The connection is gone: nothing to leave or release on it.
        d->MSAddress.clear();
        d->CloseByProgram();
    }
    return int(closing.size());
}

int TFrm_Dialog::LeaveAllSessions()
{
    QList<QPointer<TFrm_Dialog>> open;
    for (TFrm_Dialog *d : List())
        open << d;
    for (const QPointer<TFrm_Dialog> &d : open) {
        if (!d)
            continue;
        // Set before the close, because closeEvent reads it to skip the history question. The
        // window is also closed by force, so the questions about a running call and about leaving
        // the session are not asked either.
        d->FLeavingAll = true;
        d->CloseByProgram();
    }
    return int(open.size());
}

// --- Showing, hiding, attention ---

void TFrm_Dialog::showEvent(QShowEvent *event)
{
    TListFormBase::showEvent(event);
    // The window system's own show (mapping, restoring from the task bar) follows ours a moment
    // later: it is not a new showing, so the server hears SFS and the away query once.
    if (event->spontaneous())
        return;
    KeepHidden = false;
    // SFS needs both the server's address and the session code. A window shown before its session
    // is made, or after it was left, sends nothing.
    if (!MSAddress.isEmpty() && !SessionCode.isEmpty())
        FContext.Main->SendTextByBasToMS(MSAddress, MSPort, chatlines::SessionLine("SFS", SessionCode));
    if (SessionRequested && ParticipantCount() > 0) {
        // Participants without an id are left out of the comma-separated list in the query.
        QByteArrayList ids;
        for (const TBuddyInfo &m : SessionMembers)
            if (!m.UID().isEmpty())
                ids << m.UID();
        FContext.Main->SendAWY("0", FieldIds(ids), "2", QByteArray(), SessionCode, QByteArray());
    }
}

// Ends the call for attention and leaves the return to the normal layout to Tm_Hide, so the window
// is not laid out again in the middle of the hide event.
void TFrm_Dialog::hideEvent(QHideEvent *event)
{
    TListFormBase::hideEvent(event);
    LastSenderId.clear();
    Notify(false);
    Tm_Hide->start();
}

void TFrm_Dialog::changeEvent(QEvent *event)
{
    TListFormBase::changeEvent(event);
    // The event comes when the window gains activation and when it loses it; only the gain ends
    // the flashing and moves the focus to the input.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Notify(false);
        if (MREdt_Contents->isEnabled())
            MREdt_Contents->setFocus();
        AfterViewChange();
    }
}

void TFrm_Dialog::keyPressEvent(QKeyEvent *event)
{
    // Escape takes the same way as the close button, through closeEvent, so a one-to-one chat
    // whose partner is still there is hidden rather than left.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TListFormBase::keyPressEvent(event);
}

// Switching off only stops the repetition. Switching on does nothing while the program is locked
// or the window is active or hidden; otherwise the sound plays once here, and only the alert is
// repeated by Tm_Flash.
void TFrm_Dialog::Notify(bool On)
{
    if (!On) {
        Tm_Flash->stop();
        return;
    }
    if ((UserInfo && UserInfo->Locked) || isActiveWindow() || !isVisible())
        return;
    ++FlashCount;
    Tm_Flash->start();
    QApplication::alert(this);
    if (UserInfo && UserInfo->SoundInfo())
        UserInfo->SoundInfo()->Play(TSoundInfo::RECEIVE_DIALOG);
}

void TFrm_Dialog::EnableInput(bool Enabled)
{
    // Without a session code the input stays off whatever the caller asks for, so a window still
    // connecting cannot send. Dropping onto the window follows the same state.
    const bool on = !SessionCode.isEmpty() && Enabled;
    Pnl_ContentsSend->setEnabled(on);
    for (QPushButton *b : InputButtons)
        if (b)
            b->setEnabled(on);
    // No invitations into a running video call.
    if (VideoChatActive && !InputButtons.isEmpty())
        InputButtons.first()->setEnabled(false);
    setAcceptDrops(on);
    if (on && isVisible())
        MREdt_Contents->setFocus();
}

// --- Closing ---

void TFrm_Dialog::CloseByProgram()
{
    // Makes closeEvent leave the session instead of hiding, and skip the questions about the call
    // and the session. The history question can still come up, unless FLeavingAll is set.
    ForcedClose = true;
    close();
}

// EXS must go out before the connection is given up, since it travels over it. Clearing MSAddress
// afterwards makes a second call send and release nothing. SessionCode stays.
void TFrm_Dialog::LeaveSession()
{
    if (!MSAddress.isEmpty() && !SessionCode.isEmpty())
        FContext.Main->SendTextByBasToMS(MSAddress, MSPort, chatlines::SessionLine("EXS", SessionCode));
    if (!MSAddress.isEmpty())
        FContext.Main->DeleteMSByAddress(MSAddress, MSPort);
    MSAddress.clear();
    SessionRequested = false;
}

// A close ends in one of three ways: refused because a question was answered that way, turned into
// hiding while the single partner is still in the session, or carried out. The first two ignore
// the event and keep the window in the list; only the last sets FClosing, leaves the session and
// schedules the deletion.
void TFrm_Dialog::closeEvent(QCloseEvent *event)
{
    // A further close before the deferred deletion is accepted at once, so nothing is asked,
    // stored or sent twice.
    if (FClosing) {
        event->accept();
        return;
    }
    // The position is stored for the normal layout only, and not again within 3 seconds: a close
    // at 10:00:00 sets the next time to 10:00:03, so one at 10:00:01 stores nothing. At first the
    // time is unset, which compares as earlier than any valid one.
    if (!MiniMode && FNextPositionSave <= FContext.Now()) {
        FNextPositionSave = FContext.Now().addMSecs(3000);
        if (isVisible())
            TRegInfo::SetFormPosition(*this);
    }
    if (VideoChatActive) {
        if (!ForcedClose && FContext.Ask(this, QStringLiteral("화상대화 중입니다. 종료하시겠습니까?"),
                                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // The call is ended while the server address and session code are still set; LeaveSession
        // clears the address further down.
        TerminateAudioChat();
    }
    bool leave = false;
    if (!PartnerId.isEmpty()) {
        if (!FLeavingAll && ConfirmSaveHistory() == QMessageBox::Cancel) {
            event->ignore();
            return;
        }
        // Before the view and the input are cleared, whether the window leaves or only hides.
        KeepUndelivered();
        // A partner who left the session is not waited for: the window leaves it too.
        leave = ForcedClose || ParticipantCount() == 0 || PartnerLeft;
        if (!leave) {
            // The partner is still there: only hide, keeping the session and its participants.
            if (!MSAddress.isEmpty() && !SessionCode.isEmpty())
                FContext.Main->SendTextByBasToMS(MSAddress, MSPort, chatlines::SessionLine("CFS", SessionCode));
            // The event is ignored because a normal close is not wanted: the window hides itself
            // and lives on with its session, ready for ChatWith to find it again.
            KeepHidden = true;
            ResetView();
            hide();
            event->ignore();
            return;
        }
        ResetView();
    } else {
        // No question for a close by the program, nor for a window whose showing was suppressed
        // and that is not visible, as nobody would know what is being asked.
        const bool quiet = ForcedClose || (ShowSuppressed && !isVisible());
        if (!quiet && FContext.Ask(this, QStringLiteral("더 이상 이 대화 세션에 참여할 수 없습니다. 종료하시겠습니까?"),
                                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            ForcedClose = false;
            event->ignore();
            return;
        }
        if (!FLeavingAll && ConfirmSaveHistory() == QMessageBox::Cancel) {
            // The window stays open, so the next close has to count as an ordinary one and ask
            // again.
            ForcedClose = false;
            event->ignore();
            return;
        }
        KeepUndelivered();
    }
    // Set before the session is left, so a close arriving from here on takes the short way at the
    // top. The answer timer is stopped so that its wait cannot end on a closed window.
    FClosing = true;
    Tm_Answer->stop();
    LeaveSession();
    event->accept();
    // Deferred, so that callers still working with this window, such as CloseByProgram, can return
    // before it is destroyed.
    deleteLater();
}

// The question comes only when the setting is 3 and lines are staged for this session. Yes moves
// them into the history, No deletes them, and Cancel leaves them staged so that the close can be
// called off. With another setting, what is staged is deleted without asking.
QMessageBox::StandardButton TFrm_Dialog::ConfirmSaveHistory()
{
    HistoryServices *history = FContext.History;
    if (!history || SessionCode.isEmpty())
        return QMessageBox::No;
    // What this window staged: a chat staged under the code before it is someone else's.
    const QString session = FilingCode();
    if (UserInfo && UserInfo->AutoSaveHistoryDialog3 == 3 && history->ExistInDialogTemp(session)) {
        const QMessageBox::StandardButton answer = FContext.Ask(
            this, QStringLiteral("대화 내용을 저장하시겠습니까?\r\n환경 설정에서 저장 방법을 변경할 수 있습니다."),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            history->SaveInDialogFromTempAndDeleteTemp(session);
        else if (answer == QMessageBox::No)
            history->DeleteInDialogTemp(session);
        return answer;
    }
    history->DeleteInDialogTemp(session);
    return QMessageBox::No;
}

// Empties the input as well as the view, so KeepUndelivered has to run first or unsent text would
// be lost. The timers stop before the labels are cleared, so that no late tick writes into them.
void TFrm_Dialog::ResetView()
{
    Tm_LastRecvTime->stop();
    Tm_Typing->stop();
    Typing.Clear();
    MRedt_View->clear();
    MREdt_Contents->clear();
    Lbl_Info->clear();
    AwayAnsweredUsers.clear();
}
