// The form, its controls and its end: the programs of this side are ended when it goes.
#include "plugins/Quarn/Quarn.h"

#include "core/Cp949.h"
#include "platform/Programs.h"
#include "platform/Registry.h"
#include "plugins/common/ProgramEnd.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quarn {

namespace {

// The bytes are decoded into a string that owns its data, so a caption made here doesn't point
// into the library's own literals.
QString T(const char *text)
{
    return QString::fromUtf8(text);
}

// The owner deletes the timer with itself. Only the interval is set here; the timer stays idle
// until some step of the handshake starts it.
QTimer *MakeTimer(QObject *owner, const char *name, int intervalMs)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    return timer;
}

// The button is made without a parent; it gets one when its layout is installed on a page.
QPushButton *MakeButton(const char *name, const char *caption)
{
    auto *button = new QPushButton(T(caption));
    button->setObjectName(QLatin1String(name));
    return button;
}

// ProgramFolder already ends in a slash, so the name is simply appended.
QString ProgramPath(const char *program)
{
    return plugin::ProgramFolder(Identity().FolderName) + QLatin1String(program);
}

} // namespace

// Built on the first call and kept, so the returned reference stays valid. FolderName locates the
// programs and PlugInId goes into the registry key.
const plugin::TPlugInIdentity &Identity()
{
    static const plugin::TPlugInIdentity identity{107, 1, 1, T("원격제어"), QStringLiteral("Quarn")};
    return identity;
}

QString MessageTitle()
{
    return T("Tavin군 메신저");
}

// Mode 0 makes the requester's form, any other mode the invited side's, and the side never changes
// afterwards. The base constructor has already listed the form, so RunningForm can find it. No
// timer is started here.
Tfrm_Quarn::Tfrm_Quarn(const QByteArray &sessionText, quint32 mode)
    : plugin::TSessionForm(sessionText, mode)
    , FViewerSide(mode == 0)
    , Tm_Check_Exe(MakeTimer(this, "Tm_Check_Exe", 1000))
    , Tm_IsReady(MakeTimer(this, "Tm_IsReady", 100))
    , Tm_AutoAccept(MakeTimer(this, "Tm_AutoAccept", 1000))
{
    setObjectName(QStringLiteral("frm_Quarn"));
    setWindowTitle(T("원격제어"));
    // Must come before the page and labels are used below: those pointers have no value until the
    // controls are built.
    BuildControls();
    setFixedSize(350, 124);
    connect(Tm_Check_Exe, &QTimer::timeout, this, &Tfrm_Quarn::Tm_Check_ExeTimer);
    connect(Tm_IsReady, &QTimer::timeout, this, &Tfrm_Quarn::Tm_IsReadyTimer);
    connect(Tm_AutoAccept, &QTimer::timeout, this, &Tfrm_Quarn::Tm_AutoAcceptTimer);

    if (FViewerSide) {
        PageControl1->setCurrentIndex(0);
        Lbl_State->setText(T("응답을 기다립니다."));
    } else {
        PageControl1->setCurrentIndex(1);
        Lbl_State2->setText(T("요청을 받았습니다."));
        // Restores the saved choice. setChecked doesn't emit clicked, so nothing is written back,
        // and no countdown begins before ReceivePeer has a partner. If the registry can't be read,
        // the box stays off.
        try {
            platform::Registry registry;
            if (registry.openKeyReadOnly(RegistryKey()) && registry.valueExists(QStringLiteral("AutoAccept")))
                Chb_AutoAccept->setChecked(registry.readBool(QStringLiteral("AutoAccept")));
        } catch (...) {
        }
    }
    StyleButtons();
    // A program of this side left over from an earlier session: only this user's, of this very file.
    if (FViewerSide)
        plugin::EndLeftoverPrograms(QLatin1String(ViewerClass), ProgramPath(ViewerProgram));
    else
        plugin::EndLeftoverPrograms(QLatin1String(HostClass), ProgramPath(HostProgram));
}

// The base destructor runs after this one, so program ends begun here are already counted when it
// decides whether PCB_CLOSED can be reported.
Tfrm_Quarn::~Tfrm_Quarn()
{
    StopTimers();
    // The partner hears that the session ended before this side's program is ended.
    plugin::CallHost(SessionText(), PlugIn::PCB_LAUNCHCLOSED, reinterpret_cast<std::intptr_t>(&FBuddies));
    // FBuddies points into FPartner's bytes, so both are emptied together, and only after the
    // callback above has used them.
    FPartner.clear();
    FBuddies = {0, nullptr};
    // Both can be called without a test, since each returns at once on the other side's form.
    CloseViewerProgram();
    CloseHostProgram();
}

