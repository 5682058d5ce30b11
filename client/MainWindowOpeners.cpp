// Openers that start a service for one user id, for windows that know only an id and a name
// (the message box, the received note). A person outside the user's lists gets a temporary
// record that the openers accept.
#include "client/MainWindow.h"
#include "core/BuddyInfoList.h"
#include "core/UserInfo.h"
#include "core/uType.h"

bool TFrm_Main_Orlin::PersonRecord(const QByteArray &userId, const QByteArray &userName, TBuddyInfo &record)
{
    const TBuddyInfoList &list = UserInfo->BuddyList();
    const TBuddyInfo *known = list.FindBuddy(userId, "-1", KindSet({1, 2, 3}));
    if (!known)
        known = list.FindBuddy(userId, "-1", KindSet({3}));
    if (known) {
        record = *known;
        return true;
    }
    QByteArray orgCode, userPart, orgName, orgOrder;
    SplitIDPrefix(userId, orgCode, userPart);
    GetTopClassName(orgCode, orgName);
    GetTopClassOrder(orgCode, orgOrder);
    TBuddyInfoList::MakeBuddyInfo(orgCode, orgName, orgOrder, userId, userId, userName, QByteArray(), QByteArray(),
                                  record);
    record.SetRelationState(3);
    return false;
}

void TFrm_Main_Orlin::OpenForUserId(const QByteArray &userId, const QByteArray &userName, bool askState,
                                    const std::function<bool(const TArrBuddyInfo &)> &open)
{
    if (userId.isEmpty() || !UserInfo)
        return;
    TArrBuddyInfo buddies(1);
    const bool known = PersonRecord(userId, userName, buddies[0]);
    // Not refused as offline: the server tells the real state afterwards.
    if (!known)
        buddies[0].SetStatusCode("ONL");
    if (open(buddies) && !known && askState)
        SendBSN(userId, "1", QByteArray());
}

TFrm_Dialog *TFrm_Main_Orlin::OpenDialogToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    TFrm_Dialog *window = nullptr;
    OpenForUserId(userId, userName, true, [&](const TArrBuddyInfo &b) { return (window = OpenDialogWindow(b)); });
    return window;
}

QWidget *TFrm_Main_Orlin::SendFileToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, true, [&](const TArrBuddyInfo &b) { return (window = OpenSendFileWindow(b)); });
    return window;
}

QWidget *TFrm_Main_Orlin::SendMsgToUserId(QObject *, const QByteArray &userId, const QByteArray &userName,
                                          bool newWindow)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, true,
                  [&](const TArrBuddyInfo &b) { return (window = OpenSendMsgWindow(b, newWindow)); });
    return window;
}

QWidget *TFrm_Main_Orlin::SendSMSToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, false, [&](const TArrBuddyInfo &b) { return (window = OpenSendSMSWindow(b)); });
    return window;
}

QWidget *TFrm_Main_Orlin::SendEmailToUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, false, [&](const TArrBuddyInfo &b) { return (window = OpenWriteEmail(b)); });
    return window;
}

QWidget *TFrm_Main_Orlin::RemoteControlUserId(QObject *, const QByteArray &userId, const QByteArray &userName)
{
    QWidget *window = nullptr;
    OpenForUserId(userId, userName, true, [&](const TArrBuddyInfo &b) { return (window = OpenRemoteControl(b)); });
    return window;
}
