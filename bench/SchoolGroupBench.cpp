// The school-group directory of 30,000 members in 50 schools of 20 classes, read through the
// directory's controller: the XML read into nodes and member records on a worker, the tree
// shown and the records handed to the buddy list on the main thread. Its wall time, until the
// first unit is open and drawn, is set against a bare token pass of QXmlStreamReader over the
// same XML in the same run (goal: at most 3 times). Then the zipped directory is read twice into
// a window already shown, the second time over the tree and records of the first, and every
// event the main thread handles meanwhile is timed: the longest is how long the window could not
// answer (goal 100 ms).
#include "BenchArguments.h"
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
#include <QTreeView>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Schools = 50, Classes = 20, Members = 30000, Runs = 9;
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

// Times each event the main thread handles (the outermost one of nested deliveries).
class TTimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool Measuring = false;
    qint64 LongestNs = 0;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (FDepth > 0 || !Measuring)
            return Deliver(receiver, event);
        QElapsedTimer step;
        step.start();
        const bool handled = Deliver(receiver, event);
        LongestNs = std::max(LongestNs, step.nsecsElapsed());
        return handled;
    }

private:
    bool Deliver(QObject *receiver, QEvent *event)
    {
        ++FDepth;
        const bool handled = QApplication::notify(receiver, event);
        --FDepth;
        return handled;
    }
    int FDepth = 0;
};

// One directory shown by the controller over a fresh buddy list.
struct TDirectory
{
    TSchoolGroupData Data;
    QTreeView Tree;
    TSchoolGroupTreeView Adapter{Data, TContactsContext{}, &Tree};
    std::unique_ptr<TBuddyInfoList> Buddies = std::make_unique<TBuddyInfoList>(nullptr);
    TSchoolGroupView View{Data, nullptr, Adapter, *Buddies};
    int Reads = 0;

    TDirectory()
    {
        Tree.resize(300, 600);
        Tree.show();
        View.OnParseDone = [this](const QString &error) {
            if (!error.isEmpty())
                std::fprintf(stderr, "read failed: %s\n", qPrintable(error));
            ++Reads;
        };
    }
    void WaitForRead(QApplication &app, int reads)
    {
        while (Reads < reads)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        Tree.expand(Adapter.Model().index(0, 0));
        app.processEvents();
    }
};

} // namespace

int main(int argc, char **argv)
{
    TTimedApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    TUserInfo user{QFont(), QString()};
    UserInfo = &user;
    const QByteArray xml = DirectoryXml();
    qint64 bestFull = std::numeric_limits<qint64>::max(), bestBare = std::numeric_limits<qint64>::max();
    for (int run = 0; run < Runs; ++run) {
        bestBare = std::min(bestBare, BarePassNs(xml));
        TDirectory directory;
        app.processEvents();
        QElapsedTimer t;
        t.start();
        directory.View.ReadXml(xml);
        directory.WaitForRead(app, 1);
        bestFull = std::min(bestFull, t.nsecsElapsed());
        if (directory.Buddies->Count() != Members)
            std::fprintf(stderr, "%d records, not %d\n", directory.Buddies->Count(), Members);
    }
    // Where the time goes, one step after the other.
    {
        QElapsedTimer t;
        t.start();
        TSchoolGroupGroup root;
        QString error;
        TSchoolGroupParser::Parse(xml, root, error);
        const qint64 parse = t.nsecsElapsed();
        const std::vector<TSchoolGroupMember *> members = root.Members();
        std::vector<std::unique_ptr<TBuddyInfo>> records;
        for (const TSchoolGroupMember *m : members)
            records.push_back(TSchoolGroupMember::MakeRecord(m->Id, m->Name, m->School, QByteArray()));
        const qint64 make = t.nsecsElapsed();
        TBuddyInfoList list(nullptr);
        for (size_t i = 0; i < members.size(); ++i)
            members[i]->Adopt(list, records[i]);
        const qint64 adopt = t.nsecsElapsed();
        std::printf("in turn: nodes %.1f ms and records %.1f ms (worker), records into the buddy list %.1f ms (main "
                    "thread)\n",
                    parse / 1e6, (make - parse) / 1e6, (adopt - make) / 1e6);
    }
    const double ratio = double(bestFull) / double(bestBare);
    std::printf("read, records and tree of %d members %8.1f ms  bare token pass %8.1f ms  ratio %.2f (goal %.1f): %s\n",
                Members, bestFull / 1e6, bestBare / 1e6, ratio, Goal, ratio <= Goal ? "met" : "MISSED");

    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("sg.zip"));
    {
        QFile file(zipPath);
        file.open(QIODevice::WriteOnly);
        file.write(testserver::OrganisationFiles::MakeZip({{"sg.xml", xml}}));
    }
    TDirectory directory;
    app.processEvents();
    app.Measuring = true;
    QElapsedTimer total;
    total.start();
    for (int read = 1; read <= 2; ++read) {
        directory.Data.FileDone(zipPath);
        directory.WaitForRead(app, read);
    }
    app.Measuring = false;
    const double longestMs = app.LongestNs / 1e6;
    std::printf("archive read twice in %lld ms; longest main-thread step %.1f ms  ratio %.2f (goal %lld ms): %s\n",
                total.elapsed(), longestMs, longestMs / StallGoalMs, StallGoalMs,
                longestMs <= StallGoalMs ? "met" : "MISSED");
    UserInfo = nullptr;
    return 0;
}
