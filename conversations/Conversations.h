/*
 * Declares the single object through which callers open, find and command conversation windows
 * without knowing their classes: windows go in and out as QWidget pointers. Setters fill in the
 * collaborators one at a time, and most of them end up in one shared context that new windows
 * receive. The history store is not held as a fixed value but asked for through a function, so the
 * same object can serve one login after another. Set the collaborators before opening windows,
 * since a missing one leaves its part of the work undone.
 */
#pragma once
// The conversation windows as the main window and the protocol handlers reach them: one object
// that creates chat windows, composers and received-note windows, finds them by key or session
// and hands each call to the window it names. The notice pop-ups and the download window's hooks
// are the main window's: it hands them over once it exists (before that no pop-up shows).

#include "conversations/ConversationContext.h"
#include "conversations/ConversationServices.h"
#include "conversations/uFileDownloadFrm.h"

#include <functional>
#include <optional>

// A forward declaration is enough, because only a pointer is held here; the source file includes
// the full class for its calls.
class TNoticePopups;

// Final, with no base other than the service interface. Apart from the constructor, the setters
// and Context(), the public methods are overrides, so callers can work with a ConversationServices
// pointer alone.
class TConversations final : public ConversationServices
{
public:
    TConversations();

    // The main window is made after this object: it is handed over once it exists. history
    // names the store of the current login (null while none is open).
    void SetMainWindow(MainWindowServices *main, QWidget *owner);
    // Takes a function instead of a pointer so that a change of login needs no further call. It is
    // run again at each refresh, so it should be cheap, and whatever it captures must stay alive
    // as long as it is set.
    void SetHistorySource(std::function<HistoryServices *()> history) { FHistory = std::move(history); }
    // The recipient picker of the composers; it must outlive this object's windows.
    void SetContacts(ContactsServices *contacts) { FContext.Contacts = contacts; }
    // What the received-note window's commands ask of the main window.
    void SetRecvMsgServices(RecvMsgServices *notes) { FContext.Notes = notes; }
    // The e-mail and groupware pop-ups (null: none shows) and the download window's hooks.
    void SetNoticePopups(TNoticePopups *notices) { FNotices = notices; }
    // Affects download windows created after this call; those already open keep the copy they were
    // given.
    void SetDownloadHooks(TFileDownloadHooks hooks) { FDownloadHooks = std::move(hooks); }
    // Refreshes the history before returning, so it is not a plain getter. The reference is valid
    // only as long as this object lives.
    TConversationContext &Context();

