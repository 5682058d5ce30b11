// OrlinViewer as the plug-in starts it, meeting the test gateway and the test host: a double click
// reaches the host as two clicks, the end of the host's login in each form the gateway tells it
// shows as the closed state, the host's chat opens from the desktop window, and a start that finds
// no gateway, or whose host does not come, ends with its own message and exit code instead of
// running on unseen.
#include "DesktopTestSupport.h"
#include "ViewerTestSupport.h"
#include "core/SiteSettings.h"
#include "platform/Messages.h"
#include "platform/InputSink.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/RdUserChatField.h"
#include "remote/Modules/ViewerDialogs.h"
#include "remote/Modules/ViewerProgram.h"
#include "remote/Modules/rdChatForm.h"
#include "remote/Modules/rdDesktopViewer.h"
#include "testserver/RemoteTestHost.h"

#include "fakes/LoopbackAddress.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString HostUser = QStringLiteral("20261215001500123");
const QString ViewerUser = QStringLiteral("20261215001500456");

const SiteSettings &Site()
{
    static const SiteSettings site = SiteSettings::fromFile(
        QDir(qEnvironmentVariable("ORLIN_SOURCE_DIR")).filePath(QStringLiteral("site/orlin.conf")));
    return site;
}

template<class W> W *TopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<W *>(widget); window && !window->isHidden())
            return window;
    return nullptr;
}

// The viewer as the plug-in starts it, its message boxes recorded.
struct Viewer
{
    Viewer(const QString &address, const QString &port, int startTimeoutMs = 0, int hostWaitMs = 0,
           int replyTimeoutMs = 0)
    {
        TViewerEnvironment environment;
        environment.CommandLine = {data.filePath(QStringLiteral("OrlinViewer")),
                                   QStringLiteral("ORLINREMOTE"),
                                   QStringLiteral("kim"),
                                   address,
                                   port,
                                   ViewerUser};
        environment.DataFolder = data.path();
        environment.Site = &Site();
        environment.Window.MessageBox = [this](QWidget *, const QString &text, QMessageBox::Icon,
                                               QMessageBox::StandardButtons) {
            messages << text;
            return QMessageBox::Ok;
        };
        environment.Window.RunDialog = [](QDialog *) {
            return false;
        };
        environment.Window.StartTimeoutMs = startTimeoutMs;
        environment.Window.HostWaitMs = hostWaitMs;
        environment.Window.ReplyTimeoutMs = replyTimeoutMs;
        form = MakeViewer(std::move(environment));
        ended = std::make_unique<QSignalSpy>(form.get(), &TControlMainForm::closed);
    }

    QTemporaryDir data;
    QStringList messages;
    std::unique_ptr<TControlMainForm> form;
    std::unique_ptr<QSignalSpy> ended;
};

// A host logging in at the gateway with the real name the viewers are started with.
std::unique_ptr<testserver::RemoteTestHost> MakeTestHost(const QString &address, const QString &inbox)
{
    testserver::RemoteTestHost::Options options;
    options.Address = address;
    options.User = HostUser;
    options.Password = QStringLiteral("pw-host");
    options.Cipher = GateCipherSettings::FromSite(Site());
    options.Inbox = inbox;
    options.RealName = QStringLiteral("kim");
    return std::make_unique<testserver::RemoteTestHost>(options);
}

