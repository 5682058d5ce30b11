// The desktop window: its controls, the link's events, closing, keys, the wheel, dropped files and
// the half-second check.
#include "remote/Modules/rdDesktopViewer.h"

#include "platform/Shell.h"
#include "remote/Lib/PortalClient.h"
#include "remote/Modules/RmtPFileTransfer.h"
#include "remote/Modules/rmtpDesktopConst.h"
#include "remote/Modules/rmtpDesktopKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

using namespace rmtpDesktop;

namespace {

// Shows a remote host's screen and passes the user's keys, commands and dropped files to that
// host. The link's events in myUI drive the window: opening shows a small waiting window, the
// first complete screen hides the status text and starts DesktopTimer, and a close or an error
// goes back to the small window with a red end text. Keys are sent while the control mode allows
// it, and losing activation, hiding or the timer's check gives control back. Closing goes through
// closeEvent, which can refuse until the link's log-out event closes the window again.
const QString WaitingText = QStringLiteral("초기화면 준비중 ... 잠시만 기다려주십시오 ...");
// The window while it waits for a screen or shows an end.
const QSize WaitingSize(400, 90);
// Windows virtual key codes, compared with the VKey that FromKeyEvent yields. Letters have the
// code of their capital, so W is 87 whether or not Shift is down; KeyProcess is what Windows
// reports for a key taken by an input method.
constexpr std::uint16_t KeyW = 87, KeyS = 83, KeyF4 = 115, KeyProcess = 229;

} // namespace

