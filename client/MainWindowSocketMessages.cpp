// What the connections hand the main window besides their login results: complete notes and
// chat lines of the message servers, data and service packets of the session server. Notes go
// to a received-note window and are acknowledged once stored; chat lines to their chat window;
// packets for a plug-in to the plug-in; member lists to their window; e-mail and approval
// notices to their pop-ups and the history.
#include "client/MainWindow.h"
#include "client/MainWindowErrors.h"
#include "client/NoteArrival.h"
#include "client/ServicePackets.h"
#include "client/SessionCommandLine.h"
#include "contacts/ContactsServices.h"
#include "contacts/PlugInHostServices.h"
#include "conversations/ConversationServices.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "platform/Messages.h"
#include "protocol/BotPacket.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/MSList.h"
#include "protocol/SendPacketThread.h"
#include "protocol/uMsgPacketInfo.h"

#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

namespace {

// Notification sources of the user's settings, in their stored order.
constexpr int NotifyBizletter = 0;
constexpr int NotifySaeall = 8;
constexpr int NotifyEapproval = 18;

const QString MailType = QStringLiteral("1001");
const QString MailName = QString::fromUtf8("전자우편");
const QString ApprovalType = QStringLiteral("1012");
const QString ApprovalName = QString::fromUtf8("전자결재");
const QByteArray FieldSeparator("\x0F");
// An unread count above this lets a new note be stored without its window staying open.
constexpr qint32 UnreadWindowLimit = 10;

QString Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool SoundOn()
{
    return UserInfo && UserInfo->SoundInfo() && UserInfo->SoundInfo()->UseSound;
}

} // namespace

void TFrm_Main_Orlin::WaitProcessingMessages(int milliseconds, std::function<void()> then)
{
    QTimer::singleShot(qMax(0, milliseconds), this, std::move(then));
}

void TFrm_Main_Orlin::HandleThreadRecvMsgPacket(const TRecvMsgPacket &packet)
{
    try {
        if (!packet.Data || !UserInfo || !FMSList)
            return;
        const TMsgPacketData &message = *packet.Data;
        const bool blocked = IsBlockedSender(UserInfo->BuddyList(), message.SenderID);
        const TNoteArrival arrival = DecideNoteArrival(message.S2, message.MessageKind, blocked, UserInfo->Locked);
        // Empty for a message the session server delivered: nothing to acknowledge there.
        const auto source = packet.Source.value<TCSocket_CT_MS_Data>();
        switch (arrival.Action) {
        case TNoteArrival::Note: {
            // At the end a note opens no window: unacknowledged, its server offers it again at
            // the next sign-in.
            if (FTakingLeftLines || FApplicationEnding)
                break;
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("HandleThreadRecvMsgPacket: ") +
                                                         Cp949::toUnicode(message.SenderID) + QStringLiteral(", ") +
                                                         Cp949::toUnicode(message.SessionCode));
            const bool tooMany = UserInfo->UnreadCount > UnreadWindowLimit;
            const bool show = arrival.ShowWindow;
            FMSList->AcknowledgeNote(source, message, [this, tooMany, show, source](const TMsgPacketData &note) {
                if (Conversations().ViewRecvMsg(note, tooMany, show))
                    return true;
                // Kept by the history until it can be stored: acknowledged then, while its server
                // is still connected (otherwise the server offers it again at the next sign-in),
                // and counted among the unread notes from then on.
                if (FDmHistory)
                    FDmHistory->WhenRecvMSGStored(
                        note.SenderID, note.SessionCode, note.UniqueCode,
                        [this, source, kind = note.MessageKind, sender = note.SenderID, session = note.SessionCode] {
                            // The acknowledgement names the note by these alone.
                            TMsgPacketData stored;
                            stored.MessageKind = kind;
                            stored.SenderID = sender;
                            stored.SessionCode = session;
                            if (FMSList)
                                FMSList->AcknowledgeNote(source, stored, [](const TMsgPacketData &) { return true; });
                            CheckNewMsg(false);
                        });
                return false;
            });
            break;
        }
        case TNoteArrival::Chat:
            // A line whose window has closed is stored by the conversations; only one that could
            // not be kept either is lost, and said so.
            if (!Conversations().SaveInDialog(message))
                LogMainWindowError(QStringLiteral("HandleThreadRecvMsgPacket"),
                                   QStringLiteral("a chat line of %1 from %2 was neither shown nor stored")
                                       .arg(Cp949::toUnicode(message.SessionCode), Cp949::toUnicode(message.SenderID)));
            break;
        case TNoteArrival::Drop:
            // A blocked sender's note is taken off the server without being kept or shown.
            if (arrival.Acknowledge)
                FMSList->AcknowledgeNote(source, message, [](const TMsgPacketData &) { return true; });
            break;
        }
    } catch (const std::exception &e) {
        LogMainWindowError(QStringLiteral("HandleThreadRecvMsgPacket"), e);
    }
}

