// Groups and searches on the session server: creating, renaming and deleting buddy groups, the
// user searches of the add-buddy, member-search and same-name windows, and the lists of users
// who hold or block the user.
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/GroupDeletePlan.h"
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "contacts/ContactsServices.h"
#include "core/GroupInfoList.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"

#include <exception>

// --- Groups ---

void TFrm_Main_Orlin::SendGAD(const QByteArray &kind, const QByteArray &name, const QByteArray &parentId,
                              const TArrBuddyInfo &buddies, const QByteArray &state)
{
    // The waiting buddies are kept in the user record's group list, and ShutDown leaves that
    // record null.
    if (!UserInfo)
        return;
    // The buddies join the group once the answer names its id.
    for (const TBuddyInfo &buddy : buddies) {
        const QByteArray id = FieldText(buddy.UID());
        if (state == "3")
            SendBSM("3", id);
        // The new group has no id yet, so each buddy waits under the group's name. The requests
        // are recorded before the GAD line goes out, so they are in place when ReceiveGAD looks
        // for them. With no buddies only the line is sent.
        UserInfo->GroupList().AddGroupRequest(name, id, state);
    }
    SendSessionLine(SessionCommandLine("GAD", {kind, name, parentId}));
}

void TFrm_Main_Orlin::SendGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name)
{
    // Only asks the server: the local name stays as it is until ReceiveGRN sets it.
    SendSessionLine(SessionCommandLine("GRN", {kind, groupId, name}));
}

void TFrm_Main_Orlin::SendGDE(const QByteArray &kind, const QByteArray &groupId)
{
    if (!UserInfo)
        return;
    // The plan is worked out from the local records before anything is sent. Nothing is removed
    // locally here; a group leaves the list and the tree when ReceiveGDE handles the server's
    // answer.
    const TGroupDeletePlan plan = PlanGroupDelete(*UserInfo, kind.toInt(), RecordText(groupId));
    if (plan.Refused) {
        ShowInformation(MainCaption, plan.Text);
        return;
    }
    // The plan's text doubles as the question here and as the reason for a refusal above.
    // Answering no sends nothing.
    if (!AskYesNo(MainCaption, plan.Text))
        return;
    // The steps go out in the plan's order. A plan of two buddy steps and one group step gives two
    // SendBDE calls and then one GDE line, which carries the step's own id and the kind given by
    // the caller.
    for (const TGroupDeleteStep &step : plan.Steps) {
        if (step.Kind == TGroupDeleteStep::DeleteBuddy)
            SendBDE(FieldText(step.Id), FieldText(step.GroupId), QByteArray(), false);
        else
            SendSessionLine(SessionCommandLine("GDE", {kind, FieldText(step.Id)}));
    }
}

void TFrm_Main_Orlin::ReceiveGAD(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name,
                                 const QByteArray &nameEn, const QByteArray &parentId, const QByteArray &sortOrder,
                                 const QByteArray &level, const QByteArray &depth, const QByteArray &pathCodes,
                                 const QByteArray &value)
{
    if (!UserInfo)
        return;
    try {
        TGroupInfoList &groups = UserInfo->GroupList();
        auto group = std::make_unique<TGroupInfo>();
        // Text that is not a number reads as kind 0, and the cast keeps only the range 0 to 255.
        group->SetKind(quint8(kind.toInt()));
        // The answer carries no owner, so the group is given to the current user.
        group->SetOwnerID(RecordText(UserInfo->UserID.toUtf8()));
        group->SetGroupID(RecordText(groupId));
        group->SetName(RecordText(name));
        group->SetNameEn(RecordText(nameEn));
        group->SetParentID(RecordText(parentId));
        group->SetSortOrder(RecordText(sortOrder));
        group->SetLevel(RecordText(level));
        group->SetDepth(RecordText(depth));
        group->SetPathCodes(RecordText(pathCodes));
        group->SetSortKey(RecordText(value));
        // AddGroup receives the owning pointer itself and may empty it, so the steps below work
        // through this plain pointer.
        TGroupInfo *added = group.get();
        // A negative result ends the work here: the tree, the waiting buddies and the contacts
        // windows hear nothing of the group.
        if (groups.AddGroup(group, true) < 0)
            return;
        if (FBuddyModel) {
            const QModelIndex node = FBuddyModel->AddGroupNode(*added, true);
            if (node.isValid() && FTV_Buddy) {
                // The parent is opened first so that the new node, selected next, can be seen.
                FTV_Buddy->expand(node.parent());
                FTV_Buddy->setCurrentIndex(node);
            }
        }
        // Sends the buddies that SendGAD left waiting, now that the group has an id and is in the
        // list. The name is passed as it came, not through RecordText, because SendGAD stored the
        // requests under the unconverted name.
        groups.DoGroupRequest(name, groupId, BuddyAddSender());
        Contacts().EditMyListAddGroup(*added);
        ClearTreeChecks();
        RefreshShownTree();
    } catch (const std::exception &e) {
        // The error ends only this command; steps completed before it, such as the group added to
        // the list, are not undone.
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.ReceiveGAD > ") + e.what());
    }
}

