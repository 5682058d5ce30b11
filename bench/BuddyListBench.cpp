// An organisation chart of 30,000 members in 1,500 units plus 300 buddies, of whom 100 are
// also members: building the lists, looking members up, applying presence changes to every
// copy of a person and counting online members.
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int Units = 1500;
constexpr int Members = 30000;
constexpr int Buddies = 300;
constexpr int BuddyGroups = 10;

QByteArray MemberId(int i)
{
    return "org.m" + QByteArray::number(i);
}

QByteArray UnitId(int i)
{
    return "U" + QByteArray::number(i);
}

struct Chart
{
    TGroupInfoList groups;
    TBuddyInfoList buddies{&groups};

    Chart()
    {
        // 30 top units of 49 sub-units each.
        for (int u = 0; u < Units; ++u) {
            auto unit = std::make_unique<TGroupInfo>();
            unit->SetKind(3);
            unit->SetGroupID(UnitId(u));
            unit->SetName("Unit " + QByteArray::number(u));
            unit->SetOrgCode("org");
            if (u % 50 != 0)
                unit->SetParentID(UnitId(u - u % 50));
            groups.AddGroup(unit, false);
        }
        for (int g = 0; g < BuddyGroups; ++g) {
            auto group = std::make_unique<TGroupInfo>();
            group->SetKind(1);
            group->SetGroupID("G" + QByteArray::number(g));
            group->SetName("Group " + QByteArray::number(g));
            groups.AddGroup(group, false);
        }
        for (int m = 0; m < Members; ++m)
            Add(MemberId(m), 3, UnitId(m % Units), false);
        // Buddies 0..99 are members too; the rest come from other organisations.
        for (int b = 0; b < Buddies; ++b) {
            const QByteArray id = b < 100 ? MemberId(b * 7) : "other.b" + QByteArray::number(b);
            Add(id, 1, "G" + QByteArray::number(b % BuddyGroups), true);
        }
    }

    void Add(const QByteArray &id, int kind, const QByteArray &group, bool check)
    {
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetKind(kind);
        buddy->SetUID(id);
        buddy->SetGroupID(group);
        buddy->SetName("Name");
        buddy->SetStatusCode("NCN");
        buddy->SetRelationState(3);
        buddy->SetBlockFlag("N");
        buddy->SetBlockedFlag("N");
        buddy->SetOrgCode("org");
        buddies.AddBuddy(buddy, check);
    }
};

long ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

void BM_BuildLists(benchmark::State &state)
{
    for (auto _ : state) {
        const long before = ResidentBytes();
        auto chart = std::make_unique<Chart>();
        state.counters["MiB"] = double(ResidentBytes() - before) / (1024 * 1024);
        benchmark::DoNotOptimize(chart.get());
    }
}
BENCHMARK(BM_BuildLists)->Unit(benchmark::kMillisecond)->Iterations(1);

Chart &SharedChart()
{
    static Chart chart;
    return chart;
}

void BM_PresenceChanges10k(benchmark::State &state)
{
    Chart &chart = SharedChart();
    static const QByteArray codes[] = {"ONL", "AWY", "BSY", "OFF"};
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            // Every seventh member up to 693 is also a buddy: two copies updated in one call.
            const int m = (i * 7 + round) % Members;
            benchmark::DoNotOptimize(chart.buddies.ChangeBuddyStatus(MemberId(m), true, codes[(i + round) % 4], "", 0));
        }
        ++round;
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PresenceChanges10k)->Unit(benchmark::kMillisecond);

void BM_FindMemberById(benchmark::State &state)
{
    Chart &chart = SharedChart();
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.buddies.FindBuddy(MemberId(i++ % Members), "-1", KindSet({3})));
}
BENCHMARK(BM_FindMemberById);

void BM_CountOnlineEveryUnit(benchmark::State &state)
{
    Chart &chart = SharedChart();
    for (auto _ : state) {
        int online = 0;
        QByteArray last;
        for (int u = 0; u < Units; ++u)
            online += chart.buddies.CountGroupBuddies(3, UnitId(u), true, true, false, last);
        benchmark::DoNotOptimize(online);
    }
}
BENCHMARK(BM_CountOnlineEveryUnit)->Unit(benchmark::kMicrosecond);

void BM_CountOnlineTopUnitsDeep(benchmark::State &state)
{
    Chart &chart = SharedChart();
    for (auto _ : state) {
        int online = 0;
        QByteArray last;
        for (int u = 0; u < Units; u += 50)
            online += chart.buddies.CountGroupBuddiesDeep(3, UnitId(u), true, true, false, last);
        benchmark::DoNotOptimize(online);
    }
}
BENCHMARK(BM_CountOnlineTopUnitsDeep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
