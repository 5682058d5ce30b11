// The editor's layout, its two trees over its own copies and the answers the main window relays.
#include "contacts/uEditMyList.h"

#include "contacts/MarkTreeWidget.h"
#include "contacts/TeamChartFetch.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Tags given to the tree nodes. On the right, records of kind 1 get StateGroup or StateBuddy, and
// those of kind 2 get StateDistGroup or StateDistMember.
enum { StateGroup = 1, StateBuddy = 2, StateDistGroup = 6, StateDistMember = 7, StateUnit = 8, StateMember = 9 };

QPushButton *NewButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TFrm_EditMyList::TFrm_EditMyList(QWidget *AOwner, const TContactsContext &context)
    : TListFormBase(AOwner, true, false, true, false, true, 0)
    , FContext(context)
    , FCopies(this, context.Main, UserInfo ? Cp949::fromUnicode(UserInfo->OrgCode) : QByteArray())
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The left tree points into the member records the next parse replaces.
    FCopies.Fetch->BeforeMemberParse = [this] { TV_Team->clear(); };
    // The hook above reads TV_Team when it is called, so the tree has to be made here before any
    // member parse runs.
    BuildControls();
    // Both trees are filled from single-shot timers, 10 ms after the event loop gets to run, so
    // the constructor returns without building them and the window can appear with its loading
    // text first.
    Tm_BuildMyList = new QTimer(this);
    Tm_BuildTeam = new QTimer(this);
    for (QTimer *timer : {Tm_BuildMyList, Tm_BuildTeam}) {
        timer->setSingleShot(true);
        timer->setInterval(10);
    }
    connect(Tm_BuildMyList, &QTimer::timeout, this, &TFrm_EditMyList::BuildMyListTree);
    connect(Tm_BuildTeam, &QTimer::timeout, this, &TFrm_EditMyList::BuildTeamTree);
    Tm_BuildMyList->start();
    Tm_BuildTeam->start();
}

// Clearing by hand is needed because of C++'s order of destruction: the member FCopies goes before
// the QWidget base deletes the child trees, which would leave nodes with dangling record pointers
// in between.
TFrm_EditMyList::~TFrm_EditMyList()
{
    // The nodes point into the copies, which go with this window.
    TV_Team->clear();
    TV_MyList->clear();
}

TFrm_EditMyList *TFrm_EditMyList::FindOpen()
{
    return qobject_cast<TFrm_EditMyList *>(TListFormBase::FindForm(QStringLiteral("TFrm_EditMyList"), {}));
}

