// The message box on a desktop whose font is set larger (144 dots per inch, no scaling): whole
// dates in the received-notes and dialog boxes, and box names in the storage tree on one line.
#include "MessageBoxWindowFixture.h"
#include "fakes/DesktopProcess.h"

#include <QHeaderView>
#include <QStyleOptionViewItem>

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
    TFrm_History *form = Open();
    ASSERT_NE(form, nullptr);
    form->show();
    WaitLoaded(form);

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
        // Rows cut their texts 10 pixels short of the column's edge.
        const QFontMetrics drawn(c.list->font(), c.list->viewport());
        fprintf(stderr, "probe box %d: section %d, drawn %d, list fm %d, plain %d, px %d dpi %d\n", c.box,
                c.list->header()->sectionSize(c.column), drawn.horizontalAdvance(date),
                c.list->fontMetrics().horizontalAdvance(date), QFontMetrics(c.list->font()).horizontalAdvance(date),
                QFontInfo(c.list->font()).pixelSize(), c.list->logicalDpiY());
        EXPECT_LE(drawn.horizontalAdvance(date), c.list->header()->sectionSize(c.column) - 10) << date.toStdString();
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
        fprintf(stderr, "probe tree %s: vp %d left %d text %d\n", name.toUtf8().constData(),
                tree->viewport()->width(), row.left(), metrics.horizontalAdvance(name));
    }
}

TEST(MessageBoxLargeFontRun, DatesAndBoxNamesAreWholeWithALargerFont)
{
    Desktop desktop;
    desktop.fontDpi = 144;
    EXPECT_TRUE(DesktopProcess::RunCase("MessageBoxLargeFont.DISABLED_DatesAndBoxNamesAreWhole", desktop));
}

} // namespace
