/*
 * Turns a command line into a gateway address, port and names, then runs a remote host behind a
 * small status window. Viewer joins and leaves reach the window as queued calls that end in
 * ListViewer, while a timer polls the login state for the status label. A message from another
 * program goes through event() to btnLogoutClick; closing the window by hand goes through
 * closeEvent. Both paths share FLoggingOut, so the one that comes first does the logout and emits
 * loggedOut, and the other skips it.
 */
#include "testserver/TestHostProgram.h"

#include "platform/Messages.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QVBoxLayout>

namespace testserver {

std::optional<THostMainForm::CommandLine> THostMainForm::Parse(const QStringList &arguments)
{
    // Arguments past the fifth are ignored. The order expected is marker, real name, address,
    // port, user.
    if (arguments.size() < 5 || arguments[0] != QStringLiteral("ORLINREMOTE"))
        return std::nullopt;
    for (int i = 1; i < 5; ++i)
        if (arguments[i].isEmpty())
            return std::nullopt;
    bool ok = false;
    // toUInt clears ok for text, a sign or a number too big for uint. 65536 still parses, so the
    // range test below is what keeps the quint16 cast from wrapping it to 0.
    const uint port = arguments[3].toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    // The struct declares its strings first and Port last, so the user (argument 4) comes before
    // the port (argument 3) here.
    return CommandLine{arguments[1], arguments[2], arguments[4], quint16(port)};
}

THostMainForm::THostMainForm(RemoteTestHost::Options options, QWidget *parent)
    : QWidget(parent)
    , FRealName(options.RealName)
    , FGateway(QStringLiteral("%1:%2").arg(options.Address).arg(options.Port))
{
    setObjectName(QString::fromLatin1(ClassName));
    setWindowTitle(QStringLiteral("Orlin Remote Control - Host"));
    resize(360, 220);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QStringLiteral("호스트 이름 : %1").arg(options.RealName), this);
    name->setObjectName(QStringLiteral("lblRealName"));
    auto *gateway = new QLabel(QStringLiteral("게이트웨이 : %1").arg(FGateway), this);
    gateway->setObjectName(QStringLiteral("lblGateway"));
    auto *viewers = new QLabel(QStringLiteral("내 화면을 보는 사용자 :"), this);
    eConnected = new QListWidget(this);
    eConnected->setObjectName(QStringLiteral("eConnected"));
    lblStatus = new QLabel(QStringLiteral("Gateway Server 에 접속중입니다 ..."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // The casts give the braced list one element type. The order of the list is the order of the
    // rows from top to bottom.
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(gateway),
                       static_cast<QWidget *>(viewers), static_cast<QWidget *>(eConnected),
                       static_cast<QWidget *>(lblStatus)})
        layout->addWidget(w);

    // Must be set before the host is built, since the host gets its options only in the next line.
    options.MainWindow = this;
    FHost = std::make_unique<RemoteTestHost>(options);
    // The module tells of viewers on the portal's threads; the list changes here.
    QPointer<THostMainForm> self(this);
    // Makes one callback for joins and one for leaves. Each posts to the window's own thread,
    // because widgets may be touched only there, and looks at self again when the posted call
    // runs.
    const auto list = [self](bool joined) {
        return [self, joined](TRmtPModule *, const QString &user) {
            QMetaObject::invokeMethod(self, [self, user, joined] { if (self) self->ListViewer(user, joined); },
                                      Qt::QueuedConnection);
        };
    };
    // Both callbacks are in place before LogIn() below, so a viewer who joins right after the
    // login is listed.
    FHost->Desktop().OnUserJoined = list(true);
    FHost->Desktop().OnUserLeft = list(false);

    FProgramWindow = std::make_unique<platform::ProgramWindow>(QString::fromLatin1(ClassName), windowTitle(), this);
    FProgramWindow->acceptPostedMessage(WM_REMOTE_LOGOUT);

    connect(&Tm_Status, &QTimer::timeout, this, &THostMainForm::Tm_StatusTimer);
    // The label follows the login state by polling, so it can lag behind by up to about a quarter
    // of a second.
    Tm_Status.start(250);
    FHost->LogIn();
}

THostMainForm::~THostMainForm()
{
    // No window for other programs to find once this one is going.
    FProgramWindow.reset();
    // Covers a window destroyed without having been closed or logged out first.
    if (FHost && FHost->LoggedIn())
        FHost->LogOut();
}

bool THostMainForm::event(QEvent *e)
{
    if (e->type() != platform::WindowMessageEvent::type())
        return QWidget::event(e);
    // The type test above is what makes this cast valid.
    const auto *message = static_cast<platform::WindowMessageEvent *>(e);
    if (message->Msg == WM_REMOTE_LOGOUT || message->Msg == platform::WM_CLOSE)
        btnLogoutClick();
    // 2027 (blank the screen) and 1044 (lock local input) from the host module: a scripted desktop
    // has nothing to blank or lock.
    return true;
}

void THostMainForm::closeEvent(QCloseEvent *e)
{
    // btnLogoutClick sets the flag before it calls close(), so this block runs only when the
    // window is closed directly.
    if (!FLoggingOut) {
        FLoggingOut = true;
        FHost->LogOut();
        emit loggedOut();
    }
    QWidget::closeEvent(e);
}

void THostMainForm::btnLogoutClick()
{
    if (FLoggingOut)
        return;
    // Set first, so that a slot on loggedOut or the close() below cannot start a second logout.
    FLoggingOut = true;
    // A later tick would see the login gone and write the connecting text over the final one.
    Tm_Status.stop();
    FHost->LogOut();
    lblStatus->setText(QStringLiteral("접속 종료."));
    FProgramWindow.reset();
    emit loggedOut();
    close();
}

void THostMainForm::Tm_StatusTimer()
{
    const bool loggedIn = FHost->LoggedIn();
    // Only a change touches the label. FWasLoggedIn starts false, which matches the connecting
    // text set in the constructor; a login that drops later brings that text back.
    if (loggedIn == FWasLoggedIn)
        return;
    FWasLoggedIn = loggedIn;
    lblStatus->setText(loggedIn ? QStringLiteral("\"%1\" 접속.").arg(FHost->Client().GetLoginUserName())
                                : QStringLiteral("Gateway Server 에 접속중입니다 ..."));
}

void THostMainForm::ListViewer(const QString &user, bool joined)
{
    // The list holds one row per user name: a second join under the same name adds nothing, and a
    // leave for an unknown name finds nothing to delete. Deleting an item also takes it out of the
    // widget.
    const auto found = eConnected->findItems(user, Qt::MatchExactly);
    if (joined && found.isEmpty())
        eConnected->addItem(user);
    if (!joined)
        qDeleteAll(found);
}

} // namespace testserver
