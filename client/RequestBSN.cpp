/*
 * Collects tree nodes whose people need a status, and turns them into one comma-separated id list
 * when the timer fires. AddNode queues a node and restarts the timer; OnTimer resolves the
 * handles, gathers the ids through IdText and passes them to the send callback. SplitBSNAnswer is
 * the independent way back, pairing four parallel lists by position. The queue holds plain tree
 * pointers, so a tree must outlive its queued nodes or Clear must run first.
 */
#include "client/RequestBSN.h"

#include "client/BuddyTreeModel.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QTimer>

// Skips empty parts so that no stray comma arises: "" and "a" give "a", "a" and "b" give "a,b".
static QByteArray JoinIds(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + ',' + b;
}

TRequestBSN::TRequestBSN(TUserInfo &user, TSendBSN sendBSN, QObject *parent)
    : QObject(parent)
    , FUser(user)
    , FSendBSN(std::move(sendBSN))
    , FTimer(new QTimer(this))
{
    FTimer->setInterval(IntervalMs);
    connect(FTimer, &QTimer::timeout, this, &TRequestBSN::OnTimer);
}

void TRequestBSN::AddNode(const TBuddyTreeModel &tree, quint32 handle)
{
    const std::pair<const TBuddyTreeModel *, quint32> node{&tree, handle};
    if (std::find(FNodes.begin(), FNodes.end(), node) == FNodes.end())
        FNodes.push_back(node);
    // This restarts a running timer, so the 100 ms count from the last node added.
    FTimer->start();
}

void TRequestBSN::Clear()
{
    FNodes.clear();
    FTimer->stop();
}

// Walks down from a node recursively. A collapsed group contributes nothing, nor do the groups
// below it, so only people under expanded groups are asked for; a person node yields its own id.
QByteArray TRequestBSN::IdText(const TBuddyTreeModel &tree, const QModelIndex &index) const
{
    const int state = tree.StateAt(index);
    if (state == TBuddyTreeModel::NodeGroup || state == TBuddyTreeModel::NodeTeamUnit) {
        const TGroupInfo *group = tree.GroupAt(index);
        QByteArray text;
        if (group && group->Expanded())
            for (int row = 0; row < tree.rowCount(index); ++row)
                text = JoinIds(text, IdText(tree, tree.index(row, 0, index)));
        return text;
    }
    if (state == TBuddyTreeModel::NodeBuddy || state == TBuddyTreeModel::NodeTeamMember) {
        const TBuddyInfo *buddy = tree.BuddyAt(index);
        // Members of the user's own unit are kept current by the server without asking; a user
        // without a unit has no such members.
        if (!buddy || (!FUser.DeptCode.isEmpty() && buddy->DeptCode() == Cp949::fromUnicode(FUser.DeptCode)))
            return {};
        // Records keep the local code page; the request carries UTF-8.
        return Cp949::toUnicode(buddy->UID()).toUtf8();
    }
    return {};
}

void TRequestBSN::OnTimer()
{
    // The timer repeats by itself; without the stop it would go on firing with an empty queue.
    FTimer->stop();
    QByteArray ids;
    for (const auto &[tree, handle] : FNodes) {
        // Handles are resolved only now, so a node that has left the tree since it was queued is
        // skipped.
        const QModelIndex index = tree->IndexOfHandle(handle);
        if (index.isValid())
            ids = JoinIds(ids, IdText(*tree, index));
    }
    // The queue is emptied before the callback runs, so nodes queued from within it are kept for
    // the next round.
    FNodes.clear();
    if (!ids.isEmpty() && FSendBSN)
        FSendBSN(ids, "1", "1");
}

bool SplitBSNAnswer(const QByteArray &ids, const QByteArray &codes, const QByteArray &messages,
                    const QByteArray &options, std::vector<TBSNEntry> &entries)
{
    entries.clear();
    const QByteArray separator(1, '\x14');
    QByteArrayList idList, codeList, messageList, optionList;
    SplitToList(ids, separator, idList);
    SplitToList(codes, separator, codeList);
    SplitToList(DecodeDOP(messages), separator, messageList);
    SplitToList(options, separator, optionList);
    const qsizetype n = idList.size();
    // With two ids but one code, for instance, the answer is refused; entries was cleared at the
    // start and stays empty.
    if (codeList.size() != n || messageList.size() != n || optionList.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        bool ok = false;
        const int option = optionList[i].toInt(&ok);
        // An option that is not a number counts as 0 and does not reject the answer.
        entries.push_back({idList[i], codeList[i], messageList[i], ok ? option : 0});
    }
    return true;
}
