// The buddy tab's commands on chosen people: marks of the tree, drop targets and the requests of
// a drop, the service menu and its picker fall-backs, the popups' commands, the double-click
// action and the memo plug-in.
#include "client/BuddyCommands.h"
#include "BuddyTabFixture.h"
#include "Screenshot.h"
#include "client/BuddyDrop.h"
#include "client/BuddyPopups.h"
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "core/TreeChecks.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "fakes/MenuItems.h"
#include "fakes/RecordingPlugInHost.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTest>
#include <functional>
#include <initializer_list>

namespace {

using M = TBuddyTreeModel;

// Runs the buddy tab's commands, drop rules, popups, tree drawing and keys against a small tree
// and compares what reaches the recording fakes. Requests and openers of the window arrive as
// strings in window->Calls, pickers and dialogs in contacts.Calls, and chats and composers in
// conversations.Calls. Selected nodes and marked nodes are separate states, and many tests set
// them differently to show which one a command reads. The recorders keep adding up, so a test
// clears them between steps, and the model has to be rebuilt after people or the view setting
// change. The second fixture, further down, checks the group submenu of a logged-in main window.
class BuddyCommands : public BuddyTabFixture
{};

TEST_F(BuddyCommands, GroupMarksFollowTheirChildrenAndChildrenFollowTheirGroup)
{
    const QModelIndex g1 = GroupNode("G1"), sub = GroupNode("Sub");
    ASSERT_TRUE(g1.isValid() && sub.isValid());
    // One of G1's three children marked: G1 is partly marked.
    TreeChecks::SetMarked(*model, Node("lee", "G1"), true);
    // SetMarked changes the node itself; SyncGroupCheck then works out the state of the group
    // above it. TreeMark2 stands for partly marked and TreeMark for fully marked, and the test
    // expects only one of them to be set at a time.
    TreeChecks::SyncGroupCheck(*model, Node("lee", "G1"));
    EXPECT_EQ(model->GroupAt(g1)->TreeMark2(), 1);
    EXPECT_EQ(model->GroupAt(g1)->TreeMark(), 0);
    // The sub-group marked: its member follows, and G1 stays partly marked.
    TreeChecks::SetMarked(*model, sub, true);
    // The opposite direction: ToggleBuddyCheck hands the group's own new mark down to its members,
    // so it has to come after SetMarked. Marked() lists people only, as id/group, hence choi
    // appears and Sub does not.
    TreeChecks::ToggleBuddyCheck(*model, sub);
    TreeChecks::SyncGroupCheck(*model, sub);
    EXPECT_EQ(Marked(), (QStringList{"lee/G1", "choi/Sub"}));
    // The last child marked: G1 is marked.
    TreeChecks::SetMarked(*model, Node("park", "G1"), true);
    // G1's children are lee, park and Sub; with all three marked it changes from partly to fully
    // marked.
    TreeChecks::SyncGroupCheck(*model, Node("park", "G1"));
    EXPECT_EQ(model->GroupAt(g1)->TreeMark(), 1);
    EXPECT_EQ(model->GroupAt(g1)->TreeMark2(), 0);
    // Unmarking G1 unmarks everything below; clearing clears the rest.
    TreeChecks::SetMarked(*model, g1, false);
    // The clearing reaches through Sub as well, otherwise choi/Sub would still be listed.
    TreeChecks::ToggleBuddyCheck(*model, g1);
    EXPECT_TRUE(Marked().isEmpty());
    TreeChecks::SetMarked(*model, Node("lee", "G2"), true);
    TreeChecks::SyncGroupCheck(*model, Node("lee", "G2"));
    TreeChecks::ClearTreeChecks(*model);
    EXPECT_TRUE(Marked().isEmpty());
    // Marked() shows no groups, so the group's own mark has to be checked separately.
    EXPECT_EQ(model->GroupAt(GroupNode("G2"))->TreeMark(), 0);
}

// Table test of TargetGroup, which returns the ID of the group that a dragged node would go into,
// or an empty ID when the drop is refused. For lee from G1 over group G2 the answer is "G2"; with
// holdsG2 the same drop gives "", because the person is there already.
TEST_F(BuddyCommands, DropRules)
{
    using BuddyDrop::TDragged;
    using BuddyDrop::TTarget;
    const TDragged buddy{M::NodeBuddy, "lee", "G1", 1};
    const TDragged distMember{M::NodeDistMember, "kang", "D1", 2};
    const TDragged teamMember{M::NodeTeamMember, "yoon", "U1", 3};
    // A group has no person ID. Its case below expects a refusal even though the target group is a
    // different one.
    const TDragged group{M::NodeGroup, "", "G1", 1};
    const auto holdsNone = [](const QByteArray &) {
        return false;
    };
    // Stands in for the look-up whether a group already has the dragged person, so the rules are
    // tested without any list.
    const auto holdsG2 = [](const QByteArray &g) {
        return g == "G2";
    };
    struct Case
    {
        const char *name;
        TDragged dragged;
        // A group target needs only its node type and ID. A buddy target adds the node it hangs
        // under, since the same G2 buddy is accepted below its group and refused below ONLINE.
        TTarget target;
        // 0 in the cases arranged by groups, 1 in the one arranged by presence, where no drop is
        // accepted.
        int align;
        std::function<bool(const QByteArray &)> holds;
        QByteArray group;
    } cases[] = {
        {"buddy onto another group", buddy, {M::NodeGroup, "G2"}, 0, holdsNone, "G2"},
        {"buddy onto its own group", buddy, {M::NodeGroup, "G1"}, 0, holdsNone, ""},
        {"buddy onto a group holding the person", buddy, {M::NodeGroup, "G2"}, 0, holdsG2, ""},
        {"buddy onto a buddy of another group", buddy, {M::NodeBuddy, "G2", M::NodeGroup, "G2"}, 0, holdsNone, "G2"},
        {"buddy onto a buddy of its own group", buddy, {M::NodeBuddy, "G1", M::NodeGroup, "G1"}, 0, holdsNone, ""},
        {"buddy onto a buddy under ONLINE", buddy, {M::NodeBuddy, "G2", M::NodeOnline, ""}, 0, holdsNone, ""},
        {"arranged by presence", buddy, {M::NodeGroup, "G2"}, 1, holdsNone, ""},
        {"distributed member onto a buddy group", distMember, {M::NodeGroup, "G1"}, 0, holdsNone, "G1"},
        {"organisation member onto a buddy", teamMember, {M::NodeBuddy, "G1", M::NodeGroup, "G1"}, 0, holdsNone, "G1"},
        {"organisation member already there", teamMember, {M::NodeGroup, "G2"}, 0, holdsG2, ""},
        {"onto a distributed group", distMember, {M::NodeDistGroup, "D2"}, 0, holdsNone, ""},
        {"a group node", group, {M::NodeGroup, "G2"}, 0, holdsNone, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuddyDrop::TargetGroup(c.dragged, c.target, c.align, c.holds), c.group) << c.name;
}

TEST_F(BuddyCommands, ADropMovesOrCopiesBuddiesAddsMembersAndSkipsTheDeleted)
{
    // Three people are dragged, but "gone" has no record in the buddy list, so Drop sends two
    // requests and returns 2.
    const QList<BuddyDrop::TDragged> buddies{
        {M::NodeBuddy, "lee", "G1", 1}, {M::NodeBuddy, "gone", "G1", 1}, {M::NodeBuddy, "park", "G1", 1}};
    EXPECT_EQ(BuddyDrop::Drop(*window, UserInfo->BuddyList(), buddies, "G2", false), 2);
    // The last argument chooses copying: true sends SendBCP, while false above sent SendBMV. Both
    // requests name the source group before the target group.
    EXPECT_EQ(BuddyDrop::Drop(*window, UserInfo->BuddyList(), buddies.mid(0, 1), "G2", true), 1);
    EXPECT_EQ(window->Calls, (QStringList{"SendBMV lee G1 G2 0", "SendBMV park G1 G2 0", "SendBCP lee G1 G2 0"}));
}

TEST_F(BuddyCommands, WithNothingSelectedTheServiceMenuOpensThePicker)
{
    // Five commands are clicked but only four picker calls are expected: the SMS command in the
    // middle leaves no trace.
    commands->MI_Service_MsgClick();
    commands->MI_Service_DialogClick();
    commands->MI_Service_Dialog_MiniClick();
    commands->MI_Service_SMSClick();
    commands->MI_Service_FileClick();
    EXPECT_EQ(contacts.Calls, (QStringList{QString::fromUtf8("ShowSelectBuddy 쪽지 보내기 5000"),
                                           QString::fromUtf8("ShowSelectBuddy 대화 하기 25"),
                                           QString::fromUtf8("ShowSelectBuddy 미니대화 하기 25"),
                                           QString::fromUtf8("ShowSelectBuddy 파일 보내기 10")}));
    // The last picker's choice goes to the file opener; an empty choice to nothing.
    ASSERT_TRUE(contacts.PickerSelect);
    // The fake keeps the callback of the latest picker, here the one for sending files. Calling it
    // plays the part of a person confirming the choice, first with nobody and then with lee.
    contacts.PickerSelect({});
    EXPECT_TRUE(window->Calls.isEmpty());
    contacts.PickerSelect({*UserInfo->BuddyList().FindBuddy("lee", "G1", KindSet({1}))});
    EXPECT_EQ(window->Calls, QStringList{"OpenSendFileWindow lee/Nlee/ONL/0"});
}

TEST_F(BuddyCommands, CommandsOnMarkedBuddiesClearTheMarksWhateverTheOpenerDid)
{
    // With a buddy selected the service menu takes the marked buddies.
    Select({Node("park", "G1")});
    // The selected park stays unmarked on purpose. The selection only makes the menu skip the
    // picker; the receivers are the marked lee and choi, so park is missing from the call.
    TreeChecks::SetMarked(*model, Node("lee", "G1"), true);
    TreeChecks::SetMarked(*model, Node("choi", "Sub"), true);
    commands->MI_Service_MsgClick();
    EXPECT_EQ(window->Calls, QStringList{"OpenSendMsgWindow lee/Nlee/ONL/0,choi/Nchoi/ONL/0 true"});
    EXPECT_TRUE(Marked().isEmpty());
    // Nothing marked: nothing opens, the marks are cleared all the same.
    window->Calls.clear();
    commands->Mui_BuddyDialogClick();
    EXPECT_TRUE(window->Calls.isEmpty());

    // 26 marked for a chat: Yes to the note offer opens a composer for all of them.
    window->recordOpeners = false;
    for (int i = 0; i < 26; ++i)
        AddBuddy("p" + QByteArray::number(i), "G2", "ONL");
    // The new people have no nodes until the tree is rebuilt, and Node() could not find them for
    // marking.
    model->RebuildBuddyTree(false);
    for (int i = 0; i < 26; ++i)
        TreeChecks::SetMarked(*model, Node("p" + QByteArray::number(i), "G2"), true);
    // Scripted reply to the question that the command is about to ask.
    answers = {true};
    commands->Mui_BuddyDialogClick();
    // No chat may be created when the offer is accepted; the composer gets one AddRecvBuddy per
    // person, 26 in all.
    EXPECT_EQ(conversations.Calls.filter("CreateDialog").size(), 0);
    EXPECT_EQ(conversations.Calls.filter("AddRecvBuddy").size(), 26);
    EXPECT_TRUE(Marked().isEmpty());
}

TEST_F(BuddyCommands, DeletingAskedOnlyForSeveralAndCopyingSkipsPresenceGroups)
{
    // A single selected buddy is deleted without a question, and only from the group in which the
    // selected node stands.
    Select({Node("lee", "G1")});
    commands->Mui_BuddyDeleteInGroupClick();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(window->Calls, QStringList{"SendBDE lee G1  false"});

    window->Calls.clear();
    Select({Node("lee", "G1"), Node("park", "G1"), Node("choi", "Sub")});
    answers = {false};
    commands->Mui_BuddyDeleteInGroupClick();
    // The text names one person and counts the others: three selected give Nchoi and 2 more.
    // Answering No must leave the request list empty.
    EXPECT_EQ(questions, QStringList{QString::fromUtf8("Nchoi 외 2 명 을 삭제 하시겠습니까?")});
    EXPECT_TRUE(window->Calls.isEmpty());
    answers = {true};
    commands->Mui_BuddyDeleteInGroupClick();
    EXPECT_EQ(window->Calls,
              (QStringList{"SendBDE lee G1  false", "SendBDE park G1  false", "SendBDE choi Sub  false"}));

    // Copy and move: the selection's buddies, but none shown under ONLINE or OFFLINE.
    window->Calls.clear();
    // Copying and moving work from the selection, not from the marks. The two calls that follow,
    // one with each flag value, together produce three copies and three moves.
    EXPECT_EQ(commands->SelectedBuddyIds(), (QByteArrayList{"lee", "park", "choi"}));
    commands->CopyBuddiesToGroup("G2", false);
    commands->CopyBuddiesToGroup("G2", true);
    EXPECT_EQ(window->Calls.filter("SendBCP").size(), 3);
    EXPECT_EQ(window->Calls.filter("SendBMV").size(), 3);
    UserInfo->BuddyView = 1; // offline buddies apart
    // The new view setting takes effect only with the rebuild, after which nodes have to be looked
    // up and selected again.
    model->RebuildBuddyTree(false);
    const QModelIndex offline = model->OfflineIndex();
    ASSERT_TRUE(offline.isValid());
    Select({model->index(0, 0, offline)});
    window->Calls.clear();
    commands->CopyBuddiesToGroup("G2", false);
    EXPECT_TRUE(window->Calls.isEmpty());
}

TEST_F(BuddyCommands, BlockInformationAndNickname)
{
    Select({Node("lee", "G1")});
    commands->Mui_BuddyBlockClick();
    // The command reads the buddy's current flag to decide the direction. With no flag it asks for
    // blocking with "1"; once the test has set "Y" by hand the same command sends an empty value
    // to lift it.
    UserInfo->BuddyList().FindBuddy("lee", "G1", KindSet({1}))->SetBlockFlag("Y");
    commands->Mui_BuddyBlockClick();
    commands->Mui_BuddyViewInfoClick();
    commands->Mui_BuddyDeleteClick();
    commands->Mui_BuddyNickClick();
    // Mui_BuddyDeleteClick sends -1 and true where Mui_BuddyDeleteInGroupClick, tested above,
    // sends the group ID and false. The nickname command makes no request of its own here but
    // opens a dialog, so it shows up in contacts.Calls.
    EXPECT_EQ(window->Calls, (QStringList{"SendBBL lee 1", "SendBBL lee ", "SendBIN 1  lee ", "SendBDE lee -1  true"}));
    EXPECT_EQ(contacts.Calls, QStringList{"ShowChangeNick lee Nlee"});
}

TEST_F(BuddyCommands, ADoubleClickMarksOnlyThatBuddyAndRunsTheDefaultService)
{
    const struct
    {
        // Value of DefaultService5: 1 opens a message, 2 a chat, 3 a mini chat. 0, tested after
        // the loop, means that nothing has been chosen yet.
        int service;
        const char *opener;
    } cases[] = {{1, "OpenSendMsgWindow lee/Nlee/ONL/0 true"},
                 {2, "OpenDialogWindow lee/Nlee/ONL/0"},
                 {3, "OpenMiniDialogWindow"}};
    for (const auto &c : cases) {
        window->Calls.clear();
        UserInfo->DefaultService5 = quint8(c.service);
        // A mark left on park before the double click must not add a receiver: the recorded calls
        // name lee alone, and no mark remains afterwards.
        TreeChecks::SetMarked(*model, Node("park", "G1"), true);
        commands->DoubleClickNode(Node("lee", "G1"));
        if (c.service == 3) {
            // The mini chat goes straight to the window's own opener.
            EXPECT_TRUE(window->Calls.isEmpty());
            EXPECT_EQ(conversations.Calls.filter("CreateDialog").size(), 1);
        } else {
            EXPECT_EQ(window->Calls, QStringList{QString::fromLatin1(c.opener)});
        }
        EXPECT_TRUE(Marked().isEmpty());
    }
    // Not chosen yet: the choice dialog asks first, and its OK runs the action.
    window->Calls.clear();
    UserInfo->DefaultService5 = 0;
    commands->DoubleClickNode(Node("lee", "G1"));
    EXPECT_EQ(contacts.Calls.filter("ShowSelectDefaultService").size(), 1);
    EXPECT_TRUE(window->Calls.isEmpty());
    // Does what the choice dialog would: first the setting is stored, then the callback is run.
    // The callback reads the setting again, so this order matters.
    UserInfo->DefaultService5 = 1;
    contacts.DefaultServiceChosen();
    EXPECT_EQ(window->Calls, QStringList{"OpenSendMsgWindow lee/Nlee/ONL/0 true"});
}

TEST_F(BuddyCommands, PopupsPrepareForTheirNode)
{
    TBuddyPopups popups(*window, *model, view);
    // Looks up a popup's item by object name. The cast on the last return is needed because a
    // lambda with two return statements must give the same type in both, and a bare nullptr has
    // another one.
    const auto item = [](QMenu *menu, const char *name) {
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    // A buddy in its group: the group items are there, and it becomes the one marked person.
    TreeChecks::SetMarked(*model, Node("park", "G1"), true);
    Select({Node("lee", "G1")});
    // Called by hand in place of opening the menu; it prepares visibility, enabling and marks for
    // the selected node. The earlier mark on park is replaced, not added to.
    popups.Pmu_Buddy_PopBuddyPopup();
    EXPECT_TRUE(item(popups.Pmu_Buddy_PopBuddy(), "Mui_BuddyMove")->isEnabled());
    EXPECT_FALSE(item(popups.Pmu_Buddy_PopBuddy(), "Mui_BuddySMS")->isVisible());
    EXPECT_EQ(Marked(), QStringList{"lee/G1"});
    // Under OFFLINE they are hidden and disabled.
    UserInfo->BuddyView = 1;
    model->RebuildBuddyTree(false);
    ASSERT_TRUE(model->OfflineIndex().isValid());
    Select({model->index(0, 0, model->OfflineIndex())});
    popups.Pmu_Buddy_PopBuddyPopup();
    for (const char *name : {"Mui_BuddyMove", "Mui_BuddyCopy", "Mui_BuddyDeleteInGroup"}) {
        EXPECT_FALSE(item(popups.Pmu_Buddy_PopBuddy(), name)->isVisible()) << name;
        EXPECT_FALSE(item(popups.Pmu_Buddy_PopBuddy(), name)->isEnabled()) << name;
    }
    // A group marks itself and its members.
    UserInfo->BuddyView = 0;
    // Back to the view by groups, so that G2 is looked up in a fresh tree.
    model->RebuildBuddyTree(false);
    Select({GroupNode("G2")});
    popups.Pmu_Buddy_PopGroupPopup();
    // G2 has lee as its one member. Marked() leaves the group itself out, although it is marked
    // too.
    EXPECT_EQ(Marked(), QStringList{"lee/G2"});
    // Presence nodes have no popup, so callers of PopupFor must expect null.
    EXPECT_EQ(popups.PopupFor(M::NodeOnline), nullptr);
}

// No command a person chooses does nothing: the menu bar's service menu and each popup of the
// buddy tree, prepared for its node, show their text-message and mail commands disabled.
TEST_F(BuddyCommands, EveryCommandShownActsOrIsDisabled)
{
    // A distributed group with one member beside the user's own groups.
    auto dist = std::make_unique<TGroupInfo>();
    dist->SetGroupID("D1");
    dist->SetName("ND1");
    dist->SetKind(2);
    // An index of 0 or more means the list accepted the record. From here on the test finds it
    // through the list again instead of using the local pointer.
    ASSERT_GE(UserInfo->GroupList().AddGroup(dist, false), 0);
    auto member = std::make_unique<TBuddyInfo>();
    member->SetUID("kang");
    member->SetName("Nkang");
    member->SetKind(2);
    member->SetGroupID("D1");
    member->SetStatusCode("ONL");
    ASSERT_GE(UserInfo->BuddyList().AddBuddy(member, false), 0);
    // The nodes are added singly, the group before its member, in place of a full rebuild.
    model->AddGroupNode(*UserInfo->GroupList().FindGroup("D1", 2), false);
    model->AddBuddyNode(*UserInfo->BuddyList().FindBuddy("kang", "D1", KindSet({2})), true);
    TBuddyPopups popups(*window, *model, view);
    // value(0) gives an invalid index when the person has no node, which the next check catches.
    const QModelIndex kang = model->IndexesOfPerson("kang").value(0);
    ASSERT_TRUE(kang.isValid());
    // The service menu is reached through one of its actions, whose parent is the menu. If the
    // parent were no QMenu, the cast in the first case would give null and the null check in the
    // loop would stop the test.
    auto *sms = window->findChild<QAction *>(QStringLiteral("MI_Service_SMS"));
    ASSERT_NE(sms, nullptr);

    const struct
    {
        const char *menu;
        QMenu *popup;
        std::function<void()> prepare;
        // Names of the items that have to be shown as disabled in this menu; NoneDead receives
        // them together with the popup.
        std::initializer_list<const char *> unoffered;
    } cases[] = {
        {"service menu", qobject_cast<QMenu *>(sms->parent()), [] {}, {"MI_Service_SMS", "MI_Service_Dialog_AudioChat"}},
        {"buddy group", popups.Pmu_Buddy_PopGroup(),
         [&] {
             Select({GroupNode("G2")});
             popups.Pmu_Buddy_PopGroupPopup();
         },
         {"Mui_GroupBuddySMS", "Mui_GroupBuddyWriteEmail", "Mui_GroupSMS"}},
        {"sub-group", popups.Pmu_Buddy_PopGroup(),
         [&] {
             Select({GroupNode("Sub")});
             popups.Pmu_Buddy_PopGroupPopup();
         },
         {"Mui_GroupBuddySMS", "Mui_GroupBuddyWriteEmail", "Mui_GroupSMS"}},
        {"buddy", popups.Pmu_Buddy_PopBuddy(),
         [&] {
             Select({Node("lee", "G1")});
             popups.Pmu_Buddy_PopBuddyPopup();
         },
         {"Mui_BuddySMS", "Mui_BuddyWriteEmail"}},
        {"distributed group", popups.Pmu_Buddy_PopDistGroup(), [] {}, {"Mui_DistGroupSMS"}},
        {"distributed member", popups.Pmu_Buddy_PopDistBuddy(),
         [&] {
             Select({kang});
             popups.Pmu_Buddy_PopDistBuddyPopup();
         },
         {"Mui_DistBuddySMS", "Mui_DistBuddyDialogAudioChat"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        ASSERT_NE(c.popup, nullptr);
        // Has to run directly before the check: the buddy group and the sub-group share one menu
        // object, so preparing all cases first would leave only the last state to look at.
        c.prepare();
        EXPECT_TRUE(MenuItems::NoneDead(*c.popup, c.unoffered));
    }
}

TEST_F(BuddyCommands, TheTreeDrawsCountsMarksAndPlainNames)
{
    // A group of five with three online (lee, a1, a2) and a sub-group. The caption counts the
    // members' own records, whatever the group's stored counter says.
    for (const char *id : {"a1", "a2"})
        AddBuddy(id, "G1", "ONL");
    AddBuddy("b<i>x</i>", "G1", "OFF"); // shown as it is, not as markup
    // The rebuild brings in a1, a2 and the name with markup. G1 then has lee, park and these
    // three; choi belongs to Sub and is not counted in G1's caption.
    model->RebuildBuddyTree(false);
    TGroupInfo *g1 = model->GroupAt(GroupNode("G1"));
    // Deliberately wrong stored counters: a caption that used them would show 0 of 1 instead of 3
    // of 5.
    g1->SetOnlineCount(0);
    g1->SetChildCount(1);
    TBuddyTreeDelegate delegate(*model);
    EXPECT_EQ(delegate.Caption(GroupNode("G1")), QStringLiteral("NG1 (3/5)"));
    EXPECT_EQ(delegate.Caption(GroupNode("G2")), QStringLiteral("NG2 (1/1)"));
    // Blocked by the user, a1 counts offline, as he is drawn; "N" and no flag block nobody.
    for (const auto &[flag, caption] :
         {std::pair{"Y", "NG1 (2/5)"}, {"y", "NG1 (2/5)"}, {"N", "NG1 (3/5)"}, {"", "NG1 (3/5)"}}) {
        // Each round overwrites the flag of the round before. "Y" and "y" both take a1 out of the
        // online count, 3 - 1 = 2, while the total stays 5.
        UserInfo->BuddyList().FindBuddy("a1", "G1", KindSet({1}))->SetBlockFlag(flag);
        EXPECT_EQ(delegate.Caption(GroupNode("G1")), QString::fromUtf8(caption)) << flag;
    }
    // The loop ends with an empty flag; "N" leaves a1 unblocked for the picture that follows.
    UserInfo->BuddyList().FindBuddy("a1", "G1", KindSet({1}))->SetBlockFlag("N");

    // The picture: marks, the group with its sub-group image, a drop target.
    delegate.Install(view);
    view.setHeaderHidden(true);
    view.resize(326, 300);
    view.expandAll();
    TreeChecks::SetMarked(*model, Node("lee", "G1"), true);
    TreeChecks::SetMarked(*model, Node("choi", "Sub"), true);
    // Synced from the inside outwards, so G1 is worked out when Sub already has its mark. G1 ends
    // up partly marked, as park, a1 and others stay unmarked.
    TreeChecks::SyncGroupCheck(*model, Node("choi", "Sub"));
    TreeChecks::SyncGroupCheck(*model, Node("lee", "G1"));
    model->GroupAt(GroupNode("G2"))->SetTreeFlag(1);
    view.selectionModel()->setCurrentIndex(Node("a1", "G1"), QItemSelectionModel::ClearAndSelect);
    view.show();
    // Nothing is compared here; the picture is written out to be looked at.
    SaveScreenshot(view, QStringLiteral("buddy-tree.png"));
    // The delegate is local to the test, while the view belongs to the fixture and does not own
    // its delegates, so it is detached before the delegate is destroyed.
    view.setItemDelegate(nullptr);
}

TEST_F(BuddyCommands, ACheckBoxClickMarksWithoutSelectingOrRunningAnything)
{
    TBuddyTreeDelegate delegate(*model);
    delegate.Install(view);
    view.resize(326, 300);
    // Expanded and shown first, because visualRect gives an empty rectangle for a node inside a
    // collapsed group and the click would miss its box.
    view.expandAll();
    view.show();
    int doubleClicks = 0;
    QObject::connect(&view, &QAbstractItemView::doubleClicked, [&] { ++doubleClicks; });
    // Finds the point to click by asking the delegate itself for the box, so the test does not
    // depend on its size or indentation.
    const auto boxOf = [&](const QModelIndex &node) {
        QStyleOptionViewItem option;
        option.rect = view.visualRect(node);
        return delegate.CheckBoxRect(option, node).center();
    };
    const QModelIndex lee = Node("lee", "G1");
    // Selecting someone other than the clicked lee makes a change of the current node visible:
    // park must still be current after each click.
    Select({Node("park", "G1")});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, boxOf(lee));
    EXPECT_EQ(Marked(), QStringList{"lee/G1"});
    EXPECT_EQ(view.selectionModel()->currentIndex(), Node("park", "G1"));
    // A double click on the box only clicks it: no default action, the selection stays.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, boxOf(lee));
    EXPECT_EQ(doubleClicks, 0);
    EXPECT_TRUE(contacts.Calls.isEmpty());
    EXPECT_TRUE(window->Calls.isEmpty());
    EXPECT_EQ(view.selectionModel()->currentIndex(), Node("park", "G1"));
    // A group's box marks its members; the right button on a box changes nothing.
    TreeChecks::ClearTreeChecks(*model);
    // The marks were cleared first because the double click's effect on lee's mark is not checked.
    // One click on G2's box must then mark its member, as ToggleBuddyCheck does.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, boxOf(GroupNode("G2")));
    EXPECT_EQ(Marked(), QStringList{"lee/G2"});
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, boxOf(GroupNode("G2")));
    EXPECT_EQ(Marked(), QStringList{"lee/G2"});
    EXPECT_EQ(view.selectionModel()->currentIndex(), Node("park", "G1"));
    view.setItemDelegate(nullptr);
}

TEST_F(BuddyCommands, EnterAndDelete)
{
    // The view hands each key and its node to this hook, and the command's result goes back to the
    // view. Without it the keys would not reach the commands.
    view.NodeKey = [&](int key, const QModelIndex &node) {
        return commands->TV_BuddyKeyDown(key, node);
    };
    // Starts from a closed tree, so the first Return has to open the group and the second one to
    // close it again.
    view.collapseAll();
    Select({GroupNode("G2")});
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.isExpanded(GroupNode("G2")));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(view.isExpanded(GroupNode("G2")));
    // Delete acts by node type: on a group it sends SendGDE, on a buddy further down SendBDE for
    // that one group.
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(window->Calls, QStringList{"SendGDE 1 G2"});
    window->Calls.clear();
    view.expandAll();
    // Return on a buddy runs the default service just as a double click does, so it has to be
    // chosen here or the choice dialog would come up.
    UserInfo->DefaultService5 = 1;
    Select({Node("lee", "G1")});
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(window->Calls, QStringList{"OpenSendMsgWindow lee/Nlee/ONL/0 true"});
    window->Calls.clear();
    Select({Node("lee", "G1")});
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(window->Calls, QStringList{"SendBDE lee G1  false"});
}

TEST_F(BuddyCommands, AMemoStartsThePlugInOnlyWhenItIsNotLoaded)
{
    // Replies of the fake host, one per call in order: loaded, then message accepted.
    plugIns->Results = {1, 1};
    commands->StartMemoPlugIn("K1", 1, "text");
    EXPECT_EQ(plugIns->Calls, (QStringList{"IsPlugInLoaded 4", "SendToPlugInMessage 4 17 K1 1 text"}));
    plugIns->Calls.clear();
    // The leading 0 reports the plug-in as not loaded. That adds a RunPlugIn between the question
    // and the message, so three replies are needed for three calls.
    plugIns->Results = {0, 1, 1};
    commands->StartMemoPlugIn("K2", 2, "");
    EXPECT_EQ(plugIns->Calls, (QStringList{"IsPlugInLoaded 4", QString::fromUtf8("RunPlugIn <> 4 <> <> 메모장 3"),
                                           "SendToPlugInMessage 4 17 K2 2 "}));
}

} // namespace

namespace {

// Fixture for the group submenu, which the main window builds from the user's group and buddy
// lists. Tests fill the lists with AddGroup and compare the finished menu as text through Items.
class GroupSubMenuTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base has to be set up first; then the window is created, and only after that can it
        // log in.
        MainWindowFixture::SetUp();
        Create();
        LogIn();
    }
    void AddGroup(const QByteArray &id, const char *name, int kind, const QByteArray &parent = {})
    {
        auto g = std::make_unique<TGroupInfo>();
        g->SetGroupID(id);
        // Names are stored as CP949 bytes, so the UTF-8 literals of the tests are converted first.
        g->SetName(Cp949::fromUnicode(QString::fromUtf8(name)));
        g->SetKind(quint8(kind));
        // An empty parent makes a top-level group. A sub-group's parent is named by its ID, so
        // tests add the parent first.
        g->SetParentID(parent);
        ASSERT_GE(UserInfo->GroupList().AddGroup(g, false), 0);
    }
    // Each item as caption[/image][ off], separators as "-".
    QStringList Items(const QMenu &menu)
    {
        QStringList items;
        for (const QAction *a : menu.actions())
            items << (a->isSeparator() ? QStringLiteral("-")
                                       : a->text() +
                                             (a->property("ImageIndex").isValid()
                                                  ? QLatin1Char('/') + a->property("ImageIndex").toString()
                                                  : QString()) +
                                             (a->isEnabled() ? QString() : QStringLiteral(" off")));
        return items;
    }
};

