/*
 * Implements the conversation, contact and transfer interfaces without any window behind them, so
 * that code holding one of these interfaces can make its calls without first asking whether a
 * window exists. Calls arrive through the virtual methods, and the private Unbuilt of each class
 * takes the name of the operation that was reached. Two queries are answered directly in the class
 * body and leave the counter alone. The only state an object holds is that counter, so the
 * operations need no set order and the three classes do not influence each other.
 */
#pragma once
// Stand-ins for what no window of this build does (conversations, contacts, file transfer). Each
// operation says once in the error log that it is not available, counts the call and answers
// "nothing done": no window, no result, never a false success. The program's composition hands
// them only the operations that no built window serves; the README lists what that leaves out.

#include "contacts/ContactsServices.h"
#include "conversations/ConversationServices.h"
#include "transfer/TransferServices.h"

// Logs "<Class>.<operation> > not available in this build" the first time only.
void LogUnavailable(const char *className, const char *operation);

// Each method is marked override, so a signature changed in ConversationServices stops the build
// here instead of leaving a method that nobody calls. A new pure virtual method in the interface
// has to be added here too, or no object of this class can be created.
class UnavailableConversations final : public ConversationServices
{
public:
    int SendMsgFormCount() override;
    // Create and find operations both answer with a plain pointer, and null is the one value that
    // can mean "no window". Callers must test the result before they use it as a widget or hand it
    // to another operation.
    QWidget *CreateSendMsg(QWidget *) override;
    // The three Add...Buddy operations on a message window share one signature, so calling the
    // wrong one still compiles. Only the method name tells which list of the window is meant.
    int AddRecvBuddy(QWidget *, const TBuddyInfo &, bool) override;
    int AddRefBuddy(QWidget *, const TBuddyInfo &, bool) override;
    int AddHRefBuddy(QWidget *, const TBuddyInfo &, bool) override;
    void DisplayRecvBuddies(QWidget *) override;
    void DisplayRefBuddies(QWidget *) override;
    void DisplayHRefBuddies(QWidget *) override;
    int RecvBuddyCount(QWidget *) override;
    QWidget *FindSendMsgByKey(const QByteArray &) override;
    QWidget *FindSendMsgBySession(const QByteArray &) override;
    void RequestMKR(QWidget *, quint8, const QByteArray &, const QString &) override;
    void SaveInSendMSG(QWidget *, const QByteArray &) override;
    void ReceiveMSA(QWidget *, const QByteArray &) override;
    QWidget *OpenSendMsgTo(QWidget *, const TArrBuddyInfo &, int, bool, const QStringList &, const QString &) override;
    void ShowForeground(QWidget *) override;
    int DialogCount() override;
    QWidget *CreateDialog(QWidget *, bool, bool) override;
    int AddRequestBuddy(QWidget *, const TBuddyInfo &, bool) override;
    QWidget *ExistDialogSession(const QByteArray &) override;
    QWidget *FindDialogBySession(const QByteArray &) override;
    QWidget *FindDialogByKey(const QByteArray &) override;
    // The information is returned by value, so the caller owns its copy and has no null to test
    // for. It must judge from the contents whether a dialog was described.
    TDialogInfo DialogInfo(QWidget *) override;
    void SetMiniMode(QWidget *, bool) override;
    void MakeSession(QWidget *, const QByteArray &) override;
    void MImg_AudioChatClick(QWidget *) override;
    int ChangeSession(QWidget *, const TBuddyInfo &, const QByteArray &) override;
    void CloseByBuddySession(const QByteArray &, const QByteArray &) override;
    void RequestMKS(QWidget *, quint8, const QByteArray &, const QString &) override;
    void RequestERS(QWidget *, const QString &) override;
    // All the byte arrays have the same type and no names here. If their order changes in the
    // interface, this declaration still compiles, so the compiler gives no warning that callers
    // must be adapted as well.
    void ReceiveAWY(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                    const QByteArray &) override;
    void ReceivePFC(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                    const QByteArray &) override;
    void ReceiveSHK(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override;
    void ReceiveINK(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                    const QByteArray &) override;
    void ReceiveAUC(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                    const QByteArray &) override;
    void ReceiveACI(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override;
    void ReceiveP2PCommand(QWidget *, const QByteArray &, const QByteArray &) override;
    void ReceiveIPI(QWidget *, bool, const QByteArray &, int, const QByteArray &) override;
    void AudioChatStep(QWidget *, TAudioChatStep, const QByteArray &) override;
    bool AudioChatCSPResult(QWidget *, QTcpSocket *) override;
    void ReceiveMKS(QWidget *, const QByteArray &, const QByteArray &) override;
    void ReceiveEXS(QWidget *, const QByteArray &, const QByteArray &) override;
    void ReceiveERS(QWidget *, const QByteArray &, const QByteArray &, const TBuddyInfo &) override;
    void ReceiveSMB(QWidget *, const QByteArray &, const TBuddyInfo &) override;
    void DialogReceiveMSA(QWidget *) override;
    void ReceiveTYP(QWidget *, const QByteArray &, const QByteArray &) override;
    void ReceiveCFS(QWidget *, const QByteArray &, const QByteArray &) override;
    void ReceiveSFS(QWidget *) override;
    void ReceiveMKSRefused(QWidget *) override;
    void ProtectRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &, bool) override;
    void ImportantRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &, bool) override;
    void ReceivePICAll(const QByteArray &, const QByteArray &) override;
    void LoadOriginalMsg(QWidget *, const TMsgPacket &, const TMsgHeader &, const QString &, bool, bool, bool,
                         const TQuoteTexts &) override;
    void OpenUnreadMsgForms(int, int) override;
    int ReadAllForms(int) override;
    // Text can come back only through the two QString references, because the method returns void.
    // The caller gets no sign whether they were written, so it should give them values it can live
    // with before the call.
    void MakeConfirmText(const QByteArray &, QString &, QString &) override;
    bool ShowRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &) override;
    // Answered in place with a fixed -1 for whatever keys are given. It does not go through
    // Unbuilt, so it is neither logged nor counted: if Calls() was 4 before this query, it is
    // still 4 afterwards.
    int ReadRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &) override { return -1; }
    void OpenStoredRecvMsg(const TMsgPacketRecv &, const QDateTime &, bool, bool) override;
    void CloseRecvMsgByKey(const QByteArray &, const QByteArray &, const QByteArray &) override;
    void CloseRecvMsgBySession(const QByteArray &) override;
    bool CloseNoticePopup(const QString &code, const QString &notifyType) override;
    bool ViewRecvMsg(const TMsgPacketData &, bool, bool) override;
    bool SaveInDialog(const TMsgPacketData &) override;
    void ShowNotifyPopupMail(const TNotifyPopupMailData &, bool, bool, bool) override;
    void ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &, bool, bool, bool) override;
    // Returns the concrete window type and not QWidget, for which a forward declaration is enough
    // as long as only the pointer is passed. Null again is the sole way to say that no window was
    // made.
    FileDownloadWindow *CreateFileDownload(QWidget *, int, int, bool, bool, bool) override;
    int ConnectedDialogCount() override;
    int ConnectedFormCount() override;
    bool IsMSInUse(const QString &, quint16) override;
    int FormCountOfMS(const QString &, quint16) override;
    int DialogCountOfMS(const QString &, quint16) override;

    // How many operations reached this stand-in.
    int Calls() const { return FCalls; }

