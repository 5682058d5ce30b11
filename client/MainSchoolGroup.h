#pragma once
// The school-group tab of the main window: the directory's data module, its tree (TV_SchoolGroup
// on the tab's page, above the member panel) and its controller, created with the main window.
// Nothing starts the directory's download; a downloaded archive handed to FileDone is shown.

#include "contacts/ContactsContext.h"

#include <QObject>
#include <functional>

class QTreeView;
class QWidget;
class TBuddyInfoList;
class TSchoolGroupData;
class TSchoolGroupMemberView;
class TSchoolGroupTreeView;
class TSchoolGroupView;

class TMainSchoolGroup : public QObject
{
    Q_OBJECT
public:
    // onParsed: a directory was read (the main window shows the tab's button).
    TMainSchoolGroup(const TContactsContext &context, QWidget *page, TSchoolGroupMemberView *memberView,
                     TBuddyInfoList &buddies, std::function<void()> onParsed, QObject *parent);
    ~TMainSchoolGroup() override;

    TSchoolGroupData &Data() const { return *FData; }
    TSchoolGroupView &View() const { return *FView; }
    TSchoolGroupTreeView &Tree() const { return *FTree; }
    QTreeView *TV_SchoolGroup() const { return FTV_SchoolGroup; }

    // The periodic presence request takes the buddy-state refresh's settings.
    void SetRequestBSN(int tag, int intervalMs);
    // The tab shows or hides: the periodic requests run only while it shows.
    void SetTabShown(bool shown);
    void Logout();

private:
    QTreeView *FTV_SchoolGroup;
    TSchoolGroupData *FData;
    TSchoolGroupTreeView *FTree;
    TSchoolGroupView *FView;
};
