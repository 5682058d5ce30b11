/*
 * Turns menu, key and double-click actions on the buddy tree into openers and requests of the main
 * window. The people come from three separate sources: the marks kept through TreeChecks, the
 * current node as checked by Selected, and the view's whole selection. Commands on marks go
 * through OnMarked, which reads them, calls the opener and clears them. The service menu and the
 * double click set a mark first where one is needed and then join that path, so marking has to
 * come before the command. Changes to buddies are only sent as requests here; the records
 * themselves are not edited.
 */
#include "client/BuddyCommands.h"

#include "client/BuddyTreeModel.h"
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "core/TreeChecks.h"
#include "contacts/ContactsServices.h"
#include "contacts/PlugInHostServices.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {
using M = TBuddyTreeModel;
} // namespace

TBuddyCommands::TBuddyCommands(TFrm_Main_Orlin &window, TBuddyTreeModel &buddies, QAbstractItemView &view)
    : FWindow(window)
    , FBuddies(buddies)
    , FView(view)
{}

// Gives the current node only if it is also selected, has the given state and has a record behind
// it; otherwise an invalid index. Callers rely on this when they dereference BuddyAt or GroupAt
// without a null check, so the record test must stay.
QModelIndex TBuddyCommands::Selected(int state) const
{
    const QModelIndex current = FView.selectionModel() ? FView.selectionModel()->currentIndex() : QModelIndex();
    // The current index can outlive the selection: a node deselected with Ctrl+click stays
    // current, and a command must not act on it.
    if (!current.isValid() || !FView.selectionModel()->isSelected(current) || FBuddies.StateAt(current) != state)
        return {};
    const bool person = state == M::NodeBuddy || state == M::NodeDistMember || state == M::NodeTeamMember;
    return (person ? FBuddies.BuddyAt(current) != nullptr : FBuddies.GroupAt(current) != nullptr) ? current
                                                                                                  : QModelIndex();
}

QModelIndexList TBuddyCommands::Selection() const
{
    // In the order the person selected the nodes.
    QModelIndexList nodes;
    if (const QItemSelectionModel *model = FView.selectionModel())
        for (const QItemSelectionRange &range : model->selection())
            nodes += range.indexes();
    return nodes;
}

// Only buddies and distributed-group members are collected; team members are not among the states
// asked for.
TArrBuddyInfo TBuddyCommands::Marked() const
{
    return TreeChecks::MarkedPersons(FBuddies, {M::NodeBuddy, M::NodeDistMember});
}

void TBuddyCommands::ClearMarks()
{
    TreeChecks::ClearTreeChecks(FBuddies);
    FView.viewport()->update();
}

// Reads the marks once, hands them to the opener and then clears them. With nothing marked the
// opener is not called. A std::exception from either step is logged and goes no further, so the
// clearing below still runs.
template<class Open> void TBuddyCommands::OnMarked(Open &&open)
{
    // The marks go in every case, also when the opener refused or failed.
    try {
        const TArrBuddyInfo people = Marked();
        if (!people.empty())
            open(people);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_Main_Orlin.BuddyCommand > ") + QString::fromUtf8(e.what()));
    }
    ClearMarks();
}

void TBuddyCommands::Mui_BuddyMsgClick()
{
    OnMarked([this](const TArrBuddyInfo &p) { FWindow.OpenSendMsgWindow(p, true); });
}

// When the main window answers NoteInstead, the same people get the message window in place of the
// dialog. This happens inside the opener, while the list is still held and before the marks are
// cleared.
void TBuddyCommands::Mui_BuddyDialogClick()
{
    OnMarked([this](const TArrBuddyInfo &p) {
        if (FWindow.OpenDialogWindow(p).NoteInstead)
            FWindow.OpenSendMsgWindow(p, true);
    });
}

void TBuddyCommands::Mui_BuddyDialogMiniClick()
{
    OnMarked([this](const TArrBuddyInfo &p) {
        if (FWindow.OpenMiniDialogWindow(p).NoteInstead)
            FWindow.OpenSendMsgWindow(p, true);
    });
}

void TBuddyCommands::Mui_BuddySMSClick()
{
    OnMarked([this](const TArrBuddyInfo &p) { FWindow.OpenSendSMSWindow(p); });
}

