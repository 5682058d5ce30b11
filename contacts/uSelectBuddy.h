#pragma once
// TFrm_SelectBuddy: the one window in which the person chooses people for an action (a note, a
// chat, a file, a plug-in, a member list ...). The caller creates and shows it and returns at
// once; the choice comes back later through OnSelect, or never when the person cancels. The
// owner stays disabled while the picker lives.
//
// Three modes: selection (organisation and buddy-group tabs above one or three target lists),
// delete and choice (a list of the users passed in). The picker works on its own copies of the
// user's groups and buddies, so charts loaded here never touch the user's lists.
//
// Implementation: uSelectBuddy.cpp (creation, target lists, OK and delivery, close),
// uSelectBuddyTabs.cpp (the two tabs, picking from them, searches), uSelectBuddyTeam.cpp (the
// organisation choice and switching charts).

#include "contacts/ContactsContext.h"
#include "contacts/ContactsServices.h"
#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"
#include "core/uModalFormBase.h"

#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TBuddyInfoList;
class TGroupInfoList;
class TPickerTree;
class TTeamChartFetch;

// What OK hands back: the recipients (or the single list), and the copy and hidden-copy
// recipients of the three-list layout.
struct TPickedBuddies
{
    TArrBuddyInfo Buddies;
    TArrBuddyInfo Ref;
    TArrBuddyInfo HRef;
};

// Answers the window it opened or fed, or null when it opened nothing.
using TOnSelectBuddies = std::function<QWidget *(const TPickedBuddies &picked, const QVariant &context)>;

class TFrm_SelectBuddy : public TModalFormBase
{
    Q_OBJECT
public:
    enum TViewKind : quint8 { vkSelect = 0, vkDelete = 1, vkChoice = 2 };
    enum TTarget { tgRecv = 1, tgRef = 2, tgHRef = 3, tgTalk = 4 };

    struct TArgs
    {
        QString Title;
        int MaxCount = 0;
        bool SingleFlag = false;
        quint8 ViewOption = 2;
        quint8 TabOption = 7; // 1 buddies, 2 personal-group members, 4 organisation members
        TArrGroupInfo Groups;
        TArrBuddyInfo Recv, Ref, HRef;
        TOnSelectBuddies OnSelect;
        // Handed back to OnSelect; with CancelNotify it holds the plug-in id to cancel.
        QVariant Context;
        quint8 ViewKind = vkSelect;
        bool CancelNotify = false;
        int Mode = 3;
    };

    TFrm_SelectBuddy(QWidget *AOwner, const TContactsContext &context, TArgs args);
    ~TFrm_SelectBuddy() override;

    static constexpr int SelectWidth = 750;
    static constexpr int ListWidth = 300;

    // Controls, named as the window's.
    QStackedWidget *Pgc_Main = nullptr; // the tab page or the list page
    QPushButton *Btn_Team = nullptr, *Btn_Group = nullptr;
    QStackedWidget *Pgc_Tab = nullptr;
    QWidget *Tbs_Team = nullptr, *Tbs_Group = nullptr;
    QComboBox *spSkinComboBox_TopClass = nullptr;
    TPickerTree *TV_Team = nullptr, *Slv_TeamUser = nullptr;
    TPickerTree *TV_Buddy_MSG = nullptr, *Slv_GroupMember = nullptr;
    QLabel *Lbl_TemaName = nullptr, *Lbl_GroupName = nullptr, *Pnl_Waiting_Team = nullptr;
    QCheckBox *Chb_All_TeamMember = nullptr, *Chb_All_GroupMember = nullptr;
    QLineEdit *Edt_SearchWord = nullptr, *Edt_SearchWord_2 = nullptr, *Edt_SearchWord_3 = nullptr,
              *Edt_SearchWord_4 = nullptr;
    QWidget *Pnl_Bottom = nullptr;
    QPushButton *Btn_RecvUser = nullptr, *Btn_RefUser = nullptr, *Btn_HRefUser = nullptr;
    QListWidget *LV_Recv = nullptr, *LV_Ref = nullptr, *LV_Href = nullptr, *LV_Talk = nullptr;
    QPushButton *MImg_DeleteSelectUser = nullptr, *MImg_OK = nullptr, *MImg_Cancel = nullptr;
    QLabel *Lbl_Info1 = nullptr, *Lbl_Info2 = nullptr;
    QTreeWidget *TV_SelectList = nullptr;
    QTimer *Tm_ChangeTeamGroup = nullptr, *Tm_TreeviewExpand = nullptr;

