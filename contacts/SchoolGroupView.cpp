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

namespace {

struct TParseResult
{
    std::unique_ptr<TSchoolGroupGroup> Root = std::make_unique<TSchoolGroupGroup>();
    QString Error;
};

// Worker side: the archive's XML entry in memory, then the nodes. No record, no widget.
std::shared_ptr<TParseResult> ReadDirectory(const QString &zipPath)
{
    auto result = std::make_shared<TParseResult>();
    QByteArray xml;
    if (TSchoolGroupParser::ReadArchive(zipPath, xml, result->Error))
        TSchoolGroupParser::Parse(xml, *result->Root, result->Error);
    return result;
}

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
{
    FData.OnParse = [this] { OnParse(); };
    FData.OnRequestBSN = [this] { OnRequestBSN(); };
}

TSchoolGroupView::~TSchoolGroupView()
{
    FData.OnParse = FData.OnRequestBSN = nullptr;
}

void TSchoolGroupView::OnParse()
{
    // The old nodes go before anything is read.
    FRoot.Clear();
    FTreeView.Rebuild();
    const int run = ++FRun;
    QPointer<TSchoolGroupView> self(this);
    const QString file = FData.FileName;
    QThreadPool::globalInstance()->start([self, run, file] {
        std::shared_ptr<TParseResult> result = ReadDirectory(file);
        QMetaObject::invokeMethod(
            qApp,
            [self, run, result] {
                if (self && self->FRun == run)
                    self->Apply(std::move(result->Root), result->Error);
            },
            Qt::QueuedConnection);
    });
}

bool TSchoolGroupView::ApplyXml(const QByteArray &xml, QString &error)
{
    auto root = std::make_unique<TSchoolGroupGroup>();
    error.clear();
    TSchoolGroupParser::Parse(xml, *root, error);
    Apply(std::move(root), error);
    return error.isEmpty();
}

void TSchoolGroupView::Apply(std::unique_ptr<TSchoolGroupGroup> root, const QString &error)
{
    if (!error.isEmpty()) {
        // A refused directory shows nothing, not a part of it.
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TSchoolGroupView.OnParse > ") + error);
        FRoot.Clear();
        FTreeView.Rebuild();
        if (OnParseDone)
            OnParseDone(error);
        return;
    }
    // The model keeps its root: the new nodes move in under it.
    FRoot.Children = std::move(root->Children);
    for (const auto &child : FRoot.Children)
        child->Parent = &FRoot;
    FTreeView.Model().Reset();
    FTreeView.Batcher().Clear();
    FRoot.Materialize(FBuddies, FData.OrgCode);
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
