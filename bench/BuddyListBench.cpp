// An organisation chart of 30,000 members in 1,500 units plus 300 buddies, of whom 100 are
// also members: building the lists, looking members up, applying presence changes to every
// copy of a person and counting online members.
#include "BenchmarkMain.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

// Units must stay a multiple of 50 for equal top units, since Chart and the deep count both step
// by 50. 30,000 members over 1,500 units put 20 in each unit, and 300 buddies over 10 groups put
// 30 in each group.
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
    // Declared before buddies, which holds a pointer to it: members are built in this order and
    // destroyed in reverse, so the pointer stays valid for the whole life of buddies.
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
            // Rounding down to a multiple of 50 gives the parent: unit 73 goes under U50, while
            // U50 itself gets no parent. A parent's number is always the lower one, so it is added
            // before its sub-units.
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
            // Buddy 5 gets the id org.m35, which a member already has, so the person exists under
            // kind 3 and kind 1; buddy 100 gets other.b100, which no member has.
            const QByteArray id = b < 100 ? MemberId(b * 7) : "other.b" + QByteArray::number(b);
            Add(id, 1, "G" + QByteArray::number(b % BuddyGroups), true);
        }
    }

    // A member as the organisation file gives one: about fifteen short texts, the unit's and
    // the organisation's texts repeated by every member of the unit.
    void Add(const QByteArray &id, int kind, const QByteArray &group, bool check)
    {
        // Static, so these two conversions run once and not in each of the 30,300 calls that build
        // a chart.
        static const QByteArray name = Cp949::fromUnicode(QStringLiteral("홍길동"));
        static const QByteArray grade = Cp949::fromUnicode(QStringLiteral("책임연구원"));
        const QByteArray unit = Cp949::fromUnicode(QStringLiteral("연구개발본부 제")) + group;
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetKind(kind);
        buddy->SetUID(id);
        buddy->SetRealID(id);
        buddy->SetGroupID(group);
        buddy->SetName(name);
        buddy->SetNameEn("Hong Gildong " + id);
        buddy->SetStatusCode("NCN");
        buddy->SetRelationState(3);
        buddy->SetBlockFlag("N");
        buddy->SetBlockedFlag("N");
        buddy->SetOrgCode("org");
        buddy->SetOrgName(Cp949::fromUnicode(QStringLiteral("오를린 주식회사")));
        buddy->SetDeptCode(group);
        buddy->SetDeptName(unit);
        buddy->SetDeptFullName(Cp949::fromUnicode(QStringLiteral("오를린 주식회사 기술부문 ")) + unit);
        buddy->SetGradeName(grade);
        buddy->SetEmail(id + "@orlin.example");
        buddy->SetPhoneInner("02-555-" + id.right(4));
        // The length of the id serves as sort order, so many people tie: org.m7 gets 6 and
        // org.m12345 gets 10.
        buddy->SetSortOrder(QByteArray::number(id.size()));
        buddies.AddBuddy(buddy, check);
    }
};

// The second field of statm counts resident pages, hence the multiplication by the page size. A
// file that can't be opened or split gives 0, which callers can't tell from a measurement.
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
        const double bytes = double(ResidentBytes() - before);
        // The growth covers units, groups and buddies too, yet is divided by the members alone. A
        // growth of 60,000,000 bytes would give 2,000 per member and a ratio of 1; above 1 the
        // goal is missed.
        state.counters["MiB"] = bytes / (1024 * 1024);
        // Beside the 12,600 bytes of the fixed record; the goal is at most 2,000.
        state.counters["bytes_per_member"] = bytes / Members;
        state.counters["fixed_record_bytes"] = TBuddyInfo::Size;
        state.counters["ratio_to_goal_2000"] = bytes / Members / 2000;
        benchmark::DoNotOptimize(chart.get());
    }
}
// One iteration, because a second build could reuse heap pages freed by the first and show too
// little growth.
BENCHMARK(BM_BuildLists)->Unit(benchmark::kMillisecond)->Iterations(1);

// Built on the first call, which each benchmark makes before its timed loop. The chart is shared,
// so statuses set by the presence benchmark remain for those that run after it.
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
    // Must match the inner loop's bound, or the reported rate per change is wrong.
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
        // One iteration covers all 1,500 units, so the reported time is for the whole chart,
        // including the building of each id.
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
        // Visits U0, U50 and so on to U1450, the 30 units that Chart leaves without a parent.
        for (int u = 0; u < Units; u += 50)
            online += chart.buddies.CountGroupBuddiesDeep(3, UnitId(u), true, true, false, last);
        benchmark::DoNotOptimize(online);
    }
}
BENCHMARK(BM_CountOnlineTopUnitsDeep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