// The gateway, the host (scripted screen, input recorded) and the viewer that opened it.
class ViewerSession : public ::testing::Test
{
protected:
    explicit ViewerSession(QString address = orlin::test::Loopback(1))
        : address(std::move(address))
    {}

    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        portal.AcceptNewUsers = true;
        host = MakeHost();
        host->LogIn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->LoggedIn(); }, 8000));
        viewer = std::make_unique<Viewer>(address, QString::number(testserver::RemoteGateway::DefaultPort));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (window = TopLevel<TrdDesktopViewer>()) && window->myUI.ScreenReady(); }, 15000));
        window->myUI.Pointer.IsForeground = [](const QWidget *) {
            return true;
        };
        window->myUI.Pointer.WidgetUnderPointer = [this] {
            return window->pImage;
        };
        window->myUI.Pointer.RefreshPointer = {};
    }
    void TearDown() override
    {
        // The program's end: its client goes first, then its windows.
        viewer.reset();
        QTest::qWait(100);
    }

    std::unique_ptr<testserver::RemoteTestHost> MakeHost() { return MakeTestHost(address, inbox.path()); }

    bool ShowsClosedByHost() const
    {
        return window &&
               window->windowTitle() == QStringLiteral("Desktop Control - %1 - Closed by Host").arg(HostUser) &&
               window->sStatus->text() == QStringLiteral("Host PC 데스크탑 세션이 종료되었습니다.");
    }

    QString address;
    testserver::RemoteGateway gateway{
        {address, testserver::RemoteGateway::DefaultPort, GateCipherSettings::FromSite(Site())}};
    testserver::RemoteGatewayPortal portal{gateway};
    QTemporaryDir inbox;
    std::unique_ptr<testserver::RemoteTestHost> host;
    std::unique_ptr<Viewer> viewer;
    QPointer<TrdDesktopViewer> window;
};

void SendMouse(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST_F(ViewerSession, DoubleClickReachesTheHostAsTwoClicksInOrder)
{
    platform::RecordingInputSink *input = host->RecordedInput();
    ASSERT_NE(input, nullptr);
    input->clear();
    // What a double click brings to a window: press, release, double click, release.
    const QPoint at(40, 30);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease})
        SendMouse(window->pImage, type, at);
    const auto buttons = [&] {
        QStringList seen;
        for (const auto &e : input->events())
            if (e.kind == platform::RecordingInputSink::Event::Mouse && (e.flags & 0x6))
                seen << ((e.flags & 0x2) ? QStringLiteral("down") : QStringLiteral("up"));
        return seen;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttons().size() >= 4; }, 8000)) << buttons().join(' ').toStdString();
    EXPECT_EQ(buttons(), QStringList({"down", "up", "down", "up"}));
}

TEST_F(ViewerSession, TheHostsChatOpensFromTheDesktopWindowAndLinesGoBothWays)
{
    QString fromViewer;
    host->Chat().On_ChatMessage = [&](TRmtPChat *, const QString &, const QString &user, const QString &piece) {
        if (user == ViewerUser)
            fromViewer += piece;
    };
    ASSERT_NE(window->btnChat, nullptr);
    window->btnChat->click();
    TrdChatForm *chat = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (chat = TopLevel<TrdChatForm>()) && chat->ChatReady(); }, 15000));
    chat->Beep = [] {
    };
    EXPECT_EQ(chat->myUI.UserName(), HostUser);

    host->TypeLine(QStringLiteral("hi"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return chat->UserBox(HostUser) && chat->UserBox(HostUser)->LastLine() == "hi"; }, 15000));
    for (const QChar c : QStringLiteral("ok\r"))
        chat->FormKeyPress(c);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fromViewer == QStringLiteral("ok\r"); }, 15000))
        << fromViewer.toStdString();

    // Closed, the room the host opens again shows a window: the host the person opened is let in.
    QPointer<TrdChatForm> closing = chat;
    chat->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->Chat().RoomMemberCount() == 0; }, 15000));
    host->Chat().Open(ViewerUser, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return TopLevel<TrdChatForm>() != nullptr; }, 15000));
    delete TopLevel<TrdChatForm>();
}

// The host's login ends: logging out, or another login taking its name; the gateway tells of it
// with the group changes and the logout, or (an older gateway) with the logout or new login only.
struct EndCase
{
    const char *name;
    bool takeOver;
    bool tellGroups;
};

class ViewerSessionEnd : public ViewerSession, public ::testing::WithParamInterface<EndCase>
{
protected:
    ViewerSessionEnd()
        : ViewerSession(orlin::test::Loopback(2))
    {}
};

