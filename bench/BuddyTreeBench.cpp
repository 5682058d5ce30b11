// The buddy and organisation trees with 30,000 organisation members in 1,500 units and 300
// buddies in 10 groups: building both trees, and a burst of 1,000 presence changes applied to
// the buddy tree (online and offline groups shown) with a view attached.
#include "BenchmarkMain.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Units = 1500, Members = 30000, Buddies = 300, BuddyGroups = 10;
const QByteArray Org = "ORG";

void AddGroup(TUserInfo &user, const QByteArray &id, const QByteArray &parent, int kind)
{
    auto group = std::make_unique<TGroupInfo>();
    group->SetKind(quint8(kind));
    group->SetGroupID(id);
    group->SetParentID(parent);
    group->SetOrgCode(kind == 3 ? Org : QByteArray());
    group->SetName("G " + id);
    group->SetExpanded(1);
    user.GroupList().AddGroup(group, true);
}

void AddPerson(TUserInfo &user, const QByteArray &uid, const QByteArray &groupId, int kind, bool online)
{
    auto buddy = std::make_unique<TBuddyInfo>();
    buddy->SetKind(quint8(kind));
    buddy->SetUID(uid);
    buddy->SetGroupID(groupId);
    buddy->SetName("N " + uid);
    buddy->SetOrgCode(kind == 3 ? Org : QByteArray());
    buddy->SetStatusCode(online ? "ONL" : "OFF");
    buddy->SetRelationState(3);
    user.BuddyList().AddBuddy(buddy, true);
}

std::unique_ptr<TUserInfo> MakeUser()
{
    auto user = std::make_unique<TUserInfo>(QFont(), QString());
    UserInfo = user.get();
    user->LoginState = 2;
    user->OrgCode = QString::fromLatin1(Org);
    for (int u = 0; u < Units; ++u)
        AddGroup(*user, "U" + QByteArray::number(u), u < 30 ? QByteArray() : "U" + QByteArray::number(u % 30), 3);
    for (int m = 0; m < Members; ++m)
        AddPerson(*user, "org.m" + QByteArray::number(m), "U" + QByteArray::number(m % Units), 3, m % 3 != 0);
    for (int g = 0; g < BuddyGroups; ++g)
        AddGroup(*user, "B" + QByteArray::number(g), {}, 1);
    for (int b = 0; b < Buddies; ++b)
        AddPerson(*user, "org.m" + QByteArray::number(b * 7), "B" + QByteArray::number(b % BuddyGroups), 1, b % 2 == 0);
    return user;
}

void BM_BuildBothTrees(benchmark::State &state)
{
    auto user = MakeUser();
    user->BuddyViewOption4 = 0;
    TBuddyTreeModel buddies(*user, QStringLiteral("TV_Buddy"));
    TBuddyTreeModel team(*user, QStringLiteral("TV_Team"));
    TBuddyTreeView view(QStringLiteral("TV_Team"));
    view.setModel(&team);
    for (auto _ : state) {
        buddies.RebuildBuddyTree(false);
        // Every member of the organisation: the shape of the full chart.
        team.RebuildTeamTree(Org, false, false);
        benchmark::DoNotOptimize(team.NodeCount());
    }
    state.counters["team_nodes"] = team.NodeCount();
    state.counters["buddy_nodes"] = buddies.NodeCount();
    UserInfo = nullptr;
}
BENCHMARK(BM_BuildBothTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

// The burst of one event-loop turn: the same 1,000 changes once on bare lists and once on lists
// with the tree and its view; the figure is the ratio of the two (goal: at most 10).
void BM_PresenceBurst(benchmark::State &state)
{
    auto bare = MakeUser();
    auto user = MakeUser();
    user->BuddyAlign = static_cast<quint8>(state.range(0));
    user->BuddyView = 1;
    user->BuddyViewOption4 = 1;
    TBuddyTreeModel buddies(*user, QStringLiteral("TV_Buddy"));
    TBuddyTreeModel team(*user, QStringLiteral("TV_Team"));
    TBuddyTreeView view(QStringLiteral("TV_Buddy"));
    view.setModel(&buddies);
    view.resize(320, 600);
    view.show();
    buddies.RebuildBuddyTree(false);
    team.RebuildTeamTreeOnline(Org, false);
    QCoreApplication::processEvents();
    auto burst = [](TUserInfo &u, int round, TBuddyTreeModel *tree, TBuddyTreeModel *org) {
        for (int i = 0; i < 1000; ++i) {
            const QByteArray uid = "org.m" + QByteArray::number((i % Buddies) * 7);
            const QByteArray status = (i / Buddies + round) % 2 ? "ONL" : "OFF";
            const TBuddyStatusChange change = u.BuddyList().ChangeBuddyStatus(uid, false, status, {}, 0);
            // As the main window does: the buddy record decides where the person shows.
            if (tree && change.BuddyRecord)
                tree->UpdateBuddyStatusNodes(*change.BuddyRecord, true, org);
        }
    };
    // The fastest of the iterations counts: on a shared machine it is the least disturbed.
    double listSeconds = 1e9, treeSeconds = 1e9;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        UserInfo = bare.get();
        burst(*bare, round, nullptr, nullptr);
        listSeconds = std::min(listSeconds, double(clock.nsecsElapsed()) / 1e9);
        clock.restart();
        UserInfo = user.get();
        burst(*user, round, &buddies, &team);
        // The turn ends: deferred notices and the view's relayout run.
        QCoreApplication::processEvents();
        treeSeconds = std::min(treeSeconds, double(clock.nsecsElapsed()) / 1e9);
        ++round;
    }
    state.counters["list_ms"] = 1000 * listSeconds;
    state.counters["tree_ms"] = 1000 * treeSeconds;
    state.counters["tree_to_list"] = treeSeconds / listSeconds;
    state.counters["ratio_to_goal_10"] = treeSeconds / listSeconds / 10;
    UserInfo = nullptr;
}
BENCHMARK(BM_PresenceBurst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
