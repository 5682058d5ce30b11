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

// LinkUserId compares against this value, and the requests also carry the link type as decimal
// text, so type 1 travels as the character "1" and not as a raw byte.
constexpr quint8 OrganisationLinks = 1;

// Gives an empty id while there is no user record, so a request built then still goes out, with an
// empty user field.
QByteArray OwnId()
{
    return UserInfo ? UserInfo->UserID.toUtf8() : QByteArray();
}

// With linkType 1 the packet's user field is empty; any other type, say 2, puts the own id there.
// The type itself still travels inside the line, so the two must come from the same argument.
QByteArray LinkUserId(quint8 linkType)
{
    // The organisation's links belong to no one user.
    return linkType == OrganisationLinks ? QByteArray() : OwnId();
}

} // namespace

// Common exit of the LGA to LBS requests: it wraps a finished command line in a packet for the
// given service and writes it to the service socket. Without that socket the request is dropped
// silently, and callers get no result to test.
void TFrm_Main_Orlin::SendServiceLine(const QByteArray &service, const QByteArray &userId, const QByteArray &line)
{
    if (!FSocket_SS)
        return;
    // The unique code is made here and not handed back, so a caller cannot use it to match an
    // answer to its request.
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

// Carries both the old and the new group id, in that order; swapping them would still compile,
// since both are plain byte arrays.
void TFrm_Main_Orlin::SendLUR(quint8 linkType, const QByteArray &entryId, const QByteArray &name,
                              const QByteArray &path, const QByteArray &oldGroupId, const QByteArray &newGroupId,
                              const QByteArray &kind)
{
    SendServiceLine(
        "1", LinkUserId(linkType),
        SessionCommandLine("LUR", {QByteArray::number(linkType), entryId, name, path, oldGroupId, newGroupId, kind}));
}

void TFrm_Main_Orlin::SendLUD(quint8 linkType, const QByteArray &entryId, const QByteArray &groupId,
                              const QByteArray &kind)
{
    SendServiceLine("1", LinkUserId(linkType),
                    SessionCommandLine("LUD", {QByteArray::number(linkType), entryId, groupId, kind}));
}

// The own id is sent for every link type here, organisation links included, unlike the LGA, LUA,
// LUR and LUD requests, which go through LinkUserId.
void TFrm_Main_Orlin::SendLGL(int page, quint8 linkType)
{
    SendServiceLine("1", OwnId(), SessionCommandLine("LGL", {QByteArray::number(page), QByteArray::number(linkType)}));
}

// The page leads and the link type comes last, whereas LGA, LUA, LUR and LUD put the type first.
void TFrm_Main_Orlin::SendLUL(int page, const QByteArray &groupId, quint8 linkType)
{
    SendServiceLine("1", OwnId(),
                    SessionCommandLine("LUL", {QByteArray::number(page), groupId, QByteArray::number(linkType)}));
}

// The groupware lists: the word alone, service 6.
void TFrm_Main_Orlin::SendLBM()
{
    SendServiceLine("6", OwnId(), SessionCommandLine("LBM", {}));
}

void TFrm_Main_Orlin::SendLON()
{
    SendServiceLine("6", OwnId(), SessionCommandLine("LON", {}));
}

void TFrm_Main_Orlin::SendLAM()
{
    SendServiceLine("6", OwnId(), SessionCommandLine("LAM", {}));
}

void TFrm_Main_Orlin::SendLBB()
{
    SendServiceLine("6", OwnId(), SessionCommandLine("LBB", {}));
}

void TFrm_Main_Orlin::SendLBS()
{
    SendServiceLine("6", OwnId(), SessionCommandLine("LBS", {}));
}

// Falls back to index 0 while the buddy model does not exist.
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

// The hash is sent exactly as given, so the caller must have computed it already.
void TFrm_Main_Orlin::SendCPW(const QByteArray &userId, const QByteArray &passwordHash)
{
    SendSessionLine(SessionCommandLine("CPW", {userId, passwordHash}));
}

void TFrm_Main_Orlin::SendUCR(const QByteArray &settings)
{
    // The one request line without CR LF. The values inside were escaped by the caller; the
    // whole text is escaped once more as the field it is.
    SendSessionLine(SessionCommandLine("UCR", {settings}).chopped(2));
}

void TFrm_Main_Orlin::SendPIC(const QByteArray &windowKey, const QByteArray &userId, const QByteArray &kind,
                              const QByteArray &pictureName)
{
    // Built once so that the session and the FMSList send get the same bytes.
    const QByteArray line = SessionCommandLine("PIC", {windowKey, userId, kind, pictureName});
    SendSessionLine(line);
    if (FMSList)
        FMSList->SendTextByBas(QStringLiteral("-1"), 0, line);
}

QByteArray TFrm_Main_Orlin::CurrentStatusCode()
{
    return UserInfo ? UserInfo->StatusCode : QByteArray();
}

// Takes the first entry of the list; value(0) yields an empty string when the list is empty, so
// callers must be ready for an empty host.
QString TFrm_Main_Orlin::FileServerHost()
{
    return FIniMessengerInfo ? FIniMessengerInfo->FSList.value(0) : QString();
}
