// The organisation chart widget over the picker fixture's organisation (units 본부 > 개발팀 with
// 최민수 online and 정하늘 offline): marks and clicks, the menus, the search, member drags and the
// drop targets of files.
#include "PickerFixture.h"
#include "contacts/MarkTreeWidget.h"
#include "contacts/uSendBuddy.h"
#include "contacts/uTeamViewWidget.h"
#include "core/BuddyInfoList.h"
#include "core/NodeDragObject.h"
#include "core/TreeChecks.h"
#include "fakes/EventLoopWait.h"
#include "fakes/MenuItems.h"
#include "fakes/RecordingContacts.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

// Adds a recording contacts service and two organisations to the picker fixture. The helpers call
// the widget's mouse handlers directly with points computed from the tree, so no real mouse events
// are needed.
class TeamViewWidgetTest : public PickerFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, so that nothing it sets up can replace the values assigned here.
        PickerFixture::SetUp();
        context.Contacts = &contacts;
        main.topClassNames = {QStringLiteral("오린"), QStringLiteral("다른")};
        main.topClassCodes = {"org", "other"};
    }
    void TearDown() override
    {
        // The widget was built on context, so it goes before the base takes its setup down. If a
        // test never opened one, the pointer is null and nothing happens.
        delete widget.data();
        PickerFixture::TearDown();
    }
    // Open, with the user's organisation chosen (the copies hold its chart: nothing downloads).
    TFrm_TeamViewWidget *Open()
    {
        // This Open hides the picker fixture's function of the same name.
        widget = new TFrm_TeamViewWidget(nullptr, context);
        widget->resize(330, 500);
        widget->show();
        EXPECT_EQ(widget->spSkinComboBox_TopClass->currentIndex(), -1) << "no organisation at first";
        // The index moves from -1 to 0. That change is what starts the filling, as a combo box
        // signals no change when the same index is set again.
        widget->spSkinComboBox_TopClass->setCurrentIndex(0);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return the widget.
        EXPECT_TRUE(WaitUntil([this] { return widget->TV_Team->topLevelItemCount() > 0; }));
        Serve(50); // both opening timers have run
        // The point helpers below need this: an item under a collapsed parent has no visible
        // rectangle to aim at.
        widget->TV_Team->expandAll();
        return widget;
    }
    QTreeWidgetItem *Item(const QByteArray &id, bool unit = false) { return widget->FindItem(id, unit); }
    // The tree's own record, which tests may change in place. The ID must belong to a member in
    // the tree, since the result is dereferenced.
    TBuddyInfo &Member(const QByteArray &id) { return *widget->TV_Team->BuddyOf(Item(id)); }
    // Four pixels in from the item's top left corner lands on the tick box, while the centre used
    // by Label lands on the text. The widget treats the two differently, so a change to the row
    // layout or indentation can upset both.
    QPoint Tick(QTreeWidgetItem *item) { return widget->TV_Team->visualItemRect(item).topLeft() + QPoint(4, 4); }
    QPoint Label(QTreeWidgetItem *item) { return widget->TV_Team->visualItemRect(item).center(); }
    // A tick takes a press and a release at the same point; the release has no effect without the
    // press before it.
    void ClickTick(QTreeWidgetItem *item)
    {
        widget->TreeMouseDown(Tick(item), Qt::LeftButton);
        widget->TreeMouseUp(Tick(item), Qt::LeftButton, QPoint());
    }
    bool Marked(QTreeWidgetItem *item) const
    {
        return TreeChecks::IsMarked(*widget->TV_Team, widget->TV_Team->IndexOf(item));
    }
    QString MarkedIds() const { return Ids(widget->CollectMarked()); }

    RecordingContacts contacts;
    QPointer<TFrm_TeamViewWidget> widget;
};

} // namespace