void TBuddyCommands::Mui_BuddyWriteEmailClick()
{
    OnMarked([this](const TArrBuddyInfo &p) { FWindow.OpenWriteEmail(p); });
}

void TBuddyCommands::Mui_BuddyFileClick()
{
    OnMarked([this](const TArrBuddyInfo &p) { FWindow.OpenSendFile1NWindow(p); });
}

void TBuddyCommands::Mui_BuddyRemoteControlClick()
{
    OnMarked([this](const TArrBuddyInfo &p) { FWindow.OpenRemoteControl(p); });
}

// Works on the selected node, not on the marks, so marks set on other people stay as they are.
void TBuddyCommands::Mui_BuddyViewInfoClick()
{
    if (const QModelIndex node = Selected(M::NodeBuddy); node.isValid()) {
        const TBuddyInfo &b = *FBuddies.BuddyAt(node);
        FWindow.SendBIN(quint8(b.Kind()), QByteArray(), FieldText(b.UID()), QByteArray());
    }
}

void TBuddyCommands::Mui_BuddyNickClick()
{
    if (const QModelIndex node = Selected(M::NodeBuddy); node.isValid())
        FWindow.Contacts().ShowChangeNick(FBuddies.BuddyAt(node)->UID(), FBuddies.BuddyAt(node)->NickName());
}

// Sends the opposite of the record's present flag: an empty value when the buddy is blocked, "1"
// when it is not. The record is not changed here.
void TBuddyCommands::Mui_BuddyBlockClick()
{
    if (const QModelIndex node = Selected(M::NodeBuddy); node.isValid()) {
        const TBuddyInfo &b = *FBuddies.BuddyAt(node);
        FWindow.SendBBL(FieldText(b.UID()), YNToBool(b.BlockFlag()) ? QByteArray() : QByteArray("1"));
    }
}

// Passes "-1" in the place where Mui_BuddyDeleteInGroupClick passes the record's own group id.
void TBuddyCommands::Mui_BuddyDeleteClick()
{
    if (const QModelIndex node = Selected(M::NodeBuddy); node.isValid())
        FWindow.SendBDE(FieldText(FBuddies.BuddyAt(node)->UID()), "-1", QByteArray(), true);
}

// Sends one request for each selected buddy, with the group that its record names, so the same
// person selected under two groups gives two requests.
void TBuddyCommands::Mui_BuddyDeleteInGroupClick()
{
    const QModelIndexList nodes = Selection();
    if (nodes.isEmpty())
        return;
    // Only a selection of several nodes is asked about here. With 3 nodes the question names the
    // focused buddy and counts 2 others; a focused node without a buddy record leaves the name
    // empty.
    if (nodes.size() > 1) {
        const QModelIndex current = FView.selectionModel()->currentIndex();
        const TBuddyInfo *focused = FBuddies.BuddyAt(current.isValid() ? current : nodes.first());
        const QString name = focused ? Cp949::toUnicode(focused->Name()) : QString();
        const QString question = QString::fromUtf8("%1 외 %2 명 을 삭제 하시겠습니까?").arg(name).arg(nodes.size() - 1);
        if (!FWindow.AskYesNo(TFrm_Main_Orlin::MainCaption, question))
            return;
    }
    for (const QModelIndex &node : nodes) {
        const TBuddyInfo *b = FBuddies.StateAt(node) == M::NodeBuddy ? FBuddies.BuddyAt(node) : nullptr;
        // The first node that is not a buddy ends the loop. Requests already sent for the nodes
        // before it stand.
        if (!b)
            break;
        FWindow.SendBDE(FieldText(b->UID()), FieldText(b->GroupID()), QByteArray(), false);
    }
}

// Stops at the same kind of node as Mui_BuddyDeleteInGroupClick: for buddy, buddy, group, buddy it
// returns the first two ids.
QByteArrayList TBuddyCommands::SelectedBuddyIds() const
{
    QByteArrayList ids;
    for (const QModelIndex &node : Selection()) {
        const TBuddyInfo *b = FBuddies.StateAt(node) == M::NodeBuddy ? FBuddies.BuddyAt(node) : nullptr;
        if (!b)
            break;
        ids << b->UID();
    }
    return ids;
}

