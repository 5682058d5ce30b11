// The organisation tree as a person works it: order of units and members, marks set by the
// popups and cleared after each action, the 500-person limit of group additions, the search
// box's hint, the team search and showing a buddy's unit.
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/TeamChart.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "fakes/MenuItems.h"
#include "testserver/OrganisationFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

using M = TBuddyTreeModel;

// Tests drive one TTeamChart on its own, with lambdas in place of the hooks a main window would
// supply. Load sends XML fragments through the loader's parsers into the lists of the fixture's
// TUserInfo and then builds the tree from them. A test calls the popup, menu, search or timer
// methods directly and compares tree nodes, marks and what the hooks recorded. The global UserInfo
// points at the fixture's user from SetUp to TearDown, so it has to be in place before the chart
// is created and outlive it.
class TeamChartMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = std::make_unique<TUserInfo>(QFont(), QString());
        UserInfo = user.get();
        user->UserID = QStringLiteral("me");
        user->OrgCode = QStringLiteral("ORG1");
        // Two unit codes, because GetFocusMyTeam is expected to go to the first: with U9 in the
        // tree it selects U9.
        user->DeptCode = QStringLiteral("U9,U1");
        user->LoginState = 2;
        user->TeamLoadMode = 15;
        TTeamChart::THooks hooks;
        hooks.OpenSendMsg = [this](const TArrBuddyInfo &b) {
            opened << Ids(b);
        };
        // Records one line per request, "id group third", and leaves the integer out. Adding m0 to
        // G1 gives "m0 G1 1".
        hooks.SendBAD = [this](const QByteArray &id, const QByteArray &group, const QByteArray &third, int) {
            bad << id + ' ' + group + ' ' + third;
            return 1;
        };
        hooks.ShowInformation = [this](const QString &, const QString &text) {
            notices << text;
        };
        hooks.PostShowMessage = [this](const QString &, const QString &text) {
            notices << text;
        };
        hooks.OpenUserSearch = [this](const QString &keyword) {
            searches << keyword;
        };
        // Fills the submenu with the single entry G1 and notes which ids were to be excluded. The
        // callback is captured by value because it runs later, on trigger; the menu is the
        // connection's context, so the connection ends with the menu. The group record lives only
        // during the callback.
        hooks.BuildGroupSubMenu = [this](QMenu *menu, const QByteArray &excludeIds,
                                         std::function<void(const TGroupInfo &)> onClick) {
            excluded << excludeIds;
            QObject::connect(menu->addAction(QStringLiteral("G1")), &QAction::triggered, menu, [onClick] {
                TGroupInfo group;
                group.SetGroupID("G1");
                group.SetKind(1);
                onClick(group);
            });
        };
        hooks.ShowAddGroupForm = [this](const TArrBuddyInfo &b) {
            // Only the kind of the first buddy is noted after the ids, as in "m3/1"; an empty list
            // gives "/0" instead of reading a missing front element.
            newGroup << Ids(b) + "/" + QString::number(b.empty() ? 0 : b.front().Kind());
        };
        hooks.SendBSN = [this](const QByteArray &ids, const QByteArray &kind, const QByteArray &org) {
            bsn << ids + ' ' + kind + ' ' + org;
        };
        // The hooks are moved into the chart, so each one has to be set above this line.
        chart = std::make_unique<TTeamChart>(std::move(hooks));
        // The organisation list names ORG1; its download has no server here and is ignored.
        chart->ReceiveTXI(false, "ORG1", "오린", "1", "k");
        // Drops whatever the setup reported, so tests can compare the whole list of notices. The
        // other lists are not cleared, which is why the BSN check looks at the last entry only.
        notices.clear();
    }
    void TearDown() override
    {
        // The chart goes first, while UserInfo is still valid. The user object itself is freed
        // later, with the fixture.
        chart.reset();
        UserInfo = nullptr;
    }
    static QString Ids(const TArrBuddyInfo &buddies)
    {
        QStringList ids;
        for (const TBuddyInfo &b : buddies)
            ids << QString::fromLatin1(b.UID());
        return ids.join(',');
    }
    // Takes bare elements and adds the root element the parser needs. Units are applied before
    // members, and the tree is built last because it shows what the lists then hold. A failed
    // ASSERT here leaves only this function, not the calling test.
    void Load(const QByteArray &units, const QByteArray &members)
    {
        TeamChartFiles::TScopeUser scope = TTeamChartLoader::ScopeUser();
        auto u = TeamChartFiles::ParseUnits("<L>" + units + "</L>", scope);
        auto m = TeamChartFiles::ParseMembers("<L>" + members + "</L>", scope);
        ASSERT_TRUE(u.Error.isEmpty() && m.Error.isEmpty());
        TTeamChartLoader::ApplyUnits(u, "ORG1", user->GroupList(), true);
        TTeamChartLoader::ApplyMembers(m, "ORG1", user->BuddyList());
        chart->BuildTeamTree(false);
    }
    // The name equals the code, so captions and name sorting can be read off the code. Nothing is
    // escaped: codes must not contain quotes, ampersands or angle brackets.
    static QByteArray Unit(const QByteArray &code, const QByteArray &parent, const QByteArray &order)
    {
        return "<Group CODE=\"" + code + "\" NAME=\"" + code + "\" PCODE=\"" + parent + "\" ORDER=\"" + order +
               "\" TOP_CODE=\"ORG1\"/>";
    }
    static QByteArray Member(const QByteArray &uid, const QByteArray &unit, const QByteArray &order)
    {
        return "<Member UID=\"" + uid + "\" CLASS_CODE=\"" + unit + "\" NAME=\"" + uid + "\" ORDER=\"" + order +
               "\" TOP_CLASS_CODE=\"ORG1\"/>";
    }
    // Goes through the handle kept in the unit's record of kind 3, so it finds a node only after
    // the tree has been built. An unknown code gives an invalid index.
    QModelIndex UnitNode(const QByteArray &code) const
    {
        const TGroupInfo *group = user->GroupList().FindGroup(code, 3);
        return group ? Model()->IndexOfHandle(group->TreeItem()) : QModelIndex();
    }
    // A person can have several nodes; this returns the first, or an invalid index if there is
    // none.
    QModelIndex MemberNode(const QByteArray &uid) const
    {
        const QModelIndexList nodes = Model()->IndexesOfPerson(uid);
        return nodes.isEmpty() ? QModelIndex() : nodes.first();
    }
    // Writes each child as "unit/uid" in row order. A unit has no uid and ends in the slash, so
    // "U9/" is the unit and "U9/aa" the member aa in it.
    QStringList Children(const QModelIndex &parent) const
    {
        QStringList names;
        for (int row = 0; row < Model()->rowCount(parent); ++row)
            names << Model()->index(row, 0, parent).data(M::GroupIdRole).toString() + "/" +
                         Model()->index(row, 0, parent).data(M::MessengerIdRole).toString();
        return names;
    }
    M *Model() const { return chart->TeamModel(); }
    // The record is dereferenced without a check, so the uid must belong to a loaded member.
    bool Marked(const QByteArray &uid) const { return Model()->BuddyAt(MemberNode(uid))->Checked(); }

    // Declared before the chart, so it is destroyed after it even if TearDown did not reset the
    // chart.
    std::unique_ptr<TUserInfo> user;
    std::unique_ptr<TTeamChart> chart;
    QStringList opened, notices, searches, newGroup;
    QByteArrayList excluded;
    QByteArrayList bad, bsn;
};

