#include "client/UnavailableServices.h"
#include "conversations/NoticePopups.h"
#include "conversations/uNotifyPopupGroupware.h"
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
void contacts(const char *operation)
{
    LogUnavailable("ContactsServices", operation);
}
} // namespace

int UnavailableConversations::SendMsgFormCount()
{
    LogUnavailable("ConversationServices", "SendMsgFormCount");
    return 0;
}
QWidget *UnavailableConversations::CreateSendMsg(QWidget *)
{
    LogUnavailable("ConversationServices", "CreateSendMsg");
    return nullptr;
}
int UnavailableConversations::AddRecvBuddy(QWidget *, const TBuddyInfo &, bool)
{
    LogUnavailable("ConversationServices", "AddRecvBuddy");
    return -1;
}
int UnavailableConversations::AddRefBuddy(QWidget *, const TBuddyInfo &, bool)
{
    LogUnavailable("ConversationServices", "AddRefBuddy");
    return -1;
}
int UnavailableConversations::AddHRefBuddy(QWidget *, const TBuddyInfo &, bool)
{
    LogUnavailable("ConversationServices", "AddHRefBuddy");
    return -1;
}
void UnavailableConversations::DisplayHRefBuddies(QWidget *)
{
    LogUnavailable("ConversationServices", "DisplayHRefBuddies");
}
void UnavailableConversations::DisplayRecvBuddies(QWidget *)
{
    LogUnavailable("ConversationServices", "DisplayRecvBuddies");
}
void UnavailableConversations::DisplayRefBuddies(QWidget *)
{
    LogUnavailable("ConversationServices", "DisplayRefBuddies");
}
int UnavailableConversations::RecvBuddyCount(QWidget *)
{
    LogUnavailable("ConversationServices", "RecvBuddyCount");
    return 0;
}
QWidget *UnavailableConversations::FindSendMsgByKey(const QByteArray &)
{
    LogUnavailable("ConversationServices", "FindSendMsgByKey");
    return nullptr;
}
QWidget *UnavailableConversations::FindSendMsgBySession(const QByteArray &)
{
    LogUnavailable("ConversationServices", "FindSendMsgBySession");
    return nullptr;
}
void UnavailableConversations::RequestMKR(QWidget *, quint8, const QByteArray &, const QString &)
{
    LogUnavailable("ConversationServices", "RequestMKR");
}
void UnavailableConversations::SaveInSendMSG(QWidget *, const QByteArray &)
{
    LogUnavailable("ConversationServices", "SaveInSendMSG");
}
void UnavailableConversations::ReceiveMSA(QWidget *, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveMSA");
}
QWidget *UnavailableConversations::OpenSendMsgTo(QWidget *, const TArrBuddyInfo &, int, bool, const QStringList &,
                                                 const QString &)
{
    LogUnavailable("ConversationServices", "OpenSendMsgTo");
    return nullptr;
}
void UnavailableConversations::ShowForeground(QWidget *)
{
    LogUnavailable("ConversationServices", "ShowForeground");
}
int UnavailableConversations::DialogCount()
{
    LogUnavailable("ConversationServices", "DialogCount");
    return 0;
}
QWidget *UnavailableConversations::CreateDialog(QWidget *, bool, bool)
{
    LogUnavailable("ConversationServices", "CreateDialog");
    return nullptr;
}
int UnavailableConversations::AddRequestBuddy(QWidget *, const TBuddyInfo &, bool)
{
    LogUnavailable("ConversationServices", "AddRequestBuddy");
    return -1;
}
QWidget *UnavailableConversations::ExistDialogSession(const QByteArray &)
{
    LogUnavailable("ConversationServices", "ExistDialogSession");
    return nullptr;
}
QWidget *UnavailableConversations::FindDialogBySession(const QByteArray &)
{
    LogUnavailable("ConversationServices", "FindDialogBySession");
    return nullptr;
}
QWidget *UnavailableConversations::FindDialogByKey(const QByteArray &)
{
    LogUnavailable("ConversationServices", "FindDialogByKey");
    return nullptr;
}
TDialogInfo UnavailableConversations::DialogInfo(QWidget *)
{
    LogUnavailable("ConversationServices", "DialogInfo");
    return {};
}
void UnavailableConversations::SetMiniMode(QWidget *, bool)
{
    LogUnavailable("ConversationServices", "SetMiniMode");
}
void UnavailableConversations::MakeSession(QWidget *, const QByteArray &)
{
    LogUnavailable("ConversationServices", "MakeSession");
}
void UnavailableConversations::MImg_AudioChatClick(QWidget *)
{
    LogUnavailable("ConversationServices", "MImg_AudioChatClick");
}
int UnavailableConversations::ChangeSession(QWidget *, const TBuddyInfo &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ChangeSession");
    return -1;
}
void UnavailableConversations::CloseByBuddySession(const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "CloseByBuddySession");
}
void UnavailableConversations::RequestMKS(QWidget *, quint8, const QByteArray &, const QString &)
{
    LogUnavailable("ConversationServices", "RequestMKS");
}
void UnavailableConversations::RequestERS(QWidget *, const QString &)
{
    LogUnavailable("ConversationServices", "RequestERS");
}
void UnavailableConversations::ReceiveAWY(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveAWY");
}
void UnavailableConversations::ReceivePFC(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceivePFC");
}
void UnavailableConversations::ReceiveSHK(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveSHK");
}
void UnavailableConversations::ReceiveINK(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveINK");
}
void UnavailableConversations::ReceiveAUC(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveAUC");
}
void UnavailableConversations::ReceiveACI(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveACI");
}
void UnavailableConversations::ReceiveP2PCommand(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveP2PCommand");
}
void UnavailableConversations::ReceiveIPI(QWidget *, bool, const QByteArray &, int, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveIPI");
}
void UnavailableConversations::AudioChatStep(QWidget *, TAudioChatStep, const QByteArray &)
{
    LogUnavailable("ConversationServices", "AudioChatStep");
}
bool UnavailableConversations::AudioChatCSPResult(QWidget *, QTcpSocket *)
{
    LogUnavailable("ConversationServices", "AudioChatCSPResult");
    return false;
}
void UnavailableConversations::ReceiveMKS(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveMKS");
}
void UnavailableConversations::ReceiveEXS(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveEXS");
}
void UnavailableConversations::ReceiveERS(QWidget *, const QByteArray &, const QByteArray &, const TBuddyInfo &)
{
    LogUnavailable("ConversationServices", "ReceiveERS");
}
void UnavailableConversations::ReceiveSMB(QWidget *, const QByteArray &, const TBuddyInfo &)
{
    LogUnavailable("ConversationServices", "ReceiveSMB");
}
void UnavailableConversations::DialogReceiveMSA(QWidget *)
{
    LogUnavailable("ConversationServices", "DialogReceiveMSA");
}
void UnavailableConversations::ReceiveTYP(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveTYP");
}
void UnavailableConversations::ReceiveCFS(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceiveCFS");
}
void UnavailableConversations::ReceiveMKSRefused(QWidget *)
{
    LogUnavailable("ConversationServices", "ReceiveMKSRefused");
}