TEST_P(ViewerSessionEnd, ShowsTheClosedState)
{
    portal.TellGroupsAtLogout = GetParam().tellGroups;
    std::unique_ptr<testserver::RemoteTestHost> newcomer;
    if (GetParam().takeOver) {
        // Each call of the gateway at a time of its own: the old host calls all the time (screen
        // updates), and a fast machine would let one of its calls share the newcomer's
        // millisecond, which keeps the name from being taken.
        portal.Clock = [clock = portal.Clock, last = qint64(-1)]() mutable {
            last = std::max(last + 1, clock());
            return last;
        };
        portal.LoginStaleMs = 1; // the host went quiet: the name may be taken
        newcomer = MakeHost();
        newcomer->LogIn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return newcomer->LoggedIn(); }, 8000));
        portal.LoginStaleMs = 0; // the new login holds the name: the old host cannot take it back
    } else {
        host->LogOut();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsClosedByHost(); }, 15000))
        << window->windowTitle().toStdString() << " / " << window->sStatus->text().toStdString() << " / "
        << portal.Calls().join(' ').toStdString();
    // The window stays until the person closes it.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(viewer->ended->count(), 0);
    EXPECT_TRUE(viewer->messages.isEmpty()) << viewer->messages.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signs, ViewerSessionEnd,
                         ::testing::Values(EndCase{"LogoutAndGroups", false, true}, EndCase{"LogoutOnly", false, false},
                                           EndCase{"TakeOverAndGroups", true, true},
                                           EndCase{"NewLoginOnly", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// Something at the gateway's address that is not a gateway.
class NotAGateway : public QTcpServer
{
public:
    enum Kind { Http404, Silent, Garbage };
    explicit NotAGateway(Kind kind)
        : kind_(kind)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (kind_ == Http404)
                        socket->write(
                            "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nNot Found");
                    else if (kind_ == Garbage) {
                        static const char garbage[] = "\x16\x03\x01\x00\xff garbage \x00\x01\x02\r\n\r\n";
                        socket->write(garbage, sizeof(garbage) - 1);
                    }
                });
            }
        });
    }
    int connections = 0;

private:
    Kind kind_;
};

struct BadStart
{
    const char *name;
    QString address;
    QString port;
    int server; // -1: nothing listens, -2: a gateway that knows no such user, else a NotAGateway::Kind
    int exitCode;
    QString reasonPart;
};

} // namespace

TEST(ViewerBadStart, EachEndsWithinTheTimeOutWithItsMessageAndExitCode)
{
    const int timeoutMs = 3000;
    const QString port = QString::number(testserver::RemoteGateway::DefaultPort);
    const BadStart cases[] = {
        {"no listener", orlin::test::Loopback(10), port, -1, TControlMainForm::ExitRefused,
         QStringLiteral("연결이 거부되었습니다")},
        {"HTTP 404", orlin::test::Loopback(11), port, NotAGateway::Http404, TControlMainForm::ExitNotGateway,
         QStringLiteral("원격제어 게이트웨이가 아닙니다")},
        {"silent", orlin::test::Loopback(12), port, NotAGateway::Silent, TControlMainForm::ExitNoAnswer,
         QStringLiteral("3초 안에 게이트웨이의 응답이 없습니다")},
        {"garbage", orlin::test::Loopback(13), port, NotAGateway::Garbage, TControlMainForm::ExitNotGateway,
         QStringLiteral("원격제어 게이트웨이가 아닙니다")},
        {"login refused", orlin::test::Loopback(16), port, -2, TControlMainForm::ExitLoginRefused,
         QStringLiteral("게이트웨이가 로그인을 거부했습니다.")},
        {"port abc", orlin::test::Loopback(14), QStringLiteral("abc"), NotAGateway::Silent,
         TControlMainForm::ExitBadPort, QStringLiteral("포트 번호 \"abc\"")},
        {"port 0", orlin::test::Loopback(14), QStringLiteral("0"), NotAGateway::Silent, TControlMainForm::ExitBadPort,
         QStringLiteral("포트 번호 \"0\"")},
        {"port 70000", orlin::test::Loopback(14), QStringLiteral("70000"), NotAGateway::Silent,
         TControlMainForm::ExitBadPort, QStringLiteral("포트 번호 \"70000\"")},
    };
    for (const BadStart &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NotAGateway> server;
        std::unique_ptr<testserver::RemoteGateway> gateway;
        std::unique_ptr<testserver::RemoteGatewayPortal> portal;
        if (c.server >= 0) {
            server = std::make_unique<NotAGateway>(NotAGateway::Kind(c.server));
            ASSERT_TRUE(server->listen(QHostAddress(c.address), testserver::RemoteGateway::DefaultPort));
        } else if (c.server == -2) {
            gateway = std::make_unique<testserver::RemoteGateway>(testserver::RemoteGateway::Options{
                c.address, testserver::RemoteGateway::DefaultPort, GateCipherSettings::FromSite(Site())});
            ASSERT_TRUE(gateway->Listen()) << gateway->Error().toStdString();
            portal = std::make_unique<testserver::RemoteGatewayPortal>(*gateway);
        }
        QElapsedTimer clock;
        clock.start();
        Viewer viewer(c.address, c.port, timeoutMs);
        ASSERT_NE(viewer.form, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.ended->count() > 0; }, timeoutMs + 5000))
            << "still running after " << clock.elapsed() << " ms";
        EXPECT_LE(clock.elapsed(), timeoutMs + 2000);
        EXPECT_EQ(viewer.form->ExitCode(), c.exitCode);
        ASSERT_EQ(viewer.messages.size(), 1);
        const QString &message = viewer.messages.first();
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("게이트웨이 서버 %1:%2 에 접속할 수 없습니다.").arg(c.address, c.port)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.reasonPart)) << message.toStdString();
        // The reason and the client's own text each end once: no "…(code 404).)." in the box.
        EXPECT_FALSE(message.contains(QRegularExpression(QStringLiteral("[.!?]\\)?[.!?]")))) << message.toStdString();
        // A bad port is refused before any connection.
        if (c.exitCode == TControlMainForm::ExitBadPort) {
            EXPECT_EQ(server->connections, 0);
        }
    }
}