void Tfrm_Quarn::BuildControls()
{
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *page0 = new QWidget;
    page0->setObjectName(QStringLiteral("TabSheet1"));
    Lbl_State = new QLabel(T("잠시만 기다려주세요."));
    Lbl_State->setObjectName(QStringLiteral("Lbl_State"));
    Btn_Close = MakeButton("Btn_Close", "종료");
    auto *layout0 = new QVBoxLayout(page0);
    layout0->addWidget(Lbl_State);
    layout0->addWidget(Btn_Close, 0, Qt::AlignRight);

    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet2"));
    Lbl_State2 = new QLabel(T("잠시만 기다려주세요."));
    Lbl_State2->setObjectName(QStringLiteral("Lbl_State2"));
    Btn_Accept = MakeButton("Btn_Accept", "수락");
    Btn_Deny = MakeButton("Btn_Deny", "거부");
    Chb_AutoAccept = new QCheckBox(T("5초 후 자동 수락"));
    Chb_AutoAccept->setObjectName(QStringLiteral("Chb_AutoAccept"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Chb_AutoAccept);
    buttons->addStretch();
    buttons->addWidget(Btn_Accept);
    buttons->addWidget(Btn_Deny);
    auto *layout1 = new QVBoxLayout(page1);
    layout1->addWidget(Lbl_State2);
    layout1->addLayout(buttons);

    // The order fixes the page indexes: 0 for the requester, 1 for the invited side. The
    // constructor and Tm_IsReadyTimer select pages by these numbers.
    PageControl1->addWidget(page0);
    PageControl1->addWidget(page1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    // The base form deletes itself on close, so this button also runs the destructor, which tells
    // the partner and ends the program.
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(Btn_Accept, &QPushButton::clicked, this, &Tfrm_Quarn::Btn_AcceptClick);
    connect(Btn_Deny, &QPushButton::clicked, this, &Tfrm_Quarn::Btn_DenyClick);
    // Bound to clicked, not toggled, so only the person's own click saves the choice.
    connect(Chb_AutoAccept, &QCheckBox::clicked, this, &Tfrm_Quarn::Chb_AutoAcceptClick);
}

void Tfrm_Quarn::StyleButtons()
{
    // White buttons with a light frame, a grey gradient, darker when hovered, paler when pressed.
    setStyleSheet(QStringLiteral(
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #C5C5C5);"
        " border: 1px solid #C3CCD1; color: black; padding: 3px 12px; }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #A9ACBC);"
        " color: #0000FF; }"
        "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 "
        "#F7F3EB); }"));
}

// Brings back what Btn_AcceptClick hides and stops any countdown; a later ReceivePeer may start it
// anew.
void Tfrm_Quarn::ShowRequestControls()
{
    Btn_Accept->show();
    Btn_Deny->show();
    Chb_AutoAccept->show();
    Tm_AutoAccept->stop();
}

QString Tfrm_Quarn::RegistryKey() const
{
    return QStringLiteral("\\Software\\Tavin Messenger\\User\\%1\\plugin\\%2")
        .arg(Cp949::toUnicode(plugin::Globals().UserID))
        .arg(Identity().PlugInId);
}

// Stopping an idle timer does nothing, so this can be called at any stage of the handshake.
void Tfrm_Quarn::StopTimers()
{
    Tm_Check_Exe->stop();
    Tm_IsReady->stop();
    Tm_AutoAccept->stop();
}

// The timers stop first so that no tick acts on a session being closed. The message box doesn't
// block and has no parent, so it stays on screen after the form is gone. The form is deleted later
// from the event loop, so a caller may still return through it, but should do no further work.
void Tfrm_Quarn::CloseWithMessage(const char *text)
{
    StopTimers();
    plugin::ShowInfo(MessageTitle(), T(text));
    close();
}

// Compare the result with 1: the -1 for "not running" would count as true in a plain condition.
int Tfrm_Quarn::IsViewerRunning() const
{
    return ProgramWindowShown(ViewerClass) ? 1 : -1;
}

int Tfrm_Quarn::IsHostRunning() const
{
    return ProgramWindowShown(HostClass) ? 1 : -1;
}

bool Tfrm_Quarn::ProgramWindowShown(const char *windowClass) const
{
    // The window of the program this form started; another instance's window is not this session's.
    const qint64 pid = FProgram && FProgram->isRunning() ? FProgram->pid() : 0;
    // With no running process of its own, pid is 0 and a window of this class from any process
    // counts; otherwise the process id must match.
    for (const platform::ProgramWindowRef &window : platform::FindWindows(QLatin1String(windowClass)))
        if (!pid || window.Pid == pid)
            return true;
    return false;
}

// FProgram holds whichever program this side started, so the side is checked before it is ended
// under the viewer's window class. Moving it out leaves FProgram null, and EndProgram takes over
// the process.
void Tfrm_Quarn::CloseViewerProgram()
{
    if (!FViewerSide)
        return;
    std::vector<std::unique_ptr<platform::StartedProcess>> processes;
    // Added by push_back because a unique_ptr can't be copied out of an initializer list.
    processes.push_back(std::move(FProgram));
    plugin::EndProgram(QLatin1String(ViewerClass), std::move(processes));
}

// The invited side's counterpart, with the host's window class.
void Tfrm_Quarn::CloseHostProgram()
{
    if (FViewerSide)
        return;
    std::vector<std::unique_ptr<platform::StartedProcess>> processes;
    processes.push_back(std::move(FProgram));
    plugin::EndProgram(QLatin1String(HostClass), std::move(processes));
}

} // namespace quarn
