/*
 * Gives the conversation, contact and transfer operations bodies that do no work. Each passes its
 * own name to its class's Unbuilt, which counts the call and goes on to LogUnavailable, and then
 * returns a neutral value where one is due. Arguments are left unnamed and untouched, so a null
 * window does no harm here and nothing carries over from one call to the next. The memory of what
 * has been logged is shared by the three classes and lasts as long as the process.
 */
#include "client/UnavailableServices.h"
#include "core/LogThread.h"

#include <QMutex>
#include <QSet>

// Writes one error line per class and operation. Callers pass null-terminated names; the two are
// joined by a dot to make the key.
void LogUnavailable(const char *className, const char *operation)
{
    // Once per operation: a service called on every packet must not flood the log.
    static QMutex mutex;
    // Static, so the first call from whichever class fills the same set that later calls consult.
    // It only grows, up to one entry for each distinct key.
    static QSet<QByteArray> logged;
    // For example "ConversationServices" and "CreateDialog" give
    // "ConversationServices.CreateDialog". The class part keeps equal operation names apart.
    const QByteArray key = QByteArray(className) + '.' + operation;
    {
        // The inner block ends the lock before the log is written, so other threads do not wait
        // for the logging and the mutex is not held while foreign code runs.
        QMutexLocker lock(&mutex);
        if (logged.contains(key))
            return;
        // Test and insert happen under one lock: of two threads arriving with the same new key,
        // one inserts and logs, and the other finds it and returns.
        logged.insert(key);
    }
    TLogThread::Log(QStringLiteral("ERROR"),
                    QStringLiteral("%1 > not available in this build").arg(QString::fromLatin1(key)));
}

// Common entry of the conversation operations.
void UnavailableConversations::Unbuilt(const char *operation)
{
    // Counted before the log decides, so repeats count too: three calls of one operation add 3
    // here but write one line.
    ++FCalls;
    LogUnavailable("ConversationServices", operation);
}
// Does the same for contacts under its own class name, which becomes the first half of the log
// key.
void UnavailableContacts::Unbuilt(const char *operation)
{
    ++FCalls;
    LogUnavailable("ContactsServices", operation);
}
// The class name matters here: ShowForeground exists for conversations and for transfers, and each
// gets its own log line.
void UnavailableTransfer::Unbuilt(const char *operation)
{
    ++FCalls;
    LogUnavailable("TransferServices", operation);
}

