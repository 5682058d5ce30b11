// OrlinViewer as the plug-in starts it, against the test gateway and a host showing its display:
// the desktop window shows the host's picture, a click in the fitted view reaches the host's input
// at the host's coordinates, giving back control releases Alt on the host, the host ending the
// session shows in the window, and the program ends after its last window.
#include "DesktopTestSupport.h"
#include "core/SiteSettings.h"
#include "platform/InputSink.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/ControlDesktopWindows.h"
#include "remote/Modules/ViewerProgram.h"
#include "remote/Modules/rdDesktopViewer.h"
#include "remote/Modules/rmtScreenCapture.h"
#include "remote/Modules/rmtpDesktopHost.h"
#include "fakes/LoopbackAddress.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(9);
const QString Stamp = QStringLiteral("20120503140509");

QImage HostScreen()
{
    QImage screen(1600, 1200, QImage::Format_RGB32);
    screen.fill(QColor(20, 60, 120));
    QPainter painter(&screen);
    painter.fillRect(100, 80, 600, 400, QColor(240, 240, 240));
    painter.fillRect(900, 700, 500, 300, QColor(200, 40, 60));
    return screen;
}

const SiteSettings &Site()
{
    static const SiteSettings site = SiteSettings::fromFile(
        QDir(qEnvironmentVariable("ORLIN_SOURCE_DIR")).filePath(QStringLiteral("site/orlin.conf")));
    return site;
}

TrdDesktopViewer *OpenWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<TrdDesktopViewer *>(widget); window && !window->isHidden())
            return window;
    return nullptr;
}

} // namespace

TEST(ViewerEndToEnd, HostDesktopInAWindowWithControlAndTheEnd)
{
    QTemporaryDir data;
    const GateCipherSettings cipher = GateCipherSettings::FromSite(Site());
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, cipher}};
    ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
    testserver::RemoteGatewayPortal portal{gateway};
    portal.AddUser(QStringLiteral("host"), QStringLiteral("pw-host"));
    portal.AddUser(Stamp, QString());

    // The host: its display as a scripted desktop, its input recorded; it names its user "kim".
    auto sink = std::make_shared<platform::RecordingInputSink>();
    TRmtPDesktopHostServices services = TRmtPDesktopHostServices::Defaults(nullptr);
    services.CreateCapture = [sink] {
        return std::make_unique<TRmtScreenCapture>(std::make_shared<platform::ScriptedFrameSource>(HostScreen()), sink);
    };
    services.AskAccess = [](const QString &, std::function<void(bool)> answer) { answer(false); };
    TRmtPDesktopHost host(std::move(services));
    host.SetGColorLimit(rdColor32bit);
    host.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) {
        allow = true;
    };
    PortalUser hostUser{Address, QStringLiteral("host"), true, false};
    hostUser.client.SetDataSecureKey(QString::fromLatin1(cipher.SecureKey));
    hostUser.client.GetModule().ControlAddends = cipher.Addends;
    hostUser.client.PutModule().ControlAddends = cipher.Addends;
    hostUser.client.OnCustomLoginData = [](TRmtConnection *, TRmtValue *value) {
        if (TRmtFunctionInfo *call = value ? value->GetFunctionInfo() : nullptr)
            call->SetString(QStringLiteral("RealName"), QByteArrayLiteral("kim"));
    };
    host.SetClient(&hostUser.client);
    hostUser.client.SetActive(true);
    ASSERT_TRUE(hostUser.log.WaitFor(QStringLiteral("Start"), 8000));

    // The viewer as the plug-in starts it.
    TViewerEnvironment environment;
    environment.CommandLine = {data.filePath(QStringLiteral("OrlinViewer")),
                               QStringLiteral("ORLINREMOTE"),
                               QStringLiteral("kim"),
                               Address,
                               QStringLiteral("7004"),
                               Stamp};
    environment.DataFolder = data.path();
    environment.Site = &Site();
    environment.Window.MessageBox = [](QWidget *, const QString &, QMessageBox::Icon, QMessageBox::StandardButtons) {
        return QMessageBox::Ok;
    };
    environment.Window.RunDialog = [](QDialog *) {
        return false;
    };
    std::unique_ptr<TControlMainForm> viewer = MakeViewer(std::move(environment));
    ASSERT_NE(viewer, nullptr);
    QSignalSpy ended(viewer.get(), &TControlMainForm::closed);

    TrdDesktopViewer *window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = OpenWindow()) && window->myUI.ScreenReady(); }, 15000));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Desktop Control - host"));
    window->myUI.Pointer.IsForeground = [](const QWidget *) {
        return true;
    };
    window->myUI.Pointer.WidgetUnderPointer = [window] {
        return window->pImage;
    };
    window->myUI.Pointer.RefreshPointer = {};

    // 1:1 the window shows the host's pixels.
    window->btnScale->setChecked(false);
    window->btnScaleClick();
    window->pImage->DrawNow(true);
    EXPECT_EQ(window->pImage->Canvas().convertToFormat(QImage::Format_RGB32), HostScreen());

    // Fitted into 800 x 450, a click at (300, 150) is the host's (800, 400).
    window->btnScale->setChecked(true);
    window->btnScaleClick();
    window->setWindowState(Qt::WindowNoState);
    window->resize(800, 450);
    window->Scroll->resize(800, 450);
    window->pImage->resize(800, 450);
    window->pImage->DrawNow(true);
    ASSERT_DOUBLE_EQ(window->myUI.Scale(), 0.375);
    sink->clear();
    QTest::mouseClick(window->pImage, Qt::LeftButton, {}, QPoint(300, 150));
    const auto mouse = [&] {
        QStringList events;
        for (const auto &e : sink->events())
            if (e.kind == platform::RecordingInputSink::Event::Mouse)
                events << QStringLiteral("%1:%2,%3").arg(e.flags, 0, 16).arg(e.dx).arg(e.dy);
        return events;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouse().contains(QStringLiteral("2:0,0")); }, 8000))
        << mouse().join(' ').toStdString();
    EXPECT_TRUE(mouse().contains(QStringLiteral("8001:32768,21845"))) << mouse().join(' ').toStdString();

    // Alt held while control is given back: up, down and up again on the host.
    QTest::keyPress(window, Qt::Key_Alt);
    const auto alt = [&] {
        QStringList keys;
        for (const auto &e : sink->events())
            if (e.kind == platform::RecordingInputSink::Event::Key && e.virtualKey == 18)
                keys << ((e.flags & 2) ? QStringLiteral("up") : QStringLiteral("down"));
        return keys;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return alt() == QStringList{"down"}; }, 8000)) << alt().join(' ').toStdString();
    window->myUI.ReleaseControl(nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return alt() == QStringList({"down", "up", "down", "up"});
        },
        8000))
        << alt().join(' ').toStdString();
    EXPECT_FALSE(window->myUI.InControl());

    // The host ends the session.
    host.CloseDesktopFor(Stamp);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->sStatus->text() == QStringLiteral("Host PC 데스크탑 세션이 종료되었습니다."); }, 8000));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Closed by Host")));

    // The last window closes; the next check ends the program.
    // A close while the module is still inside the link completes with the link's log-out notice.
    QPointer<TrdDesktopViewer> closing = window;
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 8000));
    viewer->Tm_Check_ViewerTimer();
    EXPECT_EQ(ended.count(), 1);
    host.SetClient(nullptr);
}
