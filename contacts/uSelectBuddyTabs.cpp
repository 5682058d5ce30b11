// The organisation and buddy-group tabs of the picker's selection mode: trees, member lists,
// picking by check box, double-click and drag, and the four searches.
#include "contacts/PickerTree.h"
#include "contacts/uSelectBuddy.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "core/uSameNameView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

// Fills the two tabs from the picker's own FGroups and FBuddies and turns a tick, double-click,
// drag or search into changes of the target lists. Selecting a tree node refills the member list
// beside it, and a search selects a node and then a row, so it passes through the same refill.
// Nodes and rows carry ids in their item data instead of pointers. NodeGroup and RowRecord look
// the record up again at the moment of use, so a record that has gone gives null and not a stale
// address.
constexpr int IdRole = Qt::UserRole + 1;
constexpr int GroupRole = Qt::UserRole + 2;
// In a member row this role holds the record's kind, which RowRecord reads back. In a tree node it
// holds the stateIndex given to PlaceTree, 1 for buddy groups and 8 for units, so NodeGroup has to
// be told the kind by its caller.
constexpr int KindRole = Qt::UserRole + 3;
// FGroups and FBuddies hold organisation records (kind 3) and buddy-group records (kind 1) side by
// side, so lookups and loops here filter by kind.
constexpr int TeamKind = 3;
constexpr int BuddyKind = 1;
const QColor PlaceholderColour(0x92, 0x92, 0x92);

// For display only: ids stay raw bytes in the item data and in comparisons, and never pass through
// this conversion.
QString Text(const QByteArray &cp949)
{
    return Cp949::toUnicode(cp949);
}

