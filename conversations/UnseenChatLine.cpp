#include "conversations/UnseenChatLine.h"

#include "conversations/ChatLines.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/Rtf.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "protocol/uMsgPacketInfo.h"

#include <QHash>

namespace chatlines {

namespace {

// The sender as the window would have named him: the person himself, a buddy of his list, or
// whoever the packet says.
TBuddyInfo SenderRecord(const TMsgPacketData &line, bool own)
{
    TBuddyInfo record;
    if (own) {
        record.SetUID(line.SenderID);
        record.SetName(Cp949::fromUnicode(UserInfo->UserName));
        record.SetStatusCode(UserInfo->StatusCode);
        record.SetStatusMessage(Cp949::fromUnicode(UserInfo->StatusMessage));
        return record;
    }
    if (UserInfo)
        if (const TBuddyInfo *buddy = UserInfo->BuddyList().FindBuddy(line.SenderID, "-1", KindSet({1, 2, 3})))
            return *buddy;
    record.SetUID(line.SenderID);
    record.SetName(line.SenderName);
    return record;
}

// Per program run: the codes windows filed their sessions under.
QHash<QByteArray, QString> &FiledSessions()
{
    static QHash<QByteArray, QString> filed;
    return filed;
}

} // namespace

void FileSessionAs(const QByteArray &session, const QString &filedAs)
{
    if (filedAs == QString::fromUtf8(session))
        FiledSessions().remove(session);
    else
        FiledSessions().insert(session, filedAs);
}

QString FiledSessionAs(const QByteArray &session)
{
    return FiledSessions().value(session);
}

bool StoreUnseenLine(HistoryServices &history, const TMsgPacketData &line, const QDateTime &serverTime)
{
    if (line.SessionCode.isEmpty() || line.SenderID.isEmpty())
        return false;
    const bool own = UserInfo && line.SenderID == Cp949::fromUnicode(UserInfo->UserID);
    // The person's own words came back from the server after he closed the chat: he wrote them,
    // so they are kept only where he keeps his chats.
    if (own && UserInfo->AutoSaveHistoryDialog3 != 1)
        return true;
    const TBuddyInfo sender = SenderRecord(line, own);
    QString caption;
    TBuddyInfoList::GetTreeCaption(&sender, true, caption);
    const QString plain = line.BodyText.isEmpty() ? line.Header.PlainMessage : Rtf::PlainText(line.BodyText);
    // The sender and the person: the message box lists the chat by its members, also when no
    // other line of it was stored.
    TRcvUserInfoList members;
    if (!own)
        members.append({Cp949::toUnicode(sender.UID()), Cp949::toUnicode(sender.Name()), QStringLiteral("R")});
    if (UserInfo)
        members.append({UserInfo->UserID, UserInfo->UserName, QStringLiteral("R")});
    // Someone else's line is stored whatever the setting, as a line that never reached its partner
    // is: the person never saw it and nothing else holds it now.
    return history.SaveUndeliveredInDialog(FiledSessions().value(line.SessionCode, QString::fromUtf8(line.SessionCode)),
                                           Cp949::toUnicode(line.SenderID), QStringLiteral("P"), line.Packet,
                                           TCommonClass::MakeUniqueCode(), NameHeader(caption, serverTime), plain,
                                           serverTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), members, plain);
}

} // namespace chatlines
