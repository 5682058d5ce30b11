// Buddies on the session server: adding, deleting, answering add requests, blocking, nicknames,
// moving and copying between groups, and the user-information card; the requests and the answers
// that keep the user's buddy list, the tree and the open windows in step.
#include "client/BuddyTreeModel.h"
#include "client/MainWindow.h"
#include "client/MainWindowErrors.h"
#include "client/SessionCommandLine.h"
#include "contacts/ContactsServices.h"
#include "core/BuddyInfoList.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/BuddyAnswerRecord.h"

#include <exception>

// --- Requests ---

int TFrm_Main_Orlin::SendBAD(const QByteArray &buddyId, const QByteArray &groupId, const QByteArray &third, int)
{
    // The unnamed last argument is not sent, and the result is a fixed 1 that says nothing about
    // whether the line went out.
    SendSessionLine(SessionCommandLine("BAD", {buddyId, groupId, third}));
    return 1;
}

// Without confirm the deletion line goes out at once with the ids as given. With confirm nothing
// is sent from here: the user's own record (kind 1) is looked up only to fill the dialog.
void TFrm_Main_Orlin::SendBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag, bool confirm)
{
    if (!confirm) {
        SendSessionLine(SessionCommandLine("BDE", {id, groupId, flag}));
        return;
    }
    // The dialog asks whether to block as well and sends the deletion itself.
    const TBuddyInfo *buddy =
        UserInfo ? UserInfo->BuddyList().FindBuddy(RecordText(id), RecordText(groupId), KindSet({1})) : nullptr;
    // With no such record, or before UserInfo exists, the dialog still opens, with an empty block
    // flag and name. The ids are passed in record form, unlike the fields of the line above.
    Contacts().ShowDeleteBuddy(RecordText(groupId), buddy ? buddy->BlockFlag() : QByteArray(),
                               buddy ? buddy->Name() : QByteArray(), RecordText(id));
}

void TFrm_Main_Orlin::SendBSM(const QByteArray &state, const QByteArray &id)
{
    SendSessionLine(SessionCommandLine("BSM", {state, id}));
}

void TFrm_Main_Orlin::SendBBL(const QByteArray &id, const QByteArray &flag)
{
    SendSessionLine(SessionCommandLine("BBL", {id, flag}));
}

void TFrm_Main_Orlin::SendBNK(const QByteArray &id, const QByteArray &nick)
{
    SendSessionLine(SessionCommandLine("BNK", {id, nick}));
}

void TFrm_Main_Orlin::SendBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                              const QByteArray &fourth)
{
    SendSessionLine(SessionCommandLine("BMV", {id, fromGroup, toGroup, fourth}));
}

void TFrm_Main_Orlin::SendBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                              const QByteArray &fourth)
{
    SendSessionLine(SessionCommandLine("BCP", {id, fromGroup, toGroup, fourth}));
}

// The fields do not travel in argument order: requestKey, origin and userId go first and kind
// comes last as decimal text, so kind 2 ends the line as "2".
void TFrm_Main_Orlin::SendBIN(quint8 kind, const QByteArray &requestKey, const QByteArray &userId,
                              const QByteArray &origin)
{
    SendSessionLine(SessionCommandLine("BIN", {requestKey, origin, userId, QByteArray::number(kind)}));
}

// --- Answers ---

void TFrm_Main_Orlin::ReceiveBAD(const QByteArray &code, const TBuddyInfo &buddy)
{
    if (!UserInfo)
        return;
    try {
        TBuddyInfoList &list = UserInfo->BuddyList();
        const QByteArray id = buddy.UID();
        // What the person's other records say now, before the new one joins them.
        const TBuddyInfo *before = list.FindBuddy(id, "-1", KindSet({1, 2, 3}));
        // The presence is copied out of the old record here because nothing below may rely on that
        // pointer once AddBuddy has changed the list.
        const bool existed = before != nullptr;
        const QByteArray status = existed ? before->StatusCode() : QByteArray();
        const QByteArray message = existed ? before->StatusMessage() : QByteArray();
        const int option = existed ? before->StatusNumber() : 0;
        // Only code "10" adds a record. With another code the list stays as it is, but the
        // presence step further down still runs.
        if (code == "10") {
            auto copy = std::make_unique<TBuddyInfo>(buddy);
            // The raw pointer is taken before AddBuddy, since the list owns the record afterwards
            // and the node and the contacts window still need it.
            TBuddyInfo *added = copy.get();
            // A refused record ends the whole answer: no node is made and no presence is asked
            // for.
            if (list.AddBuddy(copy, true) < 0)
                return;
            if (existed) {
                // Placed by the presence the person's other records already know (a colleague of
                // the chart is online), not by the answer's: the BSN below changes nothing for
                // those records, so it would leave the new node under the offline group.
                added->SetStatusCode(status);
                added->SetStatusMessage(message);
                added->SetStatusNumber(option);
            }
            if (FBuddyModel)
                FBuddyModel->AddBuddyNode(*added, true);
            Contacts().EditMyListAddBuddy(*added);
            RefreshShownTree();
        }
        // A person already known needs no question to the server: the saved presence is replayed
        // as if a BSN answer had come, with values turned back into field form, so that option 3
        // travels as "3". Somebody new who is in a group has no presence yet, so it is requested.
        if (existed)
            // The message travels escaped, as a BSN answer carries it.
            ReceiveBSN(FieldText(id), true, FieldText(status), EncodeDOP(FieldText(message)),
                       QByteArray::number(option), true, false);
        else if (buddy.InGroup())
            SendBSN(FieldText(id), "1", QByteArray());
    } catch (const std::exception &e) {
        LogMainWindowError("ReceiveBAD", e);
    }
}

