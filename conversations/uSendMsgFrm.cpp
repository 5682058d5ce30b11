// The note composer's controls, placement, class list and closing.
#include "conversations/uSendMsgFrm.h"

#include "conversations/ChatLines.h"
#include "conversations/ComposerEditorTools.h"
#include "conversations/SendMsgAttachments.h"
#include "conversations/SendMsgVoice.h"
#include "conversations/uCapture.h"
#include "conversations/uMsgReservation.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/MTransparentRichEdit.h"
#include "core/RegInfo.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One list shared by every composer window, built on the first call and kept in creation order:
// the constructor appends, the destructor removes. The pointers do not own the windows. A closed
// composer stays listed until its deferred deletion runs, so code that walks the list and needs a
// live window has to test Closing itself.
std::vector<TFrm_SendMsg *> &List()
{
    static std::vector<TFrm_SendMsg *> list;
    return list;
}

// The height of an address row: 20 pixels at the common font size, more where the font is drawn
// larger, so that a box shows its line whole (its border, its margin and the line's spacing).
int RowHeightFor(const QFontMetrics &font)
{
    // With RowHeight at 20, a line spacing of 14 or less keeps 20 pixels, while a spacing of 18
    // gives 24.
    return qMax(TFrm_SendMsg::RowHeight, font.lineSpacing() + 6);
}

// The width of the row captions: 64 pixels, or the widest caption with its padding.
int CaptionWidthFor(const QFontMetrics &font, const QStringList &captions)
{
    // A caption 60 pixels wide gives 60 + 12 = 72; captions of 52 pixels or less leave the width
    // at 64.
    int width = 64;
    for (const QString &caption : captions)
        width = qMax(width, font.horizontalAdvance(caption) + 12);
    return width;
}

// A one-line box the user cannot type in. Wrapping and both scroll bars are off, and the document
// margin drops to 1 from Qt's default of 4, so that the line fits the low fixed height
// BuildRecipientRows gives it.
QTextEdit *RecipientBox(QWidget *parent, const char *name)
{
    auto *box = new QTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QTextEdit::NoWrap);
    box->document()->setDocumentMargin(1);
    box->setStyleSheet(QStringLiteral("QTextEdit { border: 1px solid #B8C4D6; background: white; }"));
    return box;
}

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The resting style has a transparent 1 pixel border so that the hover border only changes colour;
// without it the text would shift when the mouse enters. The height is at least 22 and grows with
// the font.
QPushButton *ToolButton(QWidget *parent, const char *name, const QString &text, const QString &hint,
                        QStyle::StandardPixmap icon)
{
    QPushButton *button = Button(parent, name, text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(hint);
    button->setFlat(true);
    button->setFixedHeight(qMax(22, button->fontMetrics().height() + 6));
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 1px 6px; border: 1px solid transparent; }"
                                         "QPushButton:hover { border: 1px solid #9AB0D0; background: #EAF1FB; }"));
    return button;
}

// A row caption drawn like the add buttons but taking no clicks.
QPushButton *Caption(QPushButton *button)
{
    // Ignoring the mouse is not enough: without NoFocus the caption could still be reached with
    // the Tab key.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// One row of the given height: a caption button of the given width, the box, and what follows it.
QWidget *Row(QWidget *parent, const char *name, QPushButton *caption, QWidget *box, QSize captionSize)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    // The 2 extra pixels are the layout's top and bottom margins of 1: a caption 18 high makes a
    // row of 20. Callers therefore pass a caption height of the row height minus 2.
    row->setFixedHeight(captionSize.height() + 2);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 1, 0, 1);
    line->setSpacing(4);
    caption->setFixedSize(captionSize);
    line->addWidget(caption);
    // The layout makes the row the parent of both caption and box, whatever parent they were
    // created with. The stretch of 1 gives the box the spare width, and widgets a caller appends
    // later stand to its right.
    line->addWidget(box, 1);
    return row;
}

} // namespace

// The order matters. The font and colour are settled before BuildControls hands them to the editor
// and its tools, the window enters the list before PlaceAtCreation looks for its predecessor, and
// the recipients are displayed only once their boxes exist.
TFrm_SendMsg::TFrm_SendMsg(QWidget *AOwner, TConversationContext &context)
    : TListFormBase(AOwner, true, false, true, true, true, 0)
    , FContext(context)
{
    // FindFormByKey finds this window by this value.
    UniqueCode = Key.toUtf8();
    SenderId = UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
    ContentsFont = UserInfo ? UserInfo->MsgFont : QFont();
    // Qt reports a point size of -1 for a font set in pixels, so such a font is replaced as a
    // whole, not just resized.
    if (ContentsFont.pointSize() <= 0)
        ContentsFont = QFont(QStringLiteral("굴림"), 9);
    ContentsColor = Qt::black;
    List().push_back(this);
    setAcceptDrops(true);
    BuildControls();
    PlaceAtCreation();
    DisplayRecvBuddies();
    WireDrops();
}

