// The stand-in host program as the remote-control plug-in uses it: started with the host's
// command line it logs in to the gateway under the real name it was given, shows its window of
// class "THostMainForm", and logs out and ends when another program posts it message 2028.
#include "core/SiteSettings.h"
#include "platform/Messages.h"
#include "platform/Programs.h"
#include "remote/Lib/RmtHttpPortalClient.h"
#include "testserver/RemoteGatewayPortal.h"
#include "testserver/TestHostProgram.h"
#include "fakes/LoopbackAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(30);
constexpr int ProcessTimeoutMs = 20000;

// A viewer's portal client under a one-time name, told of every host that logs in or out.
struct NotifiedViewer
{
    NotifiedViewer(const QString &address, const GateCipherSettings &cipher)
    {
        client.SetGateAddr(address);
        client.SetGatePort(QStringLiteral("7004"));
        client.SetDataEncrypt(16);
        client.SetDataForceEncrypt(true);
        client.SetDataSecureKey(QString::fromLatin1(cipher.SecureKey));
        client.SetLoginUserName(QStringLiteral("20261214093000999"));
        client.SetUserNotify(true);
        client.SetUserVisible(false);
        client.OnUserLoggedIn = [this](TAbsPortalClient *, const QString &u) { events << "in " + u; };
        client.OnUserLoggedOut = [this](TAbsPortalClient *, const QString &u) { events << "out " + u; };
        client.AutoSyncEvents = true;
        client.SetActive(true);
    }
    ~NotifiedViewer() { client.SetActive(false); }
    QString RealNameOf(const QString &user) const
    {
        const auto info = client.LoggedUserInfo(user);
        return info ? info->GetText(QStringLiteral("info_realname")) : QString();
    }

    TRmtHttpPortalClient client;
    QStringList events;
};

QString Program(const char *name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

// Ends a program a test started, whatever happened.
void End(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

TEST(TestHostProgram, OnlyTheHostsCommandLineStartsIt)
{
    using testserver::THostMainForm;
    const auto line = THostMainForm::Parse({"ORLINREMOTE", "01055512345", "10.1.2.3", "7004", "20261214093000123"});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->RealName, QStringLiteral("01055512345"));
    EXPECT_EQ(line->Address, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(line->Port, 7004);
    EXPECT_EQ(line->User, QStringLiteral("20261214093000123"));
    for (const QStringList &wrong : {QStringList{"orlinremote", "a", "h", "7004", "u"},
                                     QStringList{"ORLINREMOTE", "a", "h", "7004"},
                                     QStringList{"ORLINREMOTE", "a", "h", "7004", ""},
                                     QStringList{"ORLINREMOTE", "a", "h", "70000", "u"}})
        EXPECT_FALSE(THostMainForm::Parse(wrong)) << wrong.join(' ').toStdString();
}

TEST(TestHostProgram, LogsInUnderItsRealNameAndEndsOnTheLogoutMessage)
{
    const QString program = Program("orlin-testhost");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    const GateCipherSettings cipher = GateCipherSettings::FromSite(SiteSettings::process());
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, cipher}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    portal.AcceptNewUsers = true;

    NotifiedViewer viewer(Address, cipher);
    QStringList &events = viewer.events;

    // Both programs find windows in one private folder.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    platform::setProgramsFolder(QDir(runtime.path()).filePath(QStringLiteral("orlin")));
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // On a display (Xvfb) the program shows its window there and offers that screen.
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty())
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    const QString user = QStringLiteral("20261214093000123");
    host.start(program, {"ORLINREMOTE", "01055512345", Address, "7004", user});
    ASSERT_TRUE(host.waitForStarted(ProcessTimeoutMs));
    // Whatever happens below, the program does not outlive the test.
    const auto end = qScopeGuard([&] { End(host); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("in " + user); }, ProcessTimeoutMs))
        << events.join(' ').toStdString() << host.readAll().constData();
    EXPECT_EQ(viewer.RealNameOf(user), QStringLiteral("01055512345"));
    platform::ProgramWindowRef window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(window = platform::FindWindow("THostMainForm")).isNull(); },
                                ProcessTimeoutMs));
    EXPECT_EQ(window.Pid, host.processId());

    // Another program's message the window does not take changes nothing.
    ASSERT_TRUE(platform::PostProgramMessage(window, platform::WM_USER + 5));
    QTest::qWait(300);
    EXPECT_EQ(host.state(), QProcess::Running);

    ASSERT_TRUE(platform::PostProgramMessage(window, testserver::THostMainForm::WM_REMOTE_LOGOUT));
    // Waiting serves the gateway, which answers the program's logout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, ProcessTimeoutMs))
        << host.readAll().constData();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().constData();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.contains("out " + user); }, ProcessTimeoutMs))
        << events.join(' ').toStdString() << " / " << portal.Calls().join(' ').toStdString();
    EXPECT_TRUE(platform::FindWindow("THostMainForm").isNull());
    platform::setProgramsFolder(QString());
}

TEST(TestHostProgram, TheTestServiceCanPlayTheHostBesideItsGateway)
{
    const QString address = orlin::test::Loopback(31);
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(Program("orlin-testserver"),
                 {"--gateway", "--listen", address, "--remote-host", "01055512345", "--host-user", "hosting"});
    ASSERT_TRUE(server.waitForStarted(ProcessTimeoutMs));
    const auto end = qScopeGuard([&] { End(server); });
    // Its gateway lets the viewer in under a name it never heard of, and the host is there.
    NotifiedViewer viewer(address, GateCipherSettings::FromSite(SiteSettings::process()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.events.contains("in hosting"); }, ProcessTimeoutMs))
        << viewer.events.join(' ').toStdString() << server.readAll().constData();
    EXPECT_EQ(viewer.RealNameOf(QStringLiteral("hosting")), QStringLiteral("01055512345"));
}
