// The organisation chart of 30,000 members in 1,500 units: reading both XML files into records,
// swapping them into the user's lists and building the organisation tree, against a bare token
// pass of QXmlStreamReader over the same two files in the same run. Prints both times and their
// ratio (goal at most 6). Then the member file is loaded from its zip through the shared loader
// while a 5 ms timer ticks on the main thread: the longest gap between ticks tells how long the
// window could not answer input (goal at most 250 ms; the swap into the lists and the tree build
// run on the main thread in two turns of their own).
#include "client/BuddyTreeModel.h"
#include "core/UserInfo.h"
#include "testserver/OrganisationFiles.h"
#include "transfer/TeamChartLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Units = 1500, Members = 30000, Runs = 5;
constexpr double Goal = 6.0;
constexpr qint64 StallGoalMs = 250;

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
    TUserInfo user{QFont(), QString()};
    UserInfo = &user;
    user.LoginState = 2;
    user.OrgCode = QStringLiteral("ORG");
    user.TeamLoadMode = 14;
    user.DeptCode = QStringLiteral("U0");
    const QByteArray units = UnitXml(), members = MemberXml();
    TBuddyTreeModel model(user, QStringLiteral("TV_Team"));

    std::vector<double> bare, ours;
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
        TTeamChartLoader::ApplyUnits(parsedUnits, QStringLiteral("ORG"), user.GroupList(), true);
        TTeamChartLoader::ApplyMembers(parsedMembers, QStringLiteral("ORG"), user.BuddyList());
        model.RebuildTeamTree("ORG", false, false);
        ours.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (model.NodeCount() != Units + Members) {
        std::fprintf(stderr, "the tree holds %d nodes, not %d\n", model.NodeCount(), Units + Members);
        return 1;
    }
    const double ratio = Median(ours) / std::max(Median(bare), 0.001);
    std::printf("parse, swap and tree of %d members in %d units %8.1f ms  bare token pass %8.1f ms  ratio %.2f "
                "(goal %.1f)\n",
                Members, Units, Median(ours), Median(bare), ratio, Goal);

    // The member file through the loader, with the main thread's clock watched.
    QTemporaryDir dir;
    TTeamFileFetch fetch(QStringLiteral("HTTPGet_TeamMember"));
    fetch.FileName = QDir(dir.path()).filePath(QStringLiteral("TeamMember_ORG_k.zip"));
    QFile zip(fetch.FileName);
    if (!zip.open(QIODevice::WriteOnly) ||
        zip.write(testserver::OrganisationFiles::MakeZip({{"TeamMember_ORG_k.xml", members}})) <= 0)
        return 1;
    zip.close();
    TTeamChartLoader loader({});
    QElapsedTimer sinceTick, total;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    bool done = false, ok = false;
    total.start();
    sinceTick.start();
    ticker.start();
    loader.ParseTeamMember(fetch, QStringLiteral("ORG"), nullptr, true, &app, {}, [&](bool result) {
        ok = result;
        // As the chain does it: the tree is built on the next 10 ms timer, not in the same turn.
        QTimer::singleShot(10, [&] {
            model.RebuildTeamTree("ORG", false, false);
            done = true;
        });
    });
    while (!done)
        app.processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, sinceTick.elapsed());
    std::printf("member zip loaded in %lld ms (%s); longest main-thread stall %lld ms  ratio %.2f (goal %lld ms)\n",
                qlonglong(total.elapsed()), ok ? "ok" : "failed", qlonglong(longest),
                double(longest) / double(StallGoalMs), qlonglong(StallGoalMs));
    UserInfo = nullptr;
    return ratio <= Goal && longest <= StallGoalMs && ok ? 0 : 2;
}
