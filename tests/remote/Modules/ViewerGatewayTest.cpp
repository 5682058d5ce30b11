// OrlinViewer as its main starts it, against the test gateway and the test service's hosts logged
// in there: it logs in, lists the hosts by organisation, finds its host by real name and asks for
// the desktop.
#include "DesktopTestSupport.h"
#include "ViewerTestSupport.h"
#include "core/SiteSettings.h"
#include "remote/Modules/ViewerProgram.h"
#include "testserver/RemoteGatewayPortal.h"
#include "testserver/RemoteTestHost.h"
#include "fakes/LoopbackAddress.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString GatewayAddress()
{
    static const QStringList tests = {
        QStringLiteral("FindsItsHostByRealNameAndAsksForItsDesktop"),
        QStringLiteral("TwoHostsWithOneRealNameOpenNothingUntilOneLeaves"),
    };
    const char *name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return orlin::test::Loopback(tests.indexOf(QString::fromLatin1(name)) + 2);
}

class ViewerGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        portal.AcceptNewUsers = true; // the viewer and the hosts log in under one-time names
    }

    std::unique_ptr<testserver::RemoteTestHost> Host(const QString &name, const QString &realName,
                                                     const QString &organisation)
    {
        testserver::RemoteTestHost::Options options;
        options.Address = Address;
        options.User = name;
        options.Password = QStringLiteral("pw-") + name;
        options.Cipher = GateCipherSettings::FromSite(SiteSettings::process());
        options.Inbox = harness.home.path();
        options.RealName = realName;
        options.Organization = organisation;
        auto host = std::make_unique<testserver::RemoteTestHost>(options);
        // The colour limit the viewer asks for is seen as a change, and noted when the desktop opens.
        host->Desktop().SetGColorLimit(rdColor32bit);
        host->Desktop().OnDeskTopActiveChanged = [this, name](TRmtPDesktopHost *desktop) {
            std::lock_guard guard(openedLock);
            if (desktop->DesktopActive())
                opened << QStringLiteral("%1 %2").arg(name).arg(int(desktop->GColorLimit()));
        };
        const qsizetype hosts = portal.Calls().count(QStringLiteral("Host"));
        host->LogIn();
        // Listed for viewers once registered as a host, which follows the login.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return host->LoggedIn() && portal.Calls().count(QStringLiteral("Host")) > hosts; }, 8000))
            << name.toStdString();
        return host;
    }

    std::unique_ptr<TControlMainForm> StartViewer()
    {
        TViewerEnvironment environment;
        environment.CommandLine = {QCoreApplication::applicationDirPath() + QStringLiteral("/OrlinViewer"),
                                   QStringLiteral("ORLINREMOTE"), RealName, Address, QStringLiteral("7004"), Stamp,
                                   QStringLiteral("-CONFIG:") + harness.home.path()};
        environment.Secrets = &harness.secrets;
        environment.Window = harness.Environment();
        std::unique_ptr<TControlMainForm> viewer = MakeViewer(std::move(environment));
        viewer->OnNewDesktopWindow = [this](TRmtPDesktopControl *module, const QString &user) {
            requested << user;
            link = std::make_unique<RecordingDesktopUI>(user);
            link->SetModule(module);
        };
        return viewer;
    }

    const QString Address = GatewayAddress();
    const QString Stamp = QStringLiteral("20261214163000");
    const QString RealName = QStringLiteral("010-5555-7070");
    ViewerWindowHarness harness;
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort}};
    testserver::RemoteGatewayPortal portal{gateway};
    QStringList requested;
    std::unique_ptr<RecordingDesktopUI> link;
    QStringList Opened()
    {
        std::lock_guard guard(openedLock);
        return opened;
    }
    std::mutex openedLock;
    QStringList opened; // "<host> <colour limit>" as each host's desktop opened
};

} // namespace

