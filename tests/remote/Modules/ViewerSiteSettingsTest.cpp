// OrlinViewer on a settings file a person got wrong: each value it needs that is missing or
// malformed, and a malformed value of the file it does not use, stops it at once with the file
// and the line (or the missing entry) on its standard error and in a box. The shipped values start
// it and it logs in.
#include "fakes/LoopbackAddress.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SiteSettingsFile.h"
#include "testserver/RemoteGatewayPortal.h"

#include <gtest/gtest.h>

namespace {

struct BadValue
{
    const char *name;
    QByteArray entry;
    std::optional<QByteArray> value; // none: removed
};

QStringList ViewerCommandLine(ProgramProcess &viewer, const QString &address)
{
    return {QStringLiteral("ORLINREMOTE"),
            QStringLiteral("nobody-here"),
            address,
            QString::number(testserver::RemoteGateway::DefaultPort),
            QStringLiteral("viewer-settings"),
            QStringLiteral("-CONFIG:") + viewer.Folder("XDG_CONFIG_HOME")};
}

TEST(ViewerSiteSettings, AMissingOrMalformedValueIsNamedWithItsFileAndLine)
{
    const QString address = orlin::test::Loopback(70);
    const BadValue cases[] = {
        {"four addends", "RemoteGateControlAddends", QByteArray("37,29,23,15")},
        {"addend breaking the two digits", "RemoteGateControlAddends", QByteArray("37,29,23,15,19")},
        {"no secure key", "RemoteGateSecureKey", std::nullopt},
        {"blank in the secure key", "RemoteGateSecureKey", QByteArray("61 83")},
        {"no settings key", "RemoteSettingsKey", std::nullopt},
        {"no addends", "RemoteGateControlAddends", std::nullopt},
        {"63-digit plug-in key", "PlugInPublicKey", QByteArray(63, 'a')},
    };
    for (const BadValue &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess viewer(QStringLiteral("OrlinViewer"));
        const SiteSettingsFile file(viewer.world.path(), c.entry, c.value);
        ASSERT_TRUE(file.written);
        viewer.env.insert(QStringLiteral("ORLIN_SITE_SETTINGS"), file.path);
        viewer.Start(ViewerCommandLine(viewer, address));
        const QByteArray said = c.value ? file.BadValueText(c.entry) : file.MissingText(c.entry);
        EXPECT_EQ(NamesTheBadFileInItsBox(viewer, said), "");
        if (c.value) {
            EXPECT_FALSE(viewer.Output().contains(*c.value)) << "the value stays out of the message";
        }
    }
}

TEST(ViewerSiteSettings, TheShippedValuesStartItAndItLogsIn)
{
    const QString address = orlin::test::Loopback(71);
    testserver::RemoteGateway gateway{{address, testserver::RemoteGateway::DefaultPort}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    portal.AcceptNewUsers = true;

    ProgramProcess viewer(QStringLiteral("OrlinViewer"));
    const SiteSettingsFile file(viewer.world.path(), "RemoteGateSecureKey", QByteArray("6183"));
    ASSERT_TRUE(file.written);
    viewer.env.insert(QStringLiteral("ORLIN_SITE_SETTINGS"), file.path);
    viewer.Start(ViewerCommandLine(viewer, address));
    ASSERT_TRUE(WaitUntil([&] { return portal.Calls().contains(QStringLiteral("Get")) || !viewer.Running(); }, 60000));
    EXPECT_TRUE(viewer.EndsOn(SIGTERM, 20000)) << viewer.Output().constData();
    EXPECT_EQ(viewer.ExitCode(), 0) << viewer.Output().constData();
    EXPECT_FALSE(viewer.Output().contains("orlin.conf")) << viewer.Output().constData();
}

} // namespace