void TFrm_EditMyList::BuildControls()
{
    SetCaptionText(QStringLiteral("개인그룹 편집"));
    setWindowTitle(QStringLiteral("개인그룹 편집"));
    resize(640, 543);
    setMinimumSize(500, 364);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 30, 8, 8);
    auto *columns = new QHBoxLayout;
    root->addLayout(columns, 1);

    auto *left = new QVBoxLayout;
    Cb_TopClass = new QComboBox(this);
    Cb_TopClass->setObjectName(QStringLiteral("Cb_TopClass"));
    // Filled before the signal is connected: the first entry added changes the current index, and
    // ChangeOrganisation would run while TV_Team is still null.
    FCopies.FillChoice(Cb_TopClass, FContext.Main);
    connect(Cb_TopClass, &QComboBox::currentIndexChanged, this, &TFrm_EditMyList::ChangeOrganisation);
    left->addWidget(Cb_TopClass);
    left->addWidget(BuildSearchRow());
    Pnl_Team = new QStackedWidget(this);
    Lbl_Loading = new QLabel(QStringLiteral("로드중"), Pnl_Team);
    Lbl_Loading->setObjectName(QStringLiteral("Lbl_Loading"));
    Lbl_Loading->setAlignment(Qt::AlignCenter);
    TV_Team = new TMarkTreeWidget(Pnl_Team);
    TV_Team->setObjectName(QStringLiteral("TV_Team"));
    // The first page added to a stacked widget is the one it shows, so the loading text stands
    // until BuildTeamTree switches to the tree.
    Pnl_Team->addWidget(Lbl_Loading);
    Pnl_Team->addWidget(TV_Team);
    left->addWidget(Pnl_Team, 1);
    columns->addLayout(left, 1);

    auto *arrows = new QVBoxLayout;
    Btn_Add = NewButton(this, "Btn_Add", QStringLiteral("▶"));
    Btn_Delete = NewButton(this, "Btn_Delete", QStringLiteral("◀"));
    arrows->addStretch(1);
    arrows->addWidget(Btn_Add);
    arrows->addWidget(Btn_Delete);
    arrows->addStretch(1);
    columns->addLayout(arrows);

    auto *right = new QVBoxLayout;
    TV_MyList = new TMarkTreeWidget(this);
    TV_MyList->setObjectName(QStringLiteral("TV_MyList"));
    right->addWidget(TV_MyList, 1);
    auto *groupButtons = new QHBoxLayout;
    Btn_NewGroup = NewButton(this, "Btn_NewGroup", QStringLiteral("그룹 생성"));
    Btn_DeleteGroup = NewButton(this, "Btn_DeleteGroup", QStringLiteral("그룹 삭제"));
    groupButtons->addWidget(Btn_NewGroup);
    groupButtons->addWidget(Btn_DeleteGroup);
    groupButtons->addStretch(1);
    right->addLayout(groupButtons);
    columns->addLayout(right, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Btn_Close = NewButton(this, "Btn_Close", QStringLiteral("닫기"));
    bottom->addWidget(Btn_Close);
    root->addLayout(bottom);

    for (TMarkTreeWidget *tree : {TV_Team, TV_MyList}) {
        // The tree is captured as well, because Caption words a group differently in the two
        // trees.
        tree->CaptionOf = [this, tree](const QTreeWidgetItem *item) { return Caption(tree, item); };
        tree->IconOf = [this](const TBuddyInfo &b) {
            return FContext.Main ? FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(b)) : QIcon();
        };
    }
    connect(Btn_Add, &QPushButton::clicked, this, &TFrm_EditMyList::Btn_AddClick);
    connect(Btn_Delete, &QPushButton::clicked, this, &TFrm_EditMyList::Btn_DeleteClick);
    connect(Btn_NewGroup, &QPushButton::clicked, this, &TFrm_EditMyList::Btn_NewGroupClick);
    connect(Btn_DeleteGroup, &QPushButton::clicked, this, &TFrm_EditMyList::Btn_DeleteGroupClick);
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
}

QString TFrm_EditMyList::Caption(const TMarkTreeWidget *tree, const QTreeWidgetItem *item) const
{
    if (const TBuddyInfo *b = tree->BuddyOf(item)) {
        QString caption;
        TBuddyInfoList::GetMemberCaption(b, caption);
        return caption;
    }
    const TGroupInfo *g = tree->GroupOf(item);
    if (!g)
        return QString();
    const QString caption = Cp949::toUnicode(g->Name());
    if (tree != TV_MyList)
        return caption;
    // Collects the direct children only. A subgroup among them is no person and puts a null into
    // the list, so GroupCaption is handed nulls too.
    std::vector<const TBuddyInfo *> members;
    for (int i = 0; i < item->childCount(); ++i)
        members.push_back(tree->BuddyOf(item->child(i)));
    return DisplayText::GroupCaption(caption, members);
}

