#pragma once
// The personal-group editor (TFrm_EditMyList, "개인그룹 편집"): the organisation chart of one
// organisation on the left, the user's buddy groups on the right, both over the window's own
// copies of the lists. Ticked members are added to the chosen group, ticked buddies and groups
// deleted, groups made and deleted; every change is a command through the main window, and the
// trees change only when the main window relays the server's answers (AddNode, UpdateGroupNode,
// DeleteBuddyNode, DeleteGroupNode). One editor at a time.

#include "contacts/ContactsContext.h"
#include "contacts/TeamChartFetch.h"
#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"
#include "core/uListFormBase.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidgetItem;
class TMarkTreeWidget;

class TFrm_EditMyList : public TListFormBase
{
    Q_OBJECT
public:
    static constexpr int MaxTicks = 50;

    explicit TFrm_EditMyList(QWidget *AOwner, const TContactsContext &context);
    ~TFrm_EditMyList() override;

    // The open editor, or null.
    static TFrm_EditMyList *FindOpen();

    // Answers relayed by the main window; records are record texts (code page 949).
    QTreeWidgetItem *AddNode(const TGroupInfo &Group);
    void UpdateGroupNode(const TBuddyInfo &Buddy);
    // groupId "-1": every group holding the person.
    int DeleteBuddyNode(const QByteArray &Id, const QByteArray &GroupId, const QByteArray &Reason);
    int DeleteGroupNode(const QByteArray &GroupId);

    TGroupInfoList &Groups() const { return *FCopies.Groups; }
    TBuddyInfoList &Buddies() const { return *FCopies.Buddies; }
    QByteArray OrgCode() const { return FCopies.OrgCode; }

    // Controls, named as the window's.
    QComboBox *Cb_TopClass = nullptr, *Cb_SearchKind = nullptr;
    QLineEdit *Edt_Search = nullptr;
    QPushButton *Btn_Search = nullptr, *Btn_Add = nullptr, *Btn_Delete = nullptr, *Btn_NewGroup = nullptr,
                *Btn_DeleteGroup = nullptr, *Btn_Close = nullptr;
    QStackedWidget *Pnl_Team = nullptr;
    QLabel *Lbl_Loading = nullptr;
    TMarkTreeWidget *TV_Team = nullptr, *TV_MyList = nullptr;
    QTimer *Tm_BuildMyList = nullptr, *Tm_BuildTeam = nullptr;

    void BuildMyListTree();
    void BuildTeamTree();
    void ChangeOrganisation(int index);
    void Btn_AddClick();
    void Btn_DeleteClick();
    void Btn_NewGroupClick();
    void Btn_DeleteGroupClick();
    void Btn_SearchClick();
    // Selects and opens a found member's or unit's node.
    void SelectMember(const TBuddyInfo &member);
    void SelectUnit(const QByteArray &groupId);

protected:
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyDisplay() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    QWidget *BuildSearchRow();
    void ShowSearchHint();
    QString Caption(const TMarkTreeWidget *tree, const QTreeWidgetItem *item) const;
    QTreeWidgetItem *GroupItem(TMarkTreeWidget *tree, const QByteArray &groupId, int kind) const;
    void SortTree(TMarkTreeWidget *tree);
    void ClearAllMarks();
    void Message(const QString &text) { FContext.Message(this, text); }

    TContactsContext FContext;
    TOrganisationCopies FCopies;
    bool FHintShown = false;
};