TEST_F(TeamChartMenus, MembersByNumberUnitsByTextAndAnEarlyChildAtTheTop)
{
    // As text the orders under ORG1 sort "10", "7", "9", giving U10, LATE, U9; as numbers LATE
    // would be first. In U9, aa and nine share order 9 and are sorted by name, ten follows with
    // 10, and bad has no number.
    Load(Unit("ORG1", "", "0") + Unit("EARLY", "LATE", "5") + Unit("U9", "ORG1", "9") + Unit("U10", "ORG1", "10") +
             Unit("LATE", "ORG1", "7"),
         Member("nine", "U9", "9") + Member("ten", "U9", "10") + Member("bad", "U9", "x") + Member("aa", "U9", "9"));
    const QModelIndex top = Model()->index(0, 0);
    EXPECT_EQ(Children({}), QStringList({"ORG1/", "EARLY/"})) << "a unit listed before its parent stays at the top";
    EXPECT_EQ(Children(top), QStringList({"U10/", "LATE/", "U9/"})) << "unit orders compare as text";
    EXPECT_EQ(Children(UnitNode("U9")), QStringList({"U9/aa", "U9/nine", "U9/ten", "U9/bad"}))
        << "member orders as numbers, then names; no number goes last";
    // The ids are empty here, so the recorded line starts with a blank before the kind 1.
    EXPECT_EQ(bsn.last(), " 1 ORG1");
    chart->GetFocusMyTeam();
    EXPECT_EQ(chart->TV_Team()->currentIndex(), UnitNode("U9")) << "the first of the user's unit codes";
}