QLineEdit *SearchField(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// Pgc_Tab must exist before the two tab builders run, since each takes it as parent and adds its
// page to it. The trees stay empty here; BuildTeamTree and FillBuddyGroupTree fill them.
void TFrm_SelectBuddy::BuildSelectionPage()
{
    auto *page = new QWidget(Pgc_Main);
    page->setObjectName(QStringLiteral("Tbs_Select"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 0);
    auto *tabs = new QHBoxLayout;
    Btn_Team = new QPushButton(QStringLiteral("조직도"), page);
    Btn_Team->setObjectName(QStringLiteral("Btn_Team"));
    Btn_Group = new QPushButton(QStringLiteral("그룹"), page);
    Btn_Group->setObjectName(QStringLiteral("Btn_Group"));
    for (QPushButton *button : {Btn_Team, Btn_Group}) {
        button->setCheckable(true);
        tabs->addWidget(button);
    }
    tabs->addStretch(1);
    layout->addLayout(tabs);
    Pgc_Tab = new QStackedWidget(page);
    Pgc_Tab->setObjectName(QStringLiteral("Pgc_Tab"));
    layout->addWidget(Pgc_Tab, 1);
    BuildTeamTab();
    BuildGroupTab();
    // The focus moves to the name search on a click only. ShowTab leaves it alone, so code can
    // switch tabs without taking the focus.
    connect(Btn_Team, &QPushButton::clicked, this, [this] {
        ShowTab(true);
        Edt_SearchWord_3->setFocus();
    });
    connect(Btn_Group, &QPushButton::clicked, this, [this] {
        ShowTab(false);
        Edt_SearchWord->setFocus();
    });
    Pgc_Main->addWidget(page);
}

// One member list: check and status, then name, position, grade and department.
static TPickerTree *MemberList(QWidget *parent, const char *name)
{
    auto *list = new TPickerTree(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(5);
    list->setHeaderLabels(
        {QString(), QStringLiteral("성명"), QStringLiteral("직급"), QStringLiteral("직위"), QStringLiteral("부서")});
    list->header()->resizeSection(0, 35);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The rows act as a drag source without being moved: eventFilter accepts the drop and
    // OnEndDrag does the picking.
    list->setDragEnabled(true);
    return list;
}

static TPickerTree *GroupTree(QWidget *parent, const char *name)
{
    auto *tree = new TPickerTree(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    tree->setDragEnabled(true);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return tree;
}

// Creates the widgets first and connects the signals last, so a handler never meets a control that
// is still null. Units are picked from TV_Team by dragging; unlike the buddy tree, it has no
// double-click pick.
void TFrm_SelectBuddy::BuildTeamTab()
{
    Tbs_Team = new QWidget(Pgc_Tab);
    Tbs_Team->setObjectName(QStringLiteral("Tbs_Team"));
    auto *layout = new QVBoxLayout(Tbs_Team);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("기관 선택"), Tbs_Team);
    spSkinComboBox_TopClass = new QComboBox(Tbs_Team);
    spSkinComboBox_TopClass->setObjectName(QStringLiteral("spSkinComboBox_TopClass"));
    Edt_SearchWord_3 = SearchField(Tbs_Team, "Edt_SearchWord_3");
    Edt_SearchWord_4 = SearchField(Tbs_Team, "Edt_SearchWord_4");
    top->addWidget(label);
    top->addWidget(spSkinComboBox_TopClass, 1);
    top->addWidget(Edt_SearchWord_3, 1);
    top->addWidget(Edt_SearchWord_4, 1);
    layout->addLayout(top);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    TV_Team = GroupTree(Tbs_Team, "TV_Team");
    // Shares the column with TV_Team, and one of the two should be hidden at a time:
    // ChangeOrganisation shows this label and hides the tree, and BuildTeamTree swaps them back.
    Pnl_Waiting_Team = new QLabel(QStringLiteral("로드중"), Tbs_Team);
    Pnl_Waiting_Team->setObjectName(QStringLiteral("Pnl_Waiting_Team"));
    Pnl_Waiting_Team->setAlignment(Qt::AlignCenter);
    left->addWidget(TV_Team, 1);
    left->addWidget(Pnl_Waiting_Team, 1);
    body->addLayout(left, 2);
    auto *right = new QVBoxLayout;
    auto *head = new QHBoxLayout;
    Chb_All_TeamMember = new QCheckBox(Tbs_Team);
    Chb_All_TeamMember->setObjectName(QStringLiteral("Chb_All_TeamMember"));
    Lbl_TemaName = new QLabel(Tbs_Team);
    Lbl_TemaName->setObjectName(QStringLiteral("Lbl_TemaName"));
    head->addWidget(Chb_All_TeamMember);
    head->addWidget(Lbl_TemaName, 1);
    right->addLayout(head);
    Slv_TeamUser = MemberList(Tbs_Team, "Slv_TeamUser");
    right->addWidget(Slv_TeamUser, 1);
    body->addLayout(right, 3);
    layout->addLayout(body, 1);
    Pgc_Tab->addWidget(Tbs_Team);

    SetupSearchField(Edt_SearchWord_3, 3, QStringLiteral("사용자 이름"));
    SetupSearchField(Edt_SearchWord_4, 4, QStringLiteral("부서명"));
    // Fires for mouse, keyboard and setCurrentItem alike, which is why BuildTeamTree and
    // SelectSearchHit select a node and never call the fill themselves.
    connect(TV_Team, &QTreeWidget::currentItemChanged, this, [this] { FillTeamMembers(); });
    // The unit records keep whether their node is open.
    connect(TV_Team, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (TGroupInfo *unit = NodeGroup(node, TeamKind))
            unit->SetExpanded(1);
    });
    connect(TV_Team, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *node) {
        if (TGroupInfo *unit = NodeGroup(node, TeamKind))
            unit->SetExpanded(0);
    });
    TV_Team->OnEndDrag = [this] {
        AddSelectedGroup(TV_Team);
    };
    Slv_TeamUser->OnEndDrag = [this] {
        AddSelectedMember(Slv_TeamUser);
    };
    // itemChanged reports any data change of a row, so the column test keeps it to column 0, where
    // the check box is. Code that sets many boxes must block the list's signals, or each row comes
    // through here.
    connect(Slv_TeamUser, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        if (column == 0)
            MemberChecked(Slv_TeamUser, row);
    });
    connect(Slv_TeamUser, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelectedMember(Slv_TeamUser); });
    // Uses clicked and not toggled: FillMembers clears this box with setChecked(false), which
    // emits no clicked. With toggled, moving to another unit could run CheckAllMembers and remove
    // people already picked.
    connect(Chb_All_TeamMember, &QCheckBox::clicked, this,
            [this](bool checked) { CheckAllMembers(Slv_TeamUser, checked); });
}

