/*
 * Builds drag nodes for buddies and groups, links them into a chain and checks what a drag built
 * from them carries and shows. The first node owns the chain: AddNext takes over a node and hands
 * back a pointer to it, so the caller appends at the tail, and Next walks from the head. For the
 * drag itself the head is moved into a TNodeDragMimeData, and from then on the chain is reached
 * only through that object. Pictures, cursors and the freeing of very long chains are checked
 * separately.
 */
#include "core/NodeDragObject.h"

#include "BuddyModelFixture.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(NodeDragObjectTest, ThreeSelectedBuddiesChainWithOneDragImageAndTheirOwnRecords)
{
    QWidget tree;
    const auto a = MakeBuddy("a", 1, "G"), b = MakeBuddy("b", 1, "G"), c = MakeBuddy("c", 1, "G");
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    // Only the head is built with true as its last argument, so it alone has a drag image below.
    // It also gets a non-zero QPoint(7, 9), while the hot spot is expected to be (0, 0) on all
    // three nodes.
    auto first = std::make_unique<TNodeDragObject>(&tree, QFont(), icon, QStringLiteral("가나다"), 2, a.get(),
                                                   QRect(10, 20, 120, 18), QPoint(7, 9), true);
    TNodeDragObject *last = first.get();
    for (const TBuddyInfo *buddy : {b.get(), c.get()})
        last = last->AddNext(std::make_unique<TNodeDragObject>(&tree, QFont(), icon, QString(), 2, buddy,
                                                               QRect(0, 0, 120, 18), QPoint(), false));
    // Adding null returns null and must leave the existing links alone: the walk below still finds
    // three records.
    EXPECT_EQ(first->AddNext(nullptr), nullptr);

    std::vector<const TBuddyInfo *> records;
    for (const TNodeDragObject *node = first.get(); node; node = node->Next()) {
        records.push_back(node->Buddy());
        EXPECT_EQ(node->HotSpot, QPoint(0, 0));
        EXPECT_EQ(node->HasDragImage(), node == first.get());
        EXPECT_EQ(node->Group(), nullptr);
    }
    EXPECT_EQ(records, (std::vector<const TBuddyInfo *>{a.get(), b.get(), c.get()}));

    // The chain travels in the drag's data, which frees all three with itself.
    TNodeDragMimeData data(std::move(first));
    EXPECT_EQ(TNodeDragMimeData::Chain(&data)->Next()->Next()->Buddy(), c.get());
    EXPECT_TRUE(data.hasFormat(TNodeDragMimeData::MimeType));
    QMimeData foreign;
    EXPECT_EQ(TNodeDragMimeData::Chain(&foreign), nullptr);
}

TEST(NodeDragObjectTest, DragImageShowsIconAndCaptionOnATransparentGround)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    QFont font;
    font.setPixelSize(12);
    const auto group = MakeGroup("G1", 1, "group");
    TNodeDragObject node(nullptr, font, icon, QStringLiteral("Team"), 1, group.get(), QRect(0, 0, 80, 20), QPoint(),
                         false);
    // Built with false, the node holds no image yet, but GetDragImages still delivers one of the
    // rectangle's size.
    EXPECT_FALSE(node.HasDragImage());
    const QImage image = node.GetDragImages().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(80, 20));
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, 18).alpha(), 0); // white below the icon is see-through
    // Counts opaque pixels to the right of the 16 pixel icon. The low threshold proves that text
    // was drawn without depending on the exact font.
    int caption = 0;
    for (int x = 18; x < 80; ++x)
        for (int y = 0; y < 20; ++y)
            caption += image.pixelColor(x, y).alpha() != 0;
    EXPECT_GT(caption, 10);
    EXPECT_EQ(node.Group(), group.get());

    TNodeDragObject textOnly(nullptr, font, QPixmap(), QStringLiteral("Team"), 1, {}, QRect(0, 0, 40, 20), QPoint(),
                             true);
    const QImage plain = textOnly.GetDragImages().toImage().convertToFormat(QImage::Format_ARGB32);
    int left = 0;
    for (int y = 0; y < 20; ++y)
        left += plain.pixelColor(1, y).alpha() != 0;
    EXPECT_GT(left, 0); // the caption starts at the left edge
}

TEST(NodeDragObjectTest, CursorsFollowAcceptanceAndCtrl)
{
    // Refusal wins over Ctrl; the key chooses between copy and move only once the target accepts.
    EXPECT_EQ(TNodeDragObject::GetDragCursor(false, Qt::ControlModifier), TNodeDragObject::crNoDrop);
    EXPECT_EQ(TNodeDragObject::GetDragCursor(true, Qt::ControlModifier), TNodeDragObject::crDragCopy);
    EXPECT_EQ(TNodeDragObject::GetDragCursor(true, Qt::NoModifier), TNodeDragObject::crDragMove);
    EXPECT_EQ(TNodeDragObject::Cursor(TNodeDragObject::crNoDrop).shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(TNodeDragObject::Cursor(TNodeDragObject::crDragCopy).shape(), Qt::DragCopyCursor);
}

TEST(NodeDragObjectTest, ALongChainIsFreedWithoutDeepRecursion)
{
    auto first = std::make_unique<TNodeDragObject>(nullptr, QFont(), QPixmap(), QString(), 2,
                                                   TNodeDragObject::TNodeData(), QRect(), QPoint(), false);
    TNodeDragObject *last = first.get();
    // Keeping the tail pointer makes each append direct, with no walk from the head.
    for (int i = 0; i < 200000; ++i)
        last = last->AddNext(std::make_unique<TNodeDragObject>(nullptr, QFont(), QPixmap(), QString(), 2,
                                                               TNodeDragObject::TNodeData(), QRect(), QPoint(), false));
    // Frees 200001 linked nodes. If each destructor destroyed its successor from within, the
    // nested calls could exhaust the stack and end the program before SUCCEED.
    first.reset();
    SUCCEED();
}

} // namespace