TFrm_SendMsg::~TFrm_SendMsg()
{
    auto &list = List();
    // The list holds plain pointers, so a window left in it would be a dangling pointer for the
    // next lookup or count.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Creates all buttons and boxes first, measures them, and only then assembles the rows, because
// every row shares one height and one caption width. Returns the container, which BuildControls
// puts at the top of the window.
QWidget *TFrm_SendMsg::BuildRecipientRows()
{
    auto *rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("Pnl_Recipients"));
    auto *box = new QVBoxLayout(rows);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    EditRcvUser = RecipientBox(rows, "EditRcvUser");
    EditRcvRefUser = RecipientBox(rows, "EditRcvRefUser");
    EditRcvHRefUser = RecipientBox(rows, "EditRcvHRefUser");
    Btn_AddRecv = Button(rows, "Btn_AddRecv", QStringLiteral("받는사람"));
    Btn_AddRef = Button(rows, "Btn_AddRef", QStringLiteral("참     조"));
    Btn_AddHRef = Button(rows, "Btn_AddHRef", QStringLiteral("숨은참조"));
    Btn_AddRecv->setToolTip(QStringLiteral("받는사람 추가"));
    Btn_AddRef->setToolTip(QStringLiteral("참조 추가"));
    Btn_AddHRef->setToolTip(QStringLiteral("숨은참조 추가"));
    // The position in this list is the number OpenPicker receives: 0 for recipients, 1 for copies,
    // 2 for hidden copies. Reordering it would open the picker for the wrong list.
    const QList<QPushButton *> adds = {Btn_AddRecv, Btn_AddRef, Btn_AddHRef};
    for (int tag = 0; tag < adds.size(); ++tag)
        connect(adds[tag], &QPushButton::clicked, this, [this, tag] { OpenPicker(tag); });

    // These two captions are created ahead of their rows because their texts take part in the
    // common caption width below.
    auto *titleCaption = Caption(Button(rows, "Btn_Title", QStringLiteral("제     목")));
    auto *reservationCaption = Caption(Button(rows, "Lbl_ReservationTitle", QStringLiteral("예약시간")));
    const QFontMetrics font = Btn_AddRecv->fontMetrics();
    // Buttons and text boxes may use different fonts; the taller one decides, so neither is cut
    // off.
    const int rowHeight = qMax(RowHeightFor(font), RowHeightFor(EditRcvUser->fontMetrics()));
    for (QTextEdit *box : {EditRcvUser, EditRcvRefUser, EditRcvHRefUser})
        box->setFixedHeight(rowHeight - 2);
    // One size for all five captions keeps the left edges of the boxes in line.
    const QSize caption(CaptionWidthFor(font, {Btn_AddRecv->text(), Btn_AddRef->text(), Btn_AddHRef->text(),
                                               titleCaption->text(), reservationCaption->text()}),
                        rowHeight - 2);
    QWidget *recv = Row(rows, "Pnl_Recv", Btn_AddRecv, EditRcvUser, caption);
    Lbl_RecvID = new QLabel(recv);
    Lbl_RecvID->setObjectName(QStringLiteral("Lbl_RecvID"));
    Lbl_RecvID->setStyleSheet(QStringLiteral("color: #4A5A78;"));
    MImg_RefView = Button(recv, "MImg_RefView", QStringLiteral("▲"));
    MImg_RefView->setFixedSize(qMax(20, font.horizontalAdvance(MImg_RefView->text()) + 8), rowHeight - 2);
    MImg_RefView->setToolTip(QStringLiteral("참조/숨은참조 입력란 닫기"));
    // Each click asks for the opposite of the current FRefView state; BuildControls sets the first
    // state from the user's setting.
    connect(MImg_RefView, &QPushButton::clicked, this, [this] { SetRefView(!FRefView); });
    recv->layout()->addWidget(Lbl_RecvID);
    recv->layout()->addWidget(MImg_RefView);
    Pnl_Ref = Row(rows, "Pnl_Ref", Btn_AddRef, EditRcvRefUser, caption);
    Pnl_HRef = Row(rows, "Pnl_HRef", Btn_AddHRef, EditRcvHRefUser, caption);

    EditTitle = new QLineEdit(rows);
    EditTitle->setObjectName(QStringLiteral("EditTitle"));
    EditTitle->setMaxLength(MaxTitle);
    EditTitle->setFixedHeight(rowHeight - 2);
    EditTitle->setAttribute(Qt::WA_InputMethodEnabled);
    QWidget *title = Row(rows, "Pnl_Title", titleCaption, EditTitle, caption);

    // The delivery-time row: hidden until a time is set.
    auto *timeBox = new QWidget(rows);
    auto *timeLine = new QHBoxLayout(timeBox);
    timeLine->setContentsMargins(0, 0, 0, 0);
    timeLine->setSpacing(5);
    Lbl_ReservationTime = new QLabel(timeBox);
    Lbl_ReservationTime->setObjectName(QStringLiteral("Lbl_ReservationTime"));
    Lbl_ReservationTime->setStyleSheet(QStringLiteral("color: #C0392B; font-weight: bold;"));
    MImg_ReservationCancel = Button(timeBox, "MImg_ReservationCancel", QStringLiteral("✕"));
    MImg_ReservationCancel->setToolTip(QStringLiteral("예약발송을 취소합니다."));
    // A square of at least 16 pixels that follows the font but never exceeds the row's inner
    // height: a font height of 14 gives 16, and one of 20 in a row of 26 gives 20.
    const int cancel = qMin(qMax(16, font.height()), rowHeight - 2);
    MImg_ReservationCancel->setFixedSize(cancel, cancel);
    MImg_ReservationCancel->setFlat(true);
    connect(MImg_ReservationCancel, &QPushButton::clicked, this, [this] { SetReservation(false); });
    timeLine->addWidget(Lbl_ReservationTime);
    timeLine->addWidget(MImg_ReservationCancel);
    timeLine->addStretch();
    Pnl_Reservation = Row(rows, "Pnl_Reservation", reservationCaption, timeBox, caption);
    Pnl_Reservation->hide();

    // Top to bottom order on screen. A hidden row takes no space in the layout, so the rows below
    // it move up.
    for (QWidget *row : {recv, Pnl_Ref, Pnl_HRef, title, Pnl_Reservation})
        box->addWidget(row);
    return rows;
}

