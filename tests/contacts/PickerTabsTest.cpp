// The picker's organisation and buddy-group tabs: trees, group picking, searches and the chart
// switch.
#include "PickerFixture.h"
#include "contacts/PickerTree.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Gives one string for each top node, with its direct children joined on by slashes: 본부 with the
// child 개발팀 gives "본부/개발팀". Deeper levels are left out, so a grandchild never shows in these
// comparisons.
QStringList TopTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tree->topLevelItem(i);
        QString text = node->text(0);
        for (int c = 0; c < node->childCount(); ++c)
            text += QLatin1Char('/') + node->child(c)->text(0);
        texts << text;
    }
    return texts;
}

} // namespace

class PickerTabsTest : public PickerFixture
{
protected:
    // Opens the picker through the fixture's Open, with a title and room for 25 people. A test
    // that opens several pickers in a loop deletes each one at the end of its pass.
    TFrm_SelectBuddy *OpenChat()
    {
        TFrm_SelectBuddy::TArgs args;
        args.Title = QStringLiteral("대화 하기");
        args.MaxCount = 25;
        return Open(args);
    }
};

TEST_F(PickerTabsTest, TreesPlaceParentsBeforeChildren)
{
    // A unit whose parent is listed after it stays at the top.
    AddGroup(MakeGroup("T4", 3, Ko("지원팀"), "T5", "org"));
    AddGroup(MakeGroup("T5", 3, Ko("경영"), {}, "org"));
    AddGroup(MakeGroup("X1", 3, Ko("다른기관"), {}, "other"));
    TFrm_SelectBuddy *p = OpenChat();
    // The waiting panel stays up until the timer handler has built the tree. The test calls that
    // handler itself, so it doesn't depend on real time, and isVisibleTo(p) also answers for a
    // picker that isn't on screen.
    EXPECT_TRUE(p->Pnl_Waiting_Team->isVisibleTo(p));
    p->Tm_ChangeTeamGroupTimer();
    EXPECT_FALSE(p->Pnl_Waiting_Team->isVisibleTo(p));
    // T4 names T5 as its parent but was added first. T5 has no node yet at that moment, so T4
    // becomes a top node and stays one after T5 arrives. X1 belongs to another organisation and is
    // missing from this tree.
    EXPECT_EQ(TopTexts(p->TV_Team),
              (QStringList{QStringLiteral("본부/개발팀"), QStringLiteral("지원팀"), QStringLiteral("경영")}));
    EXPECT_EQ(TopTexts(p->TV_Buddy_MSG), QStringList{QStringLiteral("친구/동창")});
    // The tree timer asks for the presence of the organisation's members.
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendBSN")), QStringList{QStringLiteral("SendBSN  1 org")});
    // Selecting a unit lists its direct members with the path.
    p->TV_Team->setCurrentItem(p->TV_Team->topLevelItem(0)->child(0));
    EXPECT_EQ(p->Lbl_TemaName->text(), QStringLiteral("본부 > 개발팀"));
    EXPECT_EQ(p->Slv_TeamUser->topLevelItemCount(), 2);
}

