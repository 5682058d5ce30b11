// The user's side of the organisation tree: unit and member popups and their actions on the
// marked people, personal-group additions, view and sort menus, the search box with its hint,
// the team search and showing a buddy's unit.
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/TeamChart.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

namespace {
using M = TBuddyTreeModel;
// The figure 500 is written out in this text, so a change of MaxGroupAdd has to be carried over
// here by hand.
const QString LimitText = QStringLiteral("개인그룹 사용자 추가는 한 번에 500명까지 가능합니다.");
const QString MainCaption = QStringLiteral("Tavin군 메신저");
} // namespace

// Adds one entry to menu and returns its action for further settings. The name matters beyond
// identification: the aboutToShow handlers of both popups pick out entries by objectName, so a
// renamed entry is no longer hidden, shown or recaptioned there.
QAction *TTeamChart::AddItem(QMenu *menu, const char *name, const QString &caption, std::function<void()> action)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    // Entries without a service pass nullptr and stay unconnected; connecting an empty
    // std::function would throw std::bad_function_call on a click.
    if (action)
        connect(item, &QAction::triggered, this, std::move(action));
    return item;
}

// Builds both popups with fixed entries. Whatever depends on the clicked node is left to the
// aboutToShow handlers and to the lambdas, which look the node up when they run, so no record
// pointer is kept across a tree rebuild.
void TTeamChart::BuildPopups()
{
    // Drawn and marked like the buddy tree: one delegate for all person trees.
    if (FModel) {
        (new TBuddyTreeDelegate(*FModel, FTV_Team))->Install(*FTV_Team);
        (new TBuddyTreeDelegate(*FModel2, FTV_Team2))->Install(*FTV_Team2);
    }
    using A = TMemberAction;
    // Finds the selected unit at the moment of the click; null when nothing is selected or the
    // selected node is not a unit.
    auto unit = [this]() -> const TGroupInfo * {
        const QModelIndex node = SelectedNode();
        return node.isValid() && FModel->StateAt(node) == M::NodeTeamUnit ? FModel->GroupAt(node) : nullptr;
    };

    FPmu_Group = new QMenu(this);
    FPmu_Group->setObjectName(QStringLiteral("Pmu_Buddy_PopTeamGroup"));
    AddItem(FPmu_Group, "N91", QStringLiteral("쪽지쓰기"), [this] { MemberAction(A::Note); });
    AddItem(FPmu_Group, "N92", QStringLiteral("대화하기"), [this] { MemberAction(A::Chat); });
    AddItem(FPmu_Group, "N93", QStringLiteral("파일전송"), [this] { MemberAction(A::File); });
    UnofferedCommand::Mark(
        AddItem(FPmu_Group, "Mui_TeamBuddySms_onGroup", QStringLiteral("문자전송"), [this] { MemberAction(A::SMS); }));
    UnofferedCommand::Mark(AddItem(FPmu_Group, "Mui_TeamBuddyWriteEmail_onGroup", QStringLiteral("메일쓰기"),
                                   [this] { MemberAction(A::Email); }));
    FPmu_Group->addSeparator();
    // Makes the click handler for a service on a whole unit rather than on the marked people. The
    // hook is given as a pointer to a member of THooks and looked up at the click; an unset hook
    // or a missing unit makes the click do nothing. The flag means what the hook's second
    // parameter means: withSubUnits for OpenGroupSendMsg and OpenGroupSendSMS, mini for
    // OpenGroupDialog.
    auto groupCall = [this, unit](auto call, bool flag) {
        return [this, unit, call, flag] {
            if (const TGroupInfo *group = unit(); group && (FHooks.*call))
                (FHooks.*call)(*group, flag);
        };
    };
    AddItem(FPmu_Group, "Mui_TeamGroupMsg", QStringLiteral("부서 쪽지전송 (하위부서포함)"),
            groupCall(&THooks::OpenGroupSendMsg, true));
    AddItem(FPmu_Group, "Mui_TeamGroupMsg_Self", QStringLiteral("부서 쪽지전송 (해당부서만)"),
            groupCall(&THooks::OpenGroupSendMsg, false));
    UnofferedCommand::Mark(AddItem(FPmu_Group, "Mui_TeamGroupSMS", QStringLiteral("부서 문자전송 (하위부서포함)"),
                                   groupCall(&THooks::OpenGroupSendSMS, true)));
    UnofferedCommand::Mark(AddItem(FPmu_Group, "Mui_TeamGroupSMS_Self", QStringLiteral("부서 문자전송 (해당부서만)"),
                                   groupCall(&THooks::OpenGroupSendSMS, false)));
    UnofferedCommand::Mark(AddItem(FPmu_Group, "Mui_TeamSeparation", QStringLiteral("창분리"), nullptr));
    AddItem(FPmu_Group, "Mui_TeamGroupDialog", QStringLiteral("그룹 대화 하기(&G)"),
            groupCall(&THooks::OpenGroupDialog, false));
    AddItem(FPmu_Group, "Mui_TeamGroupDialogMini", QStringLiteral("그룹 미니대화 하기(&U)"),
            groupCall(&THooks::OpenGroupDialog, true));
    FPmu_Group->addSeparator();
    FPmu_Group_AddIn = FPmu_Group->addMenu(QStringLiteral("기존 그룹에 추가(&G)"));
    FPmu_Group_AddIn->menuAction()->setObjectName(QStringLiteral("Mui_TeamBuddyAddInGroup2"));
    // Filled on each opening, because the groups offered depend on the node selected at that time.
    connect(FPmu_Group_AddIn, &QMenu::aboutToShow, this, [this] { Mui_TeamBuddyAddInGroupClick(FPmu_Group_AddIn); });
    AddItem(FPmu_Group, "Mui_TeamBuddyAddInNewGroup2", QStringLiteral("새 그룹에 추가(&N)..."),
            [this] { Mui_TeamBuddyAddInNewGroupClick(); });
    connect(FPmu_Group, &QMenu::aboutToShow, this, &TTeamChart::Pmu_Buddy_PopTeamGroupPopup);

    FPmu_Buddy = new QMenu(this);
    FPmu_Buddy->setObjectName(QStringLiteral("Pmu_Buddy_PopTeamBuddy"));
    AddItem(FPmu_Buddy, "Mui_TeamBuddyMsg", QStringLiteral("쪽지쓰기"), [this] { MemberAction(A::Note); });
    AddItem(FPmu_Buddy, "Mui_TeamBuddyDialog", QStringLiteral("대화하기"), [this] { MemberAction(A::Chat); });
    AddItem(FPmu_Buddy, "Mui_TeamBuddyFile", QStringLiteral("파일전송"), [this] { MemberAction(A::File); });
    UnofferedCommand::Mark(
        AddItem(FPmu_Buddy, "Mui_TeamBuddySMS", QStringLiteral("문자전송"), [this] { MemberAction(A::SMS); }));
    UnofferedCommand::Mark(
        AddItem(FPmu_Buddy, "Mui_TeamBuddyWriteEmail", QStringLiteral("메일쓰기"), [this] { MemberAction(A::Email); }));
    AddItem(FPmu_Buddy, "Mui_TeamBuddyRemoteControl", QStringLiteral("원격제어"), [this] { MemberAction(A::Remote); });
    // This separator gets a name so that Pmu_Buddy_PopTeamBuddyPopup can hide it together with the
    // telephone entries below it.
    QAction *phoneLine = FPmu_Buddy->addSeparator();
    phoneLine->setObjectName(QStringLiteral("N_PhoneSeparator"));
    UnofferedCommand::Mark(AddItem(FPmu_Buddy, "Mui_TeamBuddyIptCallSend", QStringLiteral("전화걸기"), nullptr));
    UnofferedCommand::Mark(AddItem(FPmu_Buddy, "Mui_TeamBuddyIptCallGet", QStringLiteral("당겨받기"), nullptr));
    UnofferedCommand::Mark(AddItem(FPmu_Buddy, "Mui_TeamBuddyIptCallReserved", QStringLiteral("통화예약"), nullptr));
    FPmu_Buddy->addSeparator();
    // Acts on the selected person alone and ignores the check marks, as do the floating and
    // history entries; the entries that go through MemberAction work on the marked people instead.
    AddItem(FPmu_Buddy, "Mui_TeamBuddyViewInfo", QStringLiteral("사용자정보"), [this] {
        const QModelIndex node = SelectedNode();
        if (const TBuddyInfo *buddy = node.isValid() ? FModel->BuddyAt(node) : nullptr; buddy && FHooks.SendBIN)
            FHooks.SendBIN(buddy->Kind(), buddy->UID());
    });
    AddItem(FPmu_Buddy, "Mui_TeamBuddyFloating", QStringLiteral("플로팅 하기(&F)"), [this] {
        const QModelIndex node = SelectedNode();
        if (const TBuddyInfo *buddy = node.isValid() ? FModel->BuddyAt(node) : nullptr; buddy && FHooks.ToggleFloating)
            FHooks.ToggleFloating(*buddy);
    });
    FPmu_Buddy->addSeparator();
    FPmu_Buddy_AddIn = FPmu_Buddy->addMenu(QStringLiteral("기존 그룹에 추가(G)"));
    FPmu_Buddy_AddIn->menuAction()->setObjectName(QStringLiteral("Mui_TeamBuddyAddInGroup"));
    connect(FPmu_Buddy_AddIn, &QMenu::aboutToShow, this, [this] { Mui_TeamBuddyAddInGroupClick(FPmu_Buddy_AddIn); });
    AddItem(FPmu_Buddy, "Mui_TeamBuddyAddInNewGroup", QStringLiteral("새 그룹에 추가(&N)..."),
            [this] { Mui_TeamBuddyAddInNewGroupClick(); });
    FPmu_Buddy->addSeparator();
    // An action group is exclusive by default, so a click on one view unchecks the other.
    auto *views = new QActionGroup(FPmu_Buddy);
    const char *viewNames[] = {"Mui_TeamBuddy_ViewTypeA", "Mui_TeamBuddy_ViewTypeB"};
    const QString viewCaptions[] = {QStringLiteral("[직위]이름으로 표시"), QStringLiteral("이름[직위]로 표시")};
    // The loop index is also the value stored in UserInfo->TeamView, so the order of the names and
    // captions must not change: 0 puts the position before the name, 1 puts it after.
    for (int i = 0; i < 2; ++i) {
        QAction *item = AddItem(FPmu_Buddy, viewNames[i], viewCaptions[i], [this, i] { SetTeamView(i); });
        item->setCheckable(true);
        // A first setting that Pmu_Buddy_PopTeamBuddyPopup replaces with the stored one.
        // setChecked does not emit triggered, so SetTeamView does not run here.
        item->setChecked(i == 0);
        views->addAction(item);
        FViewItems << item;
    }
    FPmu_Buddy->addSeparator();
    auto *aligns = new QActionGroup(FPmu_Buddy);
    const char *alignNames[] = {"Mui_TeamBuddyAdd_Level", "Mui_TeamBuddyAdd_Name", "Mui_TeamBuddyAdd_Online"};
    const QString alignCaptions[] = {QStringLiteral("직위순"), QStringLiteral("이름순"), QStringLiteral("온라인")};
    // As with the views, the index is the stored value of UserInfo->TeamAlign: 0 by position, 1 by
    // name, 2 online.
    for (int i = 0; i < 3; ++i) {
        QAction *item = AddItem(FPmu_Buddy, alignNames[i], alignCaptions[i], [this, i] { SetTeamAlign(i); });
        item->setCheckable(true);
        item->setChecked(i == 0);
        aligns->addAction(item);
        FAlignItems << item;
    }
    FPmu_Buddy->addSeparator();
    AddItem(FPmu_Buddy, "Mui_TeamBuddyHistory", QStringLiteral("메시지 보관함(&H)..."), [this] {
        const QModelIndex node = SelectedNode();
        if (const TBuddyInfo *buddy = node.isValid() ? FModel->BuddyAt(node) : nullptr; buddy && FHooks.ShowHistory)
            FHooks.ShowHistory(buddy->UID(), buddy->Name());
    });
    connect(FPmu_Buddy, &QMenu::aboutToShow, this, &TTeamChart::Pmu_Buddy_PopTeamBuddyPopup);
}