// Takes one of the user's own records out of the tree and the list. The ids must be in record form
// and UserInfo must be set, as neither is checked here.
void TFrm_Main_Orlin::DeleteBuddyRecord(const QByteArray &id, const QByteArray &groupId, const QByteArray &reason)
{
    TBuddyInfoList &list = UserInfo->BuddyList();
    // The node goes first because the tree is given the record itself, which the list drops in the
    // next step.
    if (const TBuddyInfo *buddy = list.FindBuddy(id, groupId, KindSet({1})); buddy && FBuddyModel)
        FBuddyModel->DeleteBuddyNode(*buddy, false);
    list.DeleteBuddy(reason, id, groupId, KindSet({1}));
}

void TFrm_Main_Orlin::ReceiveBDE(const QByteArray &id, const QByteArray &groupId, const QByteArray &flag)
{
    if (!UserInfo)
        return;
    try {
        const QByteArray localId = RecordText(id);
        // Group "-1" means every group: a person held in groups "3" and "5" gets one
        // DeleteBuddyRecord call for each.
        if (groupId != "-1") {
            DeleteBuddyRecord(localId, RecordText(groupId), flag);
        } else {
            // The groups are collected before anything is deleted, because deleting inside the
            // loop would change the list under its index.
            QByteArrayList groups;
            const TBuddyInfoList &list = UserInfo->BuddyList();
            for (int i = list.Count() - 1; i >= 0; --i)
                if (const TBuddyInfo *buddy = list.Item(i); buddy->Kind() == 1 && buddy->UIDView() == localId)
                    groups << buddy->GroupID();
            for (const QByteArray &group : groups)
                DeleteBuddyRecord(localId, group, flag);
        }
        // The contacts window is told once, with the ids as received, so it has to understand "-1"
        // itself.
        Contacts().EditMyListDeleteBuddy(id, groupId);
        RefreshShownTree();
    } catch (const std::exception &e) {
        LogMainWindowError("ReceiveBDE", e);
    }
}

void TFrm_Main_Orlin::ReceiveBSM(const QByteArray &state, const QByteArray &value3, const QByteArray &otherId,
                                 const QByteArray &otherName, const QByteArray &value6)
{
    if (!UserInfo)
        return;
    // State "1" only shows the request. The list and the tree do not change until a later state
    // arrives.
    if (state == "1") {
        Contacts().ShowRequestBuddyState(otherId, otherName, value3, value6);
        return;
    }
    TBuddyInfoList &list = UserInfo->BuddyList();
    const QByteArray id = RecordText(otherId);
    if (state == "2") {
        // A person who has a record of kind 2 or 3 keeps the present relation. The tree is
        // refreshed in either case.
        if (!list.FindBuddy(id, "-1", KindSet({2, 3})))
            list.SetBuddyRelationState(id, 2);
    } else if (state == "3") {
        // After state "3" the person's presence is asked for, as it is for a new buddy in
        // ReceiveBAD.
        list.SetBuddyRelationState(id, 3);
        SendBSN(otherId, "1", QByteArray());
    } else {
        return;
    }
    if (FBuddyModel)
        FBuddyModel->BuddyChanged(id);
    RefreshShownTree();
}

void TFrm_Main_Orlin::ReceiveBBL(const QByteArray &code, const QByteArray &id, const QByteArray &flag)
{
    if (!UserInfo)
        return;
    TBuddyInfoList &list = UserInfo->BuddyList();
    const QByteArray localId = RecordText(id);
    if (code == "30") {
        // Somebody blocked or unblocked the user: the person shows offline, or asks again.
        list.SetBuddyBlockedByFlag(localId, flag.isEmpty() ? "N" : "Y");
        // An empty flag means unblocked, so the real presence has to be fetched. Otherwise an
        // "OFF" presence is fed through ReceiveBSN, which needs no answer from the server.
        if (flag.isEmpty())
            SendBSN(id, "1", QByteArray());
        else
            ReceiveBSN(id, true, "OFF", QByteArray(), QByteArray(), true, false);
        return;
    }
    // Only code "10" changes the user's own block flag. Other codes leave it alone and merely
    // redraw the person.
    if (code == "10")
        list.SetBuddyBlockFlag(localId, flag.isEmpty() ? "N" : "Y");
    if (FBuddyModel)
        FBuddyModel->BuddyChanged(localId);
    RefreshShownTree();
}