void TFrm_SendMsg::BuildToolBar()
{
    Pnl_ToolBar = new QWidget(this);
    Pnl_ToolBar->setObjectName(QStringLiteral("Pnl_ToolBar"));
    Pnl_ToolBar->setFixedHeight(qMax(26, Pnl_ToolBar->fontMetrics().height() + 10));
    auto *bar = new QHBoxLayout(Pnl_ToolBar);
    bar->setContentsMargins(0, 2, 0, 2);
    bar->setSpacing(2);
    // The editor tools (fonts, colours, emoticons) go here.
    EditToolLayout = new QHBoxLayout;
    EditToolLayout->setObjectName(QStringLiteral("EditToolLayout"));
    EditToolLayout->setContentsMargins(0, 0, 0, 0);
    EditToolLayout->setSpacing(2);
    bar->addLayout(EditToolLayout);
    // The stretch keeps the editor tools at the left and pushes the four attachment and
    // reservation buttons to the right edge.
    bar->addStretch();
    MImg_AttachFile = ToolButton(Pnl_ToolBar, "MImg_AttachFile", QStringLiteral("파일"), QStringLiteral("파일 첨부"),
                                 QStyle::SP_FileIcon);
    MImg_Voice = ToolButton(Pnl_ToolBar, "MImg_Voice", QStringLiteral("음성"), QStringLiteral("음성 첨부"),
                            QStyle::SP_MediaVolume);
    MImg_Capture = ToolButton(Pnl_ToolBar, "MImg_Capture", QStringLiteral("캡쳐"), QStringLiteral("화면 캡쳐"),
                              QStyle::SP_DesktopIcon);
    MImg_Reservation = ToolButton(Pnl_ToolBar, "MImg_Reservation", QStringLiteral("예약"), QStringLiteral("쪽지 예약"),
                                  QStyle::SP_FileDialogDetailedView);
    for (QPushButton *b : {MImg_AttachFile, MImg_Voice, MImg_Capture, MImg_Reservation})
        bar->addWidget(b);
    connect(MImg_AttachFile, &QPushButton::clicked, this, &TFrm_SendMsg::AttachFileClick);
    // FVoice does not exist yet when the tool bar is built; the lambda reads the member at click
    // time, when BuildControls has long created it.
    connect(MImg_Voice, &QPushButton::clicked, this, [this] {
        if (FVoice->isVisible())
            FVoice->ClosePanel();
        else
            ShowVoicePanel();
    });
    connect(MImg_Capture, &QPushButton::clicked, this, [this] { StartCapture(); });
    connect(MImg_Reservation, &QPushButton::clicked, this, [this] { OpenReservation(); });
}