TEST_F(TeamChartMenus, APopupOnAUnitMarksEverythingBelowAndAnActionClearsTheMarks)
{
    // ORG1 holds A and B; A holds the member a and the unit A1 with a1 and a2; B holds b. Marking
    // A must therefore reach two levels down and leave B alone.
    Load(Unit("ORG1", "", "0") + Unit("A", "ORG1", "1") + Unit("A1", "A", "1") + Unit("B", "ORG1", "2"),
         Member("a", "A", "1") + Member("a1", "A1", "1") + Member("a2", "A1", "2") + Member("b", "B", "1"));
    chart->PopupAt(UnitNode("A"), QPoint(), false);
    EXPECT_TRUE(Marked("a") && Marked("a1") && Marked("a2"));
    EXPECT_FALSE(Marked("b"));
    const TGroupInfo *top = Model()->GroupAt(Model()->index(0, 0));
    // TreeMark2 stands for a partial mark and TreeMark for a full one. With b unmarked, ORG1 may
    // carry only the partial one.
    EXPECT_TRUE(top->TreeMark2()) << "the organisation is partly marked";
    EXPECT_FALSE(top->TreeMark());
    EXPECT_EQ(chart->GetSelectedTeamBuddies().size(), 3u);

    // A member already marked keeps the others.
    chart->PopupAt(MemberNode("a2"), QPoint(), false);
    EXPECT_TRUE(Marked("a"));
    // The note goes out through the OpenSendMsg hook as one call with all marked members, after
    // which no mark may be left on members or units.
    chart->MemberAction(TTeamChart::TMemberAction::Note);
    EXPECT_EQ(opened, QStringList({"a,a1,a2"})) << "in tree order";
    EXPECT_EQ(chart->CountMarkedMembers(), 0);
    EXPECT_FALSE(Model()->GroupAt(UnitNode("A"))->TreeMark());

    // An unmarked member: the old marks go, only it is marked; its unit becomes partly marked.
    chart->PopupAt(UnitNode("B"), QPoint(), false);
    chart->PopupAt(MemberNode("a1"), QPoint(), false);
    EXPECT_EQ(chart->CountMarkedMembers(), 1);
    EXPECT_TRUE(Model()->GroupAt(UnitNode("A1"))->TreeMark2());
    // Unlike a popup, toggling keeps the other marks: a1 and a2 are now both set, so A1 is full,
    // while A stays partial because its own member a is unmarked.
    chart->ToggleMark(MemberNode("a2"));
    EXPECT_TRUE(Model()->GroupAt(UnitNode("A1"))->TreeMark()) << "both children marked: the unit is marked";
    EXPECT_TRUE(Model()->GroupAt(UnitNode("A"))->TreeMark2());
}

