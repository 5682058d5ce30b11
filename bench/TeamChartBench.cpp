// The organisation chart of 30,000 members in 1,500 units: reading both XML files into records,
// swapping them into the user's lists and building the organisation tree, against a bare token
// pass of QXmlStreamReader over the same two files in the same run. Prints both times and their
// ratio (goal at most 3). Then the member file is loaded from its zip through the shared loader
// while a 5 ms timer ticks on the main thread: the longest gap between ticks tells how long the
// window could not answer input (goal under 100 ms; the swap into the lists and the tree build
// run on the main thread in two turns of their own).
#include "BenchArguments.h"
#include "client/BuddyTreeModel.h"
#include "client/TeamChart.h"
#include "core/UserInfo.h"
#include "testserver/OrganisationFiles.h"
#include "transfer/TeamChartLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int Units = 1500, Members = 30000, Runs = 5;
constexpr double Goal = 3.0;
constexpr qint64 StallGoalMs = 100;

QByteArray UnitXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GroupList>";
    for (int u = 0; u < Units; ++u) {
        const QByteArray code = "U" + QByteArray::number(u);
        const QByteArray parent = u < 30 ? "ORG" : "U" + QByteArray::number(u % 30);
        xml += "<Group CODE=\"" + code + "\" NAME=\"부서 " + code + "\" NAME_EN=\"ORLIN\" PCODE=\"" + parent +
               "\" ORDER=\"" + QByteArray::number(u) +
               "\" LEVEL=\"2\" DEPTH=\"2\" TOP_CODE=\"ORG\" "
               "TOP_NAME=\"오린\" TOP_ORDER=\"1\" MSG_LEVEL_1VS1=\"1\" MSG_LEVEL_1VSN=\"2\"/>";
    }
    return xml + "</GroupList>";
}

QByteArray MemberXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MemberList>";
    for (int m = 0; m < Members; ++m) {
        const QByteArray n = QByteArray::number(m);
        xml += "<Member UID=\"m" + n + "\" REAL_ID=\"m" + n + "\" CLASS_CODE=\"U" + QByteArray::number(m % Units) +
               "\" NAME=\"구성원 " + n + "\" NAME_EN=\"Member " + n + "\" KIND=\"1\" ORDER=\"" + n +
               "\" CLASS_NAME=\"부서\" CLASS_NAME_EN=\"ORLIN\" TOP_CLASS_CODE=\"ORG\" TOP_CLASS_NAME=\"오린\" "
               "POS_NAME=\"사원\" GRADE_NAME=\"5급\" EMAIL=\"m" +
               n +
               "@orlin.test\" PHONE=\"02-123-4567\" "
               "MOBILE=\"010-0000-0000\" SEX=\"M\" MSG_LEVEL_1VS1=\"1\" MSG_LEVEL_1VSN=\"2\"/>";
    }
    return xml + "</MemberList>";
}

