/*
 * Fills a one-column tree with search hits and hands the picked record to the caller's callback.
 * The base constructor builds the tree and hint lines, then each derived constructor copies its
 * records and adds one item per record, tagged with the record's array index. A double-click or
 * Enter reaches eventFilter, which calls TV_SameUserDblClick; that reads the index back from the
 * selected item, calls the virtual Select and closes. The index is the only link between item and
 * record, so the copied array must keep its order while the window lives.
 */
#include "core/uSameNameView.h"

#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A list passed by the caller wins over the user's own. The result is null when neither exists,
// and NodeText then falls back to the bare name.
const TGroupInfoList *GroupsOrUser(const TGroupInfoList *groups)
{
    if (groups)
        return groups;
    return UserInfo ? &UserInfo->GroupList() : nullptr;
}

QString Text(const QByteArray &cp949)
{
    return Cp949::toUnicode(cp949);
}

} // namespace

TSameResultView::TSameResultView(QWidget *AOwner, const QString &caption, const QString &hint1, const QString &hint2)
    : TModalFormBase(AOwner, true, false, 0)
{
    // Closing destroys the window, so it has to be created with new, and a caller must not use a
    // plain pointer to it after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    SetCaptionText(caption);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    // Inside the skinned frame: caption band above, thin borders around.
    layout->setContentsMargins(2, 25, 2, 2);
    layout->setSpacing(2);

    TV_SameUser = new QTreeWidget(this);
    TV_SameUser->setObjectName(QStringLiteral("TV_SameUser"));
    TV_SameUser->setHeaderHidden(true);
    TV_SameUser->setRootIsDecorated(false);
    TV_SameUser->setColumnCount(1);
    TV_SameUser->verticalScrollBar()->setObjectName(QStringLiteral("VSb_Buddy"));
    // Key presses arrive at the tree itself but mouse events at its viewport, so the filter has to
    // sit on both.
    TV_SameUser->installEventFilter(this);
    TV_SameUser->viewport()->installEventFilter(this);
    layout->addWidget(TV_SameUser, 1);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Pnl_Hint"));
    auto *hints = new QVBoxLayout(panel);
    hints->setContentsMargins(4, 2, 4, 2);
    Lbl_Hint1 = new QLabel(hint1, panel);
    Lbl_Hint1->setObjectName(QStringLiteral("Lbl_Hint1"));
    Lbl_Hint2 = new QLabel(hint2, panel);
    Lbl_Hint2->setObjectName(QStringLiteral("Lbl_Hint2"));
    hints->addWidget(Lbl_Hint1);
    hints->addWidget(Lbl_Hint2);
    layout->addWidget(panel);
}

void TSameResultView::AddNode(const QString &text, int index)
{
    auto *item = new QTreeWidgetItem(TV_SameUser, QStringList{text});
    item->setData(0, Qt::UserRole, index);
}

void TSameResultView::TV_SameUserDblClick()
{
    const QList<QTreeWidgetItem *> selected = TV_SameUser->selectedItems();
    if (selected.isEmpty())
        return;
    bool ok = false;
    const int index = selected.front()->data(0, Qt::UserRole).toInt(&ok);
    if (!ok)
        return;
    // The callback may destroy this window, for example by deleting its owner. The guarded pointer
    // is null then, and close() is not called on a dead object.
    QPointer<TSameResultView> self(this);
    Select(index);
    if (self)
        close();
}

void TSameResultView::showEvent(QShowEvent *event)
{
    TModalFormBase::showEvent(event);
    TV_SameUser->setFocus();
}

void TSameResultView::keyPressEvent(QKeyEvent *event)
{
    // Escape closes without going through Select, so the callback is not run.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}

bool TSameResultView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TV_SameUser->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The tree selects on the first click; the double-click picks what is selected.
        TV_SameUserDblClick();
        // The event ends here: the tree must not go on to handle a double-click whose window has
        // just been closed.
        return true;
    }
    if (watched == TV_SameUser && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TV_SameUserDblClick();
            return true;
        }
    }
    return TModalFormBase::eventFilter(watched, event);
}

TFrm_SameNameView::TFrm_SameNameView(QWidget *AOwner, TOnSelect OnSelect, const TArrBuddyInfo &Candidates,
                                     const TGroupInfoList *groups)
    : TSameResultView(AOwner, QStringLiteral("검색결과 - 동명이인 리스트"), QStringLiteral("유저를 더블클릭하시면"),
                      QStringLiteral("선택한 유저가 속한 부서로 이동합니다."))
    , FOnSelect(std::move(OnSelect))
    , FCandidates(Candidates)
{
    setObjectName(QStringLiteral("Frm_SameNameView"));
    // Painting is held back until every row is in; the matching call after the loop must stay, or
    // the tree remains blank.
    TV_SameUser->setUpdatesEnabled(false);
    TV_SameUser->clear();
    const TGroupInfoList *lookup = GroupsOrUser(groups);
    for (int i = 0; i < int(FCandidates.size()); ++i)
        AddNode(NodeText(FCandidates[i], lookup), i);
    TV_SameUser->setUpdatesEnabled(true);
}

QString TFrm_SameNameView::NodeText(const TBuddyInfo &buddy, const TGroupInfoList *groups)
{
    const TGroupInfo *group = groups ? groups->FindGroup(buddy.GroupID(), buddy.Kind()) : nullptr;
    if (!group)
        return Text(buddy.Name());
    // One arg call with three texts replaces the markers in a single pass, so a name that itself
    // contains "%1" stays as it is. Group Sales, department Team 2 and name Kim give "[Sales]
    // (Team 2) Kim".
    return QStringLiteral("[%1] (%2) %3").arg(Text(group->Name()), Text(buddy.DeptName()), Text(buddy.Name()));
}

// An empty callback or an index outside the array is ignored. The record is passed by reference
// into this window's own array, so a callback that destroys the window must not touch the record
// afterwards.
void TFrm_SameNameView::Select(int index)
{
    if (FOnSelect && index >= 0 && index < int(FCandidates.size()))
        FOnSelect(FCandidates[index]);
}

TFrm_SameGroupView::TFrm_SameGroupView(QWidget *AOwner, TOnSelect OnSelect, const TArrGroupInfo &Groups,
                                       const TGroupInfoList *groups)
    : TSameResultView(AOwner, QStringLiteral("검색결과 - 그룹 리스트"), QStringLiteral("부서를 더블클릭하시면"),
                      QStringLiteral("선택한 부서로 이동합니다."))
    , FOnSelect(std::move(OnSelect))
    , FGroups(Groups)
{
    setObjectName(QStringLiteral("Frm_SameGroupView"));
    TV_SameUser->setUpdatesEnabled(false);
    TV_SameUser->clear();
    const TGroupInfoList *lookup = GroupsOrUser(groups);
    for (int i = 0; i < int(FGroups.size()); ++i)
        AddNode(NodeText(FGroups[i], lookup), i);
    TV_SameUser->setUpdatesEnabled(true);
}

QString TFrm_SameGroupView::NodeText(const TGroupInfo &group, const TGroupInfoList *groups)
{
    // The parent is looked up under the group's own kind; a group whose parent is not found is
    // listed by name alone.
    const TGroupInfo *parent = groups ? groups->GetGroupById(group.ParentID(), group.Kind()) : nullptr;
    if (!parent)
        return Text(group.Name());
    return QStringLiteral("[%1] %2").arg(Text(parent->Name()), Text(group.Name()));
}

void TFrm_SameGroupView::Select(int index)
{
    if (FOnSelect && index >= 0 && index < int(FGroups.size()))
        FOnSelect(FGroups[index]);
}
