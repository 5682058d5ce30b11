/*
 * Exercises the widget helpers of TCommonClass on throwaway widgets: window opacity, dialog
 * placement, window shape, scroll bar policy and moving tab pages. The first two tests run tables
 * of inputs and expected results. The last one works through the remaining helpers in sequence,
 * and its second tab move starts from the state the first one left.
 */
#include "core/CommonClass.h"

#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(CommonClassWindows, AlphaLevels)
{
    // Opacity is (level + 55) / 255, with negative levels taken as 0 and the result capped at 1:
    // level 100 gives 155 / 255, and 200 already reaches 255 / 255.
    const struct
    {
        int level;
        double opacity;
    } cases[] = {{0, 55 / 255.0}, {100, 155 / 255.0}, {199, 254 / 255.0}, {200, 1.0}, {255, 1.0}, {-3, 55 / 255.0}};
    for (const auto &c : cases) {
        QWidget window;
        TCommonClass::SetWindowAlpha(&window, c.level);
        // The tolerance is below one step of 1/255, about 0.0039, so a result one level off still
        // fails.
        EXPECT_NEAR(window.windowOpacity(), c.opacity, 0.003) << c.level;
    }
}

TEST(CommonClassWindows, FolderDialogStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize dialog(400, 300);
    const struct
    {
        int x, y;
        // A zero in either coordinate centres the dialog, x = (1920 - 400) / 2 = 760. Other
        // positions are clamped: 1800 becomes 1920 - 400 = 1520, and -50 becomes 0.
        QPoint at;
    } cases[] = {
        {0, 500, QPoint(760, 390)},      {500, 0, QPoint(760, 390)}, {100, 120, QPoint(100, 120)},
        {1800, 1000, QPoint(1520, 780)}, {-50, 20, QPoint(0, 20)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommonClass::FolderDialogPosition(c.x, c.y, dialog, screen), c.at) << c.x << "," << c.y;
}

TEST(CommonClassWindows, ShapeScrollBarAndPages)
{
    QWidget window;
    window.resize(3, 2);
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    picture.setPixel(1, 0, qRgb(255, 0, 255));
    TCommonClass::SetWindowShape(&window, picture);
    // An empty xor means the two regions are equal: the whole picture minus its magenta pixel.
    EXPECT_TRUE(window.mask().xored(QRegion(0, 0, 3, 2).subtracted(QRegion(1, 0, 1, 1))).isEmpty());

    QTreeView tree;
    TCommonClass::SetHorzScrollBar(&tree, false);
    EXPECT_EQ(tree.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QWidget form;
    auto *pages = new QTabWidget(&form);
    auto *panel = new QWidget(&form);
    auto *first = new QLabel(QStringLiteral("1"));
    auto *second = new QLabel(QStringLiteral("2"));
    pages->addTab(first, QString::fromUtf8("친구"));
    pages->addTab(second, QString::fromUtf8("조직도"));
    TCommonClass::MoveTabSheets(&form, panel, pages, true);
    EXPECT_EQ(pages->count(), 0);
    EXPECT_TRUE(pages->isHidden());
    EXPECT_EQ(first->parentWidget(), panel);
    EXPECT_EQ(second->parentWidget(), panel);
    // Moving back needs the tab titles to have survived while the tab widget was empty.
    TCommonClass::MoveTabSheets(&form, panel, pages, false);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(pages->indexOf(first)), QString::fromUtf8("친구"));
    EXPECT_EQ(pages->tabText(pages->indexOf(second)), QString::fromUtf8("조직도"));
    EXPECT_TRUE(pages->isHidden());
}

} // namespace