TEST(ViewerBadStart, AutoReLoginTriesAgainWithLongerPausesThenGivesUp)
{
    NotAGateway server(NotAGateway::Silent);
    ASSERT_TRUE(server.listen(QHostAddress(orlin::test::Loopback(15)), testserver::RemoteGateway::DefaultPort));
    ViewerWindowHarness harness;
    TControlMainFormEnvironment environment = harness.Environment();
    environment.StartTimeoutMs = 300;
    TControlMainForm form(std::move(environment));
    QSignalSpy ended(&form, &TControlMainForm::closed);
    form.xAutoConnect->setChecked(true);
    form.StartRetryFirstMs = 100;
    form.StartRetryMostMs = 200;
    form.StartRetryForMs = 1500;
    QElapsedTimer clock;
    clock.start();
    form.RunFromCommandLine(QStringLiteral("kim"), orlin::test::Loopback(15),
                            QString::number(testserver::RemoteGateway::DefaultPort), ViewerUser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 10000));
    // Tries at about 0, 0.4, 0.9, 1.4 s: each makes its own connection; then the message.
    EXPECT_GE(server.connections, 3);
    EXPECT_LE(clock.elapsed(), 1500 + 300 + 2000);
    EXPECT_EQ(form.ExitCode(), TControlMainForm::ExitNoAnswer);
    ASSERT_EQ(harness.messages.size(), 1);
    EXPECT_TRUE(harness.messages.first().contains(QStringLiteral("응답이 없습니다")));
}

// A listener that takes the connection and never says a word: the connections' own time-out
// closes the request's connection about when the start's time-out comes, and a timer of 30 s may
// fire half a second late. Whichever is seen first, the time-out decides: no answer (5), never
// "not a gateway" (4). Here the start's time-out comes after the connections' own, as such a late
// timer does, in several starts at once.
TEST(ViewerBadStart, AListenerThatNeverAnswersIsNoAnswerEvenWhenTheStartsTimerIsLate)
{
    const int replyTimeoutMs = 1000;
    const int lateTimeoutMs = 1400;
    constexpr int Starts = 6;
    std::vector<std::unique_ptr<NotAGateway>> servers;
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < Starts; ++i) {
        const QString address = orlin::test::Loopback(100 + i);
        servers.push_back(std::make_unique<NotAGateway>(NotAGateway::Silent));
        ASSERT_TRUE(servers.back()->listen(QHostAddress(address), testserver::RemoteGateway::DefaultPort));
        viewers.push_back(std::make_unique<Viewer>(address, QString::number(testserver::RemoteGateway::DefaultPort),
                                                   lateTimeoutMs, 0, replyTimeoutMs));
        ASSERT_NE(viewers.back()->form, nullptr);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(viewers.begin(), viewers.end(), [](const auto &v) { return v->ended->count() > 0; });
        },
        lateTimeoutMs + 10000));
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(servers[i]->connections, 0);
        EXPECT_EQ(viewers[i]->form->ExitCode(), TControlMainForm::ExitNoAnswer);
        ASSERT_EQ(viewers[i]->messages.size(), 1);
        EXPECT_TRUE(viewers[i]->messages.first().contains(QStringLiteral("게이트웨이의 응답이 없습니다")))
            << viewers[i]->messages.first().toStdString();
    }
}

