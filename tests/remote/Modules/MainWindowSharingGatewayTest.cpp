// "Show My Desktop to Host" from the viewer's main window through the test gateway: the host user
// chosen in the list gets this display's picture and its mouse never reaches this desktop.
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/ControlMainForm.h"
#include "remote/Modules/ControlMainFormSharing.h"
#include "remote/Modules/ScreenImage.h"
#include "remote/Modules/ScreenPlayback.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "testserver/RemoteTestDesktopViewer.h"
#include "testserver/RemoteTestHost.h"
#include "fakes/LoopbackAddress.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Runs both ends in one process: a gateway on a loopback address, a host client with a desktop
// viewer logged in as hana, and the main window logged in as vera. The main window captures a
// scripted picture and plays input into a recording sink, so the test can compare what was sent
// and see what was played. Both sides must be logged in before the share is opened, and the
// picture is awaited before the click is sent.
const QString Address = orlin::test::Loopback(2);

// Serves as both the captured desktop and the expected result. The width of 80 is already a
// multiple of four, the step to which a region is widened, so the decoded picture can be compared
// whole.
QImage Screen()
{
    QImage screen(80, 48, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    painter.fillRect(8, 6, 30, 20, QColor(30, 90, 200));
    return screen;
}

} // namespace

TEST(MainWindowSharingGateway, TheChosenHostSeesThisDesktopAndItsMouseIsDropped)
{
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    testserver::RemoteGatewayPortal portal{gateway};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    // The logins below must follow the same rule of pw- plus the name.
    for (const char *name : {"vera", "hana"})
        portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
    QTemporaryDir dir;

    testserver::RemoteTestHost host({Address, testserver::RemoteGateway::DefaultPort, QStringLiteral("hana"),
                                     QStringLiteral("pw-hana"), PortalCipher(), dir.path() + QStringLiteral("/host-inbox")});
    host.Client().AutoSyncEvents = true;
    testserver::RemoteTestDesktopViewer hostViewer(host.Client());
    host.LogIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Client().IsLoggedIn(); }, 8000));

    TControlMainFormEnvironment environment;
    environment.HomeFolder = dir.path() + QStringLiteral("/");
    environment.InboxFolder = dir.path() + QStringLiteral("/INBOX/");
    environment.SettingsFile = dir.path() + QStringLiteral("/viewer.inf");
    environment.SettingsKey = "test key";
    environment.Cipher = PortalCipher();
    QStringList boxes;
    // Answering No makes the share cover the whole VirtualDesktop rectangle. The lambda holds
    // boxes by reference, so boxes is declared before the form that keeps the callback.
    environment.MessageBox = [&](QWidget *, const QString &text, QMessageBox::Icon, QMessageBox::StandardButtons) {
        boxes << text;
        return QMessageBox::No;
    };
    TControlMainForm form(std::move(environment));
    auto *sharing = new TControlMainFormSharing(form);
    auto sink = std::make_shared<platform::RecordingInputSink>();
    // Each call makes a new capture, but all write to one sink, which the test also holds so that
    // it can read the events afterwards.
    sharing->PDesktopHost.Services.CreateCapture = [sink] {
        return std::make_unique<TRmtScreenCapture>(std::make_shared<platform::ScriptedFrameSource>(Screen()), sink);
    };
    // The exact comparison below needs full colour, as a lower limit would change pixel values.
    sharing->PDesktopHost.SetGColorLimit(rdColor32bit);
    sharing->VirtualDesktop = [] { return QRect(0, 0, 80, 48); };

    TRmtHttpPortalClient &client = form.PClient();
    client.SetGateAddr(Address);
    client.SetGatePort(QString::number(testserver::RemoteGateway::DefaultPort));
    client.SetDataSecureKey(QString::fromLatin1(PortalCipher().SecureKey));
    client.SetLoginUserName(QStringLiteral("vera"));
    client.SetLoginPassword(QStringLiteral("pw-vera"));
    client.SetUserVisible(true);
    client.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.IsLoggedIn(); }, 8000));

    auto *item = new QTreeWidgetItem;
    item->setText(TControlMainForm::colClientName, QStringLiteral("hana"));
    TControlMainForm::AddToGroup(form.eUsers, item, QStringLiteral("Org"));
    form.eUsers->setCurrentItem(item);
    sharing->btnShowMyDesktopClick();
    ASSERT_EQ(boxes, QStringList{TControlMainFormSharing::ShowDesktopQuestion});
    hostViewer.View(QStringLiteral("vera"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !hostViewer.Screens().isEmpty(); }, 15000));
    TRmtScreenPlayback playback;
    ASSERT_TRUE(playback.DecodeScreen(hostViewer.Screens().front()));
    ASSERT_NE(playback.Image(), nullptr);
    // QImage equality also compares the format, so the decoded picture is converted to that of
    // Screen().
    EXPECT_EQ(playback.Image()->Picture().convertToFormat(QImage::Format_RGB32), Screen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sharing->ConnectedUsers() == QStringList{"hana"}; }, 8000));

    hostViewer.Click(QStringLiteral("vera"), 10, 10);
    host.Client().SendNow(nullptr);
    // Nothing signals that a click was dropped, so it gets a fixed half second to arrive before
    // the sink is read.
    QTest::qWait(500);
    for (const auto &event : sink->events())
        EXPECT_NE(event.kind, platform::RecordingInputSink::Event::Mouse);

    sharing->btnCloseMyDesktopClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sharing->ConnectedUsers().isEmpty(); }, 8000));
    EXPECT_FALSE(sharing->PDesktopHost.GAllowView());
    client.SetActive(false);
    host.LogOut();
}