void TFrm_Main_Orlin::ReceiveBNK(const QByteArray &id, const QByteArray &nick)
{
    if (!UserInfo)
        return;
    const QByteArray localId = RecordText(id);
    // The nickname is set by person and not by group, so no group is needed here.
    UserInfo->BuddyList().SetBuddyNick(localId, RecordText(nick));
    if (FBuddyModel)
        FBuddyModel->BuddyChanged(localId);
    RefreshShownTree();
}

// Shared by BMV and BCP. The ids must be in record form and UserInfo must be set, which both
// callers see to.
void TFrm_Main_Orlin::CopyBuddyToGroup(const QByteArray &id, const QByteArray &oldGroup, const QByteArray &newGroup,
                                       bool move)
{
    TBuddyInfoList &list = UserInfo->BuddyList();
    // A move can only start from the user's own record (kind 1), since it deletes the source. A
    // copy may also start from kinds 2 and 3, which stay where they are.
    const TBuddyInfo *old = list.FindBuddy(id, oldGroup, move ? KindSet({1}) : KindSet({1, 2, 3}));
    if (!old)
        return;
    // A move keeps the user's own block of the person: deleting the old record writes that flag
    // into the person's remaining records.
    const QByteArray reason = YNToBool(old->BlockFlag()) ? QByteArray("1") : QByteArray();
    auto copy = std::make_unique<TBuddyInfo>(*old);
    copy->SetGroupID(newGroup);
    // A copy taken from kind 2 or 3 has to become one of the user's own records, otherwise later
    // lookups for kind 1 would miss it.
    copy->SetKind(1);
    TBuddyInfo *added = copy.get();
    // The new record is added before the old one is deleted, so a refused move leaves the person
    // in the old group.
    if (list.AddBuddy(copy, true) < 0)
        return;
    // A copy adds one node and leaves the others alone. A move changes two groups, so the tree is
    // rebuilt below.
    if (!move) {
        if (FBuddyModel)
            FBuddyModel->AddBuddyNode(*added, true);
        RefreshShownTree();
        return;
    }
    list.DeleteBuddy(reason, id, oldGroup, KindSet({1}));
    if (FBuddyModel)
        FBuddyModel->RebuildBuddyTree(true);
    RefreshShownTree();
}

void TFrm_Main_Orlin::ReceiveBMV(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                                 const QByteArray &)
{
    if (!UserInfo)
        return;
    try {
        CopyBuddyToGroup(RecordText(id), RecordText(fromGroup), RecordText(toGroup), true);
    } catch (const std::exception &e) {
        LogMainWindowError("ReceiveBMV", e);
    }
}

void TFrm_Main_Orlin::ReceiveBCP(const QByteArray &id, const QByteArray &fromGroup, const QByteArray &toGroup,
                                 const QByteArray &)
{
    if (!UserInfo)
        return;
    try {
        CopyBuddyToGroup(RecordText(id), RecordText(fromGroup), RecordText(toGroup), false);
    } catch (const std::exception &e) {
        LogMainWindowError("ReceiveBCP", e);
    }
}

void TFrm_Main_Orlin::ShowBuddyInfo(const QByteArray &echo1, const QByteArray &echo2, const TViewBuddyInfo &info)
{
    // An answer with an echo belongs to a window that asked for itself.
    if (!echo1.isEmpty() || !echo2.isEmpty() || !UserInfo)
        return;
    // The card is shown first. Its detail and picture are then stored for the person, so the tree
    // can use them after the card is closed.
    Contacts().ShowViewBuddyInfo(info);
    TBuddyInfoList &list = UserInfo->BuddyList();
    const QByteArray id = info.Buddy.UID();
    list.SetBuddyDetail(id, info.Buddy.ProfileBlock());
    list.SetBuddyPicture(id, info.Buddy.PictureBlock());
    if (FBuddyModel)
        FBuddyModel->BuddyChanged(id);
}

void TFrm_Main_Orlin::ReceiveBIF(const QByteArray &tag1, const QByteArray &tag2, const TViewBuddyInfo &info)
{
    ShowBuddyInfo(tag1, tag2, info);
}

void TFrm_Main_Orlin::ReceiveBIN(const QByteArray &mark1, const QByteArray &mark2, const TViewBuddyInfo &info)
{
    ShowBuddyInfo(mark1, mark2, info);
}