void TFrm_EditMyList::BuildMyListTree()
{
    TV_MyList->clear();
    QHash<QByteArray, QTreeWidgetItem *> nodes;
    std::vector<TGroupInfo *> waiting;
    for (int i = 0; i < FCopies.Groups->Count(); ++i)
        if (TGroupInfo *g = FCopies.Groups->Item(i); g->Kind() == 1)
            waiting.push_back(g);
    // Parents first, whatever the list order; a group whose parent never shows goes to the top.
    for (bool progress = true; progress && !waiting.empty();) {
        // Each pass places the groups whose parent already has a node, and a pass that places none
        // ends the loop. For the order C (under B), B (under A), A, the first pass places A, the
        // second B and the third C. Two groups naming each other as parent never get placed here.
        progress = false;
        for (auto it = waiting.begin(); it != waiting.end();) {
            TGroupInfo *g = *it;
            QTreeWidgetItem *parent = g->ParentID().isEmpty() ? nullptr : nodes.value(g->ParentID());
            if (!g->ParentID().isEmpty() && !parent) {
                ++it;
                continue;
            }
            nodes.insert(g->GroupID(), TV_MyList->AddGroupItem(parent, *g, StateGroup));
            it = waiting.erase(it);
            progress = true;
        }
    }
    // All leftovers go to the top level, even one whose parent is a leftover too: if A is missing,
    // both B and C end up at the top, not C under B.
    for (TGroupInfo *g : waiting)
        nodes.insert(g->GroupID(), TV_MyList->AddGroupItem(nullptr, *g, StateGroup));
    // A buddy whose group has no node is left out of the tree; his record stays in the copies.
    for (int i = 0; i < FCopies.Buddies->Count(); ++i)
        if (TBuddyInfo *b = FCopies.Buddies->Item(i); b->Kind() == 1)
            if (QTreeWidgetItem *group = nodes.value(b->GroupID()))
                TV_MyList->AddPersonItem(group, *b, StateBuddy);
    SortTree(TV_MyList);
    for (QTreeWidgetItem *item : TV_MyList->AllItems())
        if (const TGroupInfo *g = TV_MyList->GroupOf(item))
            item->setExpanded(g->Expanded() != 0);
}

// Switches from the loading text to the tree once the nodes are in. Only the first top-level unit
// is opened and selected; with no units the tree is shown empty.
void TFrm_EditMyList::BuildTeamTree()
{
    TV_Team->BuildOrganisation(*FCopies.Groups, *FCopies.Buddies, FCopies.OrgCode);
    Pnl_Team->setCurrentWidget(TV_Team);
    if (QTreeWidgetItem *first = TV_Team->topLevelItem(0)) {
        first->setExpanded(true);
        TV_Team->setCurrentItem(first);
    }
}

void TFrm_EditMyList::SortTree(TMarkTreeWidget *tree)
{
    if (tree == TV_Team) {
        tree->SortOrganisation();
        return;
    }
    // The compare functions give a negative, zero or positive result; the "< 0" turns that into
    // the strict "comes before" that sorting needs, with equal records before neither.
    tree->SortNodes(
        [](const TBuddyInfo &a, const TBuddyInfo &b) { return TBuddyInfoList::CompareBuddy(a, b) < 0; },
        [](const TGroupInfo &a, const TGroupInfo &b) { return TGroupInfoList::CompareGroup(1, 1, a, b) < 0; });
}

// Id and kind must both match, so a group of another kind with the same id is passed over. Null
// when the tree has no such node.
QTreeWidgetItem *TFrm_EditMyList::GroupItem(TMarkTreeWidget *tree, const QByteArray &groupId, int kind) const
{
    for (QTreeWidgetItem *item : tree->AllItems())
        if (const TGroupInfo *g = tree->GroupOf(item); g && g->GroupID() == groupId && g->Kind() == kind)
            return item;
    return nullptr;
}

// --- Answers ---

