// The desktop window: its states and captions, sizing to the host's screen, the settings sent as
// one change, screenshots, messages, dropped files, Windows-key commands, the sliding toolbar and
// the region picker.
#include "CodecTestSupport.h"
#include "DesktopTestSupport.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/RecordingPortalClient.h"
#include "fakes/SmallFileSystem.h"
#include "platform/FrameSource.h"
#include "remote/Modules/RmtPFileTransfer.h"
#include "remote/Modules/dmSelectRegion.h"
#include "remote/Modules/rdDesktopViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Builds the payload that Call_Data takes for a screen: one record holding an all-white picture of
// the given size, turned into its code string. White matters to the status text test, which looks
// for light pixels left behind.
QByteArray whiteScreen(int width, int height)
{
    TRmtRecord record;
    addWhiteScreen(record, width, height);
    return record.ToCodeString();
}

// Wires a real desktop module and viewer window to a client that records what is sent, so the
// tests can drive the Call_ handlers directly and then read the messages addressed to the host.
class DesktopViewerWindowTest : public ::testing::Test
{
protected:
    // Replaces the window's shell and pointer hooks before linking, so beeps and opened folders
    // are recorded instead of reaching the desktop. Link comes last and opens the module, which
    // may already send; tests that check traffic call TakeSent first to start from an empty list.
    void SetUp() override
    {
        module.SetClient(&client);
        window = new TrdDesktopViewer;
        window->Shell.Beep = [this] {
            ++beeps;
        };
        window->Shell.OpenFolder = [this](const QString &folder) {
            opened << folder;
            return true;
        };
        // Reports the window as being in front whatever the test machine's focus is, so keyboard
        // and pointer handling does not depend on it.
        window->myUI.Pointer.IsForeground = [](const QWidget *) {
            return true;
        };
        window->myUI.Pointer.RefreshPointer = {};
        Link(QStringLiteral("kim"));
    }
    // Some tests make the window free itself. The QPointer is null by then, and deleting null does
    // nothing, so there is no double delete.
    void TearDown() override { delete window.data(); }

    // Gives the window its host name and module before the module opens the session. The parameter
    // hides the member of the same name, hence this->host.
    void Link(const QString &host)
    {
        this->host = host;
        window->myUI.SetUserName(host);
        window->myUI.SetModule(&module);
        module.Open(host);
    }
    // The host admits the viewer and sends its first screen.
    void FirstScreen(int width, int height)
    {
        window->myUI.Call_Open(nullptr);
        window->myUI.Call_Data(nullptr, whiteScreen(width, height), {});
    }

    // Members are destroyed in reverse order, so the client outlives the module that holds a
    // pointer to it. The window is not owned by its QPointer; TearDown deletes it while both still
    // exist.
    RecordingPortalClient client;
    TRmtPDesktopControl module;
    QPointer<TrdDesktopViewer> window;
    QString host;
    int beeps = 0;
    QStringList opened;
};

} // namespace

