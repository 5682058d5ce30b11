#pragma once
// TTeamChart: the organisation tab (TS_Team, "조직도(기관)"). It keeps the list of organisations
// the session server offers, loads the chart of the shown one (unit file, then member file) into
// the user's lists through the shared loader, builds the organisation tree over them, keeps the
// tree's check marks and offers the unit and member popups, the view and sort menus, the search
// box and the organisation switch.
//
// Implementation: TeamChart.cpp (widgets, organisation list, the loading chain),
// TeamChartTree.cpp (tree build, focus, marks, double-click), TeamChartMenus.cpp (popups, actions,
// search, views). Main thread only.

#include "core/BuddyInfoRecord.h"
#include "transfer/TeamChartLoader.h"

#include <QDateTime>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class QAction;
class TBuddyTreeModel;
class TBuddyTreeView;
class TGroupInfo;
class TTeamChartRequests;

class TTeamChart : public QWidget
{
    Q_OBJECT
public:
    // What the chart asks of the main window.
    struct THooks
    {
        std::function<QString()> SessionHost;
        std::function<void(const QString &caption, const QString &text)> PostShowMessage;
        std::function<void(const QString &caption, const QString &text)> ShowInformation;
        std::function<void()> SendLOK;
        std::function<void(const QByteArray &ids, const QByteArray &kind, const QByteArray &orgCode)> SendBSN;
        std::function<int(const QByteArray &id, const QByteArray &groupId, const QByteArray &third, int flag)> SendBAD;
        std::function<void(quint8 kind, const QByteArray &id)> SendBIN;
        std::function<void(const QString &text, const QColor &colour)> SetLoginStatusText;
        std::function<void()> RequestTreeRefresh;
        std::function<int()> CenterPageIndex;
        std::function<void()> ShowTeamPage;
        std::function<QString()> WebUser, WebPassword;
        // Openers of service windows; OpenDialog answers 1 when the person chose a note instead.
        std::function<void(const TArrBuddyInfo &)> OpenSendMsg, OpenSendFile, OpenSendSMS, OpenWriteEmail,
            OpenRemoteControl, OpenMiniDialog;
        std::function<int(const TArrBuddyInfo &)> OpenDialog;
        std::function<void(const TGroupInfo &unit, bool withSubUnits)> OpenGroupSendMsg, OpenGroupSendSMS;
        std::function<void(const TGroupInfo &unit, bool mini)> OpenGroupDialog;
        std::function<void(const TBuddyInfo &member)> ToggleFloating;
        std::function<void(const QByteArray &id, const QByteArray &name)> ShowHistory;
        // Fills menu with the user's personal groups; a click hands the group to onClick.
        std::function<void(QMenu *menu, const QByteArray &excludeIds, std::function<void(const TGroupInfo &)> onClick)>
            BuildGroupSubMenu;
        std::function<void(const TArrBuddyInfo &buddies)> ShowAddGroupForm;
        std::function<void(const QString &keyword)> OpenUserSearch;
        std::function<void()> ShowTeamWidget;
        // The person panel below the tree: the selected node's state and member (null for a
        // unit); state 0 without a member when the chart is emptied.
        std::function<void(int state, const TBuddyInfo *member)> ShowSelectedUserInfo;
        // The double-click service of the person trees: runs action, at once when the person's
        // choice is made, else once it is.
        std::function<void(std::function<void()> action)> RunDefaultService;
    };

    static constexpr int ChainIntervalMs = 10;
    static constexpr int MaxGroupAdd = 500;
    static const QString HintText; // "이름 입력"
    static const QColor HintColour;
    // Keeps a search box at least as wide as its hint needs in the box's font, so that a larger
    // font shows the hint whole instead of scrolled to its end.
    static void FitHint(QLineEdit *box, const QString &hint);

    explicit TTeamChart(THooks hooks, QWidget *parent = nullptr);
    ~TTeamChart() override;

    // --- Organisation list and loading chain (TeamChart.cpp) ---
    void ReceiveTXI(bool isFirst, const QByteArray &codes, const QByteArray &names, const QByteArray &orders,
                    const QByteArray &fileKeys);
    QString GetTeamFileKey(const QString &orgCode) const;
    void SetTeamMemberTime(const QString &orgCode);
    void TeamListItemClick(int index);
    void Pmu_TeamListPopup();
    // The login ended: running loads are dropped and the tree emptied.
    void Reset();
    TTeamChartLoader &Loader() { return FLoader; }
    // The same files for other windows with their own lists.
    TTeamChartRequests &Requests() { return *FRequests; }
    TTeamFileFetch &HTTPGet_TeamClass() { return *FHTTPGet_TeamClass; }
    TTeamFileFetch &HTTPGet_TeamMember() { return *FHTTPGet_TeamMember; }
    void HTTPGet_TeamClassDoneFile(const QString &fileName, qint64 size);
    void HTTPGet_TeamClassError();
    void HTTPGet_TeamMemberDoneFile(const QString &fileName, qint64 size);
    void HTTPGet_TeamMemberError();
    void Tm_GetTeamClassTimer();
    void Tm_GetTeamMemberTimer();
    void Tm_ChangeTeamGroupTimer();