// Mirrors BuildTeamTab with the buddy-group controls and search tags 1 and 2. Open and closed
// nodes are not recorded in the group records here, as they are for units.
void TFrm_SelectBuddy::BuildGroupTab()
{
    Tbs_Group = new QWidget(Pgc_Tab);
    Tbs_Group->setObjectName(QStringLiteral("Tbs_Group"));
    auto *layout = new QVBoxLayout(Tbs_Group);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    Edt_SearchWord = SearchField(Tbs_Group, "Edt_SearchWord");
    Edt_SearchWord_2 = SearchField(Tbs_Group, "Edt_SearchWord_2");
    top->addWidget(Edt_SearchWord, 1);
    top->addWidget(Edt_SearchWord_2, 1);
    layout->addLayout(top);
    auto *body = new QHBoxLayout;
    TV_Buddy_MSG = GroupTree(Tbs_Group, "TV_Buddy_MSG");
    body->addWidget(TV_Buddy_MSG, 2);
    auto *right = new QVBoxLayout;
    auto *head = new QHBoxLayout;
    Chb_All_GroupMember = new QCheckBox(Tbs_Group);
    Chb_All_GroupMember->setObjectName(QStringLiteral("Chb_All_GroupMember"));
    Lbl_GroupName = new QLabel(Tbs_Group);
    Lbl_GroupName->setObjectName(QStringLiteral("Lbl_GroupName"));
    head->addWidget(Chb_All_GroupMember);
    head->addWidget(Lbl_GroupName, 1);
    right->addLayout(head);
    Slv_GroupMember = MemberList(Tbs_Group, "Slv_GroupMember");
    right->addWidget(Slv_GroupMember, 1);
    body->addLayout(right, 3);
    layout->addLayout(body, 1);
    Pgc_Tab->addWidget(Tbs_Group);

    SetupSearchField(Edt_SearchWord, 1, QStringLiteral("사용자 이름"));
    SetupSearchField(Edt_SearchWord_2, 2, QStringLiteral("그룹명"));
    connect(TV_Buddy_MSG, &QTreeWidget::currentItemChanged, this, [this] { FillGroupMembers(); });
    // A click anywhere on the row opens or closes the group, not just one on the branch arrow.
    connect(TV_Buddy_MSG, &QTreeWidget::itemClicked, this,
            [](QTreeWidgetItem *node) { node->setExpanded(!node->isExpanded()); });
    connect(TV_Buddy_MSG, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelectedGroup(TV_Buddy_MSG); });
    TV_Buddy_MSG->OnEndDrag = [this] {
        AddSelectedGroup(TV_Buddy_MSG);
    };
    Slv_GroupMember->OnEndDrag = [this] {
        AddSelectedMember(Slv_GroupMember);
    };
    connect(Slv_GroupMember, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        if (column == 0)
            MemberChecked(Slv_GroupMember, row);
    });
    connect(Slv_GroupMember, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelectedMember(Slv_GroupMember); });
    connect(Chb_All_GroupMember, &QCheckBox::clicked, this,
            [this](bool checked) { CheckAllMembers(Slv_GroupMember, checked); });
}

// Sets both buttons explicitly. They are checkable without being exclusive, so a click on the tab
// already open has just unchecked its button, and this call checks it again.
void TFrm_SelectBuddy::ShowTab(bool team)
{
    Pgc_Tab->setCurrentWidget(team ? Tbs_Team : Tbs_Group);
    Btn_Team->setChecked(team);
    Btn_Group->setChecked(!team);
}

// The tag is captured by the handler and tells RunTabSearch what to do: 1 and 2 belong to the
// buddy tab, 3 and 4 to the organisation tab; odd tags look for a person, even ones for a group or
// unit. The search runs on Enter, not while typing.
void TFrm_SelectBuddy::SetupSearchField(QLineEdit *edit, int tag, const QString &placeholder)
{
    // The grey placeholder is no text: a search while it shows is an empty search.
    edit->setPlaceholderText(placeholder);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, PlaceholderColour);
    edit->setPalette(palette);
    edit->setProperty("searchTag", tag);
    connect(edit, &QLineEdit::returnPressed, this, [this, tag] { RunTabSearch(tag); });
}