// Chooses the popup by the node's state: units and members have one each, and other states give
// null, as does an invalid node or a chart without a model. With exec false nothing appears on
// screen, yet the popup is prepared as if it had.
QMenu *TTeamChart::PopupAt(const QModelIndex &node, const QPoint &pos, bool exec)
{
    if (!node.isValid() || !FModel)
        return nullptr;
    // Selected before the menu opens, because the aboutToShow handlers and the entries work on the
    // selected node and would otherwise take the previous one.
    FTV_Team->setCurrentIndex(node);
    QMenu *menu = FModel->StateAt(node) == M::NodeTeamUnit     ? FPmu_Group
                  : FModel->StateAt(node) == M::NodeTeamMember ? FPmu_Buddy
                                                               : nullptr;
    if (!menu)
        return nullptr;
    // popup() returns at once and emits aboutToShow itself; the other branch emits the signal by
    // hand so that the same preparation runs.
    if (exec)
        menu->popup(pos);
    else
        emit menu->aboutToShow();
    return menu;
}

// Prepares the unit popup just before it shows: sets which entries are visible, then sees to it
// that the clicked unit is marked, since the entries at the top act on the marks.
void TTeamChart::Pmu_Buddy_PopTeamGroupPopup()
{
    const QModelIndex node = SelectedNode();
    TGroupInfo *group = node.isValid() && FModel->StateAt(node) == M::NodeTeamUnit ? FModel->GroupAt(node) : nullptr;
    if (!group)
        return;
    for (QAction *item : FPmu_Group->actions()) {
        const QString name = item->objectName();
        if (name == QLatin1String("N93"))
            item->setVisible(true);
        else if (name == QLatin1String("Mui_TeamBuddySms_onGroup") ||
                 name == QLatin1String("Mui_TeamBuddyWriteEmail_onGroup"))
            item->setVisible(false);
    }
    // A unit that is already marked keeps the whole marking, so a popup opened on one of several
    // marked units serves them all. An unmarked one replaces the earlier marks.
    if (group->TreeMark())
        return;
    // The old marks go first, as clearing afterwards would take the new one too. The two calls on
    // the node come last because they receive only the node and need the unit's new mark to be in
    // place.
    ClearTreeChecks();
    group->SetTreeMark(1);
    group->SetTreeMark2(0);
    SyncGroupCheck(node);
    ToggleBuddyCheck(node);
    // The marks were set on the record itself, not through the model, so the repaint is asked for
    // here.
    FTV_Team->viewport()->update();
}

