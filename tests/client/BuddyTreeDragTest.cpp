// Drags over the buddy tree: the lit drop target, the group that opens after a second, scrolling
// at the edges, files dropped on a person or elsewhere, and the group image's click.
#include "client/BuddyTreeDrag.h"
#include "BuddyTabFixture.h"
#include "client/BuddyTreeDelegate.h"
#include "client/MainCenterPages.h"
#include "core/NodeDragObject.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using M = TBuddyTreeModel;
using BuddyDragRules::TFileTarget;

class BuddyTreeDragTest : public BuddyTabFixture
{
protected:
    void SetUp() override
    {
        BuddyTabFixture::SetUp();
        ASSERT_EQ(window->CenterPageIndex(), 0);
        drag = new TBuddyTreeDrag(*window, *model, view);
        view.resize(326, 300);
        view.expandAll();
        view.show();
    }
    QPoint At(const QModelIndex &node) const { return view.visualRect(node).center(); }
    bool Lit(const QByteArray &id, const QByteArray &group)
    {
        return drag->IsLitPerson(*model->BuddyAt(Node(id, group)));
    }
    int Flag(const QByteArray &group) { return model->GroupAt(GroupNode(group))->TreeFlag(); }

    TBuddyTreeDrag *drag = nullptr; // owned by the view
};

TEST_F(BuddyTreeDragTest, Rules)
{
    const int h = 100;
    EXPECT_EQ(BuddyDragRules::AutoScrollDirection(0, h), 0);
    EXPECT_EQ(BuddyDragRules::AutoScrollDirection(1, h), 0);
    EXPECT_EQ(BuddyDragRules::AutoScrollDirection(2, h), -1);
    EXPECT_EQ(BuddyDragRules::AutoScrollDirection(90, h), -1);
    EXPECT_EQ(BuddyDragRules::AutoScrollDirection(91, h), 1);

    const auto person = [](const char *status, const char *block, int relation, int kind, const char *id = "x") {
        TBuddyInfo b;
        b.SetUID(id);
        b.SetStatusCode(status);
        b.SetBlockFlag(block);
        b.SetRelationState(quint8(relation));
        b.SetKind(quint8(kind));
        return b;
    };
    struct Case
    {
        const char *name;
        int state;
        TBuddyInfo record;
        TFileTarget target;
    } cases[] = {
        {"online buddy", M::NodeBuddy, person("ONL", "N", 0, 1), TFileTarget::Person},
        {"busy, accepted late", M::NodeBuddy, person("BSY", "N", 3, 1), TFileTarget::Person},
        {"offline buddy", M::NodeBuddy, person("OFF", "N", 0, 1), TFileTarget::None},
        {"blocked buddy", M::NodeBuddy, person("ONL", "Y", 0, 1), TFileTarget::None},
        {"request pending", M::NodeBuddy, person("ONL", "N", 1, 1), TFileTarget::None},
        {"organisation member, any relation", M::NodeTeamMember, person("ONL", "N", 1, 3), TFileTarget::Person},
        {"no messenger id", M::NodeDistMember, person("ONL", "N", 0, 2, ""), TFileTarget::None},
        {"buddy group", M::NodeGroup, {}, TFileTarget::Group},
        {"OFFLINE", M::NodeOffline, {}, TFileTarget::Group},
        {"organisation unit", M::NodeTeamUnit, {}, TFileTarget::None},
    };
    for (const Case &c : cases) {
        const bool isPerson = c.state == M::NodeBuddy || c.state == M::NodeDistMember || c.state == M::NodeTeamMember;
        EXPECT_EQ(BuddyDragRules::FileTarget(c.state, isPerson ? &c.record : nullptr), c.target) << c.name;
    }
}