// Nodes placed parent-before-child: a group whose parent is listed later stays at the top.
template<class ParentOf, class Less>
static void PlaceTree(QTreeWidget *tree, const std::vector<TGroupInfo *> &groups, int stateIndex, ParentOf parentOf,
                      Less less)
{
    tree->clear();
    std::map<QByteArray, TGroupInfo *> placed;
    std::map<QByteArray, std::vector<TGroupInfo *>> children; // by parent id; "" the top
    for (TGroupInfo *group : groups) {
        const TGroupInfo *parent = parentOf(group);
        // A parent counts only if it came earlier in the list. For the order A, B under A, C under
        // D, D, the result is A, C and D at the top and B below A. As links point backwards only,
        // a group that names itself as parent also lands at the top.
        const QByteArray parentId = parent && placed.count(parent->GroupID()) ? parent->GroupID() : QByteArray();
        children[parentId].push_back(group);
        // Must follow the parent test above; placed earlier, a group naming itself as parent would
        // become its own child and never be reached from the top.
        placed.emplace(group->GroupID(), group);
    }
    // Sorts among siblings only, and after the parents are settled, so the sort order cannot
    // change who is placed under whom. Equal groups keep their list order.
    for (auto &[id, list] : children)
        std::stable_sort(list.begin(), list.end(), less);
    // A std::function because the lambda calls itself for each level. The captured references are
    // valid since it runs only inside this call.
    std::function<void(QTreeWidgetItem *, const QByteArray &)> add = [&](QTreeWidgetItem *under,
                                                                         const QByteArray &parentId) {
        // A group without children has no entry in the map, which ends the recursion. find is used
        // because operator[] would insert an empty list for each leaf.
        const auto it = children.find(parentId);
        if (it == children.end())
            return;
        for (TGroupInfo *group : it->second) {
            auto *node = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(tree);
            node->setText(0, Text(group->Name()));
            node->setData(0, GroupRole, group->GroupID());
            node->setData(0, KindRole, stateIndex);
            // A group with an empty id sits in the top list, whose key is also empty. Without this
            // test it would add the top level below itself again and again.
            if (group->GroupID() != parentId)
                add(node, group->GroupID());
        }
    };
    // The null parent and the empty key start with the top level; the nodes below follow by
    // recursion.
    add(nullptr, QByteArray());
}

// Shows all buddy groups of FGroups whatever the current organisation is, while BuildTeamTree
// filters by FCurrentOrgCode.
void TFrm_SelectBuddy::FillBuddyGroupTree()
{
    std::vector<TGroupInfo *> groups;
    for (int i = 0; i < FGroups->Count(); ++i)
        if (FGroups->Item(i)->Kind() == BuddyKind)
            groups.push_back(FGroups->Item(i));
    PlaceTree(
        TV_Buddy_MSG, groups, 1,
        [this](const TGroupInfo *group) {
            return group->ParentIDView().isEmpty() ? nullptr : FGroups->GetGroupById(group->ParentID(), BuddyKind);
        },
        [](const TGroupInfo *a, const TGroupInfo *b) {
            return TGroupInfoList::CompareGroup(BuddyKind, BuddyKind, *a, *b) < 0;
        });
}

// Rebuilds the chart of FCurrentOrgCode from FGroups and ends the waiting state, even when no unit
// matches. Tm_ChangeTeamGroupTimer calls it after a download has ended, so the tree comes back
// after a failed one too.
void TFrm_SelectBuddy::BuildTeamTree()
{
    std::vector<TGroupInfo *> units;
    for (int i = 0; i < FGroups->Count(); ++i) {
        TGroupInfo *group = FGroups->Item(i);
        if (group->Kind() == TeamKind && group->OrgCodeView() == FCurrentOrgCode)
            units.push_back(group);
    }
    PlaceTree(
        TV_Team, units, 8, [this](const TGroupInfo *group) { return FGroups->GetParentGroup(group); },
        [](const TGroupInfo *a, const TGroupInfo *b) { return TGroupInfoList::CompareTeamGroup(*a, *b) < 0; });
    Pnl_Waiting_Team->hide();
    TV_Team->show();
    // Making the first node current fills the member list through currentItemChanged. An
    // organisation without units has no first node and skips this.
    if (QTreeWidgetItem *first = TV_Team->topLevelItem(0)) {
        first->setExpanded(true);
        TV_Team->setCurrentItem(first);
    }
    // The first tree of the person's own organisation opens at the person's unit.
    if (!FMyTeamFocused && UserInfo && FCurrentOrgCode == Cp949::fromUnicode(UserInfo->OrgCode)) {
        // Set once and never cleared here, so returning later to the own organisation stays at the
        // first unit. The focus call comes after the first node was selected; the other way round,
        // that selection would replace it.
        FMyTeamFocused = true;
        FocusMyTeamNode(*TV_Team, Cp949::fromUnicode(UserInfo->DeptCode), GroupRole, KindRole);
    }
}