// Zero agrees with CreateSendMsg, which never makes a form to count.
int UnavailableConversations::SendMsgFormCount()
{
    Unbuilt("SendMsgFormCount");
    return 0;
}
// Callers must expect null and not use the result as a window. The parent gets no child.
QWidget *UnavailableConversations::CreateSendMsg(QWidget *)
{
    Unbuilt("CreateSendMsg");
    return nullptr;
}
// -1 reports that nobody was added. The person is not kept, so RecvBuddyCount still answers 0
// afterwards.
int UnavailableConversations::AddRecvBuddy(QWidget *, const TBuddyInfo &, bool)
{
    Unbuilt("AddRecvBuddy");
    return -1;
}
int UnavailableConversations::AddRefBuddy(QWidget *, const TBuddyInfo &, bool)
{
    Unbuilt("AddRefBuddy");
    return -1;
}
int UnavailableConversations::AddHRefBuddy(QWidget *, const TBuddyInfo &, bool)
{
    Unbuilt("AddHRefBuddy");
    return -1;
}
// The three display calls have nothing to draw, since the matching add calls keep no one.
void UnavailableConversations::DisplayHRefBuddies(QWidget *)
{
    Unbuilt("DisplayHRefBuddies");
}
void UnavailableConversations::DisplayRecvBuddies(QWidget *)
{
    Unbuilt("DisplayRecvBuddies");
}
void UnavailableConversations::DisplayRefBuddies(QWidget *)
{
    Unbuilt("DisplayRefBuddies");
}
// The same for every window passed, whatever was added to it before.
int UnavailableConversations::RecvBuddyCount(QWidget *)
{
    Unbuilt("RecvBuddyCount");
    return 0;
}
// Always a miss, by key here and by session below, so callers take their path for a form that is
// not open.
QWidget *UnavailableConversations::FindSendMsgByKey(const QByteArray &)
{
    Unbuilt("FindSendMsgByKey");
    return nullptr;
}
QWidget *UnavailableConversations::FindSendMsgBySession(const QByteArray &)
{
    Unbuilt("FindSendMsgBySession");
    return nullptr;
}
// No request goes out from here, so a caller must not count on an answer coming back.
void UnavailableConversations::RequestMKR(QWidget *, quint8, const QByteArray &, const QString &)
{
    Unbuilt("RequestMKR");
}
// The data is neither copied nor stored; once the caller lets go of it, nothing of it remains
// here.
void UnavailableConversations::SaveInSendMSG(QWidget *, const QByteArray &)
{
    Unbuilt("SaveInSendMSG");
}
void UnavailableConversations::ReceiveMSA(QWidget *, const QByteArray &)
{
    Unbuilt("ReceiveMSA");
}
// Persons, files and texts handed over are dropped with the call; null is the only sign of it to
// the caller.
QWidget *UnavailableConversations::OpenSendMsgTo(QWidget *, const TArrBuddyInfo &, int, bool, const QStringList &,
                                                 const QString &)
{
    Unbuilt("OpenSendMsgTo");
    return nullptr;
}
void UnavailableConversations::ShowForeground(QWidget *)
{
    Unbuilt("ShowForeground");
}
// Stays 0 however often CreateDialog is called.
int UnavailableConversations::DialogCount()
{
    Unbuilt("DialogCount");
    return 0;
}
QWidget *UnavailableConversations::CreateDialog(QWidget *, bool, bool)
{
    Unbuilt("CreateDialog");
    return nullptr;
}
// Same convention as AddRecvBuddy: -1 and no one added.
int UnavailableConversations::AddRequestBuddy(QWidget *, const TBuddyInfo &, bool)
{
    Unbuilt("AddRequestBuddy");
    return -1;
}
// This lookup and the two after it always miss, in keeping with CreateDialog returning null.
QWidget *UnavailableConversations::ExistDialogSession(const QByteArray &)
{
    Unbuilt("ExistDialogSession");
    return nullptr;
}
QWidget *UnavailableConversations::FindDialogBySession(const QByteArray &)
{
    Unbuilt("FindDialogBySession");
    return nullptr;
}
QWidget *UnavailableConversations::FindDialogByKey(const QByteArray &)
{
    Unbuilt("FindDialogByKey");
    return nullptr;
}
// Returns a value-initialised TDialogInfo whichever window is asked about, so the result cannot
// tell one dialog from another.
TDialogInfo UnavailableConversations::DialogInfo(QWidget *)
{
    Unbuilt("DialogInfo");
    return {};
}
void UnavailableConversations::SetMiniMode(QWidget *, bool)
{
    Unbuilt("SetMiniMode");
}
void UnavailableConversations::MakeSession(QWidget *, const QByteArray &)
{
    Unbuilt("MakeSession");
}
void UnavailableConversations::MImg_AudioChatClick(QWidget *)
{
    Unbuilt("MImg_AudioChatClick");
}
// -1 means no session was changed; the person and the new session code are not remembered.
int UnavailableConversations::ChangeSession(QWidget *, const TBuddyInfo &, const QByteArray &)
{
    Unbuilt("ChangeSession");
    return -1;
}
void UnavailableConversations::CloseByBuddySession(const QByteArray &, const QByteArray &)
{
    Unbuilt("CloseByBuddySession");
}
void UnavailableConversations::RequestMKS(QWidget *, quint8, const QByteArray &, const QString &)
{
    Unbuilt("RequestMKS");
}
void UnavailableConversations::RequestERS(QWidget *, const QString &)
{
    Unbuilt("RequestERS");
}
// The handlers from here to ReceiveIPI take received fields and drop them. They return nothing, so
// the caller learns of it only through the log or the call count.
void UnavailableConversations::ReceiveAWY(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveAWY");
}
void UnavailableConversations::ReceivePFC(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceivePFC");
}
void UnavailableConversations::ReceiveSHK(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &)
{
    Unbuilt("ReceiveSHK");
}
void UnavailableConversations::ReceiveINK(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveINK");
}
void UnavailableConversations::ReceiveAUC(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveAUC");
}
void UnavailableConversations::ReceiveACI(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &)
{
    Unbuilt("ReceiveACI");
}
void UnavailableConversations::ReceiveP2PCommand(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveP2PCommand");
}
void UnavailableConversations::ReceiveIPI(QWidget *, bool, const QByteArray &, int, const QByteArray &)
{
    Unbuilt("ReceiveIPI");
}
void UnavailableConversations::AudioChatStep(QWidget *, TAudioChatStep, const QByteArray &)
{
    Unbuilt("AudioChatStep");
}
// False reports that the connection was not taken up. The socket is neither read, closed nor
// deleted here, so it stays the caller's to deal with.
bool UnavailableConversations::AudioChatCSPResult(QWidget *, QTcpSocket *)
{
    Unbuilt("AudioChatCSPResult");
    return false;
}
// The session handlers that follow drop their data too and keep no session state, so their order
// makes no difference here.
void UnavailableConversations::ReceiveMKS(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveMKS");
}
void UnavailableConversations::ReceiveEXS(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveEXS");
}
void UnavailableConversations::ReceiveERS(QWidget *, const QByteArray &, const QByteArray &, const TBuddyInfo &)
{
    Unbuilt("ReceiveERS");
}
void UnavailableConversations::ReceiveSMB(QWidget *, const QByteArray &, const TBuddyInfo &)
{
    Unbuilt("ReceiveSMB");
}
void UnavailableConversations::DialogReceiveMSA(QWidget *)
{
    Unbuilt("DialogReceiveMSA");
}
// Suits the once-only log well: a hundred calls raise the counter by 100 and add at most one line.
void UnavailableConversations::ReceiveTYP(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveTYP");
}
void UnavailableConversations::ReceiveCFS(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveCFS");
}
void UnavailableConversations::ReceiveMKSRefused(QWidget *)
{
    Unbuilt("ReceiveMKSRefused");
}