TEST_F(BuddyTreeDragTest, ANodeDragLightsItsTargetGroupAndOpensItAfterASecond)
{
    view.collapse(GroupNode("G2"));
    std::unique_ptr<QMimeData> data(drag->TV_BuddyStartDrag({Node("park", "G1")}, At(Node("park", "G1"))));
    ASSERT_TRUE(data);
    // The core's drag object shows the node; the persons travel by id.
    const TNodeDragObject *first = TNodeDragMimeData::Chain(data.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->StateIndex, M::NodeBuddy);
    EXPECT_TRUE(first->HasDragImage());
    EXPECT_EQ(first->Buddy(), nullptr);

    // Over the collapsed G2: the group and its member light up, and it opens after a second.
    EXPECT_TRUE(drag->TV_BuddyDragOver(data.get(), At(GroupNode("G2"))));
    EXPECT_EQ(drag->DropTarget(), GroupNode("G2"));
    EXPECT_EQ(Flag("G2"), 1);
    EXPECT_TRUE(Lit("lee", "G2"));
    EXPECT_TRUE(drag->Tm_DragOver_ExpandNode()->isActive());
    EXPECT_EQ(drag->Tm_DragOver_ExpandNode()->interval(), 1000);
    drag->Tm_DragOver_ExpandNodeTimer();
    EXPECT_TRUE(view.isExpanded(GroupNode("G2")));
    EXPECT_FALSE(drag->Tm_DragOver_ExpandNode()->isActive());
    EXPECT_EQ(drag->DropTarget(), GroupNode("G2"));
    EXPECT_EQ(Flag("G2"), 1);

    // Over a buddy of G2 the target stays G2; over park's own group nothing is lit.
    EXPECT_TRUE(drag->TV_BuddyDragOver(data.get(), At(Node("lee", "G2"))));
    EXPECT_EQ(drag->DropTarget(), GroupNode("G2"));
    EXPECT_FALSE(drag->TV_BuddyDragOver(data.get(), At(GroupNode("G1"))));
    EXPECT_EQ(Flag("G2"), 0);
    EXPECT_FALSE(Lit("lee", "G2"));
    EXPECT_FALSE(drag->DropTarget().isValid());

    // Dropped on G2 it is moved.
    EXPECT_TRUE(drag->TV_BuddyDragOver(data.get(), At(GroupNode("G2"))));
    EXPECT_TRUE(drag->TV_BuddyDragDrop(data.get(), At(GroupNode("G2")), false));
    EXPECT_EQ(window->Calls, QStringList{"SendBMV park G1 G2 0"});
    // The end of a drag leaves no mark, also when another page shows by then.
    EXPECT_TRUE(drag->TV_BuddyDragOver(data.get(), At(GroupNode("G2"))));
    window->CenterPages()->SetActivePageIndex(TMainCenterPages::TS_Team);
    drag->TV_BuddyEndDrag();
    window->CenterPages()->SetActivePageIndex(TMainCenterPages::TS_Buddy);
    EXPECT_FALSE(drag->Dragging());
    EXPECT_EQ(Flag("G2"), 0);
    EXPECT_FALSE(Lit("lee", "G2"));

    // Arranged by presence, a node drag lights and accepts nothing.
    data.reset(drag->TV_BuddyStartDrag({Node("park", "G1")}, {}));
    UserInfo->BuddyAlign = 1;
    EXPECT_FALSE(drag->TV_BuddyDragOver(data.get(), At(GroupNode("G2"))));
    EXPECT_EQ(Flag("G2"), 0);
    drag->TV_BuddyEndDrag();
}

TEST_F(BuddyTreeDragTest, NearTheEdgesTheTreeScrolls)
{
    view.resize(326, 60);
    QScrollBar *bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    std::unique_ptr<QMimeData> data(drag->TV_BuddyStartDrag({Node("park", "G1")}, {}));
    const int bottom = view.viewport()->height() - 1;
    EXPECT_FALSE(drag->TV_BuddyDragOver(data.get(), QPoint(40, bottom)));
    EXPECT_TRUE(drag->Tm_DragAutoScroll()->isActive());
    drag->Tm_DragAutoScrollTimer();
    EXPECT_EQ(bar->value(), 1);
    EXPECT_FALSE(drag->TV_BuddyDragOver(data.get(), QPoint(40, 0)));
    drag->Tm_DragAutoScrollTimer();
    EXPECT_EQ(bar->value(), 0);
    // Away from the edges the scrolling stops; so does it at the end of the drag.
    drag->TV_BuddyDragOver(data.get(), QPoint(40, view.viewport()->height() / 2));
    EXPECT_FALSE(drag->Tm_DragAutoScroll()->isActive());
    drag->TV_BuddyDragOver(data.get(), QPoint(40, 0));
    drag->TV_BuddyEndDrag();
    EXPECT_FALSE(drag->Tm_DragAutoScroll()->isActive());
}

