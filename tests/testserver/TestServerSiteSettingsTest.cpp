// The test service on settings a person got wrong: it reads the one file --site names, before any
// server listens, and a missing or malformed value ends it with the file and the line on its
// standard error and exit code 1, never with an abort. A bad orlin.conf beside the program is
// not what it reads.
#include "fakes/LoopbackAddress.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SiteSettingsFile.h"
#include "testserver/RemoteGateway.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct BadServiceValue
{
    const char *name;
    const char *mode; // --gateway or --login
    QByteArray entry;
    std::optional<QByteArray> value; // none: removed
};

bool Listens(const QString &address, quint16 port, ProgramProcess &service)
{
    return WaitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(address, port);
            return probe.waitForConnected(200) || !service.Running();
        },
        30000);
}

TEST(TestServerSiteSettings, AMissingOrMalformedValueEndsItWithTheFileAndLine)
{
    const QString address = orlin::test::Loopback(80);
    const BadServiceValue cases[] = {
        {"gateway, four addends", "--gateway", "RemoteGateControlAddends", QByteArray("37,29,23,15")},
        {"gateway, no secure key", "--gateway", "RemoteGateSecureKey", std::nullopt},
        {"gateway, letters in the addends", "--gateway", "RemoteGateControlAddends", QByteArray("37,29,2x,15,12")},
        {"login, four addends", "--login", "RemoteGateControlAddends", QByteArray("37,29,23,15")},
        {"login, no addends", "--login", "RemoteGateControlAddends", std::nullopt},
        {"login, short identification text", "--login", "IdentificationText", QByteArray(33, 'x')},
        {"login, 63-digit plug-in key", "--login", "PlugInPublicKey", QByteArray(63, '7')},
    };
    for (const BadServiceValue &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess service(QStringLiteral("orlin-testserver"));
        const SiteSettingsFile file(service.world.path(), c.entry, c.value);
        ASSERT_TRUE(file.written);
        service.Start({QString::fromLatin1(c.mode), QStringLiteral("--listen"), address, QStringLiteral("--site"),
                       file.path, QStringLiteral("--files"), service.world.filePath(QStringLiteral("files"))});
        ASSERT_TRUE(WaitUntil([&] { return !service.Running(); }, 30000)) << service.Output().constData();
        const QByteArray said = c.value ? file.BadValueText(c.entry) : file.MissingText(c.entry);
        EXPECT_TRUE(service.Output().contains(said)) << service.Output().constData();
        EXPECT_EQ(service.process.exitStatus(), QProcess::NormalExit) << service.Output().constData();
        EXPECT_EQ(service.ExitCode(), 1) << service.Output().constData();
    }
}

// The program with a malformed orlin.conf beside it (a link to it in a folder of the test) and a
// good file named by --site: it runs on the named file, in both modes, and ends cleanly.
TEST(TestServerSiteSettings, TheFileSiteNamesIsTheOneItReads)
{
    const QString address = orlin::test::Loopback(81);
    QTemporaryDir beside(QCoreApplication::applicationDirPath() + QStringLiteral("/beside-XXXXXX"));
    ASSERT_TRUE(beside.isValid());
    const QString program = beside.filePath(QStringLiteral("orlin-testserver"));
    ASSERT_EQ(::link(QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/orlin-testserver")),
                     QFile::encodeName(program)),
              0);
    const SiteSettingsFile bad(beside.path(), "RemoteGateControlAddends", QByteArray("37,29,23,15"));
    ASSERT_TRUE(bad.written);
    const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(program);

    for (const char *mode : {"--gateway", "--login"}) {
        SCOPED_TRACE(mode);
        ProgramProcess service(relative);
        const SiteSettingsFile good(service.world.path(), "RemoteGateSecureKey", QByteArray("6183"));
        ASSERT_TRUE(good.written);
        service.Start({QString::fromLatin1(mode), QStringLiteral("--listen"), address, QStringLiteral("--site"),
                       good.path, QStringLiteral("--files"), service.world.filePath(QStringLiteral("files"))});
        ASSERT_TRUE(Listens(address, testserver::RemoteGateway::DefaultPort, service));
        ASSERT_TRUE(service.Running()) << service.Output().constData();
        EXPECT_TRUE(service.EndsOn(SIGTERM, 10000)) << service.Output().constData();
        EXPECT_EQ(service.ExitCode(), 0) << service.Output().constData();
    }
}

} // namespace