// The packet, header and quoted texts are only borrowed by reference, and no reference outlives
// the call.
void UnavailableConversations::LoadOriginalMsg(QWidget *, const TMsgPacket &, const TMsgHeader &, const QString &, bool,
                                               bool, bool, const TQuoteTexts &)
{
    Unbuilt("LoadOriginalMsg");
}

// No flag is changed, neither here nor in ImportantRecvMsgByKey, whatever the last argument says.
void UnavailableConversations::ProtectRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &, bool)
{
    Unbuilt("ProtectRecvMsgByKey");
}

void UnavailableConversations::ImportantRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &, bool)
{
    Unbuilt("ImportantRecvMsgByKey");
}

void UnavailableConversations::ReceivePICAll(const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceivePICAll");
}

void UnavailableConversations::ReceiveSFS(QWidget *)
{
    Unbuilt("ReceiveSFS");
}
void UnavailableConversations::OpenUnreadMsgForms(int, int)
{
    Unbuilt("OpenUnreadMsgForms");
}
// Returns -1 where the counting methods return 0, so the result must be tested before it is added
// to a total: 5 forms plus this answer would make 4.
int UnavailableConversations::ReadAllForms(int)
{
    Unbuilt("ReadAllForms");
    return -1;
}
// False tells the caller that no window was brought up for this key.
bool UnavailableConversations::ShowRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &)
{
    Unbuilt("ShowRecvMsgByKey");
    return false;
}
// Returns nothing, so unlike ShowRecvMsgByKey it gives the caller no sign that the message was not
// opened.
void UnavailableConversations::OpenStoredRecvMsg(const TMsgPacketRecv &, const QDateTime &, bool, bool)
{
    Unbuilt("OpenStoredRecvMsg");
}
void UnavailableConversations::CloseRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &)
{
    Unbuilt("CloseRecvMsgByKey");
}
void UnavailableConversations::CloseRecvMsgBySession(const QByteArray &)
{
    Unbuilt("CloseRecvMsgBySession");
}
// False stands for no popup closed, which holds because none is opened by this class.
bool UnavailableConversations::CloseNoticePopup(const QString &, const QString &)
{
    Unbuilt("CloseNoticePopup");
    return false;
}
// Both output strings keep what the caller put in them. They must be initialised to something
// usable before the call.
void UnavailableConversations::MakeConfirmText(const QByteArray &, QString &, QString &)
{
    Unbuilt("MakeConfirmText");
}
// Not stored, so not acknowledged: the server keeps the note for a build that can show it.
bool UnavailableConversations::ViewRecvMsg(const TMsgPacketData &, bool, bool)
{
    Unbuilt("ViewRecvMsg");
    return false;
}
// False means the packet was not saved, so the caller still holds the only copy this call knew of.
bool UnavailableConversations::SaveInDialog(const TMsgPacketData &)
{
    Unbuilt("SaveInDialog");
    return false;
}
void UnavailableConversations::ShowNotifyPopupMail(const TNotifyPopupMailData &, bool, bool, bool)
{
    Unbuilt("ShowNotifyPopupMail");
}
void UnavailableConversations::ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &, bool, bool, bool)
{
    Unbuilt("ShowNotifyPopupGroupware");
}
// The null has the type FileDownloadWindow, not QWidget, but needs the same test before use.
FileDownloadWindow *UnavailableConversations::CreateFileDownload(QWidget *, int, int, bool, bool, bool)
{
    Unbuilt("CreateFileDownload");
    return nullptr;
}
// The connection queries from here to DialogCountOfMS agree with each other: no dialog, no form
// and no server in use.
int UnavailableConversations::ConnectedDialogCount()
{
    Unbuilt("ConnectedDialogCount");
    return 0;
}
int UnavailableConversations::ConnectedFormCount()
{
    Unbuilt("ConnectedFormCount");
    return 0;
}
// False for every address and port, matching the zero that FormCountOfMS and DialogCountOfMS give
// for the same pair.
bool UnavailableConversations::IsMSInUse(const QString &, quint16)
{
    Unbuilt("IsMSInUse");
    return false;
}
int UnavailableConversations::FormCountOfMS(const QString &, quint16)
{
    Unbuilt("FormCountOfMS");
    return 0;
}
int UnavailableConversations::DialogCountOfMS(const QString &, quint16)
{
    Unbuilt("DialogCountOfMS");
    return 0;
}

