// Two finished pop-ups stacked in the corner of the work area, written to
// notify-popups.png beside the test program. Under a real display server (for instance
// `xvfb-run -a -s "-screen 0 1024x768x24"` with QT_QPA_PLATFORM=xcb) the picture is taken from
// the screen; without one it is composed from the windows' own rendering and shapes.
#include "NotifyPopupFixture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {

using NotifyPopupScreenshotTest = NotifyPopupFixture;

TEST_F(NotifyPopupScreenshotTest, TwoStackedPopupsLookFinished)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    services.workArea = screen->availableGeometry();
    TFrm_NotifyPopup *login = Open(1, {}, false, QStringLiteral("김철수(kim) 님이 로그인하였습니다."));
    TFrm_NotifyPopup *unread = Open(8, {}, false, QStringLiteral("읽지 않은 쪽지가 3개 있습니다."));
    GrowFully(login);
    GrowFully(unread);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(unread));
    EXPECT_EQ(unread->geometry().bottom() + 1, login->geometry().top());

    const QRect area = login->geometry().united(unread->geometry()).adjusted(-20, -20, 2, 0);
    const QColor desktop(0x3A, 0x6E, 0xA5);
    QImage shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTest::qWait(200); // let the server draw the windows
        shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    } else {
        shot = QImage(area.size(), QImage::Format_RGB32);
        shot.fill(desktop);
        QPainter painter(&shot);
        for (TFrm_NotifyPopup *popup : {login, unread}) {
            const QPoint at = popup->geometry().topLeft() - area.topLeft();
            painter.setClipRegion(popup->mask().translated(at));
            painter.drawPixmap(at, popup->grab());
        }
    }
    ASSERT_FALSE(shot.isNull());
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/notify-popups.png");
    EXPECT_TRUE(shot.save(file)) << file.toStdString();

    // The shapes cut the magenta corners away, and the caption band and the close button are
    // drawn in place.
    for (TFrm_NotifyPopup *popup : {login, unread}) {
        const QPoint at = popup->geometry().topLeft() - area.topLeft();
        EXPECT_NE(shot.pixelColor(at), QColor(255, 0, 255));
        EXPECT_NE(shot.pixelColor(at + QPoint(118, 14)), shot.pixelColor(at + QPoint(118, 80)));
        int closeGlyph = 0;
        for (int x = 212; x < 228; ++x)
            for (int y = 5; y < 21; ++y)
                closeGlyph += shot.pixelColor(at + QPoint(x, y)).lightness() < 140;
        EXPECT_GT(closeGlyph, 4);
    }
}

} // namespace
