#pragma once
// The organisation chart widget (TFrm_TeamViewWidget, "조직도 위젯"): a small list window with one
// organisation's units and members over its own copies of the lists, an organisation choice and
// a member search. Marked members get notes, chats, files and remote control; members are dragged
// into composers, chat windows and send-member-list windows, and files dropped on a member go to
// him. One widget at a time.
//
// uTeamViewWidget.cpp: layout, the tree and its marks, the organisation switch and the search;
// uTeamViewWidgetActions.cpp: menus, drags and file drops.

#include "contacts/ContactsContext.h"
#include "contacts/TeamChartFetch.h"
#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"
#include "core/uListFormBase.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidgetItem;
class TMarkTreeWidget;

class TFrm_TeamViewWidget : public TListFormBase
{
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 330;
    static constexpr int DefaultHeight = 500;

    explicit TFrm_TeamViewWidget(QWidget *AOwner, const TContactsContext &context);
    ~TFrm_TeamViewWidget() override;
    static TFrm_TeamViewWidget *FindOpen();

    QByteArray CurrentOrgCode() const { return FCopies.OrgCode; }
    TGroupInfoList &Groups() const { return *FCopies.Groups; }
    TBuddyInfoList &Buddies() const { return *FCopies.Buddies; }

    // Controls, named as the window's.
    QComboBox *spSkinComboBox_TopClass = nullptr;
    QStackedWidget *Pnl_Tree = nullptr;
    QLabel *Pnl_Waiting = nullptr;
    TMarkTreeWidget *TV_Team = nullptr;
    QWidget *Pnl_Search = nullptr;
    QLineEdit *Edt_TeamSearchWord = nullptr;
    QPushButton *Btn_TeamSearch = nullptr;
    QMenu *Pmu_Team = nullptr, *Pmu_Member = nullptr;
    QMenu *MI_AddToGroup = nullptr;
    QTimer *Tm_Start = nullptr, *Tm_ChangeTeamGroup = nullptr;

    void BuildTree();
    void ChangeOrganisation(int index);
    void Btn_TeamSearchClick();
    void SelectFoundMember(const TBuddyInfo &member);
    // Copies of the marked members, in tree order.
    TArrBuddyInfo CollectMarked() const;
    QTreeWidgetItem *FindItem(const QByteArray &id, bool unit) const;

    // Clicks (points in the tree's viewport): steps of the mouse as the tree sees them.
    void TreeMouseDown(const QPoint &point, Qt::MouseButton button);
    void TreeMouseUp(const QPoint &point, Qt::MouseButton button, const QPoint &globalPos);
    void TreeDblClick();
    // The menu of the node under point, prepared as it opens (null: none opens).
    QMenu *PrepareMenu(const QPoint &point);

    // The actions of both menus; each ends by clearing the marks.
    void MI_SendMsgClick();
    void MI_DialogClick(bool mini = false);
    void MI_SendFileClick();
    void MI_RemoteControlClick();
    void MI_AddToNewGroupClick();
    void AddToGroup(const TGroupInfo &group);
    void RunDefaultAction();

    // Node drags: the data of a drag of the selected member (null: no drag) and its end.
    QMimeData *TV_TeamStartDrag();
    void TV_TeamEndDrag();
    bool TreeDragRunning() const { return FTreeDragRunning; }

    // Files dragged in from outside.
    void FileDragEnter();
    void FileDragOver(const QPoint &point);
    void FileDragLeave();
    void FileDrop(const QStringList &files, const QPoint &point);
    bool IsDropTarget(const TBuddyInfo *member) const { return FLit.contains(member); }
    void HighlightDropTarget(QTreeWidgetItem *item);
    void ClearDropHighlight();

protected:
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyDisplay() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void StartTimer();
    void ClearMarks();
    void FinishAction();
    QString Caption(const QTreeWidgetItem *item) const;
    void ColourItem(QTreeWidgetItem *item) const;
    void ShowSearchHint(bool show);
    void Message(const QString &text) { FContext.Message(this, text); }

    TContactsContext FContext;
    TOrganisationCopies FCopies;
    bool FHintShown = false;
    // The mouse: a press arms the next release; the node a left press remembered for a
    // double-click, and where the press was (the hot spot of a drag).
    bool FMouseArmed = false;
    QPersistentModelIndex FClickedNode;
    QPoint FPressPoint;
    bool FTreeDragRunning = false;
    bool FFileDragging = false;
    // The member lit as drop target, and its node.
    QSet<const TBuddyInfo *> FLit;
    QTreeWidgetItem *FLitItem = nullptr;
};