// Follows one unit with two members through its states: one member ticked makes it partly marked,
// a click on it then marks both, and a second click clears both.
TEST_F(TeamViewWidgetTest, BuildsTheChosenChartAndPropagatesMarks)
{
    Open();
    EXPECT_EQ(widget->TV_Team->indentation(), 36);
    EXPECT_EQ(widget->TV_Team->topLevelItemCount(), 1);
    QTreeWidgetItem *dev = Item("T2", true);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->parent(), Item("T1", true));
    // A member: the unit becomes partly marked; the member node is selected.
    ClickTick(Item("org.choi"));
    EXPECT_EQ(MarkedIds(), QStringLiteral("org.choi"));
    EXPECT_TRUE(widget->Groups().Count() > 0 && widget->TV_Team->GroupOf(dev)->TreeMark2());
    EXPECT_EQ(widget->TV_Team->currentItem(), Item("org.choi"));
    // The partly marked unit becomes marked with all its members.
    ClickTick(dev);
    // The result follows the tree and not the clicks: org.choi was ticked first but comes second.
    EXPECT_EQ(MarkedIds(), QStringLiteral("org.jung,org.choi"));
    EXPECT_TRUE(Marked(dev));
    // Unmarking it clears the selection as well.
    ClickTick(dev);
    EXPECT_EQ(MarkedIds(), QString());
    EXPECT_EQ(widget->TV_Team->currentItem(), nullptr);
    // A release without a press here does nothing.
    widget->TreeMouseUp(Tick(Item("org.jung")), Qt::LeftButton, QPoint());
    EXPECT_EQ(MarkedIds(), QString());
    // The records of the user's own list are not touched.
    EXPECT_FALSE(Record("org.choi").Checked());
}

// PrepareMenu does two jobs: it settles the marks for the point clicked and returns the menu that
// fits it. The menu actions then work on whatever is marked.
TEST_F(TeamViewWidgetTest, RightClickReplacesOrKeepsMarksAndActionsClearThem)
{
    Open();
    ClickTick(Item("org.choi"));
    // An unmarked member replaces the marks.
    widget->TreeMouseDown(Label(Item("org.jung")), Qt::RightButton);
    // org.choi was ticked before, and the menu on org.jung leaves org.jung alone: clicking an
    // unmarked member starts afresh.
    EXPECT_EQ(widget->PrepareMenu(Label(Item("org.jung"))), widget->Pmu_Member);
    EXPECT_EQ(MarkedIds(), QStringLiteral("org.jung"));
    // A marked one keeps them all.
    ClickTick(Item("org.choi"));
    widget->PrepareMenu(Label(Item("org.jung")));
    EXPECT_EQ(MarkedIds(), QStringLiteral("org.jung,org.choi"));
    // Finds an action by its object name, which must match exactly; findChild gives null for an
    // unknown name and the callers use the result at once.
    auto item = [this](QMenu *menu, const char *name) { return menu->findChild<QAction *>(QLatin1String(name)); };
    EXPECT_FALSE(item(widget->Pmu_Member, "MI_SendSMS")->isVisible());
    EXPECT_TRUE(MenuItems::NoneDead(*widget->Pmu_Member, {"MI_SendSMS", "MI_WriteEmail"}));
    EXPECT_TRUE(item(widget->Pmu_Member, "MI_RemoteControl")->isVisible());
    main.Calls.clear();
    item(widget->Pmu_Member, "MI_SendMsg")->trigger();
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("OpenSendMsgWindow <> true")});
    EXPECT_EQ(MarkedIds(), QString());
    // A unit's menu marks the unit with its members; nothing marked: an action only clears.
    EXPECT_EQ(widget->PrepareMenu(Label(Item("T2", true))), widget->Pmu_Team);
    EXPECT_TRUE(MenuItems::NoneDead(*widget->Pmu_Team, {"MI_SendSMS", "MI_WriteEmail"}));
    EXPECT_EQ(MarkedIds(), QStringLiteral("org.jung,org.choi"));
    widget->MI_AddToNewGroupClick();
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowAddGroupForm 1 2 ")});
    main.Calls.clear();
    // The action before has used up the marks, so this one finds nobody and must not open a
    // window.
    widget->MI_DialogClick();
    EXPECT_TRUE(main.Calls.isEmpty());
}

