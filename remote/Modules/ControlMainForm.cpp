/*
 * Builds the viewer's window from two tab pages and a status line, passes the login name and
 * passwords typed there to the portal client, and ends the login when the window goes. The
 * constructor makes the widgets first, then sets up the timers and the program window, binds the
 * client, and calls FormCreate last, because that fills the fields and may already start a login.
 * FStarting is shared with the start code and decides whether a request to log out ends the start
 * or just logs out. Closing logs out, saves and then emits closed; the destructor ends the login
 * too, for a form deleted without being closed.
 */
#include "remote/Modules/ControlMainForm.h"
#include "remote/Modules/ControlDesktopWindows.h"

#include "platform/Messages.h"
#include "platform/Programs.h"
#include "platform/Shell.h"
#include "remote/Modules/StatusLamp.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <sys/resource.h>

namespace {

// Hands back the pointer with its own type, so a control can be made, named and stored in one
// expression. The name must be Latin-1, since QLatin1String takes it byte by byte.
template<class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The parent owns the button, and where counts from the parent's top left corner: y 28 inside
// infoGroup, itself at y 62, is 90 pixels down the page.
QPushButton *Button(QWidget *parent, const char *name, const QString &text, const QRect &where)
{
    auto *button = Named(new QPushButton(text, parent), name);
    button->setGeometry(where);
    return button;
}

// The handlers of these boxes listen to clicked, which setChecked does not raise. A state set from
// code, here or later, therefore changes the box without saving the settings.
QCheckBox *Check(QWidget *parent, const char *name, const QString &text, const QRect &where, bool checked = false)
{
    auto *box = Named(new QCheckBox(text, parent), name);
    box->setGeometry(where);
    box->setChecked(checked);
    return box;
}

// masked changes only what is drawn; text() and textChanged still deliver the characters as typed.
QLineEdit *Edit(QWidget *parent, const char *name, const QRect &where, bool masked = false)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setGeometry(where);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel *Label(QWidget *parent, const QString &text, const QRect &where)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(where);
    return label;
}

// Makes a flat list in which one whole row can be selected; a caller that shows groups has to turn
// the root decoration on again.
QTreeWidget *ReportView(QWidget *parent, const char *name, const QStringList &columns, const QRect &where)
{
    auto *view = Named(new QTreeWidget(parent), name);
    view->setGeometry(where);
    view->setHeaderLabels(columns);
    view->setRootIsDecorated(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row and reuse the height, which holds only while all rows are
    // equally tall.
    view->setUniformRowHeights(true);
    // A header is not clickable by default, and without this sectionClicked would not come, so a
    // click on a column title could not sort.
    view->header()->setSectionsClickable(true);
    view->header()->setDefaultSectionSize(92);
    return view;
}

} // namespace