    bool ThreeLists() const { return FThreeLists; }
    int CurrentTarget() const { return FTarget; }
    bool Delivered() const { return FDelivered; }
    QByteArray CurrentOrgCode() const { return FCurrentOrgCode; }
    TGroupInfoList &GroupCopy() const { return *FGroups; }
    TBuddyInfoList &BuddyCopy() const { return *FBuddies; }
    // The records of a target list (1 .. 4), in list order.
    const std::vector<TBuddyInfo> &TargetRecords(int target) const;

    void AddToTargetList(const TBuddyInfo &buddy);
    void RemoveFromTargetLists(const QByteArray &id);
    void AddPreset(const TBuddyInfo &buddy, int target);
    void SortTargetLists();
    void SelectTarget(int target);

    void BuildTeamTree();
    void FillTeamMembers();
    void FillGroupMembers();
    void FillBuddyGroupTree();
    // A row's check box changed: ticked adds its record, cleared removes it.
    void MemberChecked(TPickerTree *list, QTreeWidgetItem *row);
    void CheckAllMembers(TPickerTree *list, bool checked);
    // A double-click on a row or the end of a drag that started there.
    void AddSelectedMember(TPickerTree *list);
    // A double-click on a buddy group or the end of a drag from either tree.
    void AddSelectedGroup(TPickerTree *tree);
    // The search of a field (tags 1 .. 4).
    void RunTabSearch(int tag);
    void ShowTab(bool team);

    void Tm_ChangeTeamGroupTimer();
    void ChangeOrganisation(int index);

public slots:
    void MImg_OKClick();
    void MImg_DeleteSelectUserClick();

protected:
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TTargetList
    {
        QListWidget *View = nullptr;
        std::vector<TBuddyInfo> Items;
    };

    void BuildSelectionPage();
    void BuildTeamTab();
    void BuildGroupTab();
    void BuildTargetPanel();
    void BuildListPage();
    void SetupFullView();
    void SetupListView(bool deleteMode);
    void FillChoiceList();
    TTargetList &List(int target);
    void RenderTarget(TTargetList &list);
    bool IsOwnId(const QByteArray &id) const;
    QString StatusTip(const TBuddyInfo &buddy) const;
    QIcon StatusIcon(const TBuddyInfo &buddy) const;
    // Delivery of OK; false when the limit was exceeded and the window stays open.
    bool CollectChoice(TPickedBuddies &picked);
    bool CollectSelection(TPickedBuddies &picked, TArrBuddyInfo &single);
    void Deliver(const TPickedBuddies &picked, const TArrBuddyInfo &single);
    void Store(QWidget *window);
    void FillMembers(TPickerTree *list, QLabel *label, const TGroupInfo *group, int kind, const QString &path);
    const TBuddyInfo *RowRecord(QTreeWidgetItem *row) const;
    TGroupInfo *NodeGroup(QTreeWidgetItem *node, int kind) const;
    void SelectSearchHit(int tag, const TBuddyInfo *member, const TGroupInfo *group, bool scroll);
    void SetupSearchField(QLineEdit *edit, int tag, const QString &placeholder);
    void SetupOrganisationChoice();
    void StartTeamSwitch();

    TContactsContext FContext;
    TArgs FArgs;
    std::unique_ptr<TGroupInfoList> FGroups;
    std::unique_ptr<TBuddyInfoList> FBuddies;
    TTargetList FRecv, FRef, FHRef, FTalk;
    int FTarget = tgRecv;
    bool FThreeLists = false;
    bool FDelivered = false;
    bool FClosing = false;
    bool FPlaced = false;
    QByteArray FOwnId;
    QByteArray FCurrentOrgCode;
    bool FMyTeamFocused = false;
    QByteArrayList FTopClassCodes;
    TTeamChartFetch *FTeamFetch = nullptr;
    QPointer<QWidget> FActivateOnDestroy;
};