// Gives null for no node and for an id that FGroups no longer knows, so callers have to test the
// result.
TGroupInfo *TFrm_SelectBuddy::NodeGroup(QTreeWidgetItem *node, int kind) const
{
    return node ? FGroups->GetGroupById(node->data(0, GroupRole).toByteArray(), kind) : nullptr;
}

// Looks up by id, group and kind together, because one person can be listed in several groups and
// the row stands for one of those entries. The pointer leads into FBuddies and should not be kept
// past a chart switch, which rewrites that list.
const TBuddyInfo *TFrm_SelectBuddy::RowRecord(QTreeWidgetItem *row) const
{
    if (!row)
        return nullptr;
    const int kind = row->data(0, KindRole).toInt();
    return FBuddies->FindBuddy(row->data(0, IdRole).toByteArray(), row->data(0, GroupRole).toByteArray(),
                               KindSet({kind}));
}

// Shared by both tabs. Lists the direct members of the group, leaving out the person's own entry,
// with all boxes cleared. A null group leaves an empty list and the given label.
void TFrm_SelectBuddy::FillMembers(TPickerTree *list, QLabel *label, const TGroupInfo *group, int kind,
                                   const QString &path)
{
    // Keeps the clearing and refilling from reaching MemberChecked as if the person had changed a
    // box. The view still updates, since the list's model is a separate object whose signals are
    // not blocked.
    const QSignalBlocker blocker(list);
    list->clear();
    label->setText(path);
    (list == Slv_TeamUser ? Chb_All_TeamMember : Chb_All_GroupMember)->setChecked(false);
    if (!group)
        return;
    std::vector<const TBuddyInfo *> rows;
    for (int i = 0; i < FBuddies->Count(); ++i) {
        const TBuddyInfo *buddy = FBuddies->Item(i);
        // Exact group match: people in subgroups are not shown here, though AddSelectedGroup does
        // pick them.
        if (buddy->Kind() == kind && buddy->GroupIDView() == group->GroupIDView() && !IsOwnId(buddy->UID()))
            rows.push_back(buddy);
    }
    // Sorts pointers, so the records in FBuddies stay in place. Members that compare equal keep
    // their order from there.
    std::stable_sort(rows.begin(), rows.end(), [kind](const TBuddyInfo *a, const TBuddyInfo *b) {
        return (kind == TeamKind ? TBuddyInfoList::CompareBuddyEx(*a, *b, false, false, false)
                                 : TBuddyInfoList::CompareBuddy(*a, *b)) < 0;
    });
    QList<QTreeWidgetItem *> items;
    items.reserve(int(rows.size()));
    for (const TBuddyInfo *buddy : rows) {
        QString name;
        if (kind == TeamKind)
            name = Text(buddy->Name());
        else
            TBuddyInfoList::GetUniqueCaption(buddy, name);
        auto *row = new QTreeWidgetItem(
            {QString(), name, Text(buddy->PosName()), Text(buddy->GradeName()), Text(buddy->DeptName())});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
        row->setIcon(0, StatusIcon(*buddy));
        row->setData(0, IdRole, buddy->UID());
        row->setData(0, GroupRole, buddy->GroupID());
        row->setData(0, KindRole, kind);
        items << row;
    }
    list->addTopLevelItems(items);
}

