#pragma once
// The school-group directory's controller: reads a downloaded directory archive off the main
// thread, shows it, makes the member records and asks for presence, once at once and then
// periodically while the directory tab shows.

#include "contacts/ContactsContext.h"
#include "contacts/SchoolGroupNodes.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

class TBuddyInfoList;
class TSchoolGroupData;
class TSchoolGroupMemberView;
class TSchoolGroupTreeView;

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

    // Reads the data module's archive on a worker; the tree follows on the main thread.
    void OnParse();
    // Shows a directory read from XML (what the worker's result goes through). False: the XML
    // was refused; the tree stays empty.
    bool ApplyXml(const QByteArray &xml, QString &error);
    void OnRequestBSN();
    // The ids of the expanded top-level units.
    QByteArray ExpandedIds() const;

    // Raised after a successful parse (the main window shows the tab's button).
    std::function<void()> OnParsed;
    // Raised after each parse with its error text (empty when it succeeded).
    std::function<void(const QString &error)> OnParseDone;

private:
    void Apply(std::unique_ptr<TSchoolGroupGroup> root, const QString &error);

    TSchoolGroupData &FData;
    TSchoolGroupMemberView *FMemberView;
    TSchoolGroupTreeView &FTreeView;
    TBuddyInfoList &FBuddies;
    // The tree adapter's nodes.
    TSchoolGroupGroup &FRoot;
    qint64 FLastRequest = 0;
    // Tells a worker's result whether it is still the parse wanted.
    int FRun = 0;
};