namespace {

// A start whose host has not logged in at the gateway: the person sees the wait and may end it,
// and the wait has a limit, unless the host comes in time.
class ViewerHostWait : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        portal.AcceptNewUsers = true;
    }
    std::unique_ptr<Viewer> Start(int hostWaitMs)
    {
        return std::make_unique<Viewer>(address, QString::number(testserver::RemoteGateway::DefaultPort), 0,
                                        hostWaitMs);
    }
    // The wait window, once the logged-in viewer's search found nobody.
    static TfmWaitHost *Waiting(const Viewer &viewer)
    {
        TfmWaitHost *window = nullptr;
        // The window shows from the first search on, which may come before the login is done.
        const bool shown = QTest::qWaitFor(
            [&] {
                return (window = viewer.form->WaitWindow()) && window->isVisible() &&
                       viewer.form->PClient().IsLoggedIn();
            },
            15000);
        return shown ? window : nullptr;
    }

    QString address = orlin::test::Loopback(5);
    testserver::RemoteGateway gateway{
        {address, testserver::RemoteGateway::DefaultPort, GateCipherSettings::FromSite(Site())}};
    testserver::RemoteGatewayPortal portal{gateway};
    QTemporaryDir inbox;
};

} // namespace

TEST_F(ViewerHostWait, AHostThatNeverComesEndsTheProgramWithItsBoxAndExitCode)
{
    const int waitMs = 1500;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Viewer> viewer = Start(waitMs);
    TfmWaitHost *window = Waiting(*viewer);
    ASSERT_NE(window, nullptr) << "nothing tells the person the viewer waits";
    EXPECT_TRUE(window->lblWait->text().contains(QStringLiteral("\"kim\""))) << window->lblWait->text().toStdString();
    EXPECT_TRUE(window->lblWait->text().contains(QStringLiteral("2초"))) << window->lblWait->text().toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ended->count() > 0; }, waitMs + 15000))
        << "still waiting after " << clock.elapsed() << " ms";
    EXPECT_GE(clock.elapsed(), waitMs);
    EXPECT_EQ(viewer->form->ExitCode(), TControlMainForm::ExitHostNotFound);
    ASSERT_EQ(viewer->messages.size(), 1);
    EXPECT_TRUE(viewer->messages.first().startsWith(
        QStringLiteral("원격제어 호스트 \"kim\" 이(가) 2초 안에 게이트웨이 서버에 접속하지 않았습니다.")))
        << viewer->messages.first().toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal.Calls().contains(QStringLiteral("Logout")); }, 15000))
        << portal.Calls().join(' ').toStdString();
}

// With "Auto Re-Login" a gateway lost during the wait is logged in to again until the wait is
// over; what then ends the program is the gateway, not the host.
TEST_F(ViewerHostWait, AGatewayLostAndNotRegainedIsNamedAtTheWaitsEnd)
{
    const int waitMs = 4000;
    std::unique_ptr<Viewer> viewer = Start(waitMs);
    viewer->form->xAutoConnect->setChecked(true);
    ASSERT_NE(Waiting(*viewer), nullptr);
    // Past the login's registration: the host's wait has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->form->Tm_HostWait.isActive(); }, 15000));
    gateway.Close();
    gateway.DropConnections();

    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ended->count() > 0; }, waitMs + 15000));
    EXPECT_EQ(viewer->form->ExitCode(), TControlMainForm::ExitGatewayLost);
    ASSERT_EQ(viewer->messages.size(), 1);
    EXPECT_TRUE(viewer->messages.first().contains(QStringLiteral("게이트웨이와의 연결이 끊어졌습니다.")))
        << viewer->messages.first().toStdString();
    EXPECT_FALSE(viewer->messages.first().contains(QStringLiteral("원격제어 호스트")));
}