TControlMainForm::TControlMainForm(TControlMainFormEnvironment environment, QWidget *parent)
    : QWidget(parent)
    , FEnvironment(std::move(environment))
    , FClient(std::make_unique<TRmtHttpPortalClient>())
{
    setObjectName(QStringLiteral("ControlMainForm"));
    setWindowTitle(QStringLiteral("Orlin Remote Viewer"));
    setFixedSize(690, 260);
    // The size is given in pixels, not points, because the controls sit in fixed pixel rectangles
    // that do not grow with the text. Child widgets inherit the font.
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(12);
    setFont(font);

    Pages = Named(new QTabWidget(this), "Pages");
    // The pages take 234 pixels and the status line below them 26, which together fill the fixed
    // height of 260. A change to one needs the others changed with it.
    Pages->setGeometry(0, 0, 690, 234);
    // The two pages are made without a parent; addTab hands them to the tab widget, which then
    // owns them.
    Page_Setup = Named(new QWidget, "Page_Setup");
    Page_Control = Named(new QWidget, "Page_Control");
    Pages->addTab(Page_Setup, QStringLiteral("설정"));
    Pages->addTab(Page_Control, QStringLiteral("제어"));
    BuildSetupPage();
    BuildControlPage();

    auto *statusPanel = new QWidget(this);
    statusPanel->setGeometry(0, 234, 690, 26);
    statusPanel->setAutoFillBackground(true);
    QPalette grey = statusPanel->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    statusPanel->setPalette(grey);
    lblStatus = Named(new QLabel(statusPanel), "lblStatus");
    lblStatus->setGeometry(8, 0, 674, 26);
    SetStatus(QStringLiteral("\"LOG IN\" 을 클릭하면 게이트웨이 서버에 접속합니다."));

    // Zero or less leaves the client's own time-out in force.
    if (FEnvironment.ReplyTimeoutMs > 0)
        FClient->SetReplyTimeoutMs(FEnvironment.ReplyTimeoutMs);
    // Only the intervals are set here. The timers stay idle until other code starts them.
    Timer_RTStart.setInterval(500);
    Tm_Check_Viewer.setInterval(1000);
    connect(&Timer_RTStart, &QTimer::timeout, this, &TControlMainForm::Timer_RTStartTimer);
    connect(&Tm_Check_Viewer, &QTimer::timeout, this, &TControlMainForm::Tm_Check_ViewerTimer);
    // A coarse timer of 30 s may fire half a second late.
    Tm_StartWatch.setSingleShot(true);
    Tm_StartWatch.setTimerType(Qt::PreciseTimer);
    connect(&Tm_StartWatch, &QTimer::timeout, this, &TControlMainForm::StartTimedOut);
    // Single shot, since running out ends a wait once; a repeating timer would report the same
    // wait again.
    Tm_HostWait.setSingleShot(true);
    connect(&Tm_HostWait, &QTimer::timeout, this, &TControlMainForm::HostWaitTimedOut);

    // Other programs find the viewer by this class and may ask it to log out.
    FProgramWindow = new platform::ProgramWindow(QStringLiteral("TControlMainForm"), windowTitle(), this, this);
    FProgramWindow->acceptPostedMessage(WM_REMOTE_LOGOUT);

    // The controls, timers and program window have to exist by now: from here on client events and
    // FormCreate may touch them.
    BindClient();
    FormCreate();
}

TControlMainForm::~TControlMainForm()
{
    // FormDestroy: the login ends before the windows and the module go.
    FClient->LogoutWaitLimitMs = EndLogoutWaitMs;
    // The shortened wait has to be in place before the login is ended, or a gateway that hangs
    // could hold up the program's end for longer.
    FClient->SetActive(false);
    FClient->Disconnect();
    // Members are destroyed in reverse order of declaration, so the desktop control module goes
    // before the client. It is detached while both are still whole.
    FDesktopControl.SetClient(nullptr);
    // FPortalLog is declared after FClient and is therefore destroyed first; with the pointer
    // cleared, the client cannot reach a log that is already gone.
    FClient->PortalLog = nullptr;
    // The desktop windows reach into the form's members as they go: they go now, while the form
    // is whole, rather than among the children QWidget deletes after the members are gone.
    const QObjectList children = this->children();
    // Deleting a child takes it out of the form's live child list, so the loop walks a copy.
    // dynamic_cast is used because TControlDesktopWindows has no Q_OBJECT, which qobject_cast
    // would need.
    for (QObject *child : children)
        if (auto *windows = dynamic_cast<TControlDesktopWindows *>(child))
            delete windows;
}