// Fills each hook with its real desktop action, so the window reaches dialogs, clock and sound
// through replaceable functions. The parent is just captured here and first used when a hook runs,
// which lets the window's constructor pass itself while it is still being built.
TrdDesktopViewerShell TrdDesktopViewerShell::Desktop(QWidget *parent)
{
    TrdDesktopViewerShell shell;
    shell.Now = [] {
        return QDateTime::currentDateTime();
    };
    shell.FormatDateTime = [](const QDateTime &at) {
        // The locale's order of the date's parts, each in digits: a month or day written as a
        // name would leave no digits in the stamp.
        const QLocale locale;
        QString format = locale.dateFormat(QLocale::ShortFormat);
        // A format such as "d-MMM-yy" becomes "d-MM-yy". Runs of three or more d stand for a
        // weekday name and are removed entirely, while "d" and "dd" are day numbers and stay.
        format.replace(QRegularExpression(QStringLiteral("M{3,}")), QStringLiteral("MM"));
        format.remove(QRegularExpression(QStringLiteral("d{3,}")));
        return locale.toString(at.date(), format) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm:ss"));
    };
    shell.PicturesFolder = [] {
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    };
    shell.ChooseFolder = [parent](const QString &start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Screenshot Folder"), start);
    };
    shell.Confirm = [parent](const QString &text) {
        return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    shell.Tell = [parent](const QString &text) {
        auto *box = new QMessageBox(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                                    parent);
        // The box is opened without blocking and deletes itself when closed, so the event that
        // reports something returns at once and nobody has to keep the pointer.
        box->setObjectName(QStringLiteral("TellBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    shell.AskMessage = [parent]() -> std::optional<QString> {
        bool ok = false;
        const QString text =
            QInputDialog::getText(parent, QStringLiteral("메시지 전송"), QStringLiteral("메시지를 입력하십시오."),
                                  QLineEdit::Normal, QString(), &ok);
        // A cancelled dialog gives no value, while OK on an empty field gives an empty string, so
        // the caller can tell the two apart.
        if (!ok)
            return std::nullopt;
        return text;
    };
    shell.OpenFolder = [](const QString &folder) {
        // Only a folder that is there, handed to the file manager as a file URL.
        return QFileInfo(folder).isDir() && platform::showInFileManager(folder);
    };
    shell.Beep = [] {
        QApplication::beep();
    };
    return shell;
}

TrdDesktopViewer::TrdDesktopViewer(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , Shell(TrdDesktopViewerShell::Desktop(this))
{
    setObjectName(QStringLiteral("rdDesktopViewer"));
    // An accepted close deletes the window, so it must be created with new, and a pointer kept
    // elsewhere does not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("굴림"), -1));
    QFont windowFont = font();
    windowFont.setPixelSize(12);
    setFont(windowFont);
    resize(845, 347);
    // The window itself takes the keyboard. The scroll area and the toolbar buttons refuse focus,
    // so a click on them does not draw keys away from keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("Scroll"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setFocusPolicy(Qt::NoFocus);
    Scroll->setStyleSheet(QStringLiteral("QScrollArea { background: black; }"));
    Scroll->viewport()->setStyleSheet(QStringLiteral("background: black;"));
    // Created without a parent because setWidget below makes the scroll area its owner.
    pImage = new TRmtPDesktopViewer;
    pImage->setObjectName(QStringLiteral("pImage"));
    Scroll->setWidget(pImage);
    Scroll->viewport()->installEventFilter(this);
    // Around a picture smaller than the window the pointer moves over the viewport: its moves
    // bring the toolbar in at the top edge as they do over the picture.
    Scroll->viewport()->setMouseTracking(true);
    pImage->installEventFilter(this);

    // A child of the scroll area and not of the picture, so it stays in place when the picture
    // scrolls.
    sStatus = new QLabel(WaitingText, Scroll);
    sStatus->setObjectName(QStringLiteral("sStatus"));
    QFont statusFont(QStringLiteral("Segoe UI"));
    statusFont.setPixelSize(24);
    statusFont.setBold(true);
    sStatus->setFont(statusFont);
    sStatus->move(16, 12);
    // Pointer events pass through the text to the widgets beneath, so the viewport's event filter
    // still sees them.
    sStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
    // It wraps inside the small window, and covers the host's last screen that an end may leave.
    sStatus->setWordWrap(true);
    sStatus->setAutoFillBackground(true);

    BuildSettingsPanel();
    BuildToolbar();
    ShowBars(false);
    SetFill(true);

    // Created but not started: myUIData starts it with the first complete screen, and ShowEnded
    // and closeEvent stop it.
    DesktopTimer = new QTimer(this);
    DesktopTimer->setObjectName(QStringLiteral("DesktopTimer"));
    DesktopTimer->setInterval(500);
    connect(DesktopTimer, &QTimer::timeout, this, [this] { DesktopTimerTimer(); });
    tiOptionsAction = new QTimer(this);
    tiOptionsAction->setObjectName(QStringLiteral("tiOptionsAction"));
    // Runs a slide at up to 50 steps a second and stops itself as soon as SlideStep reports that
    // nothing is left to move.
    tiOptionsAction->setInterval(20);
    connect(tiOptionsAction, &QTimer::timeout, this, [this] {
        if (!SlideStep())
            tiOptionsAction->stop();
    });

    myUI.SetViewer(pImage);
    myUI.MarkRemoteCursor.Style = TRmtRemoteCursorMarkStyle::rcm_None;
    // The pointer follows the host only when asked for.
    myUI.AutoScroll = false;
    // These handlers capture the window, so they must not outlive it; the destructor clears them.
    myUI.OnOpen = [this](TRmtPDesktopControlUI *) {
        myUIOpen();
    };
    myUI.OnClose = [this](TRmtPDesktopControlUI *) {
        myUIClose();
    };
    myUI.OnError = [this](TRmtPDesktopControlUI *) {
        myUIError();
    };
    myUI.OnLogOut = [this](TRmtPDesktopControlUI *) {
        myUILogOut();
    };
    myUI.OnData = [this](TRmtPDesktopControlUI *) {
        myUIData();
    };
}

// The handlers go first, so that detaching the viewer cannot call back into a window that is being
// destroyed. The viewer is detached here because pImage is a child widget, deleted by the QWidget
// destructor only after myUI is gone.
TrdDesktopViewer::~TrdDesktopViewer()
{
    myUI.OnOpen = myUI.OnClose = myUI.OnError = myUI.OnLogOut = myUI.OnData = {};
    myUI.SetViewer(nullptr);
}

// Appends a button to ToolBar1, so the order of calls is the order on screen. Clicks are connected
// rather than toggles: setChecked emits no click, so DesktopTimerTimer can refresh the checks
// without sending commands to the host. When a handler runs, isChecked already gives the new
// state.
QToolButton *TrdDesktopViewer::AddButton(const char *name, const QString &hint, int icon, bool checkable, bool down,
                                         const std::function<void()> &click)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(31, 30);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // Must come before setChecked, which has no effect on a button that is not checkable.
    button->setCheckable(checkable);
    button->setChecked(down);
    connect(button, &QToolButton::clicked, this, [click] { click(); });
    ToolBar1->layout()->addWidget(button);
    return button;
}

// Builds a strip with the command buttons at the left and minimize and close at the right, a
// stretch between them. The handlers read button members such as btnScale at click time, when
// these have long been assigned.
void TrdDesktopViewer::BuildToolbar()
{
    panOptions = new QFrame(this);
    panOptions->setObjectName(QStringLiteral("panOptions"));
    panOptions->setFrameShape(QFrame::Box);
    panOptions->setAutoFillBackground(true);
    panOptions->resize(762, 33);
    auto *row = new QHBoxLayout(panOptions);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    ToolBar1 = new QWidget(panOptions);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The layout has to exist before the first AddButton, which adds to ToolBar1->layout().
    auto *buttons = new QHBoxLayout(ToolBar1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    row->addWidget(ToolBar1);
    row->addStretch();

    using SP = QStyle;
    btnSettings = AddButton("btnSettings", QStringLiteral("화면 설정"), SP::SP_FileDialogDetailedView, false, false,
                            [this] { btnSettingsClick(); });
    btnCycle = AddButton("btnCycle", QStringLiteral("전체 화면 모드로 전환"), SP::SP_TitleBarMaxButton, true, false,
                         [this] { btnCycleClick(); });
    btnAutoScroll = AddButton("btnAutoScroll", QStringLiteral("Autoscroll"), SP::SP_ArrowDown, true, false,
                              [this] { myUI.AutoScroll = btnAutoScroll->isChecked(); });
    // Hidden but kept, since DesktopTimerTimer still sets its check from myUI.AutoScroll.
    btnAutoScroll->hide();
    btnScale = AddButton("btnScale", QStringLiteral("전환 크기 조절 모드"), SP::SP_TitleBarNormalButton, true, true,
                         [this] { btnScaleClick(); });
    btnSmoothScale =
        AddButton("btnSmoothScale", QStringLiteral("화면을 부드럽게 표시"), SP::SP_DesktopIcon, true, true, [this] {
            myUI.SetSmoothScale(btnSmoothScale->isChecked());
            // Redraws at once, so the new smoothing shows even if the host sends no further
            // change.
            pImage->DrawNow(true);
        });
    btnMapKeys = AddButton("btnMapKeys", QStringLiteral("Keyboard 맵핑"), SP::SP_ComputerIcon, true, true,
                           [this] { myUI.MapKeys = btnMapKeys->isChecked(); });
    btnExactCursor =
        AddButton("btnExactCursor", QStringLiteral("마우스 커서 맵핑"), SP::SP_ArrowUp, true, true, [this] {
            myUI.SetExactCursor(btnExactCursor->isChecked());
            pImage->DrawNow(true);
        });
    btnSendMessage = AddButton("btnSendMessage", QStringLiteral("상대방 화면에 메시지 남기기"),
                               SP::SP_MessageBoxInformation, false, false, [this] { btnSendMessageClick(); });
    btnShowFileTransferWin = AddButton("btnShowFileTransferWin", QStringLiteral("파일 전송창 열기"),
                                       SP::SP_DriveNetIcon, false, false, [this] {
                                           // Without a file transfer module the click does
                                           // nothing.
                                           if (FFileTransfer)
                                               FFileTransfer->RequestShowWindow(myUI.UserName(), nullptr);
                                       });
    // The host's chat room, when the program around the window offers chat.
    btnChat = AddButton("btnChat", QStringLiteral("채팅 창 열기"), SP::SP_MessageBoxQuestion, false, false, [this] {
        if (OpenChat)
            OpenChat(myUI.UserName());
    });
    btnGetSelected = AddButton("btnGetSelected", QStringLiteral("선택한 파일 또는 폴더를 다운로드"), SP::SP_ArrowDown,
                               false, false, [this] { myUI.Send_Copy(nullptr); });
    btnInbox = AddButton("btnInbox", QStringLiteral("받은 파일 폴더 열기"), SP::SP_DirOpenIcon, false, false,
                         [this] { btnInboxClick(); });
    btnUserInputs = AddButton("btnUserInputs", QStringLiteral("원격 마우스 & 키보드 잠금"), SP::SP_DialogNoButton, true,
                              false, [this] { myUI.Send_LockInputs(nullptr, btnUserInputs->isChecked()); });
    // A button is needed because Windows keeps this key combination for itself, so it does not
    // arrive as an ordinary key press.
    btnCtrlAltDel = AddButton("btnCtrlAltDel", QStringLiteral("Send <Ctrl+Alt+Del>"), SP::SP_BrowserStop, false, false,
                              [this] { myUI.Send_CtrlAltDel(nullptr); });
    btnAltTAB = AddButton("btnAltTAB", QStringLiteral("Send ALT-TAB"), SP::SP_ArrowRight, false, false,
                          [this] { myUI.Send_AltTab(nullptr); });
    btnWin = AddButton("btnWin", QStringLiteral("Send WIN key"), SP::SP_TitleBarMenuButton, false, false,
                       [this] { myUI.Send_SpecialKey(KeyLeftWin, nullptr); });
    btnToggleAero = AddButton("btnToggleAero", QStringLiteral("Windows Vista 이상버전 에어로 테마 전환"),
                              SP::SP_TitleBarShadeButton, false, false, [this] { myUI.Send_ToggleAero(nullptr); });
    btnWallpaper = AddButton("btnWallpaper", QStringLiteral("Hide Wallpaper"), SP::SP_DesktopIcon, true, false, [this] {
        // Checked means the wallpaper is hidden. The hint names what the next click will do, so it
        // changes together with the check.
        const bool hide = btnWallpaper->isChecked();
        btnWallpaper->setToolTip(hide ? QStringLiteral("Show Wallpaper") : QStringLiteral("Hide Wallpaper"));
        if (hide)
            myUI.Send_HideDesktop(nullptr);
        else
            myUI.Send_ShowDesktop(nullptr);
    });
    btnHideScreen = AddButton("btnHideScreen", QStringLiteral("화면 숨기기"), SP::SP_DialogDiscardButton, true, false,
                              [this] { myUI.Send_BlankScreen(nullptr); });
    btnScreenShot = AddButton("btnScreenShot", QStringLiteral("화면 캡쳐"), SP::SP_DialogSaveButton, false, false,
                              [this] { btnScreenShotClick(); });
    btnRefreshScreen = AddButton("btnRefreshScreen", QStringLiteral("Refresh the screen"), SP::SP_BrowserReload, false,
                                 false, [this] { myUI.Send_RefreshDesktop(nullptr); });
    btnRefreshScreen->hide();

    paClose = new QWidget(panOptions);
    paClose->setObjectName(QStringLiteral("paClose"));
    auto *closeRow = new QHBoxLayout(paClose);
    closeRow->setContentsMargins(0, 0, 0, 0);
    closeRow->setSpacing(0);
    // A separate helper from AddButton, because these buttons belong in closeRow at the right end
    // and have neither a check nor a fixed handler.
    const auto speedButton = [this, closeRow](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        auto *button = new QToolButton(paClose);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setIcon(style()->standardIcon(icon));
        button->setFixedSize(25, 25);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        closeRow->addWidget(button);
        return button;
    };
    btnMinimize = speedButton("btnMinimize", QStringLiteral("Minimize"), QStyle::SP_TitleBarMinButton);
    btnClose = speedButton("btnClose", QStringLiteral("Close desktop"), QStyle::SP_TitleBarCloseButton);
    connect(btnMinimize, &QToolButton::clicked, this, [this] { showMinimized(); });
    // Queued, so that closing starts after the button has finished handling its click.
    connect(btnClose, &QToolButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
    row->addWidget(paClose);
    paClose->raise();
    // Parks the strip just above the window's top edge: with a height of 33 it starts at y = -33,
    // out of sight until it slides in.
    panOptions->move(0, -panOptions->height());
    CentreOptions();
}

// --- the link's events ---

QString TrdDesktopViewer::Caption() const
{
    // Both values go in with one arg call, so a percent sign followed by a digit in the user name
    // is not taken for a placeholder.
    return QStringLiteral("Desktop %1 - %2").arg(QStringLiteral("Control"), myUI.UserName());
}

// Used both for waiting and for an end, which differ in text and colour. The text is wrapped to
// 400 - 2 * 16 = 368 pixels and its height follows from that width. The border and the normal
// window state come back before the resize, because a full-screen or maximized window would not
// take the small size.
void TrdDesktopViewer::ShowWaiting(const QString &status, const QColor &colour)
{
    QPalette palette = sStatus->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Window, Qt::black);
    sStatus->setPalette(palette);
    sStatus->setText(status);
    const int width = WaitingSize.width() - 2 * sStatus->x();
    sStatus->resize(width, sStatus->heightForWidth(width));
    sStatus->show();
    sStatus->raise();
    SetBorderless(false);
    setWindowState(Qt::WindowNoState);
    resize(WaitingSize);
}

// Also puts right what an earlier ShowEnded changed: it turns filling back on, replaces the end
// title and text, and accepts drops again if there is a module for them.
void TrdDesktopViewer::myUIOpen()
{
    SetFill(true);
    setWindowTitle(Caption());
    ShowWaiting(WaitingText, Qt::white);
    show();
    ScrollToOrigin();
    RequestHostParams();
    raise();
    activateWindow();
    AcceptDrops();
}

void TrdDesktopViewer::myUIData()
{
    // The visible status text doubles as the mark that the window is still waiting, so the steps
    // below run once and later data returns here. It counts as visible only while the window
    // itself is shown, which myUIOpen sees to.
    if (!sStatus->isVisible() || !myUI.ScreenReady())
        return;
    setWindowTitle(Caption());
    sStatus->hide();
    ResizeToScreen(MainWindow ? MainWindow.data() : this);
    AcceptDrops();
    DesktopTimer->start();
}

// Common end for a close by the host and an error. The timer stops first, so no check runs on the
// ended session, and the title is built anew from Caption, for example "Desktop Control - name -
// Closed by Host".
void TrdDesktopViewer::ShowEnded(const QString &captionSuffix, const QString &status, bool resizePicture)
{
    DesktopTimer->stop();
    SetFill(false);
    StartSlide(2);
    panSettings->hide(); // nothing left to set
    // A second end (an error after the host closed) names the last one only.
    setWindowTitle(QStringLiteral("%1 - %2").arg(Caption(), captionSuffix));
    ShowWaiting(status, QColor(255, 0, 0));
    // Done for a close by the host; after an error the picture keeps its size.
    if (resizePicture)
        pImage->resize(Scroll->size());
    ScrollToOrigin();
    if (Shell.Beep)
        Shell.Beep();
    // Nobody is left to receive files; a later myUIOpen turns drops on again through AcceptDrops.
    setAcceptDrops(false);
}

void TrdDesktopViewer::myUIClose()
{
    ShowEnded(QStringLiteral("Closed by Host"), QStringLiteral("Host PC 데스크탑 세션이 종료되었습니다."), true);
}

void TrdDesktopViewer::myUIError()
{
    ShowEnded(QStringLiteral("Disconnected"), QStringLiteral("데스크탑 세션이 종료되었습니다."), false);
}

// Completes a close that closeEvent refused earlier: close leads there again, and the unlinking is
// tried once more.
void TrdDesktopViewer::myUILogOut()
{
    close();
}

void TrdDesktopViewer::closeEvent(QCloseEvent *event)
{
    // Stops even if the close is then put off, so a window waiting for the log-out runs no more
    // half-second checks.
    DesktopTimer->stop();
    // While the module still uses the link, its later log-out notice closes the window.
    if (!myUI.UnlinkAndClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TrdDesktopViewer::RequestHostParams()
{
    // Without a module, a connected client object or a user name there is nobody to ask, and the
    // request is silently dropped.
    TRmtPDesktopControl *module = myUI.Module();
    if (module && module->Client() && !myUI.UserName().isEmpty())
        module->Client()->SendToUser(nullptr, myUI.UserName(), std::make_unique<TRmtFunctionInfo>(MsgGetHostParams));
}

// --- keys ---

bool TrdDesktopViewer::WindowsKeyCommand(std::uint16_t key)
{
    // Win+W turns filling off and switches between borderless and windowed. A true result tells
    // keyPressEvent that the key was used here and must not go to the host.
    if (key == KeyW) {
        SetFill(false);
        if (Borderless())
            SetWindowed();
        else
            SetFullScreen();
        ApplyScaleMode();
        ApplyScaleMode();
        return true;
    }
    if (key == KeyS) {
        SetFill(true);
        const QScreen *screen = this->screen();
        // Win+S on a 2560x1440 monitor leaves a 1920x1080 host in a window, while a 3840x2160 host
        // goes full screen. A borderless window goes back to windowed in either case, and an
        // unknown monitor counts as too small.
        const bool fits = screen && myUI.ScreenWidth() <= screen->geometry().width() &&
                          myUI.ScreenHeight() <= screen->geometry().height();
        if (fits || Borderless())
            SetWindowed();
        else
            SetFullScreen();
        return true;
    }
    return false;
}

void TrdDesktopViewer::keyPressEvent(QKeyEvent *event)
{
    const rmtpDesktopKeys::TDesktopKey key = rmtpDesktopKeys::FromKeyEvent(*event);
    FKeyData = key.KeyData;
    // The flags stay set through repeated key presses until the Windows key is released or
    // FormDeactivate clears them. They are updated before the command test below, which depends on
    // them.
    FLeftWinHeld |= key.VKey == VK::LeftWin;
    FRightWinHeld |= key.VKey == VK::RightWin;
    if ((FLeftWinHeld || FRightWinHeld) && WindowsKeyCommand(key.VKey))
        return;
    if (key.VKey == VK::Hangul || key.VKey == KeyProcess)
        myUI.Send_ChangeHangul(nullptr);
    if (myUI.ControlMode() != TRmtPDesktopControlMode::rmtpNoControl)
        myUI.Send_KeyDown(key.VKey, key.Shift, FKeyData, nullptr, key.Text);
    // While the session is active Alt+F4 belongs to the host and has been sent above. Once it is
    // not, the same keys close this window, queued so that the key event ends first.
    if (myUI.Active())
        return;
    if (key.VKey == KeyF4 && key.Shift.testFlag(Qt::AltModifier))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TrdDesktopViewer::keyReleaseEvent(QKeyEvent *event)
{
    const rmtpDesktopKeys::TDesktopKey key = rmtpDesktopKeys::FromKeyEvent(*event);
    FKeyData = key.KeyData;
    // Matches the press that WindowsKeyCommand kept back: with a Windows key held, the release of
    // W or S is not sent, since the host was not told of the press.
    if ((FLeftWinHeld || FRightWinHeld) && (key.VKey == KeyW || key.VKey == KeyS))
        return;
    FLeftWinHeld &= key.VKey != VK::LeftWin;
    FRightWinHeld &= key.VKey != VK::RightWin;
    if (myUI.ControlMode() != TRmtPDesktopControlMode::rmtpNoControl)
        myUI.Send_KeyUp(key.VKey, key.Shift, FKeyData, nullptr, key.Text);
}

// --- deactivation and the half-second check ---

void TrdDesktopViewer::FormDeactivate()
{
    // Once the window is inactive, key and button releases go to another window. Control is
    // therefore given back and the held flags are cleared here; a Windows key left marked as held
    // would turn the next plain W into a window command.
    myUI.ReleaseControl(nullptr);
    FLeftWinHeld = FRightWinHeld = false;
    FLeftButtonHeld = FRightButtonHeld = false;
    SetDesktopCursor(pImage, PointCursorNumber);
}

void TrdDesktopViewer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // While FSwitching is set, a lost activation does not release control; hideEvent keeps to the
    // same rule.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !FSwitching)
        FormDeactivate();
}

void TrdDesktopViewer::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!FSwitching)
        FormDeactivate();
}

// Brings the button checks in line with the real state, which keys such as Win+W can change
// without a click. It then gives control back if the window is no longer in front, as a second
// check beside changeEvent.
void TrdDesktopViewer::DesktopTimerTimer()
{
    FGuard = true;
    btnScale->setChecked(FFill);
    btnCycle->setChecked(Borderless());
    btnAutoScroll->setChecked(myUI.AutoScroll);
    const int major = myUI.HostParams().Win32MajorVersion;
    // Version 6 is Windows Vista. A host with major version 5 gets the button disabled, 6 and up
    // enabled, and 0 leaves it enabled because no version is known.
    btnToggleAero->setEnabled(major == 0 || major >= 6);
    FGuard = false;
    const bool foreground = myUI.Pointer.IsForeground ? myUI.Pointer.IsForeground(this) : isActiveWindow();
    if (myUI.InControl() && !foreground)
        FormDeactivate();
}

// --- dropped files ---

void TrdDesktopViewer::SetFileTransfer(TRmtPFileTransfer *module)
{
    // The module may be null, and drops are then refused; AcceptDrops has to follow each change to
    // keep the window's drop state in step.
    FFileTransfer = module;
    AcceptDrops();
}

void TrdDesktopViewer::AcceptDrops()
{
    setAcceptDrops(FFileTransfer != nullptr);
}

// Any list of URLs is let in here; dropEvent picks out the local files.
void TrdDesktopViewer::dragEnterEvent(QDragEnterEvent *event)
{
    if (FFileTransfer && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TrdDesktopViewer::dropEvent(QDropEvent *event)
{
    if (!FFileTransfer)
        return;
    // Each file goes to the host's inbox.
    for (const QUrl &url : event->mimeData()->urls()) {
        // Web links and other URLs that are not local are passed over. The path is given the
        // platform's own separators before it is sent, and each file is a transfer of its own.
        if (url.isLocalFile())
            FFileTransfer->Send(myUI.UserName(), QDir::toNativeSeparators(url.toLocalFile()), QString(), nullptr);
    }
    event->acceptProposedAction();
}