// The person comes by non-const reference but is not altered, so the caller's record stays as it
// was.
void UnavailableContacts::OpenFloating(TBuddyInfo &, const QPoint &, bool)
{
    Unbuilt("OpenFloating");
}
void UnavailableContacts::SaveAllFloatingPositions()
{
    Unbuilt("SaveAllFloatingPositions");
}
void UnavailableContacts::ShowViewBuddyInfo(const TViewBuddyInfo &)
{
    Unbuilt("ShowViewBuddyInfo");
}
// Result rows are not gathered, so a search answered in several calls leaves nothing to show at
// the end.
void UnavailableContacts::ReceiveSearchResult(const QByteArray &, int, int, const TSearchBuddyInfo &,
                                              const QByteArray &, const QByteArray &, int)
{
    Unbuilt("ReceiveSearchResult");
}
void UnavailableContacts::ReceiveRBD(int, int, int, const QByteArray &, const TBuddyInfo &)
{
    Unbuilt("ReceiveRBD");
}
void UnavailableContacts::ReceiveRBB(int, int, int, const QByteArray &, const TBuddyInfo &)
{
    Unbuilt("ReceiveRBB");
}
// Additions and deletions in the list editor are both ignored; there is no list here that could
// get out of step.
void UnavailableContacts::EditMyListAddBuddy(const TBuddyInfo &)
{
    Unbuilt("EditMyListAddBuddy");
}
void UnavailableContacts::EditMyListDeleteBuddy(const QByteArray &, const QByteArray &)
{
    Unbuilt("EditMyListDeleteBuddy");
}
void UnavailableContacts::EditMyListAddGroup(const TGroupInfo &)
{
    Unbuilt("EditMyListAddGroup");
}
void UnavailableContacts::EditMyListDeleteGroup(const QByteArray &, int)
{
    Unbuilt("EditMyListDeleteGroup");
}
void UnavailableContacts::ShowRequestBuddyState(const QByteArray &, const QByteArray &, const QByteArray &,
                                                const QByteArray &)
{
    Unbuilt("ShowRequestBuddyState");
}
void UnavailableContacts::ShowRecvBuddy(const TDatPacketData &)
{
    Unbuilt("ShowRecvBuddy");
}
// The function is destroyed without having been called. Code that waits for it to run before going
// on will not get any further by this route.
void UnavailableContacts::ShowLockPrompt(std::function<bool(const QString &)>)
{
    Unbuilt("ShowLockPrompt");
}
void UnavailableContacts::ShowChangePassword()
{
    Unbuilt("ShowChangePassword");
}
void UnavailableContacts::OpenUserSearch(const QString &)
{
    Unbuilt("OpenUserSearch");
}
void UnavailableContacts::ShowMyInfoViewer()
{
    Unbuilt("ShowMyInfoViewer");
}
// The window argument is not used as a parent, and no form is made.
void UnavailableContacts::ShowAddBuddyForm(QWidget *)
{
    Unbuilt("ShowAddBuddyForm");
}
void UnavailableContacts::ShowAboutForm(QWidget *)
{
    Unbuilt("ShowAboutForm");
}
void UnavailableContacts::ShowDeleteBuddy(const QByteArray &, const QByteArray &, const QByteArray &,
                                          const QByteArray &)
{
    Unbuilt("ShowDeleteBuddy");
}
// The persons meant for the new group are not kept, so a later call cannot pick them up.
void UnavailableContacts::ShowAddGroupForm(const QByteArray &, const TArrBuddyInfo &, const QByteArray &)
{
    Unbuilt("ShowAddGroupForm");
}
void UnavailableContacts::ShowReplaceGroup(const QByteArray &, const QByteArray &, const QByteArray &)
{
    Unbuilt("ShowReplaceGroup");
}
void UnavailableContacts::ShowAddLinkGroup(quint8)
{
    Unbuilt("ShowAddLinkGroup");
}
void UnavailableContacts::ShowAddLinkUrl(const QByteArray &, const QByteArray &, quint8)
{
    Unbuilt("ShowAddLinkUrl");
}
void UnavailableContacts::ShowReplaceLinkUrl(const QByteArray &, const QByteArray &, const QByteArray &,
                                             const QByteArray &, const QByteArray &, quint8)
{
    Unbuilt("ShowReplaceLinkUrl");
}
// Reads and changes no check state.
void UnavailableContacts::UpdatePublicCheck()
{
    Unbuilt("UpdatePublicCheck");
}
void UnavailableContacts::ShowChangeNick(const QByteArray &, const QByteArray &)
{
    Unbuilt("ShowChangeNick");
}
// The callback gets no window, not even a null one, because it is not called at all.
void UnavailableContacts::ShowSelectDefaultService(QWidget *, std::function<void(QWidget *)>)
{
    Unbuilt("ShowSelectDefaultService");
}

