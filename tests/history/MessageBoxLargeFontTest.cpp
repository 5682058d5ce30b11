// The message box where its font is drawn larger (144 dots per inch, no scaling): on a desktop
// set so, and remembered on a second screen so set beside a plain first one. Whole dates in the
// received-notes and dialog boxes, and box names in the storage tree on one line. The period
// fields show whole dates at the common font sizes; at 200 % on a 1280 × 900 screen the box
// shrunk to the work area keeps every control apart and reachable.
#include "MessageBoxWindowFixture.h"
#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "core/WorkArea.h"
#include "fakes/ControlsApart.h"
#include "fakes/DesktopProcess.h"
#include "platform/Registry.h"

#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QtEndian>

namespace {

class MessageBoxLargeFont : public MessageBoxWindowFixture
{};

TEST_F(MessageBoxLargeFont, DISABLED_DatesAndBoxNamesAreWhole)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of DatesAndBoxNamesAreWholeWithALargerFont";
    // Yesterday evening: a two-digit afternoon hour, inside the box's default period.
    const QString evening = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd 22:58:58"));
    Note note;
    note.date = evening;
    ASSERT_TRUE(Receive(note));
    history.SetDialogAutoSave([] { return 1; });
    ASSERT_TRUE(history.SaveInDialog(QStringLiteral("D1"), QStringLiteral("org.kim"), QStringLiteral("P"),
                                     Frame("org.kim", "D1", "L1", "Date: 2024-03-05%2010:00:00", "line"),
                                     QStringLiteral("L1"), QStringLiteral("org.kim 님의 말"), QStringLiteral("line"),
                                     evening, {{QStringLiteral("org.kim"), QStringLiteral("김"), QStringLiteral("R")}},
                                     QStringLiteral("line")));
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() > 1) {
        // Its place from the last time: on the second screen.
        const QRect place = screens[1]->availableGeometry().adjusted(40, 40, -40, -40);
        QByteArray stored(16, '\0');
        const qint32 edges[4] = {place.left(), place.top(), place.left() + place.width(), place.top() + place.height()};
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<qint32>(edges[i], stored.data() + 4 * i);
        platform::Registry reg;
        ASSERT_TRUE(reg.openKey(TRegInfo::MessengerKey, true));
        reg.writeBinary(QStringLiteral("FP_TFrm_History"), stored);
    }
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    form->show();
    WaitLoaded(form);
    ASSERT_EQ(form->screen(), screens.last());
    ASSERT_EQ(form->logicalDpiY(), 144);

    const struct
    {
        int box;
        QTreeView *list;
        int column;
    } cases[] = {{102, form->LV_List_MSG, 5}, {201, form->LV_List_Dialog, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        ChooseBox(form, c.box);
        ASSERT_EQ(c.list->model()->rowCount(), 1);
        const QString date = c.list->model()->index(0, c.column).data().toString();
        ASSERT_TRUE(date.endsWith(QStringLiteral("오후 10:58:58"))) << date.toStdString();
        // As the rows draw it: in the list's font, cut 10 pixels short of the column's edge.
        const QFontMetrics drawn(c.list->font(), c.list->viewport());
        EXPECT_EQ(TCommonClass::EllipsisText(date, drawn, c.list->header()->sectionSize(c.column) - 10), date);
    }

    // Every box name on one line, beside its picture and indentation.
    QTreeWidget *tree = form->TV_StorageMenu;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString name = (*it)->text(0);
        SCOPED_TRACE(name.toStdString());
        const QRect row = tree->visualItemRect(*it);
        const QVariant own = (*it)->data(0, Qt::FontRole);
        const QFontMetrics metrics(own.isValid() ? own.value<QFont>().resolve(tree->font()) : tree->font(),
                                   tree->viewport());
        EXPECT_GE(tree->viewport()->width() - row.left() - tree->iconSize().width() - 8,
                  metrics.horizontalAdvance(name));
    }
}

TEST(MessageBoxLargeFontRun, DatesAndBoxNamesAreWholeWithALargerFont)
{
    Desktop largerFont;
    largerFont.fontDpi = 144;
    Desktop secondScreen;
    secondScreen.screens.push_back({QSize(1280, 900), 144});
    const struct
    {
        const char *name;
        Desktop desktop;
    } cases[] = {{"a larger font", largerFont}, {"on a second screen with a larger font", secondScreen}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DesktopProcess::RunCase("MessageBoxLargeFont.DISABLED_DatesAndBoxNamesAreWhole", c.desktop));
    }
}

TEST_F(MessageBoxLargeFont, DISABLED_PeriodDatesAreWhole)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of PeriodDatesAreWholeAtCommonFontSizes";
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    form->show();
    WaitLoaded(form);
    for (QDateEdit *edit : {form->DateTimePicker_Start, form->DateTimePicker_End}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setDate(QDate(2026, 11, 16));
        QApplication::processEvents();
        const auto *line = edit->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->displayText(), QStringLiteral("2026-11-16"));
        // As the edit draws it: its margin either side and the cursor beside the text.
        const QFontMetrics drawn(line->font(), line);
        EXPECT_LE(drawn.horizontalAdvance(line->displayText()) + 2 * 2 + 1, line->contentsRect().width());
    }
}

TEST(MessageBoxLargeFontRun, PeriodDatesAreWholeAtCommonFontSizes)
{
    for (const int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        Desktop desktop;
        desktop.fontDpi = dpi;
        EXPECT_TRUE(DesktopProcess::RunCase("MessageBoxLargeFont.DISABLED_PeriodDatesAreWhole", desktop));
    }
}

TEST_F(MessageBoxLargeFont, DISABLED_ControlsStayApartInASmallWorkArea)
{
    if (!DesktopProcess::Running())
        GTEST_SKIP() << "runs in the process of ControlsStayApartAtDoubleScale";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(640, 450));
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    form->show();
    WaitLoaded(form);
    QTest::qWait(50);
    EXPECT_TRUE(DesktopProcess::InsideWorkArea(form)) << DesktopProcess::InsideWorkArea(form).message();
    EXPECT_TRUE(ControlsApart::Check(*form));
    // The tool bar's back-up buttons each have their own place, right of print and refresh.
    for (TMButtonImage *backup : {form->MImg_Upload, form->MImg_Download})
        for (TMButtonImage *left : {form->MImg_Print, form->MImg_Refresh}) {
            const QRect a(backup->mapTo(form, QPoint()), backup->size()), b(left->mapTo(form, QPoint()), left->size());
            EXPECT_FALSE(a.intersects(b))
                << backup->objectName().toStdString() << " over " << left->objectName().toStdString();
            EXPECT_GT(a.left(), b.right());
        }
}

TEST(MessageBoxLargeFontRun, ControlsStayApartAtDoubleScale)
{
    Desktop desktop;
    desktop.scale = "2";
    EXPECT_TRUE(DesktopProcess::RunCase("MessageBoxLargeFont.DISABLED_ControlsStayApartInASmallWorkArea", desktop));
}

} // namespace
