/*
 * Checks two pick-list windows, one for buddies who share a name and one for groups, by the lines
 * they show and by what picking or cancelling does. The fixture supplies the group list, three
 * candidates and an owner widget on which each test builds its view. The tests that pick or cancel
 * then run Flush and look at a QPointer to see whether the window has destroyed itself.
 */
#include "core/uSameNameView.h"

#include "BuddyModelFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QStringList Lines(const QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        lines << tree->topLevelItem(i)->text(0);
    return lines;
}

// No event loop runs between the steps of a test, so objects handed to deleteLater would stay
// alive. Sending the deferred deletes by hand lets a QPointer turn null in time.
void Flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SameNameViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lists.AddGroup("D1", 3, Ko("영업부"));
        lists.AddGroup("D2", 3, Ko("개발부"), "D1");
        // kim3 names a group that lists does not hold, so its line must shrink to the bare name
        // even though it has a department.
        for (const auto &[id, group, dept] : {std::tuple{"kim1", "D1", "영업1팀"}, std::tuple{"kim2", "D2", "플랫폼팀"},
                                              std::tuple{"kim3", "NOWHERE", "총무팀"}}) {
            auto buddy = MakeBuddy(id, 3, group, Ko("김철수"));
            buddy->SetDeptName(Ko(dept));
            candidates.push_back(*buddy);
        }
        owner.show();
    }

    PairedLists lists;
    TArrBuddyInfo candidates;
    QWidget owner;
};

TEST_F(SameNameViewTest, SameNamesInDifferentDepartmentsAreDistinctAndUnknownGroupsShowTheNameOnly)
{
    auto *view = new TFrm_SameNameView(&owner, nullptr, candidates, &lists.groups);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("검색결과 - 동명이인 리스트"));
    // D2 lies below D1, yet the brackets hold the buddy's own group; the group window puts the
    // parent there instead.
    EXPECT_EQ(Lines(view->TV_SameUser),
              (QStringList{"[영업부] (영업1팀) 김철수", "[개발부] (플랫폼팀) 김철수", "김철수"}));
    EXPECT_NE(view->findChild<QObject *>(QStringLiteral("VSb_Buddy")), nullptr);
    EXPECT_EQ(view->Lbl_Hint2->text(), QStringLiteral("선택한 유저가 속한 부서로 이동합니다."));
    delete view;
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(SameNameViewTest, PickingCallsBackWithItsOwnCopyAndClosesButEmptySpaceDoesNothing)
{
    std::vector<QByteArray> picked;
    QPointer<TFrm_SameNameView> view = new TFrm_SameNameView(
        &owner, [&picked](const TBuddyInfo &buddy) { picked.push_back(buddy.UID()); }, candidates, &lists.groups);
    candidates.clear(); // the window keeps its own records
    view->resize(300, 300);
    view->show();
    EXPECT_FALSE(owner.isEnabled());

    QWidget *viewport = view->TV_SameUser->viewport();
    // Three pixels above the viewport's lower edge lies below the three rows, so the double click
    // meets no item and the window must stay open.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(5, viewport->height() - 3));
    Flush();
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(picked.empty());

    // Row 1 is kim2, because the rows keep the order of the candidates.
    view->TV_SameUser->setCurrentItem(view->TV_SameUser->topLevelItem(1));
    QTest::keyClick(view->TV_SameUser, Qt::Key_Return);
    Flush();
    EXPECT_EQ(picked, std::vector<QByteArray>{"kim2"});
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(SameNameViewTest, EscapeClosesWithoutPicking)
{
    int calls = 0;
    QPointer<TFrm_SameNameView> view = new TFrm_SameNameView(
        &owner, [&calls](const TBuddyInfo &) { ++calls; }, candidates, &lists.groups);
    view->show();
    view->TV_SameUser->setCurrentItem(view->TV_SameUser->topLevelItem(0));
    QTest::keyClick(view, Qt::Key_Escape);
    Flush();
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(calls, 0);
}

TEST_F(SameNameViewTest, DepartmentsShowTheirParentWhenKnownAndDoubleClickPicksTheSelected)
{
    // The parent of D9 is not in lists.groups, so its line has no brackets.
    TArrGroupInfo groups{*MakeGroup("D2", 3, Ko("개발부"), "D1"), *MakeGroup("D9", 3, Ko("외부"), "MISSING")};
    QByteArray picked;
    QPointer<TFrm_SameGroupView> view = new TFrm_SameGroupView(
        &owner, [&picked](const TGroupInfo &group) { picked = group.GroupID(); }, groups, &lists.groups);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("검색결과 - 그룹 리스트"));
    EXPECT_EQ(Lines(view->TV_SameUser), (QStringList{"[영업부] 개발부", "외부"}));
    view->show();
    view->TV_SameUser->setCurrentItem(view->TV_SameUser->topLevelItem(1));
    // Calling the handler directly involves no mouse position: it acts on the current item, row 1,
    // which is D9.
    view->TV_SameUserDblClick();
    Flush();
    EXPECT_EQ(picked, QByteArray("D9"));
    EXPECT_TRUE(view.isNull());
}

} // namespace