void TFrm_Main_Orlin::ReceiveGRN(const QByteArray &kind, const QByteArray &groupId, const QByteArray &name)
{
    if (!UserInfo)
        return;
    // An answer for a group this user's list does not hold changes nothing.
    TGroupInfo *group = UserInfo->GroupList().FindGroup(RecordText(groupId), kind.toInt());
    if (!group)
        return;
    group->SetName(RecordText(name));
    // Sorted after the new name is set, so the tree is ordered with the new name in place.
    if (FBuddyModel)
        FBuddyModel->SortAll();
    RefreshShownTree();
}

void TFrm_Main_Orlin::ReceiveGDE(const QByteArray &kind, const QByteArray &groupId)
{
    if (!UserInfo)
        return;
    try {
        TGroupInfoList &groups = UserInfo->GroupList();
        const QByteArray id = RecordText(groupId);
        const TGroupInfo *group = groups.FindGroup(id, kind.toInt());
        // A repeated answer ends here, since the first one already took the group out of the list.
        if (!group)
            return;
        // The node goes first: the list frees the group's records with it.
        if (FBuddyModel)
            FBuddyModel->DeleteGroupNode(*group, false);
        groups.DeleteGroup(id, kind.toInt());
        RefreshShownTree();
        // The id and kind are passed instead of the group pointer, which must not be used once
        // DeleteGroup has run.
        Contacts().EditMyListDeleteGroup(groupId, kind.toInt());
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_Main_Orlin.ReceiveGDE > ") + e.what());
    }
}

// --- Searches and the lists of the options dialog ---

void TFrm_Main_Orlin::SendSBY(const QByteArray &page, const QByteArray &target, const QByteArray &value3,
                              const QByteArray &value4, const QByteArray &value5, const QByteArray &value6)
{
    SendSessionLine(SessionCommandLine("SBY", {page, target, value3, value4, value5, value6}));
}

void TFrm_Main_Orlin::SendSBN(const QByteArray &page, const QByteArray &target, const QByteArray &value3,
                              const QByteArray &value4, const QByteArray &value5, const QByteArray &value6)
{
    SendSessionLine(SessionCommandLine("SBN", {page, target, value3, value4, value5, value6}));
}

void TFrm_Main_Orlin::RouteSearchResult(const QByteArray &origin, int index, int count, const TSearchBuddyInfo &result,
                                        const QByteArray &requestKey, const QByteArray &code, int paging)
{
    // "" the add-buddy window. "SB" (member search) and "MSB" (same-name choice) answer windows
    // this program does not have: they are noted in the log, so a service desk sees them.
    if (origin == "SB" || origin == "MSB") {
        // The code is filled in last, so a percent sign inside it cannot be taken for one of the
        // other markers.
        TLogThread::Log(
            QStringLiteral("EVENT"),
            QStringLiteral("Member search answer %1 (item %2, count %3, code %4) not shown: no window takes it")
                .arg(QString::fromLatin1(origin))
                .arg(index)
                .arg(count)
                .arg(QString::fromUtf8(code)));
        return;
    }
    if (!origin.isEmpty()) {
        TLogThread::Log(QStringLiteral("EVENT"),
                        QStringLiteral("Search result of unknown origin dropped: ") + QString::fromUtf8(origin));
        return;
    }
    // Reached only with an empty origin, as the tests above return for all others.
    Contacts().ReceiveSearchResult(origin, index, count, result, requestKey, code, paging);
}

void TFrm_Main_Orlin::ReceiveSBY(int a, int b, int c, const QByteArray &code, const QByteArray &target,
                                 const QByteArray &key, const TSearchBuddyInfo &found)
{
    // The target that came back with the answer decides the window. The three numbers arrive as a,
    // b and c and are passed on as index, count and paging.
    RouteSearchResult(target, a, b, found, key, code, c);
}

void TFrm_Main_Orlin::ReceiveSBN(int index, int count, const TSearchBuddyInfo &result, const QByteArray &requestKey,
                                 const QByteArray &tag, const QByteArray &code, int flag)
{
    // Here the tag plays the part of the origin and the flag that of the paging value, so both
    // kinds of search answer share one routing rule.
    RouteSearchResult(tag, index, count, result, requestKey, code, flag);
}

void TFrm_Main_Orlin::SendRBD(int page)
{
    // The page travels as decimal text: page 2 is sent as the single character "2".
    SendSessionLine(SessionCommandLine("RBD", {QByteArray::number(page)}));
}

void TFrm_Main_Orlin::SendRBB(int page)
{
    SendSessionLine(SessionCommandLine("RBB", {QByteArray::number(page)}));
}

void TFrm_Main_Orlin::ReceiveRBD(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user)
{
    // The answer is handed on unchanged; no user record or list of the main window is touched.
    Contacts().ReceiveRBD(a, b, c, code, user);
}

void TFrm_Main_Orlin::ReceiveRBB(int a, int b, int c, const QByteArray &code, const TBuddyInfo &user)
{
    Contacts().ReceiveRBB(a, b, c, code, user);
}