void TFrm_SelectBuddy::FillTeamMembers()
{
    // Selection changes can still arrive while the window closes; they must not start another
    // fill.
    if (FClosing || !TV_Team)
        return;
    const TGroupInfo *unit = NodeGroup(TV_Team->currentItem(), TeamKind);
    QStringList path;
    // Climbs from the unit to the top and puts each name in front, so a unit Sales below Seoul
    // below Head reads "Head > Seoul > Sales". The limit of 64 names ends the climb if the parent
    // links form a circle.
    for (const TGroupInfo *at = unit; at && path.size() < 64; at = FGroups->GetParentGroup(at))
        path.prepend(Text(at->Name()));
    FillMembers(Slv_TeamUser, Lbl_TemaName, unit, TeamKind, path.join(QStringLiteral(" > ")));
}

void TFrm_SelectBuddy::FillGroupMembers()
{
    if (FClosing || !TV_Buddy_MSG)
        return;
    QTreeWidgetItem *node = TV_Buddy_MSG->currentItem();
    FillMembers(Slv_GroupMember, Lbl_GroupName, NodeGroup(node, BuddyKind), BuddyKind,
                node ? node->text(0) : QString());
}

// Works from the box's new state. Clearing removes by user id and so does not depend on which
// target is selected now, or on which group the person was picked from.
void TFrm_SelectBuddy::MemberChecked(TPickerTree *list, QTreeWidgetItem *row)
{
    const TBuddyInfo *buddy = RowRecord(row);
    if (!buddy)
        return;
    if (row->checkState(0) == Qt::Checked)
        AddToTargetList(*buddy);
    else
        RemoveFromTargetLists(buddy->UID());
    SortTargetLists();
}

// Sets the boxes and updates the target lists itself, with the list's signals blocked. Otherwise
// each setCheckState would also call MemberChecked, and 200 rows would mean 200 extra sorts
// instead of the single one at the end.
void TFrm_SelectBuddy::CheckAllMembers(TPickerTree *list, bool checked)
{
    {
        const QSignalBlocker blocker(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            if (const TBuddyInfo *buddy = RowRecord(row)) {
                if (checked)
                    AddToTargetList(*buddy);
                else
                    RemoveFromTargetLists(buddy->UID());
            }
        }
    }
    SortTargetLists();
}

// Takes the current row, not the whole selection, and leaves its check box as it is.
void TFrm_SelectBuddy::AddSelectedMember(TPickerTree *list)
{
    if (const TBuddyInfo *buddy = RowRecord(list->currentItem())) {
        AddToTargetList(*buddy);
        SortTargetLists();
    }
}

// Adds the people of the current node and of all groups below it. The box state of the member list
// plays no part, and the sort waits until the loop is done.
void TFrm_SelectBuddy::AddSelectedGroup(TPickerTree *tree)
{
    const int kind = tree == TV_Team ? TeamKind : BuddyKind;
    const TGroupInfo *group = NodeGroup(tree->currentItem(), kind);
    if (!group)
        return;
    const QByteArray groupId = group->GroupID();
    for (int i = 0; i < FBuddies->Count(); ++i) {
        const TBuddyInfo *buddy = FBuddies->Item(i);
        // Skips entries without a user id, the person's own entry and those of the other tab's
        // kind.
        if (buddy->UIDView().isEmpty() || IsOwnId(buddy->UID()) || buddy->Kind() != kind)
            continue;
        // A buddy still awaiting confirmation is not offered.
        if (kind == BuddyKind && buddy->RelationState() != 0 && buddy->RelationState() != 3)
            continue;
        // The first test covers direct members, the second those in deeper groups: with B below A,
        // dragging A adds the people of both, dragging B only its own.
        if (buddy->GroupIDView() == groupId || FGroups->IsSubGroup(buddy->GroupID(), groupId, kind))
            AddToTargetList(*buddy);
    }
    SortTargetLists();
}