// The unit and member popups as they open: their text-message, mail and telephone commands and
// the unit's "창분리", which have nothing to do here, are shown disabled; the rest act.
TEST_F(TeamChartMenus, EveryCommandShownActsOrIsDisabled)
{
    Load(Unit("ORG1", "", "0") + Unit("A", "ORG1", "1"), Member("a", "A", "1"));
    // The nodes are looked up while this table is initialised, so it has to come after Load;
    // rebuilding the tree would leave the stored indexes stale.
    const struct
    {
        const char *menu;
        QModelIndex node;
        std::initializer_list<const char *> unoffered;
    } cases[] = {
        {"unit",
         UnitNode("A"),
         {"Mui_TeamBuddySms_onGroup", "Mui_TeamBuddyWriteEmail_onGroup", "Mui_TeamGroupSMS", "Mui_TeamGroupSMS_Self",
          "Mui_TeamSeparation"}},
        {"member",
         MemberNode("a"),
         {"Mui_TeamBuddySMS", "Mui_TeamBuddyWriteEmail", "Mui_TeamBuddyIptCallSend", "Mui_TeamBuddyIptCallGet",
          "Mui_TeamBuddyIptCallReserved"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        ASSERT_TRUE(c.node.isValid());
        QMenu *popup = chart->PopupAt(c.node, QPoint(), false);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(MenuItems::NoneDead(*popup, c.unoffered));
    }
}

// The chart is drawn and marked by the buddy tree's delegate: a click on a unit's box marks
// everything below it without selecting it; members show their status message.
TEST_F(TeamChartMenus, TheChartDrawsAndMarksThroughTheBuddyTreesDelegate)
{
    // Written out by hand because Member() has no MYSTATUS attribute, which the caption shows in
    // brackets after the name.
    Load(Unit("ORG1", "", "0") + Unit("A", "ORG1", "1"),
         "<Member UID=\"a\" CLASS_CODE=\"A\" NAME=\"가\" MYSTATUS=\"회의 중\" TOP_CLASS_CODE=\"ORG1\"/>" +
             Member("b", "A", "2"));
    TBuddyTreeView *view = chart->TV_Team();
    auto *delegate = qobject_cast<TBuddyTreeDelegate *>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_TRUE(delegate->Caption(MemberNode("a")).endsWith(QStringLiteral(" (회의 중)")));
    EXPECT_EQ(delegate->Caption(UnitNode("A")), QStringLiteral("A"));

    // Size, showing and expanding come before visualRect: a unit inside a collapsed parent has no
    // rectangle, and the click would miss its box.
    chart->resize(326, 400);
    chart->show();
    view->expandAll();
    // Selects another node beforehand, so a click that wrongly selected the unit would show in
    // currentIndex.
    view->setCurrentIndex(MemberNode("b"));
    QStyleOptionViewItem option;
    option.rect = view->visualRect(UnitNode("A"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->CheckBoxRect(option, UnitNode("A")).center());
    EXPECT_TRUE(Marked("a") && Marked("b"));
    EXPECT_EQ(view->currentIndex(), MemberNode("b")) << "marking does not select";
    EXPECT_TRUE(Model()->GroupAt(Model()->index(0, 0))->TreeMark()) << "the only unit marked marks its parent";

    // The lower tree shows only while it holds nodes, with its first node selected.
    EXPECT_FALSE(chart->TV_Team2()->isVisible());
    // The lower tree has its own model. It is filled first and then sorted, and the visibility and
    // selection checks hold only after both calls.
    chart->Team2Model()->RebuildTeamTree("ORG1", false, false);
    chart->SortTeamTree2(false);
    EXPECT_TRUE(chart->TV_Team2()->isVisible());
    EXPECT_EQ(chart->TV_Team2()->currentIndex(), chart->Team2Model()->index(0, 0));
    EXPECT_NE(qobject_cast<TBuddyTreeDelegate *>(chart->TV_Team2()->itemDelegate()), nullptr);
}

TEST_F(TeamChartMenus, FiveHundredAreAddedToAGroupAndFiveHundredAndOneRefused)
{
    QByteArray members;
    // m0 to m499 go to A and m500 to B, so the organisation's popup marks 501 and A's popup
    // exactly 500, one on each side of the limit.
    for (int i = 0; i < 501; ++i)
        members += Member("m" + QByteArray::number(i), i < 500 ? "A" : "B", QByteArray::number(i));
    Load(Unit("ORG1", "", "0") + Unit("A", "ORG1", "1") + Unit("B", "ORG1", "2"), members);

    chart->PopupAt(Model()->index(0, 0), QPoint(), false);
    EXPECT_EQ(chart->CountMarkedMembers(), 501);
    chart->AddCheckedMembersToGroup("G1");
    EXPECT_TRUE(bad.isEmpty());
    EXPECT_EQ(notices, QStringList({"개인그룹 사용자 추가는 한 번에 500명까지 가능합니다."}));
    EXPECT_EQ(chart->CountMarkedMembers(), 0) << "marks cleared in both cases";

    chart->PopupAt(Model()->index(0, 0), QPoint(), false);
    chart->Mui_TeamBuddyAddInNewGroupClick();
    EXPECT_EQ(notices.size(), 2) << "the new-group item refuses as well";
    EXPECT_EQ(chart->CountMarkedMembers(), 501) << "and leaves the marks";
    // The refused new-group call left 501 marks. They are removed so that m500 cannot count
    // towards the next addition, which must stay at 500.
    chart->ClearTreeChecks();

    // Through the group submenu: a unit excludes nobody, a member itself.
    chart->PopupAt(UnitNode("A"), QPoint(), false);
    QMenu submenu;
    chart->Mui_TeamBuddyAddInGroupClick(&submenu);
    ASSERT_EQ(submenu.actions().size(), 1);
    // Triggering the entry runs the callback given to BuildGroupSubMenu, which sends one BAD
    // request per marked member, starting with m0.
    submenu.actions().first()->trigger();
    ASSERT_EQ(bad.size(), 500);
    EXPECT_EQ(bad.first(), "m0 G1 1");
    EXPECT_EQ(chart->CountMarkedMembers(), 0);
    chart->PopupAt(MemberNode("m3"), QPoint(), false);
    // The submenu is only built here, not triggered, so m3 stays marked for the new-group dialog
    // below.
    chart->Mui_TeamBuddyAddInGroupClick(&submenu);
    EXPECT_EQ(excluded, QByteArrayList({"", "m3"}));

    // The new-group dialog gets the marked members as kind 1 records.
    chart->Mui_TeamBuddyAddInNewGroupClick();
    EXPECT_EQ(newGroup, QStringList({"m3/1"}));
}

TEST_F(TeamChartMenus, TheSearchBoxHintAndTheTeamSearch)
{
    QLineEdit *box = chart->Edt_TeamSearchWord();
    // The hint is real text in the box, told apart by its grey colour, and not a placeholder. That
    // is why a search without entering the box sends it as the keyword.
    EXPECT_EQ(box->text(), QStringLiteral("이름 입력"));
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0x92, 0x92, 0x92));
    chart->TeamSearch();
    EXPECT_EQ(searches, QStringList({"이름 입력"})) << "the hint is searched as it stands";

    chart->SearchBoxEnter(box);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_NE(box->palette().color(QPalette::Text), QColor(0x92, 0x92, 0x92));
    box->setText(QStringLiteral("김"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(searches.last(), QStringLiteral("김")) << "Enter starts the team search";
    box->clear();
    // Leaving puts the hint back into the box, which was emptied just before; the last check
    // relies on it being there.
    chart->SearchBoxExit(box);
    EXPECT_EQ(box->text(), QStringLiteral("이름 입력"));

    user->LoginState = 0;
    chart->SearchBoxEnter(box);
    EXPECT_EQ(box->text(), QStringLiteral("이름 입력")) << "only while logged in";
}

TEST_F(TeamChartMenus, ABuddyIsShownInTheUnitOfItsFirstCode)
{
    Load(Unit("ORG1", "", "0") + Unit("A", "ORG1", "1"), Member("a", "A", "1"));
    TArrBuddyInfo buddies(1);
    // Only the first code of the list counts: "A,Z" finds the member in A, while "Z,A" is refused
    // although A does hold the member.
    buddies[0].SetUID("a");
    buddies[0].SetGroupID("A,Z");
    EXPECT_TRUE(chart->ShowBuddyInTeam(buddies));
    EXPECT_EQ(chart->TV_Team()->currentIndex(), MemberNode("a"));
    buddies[0].SetGroupID("Z,A");
    EXPECT_FALSE(chart->ShowBuddyInTeam(buddies));
    EXPECT_EQ(notices, QStringList({"해당 유저는 조직도에 포함되지 않은 사람입니다."}));

    // From the buddy tree: the person's organisation record is looked up by id.
    chart->TV_Team()->setCurrentIndex(UnitNode("A"));
    EXPECT_TRUE(chart->mui_MoveGroupClick("a"));
    EXPECT_EQ(chart->TV_Team()->currentIndex(), MemberNode("a"));
    EXPECT_FALSE(chart->mui_MoveGroupClick("nobody"));
    EXPECT_EQ(notices.size(), 1) << "nobody to look for: nothing said";
}

TEST_F(TeamChartMenus, AParseThatEndsAfterALogoutOrSwitchIsDropped)
{
    // Plays a finished download without a server: name and body are set by hand and the timer
    // method is called directly. The name is made of the organisation ORG1 and the key k that
    // SetUp passed to ReceiveTXI.
    TTeamFileFetch &fetch = chart->HTTPGet_TeamClass();
    const QByteArray zip = testserver::OrganisationFiles::MakeZip(
        {{"TeamClass_ORG1_k.xml", "<L>" + Unit("ORG1", "", "0") + Unit("LATE", "ORG1", "1") + "</L>"}});
    fetch.FileName = QStringLiteral("TeamClass_ORG1_k.zip");
    fetch.Body = zip;
    chart->Tm_GetTeamClassTimer();
    EXPECT_TRUE(fetch.Body.isEmpty()) << "the zip is taken whatever happens";
    chart->Reset(); // the logout comes before the worker is done
    // Runs the event loop long enough for the worker's result to arrive, so that a result wrongly
    // accepted would appear in the list.
    QTest::qWait(300);
    EXPECT_EQ(user->GroupList().FindGroup("LATE", 3), nullptr);

    // The body has to be filled again because the first call emptied it.
    fetch.Body = zip;
    chart->Tm_GetTeamClassTimer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return user->GroupList().FindGroup("LATE", 3) != nullptr; }, 3000))
        << "the same load, still wanted, is taken";
}