TEST_F(BuddyTreeDragTest, FilesGoToThePersonTheyAreDroppedOnElseThePickerAsks)
{
    const QStringList files{QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b b.txt")};
    // Dropped without a file drag having entered: nothing.
    drag->DragDropFile(files, At(Node("lee", "G1")));
    EXPECT_TRUE(window->Calls.isEmpty());

    drag->DragEnterFile();
    // An offline buddy does not light up, an online one does, a group is the (unlit) target.
    drag->DragOverFile(At(Node("park", "G1")));
    EXPECT_FALSE(drag->DropTarget().isValid());
    drag->DragOverFile(At(Node("lee", "G1")));
    EXPECT_TRUE(Lit("lee", "G1"));
    view.collapse(GroupNode("G2"));
    drag->DragOverFile(At(GroupNode("G2")));
    EXPECT_EQ(drag->DropTarget(), GroupNode("G2"));
    EXPECT_EQ(Flag("G2"), 0);
    EXPECT_FALSE(Lit("lee", "G1"));
    EXPECT_TRUE(drag->Tm_DragOver_ExpandNode()->isActive());

    // Dropped on the offline buddy all the same: the file opener decides.
    drag->DragDropFile(files, At(Node("park", "G1")));
    EXPECT_FALSE(drag->FileDragging());
    EXPECT_FALSE(drag->Tm_DragOver_ExpandNode()->isActive());
    EXPECT_EQ(window->Calls, QStringList{"OpenSendFileWindow park/Npark/OFF/0"});
    ASSERT_EQ(transfer.Calls.filter("SendFileShowStored").size(), 1);
    EXPECT_TRUE(transfer.Calls.filter("SendFileShowStored").first().endsWith(" /tmp/a.txt|/tmp/b b.txt"));

    // Where no person is, the picker asks for up to ten people.
    window->Calls.clear();
    transfer.Calls.clear();
    drag->DragEnterFile();
    drag->DragDropFile(files, QPoint(40, view.viewport()->height() - 20));
    EXPECT_EQ(contacts.Calls, QStringList{QString::fromUtf8("ShowSelectBuddy 파일 보내기 10")});
    EXPECT_TRUE(window->Calls.isEmpty());
    window->openerAnswer = nullptr; // the opener refuses: no files are handed anywhere
    contacts.PickerSelect({*UserInfo->BuddyList().FindBuddy("lee", "G1", KindSet({1}))});
    EXPECT_EQ(window->Calls, QStringList{"OpenSendFileWindow lee/Nlee/ONL/0"});
    EXPECT_TRUE(transfer.Calls.filter("SendFileShowStored").isEmpty());
}

TEST_F(BuddyTreeDragTest, FilesDroppedWhileTheLinksPageShowsBecomeProgramLinks)
{
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("calc.sh"));
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_NE(window->LinksTab(), nullptr);
    window->CenterPages()->SetActivePageIndex(TMainCenterPages::TS_Link);
    drag->DragEnterFile();
    drag->DragDropFile({tool}, At(Node("lee", "G1")));
    EXPECT_EQ(window->Calls.filter("SendLUA"), QStringList{"SendLUA 2 calc " + tool + " F F"});
    EXPECT_TRUE(window->Calls.filter("OpenSendFileWindow").isEmpty());
}

TEST_F(BuddyTreeDragTest, AClickOnAGroupImageOpensOrClosesItWithoutSelecting)
{
    TBuddyTreeDelegate delegate(*model);
    delegate.Install(view);
    Select({Node("lee", "G1")});
    QStyleOptionViewItem option;
    option.rect = view.visualRect(GroupNode("G2"));
    const QPoint image = delegate.GroupImageRect(option, GroupNode("G2")).center();
    ASSERT_TRUE(view.isExpanded(GroupNode("G2")));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, image);
    EXPECT_FALSE(view.isExpanded(GroupNode("G2")));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, image);
    EXPECT_TRUE(view.isExpanded(GroupNode("G2")));
    EXPECT_EQ(view.selectionModel()->currentIndex(), Node("lee", "G1"));
    EXPECT_TRUE(window->Calls.isEmpty());
    view.setItemDelegate(nullptr);
}

} // namespace