void TFrm_Main_Orlin::StoreChatLinesLeftAtTheEnd()
{
    // The message-server connections hand their lines over by posting them to this window. Those
    // still queued when the event loop ended (a line that came while the program was held a
    // moment, just before a log-out) would go with the window: nobody has seen them and nothing
    // else holds them. Only the chat lines are taken; a note is offered again by its server, as it
    // was never acknowledged, and every other message goes with the window as before.
    FTakingLeftLines = true;
    const auto taken = qScopeGuard([this] { FTakingLeftLines = false; });
    QCoreApplication::sendPostedEvents(this, platform::WindowMessageEvent::type());
}

bool TFrm_Main_Orlin::SendToPlugIn(int plugInId, const TPlugInMessage &message, const char *operation)
{
    PlugInHostServices *host = PlugInHost();
    if (host && host->SendToPlugInMessage(plugInId, message))
        return true;
    TLogThread::Log(QStringLiteral("EVENT"),
                    QLatin1String(operation) +
                        QStringLiteral(": not delivered to plug-in %1, type %2").arg(plugInId).arg(message.MsgType));
    return false;
}

void TFrm_Main_Orlin::HandleThreadRecvDatPacket(std::shared_ptr<TDatPacketData> data)
{
    try {
        if (!data || !UserInfo)
            return;
        const TDatPacket &header = data->Header;
        // What a blocked sender sends reaches nobody, as with notes.
        if (IsBlockedSender(UserInfo->BuddyList(), header.SenderID)) {
            TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("HandleThreadRecvDatPacket: blocked sender ") +
                                                         Cp949::toUnicode(header.SenderID));
            return;
        }
        if (!header.PlugInID.isEmpty()) {
            TPlugInMessage message;
            message.MsgType = TPlugInMessage::PeerData;
            message.Text = header.SessionText;
            message.Data = data->Text;
            message.Dat = header;
            SendToPlugIn(NumberOr(header.PlugInID, -1), message, "HandleThreadRecvDatPacket");
            return;
        }
        const int type = NumberOr(header.TypeCode, -1);
        if (type == 100 || type == 101)
            Contacts().ShowRecvBuddy(*data);
    } catch (const std::exception &e) {
        LogMainWindowError(QStringLiteral("HandleThreadRecvDatPacket"), e);
    }
}

void TFrm_Main_Orlin::HandleThreadRecvBotPacket(std::shared_ptr<TBotPacketRecv> packet)
{
    try {
        if (!packet || !UserInfo)
            return;
        const TBotPacket &bot = packet->Packet;
        if (!bot.PlugInID.isEmpty()) {
            TPlugInMessage message;
            message.MsgType = TPlugInMessage::BotData;
            message.Text = bot.RequestID;
            message.Data = bot.Text;
            message.Bot = bot;
            SendToPlugIn(NumberOr(bot.PlugInID, -1), message, "HandleThreadRecvBotPacket");
        } else if (bot.Service == "MAIL") {
            if (UserInfo->NotifyView[NotifyBizletter])
                ShowMailNotice(bot);
        } else if (bot.Service == "OrlinWebNotice") {
            if (UserInfo->NotifyView[NotifySaeall])
                ShowWebNotice(bot);
        }
    } catch (const std::exception &e) {
        LogMainWindowError(QStringLiteral("HandleThreadRecvBotPacket"), e);
    }
}