// Finds people for tags 1 and 3 and groups for 2 and 4. One hit is selected at once, several open
// a list to choose from, and none leaves the tabs as they are.
void TFrm_SelectBuddy::RunTabSearch(int tag)
{
    QLineEdit *edit = tag == 1   ? Edt_SearchWord
                      : tag == 2 ? Edt_SearchWord_2
                      : tag == 3 ? Edt_SearchWord_3
                                 : Edt_SearchWord_4;
    if (edit->text().isEmpty()) {
        FContext.Message(this, QStringLiteral("검색어를 입력하여 주십시오."));
        return;
    }
    // The records hold CP949 bytes, so the typed text is converted before it is compared with
    // them.
    const QByteArray text = Cp949::fromUnicode(edit->text());
    const int kind = tag <= 2 ? BuddyKind : TeamKind;
    const QPoint below = edit->mapToGlobal(QPoint(0, edit->height()));
    if (tag == 1 || tag == 3) {
        std::vector<TBuddyInfo *> hits;
        // The search by initials is a fallback, run only when the name search found nothing, so
        // its hits never mix with name hits.
        if (FBuddies->SearchByName(hits, FCurrentOrgCode, text, KindSet({kind})) == 0)
            FBuddies->SearchByInitials(hits, FCurrentOrgCode, text, KindSet({kind}));
        if (hits.size() == 1) {
            SelectSearchHit(tag, hits.front(), nullptr, true);
        } else if (hits.size() > 1) {
            // The hits point into FBuddies, which a chart switch rewrites. The result window
            // therefore gets copies, and its answer is matched by id in SelectSearchHit.
            TArrBuddyInfo copies;
            for (const TBuddyInfo *hit : hits)
                copies.push_back(*hit);
            auto *view = new TFrm_SameNameView(
                this, [this, tag](const TBuddyInfo &hit) { SelectSearchHit(tag, &hit, nullptr, true); }, copies,
                FGroups.get());
            view->setGeometry(below.x(), below.y(), 300, 300);
            view->ShowForeground();
        }
        return;
    }
    std::vector<TGroupInfo *> hits;
    FGroups->FindGroupsByName(FCurrentOrgCode, text, &hits, KindSet({kind}));
    if (hits.size() == 1) {
        SelectSearchHit(tag, nullptr, hits.front(), true);
    } else if (hits.size() > 1) {
        // Copied for the same reason as the people above: the pointers lead into FGroups, which a
        // chart switch changes too.
        TArrGroupInfo copies;
        for (const TGroupInfo *hit : hits)
            copies.push_back(*hit);
        auto *view = new TFrm_SameGroupView(
            this, [this, tag](const TGroupInfo &hit) { SelectSearchHit(tag, nullptr, &hit, true); }, copies,
            FGroups.get());
        view->setGeometry(below.x(), below.y(), 300, 300);
        view->ShowForeground();
    }
}

// Needs a member or a group; with a member, the group argument is not read. The hit may be a copy
// from a result window, since ids alone are compared.
void TFrm_SelectBuddy::SelectSearchHit(int tag, const TBuddyInfo *member, const TGroupInfo *group, bool scroll)
{
    TPickerTree *tree = tag <= 2 ? TV_Buddy_MSG : TV_Team;
    TPickerTree *list = tag <= 2 ? Slv_GroupMember : Slv_TeamUser;
    const QByteArray groupId = member ? member->GroupID() : group->GroupID();
    const QByteArray id = member ? member->UID() : QByteArray();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, GroupRole).toByteArray() != groupId)
            continue;
        // Must come before the row search below: the change of current node refills the member
        // list at once, and only then does the list hold the wanted person.
        tree->setCurrentItem(*it);
        if (scroll)
            tree->scrollToItem(*it);
        break;
    }
    if (!member)
        return;
    // Looks through the list just filled. A person whom FillMembers leaves out, such as the user,
    // has no row, and the selection then stops at the group.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        if (row->data(0, IdRole).toByteArray() != id)
            continue;
        list->setCurrentItem(row);
        if (scroll)
            list->scrollToItem(row);
        break;
    }
}

bool TFrm_SelectBuddy::eventFilter(QObject *watched, QEvent *event)
{
    // The target lists take drops from the trees and lists: the drag's end does the picking.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *drag = static_cast<QDropEvent *>(event);
        // Accepts drags that start in one of this program's tree widgets. For a drag from another
        // program the source is null, so the event goes on to the base class.
        if (qobject_cast<QTreeWidget *>(drag->source())) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        // Returning true keeps the list's own drop handling from running, which could otherwise
        // insert the dragged items as rows.
        static_cast<QDropEvent *>(event)->acceptProposedAction();
        return true;
    }
    return TModalFormBase::eventFilter(watched, event);
}