// Fills the setup page. The controls placed from y 320 down cannot be seen in the 234 pixel high
// tab area, yet they still hold values that the login and the settings work with, so they cannot
// be dropped as unused.
void TControlMainForm::BuildSetupPage()
{
    RmtCopyright = Named(new QLabel(QStringLiteral("Orlin Remote Control - Client"), Page_Setup), "RmtCopyright");
    RmtCopyright->setGeometry(8, 8, 666, 46);
    RmtCopyright->setAlignment(Qt::AlignCenter);
    RmtCopyright->setCursor(Qt::PointingHandCursor);
    RmtCopyright->setStyleSheet(QStringLiteral(
        "background-color: #1F3F78; color: white; font-size: 18px; font-weight: bold; border-radius: 3px;"));
    // A QLabel has no clicked signal; the click is picked out of its mouse events in eventFilter.
    RmtCopyright->installEventFilter(this);

    infoGroup = Named(new QGroupBox(QStringLiteral(" 정보입력"), Page_Setup), "infoGroup");
    infoGroup->setGeometry(8, 62, 666, 110);
    Label(infoGroup, QStringLiteral("User Name"), {16, 30, 80, 22});
    eUserName = Edit(infoGroup, "eUserName", {100, 30, 200, 24});
    Label(infoGroup, QStringLiteral("Password"), {320, 30, 70, 22});
    edt_Password = Edit(infoGroup, "edt_Password", {392, 30, 140, 24}, true);
    btnLogin = Button(infoGroup, "btnLogin", QStringLiteral("Log In"), {548, 28, 104, 28});
    btnLogin->setDefault(true);
    xBeepOnErrors = Check(infoGroup, "xBeepOnErrors", QStringLiteral("오류 알림음 사용"), {100, 70, 240, 22}, true);

    // Kept below the page's visible area, as the form always had them.
    btnGateway = Button(Page_Setup, "btnGateway", QStringLiteral("< Click to set up connection >"), {8, 320, 300, 26});
    ePassword = Edit(Page_Setup, "ePassword", {8, 352, 160, 24}, true);
    edOrganization = Edit(Page_Setup, "edOrganization", {176, 352, 160, 24});
    edOrganization->setText(QStringLiteral("Kesto Corp"));
    edRealName = Edit(Page_Setup, "edRealName", {344, 352, 160, 24});
    edRealName->setText(QStringLiteral("02-555-0100"));
    xSavePassword = Check(Page_Setup, "xSavePassword", QStringLiteral("Save Password"), {8, 384, 160, 22});
    xAutoConnect = Check(Page_Setup, "xAutoConnect", QStringLiteral("Auto Re-Login"), {176, 384, 160, 22});
    cxAutoLogin = Check(Page_Setup, "cxAutoLogin", QStringLiteral("Automatically login on start"), {344, 384, 220, 22});
    configGroup = Named(new QGroupBox(QStringLiteral("Configurations"), Page_Setup), "configGroup");
    configGroup->setGeometry(8, 416, 400, 60);
    configGroup->setVisible(false);
    ComboBox1 = Named(new QComboBox(configGroup), "ComboBox1");
    ComboBox1->setGeometry(10, 24, 200, 24);
    // These two entries remain only when ReadConfigurationList returns nothing; otherwise
    // FormCreate replaces them.
    ComboBox1->addItems({QStringLiteral("Default"), QStringLiteral("Test1")});
    Button2 = Button(configGroup, "Button2", QStringLiteral("Delete"), {220, 22, 80, 26});
    Button3 = Button(configGroup, "Button3", QStringLiteral("Add"), {308, 22, 80, 26});

    connect(btnLogin, &QPushButton::clicked, this, &TControlMainForm::btnLoginClick);
    connect(btnGateway, &QPushButton::clicked, this, &TControlMainForm::btnGatewayClick);
    connect(xBeepOnErrors, &QCheckBox::clicked, this, &TControlMainForm::SaveCurrent);
    // textChanged also comes when code sets the text, so the name FormCreate puts in takes this
    // path as well. The client gets it trimmed, " anna " as "anna", while the field keeps the
    // spaces.
    connect(eUserName, &QLineEdit::textChanged, this, [this](const QString &text) {
        FClient->SetLoginUserName(text.trimmed());
        NoteLoginData();
    });
    // Two fields with similar names do different work: ePassword, out of view, is the login
    // password, while edt_Password, the one people see, is the data key set just below. Swapping
    // them would send each secret to the wrong place.
    connect(ePassword, &QLineEdit::textChanged, this,
            [this](const QString &text) { FClient->SetLoginPassword(text.trimmed()); });
    connect(edt_Password, &QLineEdit::textChanged, this,
            [this](const QString &text) { FClient->SetDataSecureKey(text.trimmed()); });
    // The login data is filled in by a worker thread, which must not read widgets. Each edit
    // therefore refreshes the copies that the worker uses instead.
    connect(edRealName, &QLineEdit::textChanged, this, &TControlMainForm::NoteLoginData);
    connect(edOrganization, &QLineEdit::textChanged, this, &TControlMainForm::NoteLoginData);
    for (QCheckBox *box : {xSavePassword, xAutoConnect, cxAutoLogin})
        connect(box, &QCheckBox::clicked, this, &TControlMainForm::SaveCurrent);
    // activated comes only from a person's choice, so the setCurrentIndex in FormCreate does not
    // switch the configuration.
    connect(ComboBox1, &QComboBox::activated, this, &TControlMainForm::ComboBox1Change);
    connect(Button2, &QPushButton::clicked, this, &TControlMainForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TControlMainForm::Button3Click);
}