// Every token and every attribute value touched once: the least any reader must do.
qint64 BareTokenPass(const QByteArray &xml)
{
    qint64 touched = 0;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            for (const QXmlStreamAttribute &a : reader.attributes())
                touched += a.value().size();
    return touched;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    TUserInfo user{QFont(), QString()};
    UserInfo = &user;
    user.LoginState = 2;
    user.OrgCode = QStringLiteral("ORG");
    user.TeamLoadMode = 14;
    user.DeptCode = QStringLiteral("U0");
    const QByteArray units = UnitXml(), members = MemberXml();
    std::vector<double> bare, ours, swaps, builds;
    // This tree goes before the tab is loaded: nothing of it is left to run in the tab's turns.
    auto model = std::make_unique<TBuddyTreeModel>(user, QStringLiteral("TV_Team"));
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        volatile qint64 sink = BareTokenPass(units) + BareTokenPass(members);
        (void)sink;
        bare.push_back(clock.nsecsElapsed() / 1e6);

        clock.restart();
        const TeamChartFiles::TScopeUser scope = TTeamChartLoader::ScopeUser();
        auto parsedUnits = TeamChartFiles::ParseUnits(units, scope);
        auto parsedMembers = TeamChartFiles::ParseMembers(members, scope);
        QElapsedTimer step;
        step.start();
        TTeamChartLoader::ApplyUnits(parsedUnits, QStringLiteral("ORG"), user.GroupList(), true);
        TTeamChartLoader::ApplyMembers(parsedMembers, QStringLiteral("ORG"), user.BuddyList());
        swaps.push_back(step.nsecsElapsed() / 1e6);
        step.restart();
        model->RebuildTeamTree("ORG", false, false);
        builds.push_back(step.nsecsElapsed() / 1e6);
        ours.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (model->NodeCount() != Units + Members) {
        std::fprintf(stderr, "the tree holds %d nodes, not %d\n", model->NodeCount(), Units + Members);
        return 1;
    }
    model.reset();
    const double ratio = Median(ours) / std::max(Median(bare), 0.001);
    std::printf("parse, swap and tree of %d members in %d units %8.1f ms  bare token pass %8.1f ms  ratio %.2f "
                "(goal %.1f)\n",
                Members, Units, Median(ours), Median(bare), ratio, Goal);
    std::printf("  of which the swap into the lists %.1f ms (%.2f of the stall goal), the tree build %.1f ms (%.2f)\n",
                Median(swaps), Median(swaps) / StallGoalMs, Median(builds), Median(builds) / StallGoalMs);

    // Both files through the organisation tab itself (loader, lists, tree view with its delegate,
    // focus on the user's unit), shown, with the main thread's clock watched.
    TeamChartFiles::TUnits noUnits;
    TeamChartFiles::TMembers noMembers;
    TTeamChartLoader::ApplyUnits(noUnits, QStringLiteral("ORG"), user.GroupList(), false);
    TTeamChartLoader::ApplyMembers(noMembers, QStringLiteral("ORG"), user.BuddyList());
    user.TeamMembersLoaded = false;
    TTeamChart chart({});
    chart.resize(320, 640);
    chart.show();
    chart.ReceiveTXI(false, "ORG", "오린", "1", "k"); // no session host: nothing is fetched
    const auto writeZip = [&](TTeamFileFetch &fetch, const QString &stem, const QByteArray &xml) {
        fetch.FileName = stem + QStringLiteral(".zip");
        fetch.Body = testserver::OrganisationFiles::MakeZip({{stem.toUtf8() + ".xml", xml}});
        return !fetch.Body.isEmpty();
    };
    if (!writeZip(chart.HTTPGet_TeamClass(), QStringLiteral("TeamClass_ORG_k"), units) ||
        !writeZip(chart.HTTPGet_TeamMember(), QStringLiteral("TeamMember_ORG_k"), members))
        return 1;
    QElapsedTimer sinceTick, total;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    const auto runUntil = [&](const std::function<bool()> &done) {
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 30000)
            app.processEvents(QEventLoop::AllEvents, 5);
        // The turns queued behind the last step (deferred builds, repaints) count as well.
        for (int i = 0; i < 20; ++i)
            app.processEvents(QEventLoop::AllEvents, 5);
    };
    total.start();
    sinceTick.start();
    ticker.start();
    chart.Tm_GetTeamClassTimer(); // units; the member start fails without a host and the tree is built
    runUntil([&] { return chart.TeamModel()->NodeCount() == Units; });
    chart.Tm_GetTeamMemberTimer();
    runUntil([&] { return user.TeamMembersLoaded && chart.TeamModel()->NodeCount() == Units + Members; });
    longest = std::max(longest, sinceTick.elapsed());
    const bool ok = chart.TeamModel()->NodeCount() == Units + Members;
    std::printf("both files loaded into the shown tab in %lld ms (%s); longest main-thread stall %lld ms  ratio %.2f "
                "(goal %lld ms)\n",
                qlonglong(total.elapsed()), ok ? "ok" : "failed", qlonglong(longest),
                double(longest) / double(StallGoalMs), qlonglong(StallGoalMs));
    UserInfo = nullptr;
    return ratio <= Goal && longest <= StallGoalMs && ok ? 0 : 2;
}
