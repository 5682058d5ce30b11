/*
 * Builds the context menus of the buddy tree for groups, buddies, distributed groups and their
 * members, and fits them to the node as they open. PopupFor gives the menu for a node's state;
 * showing it emits aboutToShow, and the preparation then reads the view's current index through
 * Selected, so that index must be on the node before the menu is shown. Clicks reach
 * TBuddyCommands and TBuddyMenus through the window at the time of the click and do nothing while
 * these are null. Preparations find items by object name, so the names given in the constructor
 * must match those looked up later.
 */
#include "client/BuddyPopups.h"

#include "client/BuddyCommands.h"
#include "client/BuddyMenus.h"
#include "client/BuddyTreeModel.h"
#include "client/MainWindow.h"
#include "client/PlugInLists.h"
#include "client/SessionCommandLine.h"
#include "client/TeamChart.h"
#include "core/BuddyInfoList.h"
#include "core/TreeChecks.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMenu>

namespace {
using M = TBuddyTreeModel;
} // namespace

// The games are asked for each time the submenu opens, with groupMode telling a group's menu from
// a buddy's. The menu and its action share the name, so a search for either type finds it.
void TBuddyPopups::AddRunGameMenu(QMenu *popup, const char *name, const char *caption, bool groupMode)
{
    QMenu *games = popup->addMenu(QString::fromUtf8(caption));
    games->setObjectName(QLatin1String(name));
    games->menuAction()->setObjectName(games->objectName());
    // This disabled entry is what the submenu shows when PlugInLists() is null.
    games->addAction(QString::fromUtf8("없음"))->setEnabled(false);
    connect(games, &QMenu::aboutToShow, this, [this, games, groupMode] {
        if (TPlugInLists *lists = FWindow.PlugInLists())
            lists->BuildRunGameMenu(games, TPlugInLists::GameType, groupMode);
    });
}