// The user's DeptCode decides where the first build opens. One known code selects that unit; a
// list such as "T1,T2", an empty code or the unknown T9 leaves the selection on 본부, with its child
// closed.
TEST_F(PickerTabsTest, TheOwnOrganisationOpensAtTheUsersOnlyUnit)
{
    // T3 hangs under T2, so the unit 개발팀 has a child of its own and can be seen open or closed.
    AddGroup(MakeGroup("T3", 3, Ko("파트"), "T2", "org"));
    const struct
    {
        const char *DeptCode;
        const char *Current; // the first unit stays selected when none matches
        bool ChildOpen;
    } cases[] = {{"T2", "개발팀", true},
                 {"T1", "본부", true},
                 {"T1,T2", "본부", false},
                 {"", "본부", false},
                 {"T9", "본부", false}};
    for (const auto &c : cases) {
        user->DeptCode = QString::fromUtf8(c.DeptCode);
        TFrm_SelectBuddy *p = OpenChat();
        p->Tm_ChangeTeamGroupTimer();
        ASSERT_TRUE(p->TV_Team->currentItem()) << c.DeptCode;
        EXPECT_EQ(p->TV_Team->currentItem()->text(0), QString::fromUtf8(c.Current)) << c.DeptCode;
        QTreeWidgetItem *dev = p->TV_Team->topLevelItem(0)->child(0);
        EXPECT_EQ(dev->isExpanded(), c.ChildOpen) << c.DeptCode;
        // Only the first build opens at the unit.
        p->TV_Team->setCurrentItem(p->TV_Team->topLevelItem(0));
        // The selection was just moved to 본부, and a second build has to leave it there. The "T2"
        // case is the one that proves it: opening at the user's unit again would bring back 개발팀.
        p->Tm_ChangeTeamGroupTimer();
        EXPECT_EQ(p->TV_Team->currentItem()->text(0), QStringLiteral("본부")) << c.DeptCode;
        // Each code needs a new picker, because a picker goes to the user's unit on its first
        // build and not on later ones.
        delete p;
    }
}

TEST_F(PickerTabsTest, GroupPickTakesSubGroupsButNeverTheUserOrUnconfirmedBuddies)
{
    TFrm_SelectBuddy *p = OpenChat();
    p->TV_Buddy_MSG->setCurrentItem(p->TV_Buddy_MSG->topLevelItem(0));
    // Picks the selected group together with the groups below it. The ids are sorted afterwards,
    // so the check doesn't depend on the order in which groups are walked.
    p->AddSelectedGroup(p->TV_Buddy_MSG);
    QStringList picked = Ids(p->TargetRecords(TFrm_SelectBuddy::tgTalk), 0).split(QLatin1Char(','));
    picked.sort();
    EXPECT_EQ(picked, (QStringList{QStringLiteral("org.lee"), QStringLiteral("org.park")}));
    // The user himself is no row of his own group.
    ASSERT_EQ(p->Slv_GroupMember->topLevelItemCount(), 1);

    // Rows: ticking adds, clearing removes also what came another way; check-all does all rows.
    p->Slv_GroupMember->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Qt reports a check state when it changes. Ticking first makes this clearing a real change
    // whatever state the row began in, and it takes out org.lee, who had come in with the group.
    p->Slv_GroupMember->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Ids(p->TargetRecords(TFrm_SelectBuddy::tgTalk), 0), QStringLiteral("org.park"));
    p->Tm_ChangeTeamGroupTimer();
    p->TV_Team->setCurrentItem(p->TV_Team->topLevelItem(0)->child(0));
    // The unit 개발팀 lists two members. Neither is picked yet, so the one target left, org.park,
    // grows to three; clearing the same rows brings it back to one.
    p->CheckAllMembers(p->Slv_TeamUser, true);
    EXPECT_EQ(p->TargetRecords(TFrm_SelectBuddy::tgTalk).size(), 3u);
    p->CheckAllMembers(p->Slv_TeamUser, false);
    EXPECT_EQ(Ids(p->TargetRecords(TFrm_SelectBuddy::tgTalk), 0), QStringLiteral("org.park"));
}

