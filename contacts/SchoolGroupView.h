#pragma once
// The school-group directory's controller: reads a downloaded directory archive off the main
// thread, shows the tree, and hands the member records the worker makes in batches to the buddy
// list in short turns of the main thread; then asks for presence, once at once and then
// periodically while the directory tab shows.

#include "contacts/ContactsContext.h"
#include "contacts/SchoolGroupNodes.h"

#include <QDateTime>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TBuddyInfoList;
class TSchoolGroupData;
class TSchoolGroupMemberView;
class TSchoolGroupTreeView;
class QTimer;
struct TSchoolGroupRead;

class TSchoolGroupView : public QObject
{
    Q_OBJECT
public:
    // buddies: the list the member records join (the user's).
    TSchoolGroupView(TSchoolGroupData &data, TSchoolGroupMemberView *memberView, TSchoolGroupTreeView &treeView,
                     TBuddyInfoList &buddies, QObject *parent = nullptr);
    ~TSchoolGroupView() override;

    TSchoolGroupGroup &Root() const { return FRoot; }
    TSchoolGroupMemberView *MemberView() const { return FMemberView; }

    // Longest share of one main-thread turn spent handing records to the buddy list; the
    // rest follow in later turns, so the window keeps answering.
    int RecordTurnMs = 8;

    // Reads the data module's archive on a worker; the tree follows on the main thread.
    void OnParse();
    // The same for a directory's XML at hand.
    void ReadXml(const QByteArray &xml);
    // Lets go of the directory shown and of a read under way (logout: the member records the
    // nodes point to go with the user's lists).
    void Clear();
    void OnRequestBSN();
    // The ids of the expanded top-level units.
    QByteArray ExpandedIds() const;

    // Raised after a successful parse (the main window shows the tab's button).
    std::function<void()> OnParsed;
    // Raised after each parse with its error text (empty when it succeeded).
    std::function<void(const QString &error)> OnParseDone;

private:
    using TLoad = std::function<bool(QByteArray &xml, QString &error)>;
    using TRecords = std::vector<std::unique_ptr<TBuddyInfo>>;
    // Runs a step on the main thread while the read is still the one wanted.
    using TPost = std::function<void(std::function<void(TSchoolGroupView &)>)>;
    void StartRead(TLoad load);
    // Takes the directory shown and the records not yet handed over out of the window, for the
    // caller to free, and drops the read under way.
    struct TDropped
    {
        std::vector<std::unique_ptr<TSchoolGroupItem>> Nodes;
        TRecords Records;
    };
    TDropped Drop();
    // Worker side: the XML, the nodes, then the member records in batches, while wanted holds.
    // No list, no widget.
    static void Read(const TLoad &load, const QByteArray &orgCode, const TPost &post,
                     const std::function<bool()> &wanted);
    void Refuse(const QString &error);
    void Show(TSchoolGroupRead &read);
    void TakeRecords(TRecords &records, bool last);
    void AddRecords();
    void Finish();

    TSchoolGroupData &FData;
    TSchoolGroupMemberView *FMemberView;
    TSchoolGroupTreeView &FTreeView;
    TBuddyInfoList &FBuddies;
    // The tree adapter's nodes.
    TSchoolGroupGroup &FRoot;
    qint64 FLastRequest = 0;
    // The read still wanted, shared with the workers: a worker's result of another read is
    // dropped, and a worker of another read stops making records.
    std::shared_ptr<std::atomic<int>> FRun = std::make_shared<std::atomic<int>>(0);
    // The shown directory's members in tree order, the records made for them so far, the next
    // one for the buddy list, and whether the worker has sent them all.
    std::vector<TSchoolGroupMember *> FMembers;
    TRecords FMade;
    size_t FNextRecord = 0;
    bool FAllMade = false;
    QTimer *FRecordTurn;
};
