// The viewer main window's desktop windows: a window per admitted host set up from the option
// controls, the options' view commands reaching every open window, file access only for opened
// hosts, and the program ending once the last window has closed.
#include "remote/Modules/ControlDesktopWindows.h"
#include "DesktopTestSupport.h"
#include "fakes/RecordingPortalClient.h"
#include "remote/Modules/ControlMainForm.h"
#include "remote/Modules/ViewerProgram.h"
#include "remote/Modules/rdDesktopViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ControlDesktopWindowsTest : public ::testing::Test
{
protected:
    ControlDesktopWindowsTest()
        : form(Environment())
        , windows(&AttachViewerPanels(form))
    {
        form.PDesktopControl().SetClient(&client);
    }

    TControlMainFormEnvironment Environment()
    {
        TControlMainFormEnvironment environment;
        environment.HomeFolder = home.path() + QLatin1Char('/');
        environment.SettingsFile = home.filePath(QStringLiteral("OrlinViewer.inf"));
        environment.InboxFolder = home.filePath(QStringLiteral("INBOX/"));
        environment.ProgramFile = home.filePath(QStringLiteral("OrlinViewer"));
        environment.SettingsKey = "settings-key";
        environment.MessageBox = [](QWidget *, const QString &, QMessageBox::Icon, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        environment.RunDialog = [](QDialog *) {
            return false;
        };
        return environment;
    }

    QTemporaryDir home;
    TControlMainForm form;
    TControlDesktopWindows *windows; // a child of the form
    RecordingPortalClient client;
};

} // namespace

TEST_F(ControlDesktopWindowsTest, AdmittedHostGetsAWindowSetUpFromTheOptions)
{
    form.xKeyMapping->setChecked(false);
    form.xSmoothView->setChecked(true);
    form.xForceCursor->setChecked(false);
    form.xFullScreen->setChecked(true);
    form.cbControlMode->setCurrentIndex(1); // "Support mode"

    // The module asks the main window for a window once the host admitted the viewer.
    form.PDesktopControlNewUI(&form.PDesktopControl(), QStringLiteral("kim"));
    TrdDesktopViewer *window = windows->Window(QStringLiteral("KIM"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->myUI.UserName(), QStringLiteral("kim"));
    EXPECT_EQ(window->myUI.Module(), &form.PDesktopControl());
    EXPECT_EQ(window->FileTransfer(), &windows->PFileTrans);
    EXPECT_FALSE(window->myUI.MapKeys);
    EXPECT_TRUE(window->myUI.SmoothScale());
    EXPECT_FALSE(window->myUI.ExactCursor());
    EXPECT_EQ(window->myUI.ControlMode(), TRmtPDesktopControlMode::rmtpAutoControl);
    EXPECT_TRUE(window->OpenInFullScreen);
    EXPECT_TRUE(form.Tm_Check_Viewer.isActive());

    // Files go only to and from a host whose desktop was opened here; the inbox is the home's.
    const auto allowed = [&](const char *user) {
        bool allow = false;
        windows->PFileTrans.OnQueryAccess(&windows->PFileTrans, QString::fromLatin1(user), allow);
        return allow;
    };
    EXPECT_TRUE(allowed("kim"));
    EXPECT_FALSE(allowed("lee"));
    EXPECT_EQ(windows->PFileTrans.FileInboxPath, home.filePath(QStringLiteral("INBOX/")));
    EXPECT_FALSE(windows->PFileTrans.GetRight(TRmtFileRight::Browse, false));
    EXPECT_FALSE(windows->PFileTrans.GetRight(TRmtFileRight::Browse, true));

    // The main window closes at the first check after the last desktop window has gone.
    QSignalSpy closed(&form, &TControlMainForm::closed);
    form.Tm_Check_ViewerTimer();
    EXPECT_EQ(closed.count(), 0);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows->Window(QStringLiteral("kim")), nullptr);
    form.Tm_Check_ViewerTimer();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ControlDesktopWindowsTest, OptionControlsHandTheirCommandsToEveryWindow)
{
    form.PDesktopControlNewUI(&form.PDesktopControl(), QStringLiteral("kim"));
    form.PDesktopControlNewUI(&form.PDesktopControl(), QStringLiteral("lee"));
    TrdDesktopViewer *kim = windows->Window(QStringLiteral("kim"));
    TrdDesktopViewer *lee = windows->Window(QStringLiteral("lee"));

    const auto toggle = [](QCheckBox *box, bool on) {
        box->setChecked(!on);
        box->click();
    };
    toggle(form.xSmoothView, false);
    toggle(form.xForceCursor, true);
    toggle(form.xKeyMapping, false);
    form.cbControlMode->setCurrentIndex(4);
    emit form.cbControlMode->activated(4);
    for (TrdDesktopViewer *window : {kim, lee}) {
        EXPECT_FALSE(window->myUI.SmoothScale());
        EXPECT_TRUE(window->myUI.ExactCursor());
        EXPECT_FALSE(window->myUI.MapKeys);
        EXPECT_EQ(window->myUI.ControlMode(), TRmtPDesktopControlMode::rmtpTotalControl);
    }
    form.cbControlMode->setCurrentIndex(2);
    emit form.cbControlMode->activated(2);
    EXPECT_EQ(kim->myUI.ControlMode(), TRmtPDesktopControlMode::rmtpManualControl) << "Teach mode";

    // Hiding the wallpaper hides it on the hosts; showing it shows it.
    client.TakeSent();
    toggle(form.xHideWallpaper, true);
    toggle(form.xHideWallpaper, false);
    EXPECT_EQ(client.SentTo(QStringLiteral("kim")),
              QStringList({"FC=key;RE=1;s:S=5\"HDESK\";", "FC=key;RE=1;s:S=5\"SDESK\";"}));

    form.xWithExplorer->setChecked(true);
    EXPECT_EQ(form.btnFileTransfer->text(), QStringLiteral("File Explorer"));
    form.xWithExplorer->setChecked(false);
    EXPECT_EQ(form.btnFileTransfer->text(), QStringLiteral("File Transfer"));
}