// Sends a copy or move request for each selected buddy that sits under a real group, from the
// group in its record to groupId. An empty groupId sends nothing.
void TBuddyCommands::CopyBuddiesToGroup(const QByteArray &groupId, bool move)
{
    if (groupId.isEmpty())
        return;
    for (const QModelIndex &node : Selection()) {
        const bool buddy = FBuddies.StateAt(node) == M::NodeBuddy;
        const TBuddyInfo *b = buddy ? FBuddies.BuddyAt(node) : nullptr;
        if (buddy && !b)
            break;
        // A node with neither a group nor a buddy record ends the loop, while a group node passes
        // this test and is only skipped below. So buddy, group, buddy still sends two requests.
        if (!FBuddies.GroupAt(node) && !b)
            break;
        const QModelIndex parent = node.parent();
        const int parentState = FBuddies.StateAt(parent);
        // Nodes under ONLINE and OFFLINE show a person, not its membership of a group.
        if (!b || !FBuddies.GroupAt(parent) || parentState == M::NodeOnline || parentState == M::NodeOffline)
            continue;
        const QByteArray relation = QByteArray::number(b->RelationState());
        if (move)
            FWindow.SendBMV(FieldText(b->UID()), FieldText(b->GroupID()), FieldText(groupId), relation);
        else
            FWindow.SendBCP(FieldText(b->UID()), FieldText(b->GroupID()), FieldText(groupId), relation);
    }
}

// Hands out the pointer that the model gave, not a copy, so use it at once rather than keep it.
const TBuddyInfo *TBuddyCommands::SelectedBuddy() const
{
    const QModelIndex node = Selected(M::NodeBuddy);
    return node.isValid() ? FBuddies.BuddyAt(node) : nullptr;
}

// A list of one person, or an empty one, so that the member commands can use the same openers as
// the marked persons. The marks are neither read nor cleared on this path.
TArrBuddyInfo TBuddyCommands::SelectedMember() const
{
    const QModelIndex node = Selected(M::NodeDistMember);
    return node.isValid() ? TArrBuddyInfo{*FBuddies.BuddyAt(node)} : TArrBuddyInfo();
}

// The group is passed as a whole; its members are not collected here. Selected has already made
// sure that GroupAt is not null.
void TBuddyCommands::Mui_DistGroupMsgClick()
{
    if (const QModelIndex node = Selected(M::NodeDistGroup); node.isValid())
        FWindow.OpenGroupSendMsgWindow(*FBuddies.GroupAt(node), true, false, false);
}

void TBuddyCommands::Mui_DistGroupDialogClick()
{
    if (const QModelIndex node = Selected(M::NodeDistGroup); node.isValid())
        FWindow.OpenGroupDialogWindow(*FBuddies.GroupAt(node), true);
}

void TBuddyCommands::Mui_DistGroupDialogMiniClick()
{
    if (const QModelIndex node = Selected(M::NodeDistGroup); node.isValid())
        FWindow.OpenGroupMiniDialogWindow(*FBuddies.GroupAt(node), true);
}

void TBuddyCommands::Mui_DistGroupSMSClick()
{
    if (const QModelIndex node = Selected(M::NodeDistGroup); node.isValid())
        FWindow.OpenGroupSendSMSWindow(*FBuddies.GroupAt(node), true, false);
}

void TBuddyCommands::Mui_DistBuddyMsgClick()
{
    if (const TArrBuddyInfo member = SelectedMember(); !member.empty())
        FWindow.OpenSendMsgWindow(member, false);
}

void TBuddyCommands::Mui_DistBuddyDialogClick()
{
    if (const TArrBuddyInfo member = SelectedMember(); !member.empty())
        FWindow.OpenDialogWindow(member);
}

void TBuddyCommands::Mui_DistBuddyDialogMiniClick()
{
    if (const TArrBuddyInfo member = SelectedMember(); !member.empty())
        FWindow.OpenMiniDialogWindow(member);
}

void TBuddyCommands::Mui_DistBuddySMSClick()
{
    if (const TArrBuddyInfo member = SelectedMember(); !member.empty())
        FWindow.OpenSendSMSWindow(member);
}

void TBuddyCommands::Mui_DistBuddyFileClick()
{
    if (const TArrBuddyInfo member = SelectedMember(); !member.empty())
        FWindow.OpenSendFile1NWindow(member);
}

