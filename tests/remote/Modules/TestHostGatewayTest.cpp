// The test service's remote host, as a viewer meets it through the gateway: found by its real
// name, it asks the person at the host before showing the desktop, then shows its fixed picture,
// lists the viewer in its window and records the viewer's input.
#include "DesktopTestSupport.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/ScreenImage.h"
#include "remote/Modules/ScreenPlayback.h"
#include "testserver/TestHostProgram.h"
#include "fakes/LoopbackAddress.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(20);
const QString RealName = QStringLiteral("01055512345");

// Keeps the screen data apart from the cursor data, whatever bytes they hold.
class PictureLink : public RecordingDesktopUI
{
public:
    using RecordingDesktopUI::RecordingDesktopUI;
    void Call_Data(QObject *sender, const QByteArray &screen, const QByteArray &cursor) override
    {
        {
            std::lock_guard guard(lock);
            if (first.isEmpty())
                first = screen;
        }
        RecordingDesktopUI::Call_Data(sender, screen, cursor);
    }
    QByteArray First() const
    {
        std::lock_guard guard(lock);
        return first;
    }

private:
    mutable std::mutex lock;
    QByteArray first;
};

} // namespace

TEST(TestHostGateway, AViewerFindsTheHostByRealNameAndSeesItsPictureOnceAllowed)
{
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    portal.AcceptNewUsers = true; // both log in under one-time names
    QTemporaryDir inbox;
    testserver::RemoteTestHost::Options options;
    options.Address = Address;
    options.User = QStringLiteral("20261214093000123");
    options.Password = QStringLiteral("pw-20261214093000123");
    options.Cipher = PortalCipher();
    options.Inbox = inbox.path();
    options.RealName = RealName;
    options.ConfirmLogins = true;
    testserver::THostMainForm form(options); // logs in at once
    testserver::RemoteTestHost &host = form.Host();
    host.Desktop().SetGColorLimit(rdColor32bit); // every colour as it is, to compare
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.LoggedIn(); }, 8000));

    PortalUser viewer(Address, QStringLiteral("viewer"), false, true);
    viewer.client.AutoSyncEvents = true;
    TRmtPDesktopControl control;
    control.SetClient(&viewer.client);
    std::unique_ptr<PictureLink> link;
    control.OnNewUI = [&](TRmtPDesktopControl *module, const QString &user) {
        link = std::make_unique<PictureLink>(user);
        link->SetModule(module);
    };
    viewer.client.SetActive(true);
    ASSERT_TRUE(viewer.log.WaitFor(QStringLiteral("UserLoggedIn ") + options.User, 8000))
        << viewer.log.Entries().join(' ').toStdString();
    // What the viewer searches: the real name and organisation, and no controller's mark.
    const auto info = viewer.client.LoggedUserInfo(options.User);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetText(QStringLiteral("info_realname")), RealName);
    EXPECT_EQ(info->GetText(QStringLiteral("info_Organization")), QStringLiteral("Tormavix"));

    control.Open(options.User);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Prompts().Question(QStringLiteral("viewer")) != nullptr; }, 8000));
    EXPECT_FALSE(link && link->Log().join(' ').contains(QStringLiteral("Data ")));
    host.Prompts().Question(QStringLiteral("viewer"))->button(QMessageBox::Yes)->click();

    ASSERT_TRUE(QTest::qWaitFor([&] { return link && !link->First().isEmpty(); }, 8000));
    TRmtScreenPlayback playback;
    ASSERT_TRUE(playback.DecodeScreen(link->First()));
    ASSERT_NE(playback.Image(), nullptr);
    EXPECT_EQ(playback.Image()->Picture().convertToFormat(QImage::Format_RGB32),
              testserver::RemoteTestHost::TestPicture());

    // The host's window lists the viewer; the viewer's pointer reaches the recording sink.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Desktop().IsActiveUser(QStringLiteral("viewer")); }, 8000));
    auto *viewers = form.findChild<QListWidget *>(QStringLiteral("eConnected"));
    ASSERT_NE(viewers, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewers->count() == 1; }, 8000));
    EXPECT_EQ(viewers->item(0)->text(), QStringLiteral("viewer"));
    ASSERT_NE(host.RecordedInput(), nullptr);
    control.Send_MouseMove(options.User, 100, 50, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.RecordedInput()->events().isEmpty(); }, 8000));

    control.Close(options.User);
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewers->count() == 0; }, 8000));
    viewer.client.SetActive(false);
}