// Fills the control page. Controls that are hidden at the end are still live: ApplyPriority reads
// cPriority, and seSendPing carries the ping interval to the client.
void TControlMainForm::BuildControlPage()
{
    btnLogout = Button(Page_Control, "btnLogout", QStringLiteral("Log out"), {8, 6, 96, 28});
    Label(Page_Control, QStringLiteral("사용 가능한 호스트 :"), {116, 10, 200, 22});
    sStatus1 = Named(new TStatusLamp(Page_Control), "sStatus1");
    sStatus1->setGeometry(528, 10, 20, 20);
    sStatus1->setToolTip(QStringLiteral("Put"));
    sStatus2 = Named(new TStatusLamp(Page_Control), "sStatus2");
    sStatus2->setGeometry(552, 10, 20, 20);
    sStatus2->setToolTip(QStringLiteral("Get"));
    btnHelp = Button(Page_Control, "btnHelp", QStringLiteral("도움말"), {582, 6, 92, 28});
    eUsers = ReportView(Page_Control, "eUsers",
                        {QStringLiteral("Client Name"), QStringLiteral("Real Name"), QStringLiteral("IP"),
                         QStringLiteral("User Name"), QStringLiteral("Machine Name"), QStringLiteral("Version"),
                         QStringLiteral("Login Time")},
                        {8, 40, 666, 160});
    // Hosts are listed as children of their organisation's row, so this list needs the expand
    // marks that ReportView turns off.
    eUsers->setRootIsDecorated(true);
    eUsers->setIndentation(14);
    // In the order of the Column enum and of the titles above. The widths add up to 660 of the
    // view's 666 pixels. A new column needs an entry in all three places; with the width left out
    // it would be 0 and the column would not show.
    const int widths[ColumnCount] = {112, 104, 96, 72, 96, 52, 128};
    for (int column = 0; column < ColumnCount; ++column)
        eUsers->setColumnWidth(column, widths[column]);
    // One entry for each column, so a column number can be used directly as the index.
    FColumnMarkers = QList<int>(ColumnCount, 0);

    btnChat = Button(Page_Control, "btnChat", QStringLiteral("Chat"), {8, 220, 100, 26});
    btnFileTransfer = Button(Page_Control, "btnFileTransfer", QStringLiteral("File Transfer"), {112, 220, 100, 26});
    btnViewDesktop = Button(Page_Control, "btnViewDesktop", QStringLiteral("View Desktop"), {216, 220, 100, 26});
    btnShowMyDesktop =
        Button(Page_Control, "btnShowMyDesktop", QStringLiteral("Show My Desktop to Host"), {320, 220, 160, 26});
    btnWhiteboard = Button(Page_Control, "btnWhiteboard", QStringLiteral("Whiteboard"), {484, 220, 100, 26});
    xWithExplorer = Check(Page_Control, "xWithExplorer", QString(), {588, 222, 20, 22});
    xWithExplorer->setToolTip(QStringLiteral("with Remote File Explorer"));
    cPriority = Named(new QComboBox(Page_Control), "cPriority");
    cPriority->setGeometry(8, 252, 140, 24);
    cPriority->addItems({QStringLiteral("High Priority"), QStringLiteral("Normal Priority"), QStringLiteral("Low Priority")});
    // Index 1 is the normal priority. The order of the items is fixed by the niceness table in
    // ApplyPriority, which is read by this index.
    cPriority->setCurrentIndex(1);

    optionsPanel = Named(new QWidget(Page_Control), "optionsPanel");
    optionsPanel->setGeometry(8, 280, 666, 60);
    xHideWallpaper = Check(optionsPanel, "xHideWallpaper", QStringLiteral("Hide Wallpaper"), {0, 0, 130, 22});
    xReduceColors = Check(optionsPanel, "xReduceColors", QStringLiteral("Use 256 colors"), {134, 0, 130, 22});
    cbControlMode = Named(new QComboBox(optionsPanel), "cbControlMode");
    cbControlMode->setGeometry(268, 0, 150, 24);
    cbControlMode->addItems({QStringLiteral("View mode"), QStringLiteral("Support mode"), QStringLiteral("Teach mode"),
                             QStringLiteral("Admin mode"), QStringLiteral("Total control mode")});
    // Index 3 is "Admin mode". TControlDesktopWindows derives modes and commands from a combo
    // index, so inserting or moving an item changes what the later ones mean.
    cbControlMode->setCurrentIndex(3);
    xKeyMapping = Check(optionsPanel, "xKeyMapping", QStringLiteral("Map Keys"), {0, 30, 110, 22}, true);
    xForceCursor = Check(optionsPanel, "xForceCursor", QStringLiteral("Exact Cursor"), {114, 30, 110, 22}, true);
    xSmoothView = Check(optionsPanel, "xSmoothView", QStringLiteral("Smooth View"), {228, 30, 110, 22}, true);
    xFullScreen = Check(optionsPanel, "xFullScreen", QStringLiteral("Full Screen"), {342, 30, 110, 22});

    auto *bottomBar = Named(new QWidget(Page_Control), "bottomBar");
    bottomBar->setGeometry(8, 344, 666, 30);
    Button1 = Button(bottomBar, "Button1", QStringLiteral("Change Password"), {0, 2, 130, 26});
    Label(bottomBar, QStringLiteral("Send Ping to Gateway every "), {300, 4, 190, 22});
    seSendPing = Named(new QSpinBox(bottomBar), "seSendPing");
    seSendPing->setGeometry(492, 2, 70, 26);
    // The range also limits values set from code: an interval of 2000 becomes 1440.
    seSendPing->setRange(0, 1440);
    seSendPing->setSingleStep(5);
    Label(bottomBar, QStringLiteral("seconds"), {566, 4, 80, 22});

    myDesktopPanel = Named(new QWidget(Page_Control), "myDesktopPanel");
    myDesktopPanel->setGeometry(8, 380, 666, 140);
    eConnected = ReportView(myDesktopPanel, "eConnected",
                            {QStringLiteral("Client Name"), QStringLiteral("Phone Number"), QStringLiteral("IP"),
                             QStringLiteral("User Name"), QStringLiteral("Machine Name"), QStringLiteral("Login Time")},
                            {0, 0, 666, 100});
    btnCloseMyDesktopUser = Button(myDesktopPanel, "btnCloseMyDesktopUser",
                                   QStringLiteral("Stop showing My Desktop to User"), {0, 106, 240, 26});
    btnCloseMyDesktop = Button(myDesktopPanel, "btnCloseMyDesktop",
                               QStringLiteral("Close My Desktop for All Viewers"), {246, 106, 240, 26});

    // Hidden on this page: the function buttons and the options wait for their windows.
    for (QWidget *hidden : std::initializer_list<QWidget *>{btnChat, btnFileTransfer, btnViewDesktop, btnShowMyDesktop,
                                                            btnWhiteboard, xWithExplorer, cPriority, optionsPanel,
                                                            bottomBar, myDesktopPanel})
        hidden->setVisible(false);

    connect(btnLogout, &QPushButton::clicked, this, &TControlMainForm::btnLogoutClick);
    connect(btnHelp, &QPushButton::clicked, this, &TControlMainForm::btnHelpClick);
    connect(btnViewDesktop, &QPushButton::clicked, this, &TControlMainForm::btnViewDesktopClick);
    connect(Button1, &QPushButton::clicked, this, &TControlMainForm::Button1Click);
    connect(eUsers, &QTreeWidget::itemSelectionChanged, this, &TControlMainForm::eUsersSelectItem);
    // Organisation rows have no parent item and host rows do, so a double click on a group only
    // folds or unfolds it and asks for no desktop.
    connect(eUsers, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent())
            btnViewDesktopClick();
    });
    connect(eUsers->header(), &QHeaderView::sectionClicked, this, &TControlMainForm::eUsersColumnClick);
    connect(cPriority, &QComboBox::activated, this, &TControlMainForm::cPriorityChange);
    // Its arrows, leaving the field and the Enter key all come as a value change.
    connect(seSendPing, &QSpinBox::valueChanged, this, &TControlMainForm::seSendPingChange);
    for (QCheckBox *box : {xHideWallpaper, xReduceColors, xWithExplorer, xKeyMapping, xForceCursor, xSmoothView,
                           xFullScreen})
        connect(box, &QCheckBox::clicked, this, &TControlMainForm::SaveCurrent);
    connect(cbControlMode, &QComboBox::activated, this, &TControlMainForm::SaveCurrent);
}