void TBuddyCommands::Mui_DistBuddyViewInfoClick()
{
    if (const TArrBuddyInfo member = SelectedMember(); !member.empty())
        FWindow.SendBIN(quint8(member[0].Kind()), QByteArray(), FieldText(member[0].UID()), QByteArray());
}

// The opener is captured by value so that it stays valid if the pick is reported after this call
// has returned. An empty pick opens nothing.
void TBuddyCommands::Picker(const char *title, int maxCount, const std::function<void(const TArrBuddyInfo &)> &open)
{
    FWindow.Contacts().ShowSelectBuddy(QString::fromUtf8(title), maxCount, [open](const TArrBuddyInfo &picked) {
        if (!picked.empty())
            open(picked);
    });
}

// Tells whether the service menu should run the buddy command, and may set a mark as a side
// effect. On true, the caller must go on to a command that uses OnMarked, or that mark would be
// left behind. Existing marks win over the click: with A selected and B and C marked, the command
// goes to B and C.
bool TBuddyCommands::BuddySelectedForMenu()
{
    if (FWindow.CenterPageIndex() != 0)
        return false;
    const QModelIndex node = Selected(M::NodeBuddy);
    if (!node.isValid())
        return false;
    // The buddy commands take the marked buddies. A buddy only clicked in the tree is the
    // person's choice when nothing is marked, as it is for its popup; otherwise the menu would
    // do nothing at all.
    if (Marked().empty()) {
        TreeChecks::SetMarked(FBuddies, node, true);
        // The group's own check has to follow the mark just set on its buddy.
        TreeChecks::SyncGroupCheck(FBuddies, node);
    }
    return true;
}

// Tries the buddy first, then the distributed-group member, then the picker. The order matters
// because the first test may set a mark. Both selections count only on centre page 0; from other
// pages the picker opens at once.
void TBuddyCommands::MI_Service_MsgClick()
{
    if (BuddySelectedForMenu())
        return Mui_BuddyMsgClick();
    if (FWindow.CenterPageIndex() == 0 && Selected(M::NodeDistMember).isValid())
        return Mui_DistBuddyMsgClick();
    Picker("쪽지 보내기", 5000, [this](const TArrBuddyInfo &p) { FWindow.OpenSendMsgWindow(p, true); });
}

void TBuddyCommands::MI_Service_DialogClick()
{
    if (BuddySelectedForMenu())
        return Mui_BuddyDialogClick();
    if (FWindow.CenterPageIndex() == 0 && Selected(M::NodeDistMember).isValid())
        return Mui_DistBuddyDialogClick();
    Picker("대화 하기", 25, [this](const TArrBuddyInfo &p) { FWindow.OpenDialogWindow(p); });
}

void TBuddyCommands::MI_Service_Dialog_MiniClick()
{
    if (BuddySelectedForMenu())
        return Mui_BuddyDialogMiniClick();
    if (FWindow.CenterPageIndex() == 0 && Selected(M::NodeDistMember).isValid())
        return Mui_DistBuddyDialogMiniClick();
    Picker("미니대화 하기", 25, [this](const TArrBuddyInfo &p) { FWindow.OpenMiniDialogWindow(p); });
}

void TBuddyCommands::MI_Service_SMSClick()
{
    // Text messages have no picker: without a selected person nothing happens.
    if (BuddySelectedForMenu())
        Mui_BuddySMSClick();
    else if (FWindow.CenterPageIndex() == 0 && Selected(M::NodeDistMember).isValid())
        Mui_DistBuddySMSClick();
}

void TBuddyCommands::MI_Service_FileClick()
{
    if (BuddySelectedForMenu())
        return Mui_BuddyFileClick();
    if (FWindow.CenterPageIndex() == 0 && Selected(M::NodeDistMember).isValid())
        return Mui_DistBuddyFileClick();
    Picker("파일 보내기", 10, [this](const TArrBuddyInfo &p) { FWindow.OpenSendFileWindow(p); });
}

void TBuddyCommands::MI_Service_RemoteControlClick()
{
    if (BuddySelectedForMenu())
        return Mui_BuddyRemoteControlClick();
    // A selected distributed-group member ends the command here, without the picker.
    if (FWindow.CenterPageIndex() == 0 && Selected(M::NodeDistMember).isValid())
        return;
    // On the organisation tab a selected member is not taken as the choice: the person picks
    // the one to control, as from every other page.
    Picker("원격제어", 1, [this](const TArrBuddyInfo &p) { FWindow.OpenRemoteControl(p); });
}