    const QStringList &TeamCodes() const { return FTeamCodes; }
    const QStringList &TeamNames() const { return FTeamNames; }
    const QStringList &TeamOrders() const { return FTeamOrders; }
    const QStringList &TeamFileKeys() const { return FTeamFileKeys; }
    const QList<QDateTime> &TeamMemberTimes() const { return FTeamMemberTimes; }
    QString CurTeamCode() const { return FCurTeamCode; }
    QMenu *Pmu_TeamList() const { return FPmu_TeamList; }

    // --- Tree (TeamChartTree.cpp) ---
    void BuildTeamTree(bool Refresh);
    void SortTeamTree2(bool Refresh);
    void GetFocusMyTeam();
    void ClearTreeChecks();
    void SyncGroupCheck(const QModelIndex &node);
    void ToggleBuddyCheck(const QModelIndex &node);
    // Clicking a node's check box.
    void ToggleMark(const QModelIndex &node);
    // Copies of the marked member records, in tree order.
    TArrBuddyInfo GetSelectedTeamBuddies() const;
    int CountMarkedMembers() const;
    void ShowSelectedUserInfo();
    // A double-click on a member marks him alone (unless marked already) and runs the
    // double-click service; on a unit the tree opens or closes it.
    void TV_TeamDblClick(const QModelIndex &node);
    TBuddyTreeModel *TeamModel() const { return FModel; }
    TBuddyTreeView *TV_Team() const { return FTV_Team; }
    TBuddyTreeModel *Team2Model() const { return FModel2; }
    TBuddyTreeView *TV_Team2() const { return FTV_Team2; }

    // --- Popups, actions, search and views (TeamChartMenus.cpp) ---
    // Selects node and opens its popup at pos (global); returns the popup shown, if any.
    QMenu *PopupAt(const QModelIndex &node, const QPoint &pos, bool exec = true);
    void Pmu_Buddy_PopTeamGroupPopup();
    void Pmu_Buddy_PopTeamBuddyPopup();
    enum class TMemberAction { Note, Chat, MiniChat, SMS, Email, File, Remote };
    void MemberAction(TMemberAction action);
    void Mui_TeamBuddyAddInGroupClick(QMenu *submenu);
    void AddCheckedMembersToGroup(const QByteArray &groupId);
    void Mui_TeamBuddyAddInNewGroupClick();
    void SetTeamView(int index);
    void SetTeamAlign(int index);
    void TeamSearch();
    void SearchBoxEnter(QLineEdit *box);
    void SearchBoxExit(QLineEdit *box);
    // Selects the unit of each buddy's first unit code and the buddy in it; false when none.
    bool ShowBuddyInTeam(const TArrBuddyInfo &buddies);
    // "해당 부서로 이동" of the buddy popup: the person's first organisation record, shown as above;
    // false when he has none.
    bool mui_MoveGroupClick(const QByteArray &messengerId);
    QMenu *Pmu_Buddy_PopTeamGroup() const { return FPmu_Group; }
    QMenu *Pmu_Buddy_PopTeamBuddy() const { return FPmu_Buddy; }
    QLineEdit *Edt_TeamSearchWord() const { return FEdt_TeamSearchWord; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildWidgets();
    void BuildPopups();
    QAction *AddItem(QMenu *menu, const char *name, const QString &caption, std::function<void()> action);
    void WireFetches();
    void LoginLOK();
    bool LoggedIn() const;
    bool OwnOrganisation() const;
    std::function<bool()> StillWanted();
    QModelIndex SelectedNode() const;
    // The chosen double-click service on the marked members.
    void RunDefaultAction();

    THooks FHooks;
    TTeamChartLoader FLoader;
    std::unique_ptr<TTeamChartRequests> FRequests;
    QStringList FTeamCodes, FTeamNames, FTeamOrders, FTeamFileKeys;
    QList<QDateTime> FTeamMemberTimes;
    QString FCurTeamCode;
    // Changes with every organisation switch and every logout: a load of an older one is dropped.
    int FGeneration = 0;

    std::unique_ptr<TTeamFileFetch> FHTTPGet_TeamClass, FHTTPGet_TeamMember;
    QTimer *FTm_GetTeamClass = nullptr;
    QTimer *FTm_GetTeamMember = nullptr;
    QTimer *FTm_ChangeTeamGroup = nullptr;
    QMenu *FPmu_TeamList = nullptr;
    QMenu *FPmu_Group = nullptr;
    QMenu *FPmu_Buddy = nullptr;
    QMenu *FPmu_Group_AddIn = nullptr;
    QMenu *FPmu_Buddy_AddIn = nullptr;
    QList<QAction *> FViewItems, FAlignItems;
    TBuddyTreeModel *FModel = nullptr;
    TBuddyTreeModel *FModel2 = nullptr;
    TBuddyTreeView *FTV_Team = nullptr;
    TBuddyTreeView *FTV_Team2 = nullptr;
    QWidget *FPnl_Waiting_Team = nullptr;
    QLineEdit *FEdt_TeamSearchWord = nullptr;
    QToolButton *FMImg_TeamSearch = nullptr;
    QToolButton *FMImg_TeamWidget = nullptr;
};