TEST_F(DesktopViewerWindowTest, WaitingShowingAndEndedStates)
{
    // Drops what opening the module in SetUp sent, so the list checked below holds just the
    // parameter request made when the host admits the viewer.
    client.TakeSent();
    window->myUI.Call_Open(nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Desktop Control - kim"));
    EXPECT_TRUE(window->sStatus->isVisible());
    EXPECT_EQ(window->sStatus->text(), QStringLiteral("초기화면 준비중 ... 잠시만 기다려주십시오 ..."));
    EXPECT_EQ(window->size(), QSize(400, 90));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(client.SentTo(host), QStringList({"FC=gethostparams;RE=0;"}));

    // The first picture ends the waiting state: the status label goes away and the desktop timer
    // starts running.
    window->myUI.Call_Data(nullptr, whiteScreen(320, 200), {});
    EXPECT_FALSE(window->sStatus->isVisible());
    EXPECT_TRUE(window->DesktopTimer->isActive());

    // An end by the host undoes the showing state: the timer stops, the window shrinks back to its
    // small size, the label returns in red and one beep sounds.
    window->myUI.Call_Close(nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Desktop Control - kim - Closed by Host"));
    EXPECT_EQ(window->sStatus->text(), QStringLiteral("Host PC 데스크탑 세션이 종료되었습니다."));
    EXPECT_EQ(window->sStatus->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(window->sStatus->isVisible());
    EXPECT_FALSE(window->DesktopTimer->isActive());
    EXPECT_EQ(window->size(), QSize(400, 90));
    EXPECT_EQ(beeps, 1);

    // Opening again must clear the earlier ending from the caption; otherwise the next one would
    // read "Closed by Host" and "Disconnected" together.
    window->myUI.Call_Open(nullptr);
    window->myUI.Call_Error(nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Desktop Control - kim - Disconnected"));
    EXPECT_EQ(window->sStatus->text(), QStringLiteral("데스크탑 세션이 종료되었습니다."));
    // Both connections report their end: the caption names it once.
    window->myUI.Call_Error(nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Desktop Control - kim - Disconnected"));

    // Logging out closes and frees the window.
    window->myUI.Call_LogOut(nullptr);
    // The window is freed through a deferred delete, which needs an event loop or this explicit
    // flush. Without it the pointer would still be set at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(DesktopViewerWindowTest, StatusTextFitsTheSmallWindowOverAnyPictureLeft)
{
    struct State
    {
        const char *name;
        std::function<void()> enter;
        bool ended; // red text; the last picture may still lie under it
    };
    // In the order a link goes through them; each end leaves a light screen behind.
    const State states[] = {
        {"closed by host",
         [&] {
             // The picture is larger than the 400 by 90 status window, so whatever is not covered
             // or cleared would show up behind the text.
             FirstScreen(640, 400);
             window->myUI.Call_Close(nullptr);
         },
         true},
        {"waiting", [&] { window->myUI.Call_Open(nullptr); }, false},
        {"disconnected",
         [&] {
             window->myUI.Call_Data(nullptr, whiteScreen(640, 400), {});
             window->myUI.Call_Error(nullptr);
         },
         true},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        state.enter();
        ASSERT_TRUE(window->sStatus->isVisible());
        EXPECT_EQ(window->size(), QSize(400, 90));
        const QLabel *label = window->sStatus;
        // The label's rectangle in window coordinates, since the label may sit inside another
        // child widget. The same rectangle later picks the pixels to examine.
        const QRect at(label->mapTo(window.data(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(window->rect().contains(at)) << at.right() << "," << at.bottom();
        // Wraps the text at the label's real width with practically unlimited height. The
        // resulting height is what the text needs, and a width beyond the label's would mean that
        // a single word is too long to wrap.
        const QRect needed = QFontMetrics(label->font())
                                 .boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.width(), label->width());
        EXPECT_LE(needed.height(), label->height());
        if (!state.ended)
            continue;
        // Only the box's black and the red text: no light pixel of the host's last screen.
        const QImage shot = window->grab().toImage();
        // Counts pixels by their green channel: black and pure red (255, 0, 0) both have green 0,
        // also where the text's edges blend, while white has 255. The loops include right() and
        // bottom(), which are the last pixels inside a QRect.
        int light = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                light += qGreen(shot.pixel(x, y)) > 128;
        EXPECT_EQ(light, 0);
    }
}

TEST_F(DesktopViewerWindowTest, ResizeToScreenFitsTheHostOnTheMonitor)
{
    const QRect monitor(0, 0, 1280, 1024);
    // A host screen that fits is shown at its own size and centred: (1280 - 1024) / 2 = 128 across
    // and (1024 - 768) / 2 = 128 down.
    FirstScreen(1024, 768);
    window->ResizeToScreen(monitor);
    EXPECT_EQ(window->geometry(), QRect(128, 128, 1024, 768));
    EXPECT_FALSE(window->isMaximized());

    // A host screen of 1920 by 1080 exceeds the 1280 by 1024 monitor in both directions, so the
    // window is maximised instead of getting a geometry larger than the monitor.
    FirstScreen(1920, 1080);
    window->myUI.Call_Data(nullptr, whiteScreen(1920, 1080), {});
    window->show();
    window->ResizeToScreen(monitor);
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(window->pos(), QPoint(0, 0));
}

TEST_F(DesktopViewerWindowTest, SettingsGoAsOneChange)
{
    // Plays the host's answer to gethostparams. It carries no "mouse" value, which is why the
    // change sent later has an empty "mouse:B=;" where a true value reads "B=T".
    TRmtFunctionInfo params(QStringLiteral("hostparams"));
    params.SetInteger(QStringLiteral("color"), 9);
    params.SetInteger(QStringLiteral("frame"), 3);
    params.SetInteger(QStringLiteral("scrblocks"), 2);
    params.SetInteger(QStringLiteral("scrblocks2"), 1);
    params.SetInteger(QStringLiteral("scr2delay"), 4);
    params.SetInteger(QStringLiteral("scrlimit"), 5);
    params.SetInteger(QStringLiteral("colorlow"), 2);
    params.SetInteger(QStringLiteral("colorpercent"), 30);
    params.SetBoolean(QStringLiteral("layered"), true);
    params.SetBoolean(QStringLiteral("monitors"), true);
    params.SetText(QStringLiteral("EncoderClassName"), QStringLiteral("Mirage Mirror Driver"));
    // Hands the answer straight to the module, from which the settings panel is filled when it
    // opens. TakeSent afterwards clears the list for the exact comparison below.
    module.HandleDataReceived(nullptr, host, &params);
    client.TakeSent();

    window->btnSettingsClick();
    EXPECT_TRUE(window->panSettings->isVisibleTo(window));
    // The host's colour value is used directly as the list index, so 9 selects row 9. With that
    // choice the colour reduction box is disabled.
    EXPECT_EQ(window->grpColor->currentIndex(), 9);
    EXPECT_FALSE(window->cbReduceColors->isEnabled());
    // Just the colour is changed, yet accepting sends all 12 settings in one message, the
    // untouched ones with the host's values. A new parameter request follows in the same step.
    window->grpColor->setCurrentIndex(1);
    window->panSettings->findChild<QPushButton *>(QStringLiteral("btnAccept"))->click();
    EXPECT_FALSE(window->panSettings->isVisibleTo(window));
    EXPECT_EQ(client.SentTo(host),
              QStringList({"FC=chgdesk;RE=12;layered:B=T;EncoderClassName:S=20\"Mirage Mirror Driver\";mouse:B=;"
                           "monitors:B=T;color:I=1;frame:I=3;scrblocks:I=2;scrblocks2:I=1;scr2delay:I=4;scrlimit:I=5;"
                           "colorlow:I=2;colorpercent:I=30;",
                           "FC=gethostparams;RE=0;"}));

    // Lists without a selection stay out of the change.
    client.TakeSent();
    // The host has not answered the first change, so reopening the panel shows its last reported
    // values: the expected message has colour 9 again, not the 1 accepted before.
    window->btnSettingsClick();
    window->cbEncoder->setCurrentIndex(-1);
    window->grpColorLow->setCurrentIndex(-1);
    window->grpFrame->setCurrentIndex(-1);
    window->btnAcceptClick();
    // The count after RE must match the fields present. Of the 12, the encoder, frame, colorlow
    // and colorpercent are absent here, which leaves 8.
    EXPECT_EQ(client.SentTo(host).first(),
              QStringLiteral("FC=chgdesk;RE=8;layered:B=T;mouse:B=;monitors:B=T;color:I=9;scrblocks:I=2;"
                             "scrblocks2:I=1;scr2delay:I=4;scrlimit:I=5;"));
}

TEST_F(DesktopViewerWindowTest, ScreenshotNamedFromTheCaptionAndTheLocalTime)
{
    QTemporaryDir pictures, chosen;
    window->Shell.Now = [] {
        return QDateTime(QDate(2012, 5, 3), QTime(14, 5, 9));
    };
    // The formatter returns separators on purpose: "2012-05-03 14:05:09" must end up as the digits
    // 20120503140509 in the file name, where colons would be trouble on some systems.
    window->Shell.FormatDateTime = [](const QDateTime &at) {
        return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    window->Shell.PicturesFolder = [&] {
        return pictures.path();
    };
    QString offered;
    // An empty answer means that no folder was picked. The screenshot then goes to the pictures
    // folder, which was also the one offered as the start.
    window->Shell.ChooseFolder = [&](const QString &start) {
        offered = start;
        return QString();
    };
    // Agreeing to the question after saving opens the folder, which the fixture records in opened,
    // with a trailing slash.
    window->Shell.Confirm = [](const QString &) {
        return true;
    };
    FirstScreen(64, 48);

    const QString file = window->btnScreenShotClick();
    EXPECT_EQ(offered, pictures.path());
    EXPECT_EQ(file, pictures.path() + QStringLiteral("/Desktop Control - kim_20120503140509.jpg"));
    EXPECT_FALSE(QImage(file, "JPG").isNull());
    EXPECT_EQ(opened, QStringList({pictures.path() + QLatin1Char('/')}));

    // A gateway user name with separators names a file inside the chosen folder all the same.
    window->Shell.ChooseFolder = [&](const QString &) {
        return chosen.path();
    };
    window->setWindowTitle(QStringLiteral("Desktop Control - ../../ki\tm"));
    EXPECT_EQ(window->btnScreenShotClick(),
              chosen.path() + QStringLiteral("/Desktop Control - ....kim_20120503140509.jpg"));
    EXPECT_TRUE(QFileInfo::exists(chosen.path() + QStringLiteral("/Desktop Control - ....kim_20120503140509.jpg")));
}

// A screenshot that cannot be written whole (a full disk, a file-size limit) is no screenshot:
// none is announced and no cut picture is left.
TEST_F(DesktopViewerWindowTest, AScreenshotThatCannotBeWrittenWholeIsNotAnnounced)
{
    QTemporaryDir pictures;
    window->Shell.Now = [] {
        return QDateTime(QDate(2012, 5, 3), QTime(14, 5, 9));
    };
    window->Shell.FormatDateTime = [](const QDateTime &at) {
        return at.toString(QStringLiteral("yyyyMMddHHmmss"));
    };
    window->Shell.PicturesFolder = [&] {
        return pictures.path();
    };
    window->Shell.ChooseFolder = [](const QString &) {
        return QString();
    };
    bool announced = false;
    window->Shell.Confirm = [&](const QString &) {
        // The comma expression notes that the question was asked and then answers no, so no folder
        // is opened.
        return announced = true, false;
    };
    FirstScreen(640, 480);
    // A 640 by 480 JPEG does not fit under this limit, so the write fails partway. The callback
    // joins both conditions in one result; the optional has to hold a value before that result
    // means anything.
    const auto refused =
        runUnderFileSizeLimit(256, [&] { return window->btnScreenShotClick().isEmpty() && !announced; });
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(*refused);
    // Hidden files are listed too, so a leftover temporary file whose name begins with a dot would
    // also fail the test.
    EXPECT_TRUE(QDir(pictures.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A screenshot asked for into a full folder is not announced, leaves nothing behind, and the
// person is told why in a box that does not wait.
TEST_F(DesktopViewerWindowTest, AScreenshotIntoAFullFolderTellsThePersonWhy)
{
    SmallFileSystem disk(64 * 1024);
    // The small file system cannot be mounted everywhere, so the test is skipped there with the
    // reason instead of failing.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    window->Shell.Now = [] {
        return QDateTime(QDate(2012, 5, 3), QTime(14, 5, 9));
    };
    window->Shell.FormatDateTime = [](const QDateTime &at) {
        return at.toString(QStringLiteral("yyyyMMddHHmmss"));
    };
    window->Shell.ChooseFolder = [&](const QString &) {
        return disk.path();
    };
    bool announced = false;
    window->Shell.Confirm = [&](const QString &) {
        return announced = true, false;
    };
    FirstScreen(640, 480);
    window->show();
    // The disk is filled just before the click, once the window and its picture are ready, so that
    // saving the screenshot is what meets the full disk.
    ASSERT_TRUE(disk.fill(0));

    // Clicks the real button so the whole path to the person is covered, message box included. A
    // box that waited for an answer would keep click() from returning, and the checks below would
    // not be reached.
    window->findChild<QToolButton *>(QStringLiteral("btnScreenShot"))->click();
    EXPECT_FALSE(announced);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".filler")});
    auto *box = window->findChild<QMessageBox *>(QStringLiteral("TellBox"));
    ASSERT_NE(box, nullptr) << "the person was not told";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
    const QString file = disk.path() + QStringLiteral("/Desktop Control - kim_20120503140509.jpg");
    EXPECT_TRUE(
        box->text().startsWith(QStringLiteral("파일을 저장하지 못했습니다.\r\n") + file + QStringLiteral("\r\n")))
        << box->text().toStdString();
    // The text must be longer than the heading, the path and the two line breaks together, which
    // means that a reason follows them. Its wording depends on the system and is not compared.
    EXPECT_GT(box->text().size(), QStringLiteral("파일을 저장하지 못했습니다.\r\n\r\n").size() + file.size());
    // What is drawn: the box's picture holds its text's dark pixels, not a blank face.
    const QImage picture = box->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
    box->close();
}

TEST_F(DesktopViewerWindowTest, MessagesAndDroppedFiles)
{
    // Each click takes the next answer. The blank one sends nothing, so the two clicks leave one
    // message.
    QStringList answers{QStringLiteral("   "), QStringLiteral(" hi ")};
    window->Shell.AskMessage = [&]() -> std::optional<QString> {
        return answers.takeFirst();
    };
    client.TakeSent();
    window->btnSendMessageClick();
    window->btnSendMessageClick();
    // The text travels as two bytes per character: the 4 characters of " hi " make W=8, each
    // followed by a zero byte, which is what %1 stands for. The surrounding spaces are kept.
    EXPECT_EQ(client.SentTo(host),
              QStringList({QStringLiteral("FC=dialog;RE=1;m:W=8\" %1h%1i%1 %1\";").arg(QChar(0))}));

    QTemporaryDir dir;
    QList<QUrl> urls;
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        urls << QUrl::fromLocalFile(file.fileName());
    }
    QMimeData data;
    data.setUrls(urls);
    // Sends the enter event before the drop, as a real drag does, and directly to the window, so
    // no pointer or drag loop is needed.
    const auto drop = [&] {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    window->show();
    // Without a file transfer module nothing happens.
    client.TakeSent();
    drop();
    EXPECT_TRUE(client.Sent().isEmpty());

    TRmtPFileTransfer transfer;
    transfer.AccessControl = false;
    transfer.SetClient(&client);
    window->SetFileTransfer(&transfer);
    drop();
    // Each of the three dropped files leads to its own request to the host.
    EXPECT_EQ(client.SentTo(host).count(QStringLiteral("FC=files;RE=0;")), 3);
    // The transfer module is a local that is destroyed when the test ends, before TearDown deletes
    // the window. Unsetting it keeps the window from holding a dangling pointer.
    window->SetFileTransfer(nullptr);
}

TEST_F(DesktopViewerWindowTest, WindowsKeyCommandsStayLocal)
{
    // In manual control, key presses are passed on to the host. That gives the check that W and S
    // were held back its meaning.
    window->myUI.SetControlMode(TRmtPDesktopControlMode::rmtpManualControl);
    FirstScreen(320, 200);
    window->show();
    client.TakeSent();
    QTest::keyPress(window, Qt::Key_Meta);
    QTest::keyPress(window, Qt::Key_W, Qt::MetaModifier);
    QTest::keyRelease(window, Qt::Key_W, Qt::MetaModifier);
    EXPECT_TRUE(window->Borderless());
    // The same command toggles, so a second press brings the border back.
    QTest::keyPress(window, Qt::Key_W, Qt::MetaModifier);
    EXPECT_FALSE(window->Borderless());
    QTest::keyPress(window, Qt::Key_S, Qt::MetaModifier);
    EXPECT_TRUE(window->PictureFills());
    QTest::keyRelease(window, Qt::Key_Meta);
    // 87 and 83 are the key codes of W and S. Neither may appear in anything sent, or the host
    // would receive the letters of local commands as well.
    for (const QString &sent : client.SentTo(host))
        EXPECT_FALSE(sent.contains(QStringLiteral(":I=87;")) || sent.contains(QStringLiteral(":I=83;")))
            << sent.toStdString();

    // Alt+F4 goes to the host while the desktop is open, and closes the window once it is not.
    client.TakeSent();
    QTest::keyPress(window, Qt::Key_F4, Qt::AltModifier);
    // Delivers a close that might have been posted, so finding the window still visible really
    // shows that Alt+F4 did not close it.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(client.SentTo(host).contains(QStringLiteral("FC=key;RE=2;d:I=115;scan:I=1;")))
        << client.SentTo(host).join(' ').toStdString();
    window->myUI.Call_Close(nullptr);
    QTest::keyPress(window, Qt::Key_F4, Qt::AltModifier);
    // Two flushes are needed: the first delivers ordinary posted events, the second the deferred
    // delete that frees the window.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
}

TEST_F(DesktopViewerWindowTest, HangulKeySwitchesTheHostInputMode)
{
    window->myUI.SetControlMode(TRmtPDesktopControlMode::rmtpManualControl);
    FirstScreen(320, 200);
    // The Hangul key switches the host's input mode and goes on as a key.
    client.TakeSent();
    QKeyEvent hangul(QEvent::KeyPress, Qt::Key_Hangul, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &hangul);
    // Looks at the first message because the mode switch has to reach the host ahead of the key
    // itself.
    EXPECT_EQ(client.SentTo(host).first(), QStringLiteral("FC=ChangeHangul;RE=0;"));
}

TEST_F(DesktopViewerWindowTest, ToolbarSlidesInAndOutByThreePixels)
{
    window->show();
    // At rest the toolbar lies wholly above the window's top edge, at minus its own height.
    const int hidden = -window->panOptions->height();
    EXPECT_EQ(window->panOptions->y(), hidden);
    window->ShowOptionsPanel();
    // Starts at 1 for the step that the loop does not count. The total is the height divided by 3,
    // rounded up: a height of 40 would take 42 / 3 = 14 steps, the last one shortened to stop at
    // 0.
    int steps = 1;
    while (window->SlideStep())
        ++steps;
    EXPECT_EQ(window->panOptions->y(), 0);
    EXPECT_EQ(steps, (-hidden + 2) / 3);
    EXPECT_EQ(window->panOptions->x(), (window->width() - window->panOptions->width()) / 2);
}

TEST_F(DesktopViewerWindowTest, FullScreenToolbarComesInAtTheTopEdgeAroundASmallPicture)
{
    // A picture smaller than the monitor, 1:1 and centred in full screen: the pointer at the
    // monitor's top edge is over the black around it, not over the picture.
    FirstScreen(200, 120);
    window->btnCycleClick();
    ASSERT_TRUE(window->Borderless());
    // Checks the setup first: the picture must begin clearly below the top edge, otherwise the
    // pointer would be over it and the case would not be tested.
    ASSERT_GT(window->pImage->mapTo(window, QPoint(0, 0)).y(), 5);
    QWidget *viewport = window->Scroll->viewport();
    // Takes the middle of the window's top edge in the viewport's coordinates. The move is sent to
    // the viewport because that is the widget around the picture.
    const QPoint top = viewport->mapFrom(window, QPoint(window->width() / 2, 0));
    QMouseEvent move(QEvent::MouseMove, top, viewport->mapToGlobal(top), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(window->tiOptionsAction->isActive());
    // Runs the slide by hand instead of waiting for the timer. The loop ends when SlideStep
    // reports that nothing is left to move.
    while (window->SlideStep()) {
    }
    EXPECT_EQ(window->panOptions->y(), 0);
}

TEST(SelectRegion, DragGivesTheNormalisedRectangle)
{
    QImage desktop(200, 100, QImage::Format_RGB32);
    desktop.fill(Qt::gray);
    auto source = std::make_shared<platform::ScriptedFrameSource>(desktop);
    TdmSelectRegion form(source);
    // SelectRegion does not return until the selection is finished, so the drag is queued
    // beforehand and runs from inside its event loop.
    QTimer::singleShot(0, &form, [&form] {
        // Drags from the lower right to the upper left, so the corners arrive in reverse order and
        // have to be sorted.
        QTest::mousePress(&form, Qt::LeftButton, {}, QPoint(50, 40));
        QTest::mouseMove(&form, QPoint(10, 20));
        QTest::mouseRelease(&form, Qt::LeftButton, {}, QPoint(10, 20));
    });
    QRect rect;
    ASSERT_TRUE(form.SelectRegion(false, rect));
    // The region lies inside the dragged frame: from 10 to 50 across it covers 11 to 49, and from
    // 20 to 40 down it covers 21 to 39.
    EXPECT_EQ(rect, QRect(QPoint(11, 21), QPoint(49, 39)));
    // Sorts the corners, adds the offset and takes one off the right and bottom. Across, 5 and 2
    // become 2 to 5, then 102 to 105, then 102 to 104; down, 5 to 9 becomes 5 to 8.
    EXPECT_EQ(TdmSelectRegion::Normalised(QRect(QPoint(5, 5), QPoint(2, 9)), QPoint(100, 0)),
              QRect(QPoint(102, 5), QPoint(104, 8)));
}