    // --- Note composers ---
    int SendMsgFormCount() override;
    QWidget *CreateSendMsg(QWidget *owner) override;
    // This and the next two calls return -1 when the widget is not a composer, and otherwise pass
    // on the composer's result.
    int AddRecvBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit) override;
    int AddRefBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit) override;
    int AddHRefBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit) override;
    void DisplayRecvBuddies(QWidget *composer) override;
    void DisplayRefBuddies(QWidget *composer) override;
    void DisplayHRefBuddies(QWidget *composer) override;
    int RecvBuddyCount(QWidget *composer) override;
    // The result can go straight into the composer calls, null included, since they check the
    // pointer themselves.
    QWidget *FindSendMsgByKey(const QByteArray &key) override;
    QWidget *FindSendMsgBySession(const QByteArray &sessionCode) override;
    void RequestMKR(QWidget *composer, quint8 kind, const QByteArray &code, const QString &msAddress) override;
    void SaveInSendMSG(QWidget *composer, const QByteArray &sessionCode) override;
    void ReceiveMSA(QWidget *composer, const QByteArray &sessionCode) override;
    // offlineChoice is limited to 0 to 3, so a caller passing 5 gets the behaviour of 3 and no
    // error.
    QWidget *OpenSendMsgTo(QWidget *owner, const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                           const QStringList &files, const QString &text) override;
    QWidget *SendMsgTo(QWidget *owner, const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                       const QString &text) override;
    bool AddAttachFiles(QWidget *composer, const QStringList &files, bool voice) override;
    void ShowForeground(QWidget *window) override;

    // --- Chat windows ---
    int DialogCount() override;
    // Mind the order of the flags: miniMode comes first here, but second in the chat window's
    // constructor.
    QWidget *CreateDialog(QWidget *owner, bool miniMode, bool makeSession) override;
    int AddRequestBuddy(QWidget *dialog, const TBuddyInfo &buddy, bool showMessage) override;
    QWidget *ExistDialogSession(const QByteArray &buddyId) override;
    QWidget *ChatWith(const QByteArray &buddyId) override;
    QWidget *FindDialogBySession(const QByteArray &sessionCode) override;
    QWidget *FindDialogByKey(const QByteArray &key) override;
    // Returns a snapshot by value: later changes in the window do not show in it, so ask again
    // instead of keeping it across a session change.
    TDialogInfo DialogInfo(QWidget *dialog) override;
    void SetMiniMode(QWidget *dialog, bool mini) override;
    void MakeSession(QWidget *dialog, const QByteArray &text) override;
    void MImg_AudioChatClick(QWidget *dialog) override;
    // Returns 0 when the widget is not a chat window, otherwise the window's own result.
    int ChangeSession(QWidget *dialog, const TBuddyInfo &buddy, const QByteArray &sessionCode) override;
    void CloseByBuddySession(const QByteArray &buddyId, const QByteArray &sessionCode) override;
    void InvitationGone(const QByteArray &buddyId, const QByteArray &sessionCode) override;
    void RequestMKS(QWidget *dialog, quint8 kind, const QByteArray &code, const QString &msAddress) override;
    void RequestERS(QWidget *dialog, const QString &msAddress) override;
    // Of the arguments here, target is not passed to the chat window; a caller cannot rely on it
    // having any effect.
    void ReceiveAWY(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                    const QByteArray &sessionCode, const QByteArray &target) override;
    void ReceivePFC(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                    const QByteArray &sessionCode, const QByteArray &target) override;
    void ReceiveSHK(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &sessionCode,
                    const QByteArray &target) override;
    void ReceiveINK(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                    const QByteArray &sessionCode, const QByteArray &target) override;
    // The definition names the fourth argument subCode and passes it on in that place, so put the
    // sub code there, not message text.
    void ReceiveAUC(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                    const QByteArray &sessionCode, const QByteArray &target) override;
    void ReceiveACI(QWidget *dialog, const QByteArray &text8, const QByteArray &text7, const QByteArray &sessionCode,
                    const QByteArray &target) override;
    void ReceiveP2PCommand(QWidget *dialog, const QByteArray &senderId, const QByteArray &command) override;
    void ReceiveIPI(QWidget *dialog, bool toSend, const QByteArray &addresses, int port,
                    const QByteArray &outsideAddress) override;
    void AudioChatStep(QWidget *dialog, TAudioChatStep step, const QByteArray &value) override;
    // Always false, so the caller keeps responsibility for the connection.
    bool AudioChatCSPResult(QWidget *dialog, QTcpSocket *connection) override;
    void ReceiveMKS(QWidget *dialog, const QByteArray &code, const QByteArray &sessionCode) override;
    void ReceiveEXS(QWidget *dialog, const QByteArray &sessionCode, const QByteArray &userId) override;
    void ReceiveERS(QWidget *dialog, const QByteArray &code, const QByteArray &sessionCode,
                    const TBuddyInfo &member) override;
    void ReceiveSMB(QWidget *dialog, const QByteArray &sessionCode, const TBuddyInfo &member) override;
    void DialogReceiveMSA(QWidget *dialog) override;
    void ReceiveTYP(QWidget *dialog, const QByteArray &userId, const QByteArray &sessionCode) override;
    void ReceiveCFS(QWidget *dialog, const QByteArray &userId, const QByteArray &mode) override;
    void ReceiveSFS(QWidget *dialog) override;

    // --- Received notes and pop-ups ---
    void OpenUnreadMsgForms(int flag, int maxCount) override;
    // The flag works as a yes or no: zero is false and everything else is true.
    int ReadAllForms(int flag) override;
    // Raises the note's window if one is open and returns whether there was one. It does not open
    // a window itself.
    bool ShowRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                          const QByteArray &uniqueCode) override;
    int ReadRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                         const QByteArray &uniqueCode) override;
    void OpenStoredRecvMsg(const TMsgPacketRecv &stored, const QDateTime &recvTime, bool isProtected,
                           bool important) override;
    void CloseRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                           const QByteArray &uniqueCode) override;
    void CloseRecvMsgBySession(const QByteArray &sessionCode) override;
    bool CloseNoticePopup(const QString &code, const QString &notifyType) override;
    // Creates a new window on each call, so a caller who wants to avoid a second one for the same
    // note should try ShowRecvMsgByKey first.
    bool ViewRecvMsg(const TMsgPacketData &note, bool tooMany, bool show) override;
    // The result does not tell whether a window took the line or the history store did. False
    // means neither is confirmed, so the caller must not treat the line as delivered.
    bool SaveInDialog(const TMsgPacketData &line) override;
    void ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show) override;
    void ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose,
                                  bool show) override;
    // The owner is passed on to the new window and no pointer to it is kept here, so its lifetime
    // is a matter for the owner and the caller.
    FileDownloadWindow *CreateFileDownload(QWidget *owner, int left, int top, bool uniqueName, bool showURLName,
                                           bool openAfterDownload) override;
    int ConnectedDialogCount() override;
    int ConnectedFormCount() override;
    // Covers chat windows only. To learn whether a server address is free of both kinds of window,
    // also check FormCountOfMS.
    bool IsMSInUse(const QString &address, quint16 port) override;
    int FormCountOfMS(const QString &address, quint16 port) override;
    int DialogCountOfMS(const QString &address, quint16 port) override;
    int LeaveAllDialogs() override;
    void ReceiveMKSRefused(QWidget *dialog) override;
    void ProtectRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode, const QByteArray &uniqueCode,
                             bool value) override;
    void ImportantRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode, const QByteArray &uniqueCode,
                               bool value) override;
    void ReceivePICAll(const QByteArray &userId, const QByteArray &pictureName) override;
    void LoadOriginalMsg(QWidget *composer, const TMsgPacket &packet, const TMsgHeader &header, const QString &contents,
                         bool forward, bool reply, bool reopen, const TQuoteTexts &texts) override;

private:
    // The context with the history of the current login.
    TConversationContext &Fresh();

    // Not owned: nothing here deletes it. Whoever destroys the pop-ups must first set null,
    // because the pointer is tested only for null before use.
    TNoticePopups *FNotices = nullptr;
    // Stays empty until SetDownloadHooks is called; the download window then gets default hooks,
    // so reading it never fails.
    std::optional<TFileDownloadHooks> FDownloadHooks;
    // The single context shared by the window calls. Its History is only as recent as the last
    // Fresh(), so methods here should reach it through Fresh() when they need the store.
    TConversationContext FContext;
    // May be empty, which Fresh() checks before calling it. That differs from a set function
    // returning null: the first leaves History as it is, the second clears it.
    std::function<HistoryServices *()> FHistory;
    // Null until SetMainWindow is called; note windows opened before that are given no owner. Not
    // deleted here.
    QWidget *FOwner = nullptr;
};
