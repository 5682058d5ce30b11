// Status requests batched from tree nodes, and the split of status answers.

#include "client/RequestBSN.h"
#include "client/BuddyTreeModel.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks the way from buddy-tree rows to one batched status request, and how the parallel lists of
// a status answer are split into entries. Rows are queued by node handle, and when the timer fires
// the queue becomes one comma-separated id line handed to the callback. The batcher works from the
// user's lists and own unit, so those and the tree are filled before the first row is queued. The
// answer test needs none of this state and calls the splitter directly.
TEST(RequestBSN, ExpandedGroupsAndTheirPeopleBecomeOneLineSkippingTheOwnUnit)
{
    auto user = std::make_unique<TUserInfo>(QFont(), QString());
    UserInfo = user.get();
    user->DeptCode = QStringLiteral("D1");
    const std::pair<const char *, int> groups[] = {{"open", 1}, {"shut", 0}};
    for (const auto &[id, expanded] : groups) {
        auto group = std::make_unique<TGroupInfo>();
        group->SetGroupID(id);
        group->SetKind(1);
        group->SetName(id);
        group->SetExpanded(quint8(expanded));
        user->GroupList().AddGroup(group, true);
    }
    // Only a and c may be asked for: b shares the user's unit D1, and d sits in the collapsed
    // group. An empty unit, as c has, does not count as the own one.
    const std::tuple<const char *, const char *, const char *> people[] = {
        {"a", "open", "D2"}, {"b", "open", "D1"}, {"c", "open", ""}, {"d", "shut", "D2"}};
    for (const auto &[uid, group, dept] : people) {
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetUID(uid);
        buddy->SetKind(1);
        buddy->SetGroupID(group);
        buddy->SetName(uid);
        buddy->SetDeptCode(dept);
        buddy->SetRelationState(3);
        user->BuddyList().AddBuddy(buddy, true);
    }
    TBuddyTreeModel tree(*user, QStringLiteral("TV_Buddy"));
    tree.RebuildBuddyTree(false);

    QList<QByteArrayList> sent;
    TRequestBSN batcher(*user, [&](const QByteArray &ids, const QByteArray &withMessage, const QByteArray &flag) {
        sent << QByteArrayList{ids, withMessage, flag};
    });
    for (int row = 0; row < tree.rowCount(); ++row)
        batcher.AddNode(tree, tree.data(tree.index(row, 0), TBuddyTreeModel::HandleRole).toUInt());
    // Row 0 is queued a second time, yet the count stays 2, one for each group, so a repeated node
    // is not held twice.
    batcher.AddNode(tree, tree.data(tree.index(0, 0), TBuddyTreeModel::HandleRole).toUInt());
    EXPECT_EQ(batcher.Count(), 2);
    EXPECT_TRUE(batcher.Timer()->isActive());
    QElapsedTimer clock;
    clock.start();
    // The timer fires only while events are processed; the 2000 ms limit keeps a silent batcher
    // from hanging the test.
    while (sent.isEmpty() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], (QByteArrayList{"a,c", "1", "1"}));
    EXPECT_EQ(batcher.Count(), 0);

    // Only collapsed groups queued: nothing to ask, nothing sent, the queue still empties.
    batcher.AddNode(tree, tree.data(tree.index(1, 0), TBuddyTreeModel::HandleRole).toUInt());
    batcher.OnTimer();
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(batcher.Count(), 0);
    // user is destroyed when the test returns, so the global pointer must not outlive it.
    UserInfo = nullptr;
}

TEST(BSNAnswer, ListsOfUnequalLengthAreIgnored)
{
    std::vector<TBSNEntry> entries;
    // The literals are broken after \x14 wherever a hex digit follows, since "\x14b" would be read
    // as one longer escape. The option "x" is no number and becomes 0.
    ASSERT_TRUE(SplitBSNAnswer("a\x14"
                               "b\x14"
                               "c",
                               "ONL\x14OFF\x14"
                               "BSY",
                               "hi\x14\x14lunch",
                               "1\x14x\x14"
                               "3",
                               entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Id, "a");
    EXPECT_EQ(entries[1].Code, "OFF");
    EXPECT_EQ(entries[1].Option, 0);
    EXPECT_EQ(entries[2].Message, "lunch");
    EXPECT_EQ(entries[2].Option, 3);
    // Two ids, two messages and two options meet a single code. The call fails and also clears the
    // three entries left from before.
    EXPECT_FALSE(SplitBSNAnswer("a\x14"
                                "b",
                                "ONL", "\x14",
                                "1\x14"
                                "2",
                                entries));
    EXPECT_TRUE(entries.empty());
}

} // namespace