// The same preparation for the member popup, with the floating caption and the view and sort
// checks brought up to date for the clicked person.
void TTeamChart::Pmu_Buddy_PopTeamBuddyPopup()
{
    const QModelIndex node = SelectedNode();
    TBuddyInfo *buddy = node.isValid() && FModel->StateAt(node) == M::NodeTeamMember ? FModel->BuddyAt(node) : nullptr;
    if (!buddy)
        return;
    static const QStringList hidden = {
        QStringLiteral("Mui_TeamBuddySMS"),        QStringLiteral("Mui_TeamBuddyWriteEmail"),
        QStringLiteral("N_PhoneSeparator"),        QStringLiteral("Mui_TeamBuddyIptCallSend"),
        QStringLiteral("Mui_TeamBuddyIptCallGet"), QStringLiteral("Mui_TeamBuddyIptCallReserved")};
    for (QAction *item : FPmu_Buddy->actions()) {
        const QString name = item->objectName();
        if (hidden.contains(name))
            item->setVisible(false);
        else if (name == QLatin1String("Mui_TeamBuddyFile") || name == QLatin1String("Mui_TeamBuddyRemoteControl"))
            item->setVisible(true);
        else if (name == QLatin1String("Mui_TeamBuddyFloating"))
            item->setText(buddy->Floating() ? QStringLiteral("플로팅 닫기(&F)") : QStringLiteral("플로팅 하기(&F)"));
    }
    // The stored settings decide the checks, whatever was checked when the popup was built or last
    // shown. Without UserInfo they stay as they are.
    if (UserInfo) {
        for (int i = 0; i < FViewItems.size(); ++i)
            FViewItems[i]->setChecked(i == UserInfo->TeamView);
        for (int i = 0; i < FAlignItems.size(); ++i)
            FAlignItems[i]->setChecked(i == UserInfo->TeamAlign);
    }
    // Same rule as for units: with A and B marked, a popup on B keeps both, while a popup on an
    // unmarked C leaves C alone marked.
    if (buddy->Checked())
        return;
    ClearTreeChecks();
    buddy->SetChecked(1);
    SyncGroupCheck(node);
    FTV_Team->viewport()->update();
}

