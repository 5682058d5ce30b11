#pragma once
// What the chat, composer and received-note windows offer to the layers below them.

#include "conversations/FileDownloadServices.h"
#include "conversations/NotifyPopupData.h"
#include "conversations/SendMsgOriginal.h"
#include "core/BuddyInfoRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QWidget;
class TMsgPacketData;
class TMsgPacketRecv;
struct TMsgPacket;
struct TMsgHeader;
class QDateTime;

// What the openers and the routing of peer commands need to know of a chat window.
struct TDialogInfo
{
    QByteArray SessionCode; // empty until the session is made
    QString Key;            // the window's key in the window list
    QByteArray PartnerId;   // the partner of a one-to-one chat
    QString MSAddress;      // the message server of the session
    bool AudioChatRunning = false;
};

// The voice-chat steps a chat window is told of; most do nothing in this chat window yet.
enum class TAudioChatStep {
    IPIWait,        // the peer waits for our connection
    WaitConnection, // open the local voice server and offer its port
    StartGateWay,   // the peer's direct connects failed
    CSPNotFound,
    CSPConnected,
    CSPConnected2,
    CGSConnected, // with the relay number
    CGS2,
    CGS4,
    CGSFailed,
    RGS, // with the relay address
};

class ConversationServices
{
public:
    virtual ~ConversationServices() = default;

    // Chat windows and composers are handed around as their widgets. A window may close itself
    // during any call (a person the user has no right to write to), so callers hold it in a
    // QPointer and stop when it is gone.

