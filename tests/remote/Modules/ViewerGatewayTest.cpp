// OrlinViewer as its main starts it, against the test gateway and hosts logged in there: it logs
// in, lists the hosts by organisation, finds its host by real name and asks for the desktop.
#include "DesktopTestSupport.h"
#include "ViewerTestSupport.h"
#include "core/SiteSettings.h"
#include "platform/InputSink.h"
#include "remote/Modules/ViewerProgram.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopHost.h"
#include "testserver/RemoteGatewayPortal.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString GatewayAddress()
{
    static const QStringList tests = {
        QStringLiteral("FindsItsHostByRealNameAndAsksForItsDesktop"),
        QStringLiteral("TwoHostsWithOneRealNameOpenNothingUntilOneLeaves"),
    };
    const char *name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return QStringLiteral("127.0.70.%1").arg(tests.indexOf(QString::fromLatin1(name)) + 2);
}

// The desktop host module noting each message it receives as "<name> <code>".
class RecordingDesktopHost : public TRmtPDesktopHost
{
public:
    using TRmtPDesktopHost::TRmtPDesktopHost;
    void HandleDataReceived(QObject *sender, const QString &user, TRmtFunctionInfo *data) override
    {
        if (data) {
            QByteArray code;
            data->to_Code(code);
            std::lock_guard guard(lock_);
            log_ << data->FunctionName + u' ' + QString::fromUtf8(code);
        }
        TRmtPDesktopHost::HandleDataReceived(sender, user, data);
    }
    QStringList Log() const
    {
        std::lock_guard guard(lock_);
        return log_;
    }
    bool Got(const QString &function) const
    {
        for (const QString &entry : Log())
            if (entry.startsWith(function + u' '))
                return true;
        return false;
    }

private:
    mutable std::mutex lock_;
    QStringList log_;
};

TRmtPDesktopHostServices HostServices()
{
    TRmtPDesktopHostServices services = TRmtPDesktopHostServices::Defaults(nullptr);
    services.CreateCapture = [] {
        QImage screen(64, 32, QImage::Format_RGB32);
        screen.fill(Qt::darkCyan);
        return std::make_unique<TRmtScreenCapture>(std::make_shared<platform::ScriptedFrameSource>(screen),
                                                   std::make_shared<platform::RecordingInputSink>());
    };
    services.AskAccess = [](const QString &) { return false; };
    return services;
}

// A host program logged in with the real name and organisation it says of itself.
struct TestHost
{
    TestHost(const QString &address, const QString &name, const QString &realName, const QString &organisation)
        : module(HostServices())
    {
        const GateCipherSettings cipher = GateCipherSettings::FromSite(SiteSettings::process());
        client.AutoSyncEvents = true;
        client.SetGateAddr(address);
        client.SetGatePort(QStringLiteral("7004"));
        client.SetDataEncrypt(16);
        client.SetDataForceEncrypt(true);
        client.SetDataSecureKey(QString::fromLatin1(cipher.SecureKey));
        client.GetModule().ControlAddends = cipher.Addends;
        client.PutModule().ControlAddends = cipher.Addends;
        client.SetLoginUserName(name);
        client.SetLoginPassword(QStringLiteral("pw-") + name);
        client.SetUserVisible(true);
        // Its stored parameters log the Put connection in too, so its logout reaches the gateway.
        client.GwStoreParams = true;
        client.OnCustomLoginData = [realName, organisation](TRmtConnection *, TRmtValue *data) {
            data->GetFunctionInfo()->SetString(QStringLiteral("RealName"), realName.toUtf8());
            data->GetFunctionInfo()->SetString(QStringLiteral("Organization"), organisation.toUtf8());
        };
        client.OnStart = [this](TAbsPortalClient *, TRmtValue *) { started = true; };
        module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
        module.SetClient(&client);
        client.SetActive(true);
    }
    ~TestHost() { module.SetClient(nullptr); }

    TRmtHttpPortalClient client;
    RecordingDesktopHost module;
    std::atomic<bool> started{false};
};

class ViewerGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        portal.AddUser(Stamp, QString());
        for (const char *host : {"host1", "host2"})
            portal.AddUser(QString::fromLatin1(host), QStringLiteral("pw-") + QString::fromLatin1(host));
    }

    std::unique_ptr<TestHost> Host(const QString &name, const QString &realName, const QString &organisation)
    {
        auto host = std::make_unique<TestHost>(Address, name, realName, organisation);
        EXPECT_TRUE(QTest::qWaitFor([&] { return host->started.load(); }, 8000)) << name.toStdString();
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
};

} // namespace

TEST_F(ViewerGateway, FindsItsHostByRealNameAndAsksForItsDesktop)
{
    const auto other = Host(QStringLiteral("host2"), QStringLiteral("010-1111-2222"), QString());
    const auto host = Host(QStringLiteral("host1"), RealName, QStringLiteral("Kesto"));
    std::unique_ptr<TControlMainForm> viewer = StartViewer();
    viewer->xReduceColors->setChecked(true);

    ASSERT_TRUE(QTest::qWaitFor([&] { return host->module.Got(QStringLiteral("desk")); }, 10000))
        << viewer->lblStatus->text().toStdString() << " / " << host->module.Log().join(" | ").toStdString();
    // The colour limit went first, in one batch, then the request.
    const QStringList received = host->module.Log();
    ASSERT_GE(received.size(), 2);
    EXPECT_TRUE(received.first().startsWith(QStringLiteral("chgdesk "))) << received.join(" | ").toStdString();
    EXPECT_TRUE(received.first().contains(QStringLiteral("color:I=;"))) << received.first().toStdString();
    EXPECT_FALSE(other->module.Got(QStringLiteral("desk")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !requested.isEmpty(); }, 8000));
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

TEST_F(ViewerGateway, TwoHostsWithOneRealNameOpenNothingUntilOneLeaves)
{
    const auto first = Host(QStringLiteral("host1"), RealName, QStringLiteral("Kesto"));
    auto second = Host(QStringLiteral("host2"), RealName, QStringLiteral("Kesto"));
    std::unique_ptr<TControlMainForm> viewer = StartViewer();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return viewer->FindHost(QStringLiteral("host1")) && viewer->FindHost(QStringLiteral("host2"));
    }, 8000));
    QTest::qWait(1500);
    EXPECT_FALSE(first->module.Got(QStringLiteral("desk")));
    EXPECT_FALSE(second->module.Got(QStringLiteral("desk")));
    EXPECT_TRUE(requested.isEmpty());

    // The search goes on: once one is left, it is the host.
    second->client.SetActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->module.Got(QStringLiteral("desk")); }, 10000))
        << (viewer->FindHost(QStringLiteral("host2")) ? "host2 still listed" : "host2 gone");
    EXPECT_FALSE(second->module.Got(QStringLiteral("desk")));
}