TEST_F(ViewerGateway, FindsItsHostByRealNameAndAsksForItsDesktop)
{
    const auto other = Host(QStringLiteral("host2"), QStringLiteral("010-1111-2222"), QString());
    const auto host = Host(QStringLiteral("host1"), RealName, QStringLiteral("Kesto"));
    std::unique_ptr<TControlMainForm> viewer = StartViewer();
    viewer->xReduceColors->setChecked(true);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !requested.isEmpty(); }, 10000))
        << viewer->lblStatus->text().toStdString();
    // The 256-colour limit (0) had arrived when the desktop opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->Desktop().IsActiveUser(Stamp) && !Opened().isEmpty(); }, 8000));
    EXPECT_EQ(Opened(), QStringList{QStringLiteral("host1 0")});
    EXPECT_FALSE(other->Desktop().IsActiveUser(Stamp));
    EXPECT_EQ(requested, QStringList{QStringLiteral("host1")});

    // The gateway got the viewer's own login data as byte strings.
    bool loginData = false;
    for (const auto &request : gateway.Requests())
        loginData = loginData
                    || request.Plain.contains("IsControl:S=4\"true\";RealName:S=13\"010-5555-7070\";"
                                              "Organization:S=8\"Tormavix\";");
    EXPECT_TRUE(loginData);

    // Listed with its login record, in its organisation's group.
    QTreeWidgetItem *listed = viewer->FindHost(QStringLiteral("host1"));
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->parent()->text(0), QStringLiteral("Kesto"));
    EXPECT_EQ(listed->text(TControlMainForm::colRealName), RealName);
    EXPECT_EQ(listed->text(TControlMainForm::colVersion), QStringLiteral("7.8"));
    EXPECT_FALSE(listed->text(TControlMainForm::colLoginTime).isEmpty());
    EXPECT_EQ(viewer->FindHost(QStringLiteral("host2"))->parent()->text(0), QStringLiteral("Unknown Organisation"));
    EXPECT_EQ(viewer->Pages->currentWidget(), viewer->Page_Control);

    // Another program asks the window of class "TControlMainForm" to log out.
    const platform::ProgramWindowRef window = platform::FindWindow(QStringLiteral("TControlMainForm"));
    ASSERT_FALSE(window.isNull());
    ASSERT_TRUE(platform::PostProgramMessage(window, TControlMainForm::WM_REMOTE_LOGOUT));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->Pages->currentWidget() == viewer->Page_Setup; }, 8000));
    EXPECT_FALSE(viewer->PClient().GetActive());
    EXPECT_EQ(viewer->lblStatus->text(), QStringLiteral("접속 종료. \"Log In\" 을 클릭하면 다시 연결합니다."));

    // Once no desktop window is left, the next check closes the program's window.
    bool closed = false;
    QObject::connect(viewer.get(), &TControlMainForm::closed, [&] { closed = true; });
    harness.viewerWindows = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 3000));
}

namespace {

// Holds up the hand-over of the second host the gateway names, past a search tick.
class SlowSecondHost : public TRmtPModule
{
public:
    void HandleUserLoggedIn(QObject *, const QString &) override
    {
        if (++seen == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    std::atomic<int> seen{0};
};

} // namespace

TEST_F(ViewerGateway, TwoHostsWithOneRealNameOpenNothingUntilOneLeaves)
{
    const auto first = Host(QStringLiteral("host1"), RealName, QStringLiteral("Kesto"));
    auto second = Host(QStringLiteral("host2"), RealName, QStringLiteral("Kesto"));
    // Both come in the gateway's first answer, handed over one after the other. The module goes
    // after the viewer, whose client lets go of it once its connections have stopped.
    SlowSecondHost slow;
    std::unique_ptr<TControlMainForm> viewer = StartViewer();
    slow.SetClient(&viewer->PClient());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return viewer->FindHost(QStringLiteral("host1")) && viewer->FindHost(QStringLiteral("host2"));
    }, 8000));
    QTest::qWait(1500);
    EXPECT_TRUE(Opened().isEmpty());
    EXPECT_TRUE(requested.isEmpty());

    // The search goes on: once one is left, it is the host.
    second->LogOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requested.isEmpty(); }, 10000))
        << (viewer->FindHost(QStringLiteral("host2")) ? "host2 still listed" : "host2 gone");
    EXPECT_EQ(requested, QStringList{QStringLiteral("host1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->Desktop().IsActiveUser(Stamp); }, 8000));
}