// Hands the marked members to the opener for action. The openers get copies of the records, so
// clearing the marks at the end does not alter what they received. With nobody marked no window
// opens.
void TTeamChart::MemberAction(TMemberAction action)
{
    // The marks go in every case, also when an opener failed.
    try {
        const TArrBuddyInfo buddies = GetSelectedTeamBuddies();
        if (!buddies.empty()) {
            switch (action) {
            case TMemberAction::Note:
                if (FHooks.OpenSendMsg)
                    FHooks.OpenSendMsg(buddies);
                break;
            case TMemberAction::Chat:
                // The dialog opener runs first; an answer of 1 means a note was chosen instead,
                // and the same people go to the note window. Any other answer ends the action.
                if (FHooks.OpenDialog && FHooks.OpenDialog(buddies) == 1 && FHooks.OpenSendMsg)
                    FHooks.OpenSendMsg(buddies);
                break;
            case TMemberAction::MiniChat:
                if (FHooks.OpenMiniDialog)
                    FHooks.OpenMiniDialog(buddies);
                break;
            case TMemberAction::SMS:
                if (FHooks.OpenSendSMS)
                    FHooks.OpenSendSMS(buddies);
                break;
            case TMemberAction::Email:
                if (FHooks.OpenWriteEmail)
                    FHooks.OpenWriteEmail(buddies);
                break;
            case TMemberAction::File:
                if (FHooks.OpenSendFile)
                    FHooks.OpenSendFile(buddies);
                break;
            case TMemberAction::Remote:
                if (FHooks.OpenRemoteControl)
                    FHooks.OpenRemoteControl(buddies);
                break;
            }
        }
    } catch (const std::exception &e) {
        // Logged and not passed on, so that control still reaches the clearing below.
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.TeamBuddyCommand > ") + QString::fromUtf8(e.what()));
    }
    ClearTreeChecks();
    FTV_Team->viewport()->update();
}