// Stacks the address rows, tool bar, text area and bottom bar. The editor must exist before the
// editor tools and the voice panel, which both take it in their constructors.
void TFrm_SendMsg::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 30, 6, 6);
    root->setSpacing(0);
    root->addWidget(BuildRecipientRows());
    BuildToolBar();
    root->addWidget(Pnl_ToolBar);

    // The text area: the editor, the voice panel floating at its top left, the attachments.
    Pnl_Main = new QWidget(this);
    Pnl_Main->setObjectName(QStringLiteral("Pnl_Main"));
    auto *main = new QVBoxLayout(Pnl_Main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(3);
    MREdt_Contents = new TMTransparentRichEdit(Pnl_Main);
    MREdt_Contents->setObjectName(QStringLiteral("MREdt_Contents"));
    MREdt_Contents->SetTransparent(false);
    MREdt_Contents->SetMaxLength(chatlines::MaxInputChars);
    MREdt_Contents->setStyleSheet(QStringLiteral("border: 1px solid #B8C4D6; background: white;"));
    MREdt_Contents->setFont(ContentsFont);
    MREdt_Contents->setAttribute(Qt::WA_InputMethodEnabled);
    EditorTools = new TComposerEditorTools(this, MREdt_Contents, ContentsFont, ContentsColor, FContext.Main);
    main->addWidget(EditorTools->ToolBar);
    main->addWidget(MREdt_Contents, 1);

    // The attachments report back through these hooks: Stored goes on to RequestMS, while Failed
    // ends the attempt in UploadFailed.
    TNoteAttachments::THooks hooks;
    hooks.ShowComposer = [this] {
        ShowForeground();
    };
    hooks.Stored = [this] {
        RequestMS();
    };
    hooks.Failed = [this] {
        UploadFailed();
    };
    FAttachments = new TNoteAttachments(this, FContext, std::move(hooks));
    FAttachments->Panel()->setParent(Pnl_Main);
    main->addWidget(FAttachments->Panel());
    root->addWidget(Pnl_Main, 1);

    // The panel is a child of the editor and is not added to any layout here, so it lies over the
    // text instead of taking room from it.
    FVoice = new TNoteVoicePanel(MREdt_Contents, FContext);
    FVoice->hide();
    // A recorded clip takes the same way as a picked file; only the Voice flag differs.
    connect(FVoice, &TNoteVoicePanel::ClipReady, this,
            [this](const QString &path) { AddAttachFiles(QStringList{path}, true); });

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 4, 0, 0);
    Chk_Confirm = new QCheckBox(QStringLiteral("수신확인"), this);
    Chk_Confirm->setObjectName(QStringLiteral("Chk_Confirm"));
    Chk_Confirm->setChecked(UserInfo && UserInfo->UseConfirmMsg);
    // Uses clicked, not toggled, so only the user's own change is written back and setChecked from
    // code is not. The next composer starts with the value stored here.
    connect(Chk_Confirm, &QCheckBox::clicked, this, [](bool on) {
        if (UserInfo)
            UserInfo->UseConfirmMsg = on;
    });
    Chk_Instruction = new QCheckBox(QStringLiteral("지시사항"), this);
    Chk_Instruction->setObjectName(QStringLiteral("Chk_Instruction"));
    Chk_Instruction->hide();
    Lbl_Status = new QLabel(this);
    Lbl_Status->setObjectName(QStringLiteral("Lbl_Status"));
    Lbl_Status->hide();
    MImg_Send = Button(this, "MImg_Send", QStringLiteral("보내기"));
    MImg_Close = Button(this, "MImg_Close", QStringLiteral("닫기"));
    bottom->addWidget(Chk_Confirm);
    bottom->addWidget(Chk_Instruction);
    bottom->addWidget(Lbl_Status);
    bottom->addStretch();
    bottom->addWidget(MImg_Send);
    bottom->addWidget(MImg_Close);
    root->addLayout(bottom);

    // The keyboard accelerators live on two buttons kept off screen.
    auto *sendKey = Button(this, "Btn_Send", QStringLiteral("전송(&S)"));
    auto *closeKey = Button(this, "Btn_Close", QStringLiteral("닫기(&C)"));
    // The buttons are moved out of view rather than hidden because Qt does not fire the shortcut
    // of a hidden widget. They also stay out of the layouts, which would move them back.
    sendKey->setGeometry(-100, -100, 10, 10);
    closeKey->setGeometry(-100, -100, 10, 10);
    connect(MImg_Send, &QPushButton::clicked, this, &TFrm_SendMsg::Btn_SendClick);
    connect(sendKey, &QPushButton::clicked, this, &TFrm_SendMsg::Btn_SendClick);
    connect(MImg_Close, &QPushButton::clicked, this, &TFrm_SendMsg::CloseClick);
    connect(closeKey, &QPushButton::clicked, this, &TFrm_SendMsg::CloseClick);

    // Single shot: each start allows one wait of DeliveryWaitMs, after which GiveBack runs with
    // the message that delivery was not confirmed. closeEvent stops it.
    Tm_Delivery = new QTimer(this);
    Tm_Delivery->setObjectName(QStringLiteral("Tm_Delivery"));
    Tm_Delivery->setSingleShot(true);
    Tm_Delivery->setInterval(DeliveryWaitMs);
    connect(Tm_Delivery, &QTimer::timeout, this,
            [this] { GiveBack(QStringLiteral("쪽지 전송이 확인되지 않았습니다. 다시 전송해 주세요.")); });

    // Runs last, when the copy rows and their button exist. Without a UserInfo the copy rows are
    // asked to show.
    SetRefView(!UserInfo || UserInfo->SendMsg_RefView);
}