// The callback is not run with an empty list either, so the caller cannot take silence for a
// choice of nobody.
void UnavailableContacts::ShowSelectBuddy(const QString &, int, std::function<void(const TArrBuddyInfo &)>)
{
    Unbuilt("ShowSelectBuddy");
}

// The persons passed in as a list are not handed back through the callback; the caller's own copy
// remains the valid one.
void UnavailableContacts::ShowChooseBuddy(const QString &, int, bool, const TArrBuddyInfo &,
                                          std::function<void(const TArrBuddyInfo &)>)
{
    Unbuilt("ShowChooseBuddy");
}

void UnavailableContacts::ShowViewPicture(QWidget *, const QString &)
{
    Unbuilt("ShowViewPicture");
}

// Zero, as neither CreateSendFile nor CreateSendFile1N makes a window.
int UnavailableTransfer::SendFileWindowCount()
{
    Unbuilt("SendFileWindowCount");
    return 0;
}
// Null stands for no window. The session code is not noted, so SendFileFindBySessionCode misses it
// later.
QWidget *UnavailableTransfer::CreateSendFile(QWidget *, const QByteArray &)
{
    Unbuilt("CreateSendFile");
    return nullptr;
}
// -1 for no receiver added, as in the conversation add methods.
int UnavailableTransfer::SendFileAddReceiver(QWidget *, const TBuddyInfo &)
{
    Unbuilt("SendFileAddReceiver");
    return -1;
}
void UnavailableTransfer::SendFileRefreshReceivers(QWidget *)
{
    Unbuilt("SendFileRefreshReceivers");
}
QWidget *UnavailableTransfer::CreateSendFile1N(QWidget *)
{
    Unbuilt("CreateSendFile1N");
    return nullptr;
}
int UnavailableTransfer::SendFile1NAddReceiver(QWidget *, const TBuddyInfo &, bool)
{
    Unbuilt("SendFile1NAddReceiver");
    return -1;
}
void UnavailableTransfer::SendFile1NRefreshReceivers(QWidget *)
{
    Unbuilt("SendFile1NRefreshReceivers");
}
// The paths are not opened or checked, so missing files go unnoticed here.
void UnavailableTransfer::SendFile1NAddFiles(QWidget *, const QStringList &)
{
    Unbuilt("SendFile1NAddFiles");
}
// Null here as well, and RecvFileFindBySessionCode will not find this session afterwards.
QWidget *UnavailableTransfer::CreateRecvFile(QWidget *, const QByteArray &)
{
    Unbuilt("CreateRecvFile");
    return nullptr;
}
void UnavailableTransfer::RecvFileSetSender(QWidget *, const TBuddyInfo &)
{
    Unbuilt("RecvFileSetSender");
}
// Stored transfers are not shown, neither sent ones here nor received ones in RecvFileShowStored.
void UnavailableTransfer::SendFileShowStored(QWidget *, const QString &, const QStringList &)
{
    Unbuilt("SendFileShowStored");
}
void UnavailableTransfer::RecvFileShowStored(QWidget *, const QString &, const QList<TFileTransferInfo> &)
{
    Unbuilt("RecvFileShowStored");
}
void UnavailableTransfer::ShowForeground(QWidget *)
{
    Unbuilt("ShowForeground");
}
void UnavailableTransfer::ShowNoActivate(QWidget *)
{
    Unbuilt("ShowNoActivate");
}
// The three lookups always miss, whether by session code or by key.
QWidget *UnavailableTransfer::SendFileFindBySessionCode(const QByteArray &)
{
    Unbuilt("SendFileFindBySessionCode");
    return nullptr;
}
QWidget *UnavailableTransfer::RecvFileFindBySessionCode(const QByteArray &)
{
    Unbuilt("RecvFileFindBySessionCode");
    return nullptr;
}
QWidget *UnavailableTransfer::SendFileFindByKey(const QByteArray &)
{
    Unbuilt("SendFileFindByKey");
    return nullptr;
}
// An empty address, so the caller must test for it before using it to connect.
QString UnavailableTransfer::SendFileMSAddress(QWidget *)
{
    Unbuilt("SendFileMSAddress");
    return {};
}

