#include "contacts/SchoolGroupView.h"

#include "contacts/SchoolGroupData.h"
#include "contacts/SchoolGroupTree.h"
#include "core/BuddyInfoList.h"
#include "core/LogThread.h"
#include "protocol/MainWindowServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <array>

// What a worker read: the nodes and their members in tree order, or why nothing.
struct TSchoolGroupRead
{
    std::unique_ptr<TSchoolGroupGroup> Root = std::make_unique<TSchoolGroupGroup>();
    std::vector<TSchoolGroupMember *> Members;
    QString Error;
};

namespace {

// Records the worker makes before it hands them over: a couple of milliseconds' work.
constexpr size_t RecordBatch = 2048;

qint64 MonotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

TSchoolGroupView::TSchoolGroupView(TSchoolGroupData &data, TSchoolGroupMemberView *memberView,
                                   TSchoolGroupTreeView &treeView, TBuddyInfoList &buddies, QObject *parent)
    : QObject(parent)
    , FData(data)
    , FMemberView(memberView)
    , FTreeView(treeView)
    , FBuddies(buddies)
    , FRoot(treeView.Root())
    , FRecordTurn(new QTimer(this))
{
    FData.OnParse = [this] { OnParse(); };
    FData.OnRequestBSN = [this] { OnRequestBSN(); };
    FRecordTurn->setSingleShot(true);
    FRecordTurn->setInterval(0);
    connect(FRecordTurn, &QTimer::timeout, this, &TSchoolGroupView::AddRecords);
}

TSchoolGroupView::~TSchoolGroupView()
{
    *FRun = -1;
    FData.OnParse = FData.OnRequestBSN = nullptr;
}

void TSchoolGroupView::OnParse()
{
    const QString file = FData.FileName;
    StartRead([file](QByteArray &xml, QString &error) { return TSchoolGroupParser::ReadArchive(file, xml, error); });
}

void TSchoolGroupView::ReadXml(const QByteArray &xml)
{
    StartRead([xml](QByteArray &into, QString &) {
        into = xml;
        return true;
    });
}

TSchoolGroupView::TDropped TSchoolGroupView::Drop()
{
    ++*FRun;
    FRecordTurn->stop();
    TDropped dropped{FTreeView.Rebuild(), std::move(FMade)};
    FMade.clear();
    FMembers.clear();
    FNextRecord = 0;
    FAllMade = false;
    return dropped;
}

void TSchoolGroupView::Clear()
{
    // Freed on a worker, as a large tree takes a while.
    auto dropped = std::make_shared<TDropped>(Drop());
    QThreadPool::globalInstance()->start([dropped]() mutable { dropped.reset(); });
}

void TSchoolGroupView::StartRead(TLoad load)
{
    // The old nodes go before anything is read, and so do the records of the old directory the
    // list has not taken yet; both are freed on the worker.
    auto stale = std::make_shared<TDropped>(Drop());
    const int run = *FRun;
    QPointer<TSchoolGroupView> self(this);
    // Runs a step on the main thread while this read is still the one wanted.
    auto post = [self, run](std::function<void(TSchoolGroupView &)> step) {
        QMetaObject::invokeMethod(
            qApp,
            [self, run, step] {
                if (self && *self->FRun == run)
                    step(*self);
            },
            Qt::QueuedConnection);
    };
    QThreadPool::globalInstance()->start(
        [post, run, wanted = FRun, load = std::move(load), orgCode = FData.OrgCode, stale]() mutable {
            stale.reset();
            Read(load, orgCode, post, [&] { return *wanted == run; });
        });
}

void TSchoolGroupView::Read(const TLoad &load, const QByteArray &orgCode, const TPost &post,
                            const std::function<bool()> &wanted)
{
    auto read = std::make_shared<TSchoolGroupRead>();
    QByteArray xml;
    if (!load(xml, read->Error) || !TSchoolGroupParser::Parse(xml, *read->Root, read->Error)) {
        post([read](TSchoolGroupView &view) { view.Refuse(read->Error); });
        return;
    }
    xml.clear();
    read->Members = read->Root->Members();
    // Once shown the nodes belong to the main thread: from here on only copies of their texts
    // are read.
    std::vector<std::array<QString, 3>> texts;
    texts.reserve(read->Members.size());
    for (const TSchoolGroupMember *member : read->Members)
        texts.push_back({member->Id, member->Name, member->School});
    post([read](TSchoolGroupView &view) { view.Show(*read); });
    for (size_t at = 0; wanted(); at += RecordBatch) {
        auto batch = std::make_shared<TRecords>();
        const size_t end = std::min(texts.size(), at + RecordBatch);
        for (size_t i = at; i < end; ++i)
            batch->push_back(TSchoolGroupMember::MakeRecord(texts[i][0], texts[i][1], texts[i][2], orgCode));
        const bool last = end == texts.size();
        post([batch, last](TSchoolGroupView &view) { view.TakeRecords(*batch, last); });
        if (last)
            return;
    }
}

void TSchoolGroupView::Refuse(const QString &error)
{
    // A refused directory shows nothing, not a part of it.
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TSchoolGroupView.OnParse > ") + error);
    if (OnParseDone)
        OnParseDone(error);
}

void TSchoolGroupView::Show(TSchoolGroupRead &read)
{
    FTreeView.Rebuild(std::move(read.Root->Children));
    FMembers = std::move(read.Members);
}

void TSchoolGroupView::TakeRecords(TRecords &records, bool last)
{
    FMade.insert(FMade.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    FAllMade = last;
    if (!FRecordTurn->isActive())
        AddRecords();
}

void TSchoolGroupView::AddRecords()
{
    // Checking the clock every record would cost more than the records.
    constexpr size_t ClockEvery = 64;
    QElapsedTimer turn;
    turn.start();
    while (FNextRecord < FMade.size()) {
        const size_t at = FNextRecord++;
        FMembers[at]->Adopt(FBuddies, FMade[at]);
        // A refused record goes now, not all at once at the end.
        FMade[at].reset();
        if (FNextRecord % ClockEvery == 0 && turn.elapsed() >= RecordTurnMs && FNextRecord < FMade.size()) {
            FRecordTurn->start();
            return;
        }
    }
    if (!FAllMade)
        return;
    FMade.clear();
    FMembers.clear();
    FNextRecord = 0;
    FAllMade = false;
    Finish();
}

void TSchoolGroupView::Finish()
{
    if (FData.RequestBSNTag == 1) {
        FData.Tm_RequestBSN->start();
        OnRequestBSN();
    }
    if (OnParsed)
        OnParsed();
    if (OnParseDone)
        OnParseDone(QString());
}

QByteArray TSchoolGroupView::ExpandedIds() const
{
    QByteArrayList ids;
    const QByteArray ownDept = SchoolGroup::TRequestBSN::OwnDeptCode();
    for (const auto &child : FRoot.Children)
        if (child->IsGroup())
            SchoolGroup::TRequestBSN::CollectIds(*child, ownDept, ids);
    return ids.join(',');
}

void TSchoolGroupView::OnRequestBSN()
{
    const qint64 now = MonotonicMs();
    // A timer may fire a little early; the slack keeps it from skipping every other turn.
    const int interval = FData.Tm_RequestBSN->interval();
    if (FLastRequest != 0 && now - FLastRequest < interval - interval / 20)
        return;
    const QByteArray ids = ExpandedIds();
    if (ids.isEmpty())
        return;
    FLastRequest = now;
    if (MainWindowServices *main = FTreeView.Context().Main)
        main->SendBSN(ids, "1", "1");
}
