#pragma once
// The commands of the buddy tab that act on the people the user chose: the service menu, the
// buddy popup's service and management commands, the distributed-group popups, the double-click
// action, and the start of the sticky-note plug-in. Most only collect the people (the marked
// persons, the selected node or the selection of TV_Buddy) and call an opener or a request of
// the main window. Commands on the marked persons clear the marks afterwards, whatever the
// opener did.

#include "core/BuddyInfoRecord.h"

#include <QByteArray>
#include <QModelIndexList>
#include <QString>
#include <functional>

class QAbstractItemView;
class TBuddyTreeModel;
class TFrm_Main_Orlin;

class TBuddyCommands
{
public:
    static constexpr int MemoPlugIn = 4;
    static constexpr int MemoMessage = 17;

    TBuddyCommands(TFrm_Main_Orlin &window, TBuddyTreeModel &buddies, QAbstractItemView &view);

    // Service menu "동작(&S)": the selected buddy's command, else the recipient picker.
    void MI_Service_MsgClick();
    void MI_Service_DialogClick();
    void MI_Service_Dialog_MiniClick();
    void MI_Service_SMSClick();
    void MI_Service_FileClick();

    // Buddy popup, on the marked persons.
    void Mui_BuddyMsgClick();
    void Mui_BuddyDialogClick();
    void Mui_BuddyDialogMiniClick();
    void Mui_BuddySMSClick();
    void Mui_BuddyWriteEmailClick();
    void Mui_BuddyFileClick();
    // Buddy popup, on the selected buddy.
    void Mui_BuddyViewInfoClick();
    void Mui_BuddyNickClick();
    void Mui_BuddyBlockClick();
    void Mui_BuddyDeleteClick();
    // Buddy popup, on the selection.
    void Mui_BuddyDeleteInGroupClick();
    // The ids of the selected buddies, up to the first node that is not one, for the copy and
    // move submenus.
    QByteArrayList SelectedBuddyIds() const;
    // The selected buddy node's record, else null.
    const TBuddyInfo *SelectedBuddy() const;
    void CopyBuddiesToGroup(const QByteArray &groupId, bool move);

    // Buddy group popup, on the selected group.
    void Mui_GroupNew_SubClick();
    void Mui_GroupReplaceClick();
    void Mui_GroupDeleteClick();
    void Mui_GroupMsgClick();
    void Mui_GroupDialogClick();
    void Mui_GroupDialogMiniClick();
    void Mui_GroupSMSClick();
    // On the selected buddy or member: the request again, remote control of the marked persons,
    // the floating label opened or closed, the message box.
    void Mui_BuddyReBSMClick();
    void Mui_BuddyRemoteControlClick();
    void MI_Service_RemoteControlClick();
    void Mui_BuddyFloatingClick(int state);
    void Mui_BuddyHistoryClick();
    // The member-list window for the selected buddy (mode 0 groups, 1 members); false when no
    // buddy is selected. The window itself is not in this build: it says so in the log.
    bool Mui_BuddySendBuddyClick(int mode);
    static QWidget *ShowSendBuddyForm(TFrm_Main_Orlin &window, const TArrBuddyInfo &buddies, int mode);
    // A member of a distributed group into a new group of the user's.
    void Mui_DistBuddyAddInNewGroupClick();

    // Distributed group and its member, on the selected node.
    void Mui_DistGroupMsgClick();
    void Mui_DistGroupDialogClick();
    void Mui_DistGroupDialogMiniClick();
    void Mui_DistGroupSMSClick();
    void Mui_DistBuddyMsgClick();
    void Mui_DistBuddyDialogClick();
    void Mui_DistBuddyDialogMiniClick();
    void Mui_DistBuddySMSClick();
    void Mui_DistBuddyFileClick();
    void Mui_DistBuddyViewInfoClick();

    // The double-click and Enter action: a buddy not marked yet becomes the only marked one;
    // then the default service runs.
    void DoubleClickNode(const QModelIndex &node);
    // Enter on a group opens or closes it, on a person runs the double-click action; Delete on a
    // buddy group deletes it, on a buddy removes the selection from its groups. True when handled.
    bool TV_BuddyKeyDown(int key, const QModelIndex &node);
    // With DefaultService5 1 to 3 the action runs at once; otherwise the choice dialog asks first.
    void RunDefaultService(const std::function<void()> &onSelect);
    void RunDefaultAction();

    // Sends a message (type 17) to the sticky-note plug-in, starting it first when it is not
    // loaded.
    void StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents);

private:
    QModelIndex Selected(int state) const;
    QModelIndexList Selection() const;
    TArrBuddyInfo Marked() const;
    void ClearMarks();
    template<class Open> void OnMarked(Open &&open);
    TArrBuddyInfo SelectedMember() const;
    bool BuddySelectedForMenu();
    void Picker(const char *title, int maxCount, const std::function<void(const TArrBuddyInfo &)> &open);

    TFrm_Main_Orlin &FWindow;
    TBuddyTreeModel &FBuddies;
    QAbstractItemView &FView;
};