// The menus belong to the view and are built once. Every opening uses the same items, so what a
// preparation sets on them stays until it is set again.
TBuddyPopups::TBuddyPopups(TFrm_Main_Orlin &window, TBuddyTreeModel &buddies, QAbstractItemView &view)
    : QObject(&view)
    , FWindow(window)
    , FBuddies(buddies)
    , FView(view)
{
    using C = TBuddyCommands;
    // Turns a command of TBuddyCommands into a click handler. The handler keeps copies of this and
    // of the member pointer, so it outlives the constructor, and it asks for BuddyCommands at each
    // click, so the commands may be created after the popups. It fits only void methods without
    // arguments; the others get a lambda of their own below.
    const auto run = [this](void (C::*command)()) {
        return [this, command] {
            if (TBuddyCommands *commands = FWindow.BuddyCommands())
                (commands->*command)();
        };
    };

    FGroup = NewMenu("Pmu_Buddy_PopGroup");
    Command(FGroup, "Mui_GroupBuddyMsg", "쪽지쓰기", run(&C::Mui_BuddyMsgClick));
    Command(FGroup, "Mui_GroupBuddyDialog", "대화하기", run(&C::Mui_BuddyDialogClick));
    Command(FGroup, "Mui_GroupBuddyFile", "파일전송", run(&C::Mui_BuddyFileClick));
    UnofferedCommand::Mark(Command(FGroup, "Mui_GroupBuddySMS", "문자전송", run(&C::Mui_BuddySMSClick)));
    UnofferedCommand::Mark(Command(FGroup, "Mui_GroupBuddyWriteEmail", "메일쓰기", run(&C::Mui_BuddyWriteEmailClick)));
    AddRunGameMenu(FGroup, "Mui_GroupRunGame", "그룹 게임 하기(&X)", true);
    FGroup->addSeparator();
    // Ignores the selected group: the handler of the main menu passes no group id, while
    // Mui_GroupNew_Sub passes the selected group's.
    Command(FGroup, "Mui_GroupNew", "그룹추가", [this] {
        if (FWindow.BuddyMenus())
            FWindow.BuddyMenus()->MI_Buddy_ManageGroup_NewClick();
    });
    Command(FGroup, "Mui_GroupReplace", "이름변경", run(&C::Mui_GroupReplaceClick));
    Command(FGroup, "Mui_GroupDelete", "그룹삭제", run(&C::Mui_GroupDeleteClick));
    FGroup->addSeparator();
    // The member-list window for the selected node, without persons, listing groups.
    Command(FGroup, "N69", "그룹리스트전송", [this] {
        // Selected accepts a single state, but here a group and a person both qualify, so the
        // current index is tested directly.
        const QModelIndex node = FView.currentIndex();
        if (node.isValid() && (FBuddies.GroupAt(node) || FBuddies.BuddyAt(node)))
            TBuddyCommands::ShowSendBuddyForm(FWindow, {}, 0);
    });
    FGroup->addSeparator();
    Command(FGroup, "Mui_EditMylist", "개인그룹 편집", [this] {
        if (FWindow.BuddyMenus())
            FWindow.BuddyMenus()->MI_File_MyStatus_MyListClick();
    });
    // Usable from the popup only where code shows them.
    Command(FGroup, "Mui_GroupMsg", "그룹 쪽지전송", run(&C::Mui_GroupMsgClick))->setVisible(false);
    // Mark hands the action back, so it can be hidden in the same statement.
    UnofferedCommand::Mark(Command(FGroup, "Mui_GroupSMS", "그룹 문자전송", run(&C::Mui_GroupSMSClick)))
        ->setVisible(false);
    Command(FGroup, "Mui_GroupDialog", "그룹 대화 하기(&G)", run(&C::Mui_GroupDialogClick))->setVisible(false);
    Command(FGroup, "Mui_GroupDialogMini", "그룹 미니대화 하기(&U)", run(&C::Mui_GroupDialogMiniClick))
        ->setVisible(false);
    Command(FGroup, "Mui_GroupNew_Sub", "하위 그룹 만들기(&B)...", run(&C::Mui_GroupNew_SubClick))->setVisible(false);
    connect(FGroup, &QMenu::aboutToShow, this, &TBuddyPopups::Pmu_Buddy_PopGroupPopup);

    FBuddy = NewMenu("Pmu_Buddy_PopBuddy");
    Command(FBuddy, "Mui_BuddyMsg", "쪽지쓰기", run(&C::Mui_BuddyMsgClick));
    Command(FBuddy, "Mui_BuddyDialog", "대화하기", run(&C::Mui_BuddyDialogClick));
    Command(FBuddy, "Mui_BuddyFile", "파일전송", run(&C::Mui_BuddyFileClick));
    UnofferedCommand::Mark(Command(FBuddy, "Mui_BuddySMS", "문자전송", run(&C::Mui_BuddySMSClick)));
    UnofferedCommand::Mark(Command(FBuddy, "Mui_BuddyWriteEmail", "메일쓰기", run(&C::Mui_BuddyWriteEmailClick)));
    Command(FBuddy, "Mui_BuddyRemoteControl", "원격제어", run(&C::Mui_BuddyRemoteControlClick));
    AddRunGameMenu(FBuddy, "Mui_BuddyRunGame", "일대일 게임 하기(&X)", false);
    FBuddy->addSeparator();
    Command(FBuddy, "Mui_BuddyViewInfo", "사용자정보", run(&C::Mui_BuddyViewInfoClick));
    Command(FBuddy, "Mui_BuddyNick", "별칭설정", run(&C::Mui_BuddyNickClick));
    // The command takes the state the selected node must have; the popup of distributed members
    // calls the same one with NodeDistMember.
    Command(FBuddy, "Mui_BuddyFloating", "플로팅 하기(&F)", [this] {
        if (TBuddyCommands *commands = FWindow.BuddyCommands())
            commands->Mui_BuddyFloatingClick(M::NodeBuddy);
    });
    Command(FBuddy, "Mui_BuddyBlock", "멤버 차단(&B)", run(&C::Mui_BuddyBlockClick));
    // The buddy's department in the organisation chart.
    Command(FBuddy, "mui_MoveGroup", "해당 부서로 이동", [this] {
        const QModelIndex node = Selected(M::NodeBuddy);
        const TBuddyInfo *buddy = node.isValid() ? FBuddies.BuddyAt(node) : nullptr;
        if (buddy && FWindow.TeamChart())
            FWindow.TeamChart()->mui_MoveGroupClick(buddy->UID());
    });
    FBuddy->addSeparator();
    // The names are used in two more places: the popup's preparation finds the actions by them,
    // and TBuddyMenus enables or disables them when the options change. A new name has to be
    // carried to both.
    for (const bool move : {true, false}) {
        QMenu *sub = FBuddy->addMenu(QString::fromUtf8(move ? "그룹이동" : "그룹에 복사"));
        sub->setObjectName(QLatin1String(move ? "Mui_BuddyMove" : "Mui_BuddyCopy"));
        sub->menuAction()->setObjectName(sub->objectName());
        connect(sub, &QMenu::aboutToShow, this, [this, sub, move] {
            TBuddyCommands *commands = FWindow.BuddyCommands();
            // The persons are read when the submenu opens. With none selected the submenu is left
            // as it is.
            const QByteArrayList ids = commands ? commands->SelectedBuddyIds() : QByteArrayList();
            if (ids.isEmpty())
                return;
            // The ids go in as one text joined by commas, "u1" and "u2" giving "u1,u2". The click
            // handler does not keep them: CopyBuddiesToGroup gets only the group and whether to
            // move or copy.
            FWindow.BuildGroupSubMenu(
                sub, ids.join(','),
                [this, move](const TGroupInfo &group) {
                    if (TBuddyCommands *c = FWindow.BuddyCommands())
                        c->CopyBuddiesToGroup(group.GroupID(), move);
                },
                true, false, false);
        });
    }
    Command(FBuddy, "Mui_BuddyDeleteInGroup", "그룹에서 삭제", run(&C::Mui_BuddyDeleteInGroupClick));
    Command(FBuddy, "Mui_BuddyDelete", "멤버 삭제(&E)", run(&C::Mui_BuddyDeleteClick));
    Command(FBuddy, "Mui_BuddyReBSM", "추가 승인 재요청하기(&R)", run(&C::Mui_BuddyReBSMClick))->setVisible(false);
    Command(FBuddy, "Mui_BuddyHistory", "메시지 보관함(&H)...", run(&C::Mui_BuddyHistoryClick))->setVisible(false);
    QMenu *sendList = FBuddy->addMenu(QString::fromUtf8("멤버에게 목록 보내기(&T)"));
    sendList->menuAction()->setObjectName(QStringLiteral("Mui_BuddySendBuddy"));
    sendList->menuAction()->setVisible(false);
    for (const int mode : {0, 1})
        connect(sendList->addAction(QString::fromUtf8(mode ? "멤버 목록 보내기(&B)..." : "그룹 목록 보내기(&G)...")),
                &QAction::triggered, this, [this, mode] {
                    if (TBuddyCommands *commands = FWindow.BuddyCommands())
                        commands->Mui_BuddySendBuddyClick(mode);
                });
    connect(FBuddy, &QMenu::aboutToShow, this, &TBuddyPopups::Pmu_Buddy_PopBuddyPopup);

    FDistGroup = NewMenu("Pmu_Buddy_PopDistGroup");
    Command(FDistGroup, "Mui_DistGroupMsg", "그룹 쪽지 보내기(&M)", run(&C::Mui_DistGroupMsgClick));
    UnofferedCommand::Mark(
        Command(FDistGroup, "Mui_DistGroupSMS", "그룹 문자 보내기(&S)", run(&C::Mui_DistGroupSMSClick)));
    FDistGroup->addSeparator();
    Command(FDistGroup, "Mui_DistGroupDialog", "그룹 대화 하기(&G)", run(&C::Mui_DistGroupDialogClick));
    Command(FDistGroup, "Mui_DistGroupDialogMini", "그룹 미니대화 하기(&U)", run(&C::Mui_DistGroupDialogMiniClick));

    FDistBuddy = NewMenu("Pmu_Buddy_PopDistBuddy");
    QMenu *add = FDistBuddy->addMenu(QString::fromUtf8("내 멤버로 등록하기(&A)"));
    add->menuAction()->setObjectName(QStringLiteral("Mui_DistBuddyAdd"));
    QMenu *inGroup = add->addMenu(QString::fromUtf8("기존 그룹에 추가(G)"));
    inGroup->setObjectName(QStringLiteral("Mui_DistBuddyAddInGroup"));
    connect(inGroup, &QMenu::aboutToShow, this, [this, inGroup] {
        const QModelIndex node = Selected(M::NodeDistMember);
        const TBuddyInfo *member = node.isValid() ? FBuddies.BuddyAt(node) : nullptr;
        if (!member || member->UID().isEmpty())
            return;
        // The id is copied, because the click comes after this handler has returned and the record
        // behind member may be gone by then. The request is then sent for the person the submenu
        // was built for, whatever is selected at the click.
        const QByteArray id = member->UID();
        FWindow.BuildGroupSubMenu(
            inGroup, id,
            [this, id](const TGroupInfo &group) { FWindow.SendBAD(FieldText(id), FieldText(group.GroupID()), "1", 0); },
            true, true, false);
    });
    connect(add->addAction(QString::fromUtf8("새 그룹에 추가(&N)...")), &QAction::triggered, this,
            run(&C::Mui_DistBuddyAddInNewGroupClick));
    // The separator has a name so that it can be hidden together with the submenu above it;
    // otherwise it would be left at the top of the menu.
    FDistBuddy->addSeparator()->setObjectName(QStringLiteral("Mui_DistBuddyAddBar"));
    Command(FDistBuddy, "Mui_DistBuddyViewInfo", "정보 보기(&I)...", run(&C::Mui_DistBuddyViewInfoClick));
    Command(FDistBuddy, "Mui_DistBuddyFloating", "플로팅 하기", [this] {
        if (TBuddyCommands *commands = FWindow.BuddyCommands())
            commands->Mui_BuddyFloatingClick(M::NodeDistMember);
    });
    FDistBuddy->addSeparator();
    Command(FDistBuddy, "Mui_DistBuddyMsg", "쪽지 보내기(&M)", run(&C::Mui_DistBuddyMsgClick));
    UnofferedCommand::Mark(Command(FDistBuddy, "Mui_DistBuddySMS", "문자 보내기(&S)", run(&C::Mui_DistBuddySMSClick)));
    Command(FDistBuddy, "Mui_DistBuddyFile", "파일 보내기(&F)", run(&C::Mui_DistBuddyFileClick));
    FDistBuddy->addSeparator();
    Command(FDistBuddy, "Mui_DistBuddyDialog", "대화 하기(&D)", run(&C::Mui_DistBuddyDialogClick));
    Command(FDistBuddy, "Mui_DistBuddyDialogMini", "미니대화 하기(&U)", run(&C::Mui_DistBuddyDialogMiniClick));
    UnofferedCommand::Mark(Item(FDistBuddy, "Mui_DistBuddyDialogAudioChat", "음성대화 하기(&A)"));
    connect(FDistBuddy, &QMenu::aboutToShow, this, &TBuddyPopups::Pmu_Buddy_PopDistBuddyPopup);
}