// Fills submenu with the personal groups the marked people can be added to. For a member his id is
// handed over as the one to exclude; for a unit exclude stays empty. Other nodes, and a member
// with an empty UIDView, leave the submenu untouched.
void TTeamChart::Mui_TeamBuddyAddInGroupClick(QMenu *submenu)
{
    const QModelIndex node = SelectedNode();
    if (!node.isValid())
        return;
    const int state = FModel->StateAt(node);
    QByteArray exclude;
    if (state == M::NodeTeamMember) {
        const TBuddyInfo *buddy = FModel->BuddyAt(node);
        if (!buddy || buddy->UIDView().isEmpty())
            return;
        exclude = buddy->UID();
    } else if (state != M::NodeTeamUnit) {
        return;
    }
    // The same submenu object is filled at each opening, so without this the groups would pile up.
    submenu->clear();
    // The callback reads the marks when a group is clicked, not while the submenu is being filled.
    if (FHooks.BuildGroupSubMenu)
        FHooks.BuildGroupSubMenu(submenu, exclude,
                                 [this](const TGroupInfo &group) { AddCheckedMembersToGroup(group.GroupID()); });
}

// Sends one SendBAD for each marked person. The limit is all or nothing: 500 people are all sent,
// while 501 send none and bring up the message. In both cases the marks are cleared afterwards; an
// empty group id returns before that and keeps them.
void TTeamChart::AddCheckedMembersToGroup(const QByteArray &groupId)
{
    if (groupId.isEmpty())
        return;
    const TArrBuddyInfo marked = GetSelectedTeamBuddies();
    if (int(marked.size()) <= MaxGroupAdd) {
        for (const TBuddyInfo &buddy : marked)
            if (FHooks.SendBAD)
                FHooks.SendBAD(buddy.UID(), groupId, QByteArrayLiteral("1"), 0);
    } else if (FHooks.ShowInformation) {
        FHooks.ShowInformation(MainCaption, LimitText);
    }
    ClearTreeChecks();
    FTV_Team->viewport()->update();
}