private:
    // Takes the operation's own name, which LogUnavailable needs next to the class name. It is not
    // const because FCalls changes, so a const operation cannot call it unless the counter becomes
    // mutable.
    void Unbuilt(const char *operation);

    // Counts for this object alone, from 0 and with no way to reset it, so a check of one
    // operation should compare Calls() before and after. It is a plain int without a lock, which
    // means that calls must not come from several threads at once.
    int FCalls = 0;
};

// Keeps its own counter, apart from those of the other two classes. Since the class is final, a
// contact window that gets built should implement ContactsServices itself and cannot be derived
// from this one.
class UnavailableContacts final : public ContactsServices
{
public:
    // The record is passed by non-const reference, so an implementation may change the caller's
    // own object. Callers need a named, modifiable TBuddyInfo here, as a temporary does not bind
    // to it.
    void OpenFloating(TBuddyInfo &, const QPoint &, bool) override;
    void SaveAllFloatingPositions() override;
    void ShowViewBuddyInfo(const TViewBuddyInfo &) override;
    void ReceiveSearchResult(const QByteArray &, int, int, const TSearchBuddyInfo &, const QByteArray &,
                             const QByteArray &, int) override;
    void ReceiveRBD(int, int, int, const QByteArray &, const TBuddyInfo &) override;
    void ReceiveRBB(int, int, int, const QByteArray &, const TBuddyInfo &) override;
    void EditMyListAddBuddy(const TBuddyInfo &) override;
    void EditMyListDeleteBuddy(const QByteArray &, const QByteArray &) override;
    void EditMyListAddGroup(const TGroupInfo &) override;
    void EditMyListDeleteGroup(const QByteArray &, int) override;
    void ShowRequestBuddyState(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override;
    void ShowRecvBuddy(const TDatPacketData &) override;
    // The check of the typed password is handed over as a callback that returns bool. The call
    // itself returns nothing, so the caller must not take its return as a sign that the callback
    // ran or accepted a password.
    void ShowLockPrompt(std::function<bool(const QString &)>) override;
    // Fixed answer, also directly after ShowLockPrompt, so code that asks whether a prompt is open
    // goes on as if there were none. Being const, it could not call Unbuilt, and asking it does
    // not change Calls().
    bool HasLockPrompt() const override { return false; }
    void ShowChangePassword() override;
    void OpenUserSearch(const QString &) override;
    void ShowMyInfoViewer() override;
    void ShowAddBuddyForm(QWidget *) override;
    void ShowAboutForm(QWidget *) override;
    void ShowDeleteBuddy(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &) override;
    void ShowAddGroupForm(const QByteArray &, const TArrBuddyInfo &, const QByteArray &) override;
    void ShowReplaceGroup(const QByteArray &, const QByteArray &, const QByteArray &) override;
    void ShowChangeNick(const QByteArray &, const QByteArray &) override;
    void ShowAddLinkGroup(quint8) override;
    void ShowAddLinkUrl(const QByteArray &, const QByteArray &, quint8) override;
    void ShowReplaceLinkUrl(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                            const QByteArray &, quint8) override;
    void UpdatePublicCheck() override;
    void ShowSelectDefaultService(QWidget *, std::function<void(QWidget *)>) override;
    // The chosen buddies travel through the callback and not through a return value. Work that
    // depends on a choice belongs inside the callback, because code placed after the call runs
    // whether or not anybody was chosen.
    void ShowSelectBuddy(const QString &, int, std::function<void(const TArrBuddyInfo &)>) override;
    void ShowChooseBuddy(const QString &, int, bool, const TArrBuddyInfo &,
                         std::function<void(const TArrBuddyInfo &)>) override;
    void ShowViewPicture(QWidget *, const QString &) override;
    void ShowNotePicker(QWidget *, const TNotePickerArgs &) override;

    // How many operations reached this stand-in.
    int Calls() const { return FCalls; }

private:
    void Unbuilt(const char *operation);

    int FCalls = 0;
};

// The overrides declare no default arguments, and C++ takes defaults from the static type of the
// call. Code that calls through this class and not through TransferServices must therefore write
// out each argument, even where the interface supplies a default.
class UnavailableTransfer final : public TransferServices
{
public:
    int SendFileWindowCount() override;
    QWidget *CreateSendFile(QWidget *, const QByteArray &) override;
    int SendFileAddReceiver(QWidget *, const TBuddyInfo &) override;
    void SendFileRefreshReceivers(QWidget *) override;
    QWidget *CreateSendFile1N(QWidget *) override;
    int SendFile1NAddReceiver(QWidget *, const TBuddyInfo &, bool) override;
    void SendFile1NRefreshReceivers(QWidget *) override;
    void SendFile1NAddFiles(QWidget *, const QStringList &) override;
    QWidget *CreateRecvFile(QWidget *, const QByteArray &) override;
    void RecvFileSetSender(QWidget *, const TBuddyInfo &) override;
    void SendFileShowStored(QWidget *, const QString &, const QStringList &) override;
    void RecvFileShowStored(QWidget *, const QString &, const QList<TFileTransferInfo> &) override;
    // ConversationServices has an operation of the same name and signature. This is why a log
    // entry needs the class name as well as the operation: the operation name alone would not tell
    // which of the two was called.
    void ShowForeground(QWidget *) override;
    void ShowNoActivate(QWidget *) override;
    QWidget *SendFileFindBySessionCode(const QByteArray &) override;
    QWidget *RecvFileFindBySessionCode(const QByteArray &) override;
    QWidget *SendFileFindByKey(const QByteArray &) override;
    // The text and the peer id below are returned by value, so there is no pointer to test.
    // Callers can only check whether the result is empty.
    QString SendFileMSAddress(QWidget *) override;
    QByteArray FileWindowPeerId(QWidget *) override;
    void FileStep(QWidget *, TFileStep) override;
    void TryDirectConnect(QWidget *, const QByteArray &, const QByteArray &, int) override;
    // The bool is the only answer about the socket passed in. The caller has to look at it before
    // it treats the connection as taken over.
    bool StartAsServer(QWidget *, QTcpSocket *) override;
    void SendFileConnectRelayServer(QWidget *, const QByteArray &, const QByteArray &) override;
    void StartSendByRelay(QWidget *, const QByteArray &, const QByteArray &) override;
    void RecvFileConnectRelayServer(QWidget *, const QByteArray &, const QByteArray &) override;
    void StartReceiveByRelay(QWidget *, const QByteArray &, const QByteArray &) override;
    void MakeFileSession(QWidget *, quint8, const QByteArray &, const QString &) override;
    void EnterFileSession(QWidget *, const QString &) override;
    void ReceiveMKF(QWidget *, const QByteArray &) override;
    void ReceiveSMF(QWidget *) override;
    void ReceiveSLF(QWidget *, qint64) override;
    void ReceiveERF(QWidget *, const QByteArray &, const QByteArray &, const QByteArray &) override;
    void ReceiveRMF(QWidget *, const QByteArray &) override;
    void ReceiveRLF(QWidget *, const QByteArray &, const TFileTransferInfo &, qint64, int, int) override;
    int SendFileActiveSessionCount() override;
    int RecvFileActiveSessionCount() override;
    // This close operation and the next answer with a number, so a caller can add up both results
    // without treating either kind of window specially.
    int SendFileCloseByMSConnection(const QString &, quint16) override;
    int RecvFileCloseByMSConnection(const QString &, quint16) override;

    // How many operations reached this stand-in.
    int Calls() const { return FCalls; }

private:
    void Unbuilt(const char *operation);

    // Starts at 0 for each new object, so replacing the object also loses the count gathered so
    // far.
    int FCalls = 0;
};