// RunTabSearch takes the number of the tab's search field: 3 reads Edt_SearchWord_3 and searches
// the organisation, 2 reads Edt_SearchWord_2 and searches the buddy groups. An empty field gives a
// message and no search.
TEST_F(PickerTabsTest, SearchesByNameThenInitialsAndRefuseAnEmptyField)
{
    TFrm_SelectBuddy *p = OpenChat();
    p->Tm_ChangeTeamGroupTimer();
    p->RunTabSearch(3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("검색어를 입력하여 주십시오.")});

    // No name contains "ㅈㅎ", but the initials of 정하늘 start with it.
    p->Edt_SearchWord_3->setText(QStringLiteral("ㅈㅎ"));
    p->RunTabSearch(3);
    ASSERT_NE(p->Slv_TeamUser->currentItem(), nullptr);
    EXPECT_EQ(p->Slv_TeamUser->currentItem()->text(1), QStringLiteral("정하늘"));

    p->Edt_SearchWord_2->setText(QStringLiteral("동창"));
    p->RunTabSearch(2);
    // A hit on a group name selects its node in the tree, and the member list follows that
    // selection, here with two rows.
    EXPECT_EQ(p->TV_Buddy_MSG->currentItem()->text(0), QStringLiteral("동창"));
    EXPECT_EQ(p->Slv_GroupMember->topLevelItemCount(), 2);
}

TEST_F(PickerTabsTest, OrganisationSwitchEndsInTheTreeWhateverFails)
{
    main.topClassNames = {QStringLiteral("우리 기관"), QStringLiteral("다른 기관")};
    // Names and codes belong together by position, so choosing index 1 in the box means the code
    // "other".
    main.topClassCodes = {"org", "other"};
    struct Case
    {
        const char *name;
        bool starts;
        QString classError;
        bool parses;
        bool loadsOther;
    };
    const Case cases[] = {
        {"no download", false, {}, true, false},
        {"download error", true, QStringLiteral("404"), true, false},
        {"parse fails", true, {}, false, false},
        {"loaded", true, {}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        main.Calls.clear();
        // Returning false says that no download began, and then done is never called. Otherwise
        // done runs from the event loop, after the switch has returned, as a real download would
        // finish.
        main.startTeamClass = [&](const QByteArray &, MainWindowServices::TTeamFileDone done) {
            if (c.starts)
                QTimer::singleShot(0, [done, &c] { done(QStringLiteral("class.zip"), 10, c.classError); });
            return c.starts;
        };
        // The unit is added before the result is returned, so the failing case also leaves a
        // changed copy behind. That is why the user's own list is checked for O1 in each case.
        main.parseTeamClass = [&](TGroupInfoList &groups) {
            auto unit = MakeGroup("O1", 3, Ko("다른본부"), {}, "other");
            groups.AddGroup(unit, true);
            return c.parses;
        };
        // The member step succeeds whenever it is reached, so the cases differ in the class step
        // alone.
        main.startTeamMember = [](const QByteArray &, MainWindowServices::TTeamFileDone done) {
            QTimer::singleShot(0, [done] { done(QStringLiteral("member.zip"), 10, QString()); });
            return true;
        };
        main.parseTeamMember = [](TBuddyInfoList &) {
            return true;
        };
        TFrm_SelectBuddy *p = OpenChat();
        ASSERT_EQ(p->spSkinComboBox_TopClass->currentIndex(), 0);
        EXPECT_EQ(p->spSkinComboBox_TopClass->maxVisibleItems(), 2);
        p->Tm_ChangeTeamGroupTimer();
        p->spSkinComboBox_TopClass->setCurrentIndex(1);
        // The zero timers fire while this waits. It ends as soon as the panel is hidden and gives
        // up after two seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p->Pnl_Waiting_Team->isVisibleTo(p); }, 2000));
        // The chosen code stays "other" even when nothing could be loaded; the picker doesn't fall
        // back to the first organisation.
        EXPECT_EQ(p->CurrentOrgCode(), QByteArray("other"));
        // A parse that fails leaves the copy as the parse left it; the user's own lists never change.
        if (c.loadsOther) {
            EXPECT_EQ(TopTexts(p->TV_Team), QStringList{QStringLiteral("다른본부")});
            EXPECT_TRUE(main.Calls.contains(QStringLiteral("SetTeamMemberTime other")));
        }
        if (!c.classError.isEmpty())
            EXPECT_TRUE(main.Calls.contains(QStringLiteral("OnTeamClassError 404")));
        EXPECT_EQ(user->GroupList().GetGroupById("O1", 3), nullptr);
        delete p;
    }
}
