// The remote-control plug-in with the real programs on an X display (run under Xvfb; skipped
// without DISPLAY): accepting starts the test host program as OrlinHost, which logs in to a test
// gateway under the requester's id; the requester's copy then starts the real OrlinViewer, whose
// desktop window on the display shows the host's picture; closing the requester's form ends both
// programs.
#include "QuarnRelay.h"
#include "core/SiteSettings.h"
#include "platform/FrameSource.h"
#include "remote/Lib/RmtCryptClient.h"
#include "testserver/RemoteGateway.h"
#include "testserver/RemoteGatewayPortal.h"
#include "testserver/RemoteTestHost.h"
#include "fakes/LoopbackAddress.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

using namespace plugintest;

namespace {

const QString Address = orlin::test::Loopback(21);

// The site's settings with the relay on the test's own address.
QByteArray SiteWithRelay(const QString &address)
{
    QFile file(QDir(qEnvironmentVariable("ORLIN_SOURCE_DIR")).filePath(QStringLiteral("site/orlin.conf")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray &line : lines)
        if (line.startsWith("RemoteRelayAddress="))
            line = "RemoteRelayAddress=" + address.toUtf8();
    return lines.join('\n');
}

// A top-level window of the display whose name starts with title, in root coordinates.
QRect DisplayWindow(const QString &title)
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!tree.waitForFinished(5000))
        return {};
    // 0x400007 "Title": ("class" "Class")  800x600+0+0  +0+0
    static const QRegularExpression line(
        QStringLiteral("\"([^\"]*)\".*\\s(\\d+)x(\\d+)[+-]\\d+[+-]\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString &row : QString::fromUtf8(tree.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch m = line.match(row);
        if (m.hasMatch() && m.captured(1).startsWith(title))
            return QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    return {};
}

// How many pixels of area on the display are near colour.
int PixelsNear(platform::FrameSource &display, const QRect &area, QColor colour)
{
    const QRect rect = area.intersected(display.desktop());
    if (rect.isEmpty())
        return 0;
    QImage shot(rect.size(), QImage::Format_RGB32);
    if (!display.capture(rect, shot.bits(), shot.bytesPerLine()))
        return 0;
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            count += std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40 &&
                     std::abs(pixel.blue() - colour.blue()) < 40;
        }
    return count;
}

class QuarnOnDisplay : public Quarn
{
protected:
    void SetUp() override
    {
        display = platform::createX11FrameSource();
        if (!display)
            GTEST_SKIP() << "no X display";
        QFile file(settings.filePath(QStringLiteral("orlin.conf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SiteWithRelay(Address));
        file.close();
        // The plug-ins and the viewer read these settings; the test host reads the ones beside its
        // own file (the same keys).
        qputenv("ORLIN_SITE_SETTINGS", file.fileName().toUtf8());
        Quarn::SetUp();
    }
    void TearDown() override
    {
        if (!display)
            return;
        Quarn::TearDown();
        qunsetenv("ORLIN_SITE_SETTINGS");
        qputenv("QT_QPA_PLATFORM", platform);
    }

    std::unique_ptr<platform::FrameSource> display;
    QTemporaryDir settings;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM"); // the programs started get their own
};

qint64 WindowPid(const char *windowClass)
{
    return platform::FindWindow(QLatin1String(windowClass)).Pid;
}

TEST_F(QuarnOnDisplay, AcceptingStartsTheHostTheViewerShowsItsPictureAndClosingEndsBoth)
{
    const SiteSettings site = SiteSettings::fromFile(settings.filePath(QStringLiteral("orlin.conf")));
    testserver::RemoteGateway gateway{
        {Address, testserver::RemoteGateway::DefaultPort, GateCipherSettings::FromSite(site)}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    portal.AcceptNewUsers = true;

    const QString programs = QCoreApplication::applicationDirPath();
    ASSERT_TRUE(lee.Copy.AddProgram(QStringLiteral("OrlinHost"), programs + QStringLiteral("/orlin-testhost")));
    ASSERT_TRUE(
        kim.Copy.AddProgram(QStringLiteral("OrlinViewer"), programs + QStringLiteral("/plugin/107/Quarn/OrlinViewer")));

    Invite({"lee"});
    ASSERT_TRUE(Spin([&] { return lee.Own != nullptr; }));
    // The host program offers its fixed picture (no display); the viewer, started later, shows its
    // window on the display.
    Control<QPushButton>(lee, "Btn_Accept")->click();
    qputenv("QT_QPA_PLATFORM", "xcb");

    ASSERT_TRUE(Spin([] { return WindowPid("THostMainForm") > 0; }, 30000)) << "the host program's window";
    const qint64 hostPid = WindowPid("THostMainForm");
    ASSERT_TRUE(Spin([] { return WindowPid("TControlMainForm") > 0; }, 30000)) << "the viewer was not started";
    const qint64 viewerPid = WindowPid("TControlMainForm");

    // The viewer found the host under the requester's id and shows its desktop.
    const QImage picture = testserver::RemoteTestHost::TestPicture();
    QRect window;
    const auto shows = [&](QColor colour) {
        return PixelsNear(*display, window, colour) > 200;
    };
    ASSERT_TRUE(Spin(
        [&] {
            window = DisplayWindow(QStringLiteral("Desktop Control"));
            return window.isValid() && shows(picture.pixelColor(20, 20)) && shows(picture.pixelColor(160, 50)) &&
                   shows(picture.pixelColor(50, 120));
        },
        30000))
        << "the viewer's desktop window " << window.width() << "x" << window.height();
    EXPECT_TRUE(portal.Calls().contains(QStringLiteral("Host")));

    // Closing the requester's form ends the viewer; the invited side hears the end and its host
    // program logs out and leaves on message 2028.
    Control<QPushButton>(kim, "Btn_Close")->click();
    EXPECT_TRUE(Spin([&] { return !platform::StartedProcess(viewerPid).isRunning(); }, 15000));
    EXPECT_TRUE(Spin([&] { return !platform::StartedProcess(hostPid).isRunning(); }, 15000));
    EXPECT_TRUE(Spin([&] { return CountCalls(PlugIn::PCB_CLOSED) == 2; }, 15000));
    // Both logged out at the gateway: neither had to be killed.
    EXPECT_TRUE(Spin([&] { return portal.Calls().count(QStringLiteral("Logout")) == 2; }, 5000))
        << portal.Calls().join(u' ').toStdString();
}

} // namespace
