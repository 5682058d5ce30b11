// The desktop host module and the viewer's control module logged in to the test gateway: a viewer
// asks, is admitted, gets the whole picture once and then the changes.
#include "DesktopTestSupport.h"
#include "platform/InputSink.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/ScreenImage.h"
#include "remote/Modules/ScreenPlayback.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopHost.h"
#include "fakes/LoopbackAddress.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Passes the place of the running test in the list plus 2, so the first test gets 2 and the second
// 3. A test that is not listed would get 1, so new tests have to be added. It works only while a
// test runs.
QString GatewayAddress()
{
    static const QStringList tests = {
        QStringLiteral("AViewerGetsOneWholePictureAndStaysOpenThroughTheMove"),
        QStringLiteral("TwoViewersAdmittedInOneBatchEachGetOnePicture"),
    };
    const char *name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return orlin::test::Loopback(tests.indexOf(QString::fromLatin1(name)) + 2);
}

// Draws the same picture on each call. The scripted source shows one copy and ExpectWholePicture
// compares with another, so the drawing must not depend on time or state.
QImage Screen()
{
    QImage screen(96, 40, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    painter.fillRect(10, 5, 30, 20, QColor(200, 30, 90));
    painter.fillRect(50, 18, 40, 12, QColor(20, 160, 40));
    return screen;
}

// One viewer: its portal user, control module and window link for the host.
struct Viewer
{
    // The handler keeps a pointer to this object, so a Viewer must stay where it was built and not
    // be copied or moved. It has room for one link: a second host would replace the first.
    Viewer(const QString &address, const QString &name)
        : user(address, name, true, false)
    {
        user.client.AutoSyncEvents = true;
        control.SetClient(&user.client);
        control.OnNewUI = [this](TRmtPDesktopControl *module, const QString &host) {
            link = std::make_unique<RecordingDesktopUI>(host);
            link->SetModule(module);
        };
    }
    // Empty until the host has opened its desktop, so a test may poll it from the start.
    QStringList Log() const { return link ? link->Log() : QStringList(); }
    // Picks the data entries in order of arrival. The first should be the whole picture; changes
    // may follow it.
    QStringList Pictures() const
    {
        QStringList data;
        for (const QString &entry : Log())
            if (entry.startsWith(QStringLiteral("Data ")))
                data << entry;
        return data;
    }

    // Destroyed in reverse order: the link before its module, the module before its client.
    PortalUser user;
    TRmtPDesktopControl control;
    std::unique_ptr<RecordingDesktopUI> link;
};

class DesktopHostGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        for (const char *name : {"viewer", "viewer2", "host"})
            portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
        TRmtPDesktopHostServices services = TRmtPDesktopHostServices::Defaults(nullptr);
        // Replaces the capture service so that the host reads the drawn screen and its input goes
        // to a recorder, not to the machine running the test.
        services.CreateCapture = [] {
            return std::make_unique<TRmtScreenCapture>(std::make_shared<platform::ScriptedFrameSource>(Screen()),
                                                       std::make_shared<platform::RecordingInputSink>());
        };
        host = std::make_unique<TRmtPDesktopHost>(std::move(services));
        // Full colour is needed for the exact comparison of pixels: a lower limit would change the
        // two rectangles.
        host->SetGColorLimit(rdColor32bit);
        host->OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
        // The client is attached before the log-in, so that the module is there when the log-in
        // completes.
        host->SetClient(&hostUser.client);
        LogIn(hostUser);
    }
    void TearDown() override { host->SetClient(nullptr); }

    static void LogIn(PortalUser &user)
    {
        user.client.SetActive(true);
        ASSERT_TRUE(user.log.WaitFor(QStringLiteral("Start"), 8000)) << user.client.GetLoginUserName().toStdString();
    }

    // The whole picture decodes to the host's screen.
    static void ExpectWholePicture(const QString &entry)
    {
        // Cuts the screen part out of a log entry: from "Data I1|C1", mid(5) leaves "I1|C1" and
        // the text before the bar is "I1". Latin-1 turns each character back into one byte, as the
        // data is binary.
        const QByteArray data = entry.mid(5).toLatin1();
        const QByteArray screen = data.left(data.indexOf('|'));
        // A new playback has no earlier picture to build on, so the comparison succeeds only if
        // this one entry carries the entire screen.
        TRmtScreenPlayback playback;
        ASSERT_TRUE(playback.DecodeScreen(screen));
        ASSERT_NE(playback.Image(), nullptr);
        EXPECT_EQ(playback.Image()->Picture().convertToFormat(QImage::Format_RGB32), Screen());
    }

    const QString Address = GatewayAddress();
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    testserver::RemoteGatewayPortal portal{gateway};
    PortalUser hostUser{Address, QStringLiteral("host"), true, false};
    std::unique_ptr<TRmtPDesktopHost> host;
    const QString h = QStringLiteral("host");
};

} // namespace

