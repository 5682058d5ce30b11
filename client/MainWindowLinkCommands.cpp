// The launcher-link requests as service packets, the own account's requests, and the small answers
// the picker and the contacts dialogs ask of the window.
#include "client/BuddyTreeModel.h"
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "core/CommonClass.h"
#include "core/IniMessengerInfo.h"
#include "core/UserInfo.h"
#include "protocol/BotPacket.h"
#include "protocol/CSocket_CT_SS.h"
#include "protocol/MSList.h"

namespace {

constexpr quint8 OrganisationLinks = 1;

QByteArray LinkUserId(quint8 linkType)
{
    // The organisation's links belong to no one user.
    return linkType == OrganisationLinks || !UserInfo ? QByteArray() : UserInfo->UserID.toUtf8();
}

} // namespace

void TFrm_Main_Orlin::SendServiceLine(const QByteArray &service, const QByteArray &userId, const QByteArray &line)
{
    if (!FSocket_SS)
        return;
    const TBotPacketSend packet(service, QByteArray(), TCommonClass::MakeUniqueCode().toUtf8(), userId, line, 0);
    FSocket_SS->SendText(packet.Frame);
}

void TFrm_Main_Orlin::SendLGA(quint8 linkType, const QByteArray &name, const QByteArray &kind)
{
    SendServiceLine("1", LinkUserId(linkType), SessionCommandLine("LGA", {QByteArray::number(linkType), name, kind}));
}

void TFrm_Main_Orlin::SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path,
                              const QByteArray &groupId, const QByteArray &kind)
{
    SendServiceLine("1", LinkUserId(linkType),
                    SessionCommandLine("LUA", {QByteArray::number(linkType), name, path, groupId, kind}));
}

void TFrm_Main_Orlin::SendLUR(quint8 linkType, const QByteArray &entryId, const QByteArray &name,
                              const QByteArray &path, const QByteArray &oldGroupId, const QByteArray &newGroupId,
                              const QByteArray &kind)
{
    SendServiceLine(
        "1", LinkUserId(linkType),
        SessionCommandLine("LUR", {QByteArray::number(linkType), entryId, name, path, oldGroupId, newGroupId, kind}));
}

int TFrm_Main_Orlin::GetStatusImageIndex(const TBuddyInfo &buddy)
{
    return FBuddyModel ? FBuddyModel->GetStatusImageIndex(buddy) : 0;
}

QIcon TFrm_Main_Orlin::StatusImage(int imageIndex)
{
    return TBuddyTreeModel::ImageOf(imageIndex);
}

void TFrm_Main_Orlin::SetLastActiveWnd(QWidget *window)
{
    FLastActiveWnd = window;
}

void TFrm_Main_Orlin::SendCPW(const QByteArray &userId, const QByteArray &passwordHash)
{
    SendSessionLine(SessionCommandLine("CPW", {userId, passwordHash}));
}

void TFrm_Main_Orlin::SendUCR(const QByteArray &settings)
{
    // The one request line without CR LF: the values inside are escaped by the caller.
    SendSessionLine("UCR " + settings);
}

void TFrm_Main_Orlin::SendPIC(const QByteArray &windowKey, const QByteArray &userId, const QByteArray &kind,
                              const QByteArray &pictureName)
{
    const QByteArray line = SessionCommandLine("PIC", {windowKey, userId, kind, pictureName});
    SendSessionLine(line);
    if (FMSList)
        FMSList->SendTextByBas(QStringLiteral("-1"), 0, line);
}

QByteArray TFrm_Main_Orlin::CurrentStatusCode()
{
    return UserInfo ? UserInfo->StatusCode : QByteArray();
}

QString TFrm_Main_Orlin::FileServerHost()
{
    return FIniMessengerInfo ? FIniMessengerInfo->FSList.value(0) : QString();
}
