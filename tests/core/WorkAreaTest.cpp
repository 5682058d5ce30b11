// Windows are moved only as far as needed to lie inside the work area, from whichever edge; a
// window shrunk to it scrolls its content rather than lay controls over each other.
#include "core/WorkArea.h"
#include "fakes/ControlsApart.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

TEST(WorkArea, AWindowMovesInFromEveryEdgeOnlyAsFarAsNeeded)
{
    const QRect area(0, 0, 1000, 700);
    const QRect second(1000, 0, 800, 600);
    const struct
    {
        QRect frame, area;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 300, 200), area, QPoint(100, 100)}, // inside: stays
        {QRect(900, 650, 300, 200), area, QPoint(700, 500)}, // right and bottom
        {QRect(-212, -20, 750, 560), area, QPoint(0, 0)},    // left and top
        {QRect(10, 10, 300, 200), second, QPoint(1000, 10)}, // a monitor to the right
        {QRect(1700, 500, 300, 200), second, QPoint(1500, 400)},
        {QRect(-50, 300, 1200, 900), area, QPoint(0, 0)},       // larger: the caption corner inside
        {QRect(-50, 300, 300, 200), QRect(), QPoint(-50, 300)}, // no screen known: left alone
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorkArea::PlaceInside(c.frame, c.area), c.expected) << c.frame.x() << "," << c.frame.y();
}

// A window whose layout needs more room than the work area leaves it: it lies inside the area,
// each control keeps the size its layout gives it, none lies over another and each is reached
// by scrolling. One that fits keeps its content as laid out.
TEST(WorkArea, AWindowLargerThanTheAreaScrollsItsContentInsteadOfLayingControlsOverEachOther)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *name;
        double share; // of the area, each of three rows and columns of buttons
        bool scrolls;
    } cases[] = {{"larger than the area", 0.5, true}, {"fits", 0.2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *grid = new QGridLayout(&window);
        const QSize each(int(area.width() * c.share), int(area.height() * c.share));
        for (int i = 0; i < 9; ++i) {
            auto *button = new QPushButton(QString::number(i), &window);
            button->setMinimumSize(each);
            grid->addWidget(button, i / 3, i % 3);
        }
        window.move(area.topLeft() + QPoint(30, 30));
        window.show();
        WorkArea::KeepInside(window);
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(window.frameGeometry()));
        EXPECT_EQ(window.findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly) != nullptr, c.scrolls);
        EXPECT_TRUE(ControlsApart::Check(window));
        for (const QPushButton *button : window.findChildren<QPushButton *>())
            EXPECT_GE(button->width(), each.width()) << button->text().toStdString();
    }
}