TEST_F(DesktopHostGatewayTest, AViewerGetsOneWholePictureAndStaysOpenThroughTheMove)
{
    Viewer viewer(Address, QStringLiteral("viewer"));
    LogIn(viewer.user);
    viewer.control.Open(h);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.Pictures().isEmpty(); }, 8000)) << viewer.Log().join(' ').toStdString();
    // The viewer having a picture does not say what the host has noted by then, so the host's side
    // is waited for separately. On failure both logs are printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->IsActiveUser(QStringLiteral("viewer")); }, 8000))
        << hostUser.log.Entries().join(" ").toStdString() << " / " << viewer.Log().join(" ").toStdString();
    EXPECT_TRUE(host->DesktopActive());
    ExpectWholePicture(viewer.Pictures().front());

    // Moved from the first-picture group to the update group without closing; a change arrives.
    QTest::qWait(300);
    // That no close came cannot be waited for; the pause above gives a wrong one time to arrive
    // before the log is read.
    EXPECT_EQ(viewer.Log().first(), QStringLiteral("Open"));
    EXPECT_FALSE(viewer.Log().contains(QStringLiteral("Close"))) << viewer.Log().join(' ').toStdString();
    EXPECT_TRUE(viewer.control.IsDesktopActive(h));

    // The viewer ends it this time. It was the only one, so the host's desktop must become
    // inactive as well.
    viewer.control.Close(h);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->IsActiveUser(QStringLiteral("viewer")); }, 8000));
    EXPECT_FALSE(host->DesktopActive());
}

TEST_F(DesktopHostGatewayTest, TwoViewersAdmittedInOneBatchEachGetOnePicture)
{
    Viewer first(Address, QStringLiteral("viewer")), second(Address, QStringLiteral("viewer2"));
    LogIn(first.user);
    LogIn(second.user);
    // Both asked; the host shows its desktop to both in one batch.
    first.control.Open(h);
    second.control.Open(h);
    // From here to EndSendBatch the client collects what it sends, so both admissions leave
    // together.
    hostUser.client.BeginSendBatch();
    host->OpenDesktopFor(QStringLiteral("viewer"));
    host->OpenDesktopFor(QStringLiteral("viewer2"));
    hostUser.client.EndSendBatch(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return host->IsActiveUser(QStringLiteral("viewer")) && host->IsActiveUser(QStringLiteral("viewer2"));
    }, 8000));
    // Leaves time for a second "Open" or a "Close" that should not come, before the logs are
    // counted.
    QTest::qWait(300);
    for (const Viewer *viewer : {&first, &second}) {
        const QStringList pictures = viewer->Pictures();
        ASSERT_FALSE(pictures.isEmpty());
        // Only the first entry has to be a whole picture, so later ones are not decoded.
        ExpectWholePicture(pictures.front());
        EXPECT_EQ(viewer->Log().count(QStringLiteral("Open")), 1);
        EXPECT_FALSE(viewer->Log().contains(QStringLiteral("Close")));
    }
}
