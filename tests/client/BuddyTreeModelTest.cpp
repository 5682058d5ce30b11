// The buddy tree's nodes as the view settings and the session server's answers change them.

#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "core/UserInfo.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class BuddyTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = std::make_unique<TUserInfo>(QFont(), QString());
        UserInfo = user.get();
        user->UserID = QStringLiteral("me");
        user->LoginState = 2;
        // Groups in list order: parents before children.
        AddGroup("g1", "친구", {}, 1);
        AddGroup("g1a", "동창", "g1", 1);
        AddGroup("g2", "회사", {}, 1);
        // A person in two groups, one offline, one busy woman, one in the sub-group.
        AddBuddy("ann", "g1", "Ann", "ONL");
        AddBuddy("ann", "g2", "Ann", "ONL");
        AddBuddy("bob", "g1", "Bob", "OFF");
        AddBuddy("cat", "g2", "Cat", "BSY", "f");
        AddBuddy("dan", "g1a", "Dan", "ONL");
        model = std::make_unique<TBuddyTreeModel>(*user, QStringLiteral("TV_Buddy"));
        // Checks every notice the model sends against its state, aborting on the first lie.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        tester.reset();
        model.reset();
        UserInfo = nullptr;
    }

    TGroupInfo *AddGroup(const QByteArray &id, const QString &name, const QByteArray &parent, int kind,
                         const QByteArray &org = {})
    {
        auto group = std::make_unique<TGroupInfo>();
        group->SetGroupID(id);
        group->SetKind(quint8(kind));
        group->SetName(Cp949::fromUnicode(name));
        group->SetParentID(parent);
        group->SetOrgCode(org);
        TGroupInfo *raw = group.get();
        user->GroupList().AddGroup(group, true);
        return raw;
    }
    TBuddyInfo *AddBuddy(const QByteArray &uid, const QByteArray &group, const QByteArray &name,
                         const QByteArray &status, const QByteArray &sex = "m", int kind = 1,
                         const QByteArray &org = {})
    {
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetUID(uid);
        buddy->SetKind(quint8(kind));
        buddy->SetGroupID(group);
        buddy->SetName(name);
        buddy->SetStatusCode(status);
        buddy->SetSex(sex);
        buddy->SetRelationState(3);
        buddy->SetOrgCode(org);
        TBuddyInfo *raw = buddy.get();
        user->BuddyList().AddBuddy(buddy, true);
        return raw;
    }
    TBuddyInfo *Find(const QByteArray &uid, const QByteArray &group, int kind = 1)
    {
        return user->BuddyList().FindBuddy(uid, group, KindSet({kind}));
    }
    // Writes the new status into every record of the person, as the BSN answer does.
    void ChangeStatus(const QByteArray &uid, const QByteArray &status, TBuddyTreeModel *team = nullptr)
    {
        const TBuddyStatusChange change = user->BuddyList().ChangeBuddyStatus(uid, false, status, {}, 0);
        ASSERT_NE(change.AnyRecord, nullptr);
        model->UpdateBuddyStatusNodes(*change.AnyRecord, true, team);
    }

    // The tree as text: groups by id with their children in brackets, people by id; pseudo-groups
    // as ON and OFF. A node whose record is gone shows as "?".
    static QString Dump(const TBuddyTreeModel &m, const QModelIndex &parent = {})
    {
        QStringList parts;
        for (int row = 0; row < m.rowCount(parent); ++row) {
            const QModelIndex index = m.index(row, 0, parent);
            const int state = m.StateAt(index);
            QString text;
            if (state == TBuddyTreeModel::NodeOnline)
                text = QStringLiteral("ON");
            else if (state == TBuddyTreeModel::NodeOffline)
                text = QStringLiteral("OFF");
            else if (m.BuddyAt(index))
                text = QString::fromUtf8(m.BuddyAt(index)->UID());
            else if (m.GroupAt(index))
                text = QString::fromUtf8(m.GroupAt(index)->GroupID());
            else
                text = QStringLiteral("?");
            if (!m.BuddyAt(index) && state != TBuddyTreeModel::NodeBuddy)
                text += QLatin1Char('(') + Dump(m, index) + QLatin1Char(')');
            parts << text;
        }
        return parts.join(QLatin1Char(' '));
    }
    void Rebuild(int align, int view)
    {
        user->BuddyAlign = quint8(align);
        user->BuddyView = quint8(view);
        model->RebuildBuddyTree(false);
    }

    std::unique_ptr<TUserInfo> user;
    std::unique_ptr<TBuddyTreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(BuddyTreeFixture, RebuildFollowsTheViewSettingsAndTheSortOrder)
{
    struct Case
    {
        int align, view;
        const char *tree;
    } cases[] = {
        // By groups: people before sub-groups, groups by name ("동창" < "친구" < "회사" as bytes).
        {0, 0, "g1(ann bob g1a(dan)) g2(ann cat)"},
        // Offline apart: Bob leaves his group for OFFLINE, which stands last.
        {0, 1, "g1(ann g1a(dan)) g2(ann cat) OFF(bob)"},
        // Online and offline only: one node per person.
        {1, 0, "ON(ann cat dan) OFF(bob)"},
    };
    for (const Case &c : cases) {
        Rebuild(c.align, c.view);
        EXPECT_EQ(Dump(*model), QString::fromUtf8(c.tree)) << c.align << "/" << c.view;
    }
}

