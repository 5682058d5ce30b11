/*
 * Tests three small pieces of interface code: a choice between two texts, a hint window and a rich
 * edit that can let its parent show through. The hint test sends help events by hand and steers
 * one TMCustomHint through its two hooks, so its steps build on each other. Drawing is judged by
 * single pixels of grabbed images.
 */
#include "core/IfThenStr.h"
#include "core/MCustomHint.h"
#include "core/MTransparentRichEdit.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Asks widget for its hint as Qt does once the mouse has rested on it.
void AskForHint(QWidget &widget)
{
    // sendEvent delivers the event before it returns, so callers can check the hint window at
    // once, without running the event loop.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&widget, &help);
}

} // namespace

TEST(SmallControls, IfThenStrPicksTheText)
{
    EXPECT_EQ(IfThenStr(true, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(IfThenStr(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(IfThenStr(false, QStringLiteral("a"), QString()), QString());
}

TEST(SmallControls, HintWindowFitsItsLinesAndDrawsThemOverItsBackground)
{
    TMCustomHint hint;
    hint.InstallHintWindow();
    TNxHintWindow *window = hint.HintWindow();
    ASSERT_TRUE(window);

    QWidget control;
    control.setToolTip(QStringLiteral("짧은 줄\r\n조금 더 긴 두 번째 줄입니다"));
    control.show();
    bool refuse = true;
    // refuse is captured by reference and read anew at each request. The added mark must turn up
    // at the end of the second line, which shows that the window is filled from the changed text.
    hint.OnShowHint = [&](QString &text, bool &canShow, QWidget *) {
        canShow = !refuse;
        text += QStringLiteral("!");
    };
    AskForHint(control);
    EXPECT_FALSE(window->isVisible());

    refuse = false;
    AskForHint(control);
    ASSERT_TRUE(window->isVisible());
    const QFontMetrics metrics(hint.Font);
    const QStringList lines = window->Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("조금 더 긴 두 번째 줄입니다!"));
    EXPECT_EQ(window->width(), qMax(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1])) + 4);
    EXPECT_EQ(window->height(), 2 * metrics.height() + 4);

    // Without an owner draw: a frame in the pen's colour around the background colour.
    const QImage plain = window->grab().toImage();
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(plain.pixelColor(window->width() - 2, window->height() - 2), QColor(0xFF, 0xFF, 0x00));

    // The owner draw replaces the background and gets the hint window's client rectangle.
    QRect drawnRect;
    hint.OnDrawHint = [&](QWidget *sender, QPainter &canvas, const QRect &rect) {
        EXPECT_EQ(sender, window);
        drawnRect = rect;
        canvas.fillRect(rect, QColor(0x20, 0x40, 0x60));
    };
    window->hide();
    AskForHint(control);
    // grab() paints the window during the call, so the draw hook has set drawnRect before the
    // comparison below.
    const QImage drawn = window->grab().toImage();
    EXPECT_EQ(drawnRect, window->rect());
    EXPECT_EQ(drawn.pixelColor(window->width() - 2, window->height() - 2), QColor(0x20, 0x40, 0x60));

    // Qt's own tooltip is never asked for; the event is taken.
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), control.mapToGlobal(QPoint(1, 1)));
    EXPECT_TRUE(QApplication::sendEvent(&control, &help));
}

TEST(SmallControls, TransparentRichEditShowsItsParentsBackground)
{
    QWidget parent;
    parent.resize(100, 60);
    parent.setAutoFillBackground(true);
    QPalette colours = parent.palette();
    colours.setColor(QPalette::Window, QColor(0xC0, 0x30, 0x30));
    parent.setPalette(colours);
    auto *edit = new TMTransparentRichEdit(&parent);
    edit->setGeometry(0, 0, 100, 60);
    parent.show();
    EXPECT_TRUE(edit->Transparent());
    // The edit covers the whole 100 by 60 parent, so this pixel belongs to the edit, clear of its
    // borders, and the parent's red must come through it.
    EXPECT_EQ(parent.grab().toImage().pixelColor(90, 50), QColor(0xC0, 0x30, 0x30));
    edit->SetTransparent(false);
    EXPECT_EQ(parent.grab().toImage().pixelColor(90, 50), QColor(Qt::white));
}