    // --- Note composers ---
    virtual int SendMsgFormCount() = 0;
    // A new hidden composer, counted at once.
    virtual QWidget *CreateSendMsg(QWidget *owner) = 0;
    // The new count of that list (recipients, copies); unchanged for a record without id or a
    // person already listed; -1 when the composer refused the person and said why (with
    // checkLimit, more than 5000 people over its three lists; a person the user may not write to).
    virtual int AddRecvBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit) = 0;
    virtual int AddRefBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit) = 0;
    virtual int AddHRefBuddy(QWidget *composer, const TBuddyInfo &buddy, bool checkLimit) = 0;
    // Redraw the recipient line, caption and counter; the copy line; the hidden-copy line.
    virtual void DisplayRecvBuddies(QWidget *composer) = 0;
    virtual void DisplayRefBuddies(QWidget *composer) = 0;
    virtual void DisplayHRefBuddies(QWidget *composer) = 0;
    virtual int RecvBuddyCount(QWidget *composer) = 0;
    virtual QWidget *FindSendMsgByKey(const QByteArray &key) = 0;
    virtual QWidget *FindSendMsgBySession(const QByteArray &sessionCode) = 0;
    // The message server for its note: code "10" sends MKR there, else it reports the failure.
    virtual void RequestMKR(QWidget *composer, quint8 kind, const QByteArray &code, const QString &msAddress) = 0;
    // The note session is made: the composer sends and stores its note.
    virtual void SaveInSendMSG(QWidget *composer, const QByteArray &sessionCode) = 0;
    // The note was delivered.
    virtual void ReceiveMSA(QWidget *composer, const QByteArray &sessionCode) = 0;
    // A composer filled in for the person to read over and send (notes asked for by another
    // program): no font of its own, instruction off. offlineChoice: 1 send to offline people too,
    // 2 do not, 3 ask. The files are offered as attachments.
    virtual QWidget *OpenSendMsgTo(QWidget *owner, const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                                   const QStringList &files, const QString &text) = 0;
    // A note another program asks to send (the plug-in host's note callback): a hidden composer
    // sends the text at once when every person was taken as a recipient; otherwise it comes
    // forward for the person to send. The sender is always the user. offlineChoice as above, 0
    // following the user's setting.
    virtual QWidget *SendMsgTo(QWidget *owner, const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                               const QString &text)
    {
        (void)owner, (void)buddies, (void)offlineChoice, (void)confirmRequest, (void)text;
        return nullptr;
    }
    // Files (or a voice clip) for a composer's attachments; false when a folder or a limit stopped
    // the adding (the composer said why).
    virtual bool AddAttachFiles(QWidget *composer, const QStringList &files, bool voice)
    {
        (void)composer, (void)files, (void)voice;
        return false;
    }
    // Brings a composer or chat window to the front (nothing while the messenger is locked).
    virtual void ShowForeground(QWidget *window) = 0;

    // --- Chat windows ---
    virtual int DialogCount() = 0;
    // A new hidden chat window; with makeSession it opens its own message-server session.
    virtual QWidget *CreateDialog(QWidget *owner, bool miniMode, bool makeSession) = 0;
    // The participant count; unchanged for a record without id or a repeat; -1 when refused (the
    // user's chat right, or 25 participants) after its message when showMessage.
    virtual int AddRequestBuddy(QWidget *dialog, const TBuddyInfo &buddy, bool showMessage) = 0;
    // The open one-to-one chat window with a session with that partner, or null.
    virtual QWidget *ExistDialogSession(const QByteArray &buddyId) = 0;
    // The one-to-one chat a person opens again with that partner: the one above, or one that
    // invited him alone and still waits for him to enter; null when none.
    virtual QWidget *ChatWith(const QByteArray &buddyId) { return ExistDialogSession(buddyId); }
    virtual QWidget *FindDialogBySession(const QByteArray &sessionCode) = 0;
    // The chat window registered under that window key, or null.
    virtual QWidget *FindDialogByKey(const QByteArray &key) = 0;
    virtual TDialogInfo DialogInfo(QWidget *dialog) = 0;
    virtual void SetMiniMode(QWidget *dialog, bool mini) = 0;
    // Asks for a message server and opens the session; text "1" starts voice chat once the
    // participants are shown.
    virtual void MakeSession(QWidget *dialog, const QByteArray &text) = 0;
    // The window's voice-chat command.
    virtual void MImg_AudioChatClick(QWidget *dialog) = 0;
    // Switches the window to another session with that person; 1 on success.
    virtual int ChangeSession(QWidget *dialog, const TBuddyInfo &buddy, const QByteArray &sessionCode) = 0;
    // Closes the chat window with that partner when its session is that one.
    virtual void CloseByBuddySession(const QByteArray &buddyId, const QByteArray &sessionCode) = 0;
    // The inviter has no window of that session any more (he left it): the chat window still
    // joining it from his invitation gives up instead of waiting for a server it is never named.
    virtual void InvitationGone(const QByteArray &buddyId, const QByteArray &sessionCode) = 0;
    // Code "10": opens the session on that server (MKS); else reports the failure and closes.
    virtual void RequestMKS(QWidget *dialog, quint8 kind, const QByteArray &code, const QString &msAddress) = 0;
    // Enters the session on that server (ERS).
    virtual void RequestERS(QWidget *dialog, const QString &msAddress) = 0;
    // What the partner's chat window sends through the session server.
    virtual void ReceiveAWY(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                            const QByteArray &sessionCode, const QByteArray &target) = 0;
    virtual void ReceivePFC(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                            const QByteArray &sessionCode, const QByteArray &target) = 0;
    virtual void ReceiveSHK(QWidget *dialog, const QByteArray &code, const QByteArray &senderId,
                            const QByteArray &sessionCode, const QByteArray &target) = 0;
    virtual void ReceiveINK(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                            const QByteArray &sessionCode, const QByteArray &target) = 0;
    virtual void ReceiveAUC(QWidget *dialog, const QByteArray &code, const QByteArray &senderId, const QByteArray &text,
                            const QByteArray &sessionCode, const QByteArray &target) = 0;
    virtual void ReceiveACI(QWidget *dialog, const QByteArray &text8, const QByteArray &text7,
                            const QByteArray &sessionCode, const QByteArray &target) = 0;
    // A packed call command for the window's call part.
    virtual void ReceiveP2PCommand(QWidget *dialog, const QByteArray &senderId, const QByteArray &command) = 0;
    // The partner's addresses for a direct voice connection.
    virtual void ReceiveIPI(QWidget *dialog, bool toSend, const QByteArray &addresses, int port,
                            const QByteArray &outsideAddress) = 0;
    virtual void AudioChatStep(QWidget *dialog, TAudioChatStep step, const QByteArray &value) = 0;
    // A voice connection the local voice server accepted; true when the window took it.
    virtual bool AudioChatCSPResult(QWidget *dialog, QTcpSocket *connection) = 0;
    // The message server's answers about the chat session.
    virtual void ReceiveMKS(QWidget *dialog, const QByteArray &code, const QByteArray &sessionCode) = 0;
    virtual void ReceiveEXS(QWidget *dialog, const QByteArray &sessionCode, const QByteArray &userId) = 0;
    virtual void ReceiveERS(QWidget *dialog, const QByteArray &code, const QByteArray &sessionCode,
                            const TBuddyInfo &member) = 0;
    virtual void ReceiveSMB(QWidget *dialog, const QByteArray &sessionCode, const TBuddyInfo &member) = 0;
    virtual void DialogReceiveMSA(QWidget *dialog) = 0;
    virtual void ReceiveTYP(QWidget *dialog, const QByteArray &userId, const QByteArray &sessionCode) = 0;
    virtual void ReceiveCFS(QWidget *dialog, const QByteArray &userId, const QByteArray &mode) = 0;
    virtual void ReceiveSFS(QWidget *dialog) = 0;

    // --- Received notes and pop-ups ---
    // Opens received-note windows for at most maxCount unread notes; flag is not used.
    virtual void OpenUnreadMsgForms(int flag, int maxCount) = 0;
    // Marks every open received-note window read; the index of the last one handled, or -1.
    virtual int ReadAllForms(int flag) = 0;
    // The received-note window that shows that note comes to the front; false when none does.
    virtual bool ShowRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                  const QByteArray &uniqueCode) = 0;
    // The received-note window that shows that note marks itself read: its index, or -1.
    virtual int ReadRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                 const QByteArray &uniqueCode) = 0;
    // A received-note window in front for a stored note, with the date it arrived and its marks;
    // nothing when the stored frame does not make a whole note.
    virtual void OpenStoredRecvMsg(const TMsgPacketRecv &stored, const QDateTime &recvTime, bool isProtected,
                                   bool important) = 0;
    // Closes the received-note window of that note, or the first one of that session.
    virtual void CloseRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                   const QByteArray &uniqueCode) = 0;
    virtual void CloseRecvMsgBySession(const QByteArray &sessionCode) = 0;
    // The open received-note window of that note shows the protect / important mark set elsewhere.
    virtual void ProtectRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                     const QByteArray &uniqueCode, bool value) = 0;
    virtual void ImportantRecvMsgByKey(const QByteArray &senderId, const QByteArray &sessionCode,
                                       const QByteArray &uniqueCode, bool value) = 0;

    // A received-note window for the note: it stores the note in the history, plays the note
    // sound and updates the unread display. With tooMany it closes again at once (instruction
    // notes excepted); without show (the messenger is locked) it is stored but never shown.
    // True when the note was stored: only then is it acknowledged to its server. A note the
    // history keeps to store later is shown all the same (false).
    virtual bool ViewRecvMsg(const TMsgPacketData &note, bool tooMany, bool show) = 0;
    // The open chat window of the line's session shows and stores it. Without one (closed while
    // the line was on its way) the line is stored in the history whatever the chat-saving
    // setting, as nobody has seen it. False when it was neither shown nor stored.
    virtual bool SaveInDialog(const TMsgPacketData &line) = 0;
    // The e-mail and groupware notice pop-ups (top-most, shown for the data's display seconds,
    // closing then only with autoClose). Shown without taking the focus when show; otherwise
    // made but kept hidden (the messenger is locked).
    virtual void ShowNotifyPopupMail(const TNotifyPopupMailData &data, bool playSound, bool autoClose, bool show) = 0;
    virtual void ShowNotifyPopupGroupware(const TNotifyPopupGroupwareData &data, bool playSound, bool autoClose,
                                          bool show) = 0;
    // Closes the groupware pop-up of that notice, which records the reading; true when one was open.
    virtual bool CloseNoticePopup(const QString &code, const QString &notifyType) = 0;
    // The attachment download window at (left, top); with an owner it frees itself when it
    // closes, without one it stays on top and the caller frees it.
    virtual FileDownloadWindow *CreateFileDownload(QWidget *owner, int left, int top, bool uniqueName, bool showURLName,
                                                   bool openAfterDownload) = 0;
    // Chat windows and composers that hold a message-server session.
    virtual int ConnectedDialogCount() = 0;
    virtual int ConnectedFormCount() = 0;
    // Whether a visible chat window has its session on that message server.
    virtual bool IsMSInUse(const QString &address, quint16 port) = 0;
    // Close every composer / chat window whose session runs on that message server; how many.
    virtual int FormCountOfMS(const QString &address, quint16 port) = 0;
    virtual int DialogCountOfMS(const QString &address, quint16 port) = 0;
    // Every chat window leaves its session (EXS) and closes, as one closed by the program: the
    // program's end, before the connections close. How many were open.
    virtual int LeaveAllDialogs() = 0;

    // --- What the chat window adds ---
    // The message server refused the session the chat window asked for (MKS); the use of the
    // connection was released where the refusal arrived.
    virtual void ReceiveMKSRefused(QWidget *dialog) = 0;
    // A buddy's picture name changed (userId as the buddy records hold it): every open chat
    // window's records of him take it.
    virtual void ReceivePICAll(const QByteArray &userId, const QByteArray &pictureName) = 0;

    // --- What the received-note commands add ---
    // Fills a composer from a stored note (the history windows' reply, forward and open again):
    // forward keeps the note's unique code and passes its stored attachments on; reply quotes
    // the note with texts above its content; reopen uploads its attachments anew.
    virtual void LoadOriginalMsg(QWidget *composer, const TMsgPacket &packet, const TMsgHeader &header,
                                 const QString &contents, bool forward, bool reply, bool reopen,
                                 const TQuoteTexts &texts) = 0;
};