QTreeWidgetItem *TFrm_EditMyList::AddNode(const TGroupInfo &Group)
{
    auto copy = std::make_unique<TGroupInfo>(Group);
    // Taken before AddGroup, which may move the record out of copy. If the list refuses the new
    // one, the record it already holds is used instead, so the node never points to the local copy
    // that is freed on return.
    TGroupInfo *record = copy.get();
    if (FCopies.Groups->AddGroup(copy, true) < 0)
        record = FCopies.Groups->FindGroup(Group.GroupID(), Group.Kind());
    // A group that already has its node gets no second one; the caller receives null then, just as
    // when no record is found.
    if (!record || GroupItem(TV_MyList, record->GroupID(), record->Kind()))
        return nullptr;
    // The parent is looked up among the groups of kind 1, whatever the new group's kind. If it has
    // no node, the group goes to the top level.
    QTreeWidgetItem *parent = record->ParentID().isEmpty() ? nullptr : GroupItem(TV_MyList, record->ParentID(), 1);
    QTreeWidgetItem *item = TV_MyList->AddGroupItem(parent, *record, record->Kind() == 2 ? StateDistGroup : StateGroup);
    SortTree(TV_MyList);
    return item;
}

// A record the list refuses changes nothing in the tree. An accepted one stays in the copies even
// when its group has no node to show it under. The node points to the list's record and not to
// Buddy, so the caller's object need not outlive the call.
void TFrm_EditMyList::UpdateGroupNode(const TBuddyInfo &Buddy)
{
    auto copy = std::make_unique<TBuddyInfo>(Buddy);
    TBuddyInfo *record = copy.get();
    if (FCopies.Buddies->AddBuddy(copy, true) < 0)
        return;
    if (QTreeWidgetItem *group = GroupItem(TV_MyList, record->GroupID(), record->Kind())) {
        TV_MyList->AddPersonItem(group, *record, record->Kind() == 2 ? StateDistMember : StateBuddy);
        SortTree(TV_MyList);
    }
}

// GroupId "-1" stands for any group: for a buddy in groups 3 and 5 it removes both nodes and
// returns 2, while "5" removes one and returns 1. Persons are leaves in this tree, so deleting one
// frees no other item still to be visited.
int TFrm_EditMyList::DeleteBuddyNode(const QByteArray &Id, const QByteArray &GroupId, const QByteArray &Reason)
{
    int removed = 0;
    for (QTreeWidgetItem *item : TV_MyList->AllItems()) {
        const TBuddyInfo *b = TV_MyList->BuddyOf(item);
        if (!b || b->Kind() != 1 || b->UIDView() != Id || (GroupId != "-1" && b->GroupIDView() != GroupId))
            continue;
        // Copied because the record, and its id with it, may be gone once DeleteBuddy runs. The
        // node is deleted before the record, so it never points to a freed one.
        const QByteArray groupId = b->GroupID();
        delete item;
        FCopies.Buddies->DeleteBuddy(Reason, Id, groupId, KindSet({1}));
        ++removed;
    }
    TV_MyList->viewport()->update();
    return removed;
}

int TFrm_EditMyList::DeleteGroupNode(const QByteArray &GroupId)
{
    // Without a node the copies are left alone and 0 is returned. Deleting a tree item deletes its
    // child items too, so the persons and subgroups below lose their nodes before the records are
    // touched.
    QTreeWidgetItem *item = GroupItem(TV_MyList, GroupId, 1);
    if (!item)
        return 0;
    // The node goes first: the list frees the group's records with it.
    delete item;
    FCopies.Groups->DeleteGroup(GroupId, 1);
    return 1;
}

// --- Presence ---

void TFrm_EditMyList::ChangeBuddyStatus(TBuddyStatus &Status)
{
    // One person can have several records, by kind and by group, and each is updated in place. The
    // nodes point to these records, so a repaint is enough; the nodes are not sorted again here.
    for (int kind : {1, 2, 3})
        for (TBuddyInfo *b : FCopies.Buddies->CopiesOf(Status.Id(), kind))
            ApplyBuddyStatus(Status, *b);
    TV_Team->viewport()->update();
    TV_MyList->viewport()->update();
}

void TFrm_EditMyList::ChangeBuddyDisplay()
{
    // Puts the existing nodes in order again without rebuilding, so the trees keep pointing to the
    // same records.
    SortTree(TV_Team);
    SortTree(TV_MyList);
}
