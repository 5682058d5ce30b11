// The buddy tab's commands on a selected group, the small commands of the buddy popup (request
// again, remote control, floating label, message box, member lists) and adding a member of a
// distributed group to a new group.
#include "client/BuddyCommands.h"
#include "client/BuddyTreeModel.h"
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "contacts/ContactsServices.h"
#include "core/UserInfo.h"

#include <QCursor>

namespace {
using M = TBuddyTreeModel;
} // namespace

void TBuddyCommands::Mui_GroupNew_SubClick()
{
    if (const QModelIndex node = Selected(M::NodeGroup); node.isValid())
        FWindow.Contacts().ShowAddGroupForm("1", {}, FBuddies.GroupAt(node)->GroupID());
}

void TBuddyCommands::Mui_GroupReplaceClick()
{
    if (const QModelIndex node = Selected(M::NodeGroup); node.isValid()) {
        const TGroupInfo &g = *FBuddies.GroupAt(node);
        FWindow.Contacts().ShowReplaceGroup(g.ParentID(), g.GroupID(), g.Name());
    }
}

void TBuddyCommands::Mui_GroupDeleteClick()
{
    // The request asks first and refuses to delete the last group.
    if (const QModelIndex node = Selected(M::NodeGroup); node.isValid())
        FWindow.SendGDE(QByteArray::number(FBuddies.GroupAt(node)->Kind()),
                        FieldText(FBuddies.GroupAt(node)->GroupID()));
}

void TBuddyCommands::Mui_GroupMsgClick()
{
    // With offline buddies shown apart, the note goes to those online.
    if (const QModelIndex node = Selected(M::NodeGroup); node.isValid())
        FWindow.OpenGroupSendMsgWindow(*FBuddies.GroupAt(node), true, false, UserInfo && UserInfo->BuddyView == 1);
}

void TBuddyCommands::Mui_GroupDialogClick()
{
    if (const QModelIndex node = Selected(M::NodeGroup); node.isValid())
        FWindow.OpenGroupDialogWindow(*FBuddies.GroupAt(node), true);
}

void TBuddyCommands::Mui_GroupDialogMiniClick()
{
    if (const QModelIndex node = Selected(M::NodeGroup); node.isValid())
        FWindow.OpenGroupMiniDialogWindow(*FBuddies.GroupAt(node), true);
}

void TBuddyCommands::Mui_GroupSMSClick()
{
    if (const QModelIndex node = Selected(M::NodeGroup); node.isValid())
        FWindow.OpenGroupSendSMSWindow(*FBuddies.GroupAt(node), true, UserInfo && UserInfo->BuddyView == 1);
}

void TBuddyCommands::Mui_BuddyReBSMClick()
{
    const QModelIndex node = Selected(M::NodeBuddy);
    if (const TBuddyInfo *b = node.isValid() ? FBuddies.BuddyAt(node) : nullptr; b && !b->UID().isEmpty())
        FWindow.SendBAD(FieldText(b->UID()), FieldText(b->GroupID()), "1", 0);
}

void TBuddyCommands::Mui_BuddyFloatingClick(int state)
{
    if (const QModelIndex node = Selected(state); node.isValid())
        FWindow.ShowBuddyFloating({*FBuddies.BuddyAt(node)}, QCursor::pos());
}

void TBuddyCommands::Mui_BuddyHistoryClick()
{
    FWindow.ShowHistoryForm(0);
}

bool TBuddyCommands::Mui_BuddySendBuddyClick(int mode)
{
    const QModelIndex node = Selected(M::NodeBuddy);
    if (!node.isValid())
        return false;
    ShowSendBuddyForm(FWindow, {*FBuddies.BuddyAt(node)}, mode);
    return true;
}

QWidget *TBuddyCommands::ShowSendBuddyForm(TFrm_Main_Orlin &window, const TArrBuddyInfo &buddies, int mode)
{
    return window.Contacts().ShowSendBuddyForm(buddies, mode);
}

void TBuddyCommands::Mui_DistBuddyAddInNewGroupClick()
{
    const QModelIndex node = Selected(M::NodeDistMember);
    if (!node.isValid())
        return;
    // The new group's request carries the person by id alone.
    TBuddyInfo person;
    person.SetUID(FBuddies.BuddyAt(node)->UID());
    person.SetKind(1);
    FWindow.Contacts().ShowAddGroupForm("1", {person}, QByteArray());
}