// Puts the window into its first state. The fields are filled from the client after the address
// and port are set, and the automatic login comes last, once the form is ready for it.
void TControlMainForm::FormCreate()
{
    FSortColumn = 0;
    FSortAscending = true;
    // The two empty sound entries Windows kept for this program have nothing to clean up here.
    ShowSetupPage();
    const QStringList configurations = ReadConfigurationList();
    // An empty result means the list file is missing or names nothing; the built-in entries then
    // stay, so the box always has an item to select.
    if (!configurations.isEmpty()) {
        ComboBox1->clear();
        ComboBox1->addItems(configurations);
    }
    ComboBox1->setCurrentIndex(0);
    FConfigName = QStringLiteral("-");
    FGetBlink = FPutBlink = 0;
    // "Orlin Remote Viewer" becomes "Orlin Remote Control". The program window was made with the
    // earlier title, so it has to be given the new one.
    setWindowTitle(windowTitle().replace(QStringLiteral("Viewer"), QStringLiteral("Control")));
    FProgramWindow->setCaption(windowTitle());
    // Centres the form in the area left free by panels. With 1920 by 1080 at the origin the centre
    // is (959, 539), the form's own is (344, 129), and the form moves to (615, 410). Without a
    // screen it is not moved.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FClient->SetGateAddr(FStartAddr);
    FClient->SetGatePort(FStartPort);
    ApplyPriority();
    eUserName->setText(FClient->GetLoginUserName());
    ePassword->setText(FClient->GetLoginPassword());
    // When this changes the box, seSendPingChange writes the value back to the client. An interval
    // beyond the range thus reaches the client in its limited form.
    seSendPing->setValue(FClient->GetPingGatewayIntervalInSec());
    if (cxAutoLogin->isChecked())
        btnLoginClick();
}