// Empty as well; no window is asked for its peer.
QByteArray UnavailableTransfer::FileWindowPeerId(QWidget *)
{
    Unbuilt("FileWindowPeerId");
    return {};
}
void UnavailableTransfer::FileStep(QWidget *, TFileStep)
{
    Unbuilt("FileStep");
}
void UnavailableTransfer::TryDirectConnect(QWidget *, const QByteArray &, const QByteArray &, int)
{
    Unbuilt("TryDirectConnect");
}
// False means the transfer did not start. The socket is left open and unowned by this class, as in
// AudioChatCSPResult.
bool UnavailableTransfer::StartAsServer(QWidget *, QTcpSocket *)
{
    Unbuilt("StartAsServer");
    return false;
}
// The relay steps, for sending and for receiving, open no connection and report no failure to the
// caller, since they return nothing.
void UnavailableTransfer::SendFileConnectRelayServer(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("SendFileConnectRelayServer");
}
void UnavailableTransfer::StartSendByRelay(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("StartSendByRelay");
}
void UnavailableTransfer::RecvFileConnectRelayServer(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("RecvFileConnectRelayServer");
}
void UnavailableTransfer::StartReceiveByRelay(QWidget *, const QByteArray &, const QByteArray &)
{
    Unbuilt("StartReceiveByRelay");
}
void UnavailableTransfer::MakeFileSession(QWidget *, quint8, const QByteArray &, const QString &)
{
    Unbuilt("MakeFileSession");
}
void UnavailableTransfer::EnterFileSession(QWidget *, const QString &)
{
    Unbuilt("EnterFileSession");
}
void UnavailableTransfer::ReceiveMKF(QWidget *, const QByteArray &)
{
    Unbuilt("ReceiveMKF");
}
void UnavailableTransfer::ReceiveSMF(QWidget *)
{
    Unbuilt("ReceiveSMF");
}
// The size or position passed as a 64-bit number is not kept, so no progress builds up between
// calls.
void UnavailableTransfer::ReceiveSLF(QWidget *, qint64)
{
    Unbuilt("ReceiveSLF");
}
void UnavailableTransfer::ReceiveERF(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &)
{
    Unbuilt("ReceiveERF");
}
void UnavailableTransfer::ReceiveRMF(QWidget *, const QByteArray &)
{
    Unbuilt("ReceiveRMF");
}
// File details arriving here are dropped, and no file is created on disk.
void UnavailableTransfer::ReceiveRLF(QWidget *, const QByteArray &, const TFileTransferInfo &, qint64, int, int)
{
    Unbuilt("ReceiveRLF");
}
// Zero active sessions, so a caller that asks before closing down is not held back by transfers.
int UnavailableTransfer::SendFileActiveSessionCount()
{
    Unbuilt("SendFileActiveSessionCount");
    return 0;
}
int UnavailableTransfer::RecvFileActiveSessionCount()
{
    Unbuilt("RecvFileActiveSessionCount");
    return 0;
}
// Zero says that no window was closed, for any address and port; RecvFileCloseByMSConnection
// answers alike.
int UnavailableTransfer::SendFileCloseByMSConnection(const QString &, quint16)
{
    Unbuilt("SendFileCloseByMSConnection");
    return 0;
}
int UnavailableTransfer::RecvFileCloseByMSConnection(const QString &, quint16)
{
    Unbuilt("RecvFileCloseByMSConnection");
    return 0;
}
// Belongs to the contacts class despite its place after the transfer methods, so it is counted and
// logged there. The arguments are not kept, and any callback within them is not run.
void UnavailableContacts::ShowNotePicker(QWidget *, const TNotePickerArgs &)
{
    Unbuilt("ShowNotePicker");
}
