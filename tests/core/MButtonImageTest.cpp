/*
 * Checks an image button whose picture is a strip of three frames. The frames are plain red, green
 * and blue, so the colour of one pixel tells which state is on display. The first tests set
 * properties on a button without a window; the ButtonTest ones show a form with two touching
 * buttons and send mouse events to them. Those events depend on each other, as the hover and the
 * tracked button carry over from one event to the next.
 */
#include "core/MButtonImage.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Indexed by button state: 0 is the normal frame, 1 the hover frame, 2 the pressed frame.
const QColor FrameColours[3] = {Qt::red, Qt::green, Qt::blue};

// A strip of three frames in red, green and blue.
QPixmap Strip(QSize frame, bool vertical)
{
    // A 16x17 frame gives a strip of 16x51 when vertical and 48x17 when horizontal.
    QPixmap strip(vertical ? QSize(frame.width(), 3 * frame.height()) : QSize(3 * frame.width(), frame.height()));
    QPainter painter(&strip);
    for (int i = 0; i < 3; ++i)
        painter.fillRect(QRect(vertical ? QPoint(0, i * frame.height()) : QPoint(i * frame.width(), 0), frame),
                         FrameColours[i]);
    return strip;
}

// The corner pixel stands for the whole frame, as Strip fills each frame with one colour.
QColor Shown(const TMButtonImage &button)
{
    return button.Picture().toImage().pixelColor(0, 0);
}

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.resize(200, 100);
        // Both buttons are children of form, which deletes them. The strip is set before the
        // effect is switched on, for that switch cuts it.
        for (TMButtonImage **button : {&first, &second}) {
            *button = new TMButtonImage(&form);
            (*button)->SetAutoSize(true);
            (*button)->SetPicture(Strip(QSize(16, 17), true));
            (*button)->SetMouseEffect(true);
        }
        // The first button covers x from 0 to 15, so no bare strip of form lies between the two.
        second->move(16, 0); // right beside the first
        form.show();
        form.activateWindow();
        // A widget has the keyboard focus only in an active window, which the ghost test relies
        // on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QWidget form;
    TMButtonImage *first = nullptr;
    TMButtonImage *second = nullptr;
};

} // namespace

TEST(MButtonImage, CutsTheStripIntoThreeFrames)
{
    struct Case
    {
        QSize strip;
        TMButtonImage::TMouseDirection direction;
    };
    for (const Case &c : {Case{{16, 51}, TMButtonImage::mdVertical}, Case{{48, 17}, TMButtonImage::mdHorizontal}}) {
        const bool vertical = c.direction == TMButtonImage::mdVertical;
        TMButtonImage button;
        button.SetMouseEffectDirection(c.direction);
        button.SetPicture(Strip(QSize(16, 17), vertical));
        // Until the effect is switched on, Picture() is still the uncut strip.
        ASSERT_EQ(button.Picture().size(), c.strip);
        button.SetMouseEffect(true);
        for (int s = 0; s < 3; ++s) {
            const QImage frame = button.StatePicture(TMButtonImage::State(s)).toImage();
            EXPECT_EQ(frame.size(), QSize(16, 17));
            EXPECT_EQ(frame.pixelColor(0, 0), FrameColours[s]);
            // The last pixel of a 16x17 frame; a cut that is off by one would show the neighbour's
            // colour here.
            EXPECT_EQ(frame.pixelColor(15, 16), FrameColours[s]);
        }
        EXPECT_EQ(button.ShownState(), TMButtonImage::NormalState);
    }
}

TEST(MButtonImage, EffectSwitchAndTypeChooseTheFrameShown)
{
    TMButtonImage button;
    button.SetPicture(Strip(QSize(16, 17), true));
    button.SetMouseEffect(true);
    // A newly made pixmap has a new cache key, so an equal key proves that the repeated call left
    // the picture alone.
    const qint64 normal = button.Picture().cacheKey();
    button.SetMouseEffect(true); // the same value changes nothing
    EXPECT_EQ(button.Picture().cacheKey(), normal);

    button.SetMouseEffectType(TMButtonImage::mtMouseDown);
    EXPECT_EQ(Shown(button), FrameColours[2]);
    button.SetMouseEffectType(TMButtonImage::mtMouseOver);
    EXPECT_EQ(Shown(button), FrameColours[1]);

    // Switching off keeps the frame on display; a new strip assigned then is cut when switched on.
    button.SetMouseEffect(false);
    EXPECT_EQ(button.Picture().size(), QSize(16, 17));
    // This strip is 10x15. It stays whole while the effect is off and yields 10x5 frames
    // afterwards.
    button.SetPicture(Strip(QSize(10, 5), true));
    button.SetMouseEffectType(TMButtonImage::mtAuto);
    button.SetMouseEffect(true);
    EXPECT_EQ(button.Picture().size(), QSize(10, 5));
    EXPECT_EQ(Shown(button), FrameColours[0]);
}