TEST_F(GroupSubMenuTest, GroupsInOrderSubGroupsUnderTheirParentsAndNoneWithout)
{
    QMenu menu;
    window->BuildGroupSubMenu(&menu, "", nullptr, false, false, true);
    // With no group at all the menu holds one disabled entry instead of being empty.
    EXPECT_EQ(Items(menu), QStringList{QString::fromUtf8("없음 off")});

    // Added out of order on purpose: the menu is expected to list the second group before this
    // one, following their names.
    AddGroup("N", "나", 1);
    AddGroup("G", "가", 1);
    AddGroup("D", "다", 1, "G");
    AddGroup("R", "라", 2);
    AddGroup("T", "A&B", 1, "D"); // third level
    // Builds into the menu used before; the entry for "none" is gone, so old items are replaced. A
    // sub-group is listed directly after its parent with the whole path as its caption, and "&" is
    // doubled because a single one would mark a shortcut key in a menu.
    window->BuildGroupSubMenu(&menu, "", nullptr, false, false, true);
    EXPECT_EQ(Items(menu),
              (QStringList{QString::fromUtf8("라/7"), "-", QString::fromUtf8("가/6"), QString::fromUtf8("가 > 다/6"),
                           QString::fromUtf8("가 > 다 > A&&B/6 off"), "-", QString::fromUtf8("나/6")}));
    // The delete and rename menus let the third level be chosen; a click hands the group over.
    QByteArray clicked;
    window->BuildGroupSubMenu(
        &menu, "", [&](const TGroupInfo &g) { clicked = g.GroupID(); }, true, false, false);
    // Seven entries become five: the group of kind 2 and its separator are left out. The
    // third-level group therefore moves from position 4 to position 2.
    EXPECT_EQ(Items(menu).size(), 5);
    EXPECT_TRUE(menu.actions().at(2)->isEnabled());
    // Triggering the action stands for a click and runs the handler with the group that belongs to
    // the entry.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(clicked, "T");

    // Groups that already hold one of the people are disabled.
    auto lee = std::make_unique<TBuddyInfo>();
    lee->SetUID("lee");
    lee->SetKind(1);
    lee->SetGroupID("N");
    ASSERT_GE(UserInfo->BuddyList().AddBuddy(lee, false), 0);
    // The people are given as a comma-separated list. One of them being in group N is enough to
    // disable it, although "x" is in no group.
    window->BuildGroupSubMenu(&menu, "x,lee", nullptr, true, false, false);
    EXPECT_EQ(Items(menu).last(), QString::fromUtf8("나/6 off"));
    // lee is still in N, yet the entry can be chosen again: the second flag, now true, switches
    // that rule off.
    window->BuildGroupSubMenu(&menu, "lee", nullptr, true, true, false);
    EXPECT_EQ(Items(menu).last(), QString::fromUtf8("나/6"));
}

} // namespace