// TreeDblClick gets no position. It relies on the node stored by the last press, so each
// double-click here needs its own TreeMouseDown just before it.
TEST_F(TeamViewWidgetTest, DoubleClickActsOnTheNodeItsPressRemembered)
{
    Open();
    // A service already chosen, so the double-click runs it and does not ask first.
    user->DefaultService5 = 1;
    // Another member is ticked beforehand, so the double-click on org.jung happens while a mark
    // stands elsewhere.
    ClickTick(Item("org.choi"));
    main.Calls.clear();
    widget->TreeMouseDown(Label(Item("org.jung")), Qt::LeftButton);
    widget->TreeDblClick();
    EXPECT_EQ(main.Calls, (QStringList{QStringLiteral("RunDefaultService"), QStringLiteral("OpenSendMsgWindow <> true")}));
    // A press on a tick box remembers no node: the double-click only clears the selection.
    main.Calls.clear();
    widget->TreeMouseDown(Tick(Item("org.jung")), Qt::LeftButton);
    widget->TreeDblClick();
    EXPECT_TRUE(main.Calls.isEmpty());
    EXPECT_EQ(widget->TV_Team->currentItem(), nullptr);
}

TEST_F(TeamViewWidgetTest, SearchFindsOneOpensTheUserSearchForNoneAndRefusesTheHint)
{
    Open();
    // Pressed before any word has been typed: it must ask for one and not search.
    widget->Btn_TeamSearchClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("검색어를 입력하세요.")});
    widget->Edt_TeamSearchWord->setFocus();
    // Lets the focus change take effect before the text is set, the order in which a user would do
    // it.
    QCoreApplication::processEvents();
    widget->Edt_TeamSearchWord->setText(QStringLiteral("정하늘"));
    widget->Btn_TeamSearchClick();
    EXPECT_EQ(widget->TV_Team->currentItem(), Item("org.jung"));
    widget->Edt_TeamSearchWord->setText(QStringLiteral("없는사람"));
    widget->Btn_TeamSearchClick();
    // The list holds this one call, so the earlier search that found org.jung did not open the
    // user search.
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("OpenUserSearch 없는사람")});
}

TEST_F(TeamViewWidgetTest, FilesLightOnlyReachableMembersAndGoWhereTheyDrop)
{
    Open();
    // The arrange step changes the record of org.choi and is not undone, so the rows build on each
    // other: the blocked row overwrites the kind set by the unconfirmed one. The online row has to
    // come before both. lit is about org.choi alone.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        std::function<QPoint()> at;
        bool lit;
    } cases[] = {
        {"online member", [] {}, [this] { return Label(Item("org.choi")); }, true},
        {"offline member", [] {}, [this] { return Label(Item("org.jung")); }, false},
        {"unconfirmed buddy",
         [this] {
             Member("org.choi").SetKind(1);
             Member("org.choi").SetRelationState(1);
         },
         [this] { return Label(Item("org.choi")); }, false},
        {"blocked member",
         [this] {
             Member("org.choi").SetKind(3);
             Member("org.choi").SetBlockFlag("Y");
         },
         [this] { return Label(Item("org.choi")); }, false},
        {"unit", [] {}, [this] { return Label(Item("T2", true)); }, false},
        {"empty space", [] {}, [this] { return QPoint(5, widget->TV_Team->viewport()->height() / 2); }, false},
    };
    for (const Case &c : cases) {
        widget->FileDragEnter();
        // Done after the drag has entered, so the decision must come from the record as it is when
        // the files are over it and not from a list made on entering.
        c.arrange();
        widget->FileDragOver(c.at());
        EXPECT_EQ(widget->IsDropTarget(&Member("org.choi")), c.lit) << c.name;
        // org.jung is offline and must stay unlit in every row, wherever the files are.
        EXPECT_FALSE(widget->IsDropTarget(&Member("org.jung"))) << c.name;
        widget->FileDragLeave();
    }
    // An offline member still gets the files; a unit asks for one recipient.
    widget->FileDragEnter();
    widget->FileDrop({QStringLiteral("/tmp/a.txt")}, Label(Item("org.jung")));
    // The light is only a hint about who can be reached: org.jung was never lit, yet a drop there
    // is sent.
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("SendDroppedFiles /tmp/a.txt org.jung")));
    widget->FileDragEnter();
    widget->FileDrop({QStringLiteral("/tmp/a.txt")}, Label(Item("T2", true)));
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowSelectBuddy 파일 보내기 1")});
    main.Calls.clear();
    // Plays the user's answer in the recorded picker. The widget has to keep the dropped paths
    // until then, as the answer carries only the person.
    contacts.PickerSelect({Person("org.lee")});
    EXPECT_EQ(main.Calls, QStringList{QStringLiteral("SendDroppedFiles /tmp/a.txt org.lee")});
}

