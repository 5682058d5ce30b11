#pragma once
// Result lists of an organisation search: when several people of one name, or several
// departments, match, the searching window shows one of these over itself and the user picks an
// entry by double-click or Enter; the caller then moves its tree there. TFrm_SameNameView lists
// people, TFrm_SameGroupView departments. Each keeps its own copy of the records; Esc closes.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"
#include "core/uModalFormBase.h"

#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TGroupInfoList;

// What both lists share: the tree, its scroll bar, the two hint lines and the picking.
class TSameResultView : public TModalFormBase
{
    Q_OBJECT
public:
    QTreeWidget *TV_SameUser = nullptr;
    QLabel *Lbl_Hint1 = nullptr;
    QLabel *Lbl_Hint2 = nullptr;

public slots:
    // Picks the selected entry (if any) and closes.
    void TV_SameUserDblClick();

protected:
    TSameResultView(QWidget *AOwner, const QString &caption, const QString &hint1, const QString &hint2);

    void AddNode(const QString &text, int index);
    // Hands record index to the caller's callback.
    virtual void Select(int index) = 0;

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TFrm_SameNameView : public TSameResultView
{
    Q_OBJECT
public:
    using TOnSelect = std::function<void(const TBuddyInfo &Buddy)>;

    // groups: where the candidates' groups are looked up (the user's group list when null).
    TFrm_SameNameView(QWidget *AOwner, TOnSelect OnSelect, const TArrBuddyInfo &Candidates,
                      const TGroupInfoList *groups = nullptr);

    // "[group] (department) name" when the group is known, else the name alone.
    static QString NodeText(const TBuddyInfo &buddy, const TGroupInfoList *groups);

protected:
    void Select(int index) override;

private:
    TOnSelect FOnSelect;
    TArrBuddyInfo FCandidates;
};

class TFrm_SameGroupView : public TSameResultView
{
    Q_OBJECT
public:
    using TOnSelect = std::function<void(const TGroupInfo &Group)>;

    TFrm_SameGroupView(QWidget *AOwner, TOnSelect OnSelect, const TArrGroupInfo &Groups,
                       const TGroupInfoList *groups = nullptr);

    // "[parent] name" when the parent group is known, else the name alone.
    static QString NodeText(const TGroupInfo &group, const TGroupInfoList *groups);

protected:
    void Select(int index) override;

private:
    TOnSelect FOnSelect;
    TArrGroupInfo FGroups;
};