void TFrm_SendMsg::PlaceAtCreation()
{
    TRegInfo::GetFormPosition(*this, 400, 500);
    const auto &list = List();
    // This window is already the last entry, so its predecessor is at size - 2. A predecessor at
    // (100, 100) puts this one at (110, 110), overriding the stored position but not the size.
    if (list.size() >= 2)
        move(list[list.size() - 2]->pos() + QPoint(10, 10));
    QRect workArea;
    TCommonClass::GetWorkArea(workArea);
    const QRect frame = frameGeometry();
    // Falls back to the corner when the cascade runs off the work area: with a right edge of 1919,
    // a frame 400 wide at x = 1530 ends at 1929 and is moved to (10, 10).
    if (frame.left() < 0 || frame.top() < 0 || frame.right() > workArea.right() || frame.bottom() > workArea.bottom())
        move(10, 10);
}

// --- Class list ---

const std::vector<TFrm_SendMsg *> &TFrm_SendMsg::Forms()
{
    // This is the live list, not a copy: creating or destroying a composer while looping over it
    // invalidates the iterators.
    return List();
}

int TFrm_SendMsg::SendMsgFormCount()
{
    // Includes closed windows that still await deletion.
    return int(List().size());
}

int TFrm_SendMsg::ConnectedFormCount()
{
    // ReleaseConnection clears MSRequested, so a closed window drops out of this count at once,
    // even while it is still listed.
    return int(std::count_if(List().begin(), List().end(), [](TFrm_SendMsg *f) { return f->MSRequested; }));
}

// Does more than count: it closes every composer that uses this server address and port, and
// returns how many it found. The windows are collected first, so closing them cannot disturb the
// walk over the list.
int TFrm_SendMsg::FormCountOfMS(const QString &Address, quint16 Port)
{
    QList<QPointer<TFrm_SendMsg>> closing;
    for (TFrm_SendMsg *f : List())
        if (f->MSRequested && !f->Closing && f->MSAddress == Address && f->MSPort == Port)
            closing << f;
    for (const QPointer<TFrm_SendMsg> &f : closing) {
        // Closing one window may destroy another; its QPointer is then null. It still counts in
        // the result.
        if (!f)
            continue;
        // With the address empty, ReleaseConnection in closeEvent skips DeleteMSByAddress, so this
        // close does not ask the main window to delete the connection.
        f->MSAddress.clear();
        f->close();
    }
    return int(closing.size());
}

TFrm_SendMsg *TFrm_SendMsg::FindFormBySession(const QByteArray &SessionCode)
{
    for (TFrm_SendMsg *f : List())
        if (!SessionCode.isEmpty() && f->NoteSessionCode == SessionCode)
            return f;
    return nullptr;
}

