#include "client/UnavailableServices.h"
#include "conversations/NoticePopups.h"
#include "core/LogThread.h"

#include <QMutex>
#include <QSet>

void LogUnavailable(const char *className, const char *operation)
{
    // Once per operation: a service called on every packet must not flood the log.
    static QMutex mutex;
    static QSet<QByteArray> logged;
    const QByteArray key = QByteArray(className) + '.' + operation;
    {
        QMutexLocker lock(&mutex);
        if (logged.contains(key))
            return;
        logged.insert(key);
    }
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("%1 > not available in this build").arg(QString::fromLatin1(key)));
}

namespace {
void conversations(const char *operation)
{
    LogUnavailable("ConversationServices", operation);
}
void contacts(const char *operation)
{
    LogUnavailable("ContactsServices", operation);
}
} // namespace

TFrm_Dialog *UnavailableConversations::FindDialogByKey(const QByteArray &)
{
    conversations("FindDialogByKey");
    return nullptr;
}
void UnavailableConversations::SaveInSendMSG(const QByteArray &)
{
    conversations("SaveInSendMSG");
}
void UnavailableConversations::ReceiveMSA(const QByteArray &)
{
    conversations("ReceiveMSA");
}
void UnavailableConversations::OpenUnreadMsgForms(int, int)
{
    conversations("OpenUnreadMsgForms");
}
int UnavailableConversations::ReadAllForms(int)
{
    conversations("ReadAllForms");
    return -1;
}
void UnavailableConversations::MakeConfirmText(const QByteArray &, QString &, QString &)
{
    conversations("MakeConfirmText");
}
// Not stored, so not acknowledged: the server keeps the note for a build that can show it.
bool UnavailableConversations::ViewRecvMsg(const TMsgPacketData &, bool, bool)
{
    conversations("ViewRecvMsg");
    return false;
}
bool UnavailableConversations::SaveInDialog(const TMsgPacketData &)
{
    conversations("SaveInDialog");
    return false;
}
void UnavailableConversations::ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose,
                                                   bool show)
{
    if (FNotices)
        FNotices->ShowMail(data, playSound, autoClose, show);
    else
        conversations("ShowNotifyPopupMail");
}
void UnavailableConversations::ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound,
                                                        bool autoClose, bool show)
{
    if (FNotices)
        FNotices->ShowGroupware(data, playSound, autoClose, show);
    else
        conversations("ShowNotifyPopupGroupware");
}
FileDownloadWindow *UnavailableConversations::CreateFileDownload(QWidget *owner, int left, int top, bool uniqueName,
                                                                 bool showURLName, bool openAfterDownload)
{
    return new TFrm_FileDownload(owner, left, top, uniqueName, showURLName, openAfterDownload, {}, FDownloadHooks);
}
int UnavailableConversations::ConnectedDialogCount()
{
    conversations("ConnectedDialogCount");
    return 0;
}
int UnavailableConversations::ConnectedFormCount()
{
    conversations("ConnectedFormCount");
    return 0;
}
bool UnavailableConversations::IsMSInUse(const QString &, quint16)
{
    conversations("IsMSInUse");
    return false;
}
int UnavailableConversations::FormCountOfMS(const QString &, quint16)
{
    conversations("FormCountOfMS");
    return 0;
}
int UnavailableConversations::DialogCountOfMS(const QString &, quint16)
{
    conversations("DialogCountOfMS");
    return 0;
}

void UnavailableContacts::OpenFloating(TBuddyInfo &, const QPoint &, bool)
{
    contacts("OpenFloating");
}
void UnavailableContacts::SaveAllFloatingPositions()
{
    contacts("SaveAllFloatingPositions");
}
void UnavailableContacts::ShowViewBuddyInfo(const TViewBuddyInfo &)
{
    contacts("ShowViewBuddyInfo");
}
void UnavailableContacts::ReceiveSearchResult(const QByteArray &, int, int, const TSearchBuddyInfo &,
                                              const QByteArray &, const QByteArray &, int)
{
    contacts("ReceiveSearchResult");
}
void UnavailableContacts::ReceiveRBD(int, int, int, const QByteArray &, const TBuddyInfo &)
{
    contacts("ReceiveRBD");
}
void UnavailableContacts::ReceiveRBB(int, int, int, const QByteArray &, const TBuddyInfo &)
{
    contacts("ReceiveRBB");
}
void UnavailableContacts::EditMyListAddBuddy(const TBuddyInfo &)
{
    contacts("EditMyListAddBuddy");
}
void UnavailableContacts::EditMyListDeleteBuddy(const QByteArray &, const QByteArray &)
{
    contacts("EditMyListDeleteBuddy");
}
void UnavailableContacts::EditMyListAddGroup(const TGroupInfo &)
{
    contacts("EditMyListAddGroup");
}
void UnavailableContacts::EditMyListDeleteGroup(const QByteArray &, int)
{
    contacts("EditMyListDeleteGroup");
}
void UnavailableContacts::ShowRequestBuddyState(const QByteArray &, const QByteArray &, const QByteArray &,
                                                const QByteArray &)
{
    contacts("ShowRequestBuddyState");
}
void UnavailableContacts::ShowRecvBuddy(const TDatPacketData &)
{
    contacts("ShowRecvBuddy");
}
void UnavailableContacts::ShowLockPrompt(std::function<bool(const QString &)>)
{
    contacts("ShowLockPrompt");
}
void UnavailableContacts::ShowChangePassword()
{
    contacts("ShowChangePassword");
}
void UnavailableContacts::OpenUserSearch(const QString &)
{
    contacts("OpenUserSearch");
}
void UnavailableContacts::ShowMyInfoViewer()
{
    contacts("ShowMyInfoViewer");
}
void UnavailableContacts::ShowDeleteBuddy(const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &)
{
    contacts("ShowDeleteBuddy");
}

TFrm_SendFile *UnavailableTransfer::SendFileFindBySessionCode(const QByteArray &)
{
    LogUnavailable("TransferServices", "SendFileFindBySessionCode");
    return nullptr;
}
TFrm_RecvFile *UnavailableTransfer::RecvFileFindBySessionCode(const QByteArray &)
{
    LogUnavailable("TransferServices", "RecvFileFindBySessionCode");
    return nullptr;
}
int UnavailableTransfer::SendFileActiveSessionCount()
{
    LogUnavailable("TransferServices", "SendFileActiveSessionCount");
    return 0;
}
int UnavailableTransfer::RecvFileActiveSessionCount()
{
    LogUnavailable("TransferServices", "RecvFileActiveSessionCount");
    return 0;
}
int UnavailableTransfer::SendFileCloseByMSConnection(const QString &, quint16)
{
    LogUnavailable("TransferServices", "SendFileCloseByMSConnection");
    return 0;
}
int UnavailableTransfer::RecvFileCloseByMSConnection(const QString &, quint16)
{
    LogUnavailable("TransferServices", "RecvFileCloseByMSConnection");
    return 0;
}