TEST_F(ButtonTest, FollowsTheMouseThroughHoverPressAndRelease)
{
    QSignalSpy clicks(first, &TMButtonImage::clicked);
    QSignalSpy enters(first, &TMButtonImage::MouseEnter);
    QSignalSpy leaves(first, &TMButtonImage::MouseLeave);
    std::vector<QColor> seen;
    // Notes the colour after every action, so the five steps below give five entries in seen.
    auto step = [&](auto action) {
        action();
        seen.push_back(Shown(*first));
    };
    step([&] { QTest::mouseMove(first, QPoint(5, 5)); });
    EXPECT_TRUE(first->Hovering());
    step([&] { QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5)); });
    EXPECT_TRUE(first->Pressed());
    // The release shows the normal frame although the pointer is still inside; the hover frame
    // returns with the next move.
    step([&] { QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(5, 5)); });
    step([&] { QTest::mouseMove(first, QPoint(6, 6)); });
    step([&] { QTest::mouseMove(&form, QPoint(150, 80)); });
    EXPECT_EQ(seen, (std::vector<QColor>{FrameColours[1], FrameColours[2], FrameColours[0], FrameColours[1],
                                         FrameColours[0]}));
    EXPECT_EQ(clicks.count(), 1);
    // Pressing and releasing inside the button must not count as leaving and entering again.
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_FALSE(first->Hovering());

    // Released outside the button: no click.
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(clicks.count(), 1);
}

// With this type the signals work as usual and only the choice of frame is switched off.
TEST_F(ButtonTest, DefaultTypeKeepsTheNormalFrameButStillReportsEnterAndLeave)
{
    first->SetMouseEffectType(TMButtonImage::mtDefault);
    QSignalSpy enters(first, &TMButtonImage::MouseEnter);
    QSignalSpy leaves(first, &TMButtonImage::MouseLeave);
    QTest::mouseMove(first, QPoint(5, 5));
    EXPECT_EQ(Shown(*first), FrameColours[0]);
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Shown(*first), FrameColours[0]);
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&form, QPoint(150, 80));
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(leaves.count(), 1);
}

TEST_F(ButtonTest, MovingOntoTheNextButtonEndsTheFirstHoverAtOnce)
{
    QTest::mouseMove(first, QPoint(5, 5));
    ASSERT_TRUE(first->Hovering());
    EXPECT_EQ(TMButtonImage::TrackedButton(), first);
    // The pointer goes straight from one button to the other, so the first gets no help from a
    // move over the form.
    QTest::mouseMove(second, QPoint(3, 5));
    EXPECT_FALSE(first->Hovering());
    EXPECT_EQ(Shown(*first), FrameColours[0]);
    EXPECT_TRUE(second->Hovering());
    EXPECT_EQ(Shown(*second), FrameColours[1]);
    EXPECT_EQ(TMButtonImage::TrackedButton(), second);

    // Disabling the tracked button must end its hover and clear the tracking without any further
    // mouse event.
    second->setEnabled(false);
    EXPECT_FALSE(second->Hovering());
    EXPECT_EQ(TMButtonImage::TrackedButton(), nullptr);
}

TEST_F(ButtonTest, ClickMovesTheFocusBetweenTheGhostControls)
{
    auto *ghost1 = new QLineEdit(&form);
    // The two names differ in case on purpose: the lookup has to find both spellings.
    ghost1->setObjectName(QStringLiteral("mbuttonimageghost1"));
    auto *ghost2 = new QLineEdit(&form);
    ghost2->setObjectName(QStringLiteral("MButtonImageGhost2"));
    ghost1->show();
    ghost2->show();
    first->SetCaption(QStringLiteral("확인"));
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ghost1->hasFocus());
    // The click also puts the button's caption into this edit.
    EXPECT_EQ(ghost1->text(), QStringLiteral("확인"));
    // With the focus on the first ghost, the same click has to go to the other one.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(ghost2->hasFocus());
}
