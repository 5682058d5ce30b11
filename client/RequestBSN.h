#pragma once
// Batching of buddy-status requests: tree nodes queued within 100 ms become one BSN line with
// the ids of the people shown, and the split of a BSN answer into one entry per person.

#include <QByteArray>
#include <QObject>
#include <functional>
#include <vector>

class QTimer;
class TBuddyTreeModel;
class TUserInfo;

class TRequestBSN : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 100;
    // sendBSN(ids, withMessage, requestFlag) sends the line.
    using TSendBSN = std::function<void(const QByteArray &, const QByteArray &, const QByteArray &)>;
    TRequestBSN(TUserInfo &user, TSendBSN sendBSN, QObject *parent = nullptr);

    // Queues a node of that tree (by its handle) unless queued, and starts the timer.
    void AddNode(const TBuddyTreeModel &tree, quint32 handle);
    void Clear();
    void OnTimer();
    QTimer *Timer() const { return FTimer; }
    int Count() const { return int(FNodes.size()); }

private:
    QByteArray IdText(const TBuddyTreeModel &tree, const class QModelIndex &index) const;
    TUserInfo &FUser;
    TSendBSN FSendBSN;
    QTimer *FTimer;
    std::vector<std::pair<const TBuddyTreeModel *, quint32>> FNodes;
};

// One person of a BSN answer.
struct TBSNEntry
{
    QByteArray Id, Code, Message;
    int Option = 0;
};

// Splits the lists of a BSN answer at 0x14 (messages are unescaped once more first). False, and
// nothing, when the four lists differ in length: positions would pair the wrong people.
bool SplitBSNAnswer(const QByteArray &ids, const QByteArray &codes, const QByteArray &messages,
                    const QByteArray &options, std::vector<TBSNEntry> &entries);
