// The school-group directory of 30,000 members in 50 schools of 20 classes: the XML read into
// nodes, the nodes made into member records and shown in the tree, against a bare token pass of
// QXmlStreamReader over the same XML in the same run (goal: at most 3 times the bare pass). Then
// the archive is read through the directory's controller while a 5 ms timer ticks on the main
// thread: the longest gap between ticks is how long the window could not answer (goal 100 ms).
#include "contacts/SchoolGroupData.h"
#include "contacts/SchoolGroupTree.h"
#include "contacts/SchoolGroupView.h"
#include "core/BuddyInfoList.h"
#include "core/UserInfo.h"
#include "testserver/OrganisationFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Schools = 50, Classes = 20, Members = 30000, Runs = 5;
constexpr double Goal = 3.0;
constexpr qint64 StallGoalMs = 100;

QByteArray DirectoryXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SchoolGroup>";
    const int perClass = Members / (Schools * Classes);
    int member = 0;
    for (int s = 0; s < Schools; ++s) {
        const QByteArray school = QByteArray::number(s);
        xml += "<Group CODE=\"S" + school + "\" TYPE_NAME=\"초등학교\" NAME=\"학교 " + school + "\">";
        for (int c = 0; c < Classes; ++c) {
            xml += "<Group CODE=\"C" + QByteArray::number(c) + "\" TYPE_NAME=\"반\" NAME=\"" + QByteArray::number(c) +
                   "\">";
            for (int m = 0; m < perClass; ++m, ++member)
                xml += "<Member USB_ID=\"u" + QByteArray::number(member) + "\" USB_NAME=\"학생 " +
                       QByteArray::number(member) + "\" SCH_NAME=\"학교 " + school + "\"/>";
            xml += "</Group>";
        }
        xml += "</Group>";
    }
    return xml + "</SchoolGroup>";
}

qint64 BarePassNs(const QByteArray &xml)
{
    QElapsedTimer t;
    t.start();
    QXmlStreamReader reader(xml);
    int elements = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            elements += reader.attributes().size() > 0 ? 1 : 0;
    if (elements == 0)
        std::fprintf(stderr, "no element read\n");
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TUserInfo user{QFont(), QString()};
    UserInfo = &user;
    const QByteArray xml = DirectoryXml();
    qint64 bestFull = std::numeric_limits<qint64>::max(), bestBare = std::numeric_limits<qint64>::max();
    for (int run = 0; run < Runs; ++run) {
        bestBare = std::min(bestBare, BarePassNs(xml));
        TSchoolGroupData data;
        QTreeView tree;
        tree.resize(300, 600);
        tree.show();
        TSchoolGroupTreeView adapter(data, TContactsContext{}, &tree);
        auto buddies = std::make_unique<TBuddyInfoList>(nullptr);
        TSchoolGroupView view(data, nullptr, adapter, *buddies);
        QElapsedTimer t;
        t.start();
        QString error;
        view.ApplyXml(xml, error);
        tree.expand(adapter.Model().index(0, 0));
        app.processEvents();
        bestFull = std::min(bestFull, t.nsecsElapsed());
        if (buddies->Count() != Members)
            std::fprintf(stderr, "%d records, not %d\n", buddies->Count(), Members);
    }
    const double ratio = double(bestFull) / double(bestBare);
    std::printf("parse, records and tree of %d members %8.1f ms  bare token pass %8.1f ms  ratio %.2f (goal %.1f): %s\n",
                Members, bestFull / 1e6, bestBare / 1e6, ratio, Goal, ratio <= Goal ? "met" : "MISSED");

    // The archive through the controller: the read runs on a worker, the records and the tree on
    // the main thread.
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("sg.zip"));
    {
        QFile file(zipPath);
        file.open(QIODevice::WriteOnly);
        file.write(testserver::OrganisationFiles::MakeZip({{"sg.xml", xml}}));
    }
    TSchoolGroupData data;
    QTreeView tree;
    tree.show();
    TSchoolGroupTreeView adapter(data, TContactsContext{}, &tree);
    auto buddies = std::make_unique<TBuddyInfoList>(nullptr);
    TSchoolGroupView view(data, nullptr, adapter, *buddies);
    bool done = false;
    view.OnParseDone = [&](const QString &) { done = true; };
    QElapsedTimer gap, total;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.restart());
    });
    gap.start();
    total.start();
    ticker.start();
    data.FileDone(zipPath);
    while (!done)
        app.processEvents(QEventLoop::WaitForMoreEvents);
    app.processEvents();
    longest = std::max(longest, gap.elapsed());
    std::printf("archive shown in %lld ms; longest main-thread stall %lld ms  ratio %.2f (goal %lld ms): %s\n",
                total.elapsed(), longest, double(longest) / StallGoalMs, StallGoalMs,
                longest <= StallGoalMs ? "met" : "MISSED");
    UserInfo = nullptr;
    return 0;
}