// A buddy that is already marked keeps all the marks: with A and B marked, a double click on A
// serves both, while one on the unmarked C serves C alone. Nodes other than buddies and
// distributed-group members only become current.
void TBuddyCommands::DoubleClickNode(const QModelIndex &node)
{
    if (!node.isValid())
        return;
    // Must come before the service runs, since RunDefaultAction looks up the current node again.
    FView.selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    const int state = FBuddies.StateAt(node);
    if (state == M::NodeBuddy && !TreeChecks::IsMarked(FBuddies, node)) {
        TreeChecks::ClearTreeChecks(FBuddies);
        TreeChecks::SetMarked(FBuddies, node, true);
        TreeChecks::SyncGroupCheck(FBuddies, node);
        FView.viewport()->update();
    } else if (state != M::NodeBuddy && state != M::NodeDistMember) {
        return;
    }
    RunDefaultService([this] { RunDefaultAction(); });
}

// Enter on a team member is reported as handled although DoubleClickNode does no more than select
// it. False leaves the key to the caller.
bool TBuddyCommands::TV_BuddyKeyDown(int key, const QModelIndex &node)
{
    const int state = FBuddies.StateAt(node);
    const bool person = state == M::NodeBuddy || state == M::NodeDistMember || state == M::NodeTeamMember;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (person) {
            DoubleClickNode(node);
            return true;
        }
        auto *tree = qobject_cast<QTreeView *>(&FView);
        if (!tree || !FBuddies.GroupAt(node))
            return false;
        tree->setExpanded(node, !tree->isExpanded(node));
        return true;
    }
    if (key != Qt::Key_Delete)
        return false;
    if (state == M::NodeGroup && FBuddies.GroupAt(node))
        FWindow.SendGDE("1", FieldText(FBuddies.GroupAt(node)->GroupID()));
    else if (state == M::NodeBuddy)
        Mui_BuddyDeleteInGroupClick();
    else
        return false;
    return true;
}

// A missing UserInfo counts as 0 and so leads to the choice dialog. The action is captured by
// value because it may run after this call has returned.
void TBuddyCommands::RunDefaultService(const std::function<void()> &onSelect)
{
    const int service = UserInfo ? UserInfo->DefaultService5 : 0;
    if (service < 1 || service > 3) {
        FWindow.Contacts().ShowSelectDefaultService(nullptr, [onSelect](QWidget *) {
            if (onSelect)
                onSelect();
        });
        return;
    }
    if (onSelect)
        onSelect();
}

// Reads DefaultService5 afresh, so a choice stored by the dialog takes effect: 1 opens a message,
// 2 a dialog, 3 a mini dialog. Any other value does nothing. The people served are the marked
// ones; the current node only decides whether to go on.
void TBuddyCommands::RunDefaultAction()
{
    const QModelIndex current = FView.selectionModel() ? FView.selectionModel()->currentIndex() : QModelIndex();
    const int state = FBuddies.StateAt(current);
    if ((state != M::NodeGroup && state != M::NodeBuddy) || !UserInfo)
        return;
    switch (UserInfo->DefaultService5) {
    case 1:
        Mui_BuddyMsgClick();
        break;
    case 2:
        Mui_BuddyDialogClick();
        break;
    case 3:
        Mui_BuddyDialogMiniClick();
        break;
    default:
        break;
    }
}

// Without a plug-in host the request is dropped silently; a message that cannot be delivered is
// logged.
void TBuddyCommands::StartMemoPlugIn(const QByteArray &key, int command, const QByteArray &contents)
{
    PlugInHostServices *host = FWindow.PlugInHost();
    if (!host)
        return;
    // The plug-in has to be running before the message is sent, so the start comes first and is
    // skipped when it is already loaded.
    if (!host->IsPlugInLoaded(MemoPlugIn))
        host->RunPlugIn(&FWindow, MemoPlugIn, TArrBuddyInfo(), QByteArrayList(6), QString::fromUtf8("메모장"), 3);
    TPlugInMessage message;
    message.MsgType = MemoMessage;
    message.Text = key;
    message.Data = contents;
    message.Number = command;
    if (!host->SendToPlugInMessage(MemoPlugIn, message))
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("StartMemoPlugIn: the memo plug-in did not start"));
}