void TControlMainForm::SetStatus(const QString &text)
{
    lblStatus->setText(text);
}

// Waits for an answer. The built-in box runs an event loop of its own, so timers and queued events
// go on arriving while it is open, and the form's state may have changed by the time this returns.
QMessageBox::StandardButton TControlMainForm::Ask(const QString &text, QMessageBox::Icon icon,
                                                  QMessageBox::StandardButtons buttons)
{
    // The replacement gets the text as it is, so keeping it free of markup is then its own task.
    if (FEnvironment.MessageBox)
        return FEnvironment.MessageBox(this, text, icon, buttons);
    QMessageBox box(icon, windowTitle(), text, buttons, this);
    // What the boxes say holds names from other programs (the host's real name): never markup.
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

// Returns true only for an accepted dialog; the dialog is not deleted here and stays with the
// caller.
bool TControlMainForm::RunDialog(QDialog *dialog)
{
    if (FEnvironment.RunDialog)
        return FEnvironment.RunDialog(dialog);
    return dialog->exec() == QDialog::Accepted;
}

// Does not look at xBeepOnErrors: a caller that should respect the setting has to test it first.
void TControlMainForm::Beep()
{
    QApplication::beep();
}

// Key names such as <Win> would look like tags in rich text; they show as written because Ask sets
// the plain text format.
QString TControlMainForm::HelpText()
{
    return QStringList{QStringLiteral("원격제어 단축키 ..."),
                       QStringLiteral("전체화면 보기 (Scaled) On/Off = [Win+S]"),
                       QStringLiteral("전체화면 보기 (100%) On/Off = [Win+W]"),
                       QStringLiteral("배경화면 숨김 = [Ctrl+Win]"),
                       QStringLiteral("배경화면 표시 = [Shift+Ctrl+Win]"),
                       QStringLiteral("<Ctrl+Alt+Del> 키 전송 = [Ctrl+Alt+Ins]"),
                       QStringLiteral("<Win> 키 전송 = [Shift+Win]"),
                       QStringLiteral("Send <Alt+TAB> = [Alt+Win]"),
                       QStringLiteral("<Shift+Alt+TAB> 키 전송 = [Shift+Alt+Win]"),
                       QString(),
                       QStringLiteral("* 도구 모음은 윈도우의 상단 중앙에 마우스를 이동하면 나타납니다.")}
        .join(QStringLiteral("\r\n"));
}

void TControlMainForm::btnHelpClick()
{
    Ask(HelpText(), QMessageBox::Information);
}

void TControlMainForm::RmtCopyrightClick()
{
    // Only a web address opens from the site's setting; any other home page is kept there and
    // the click opens nothing, as the messenger's "홈으로 가기" does.
    const QUrl url(FEnvironment.HomePage);
    // QUrl lower-cases the scheme, so "HTTP" passes as well. An address written without a scheme
    // has an empty one and opens nothing.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        platform::openUrl(url);
}

void TControlMainForm::ApplyPriority()
{
    // High asks for more than a user may usually take; the request is left to the system.
    static const int niceness[] = {-5, 0, 19};
    // With nothing selected the index is -1, which the clamp turns into 0, keeping the read inside
    // the table. The result of setpriority is not examined: when the system refuses, the process
    // keeps the priority it had.
    const int index = std::clamp(cPriority->currentIndex(), 0, 2);
    ::setpriority(PRIO_PROCESS, 0, niceness[index]);
}

// Runs for a person's choice only. Code that sets the box itself has to call ApplyPriority for it
// to take effect.
void TControlMainForm::cPriorityChange()
{
    ApplyPriority();
    SaveCurrent();
}

// Passes the interval on without saving at once. By default a spin box reports each accepted
// keystroke, so typing 120 sends 1, then 12, then 120.
void TControlMainForm::seSendPingChange()
{
    FClient->SetPingGatewayIntervalInSec(seSendPing->value());
}

bool TControlMainForm::event(QEvent *event)
{
    // The type test is what makes the cast below valid. Messages other than the two handled here
    // fall through to QWidget.
    if (event->type() == platform::WindowMessageEvent::type()) {
        const auto *message = static_cast<platform::WindowMessageEvent *>(event);
        if (message->Msg == WM_REMOTE_LOGOUT) {
            // Before the host's desktop opened nothing of the program is on screen: a logout then
            // ends it (the request was refused or withdrawn, and the messenger says so), where it
            // would otherwise wait unseen for a host that will not come.
            if (FStarting)
                EndStartQuietly(ExitLoggedOut, QStringLiteral("Start ended by a request to log out"));
            else
                btnLogoutClick();
            return true;
        }
        // close() leads to closeEvent even when the window is hidden, so a request from another
        // program gets the same logout and save as a click on the close button.
        if (message->Msg == platform::WM_CLOSE) {
            close();
            return true;
        }
    }
    return QWidget::event(event);
}

bool TControlMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release of any mouse button. The event is not swallowed, so the label still gets
    // it.
    if (watched == RmtCopyright && event->type() == QEvent::MouseButtonRelease)
        RmtCopyrightClick();
    return QWidget::eventFilter(watched, event);
}

// Reached for each way of closing the window. The order matters: the start is ended first, then
// comes the logout, then the save, and the announcement last.
void TControlMainForm::closeEvent(QCloseEvent *event)
{
    // A close during a start (a terminate signal, a close request) is a clean end: what the
    // logout's connections report as they go is no failed start.
    if (FStarting && FExitCode == 0) {
        // Cleared before the logout below, so that its errors are not taken for a failed start. A
        // start that already has an exit code skips this block and keeps its code.
        FStarting = false;
        Tm_StartWatch.stop();
        Tm_HostWait.stop();
        HideHostWait();
    }
    // FormCloseQuery: log out, allow, save. Closing the window ends the program.
    FClient->LogoutWaitLimitMs = EndLogoutWaitMs;
    // Each connection's share of the logout is limited to 300 ms by the line above, which must
    // therefore come first.
    btnLogoutClick();
    SaveSettings(FConfigName); // the program ends: a failure goes to the log only
    event->accept();
    // Emitted last because a receiver may end the program; by now the login is over and the
    // settings have been written.
    emit closed();
}