// Opens the form for a new group with the marked people. Unlike AddCheckedMembersToGroup it does
// not clear the marks, neither after opening the form nor when the limit is exceeded.
void TTeamChart::Mui_TeamBuddyAddInNewGroupClick()
{
    const TArrBuddyInfo marked = GetSelectedTeamBuddies();
    if (int(marked.size()) > MaxGroupAdd) {
        if (FHooks.ShowInformation)
            FHooks.ShowInformation(MainCaption, LimitText);
        return;
    }
    // The form gets fresh records that carry just the id and kind 1, not the chart's own records
    // with their names and units. Zero() comes first because it would wipe the fields set after
    // it.
    TArrBuddyInfo members(marked.size());
    for (size_t i = 0; i < marked.size(); ++i) {
        members[i].Zero();
        members[i].SetUID(marked[i].UID());
        members[i].SetKind(1);
    }
    if (FHooks.ShowAddGroupForm)
        FHooks.ShowAddGroupForm(members);
}

// Stores the choice of how names are shown and applies it by sorting and repainting the existing
// tree; no rebuild is made, unlike in SetTeamAlign.
void TTeamChart::SetTeamView(int index)
{
    // Done before the early return, so the menu shows the choice even when the setting is
    // unchanged or there is no UserInfo.
    for (int i = 0; i < FViewItems.size(); ++i)
        FViewItems[i]->setChecked(i == index);
    if (!UserInfo || UserInfo->TeamView == index)
        return;
    UserInfo->TeamView = quint8(index);
    if (FModel) {
        FModel->SortAll();
        FTV_Team->viewport()->update();
    }
}

// Stores the sort order and builds the tree anew with it. Choosing the current order again returns
// early and spares the rebuild.
void TTeamChart::SetTeamAlign(int index)
{
    for (int i = 0; i < FAlignItems.size(); ++i)
        FAlignItems[i]->setChecked(i == index);
    if (!UserInfo || UserInfo->TeamAlign == index)
        return;
    UserInfo->TeamAlign = quint8(index);
    // Read before the rebuild, which can move the scroll bar. A list that stood at the top needs
    // no scrolling afterwards.
    const bool scrolled = FTV_Team->verticalScrollBar()->value() > 0;
    BuildTeamTree(true);
    SortTeamTree2(true);
    if (scrolled)
        FTV_Team->scrollToTop();
}

void TTeamChart::TeamSearch()
{
    // The box's text as it stands, the hint included.
    if (FHooks.OpenUserSearch)
        FHooks.OpenUserSearch(FEdt_TeamSearchWord->text());
}

// Takes the hint away when the box gets the focus. The hint is known by its text colour, not by
// its wording, so a typed word equal to the hint survives. This needs HintColour to differ from
// the palette's WindowText colour; if they were equal, typed text would be cleared as a hint.
void TTeamChart::SearchBoxEnter(QLineEdit *box)
{
    if (!UserInfo || UserInfo->LoginState != 2)
        return;
    if (box->palette().color(QPalette::Text) == HintColour && !box->text().isEmpty()) {
        box->clear();
        // The new colour is also the record that the box now holds the user's own text, which
        // SearchBoxExit relies on.
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
        box->setPalette(palette);
    }
}