QMenu *TBuddyPopups::NewMenu(const char *name)
{
    auto *menu = new QMenu(&FView);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

QAction *TBuddyPopups::Item(QMenu *menu, const char *name, const char *caption)
{
    QAction *item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QLatin1String(name));
    return item;
}

// Returns the action so that callers can go on to hide or mark it. run takes no arguments; Qt
// drops the checked flag that triggered carries.
template<class Run> QAction *TBuddyPopups::Command(QMenu *menu, const char *name, const char *caption, Run run)
{
    QAction *item = Item(menu, name, caption);
    connect(item, &QAction::triggered, this, run);
    return item;
}

// Looks only at the menu's own items, not into its submenus, and gives the first match. The
// preparations use the result without a test, so each name they ask for must exist in that menu.
QAction *TBuddyPopups::Find(QMenu *menu, const char *name) const
{
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

// The view's current index if its node has the given state, otherwise an invalid one. Handlers
// test isValid() and so ignore a current node of another kind, or a view without a selection
// model.
QModelIndex TBuddyPopups::Selected(int state) const
{
    const QModelIndex current = FView.selectionModel() ? FView.selectionModel()->currentIndex() : QModelIndex();
    return current.isValid() && FBuddies.StateAt(current) == state ? current : QModelIndex();
}

// Null for the remaining states, which have no popup here; the caller has to test for it.
QMenu *TBuddyPopups::PopupFor(int state)
{
    switch (state) {
    case M::NodeGroup:
        return FGroup;
    case M::NodeBuddy:
        return FBuddy;
    case M::NodeDistGroup:
        return FDistGroup;
    case M::NodeDistMember:
        return FDistBuddy;
    default:
        return nullptr;
    }
}

// Makes the node the only marked one, unless it is marked already. In that case the whole marking
// stays, so opening the popup on one of several marked persons does not lose the others.
void TBuddyPopups::MarkOnly(const QModelIndex &node, bool withMembers)
{
    if (TreeChecks::IsMarked(FBuddies, node))
        return;
    // Clearing comes first, as it would otherwise take away the new mark; the group's check is
    // synchronised once the mark is set.
    TreeChecks::ClearTreeChecks(FBuddies);
    TreeChecks::SetMarked(FBuddies, node, true);
    TreeChecks::SyncGroupCheck(FBuddies, node);
    if (withMembers)
        TreeChecks::ToggleBuddyCheck(FBuddies, node);
    FView.viewport()->update();
}

void TBuddyPopups::Pmu_Buddy_PopGroupPopup()
{
    QAction *newSub = Find(FGroup, "Mui_GroupNew_Sub");
    // Disabled before the tests, so that the early returns below leave it disabled and not as the
    // previous opening set it.
    newSub->setEnabled(false);
    const QModelIndex node = Selected(M::NodeGroup);
    if (!node.isValid() || !FBuddies.GroupAt(node))
        return;
    // Counts the node's ancestors: 0 for a top group, 1 for a group inside it. At 2 the item stays
    // disabled, so groups created through it nest at most three deep.
    int level = 0;
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
        ++level;
    if (level > 1)
        return;
    newSub->setEnabled(true);
    Find(FGroup, "Mui_GroupBuddyFile")->setVisible(true);
    Find(FGroup, "Mui_GroupBuddySMS")->setVisible(false);
    Find(FGroup, "Mui_GroupBuddyWriteEmail")->setVisible(false);
    MarkOnly(node, true);
}

void TBuddyPopups::Pmu_Buddy_PopBuddyPopup()
{
    const QModelIndex node = Selected(M::NodeBuddy);
    const TBuddyInfo *buddy = node.isValid() ? FBuddies.BuddyAt(node) : nullptr;
    if (!buddy)
        return;
    Find(FBuddy, "Mui_BuddyFile")->setVisible(true);
    Find(FBuddy, "Mui_BuddySMS")->setVisible(false);
    Find(FBuddy, "Mui_BuddyWriteEmail")->setVisible(false);
    // Under ONLINE and OFFLINE a node shows the person, not a membership of a group.
    const QModelIndex parent = node.parent();
    // A parent that holds no group record, or no parent at all, counts as not being in a group.
    const bool hasParent = FBuddies.GroupAt(parent) != nullptr;
    const int parentState = FBuddies.StateAt(parent);
    const bool inGroup = hasParent && parentState != M::NodeOnline && parentState != M::NodeOffline;
    Find(FBuddy, "Mui_BuddyRemoteControl")->setVisible(true);
    Find(FBuddy, "Mui_BuddyFloating")
        ->setText(QString::fromUtf8(buddy->Floating() ? "플로팅 닫기(&F)" : "플로팅 하기(&F)"));
    for (const char *name : {"Mui_BuddyMove", "Mui_BuddyCopy", "Mui_BuddyDeleteInGroup"}) {
        QAction *item = Find(FBuddy, name);
        // In an ordinary group the three items are shown and enabled; under ONLINE or OFFLINE with
        // a group record they are hidden and disabled; without a group record they are only
        // disabled and keep their visibility. Showing them again explicitly is needed because the
        // menu is reused.
        if (hasParent)
            item->setVisible(inGroup);
        item->setEnabled(inGroup);
    }
    // A person has no members below it, so only the node itself is marked.
    MarkOnly(node, false);
}

void TBuddyPopups::Pmu_Buddy_PopDistBuddyPopup()
{
    const QModelIndex node = Selected(M::NodeDistMember);
    const TBuddyInfo *member = node.isValid() ? FBuddies.BuddyAt(node) : nullptr;
    if (!member)
        return;
    const bool hasId = !member->UID().isEmpty();
    // Switches every item at once, so it must run before the lines that depend on the status,
    // whose result it would overwrite. A member without an id leaves the whole menu disabled.
    for (QAction *a : FDistBuddy->actions())
        a->setEnabled(hasId);
    if (!hasId)
        return;
    // The same item opens and closes the floating label, so its text follows the member's present
    // state.
    Find(FDistBuddy, "Mui_DistBuddyFloating")
        ->setText(QString::fromUtf8(member->Floating() ? "플로팅 닫기" : "플로팅 하기"));
    // Only the dialog and file items depend on the member being online; the note and the mini
    // dialog do not.
    const bool online = IsOnlineStatus(member->StatusCode());
    Find(FDistBuddy, "Mui_DistBuddyDialog")->setEnabled(online);
    Find(FDistBuddy, "Mui_DistBuddyFile")->setEnabled(online);
    // A member found in the buddy list is not offered for adding. Without UserInfo nobody counts
    // as a buddy, so the submenu and its separator are shown.
    const bool buddy = UserInfo && UserInfo->BuddyList().FindBuddy(member->UID(), "-1", KindSet({1}));
    Find(FDistBuddy, "Mui_DistBuddyAdd")->setVisible(!buddy);
    Find(FDistBuddy, "Mui_DistBuddyAddBar")->setVisible(!buddy);
}
