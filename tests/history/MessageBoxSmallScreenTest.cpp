// The message box as its opener shows it, on screens where it must shrink to the work area (150 % and 200 % on 1280 ×
// 900, none on 1024 × 600): the window shows its tool bar, storage tree, list and period row, scrolls to each of its
// controls, and shows everything once maximised. At its default width the period row lays its controls side by side,
// whole, at 96, 120 and 144 dots per inch.
#include "MessageBoxWindowFixture.h"
#include "core/MButtonImage.h"
#include "fakes/ControlsApart.h"
#include "fakes/DesktopProcess.h"
#include "history/uHistoryFrm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

class MessageBoxSmallScreen : public MessageBoxWindowFixture
{
protected:
    // The box as its opener shows it, placed inside the work area; null when none opened.
    TFrm_History *OpenPlaced()
    {
        TFrm_History *box = Open();
        if (!box)
            return nullptr;
        QElapsedTimer timer;
        timer.start();
        while (!DesktopProcess::InsideWorkArea(box) && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        // The second placement, once the window system's frame has come.
        QTest::qWait(50);
        return box;
    }
};

TEST_F(MessageBoxSmallScreen, DISABLED_ShrunkBoxShowsItsContent)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of ShrunkBoxShowsItsContentOnSmallScreens";
    TFrm_History *box = OpenPlaced();
    ASSERT_NE(box, nullptr);
    auto *scroll = box->findChild<QScrollArea *>(QStringLiteral("WorkAreaScroll"));
    ASSERT_NE(scroll, nullptr) << "the box was not shrunk";
    // Tool bar, tree and list are in view as the box opens, each drawn.
    EXPECT_TRUE(ControlsApart::Check(*box));
    for (const QWidget *part :
         std::initializer_list<const QWidget *>{box->MImg_SendMsg, box->TV_StorageMenu, box->LV_List_MSG})
        EXPECT_FALSE(ControlsApart::VisibleRect(*box, part).isEmpty()) << part->objectName().toStdString();
    // The period row and the back-up buttons lie beyond the view: scrolling reaches them.
    EXPECT_TRUE(ControlsApart::ReachedByScrolling(*box));

    auto *maximise = box->findChild<TMButtonImage *>(QStringLiteral("Img_SysMaximize"));
    ASSERT_NE(maximise, nullptr);
    QTest::mouseClick(maximise, Qt::LeftButton);
    ASSERT_TRUE(box->isMaximized());
    QTest::qWait(50);
    EXPECT_EQ(box->frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
    EXPECT_TRUE(ControlsApart::Check(*box));
    EXPECT_TRUE(ControlsApart::ReachedByScrolling(*box));
}

TEST(MessageBoxSmallScreenRun, ShrunkBoxShowsItsContentOnSmallScreens)
{
    Desktop oneAndAHalf;
    oneAndAHalf.scale = "1.5";
    Desktop twice;
    twice.scale = "2";
    Desktop small;
    small.screens = {{QSize(1024, 600), 96}};
    const struct
    {
        const char *name;
        Desktop desktop;
    } cases[] = {{"150 % on 1280 × 900", oneAndAHalf}, {"200 % on 1280 × 900", twice}, {"1024 × 600", small}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DesktopProcess::RunCase("MessageBoxSmallScreen.DISABLED_ShrunkBoxShowsItsContent", c.desktop));
    }
}

TEST_F(MessageBoxSmallScreen, DISABLED_PeriodRowIsWhole)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of PeriodRowIsWholeAtCommonFontSizes";
    TFrm_History *box = OpenPlaced();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->width(), 803);
    const QString dpi = QString::number(box->logicalDpiY());
    for (QDateEdit *edit : {box->DateTimePicker_Start, box->DateTimePicker_End})
        edit->setDate(QDate(2026, 11, 28));
    QApplication::processEvents();
    EXPECT_TRUE(ControlsApart::Check(*box)) << dpi.toStdString();

    // Side by side, left to right, none over another.
    auto *search = box->findChild<QLabel *>(QStringLiteral("Lbl_Search"));
    auto *tilde = box->findChild<QLabel *>(QStringLiteral("Lbl_Start"));
    ASSERT_TRUE(search && tilde);
    const QWidget *row[] = {search, box->DateTimePicker_Start, tilde, box->DateTimePicker_End, box->MImg_PeriodSearch};
    for (size_t i = 1; i < std::size(row); ++i)
        EXPECT_GT(row[i]->mapTo(box, QPoint()).x(), row[i - 1]->mapTo(box, QPoint(row[i - 1]->width() - 1, 0)).x())
            << row[i]->objectName().toStdString() << " over " << row[i - 1]->objectName().toStdString() << " at "
            << dpi.toStdString();
    // Each text whole: the labels' in their own width, the dates' in the edit field beside the
    // drop button, as the style lays it out.
    for (const QLabel *label : {search, tilde})
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->objectName().toStdString() << " at " << dpi.toStdString();
    for (QDateEdit *edit : {box->DateTimePicker_Start, box->DateTimePicker_End}) {
        SCOPED_TRACE(edit->objectName().toStdString() + " at " + dpi.toStdString());
        const auto *line = edit->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->displayText(), QStringLiteral("2026-11-28"));
        const QFontMetrics drawn(line->font(), line);
        // A margin either side of the text and the cursor beside it.
        EXPECT_LE(drawn.horizontalAdvance(line->displayText()) + 2 * 2 + 1, line->contentsRect().width());
        QStyleOptionComboBox option;
        option.initFrom(edit);
        option.editable = true;
        const QRect arrow = edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit);
        EXPECT_GE(arrow.width(), 8) << "no room for the drop button";
        // The style lets the field's edge and the button's frame share their pixel line.
        EXPECT_LE(line->geometry().right(), arrow.left());
        EXPECT_TRUE(edit->rect().contains(arrow));
    }
}

TEST(MessageBoxSmallScreenRun, PeriodRowIsWholeAtCommonFontSizes)
{
    for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        Desktop desktop;
        desktop.fontDpi = dpi;
        EXPECT_TRUE(DesktopProcess::RunCase("MessageBoxSmallScreen.DISABLED_PeriodRowIsWhole", desktop));
    }
}

} // namespace