TEST_F(BuddyTreeFixture, PresenceChangesMoveNodesOnlyWhilePseudoGroupsShow)
{
    Rebuild(0, 1);
    ChangeStatus("ann", "OFF");
    EXPECT_EQ(Dump(*model), "g1(g1a(dan)) g2(cat) OFF(ann bob)");
    ChangeStatus("ann", "AWY");
    EXPECT_EQ(Dump(*model), "g1(ann g1a(dan)) g2(ann cat) OFF(bob)");

    Rebuild(1, 0);
    ChangeStatus("bob", "ONL");
    EXPECT_EQ(Dump(*model), "ON(ann bob cat dan) OFF()");
    ChangeStatus("cat", "OFF");
    EXPECT_EQ(Dump(*model), "ON(ann bob dan) OFF(cat)");

    // By groups with both together: nothing moves, only the icon changes.
    Rebuild(0, 0);
    int changed = 0, removed = 0;
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
    QObject::connect(model.get(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    ChangeStatus("ann", "OFF");
    EXPECT_EQ(Dump(*model), "g1(ann bob g1a(dan)) g2(ann cat)");
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(removed, 0);
    const QModelIndex ann = model->IndexesOfPerson("ann").value(0);
    EXPECT_EQ(model->data(ann, TBuddyTreeModel::ImageIndexRole).toInt(), 6);
}

TEST_F(BuddyTreeFixture, APresenceBurstMovesRowsInPlaceAndTellsEachGroupAtMostTwice)
{
    for (const char *id : {"eve", "fay", "gus", "hal", "ivy"})
        AddBuddy(id, "g2", QByteArray(id).toUpper(), "ONL");
    Rebuild(1, 0);
    TBuddyTreeView view(QStringLiteral("TV_Buddy"));
    view.setModel(model.get());
    const QPersistentModelIndex bob = model->IndexesOfPerson("bob").value(0);
    int moved = 0, inserted = 0, removed = 0, layouts = 0;
    QList<QPair<int, int>> changedRows;
    QObject::connect(model.get(), &QAbstractItemModel::rowsMoved, [&] { ++moved; });
    QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(model.get(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(model.get(), &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged, [&](const QModelIndex &a, const QModelIndex &b) {
        changedRows.append({a.row(), b.row()});
    });

    // One event-loop turn: one person comes online, two go offline, five change their icon.
    ChangeStatus("bob", "ONL");
    ChangeStatus("dan", "OFF");
    ChangeStatus("gus", "OFF");
    for (const char *id : {"ann", "eve", "fay", "hal", "ivy"})
        ChangeStatus(id, "BSY");
    // Each move lands at its sorted place: no re-sort, no remove and re-insert.
    EXPECT_EQ(Dump(*model), "ON(ann bob cat eve fay hal ivy) OFF(dan gus)");
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(inserted + removed + layouts, 0);
    ASSERT_TRUE(bob.isValid());
    EXPECT_EQ(bob.parent(), model->OnlineIndex());

    QCoreApplication::processEvents();
    // At most one notice at once and one at the end of the turn per parent (the two groups, and
    // the top level, whose group rows carry the online counts); the last one covers every row
    // that changed since the first.
    EXPECT_LE(changedRows.size(), 6);
    EXPECT_TRUE(changedRows.contains(QPair<int, int>(0, 6))) << changedRows.size();
    changedRows.clear();
    QCoreApplication::processEvents();
    EXPECT_TRUE(changedRows.isEmpty());
}

TEST_F(BuddyTreeFixture, DeletionsRepointPseudoGroupNodesInsteadOfLeavingThemDangling)
{
    Rebuild(1, 0);
    // Ann's ONLINE node shows her g1 record; deleting that one keeps the node on her g2 record.
    TBuddyInfo *annG1 = Find("ann", "g1");
    model->DeleteBuddyNode(*annG1, false);
    user->BuddyList().DeleteBuddy({}, "ann", "g1", KindSet({1}));
    const QModelIndex ann = model->IndexesOfPerson("ann").value(0);
    ASSERT_TRUE(model->BuddyAt(ann));
    EXPECT_EQ(model->BuddyAt(ann)->GroupID(), "g2");
    EXPECT_EQ(Dump(*model), "ON(ann cat dan) OFF(bob)");

    // Deleting g1 takes its sub-group's people too: Dan's node goes, Bob's goes.
    TGroupInfo *g1 = user->GroupList().FindGroup("g1", 1);
    model->DeleteGroupNode(*g1, false);
    user->GroupList().DeleteGroup("g1", 1);
    EXPECT_EQ(Dump(*model), "ON(ann cat) OFF()");

    // A record freed behind the tree's back leaves a node without data, never a dangling one.
    user->BuddyList().DeleteBuddy({}, "cat", "g2", KindSet({1}));
    EXPECT_EQ(Dump(*model), "ON(ann ?) OFF()");
    EXPECT_FALSE(model->data(model->index(1, 0, model->OnlineIndex()), Qt::DisplayRole).isValid());
}

TEST_F(BuddyTreeFixture, IncrementalAddsKeepOneNodePerPersonAndTheOrder)
{
    Rebuild(0, 0);
    TGroupInfo *dist = AddGroup("d1", "배포", {}, 2);
    dist->SetSortKey("1");
    const QModelIndex distIndex = model->AddGroupNode(*dist, false);
    ASSERT_TRUE(distIndex.isValid());
    EXPECT_EQ(model->data(distIndex, TBuddyTreeModel::ImageIndexRole).toInt(), 2);
    model->AddBuddyNode(*AddBuddy("eve", "d1", "Eve", "ONL", "m", 2), false);
    model->AddBuddyNode(*AddBuddy("abe", "g1", "Abe", "OFF"), false);
    // A distributed group stands first; Abe sorts before Ann by name.
    EXPECT_EQ(Dump(*model), "d1(eve) g1(abe ann bob g1a(dan)) g2(ann cat)");

    Rebuild(1, 0);
    EXPECT_FALSE(model->AddGroupNode(*AddGroup("g3", "새 그룹", {}, 1), false).isValid());
    model->AddBuddyNode(*AddBuddy("cat", "g1", "Cat", "BSY", "f"), false);
    EXPECT_EQ(Dump(*model), "ON(ann cat dan) OFF(abe bob)");
}

TEST(BuddyTreeIcon, PresenceIconFollowsBlockRelationStatusAndSex)
{
    struct Case
    {
        const char *status, *block, *id, *sex;
        int relation, image;
    } cases[] = {
        {"ONL", "", "x", "m", 3, 7},  {"ONL", "N", "x", "F", 3, 8},  {"BSY", "n", "x", "f", 3, 10},
        {"BSY", "", "x", "m", 3, 9},  {"AWY", "", "x", "f", 3, 11},  {"AAW", "", "x", "m", 3, 11},
        {"MOM", "", "x", "m", 3, 12}, {"EAT", "", "x", "m", 3, 13},  {"MET", "", "x", "m", 3, 14},
        {"PHO", "", "x", "m", 3, 15}, {"OFF", "", "x", "f", 3, 6},   {"XYZ", "", "x", "m", 3, 6},
        {"ONL", "Y", "x", "m", 3, 6}, {"ONL", "y", "me", "m", 3, 6}, {"ONL", "", "x", "m", 1, 6},
        {"ONL", "", "me", "m", 1, 7}, {"onl", "", "x", "m", 3, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TBuddyTreeModel::GetStatusImageIndex(c.status, c.block, c.id, c.sex, c.relation, "me"), c.image)
            << c.status << " block=" << c.block << " id=" << c.id << " sex=" << c.sex << " rel=" << c.relation;
    for (int i = 0; i < TBuddyTreeModel::ImageCount; ++i) {
        const QPixmap pixmap = TBuddyTreeModel::ImageOf(i).pixmap(16, 18);
        EXPECT_EQ(pixmap.size(), QSize(16, 18)) << i;
    }
}

TEST_F(BuddyTreeFixture, OnlineOnlyOrganisationTreeAddsOnlyPlainOnlineMembers)
{
    user->BuddyViewOption4 = 1;
    AddGroup("u1", "본부", {}, 3, "ORG");
    AddGroup("u2", "팀", "u1", 3, "ORG");
    AddBuddy("kim", "u2", "Kim", "OFF", "m", 3, "ORG");
    AddBuddy("lee", "u2", "Lee", "ONL", "m", 3, "ORG");
    TBuddyTreeModel team(*user, QStringLiteral("TV_Team"));
    team.RebuildTeamTreeOnline("ORG", false);
    EXPECT_EQ(Dump(team), "u1(u2(lee))");

    Rebuild(0, 0);
    ChangeStatus("kim", "BSY", &team);
    EXPECT_EQ(Dump(team), "u1(u2(lee))");
    ChangeStatus("kim", "ONL", &team);
    EXPECT_EQ(Dump(team), "u1(u2(kim lee))");
    ChangeStatus("lee", "OFF", &team);
    EXPECT_EQ(Dump(team), "u1(u2(kim))");
    // Handles of one tree never resolve in the other.
    EXPECT_FALSE(model->IndexOfHandle(Find("kim", "u2", 3)->TreeItem()).isValid());
}

TEST_F(BuddyTreeFixture, SettingsRebuildOnlyOnChangeAndRepaintsAreCoalesced)
{
    Rebuild(0, 0);
    int page = 0, enabled = -1;
    TBuddyTreeOptions options(*user, *model, nullptr, {[&](bool on) { enabled = on; }, {}, {}, {}, {}, {}});
    int resets = 0;
    QObject::connect(model.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    options.SetBuddyAlign(0);
    EXPECT_EQ(resets, 0);
    options.SetBuddyAlign(1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(Dump(*model), "ON(ann cat dan) OFF(bob)");

    TMainTreeviewRefresh refresh([&] { return page; });
    TBuddyTreeView view(QStringLiteral("TV_Buddy"));
    view.setModel(model.get());
    refresh.SetPageViews(0, {&view});
    QObject::connect(model.get(), &TBuddyTreeModel::refreshRequested, &refresh,
                     &TMainTreeviewRefresh::RefreshIfTreeShown);
    refresh.Timer()->setInterval(20);
    ChangeStatus("bob", "ONL");
    ChangeStatus("cat", "OFF");
    page = 3; // the links page: no request while it shows
    ChangeStatus("dan", "OFF");
    page = 0;
    QElapsedTimer clock;
    clock.start();
    while (refresh.RepaintCount() == 0 && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    while (clock.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(refresh.RepaintCount(), 1);
}

} // namespace

// The whole organisation in one rebuild: units by their order with a unit listed before its
// parent left at the top, members by their number then name ahead of the sub-units, other
// organisations and unknown units left out. The person lookup that the rebuild fills later
// answers at once, holds every member once, and a rebuild elsewhere lets the records go.
TEST_F(BuddyTreeFixture, OrganisationRebuildKeepsTheOrderAndItsLookups)
{
    const auto unit = [&](const QByteArray &id, const QByteArray &parent, const QByteArray &order,
                          const QByteArray &org = "ORG") {
        AddGroup(id, QString::fromLatin1(id), parent, 3, org)->SetSortOrder(order);
    };
    unit("u2", {}, "2");
    unit("early", "late", "1");
    unit("u1", {}, "1");
    unit("u1b", "u1", "2");
    unit("u1a", "u1", "1");
    unit("late", {}, "3");
    unit("x", {}, "0", "OTHER");
    const auto member = [&](const QByteArray &uid, const QByteArray &unitId, const QByteArray &name,
                            const QByteArray &order, const QByteArray &org = "ORG") {
        AddBuddy(uid, unitId, name, "ONL", "m", 3, org)->SetSortOrder(order);
    };
    member("m3", "u1", "C", "2");
    member("m1", "u1", "B", "1");
    member("m2", "u1", "A", "1");
    member("m4", "u1a", "D", "none");
    member("m5", "u1a", "E", "7");
    member("m2", "u2", "A", "1");
    member("m6", "gone", "F", "1");
    member("m7", "x", "G", "1", "OTHER");
    TBuddyTreeModel team(*user, QStringLiteral("TV_Team"));
    QAbstractItemModelTester teamTester(&team, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto settle = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    team.RebuildTeamTree("ORG", false, false);
    const QString expected = QStringLiteral("early() u1(m2 m1 m3 u1a(m5 m4) u1b()) u2(m2) late()");
    EXPECT_EQ(Dump(team), expected);
    EXPECT_EQ(team.IndexesOfPerson("m2").size(), 2) << "asked before the deferred fill";
    EXPECT_EQ(team.NodeCount(), 12);
    settle();
    EXPECT_EQ(team.IndexesOfPerson("m2").size(), 2);

    // Left to the deferred fill: every member once, and the records name their nodes.
    team.RebuildTeamTree("ORG", false, false);
    settle();
    EXPECT_EQ(Dump(team), expected);
    for (const QByteArray &uid : {"m1", "m2", "m3", "m4", "m5"}) {
        const QModelIndexList nodes = team.IndexesOfPerson(uid);
        EXPECT_EQ(nodes.size(), uid == "m2" ? 2 : 1) << uid.constData();
        for (const QModelIndex &node : nodes)
            EXPECT_EQ(team.IndexOfHandle(team.BuddyAt(node)->TreeItem()), node) << uid.constData();
    }
    EXPECT_EQ(team.IndexesOfPerson("m6").size(), 0);

    team.RebuildTeamTree("OTHER", false, false);
    EXPECT_EQ(Dump(team), "x(m7)");
    EXPECT_EQ(Find("m5", "u1a", 3)->TreeItem(), 0u);
    EXPECT_EQ(user->GroupList().FindGroup("u1", 3)->TreeItem(), 0u);
}