// The real name comes from another program: markup in it is shown as it is written.
TEST_F(ViewerHostWait, TheBoxShowsMarkupInTheRealNameAsPlainText)
{
    QTemporaryDir data;
    TViewerEnvironment environment;
    environment.CommandLine = {data.filePath(QStringLiteral("OrlinViewer")),
                               QStringLiteral("ORLINREMOTE"),
                               QStringLiteral("<b>kim</b>"),
                               address,
                               QString::number(testserver::RemoteGateway::DefaultPort),
                               ViewerUser};
    environment.DataFolder = data.path();
    environment.Site = &Site();
    environment.Window.HostWaitMs = 300; // the box itself, not a recorder of its text
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        shown = label ? label->text() : QString();
        format = label ? label->textFormat() : Qt::AutoText;
        box->done(QMessageBox::Ok);
    });
    answer.start(20);
    std::unique_ptr<TControlMainForm> form = MakeViewer(std::move(environment));
    QSignalSpy ended(form.get(), &TControlMainForm::closed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() > 0; }, 15000));
    EXPECT_EQ(form->ExitCode(), TControlMainForm::ExitHostNotFound);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("원격제어 호스트 \"<b>kim</b>\" 이(가) 1초 안에")))
        << shown.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
}

// The person ends the wait, or the messenger that started the viewer asks it to log out (the
// request was refused): the program ends without a box of its own, logged out.
TEST_F(ViewerHostWait, TheWaitEndsByButtonByClosingItsWindowOrByALogoutRequest)
{
    struct Way
    {
        const char *name;
        std::function<void(Viewer &, TfmWaitHost *)> end;
        int exitCode;
    };
    const Way ways[] = {
        {"button", [](Viewer &, TfmWaitHost *window) { window->btnEndWait->click(); },
         TControlMainForm::ExitWaitEnded},
        {"window closed", [](Viewer &, TfmWaitHost *window) { window->close(); }, TControlMainForm::ExitWaitEnded},
        {"log-out request",
         [](Viewer &viewer, TfmWaitHost *) {
             QCoreApplication::postEvent(viewer.form.get(),
                                         new platform::WindowMessageEvent(TControlMainForm::WM_REMOTE_LOGOUT, 0, 0));
         },
         TControlMainForm::ExitLoggedOut},
    };
    for (const auto &[name, end, exitCode] : ways) {
        SCOPED_TRACE(name);
        std::unique_ptr<Viewer> viewer = Start(600000);
        TfmWaitHost *window = Waiting(*viewer);
        ASSERT_NE(window, nullptr);
        const qsizetype logouts = portal.Calls().count(QStringLiteral("Logout"));
        end(*viewer, window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->ended->count() > 0; }, 15000));
        EXPECT_EQ(viewer->form->ExitCode(), exitCode);
        EXPECT_TRUE(viewer->messages.isEmpty()) << viewer->messages.join('\n').toStdString();
        EXPECT_FALSE(window->isVisible());
        // The logout may still be on its way when the window has closed.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return portal.Calls().count(QStringLiteral("Logout")) == logouts + 1; }, 15000));
    }
}

TEST_F(ViewerHostWait, AHostComingDuringTheWaitIsOpenedAndTheWaitEnds)
{
    std::unique_ptr<Viewer> viewer = Start(0);
    TfmWaitHost *window = Waiting(*viewer);
    ASSERT_NE(window, nullptr);
    // Without a limit of its own the wait is the connections' time-out.
    EXPECT_TRUE(window->lblWait->text().contains(QStringLiteral("30초"))) << window->lblWait->text().toStdString();

    std::unique_ptr<testserver::RemoteTestHost> host = MakeTestHost(address, inbox.path());
    host->LogIn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return TopLevel<TrdDesktopViewer>() != nullptr; }, 15000));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(viewer->form->Tm_HostWait.isActive());
    EXPECT_EQ(viewer->ended->count(), 0);
    EXPECT_TRUE(viewer->messages.isEmpty()) << viewer->messages.join('\n').toStdString();
    viewer.reset();
    QTest::qWait(100);
}