TEST_F(TeamViewWidgetTest, AMemberDragSetsTheMainWindowsFlagAndReachesTheSendMemberListWindow)
{
    Open();
    auto *receivers = new TFrm_SendBuddy(nullptr, context, 1);
    // The press stores the node that the drag will carry. The log is cleared after it, so the list
    // at the end holds the drag's calls only.
    widget->TreeMouseDown(Label(Item("org.choi")), Qt::LeftButton);
    main.Calls.clear();
    // The caller owns the returned data, hence the smart pointer.
    std::unique_ptr<QMimeData> data(widget->TV_TeamStartDrag());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(widget->TreeDragRunning());
    // Reads the node back out of the mime data, as a receiving window would; the same chain then
    // goes to the send window's own test for a drop.
    const TNodeDragObject *chain = TNodeDragMimeData::Chain(data.get());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->StateIndex, 9);
    EXPECT_EQ(chain->Buddy()->UID(), "org.choi");
    EXPECT_TRUE(receivers->CanDropNodes(chain));
    // Has to follow every started drag, or the widget and the main window would go on believing
    // that one is running.
    widget->TV_TeamEndDrag();
    EXPECT_FALSE(widget->TreeDragRunning());
    EXPECT_EQ(main.Calls, (QStringList{QStringLiteral("SetTreeDragRunning true"), QStringLiteral("ClearDropTarget"),
                                       QStringLiteral("SetTreeDragRunning false")}));
    delete receivers;
}

TEST_F(TeamViewWidgetTest, AFailedSwitchRebuildsTheTreeFromTheCopies)
{
    Open();
    // Answers true for a download begun and reports the failure only from the event loop. Calling
    // done at once could finish the switch before the waiting page is looked at. done is captured
    // by value because the parameter is gone when the timer fires.
    main.startTeamClass = [](const QByteArray &, MainWindowServices::TTeamFileDone done) {
        QTimer::singleShot(0, [done] { done(QString(), 0, QStringLiteral("404")); });
        return true;
    };
    main.Calls.clear();
    widget->spSkinComboBox_TopClass->setCurrentIndex(1);
    EXPECT_EQ(widget->Pnl_Tree->currentWidget(), widget->Pnl_Waiting);
    ASSERT_TRUE(WaitUntil([this] { return widget->Pnl_Tree->currentWidget() == widget->TV_Team; }));
    // The failure does not bring back the former choice: the widget stays on "other" and shows its
    // empty chart.
    EXPECT_EQ(widget->CurrentOrgCode(), "other");
    EXPECT_EQ(widget->TV_Team->topLevelItemCount(), 0) << "the copies hold no unit of that organisation";
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("OnTeamClassError 404")));
    // With no members in the tree, no SendBSN call may go out either.
    EXPECT_TRUE(main.Calls.filter(QStringLiteral("SendBSN")).isEmpty());
}