void UnavailableConversations::LoadOriginalMsg(QWidget *, const TMsgPacket &, const TMsgHeader &, const QString &, bool,
                                               bool, bool, const TQuoteTexts &)
{
    LogUnavailable("ConversationServices", "LoadOriginalMsg");
}

void UnavailableConversations::ProtectRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &, bool)
{
    LogUnavailable("ConversationServices", "ProtectRecvMsgByKey");
}

void UnavailableConversations::ImportantRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &, bool)
{
    LogUnavailable("ConversationServices", "ImportantRecvMsgByKey");
}

void UnavailableConversations::ReceivePICAll(const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ReceivePICAll");
}

void UnavailableConversations::ReceiveSFS(QWidget *)
{
    LogUnavailable("ConversationServices", "ReceiveSFS");
}
void UnavailableConversations::OpenUnreadMsgForms(int, int)
{
    LogUnavailable("ConversationServices", "OpenUnreadMsgForms");
}
int UnavailableConversations::ReadAllForms(int)
{
    LogUnavailable("ConversationServices", "ReadAllForms");
    return -1;
}
bool UnavailableConversations::ShowRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "ShowRecvMsgByKey");
    return false;
}
void UnavailableConversations::OpenStoredRecvMsg(const TMsgPacketRecv &, const QDateTime &, bool, bool)
{
    LogUnavailable("ConversationServices", "OpenStoredRecvMsg");
}
void UnavailableConversations::CloseRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &)
{
    LogUnavailable("ConversationServices", "CloseRecvMsgByKey");
}
void UnavailableConversations::CloseRecvMsgBySession(const QByteArray &)
{
    LogUnavailable("ConversationServices", "CloseRecvMsgBySession");
}
bool UnavailableConversations::CloseNoticePopup(const QString &code, const QString &notifyType)
{
    if (FNotices)
        return TFrm_NotifyPopupGroupware::CloseByNotice(code, notifyType);
    LogUnavailable("ConversationServices", "CloseNoticePopup");
    return false;
}
void UnavailableConversations::MakeConfirmText(const QByteArray &, QString &, QString &)
{
    LogUnavailable("ConversationServices", "MakeConfirmText");
}
// Not stored, so not acknowledged: the server keeps the note for a build that can show it.
bool UnavailableConversations::ViewRecvMsg(const TMsgPacketData &, bool, bool)
{
    LogUnavailable("ConversationServices", "ViewRecvMsg");
    return false;
}
bool UnavailableConversations::SaveInDialog(const TMsgPacketData &)
{
    LogUnavailable("ConversationServices", "SaveInDialog");
    return false;
}
void UnavailableConversations::ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose,
                                                   bool show)
{
    if (FNotices)
        FNotices->ShowMail(data, playSound, autoClose, show);
    else
        LogUnavailable("ConversationServices", "ShowNotifyPopupMail");
}
void UnavailableConversations::ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound,
                                                        bool autoClose, bool show)
{
    if (FNotices)
        FNotices->ShowGroupware(data, playSound, autoClose, show);
    else
        LogUnavailable("ConversationServices", "ShowNotifyPopupGroupware");
}
FileDownloadWindow *UnavailableConversations::CreateFileDownload(QWidget *owner, int left, int top, bool uniqueName,
                                                                 bool showURLName, bool openAfterDownload)
{
    return new TFrm_FileDownload(owner, left, top, uniqueName, showURLName, openAfterDownload, {}, FDownloadHooks);
}
int UnavailableConversations::ConnectedDialogCount()
{
    LogUnavailable("ConversationServices", "ConnectedDialogCount");
    return 0;
}
int UnavailableConversations::ConnectedFormCount()
{
    LogUnavailable("ConversationServices", "ConnectedFormCount");
    return 0;
}
bool UnavailableConversations::IsMSInUse(const QString &, quint16)
{
    LogUnavailable("ConversationServices", "IsMSInUse");
    return false;
}
int UnavailableConversations::FormCountOfMS(const QString &, quint16)
{
    LogUnavailable("ConversationServices", "FormCountOfMS");
    return 0;
}
int UnavailableConversations::DialogCountOfMS(const QString &, quint16)
{
    LogUnavailable("ConversationServices", "DialogCountOfMS");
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
void UnavailableContacts::ShowAddBuddyForm(QWidget *)
{
    contacts("ShowAddBuddyForm");
}
void UnavailableContacts::ShowAboutForm(QWidget *)
{
    contacts("ShowAboutForm");
}
void UnavailableContacts::ShowDeleteBuddy(const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &)
{
    contacts("ShowDeleteBuddy");
}
void UnavailableContacts::ShowAddGroupForm(const QByteArray &, const TArrBuddyInfo &, const QByteArray &)
{
    contacts("ShowAddGroupForm");
}
void UnavailableContacts::ShowReplaceGroup(const QByteArray &, const QByteArray &, const QByteArray &)
{
    contacts("ShowReplaceGroup");
}
void UnavailableContacts::ShowAddLinkGroup(quint8)
{
    contacts("ShowAddLinkGroup");
}
void UnavailableContacts::ShowAddLinkUrl(const QByteArray &, const QByteArray &, quint8)
{
    contacts("ShowAddLinkUrl");
}
void UnavailableContacts::ShowReplaceLinkUrl(const QByteArray &, const QByteArray &, const QByteArray &,
                                             const QByteArray &, const QByteArray &, quint8)
{
    contacts("ShowReplaceLinkUrl");
}
void UnavailableContacts::UpdatePublicCheck()
{
    contacts("UpdatePublicCheck");
}
void UnavailableContacts::ShowChangeNick(const QByteArray &, const QByteArray &)
{
    contacts("ShowChangeNick");
}
void UnavailableContacts::ShowSelectDefaultService(QWidget *, std::function<void(QWidget *)>)
{
    contacts("ShowSelectDefaultService");
}

void UnavailableContacts::ShowSelectBuddy(const QString &, int, std::function<void(const TArrBuddyInfo &)>)
{
    contacts("ShowSelectBuddy");
}

void UnavailableContacts::ShowChooseBuddy(const QString &, int, bool, const TArrBuddyInfo &,
                                          std::function<void(const TArrBuddyInfo &)>)
{
    contacts("ShowChooseBuddy");
}

void UnavailableContacts::ShowViewPicture(QWidget *, const QString &)
{
    contacts("ShowViewPicture");
}

int UnavailableTransfer::SendFileWindowCount()
{
    LogUnavailable("TransferServices", "SendFileWindowCount");
    return 0;
}
QWidget *UnavailableTransfer::CreateSendFile(QWidget *, const QByteArray &)
{
    LogUnavailable("TransferServices", "CreateSendFile");
    return nullptr;
}
int UnavailableTransfer::SendFileAddReceiver(QWidget *, const TBuddyInfo &)
{
    LogUnavailable("TransferServices", "SendFileAddReceiver");
    return -1;
}
void UnavailableTransfer::SendFileRefreshReceivers(QWidget *)
{
    LogUnavailable("TransferServices", "SendFileRefreshReceivers");
}
QWidget *UnavailableTransfer::CreateSendFile1N(QWidget *)
{
    LogUnavailable("TransferServices", "CreateSendFile1N");
    return nullptr;
}
int UnavailableTransfer::SendFile1NAddReceiver(QWidget *, const TBuddyInfo &, bool)
{
    LogUnavailable("TransferServices", "SendFile1NAddReceiver");
    return -1;
}
void UnavailableTransfer::SendFile1NRefreshReceivers(QWidget *)
{
    LogUnavailable("TransferServices", "SendFile1NRefreshReceivers");
}
QWidget *UnavailableTransfer::CreateRecvFile(QWidget *, const QByteArray &)
{
    LogUnavailable("TransferServices", "CreateRecvFile");
    return nullptr;
}
void UnavailableTransfer::RecvFileSetSender(QWidget *, const TBuddyInfo &)
{
    LogUnavailable("TransferServices", "RecvFileSetSender");
}
void UnavailableTransfer::SendFileShowStored(QWidget *, const QString &, const QStringList &)
{
    LogUnavailable("TransferServices", "SendFileShowStored");
}
void UnavailableTransfer::RecvFileShowStored(QWidget *, const QString &, const QList<TFileTransferInfo> &)
{
    LogUnavailable("TransferServices", "RecvFileShowStored");
}
void UnavailableTransfer::ShowForeground(QWidget *)
{
    LogUnavailable("TransferServices", "ShowForeground");
}
void UnavailableTransfer::ShowNoActivate(QWidget *)
{
    LogUnavailable("TransferServices", "ShowNoActivate");
}
QWidget *UnavailableTransfer::SendFileFindBySessionCode(const QByteArray &)
{
    LogUnavailable("TransferServices", "SendFileFindBySessionCode");
    return nullptr;
}
QWidget *UnavailableTransfer::RecvFileFindBySessionCode(const QByteArray &)
{
    LogUnavailable("TransferServices", "RecvFileFindBySessionCode");
    return nullptr;
}
QWidget *UnavailableTransfer::SendFileFindByKey(const QByteArray &)
{
    LogUnavailable("TransferServices", "SendFileFindByKey");
    return nullptr;
}
QString UnavailableTransfer::SendFileMSAddress(QWidget *)
{
    LogUnavailable("TransferServices", "SendFileMSAddress");
    return {};
}
void UnavailableTransfer::FileStep(QWidget *, TFileStep)
{
    LogUnavailable("TransferServices", "FileStep");
}
void UnavailableTransfer::TryDirectConnect(QWidget *, const QByteArray &, const QByteArray &, int)
{
    LogUnavailable("TransferServices", "TryDirectConnect");
}
bool UnavailableTransfer::StartAsServer(QWidget *, QTcpSocket *)
{
    LogUnavailable("TransferServices", "StartAsServer");
    return false;
}
void UnavailableTransfer::SendFileConnectRelayServer(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("TransferServices", "SendFileConnectRelayServer");
}
void UnavailableTransfer::StartSendByRelay(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("TransferServices", "StartSendByRelay");
}
void UnavailableTransfer::RecvFileConnectRelayServer(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("TransferServices", "RecvFileConnectRelayServer");
}
void UnavailableTransfer::StartReceiveByRelay(QWidget *, const QByteArray &, const QByteArray &)
{
    LogUnavailable("TransferServices", "StartReceiveByRelay");
}
void UnavailableTransfer::MakeFileSession(QWidget *, quint8, const QByteArray &, const QString &)
{
    LogUnavailable("TransferServices", "MakeFileSession");
}
void UnavailableTransfer::EnterFileSession(QWidget *, const QString &)
{
    LogUnavailable("TransferServices", "EnterFileSession");
}
void UnavailableTransfer::ReceiveMKF(QWidget *, const QByteArray &)
{
    LogUnavailable("TransferServices", "ReceiveMKF");
}
void UnavailableTransfer::ReceiveSMF(QWidget *)
{
    LogUnavailable("TransferServices", "ReceiveSMF");
}
void UnavailableTransfer::ReceiveSLF(QWidget *, qint64)
{
    LogUnavailable("TransferServices", "ReceiveSLF");
}
void UnavailableTransfer::ReceiveERF(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &)
{
    LogUnavailable("TransferServices", "ReceiveERF");
}
void UnavailableTransfer::ReceiveRMF(QWidget *, const QByteArray &)
{
    LogUnavailable("TransferServices", "ReceiveRMF");
}
void UnavailableTransfer::ReceiveRLF(QWidget *, const QByteArray &, const TFileTransferInfo &, qint64, int, int)
{
    LogUnavailable("TransferServices", "ReceiveRLF");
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