TEST_F(TeamChartMenus, TheFileCheckNamesEachFailureByItsCode)
{
    // A separate fetch object, so the checks depend on the name and body set here and not on the
    // chart's own downloads.
    TTeamFileFetch fetch(QStringLiteral("HTTPGet_TeamClass"));
    fetch.FileName = QStringLiteral("TeamClass_ORG1_k.zip");
    const QString tail =
        QStringLiteral(" 다시 로그인 해보시기 바랍니다.\r\n상황이 지속될 경우에는 관리자에게 연락바랍니다.");
    const QString head = QStringLiteral("조직도 정보 가져오기가 실패했습니다.");
    const QString memberHead = QStringLiteral("조직도 부서원정보 가져오기가 실패했습니다.");
    TTeamChartLoader &loader = chart->Loader();
    EXPECT_FALSE(loader.CheckTeamClassFile(fetch, QStringLiteral("Other.zip"), 10));
    // The name matches apart from upper and lower case, so the check gets past the name and stops
    // at the empty body: code 2, not 0.
    EXPECT_FALSE(loader.CheckTeamClassFile(fetch, QStringLiteral("teamclass_org1_k.ZIP"), 10)) << "not there";
    EXPECT_FALSE(loader.CheckTeamMemberFile(fetch, QStringLiteral("Other.zip"), 10));
    fetch.Body = "5 in."; // the bytes received
    EXPECT_FALSE(loader.CheckTeamClassFile(fetch, QStringLiteral("TeamClass_ORG1_k.zip"), 0)) << "size 0, though there";
    // The one call that succeeds adds no notice, so the list below has four entries for five class
    // and member checks.
    EXPECT_TRUE(loader.CheckTeamClassFile(fetch, QStringLiteral("TeamClass_ORG1_k.zip"), 5));
    // Codes in call order: 0 for a name the fetch does not have, 2 for no body, 0 again for the
    // member file, 1 for size zero. The member text has two blanks before "관리자"; the tail is
    // copied first because replace changes the string in place.
    EXPECT_EQ(notices, QStringList({head + tail + " (0)", head + tail + " (2)",
                                    memberHead + QString(tail).replace("에는 관리자", "에는  관리자") + " (0)",
                                    head + tail + " (1)"}));
}

} // namespace
