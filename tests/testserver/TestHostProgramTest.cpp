// The stand-in host program as the remote-control plug-in uses it: started with the host's
// command line it logs in to the gateway under the real name it was given, shows its window of
// class "THostMainForm", and logs out and ends when another program posts it message 2028.
#include "core/SiteSettings.h"
#include "platform/Messages.h"
#include "platform/Programs.h"
#include "remote/Lib/RmtHttpPortalClient.h"
#include "testserver/RemoteGatewayPortal.h"
#include "testserver/TestHostProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString Address = QStringLiteral("127.0.68.30");
constexpr int ProcessTimeoutMs = 20000;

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
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orlin-testhost"));
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    const GateCipherSettings cipher = GateCipherSettings::FromSite(SiteSettings::process());
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, cipher}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    portal.AcceptNewUsers = true;

    // The viewer's side: told of every host that logs in.
    TRmtHttpPortalClient viewer;
    viewer.SetGateAddr(Address);
    viewer.SetGatePort(QStringLiteral("7004"));
    viewer.SetDataEncrypt(16);
    viewer.SetDataForceEncrypt(true);
    viewer.SetDataSecureKey(QString::fromLatin1(cipher.SecureKey));
    viewer.SetLoginUserName(QStringLiteral("20261214093000999"));
    viewer.SetUserNotify(true);
    viewer.SetUserVisible(false);
    QStringList events;
    viewer.OnUserLoggedIn = [&](TAbsPortalClient *, const QString &u) { events << "in " + u; };
    viewer.OnUserLoggedOut = [&](TAbsPortalClient *, const QString &u) { events << "out " + u; };
    viewer.AutoSyncEvents = true;
    viewer.SetActive(true);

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
    const auto end = qScopeGuard([&] {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
    });

    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains("in " + user); }, ProcessTimeoutMs))
        << events.join(' ').toStdString() << host.readAll().constData();
    const auto info = viewer.LoggedUserInfo(user);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetText(QStringLiteral("info_realname")), QStringLiteral("01055512345"));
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
    viewer.SetActive(false);
    platform::setProgramsFolder(QString());
}