void TFrm_Main_Orlin::ShowMailNotice(const TBotPacket &packet)
{
    TLogThread::Log(QStringLiteral("EVENT"),
                    QStringLiteral("MAIL Notice - Sender: ") + Cp949::toUnicode(packet.UserID));
    QByteArrayList fields;
    SplitToList(packet.Text, FieldSeparator, fields);
    if (fields.size() < 5)
        return;
    auto text = [&fields](int at) {
        return QString::fromUtf8(fields.at(at));
    };
    auto base64Text = [&fields](int at) {
        return QString::fromUtf8(QByteArray::fromBase64(fields.at(at)));
    };
    TNotifyPopupMailData data;
    data.SenderID = text(0);
    data.SenderName = base64Text(1);
    // The mail's document number, not a link: the pop-up form-encodes it into the alarm page.
    data.DocNo = text(2);
    data.Title = base64Text(3);
    data.Date = TCommonClass::StampToDateTimeText(text(4));
    data.DisplaySeconds = UserInfo->NotifyAutoCloseTime[NotifyBizletter] + 3;
    data.Code = TCommonClass::MakeUniqueCode();
    data.NotifyType = MailType;

    TNotifyHistory notice;
    notice.Code = data.Code;
    notice.NotifyType = MailType;
    notice.NotifyName = MailName;
    notice.SenderID = data.SenderID;
    notice.SenderName = data.SenderName;
    notice.Title = data.Title;
    notice.SendDate = data.Date;
    notice.RecvDate = Now();
    // Kept as it came: the message box builds the mail system's page from it, where it is
    // form-encoded into the query.
    notice.LinkURL = data.DocNo;
    // Kept at once: a logout during the wait must not lose it.
    if (DmHistory())
        DmHistory()->SaveInNotify(notice);

    const bool sound = SoundOn();
    const bool autoClose = UserInfo->NotifyAutoClose[NotifyBizletter];
    WaitProcessingMessages(MailPopupWaitMs, [this, data, sound, autoClose] {
        if (UserInfo && UserInfo->LoginState != 0)
            Conversations().ShowNotifyPopupMail(data, sound, autoClose, !UserInfo->Locked);
    });
}

void TFrm_Main_Orlin::ShowWebNotice(const TBotPacket &packet)
{
    TLogThread::Log(QStringLiteral("EVENT"),
                    QStringLiteral("OrlinWebNotice Notice - Sender: ") + Cp949::toUnicode(packet.UserID));
    QByteArrayList fields;
    SplitToList(packet.Text, FieldSeparator, fields);
    if (fields.size() < 2)
        return;
    TNotifyPopupGroupwareData data;
    data.TypeCode = ApprovalType;
    data.SystemName = ApprovalName;
    data.Text = QString::fromUtf8(fields.at(0));
    data.LinkURL = WebLinkOnly(QString::fromUtf8(fields.at(1)), QStringLiteral("HandleThreadRecvBotPacket"));
    data.DisplaySeconds = UserInfo->NotifyAutoCloseTime[NotifySaeall];
    data.UniqueCode = TCommonClass::MakeUniqueCode();
    data.NotifyType = ApprovalType;
    Conversations().ShowNotifyPopupGroupware(data, SoundOn(), UserInfo->NotifyAutoClose[NotifyEapproval],
                                             !UserInfo->Locked);

    TNotifyHistory notice;
    notice.Code = data.UniqueCode;
    notice.NotifyType = ApprovalType;
    notice.NotifyName = ApprovalName;
    notice.Title = data.Text;
    notice.RecvDate = Now();
    notice.LinkURL = data.LinkURL;
    if (DmHistory())
        DmHistory()->SaveInNotify(notice);
}

// A send record handed to the window for a send thread: queued there without a traffic copy.
void TFrm_Main_Orlin::HandlePushSendPacket(TSendPacketThread *thread, std::shared_ptr<TSendPacket> record)
{
    if (thread && record)
        thread->PushWithoutLog(std::make_unique<TSendPacket>(*record));
}