// The parameter hides the window's member of the same name; the comparison is with UniqueCode.
// Closing windows are not filtered out.
TFrm_SendMsg *TFrm_SendMsg::FindFormByKey(const QByteArray &Key)
{
    for (TFrm_SendMsg *f : List())
        if (f->UniqueCode == Key)
            return f;
    return nullptr;
}

TFrm_SendMsg *TFrm_SendMsg::LastUsable(const TFrm_SendMsg *Except)
{
    const auto &list = List();
    // Walks from the newest window back. With A, B and C open, C excepted and B sending, the
    // answer is A; null when no window qualifies.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it != Except && !(*it)->Sending && !(*it)->Closing)
            return *it;
    return nullptr;
}

void TFrm_SendMsg::ShowForeground()
{
    // A window whose first recipient the rights check refused never comes forward.
    if (NoShow || Closing)
        return;
    TListFormBase::ShowForeground();
}

// --- Attachments, voice, capture ---

bool TFrm_SendMsg::AddAttachFiles(const QStringList &Files, bool Voice)
{
    return FAttachments->AddAttachFiles(Files, Voice);
}

void TFrm_SendMsg::AttachFileClick()
{
    // While a send is running no files can be picked here, so the set being sent is not changed by
    // this button.
    if (Sending)
        return;
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("파일 첨부"), QString(), QStringLiteral("모든 파일 (*.*)"));
    if (!files.isEmpty())
        AddAttachFiles(files, false);
}

void TFrm_SendMsg::ShowVoicePanel()
{
    FVoice->ShowPanel();
}

QWidget *TFrm_SendMsg::StartCapture()
{
    auto *capture = new TfrmCapture(this, FContext);
    // Connected before Start, so a capture reported during that call would not be lost. The image
    // is attached as an ordinary file, not as voice.
    connect(capture, &TfrmCapture::Captured, this,
            [this](const QString &path) { AddAttachFiles(QStringList{path}, false); });
    capture->Start();
    return capture;
}

// Reached through the attachments' Failed hook. It ends the sending state but leaves the window
// open, so the note can be sent again.
void TFrm_SendMsg::UploadFailed()
{
    Lbl_Status->clear();
    SetSending(false);
}

// --- Closing ---

void TFrm_SendMsg::CloseClick()
{
    if (Closing)
        return;
    // Only text in the body brings up the question; a body of spaces or line breaks counts as
    // empty. Any answer but OK keeps the window open.
    if (!MREdt_Contents->PlainText().trimmed().isEmpty() &&
        FContext.Ask(this, QStringLiteral("작성하신 쪽지전송창을 닫으시겠습니까?"),
                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    close();
}

void TFrm_SendMsg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape goes straight to close() without CloseClick's question, and the key is not passed
        // on to the base class.
        if (!Closing)
            close();
        return;
    }
    TListFormBase::keyPressEvent(event);
}

void TFrm_SendMsg::changeEvent(QEvent *event)
{
    TListFormBase::changeEvent(event);
    // Qt sends ActivationChange both when a window gains and when it loses activation, hence the
    // isActiveWindow test. A composer that is sending is not recorded as the last one used.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Sending)
        FContext.Main->SetLastSendMsgForm(this);
}

void TFrm_SendMsg::ReleaseConnection()
{
    // The address is cleared afterwards, so a second call asks the main window for nothing.
    if (!MSAddress.isEmpty())
        FContext.Main->DeleteMSByAddress(MSAddress, MSPort);
    MSAddress.clear();
    MSRequested = false;
}

void TFrm_SendMsg::closeEvent(QCloseEvent *event)
{
    // Closing is set before anything else, so a close event that arrives during this clean-up, or
    // later, is just accepted and nothing is released twice.
    if (!Closing) {
        Closing = true;
        Tm_Delivery->stop();
        // The window is still visible during its close event if it was ever on screen; a composer
        // that was never shown leaves the stored position alone.
        if (isVisible())
            TRegInfo::SetFormPosition(*this);
        ReleaseConnection();
        FAttachments->Cancel();
        FVoice->StopAll();
        if (FReservation)
            FReservation->close();
        // Hands the role of last composer to the newest one neither sending nor closing, or null,
        // so the main window does not keep a pointer to this window.
        FContext.Main->SetLastSendMsgForm(LastUsable(this));
        // Deletion waits for the event loop, because callers such as FormCountOfMS are still using
        // the object when close() returns.
        deleteLater();
    }
    event->accept();
}