// Puts the hint back when the box is left empty. For example, entering and leaving without typing
// brings back the hint and its colour, while leaving with "abc" changes nothing, and the next
// entry keeps "abc" because its colour is no longer the hint's.
void TTeamChart::SearchBoxExit(QLineEdit *box)
{
    if (!UserInfo || UserInfo->LoginState != 2)
        return;
    if (box->palette().color(QPalette::Text) != HintColour && box->text().isEmpty()) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, HintColour);
        box->setPalette(palette);
        box->setText(HintText);
    }
}

// Searches the user's list in order for the first record of kind 3 with this id; records of other
// kinds for the same person are passed over. A record found still gives false when ShowBuddyInTeam
// cannot select the person.
bool TTeamChart::mui_MoveGroupClick(const QByteArray &messengerId)
{
    if (!UserInfo || messengerId.isEmpty())
        return false;
    const TBuddyInfoList &list = UserInfo->BuddyList();
    for (int i = 0; i < list.Count(); ++i)
        if (const TBuddyInfo *record = list.Item(i); record->Kind() == 3 && record->UID() == messengerId)
            return ShowBuddyInTeam({*record});
    return false;
}

// Handles the buddies one after another, so with several the last one found keeps the selection,
// and the result is true as soon as one member was selected.
bool TTeamChart::ShowBuddyInTeam(const TArrBuddyInfo &buddies)
{
    bool selected = false;
    for (const TBuddyInfo &buddy : buddies) {
        // GroupID can list several units separated by commas; "12,34" gives "12". An empty one is
        // skipped without a message.
        const QByteArray unit = buddy.GroupID().split(',').value(0);
        if (unit.isEmpty())
            continue;
        if (FHooks.ShowTeamPage)
            FHooks.ShowTeamPage();
        QModelIndex found;
        // Units below the top level, in index order.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            // Depth first, a unit before its children. Once a nested call has set found, the loop
            // condition ends the loops of all outer calls too.
            for (int row = 0; row < FModel->rowCount(parent) && !found.isValid(); ++row) {
                const QModelIndex child = FModel->index(row, 0, parent);
                // An invalid parent means a top-level row: it is not accepted as a match itself,
                // but the walk still goes into its children.
                if (parent.isValid() && FModel->StateAt(child) == M::NodeTeamUnit)
                    if (const TGroupInfo *group = FModel->GroupAt(child); group && group->GroupID() == unit) {
                        found = child;
                        return;
                    }
                walk(child);
            }
        };
        walk({});
        if (!found.isValid()) {
            if (FHooks.ShowInformation)
                FHooks.ShowInformation(MainCaption, QStringLiteral("해당 유저는 조직도에 포함되지 않은 사람입니다."));
            continue;
        }
        // The unit is selected before its members are searched, so it stays selected when the
        // person is not in it; the result does not count that as a success.
        FTV_Team->setCurrentIndex(found);
        FTV_Team->expand(found);
        // Looks at the unit's direct children only; a person who sits in one of its sub-units is
        // not found here.
        for (int row = 0; row < FModel->rowCount(found); ++row) {
            const QModelIndex child = FModel->index(row, 0, found);
            if (FModel->StateAt(child) == M::NodeTeamMember)
                if (const TBuddyInfo *member = FModel->BuddyAt(child); member && member->UID() == buddy.UID()) {
                    FTV_Team->setCurrentIndex(child);
                    FTV_Team->scrollTo(child);
                    selected = true;
                    break;
                }
        }
    }
    return selected;
}

// Runs before the search box handles the event. Focus changes swap the hint and then continue to
// the box, while Return and the keypad's Enter start the search and stop here. Other keys pass
// through to the box as usual.
bool TTeamChart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEdt_TeamSearchWord) {
        if (event->type() == QEvent::FocusIn)
            SearchBoxEnter(FEdt_TeamSearchWord);
        else if (event->type() == QEvent::FocusOut)
            SearchBoxExit(FEdt_TeamSearchWord);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                TeamSearch();
                return true; // swallowed
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
