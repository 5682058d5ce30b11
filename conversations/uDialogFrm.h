#pragma once
// The chat window "대화 하기": one chat session on a message server, one-to-one or with up to 25
// other participants. It makes the session itself (MKS) or joins one it was invited to (ERS),
// shows every line the message server hands back (its own included), sends the user's lines
// as MES packets, and leaves the session (EXS) when it closes, or only hides (CFS) while the
// partner of a one-to-one chat is still there.
//
// uDialogFrm.cpp builds the window and keeps the class list; uDialogFrmSession.cpp runs the
// session and the participants; uDialogFrmLines.cpp the input, the lines and the history;
// uDialogFrmInvite.cpp invitations, buddy drops, the participant menu, the buttons that hand the
// participants to other windows and the presence hooks; uDialogFrmTools.cpp the input's tool
// bar: fonts, emoticons, flash emoticons, shake, the scroll button and saving the talk;
// uDialogFrmInk.cpp the drawing pad's modes, sending and showing drawings (the pad is TInkChat);
// uDialogFrmMini.cpp the small borderless layout and its switches (TChatMiniLayout);
// uDialogFrmVideo.cpp the signalling of a video call with the partner (the call is TfrmVChatMain).

#include "conversations/ChatLines.h"
#include "conversations/ConversationContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/uListFormBase.h"
#include "history/RcvUserInfo.h"

#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QMimeData;
class TChatMiniLayout;
class TFontToolBar;
class TInkChat;
class TNodeDragObject;
class TfrmVChatMain;
class TFrm_SendMsg;
class TWindowShake;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTextCursor;
class QTextCharFormat;
class TMTransparentRichEdit;
class TMsgPacketData;
class TRichEdit;
class QFrame;
class QHBoxLayout;
class QImage;
class QVBoxLayout;

class TFrm_Dialog : public TListFormBase
{
    Q_OBJECT
public:
    static constexpr int MaxParticipants = 25;
    static constexpr int NormalWidth = 407, NormalHeight = 450;
    // The normal layout's least width: NormalWidth, or wider where the font is drawn larger, so
    // that the tool row keeps its buttons apart and whole.
    int NormalMinimumWidth() const;

    TFrm_Dialog(QWidget *AOwner, TConversationContext &context, bool MakeSession, bool MiniMode);
    ~TFrm_Dialog() override;

    // --- Class list ---
    static const std::vector<TFrm_Dialog *> &Dialogs();
    static TFrm_Dialog *ExistDialogSession(const QByteArray &BuddyId);
    // The chat with that partner a person opens again: one whose session he is in (or left), or one
    // that invited him alone and still waits for him to enter.
    static TFrm_Dialog *ChatWith(const QByteArray &BuddyId);
    static TFrm_Dialog *FindDialogBySession(const QByteArray &SessionCode);
    static TFrm_Dialog *FindDialogByKey(const QByteArray &Key);
    static int DialogCount();
    // Closed and out of its session; it is destroyed once the event loop comes round.
    bool Closing() const { return FClosing; }
    static int ConnectedDialogCount();
    static bool IsMSInUse(const QString &Address, quint16 Port);
    static int DialogCountOfMS(const QString &Address, quint16 Port);
    // Every chat window leaves its session as a window closed by the program does (the end of
    // the program): the servers and the partners hear EXS. How many were open.
    static int LeaveAllSessions();
    // A buddy's new picture name reaches his records in every open chat window (uDialogFrmPictures.cpp).
    static void ReceivePICAll(const QByteArray &UserId, const QByteArray &PictureName);

    // --- Session (uDialogFrmSession.cpp) ---
    int AddRequestBuddy(const TBuddyInfo &Buddy, bool ShowMessage);
    int AddRecvBuddy(const TBuddyInfo &Buddy);
    bool CanInvite(const TBuddyInfo &Buddy, int Count);
    void MakeSession(const QByteArray &Text);
    void RequestMKS(quint8 Kind, const QByteArray &ResultCode, const QString &Address);
    void ReceiveMKS(const QByteArray &Echo, const QByteArray &SessionCode);
    // The message server refused to make the session.
    void ReceiveMKSFailed();
    int ChangeSession(const TBuddyInfo &Buddy, const QByteArray &SessionCode);
    void RequestERS(const QString &Address);
    void ReceiveERS(const QByteArray &Code, const QByteArray &SessionCode, const TBuddyInfo &Member);
    void ReceiveSMB(const QByteArray &SessionCode, const TBuddyInfo &Member);
    void ReceiveEXS(const QByteArray &SessionCode, const QByteArray &UserId);
    void ReceiveCFS(const QByteArray &UserId, const QByteArray &Mode);
    void CloseByBuddySession(const QByteArray &BuddyId, const QByteArray &SessionCode);
    // The connection to the servers went (a blip or a sign-out): the window leaves its session and
    // says so; signed in again, the next line starts a new session with the same people.
    void ChangeLoginState() override;
    // The inviter answered our acceptance that he has no window of the session: a window still
    // joining it from his invitation does not join.
    void InvitationGone(const QByteArray &BuddyId);
    void SetMiniMode(bool Mini);
    void EnableInput(bool Enabled);
    void Notify(bool On);
    // Yes, No or Cancel as the history question was answered (No when it was not asked).
    QMessageBox::StandardButton ConfirmSaveHistory();
    void ResetView();
    // Participant refresh: tree, PartnerId, caption and whisper choice.
    void RefreshParticipants();

    // --- Lines (uDialogFrmLines.cpp) ---
    void Btn_SendClick();
    void SaveInDialog(const TMsgPacketData &Msg);
    void ReceiveTYP(const QByteArray &UserId, const QByteArray &SessionCode);
    void ReceiveAWY(const QByteArray &Code, const QByteArray &UserId, const QByteArray &Text,
                    const QByteArray &SessionCode);
    void WriteSystemLine(const QString &Text, bool Store);
    void WriteHistoryLine(const QString &Kind, const QByteArray &Content, const QByteArray &SenderId,
                          const QString &Text, const QString &Title);

    // --- Participants and invitations (uDialogFrmInvite.cpp) ---
    bool IsMember(const TBuddyInfo &Buddy) const;
    void MImg_InviteClick();
    // The picker's choices; each answers the window that now has the user's attention.
    QWidget *InviteSelected(const TArrBuddyInfo &Buddies);
    QWidget *AttachSelected(const TArrBuddyInfo &Buddies);
    QWidget *FileSendSelected(const TArrBuddyInfo &Buddies);
    QWidget *RemoteControlSelected(const TArrBuddyInfo &Buddies);
    void MImg_SendMsgAttachClick();
    void MImg_SendFileClick();
    // Files dropped onto the window (from the file manager).
    void SendDroppedFiles(const QStringList &Files);
    void MBImg_RemoteControlClick();
    // Gives Instance and its children that take drops the window's buddy and file drops.
    void HookDragDrop(QWidget *Instance);
    bool BuddyDragAccepted(const QMimeData *Data) const;
    void DropBuddies(const TNodeDragObject *Chain);
    // The participant menu for the participant of that id, at a screen point.
    void PopupBuddyMenu(const QByteArray &Id, const QPoint &GlobalPos);
    void ReceivePIC(const QByteArray &UserId, const QByteArray &PictureInfo);
    void ChangeMyStatus() override;
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyDisplay() override;
    void ChangeBuddyInfo(const QString &Id, const QByteArray &Detail) override;
    void ChangeBuddyPicture(const QString &Id, const QByteArray &Picture) override;

    // --- Tools (uDialogFrmTools.cpp) ---
    // Opens the emoticon picker above the tool bar; the picker is returned for other placings.
    QWidget *MImg_EmoticonClick();
    QWidget *EmoticonSelected(const QString &Code);
    void MImg_FlashconClick();
    QWidget *FlashconSelected(const QString &Name);
    void ReceivePFC(const QByteArray &Code, const QByteArray &SenderId, const QByteArray &Name,
                    const QByteArray &SessionCode, const QByteArray &ToIds);
    void MImg_ShakeClick();
    void ReceiveSHK(const QByteArray &Code, const QByteArray &SenderId, const QByteArray &SessionCode,
                    const QByteArray &ToIds);
    void Shake(const QByteArray &UserId);
    void Mimg_ScrollClick();
    void MBImg_SaveTalkClick();
    // "YYYYMMDD_HHNNSS_<name>".
    static QString SaveTalkName(const QDateTime &Now, const QString &UserName);
    // Appends the talk to a file: filter 1 three line breaks and the plain text (UTF-8), filter
    // 2 the RTF. False, with the reason in *Error, when it cannot be written whole; the file then
    // keeps its old content.
    static bool AppendTalk(const QString &FileName, int FilterIndex, const QString &PlainText, const QByteArray &Rtf,
                           QString *Error = nullptr);

    // Dialogs, replaced by tests: the files to send or attach (empty: cancelled) and the file to
    // save the talk into with the filter chosen (false: cancelled).
    std::function<QStringList(QWidget *owner)> ChooseFiles;
    std::function<bool(QWidget *owner, const QString &proposed, QString &fileName, int &filterIndex)> ChooseSaveFile;

    // --- Drawings (uDialogFrmInk.cpp) ---
    void MBImg_InkModeClick();
    void MBimg_TextModeClick();
    // The picture text of a drawing, the form it travels and is stored in before compression.
    static QByteArray PictureToRtf(const QImage &Graphic);
    void ClearInk();
    void ReceiveINK(const QByteArray &Code, const QByteArray &UserId, const QByteArray &Data,
                    const QByteArray &SessionCode, const QByteArray &ToIds);

    // --- Layouts (uDialogFrmMini.cpp) ---
    // Lays the window out for MiniMode; a switch also shows and hides what each layout has.
    void ApplyLayout();
    void BImg_SetMiniClick();
    void DrawSkinFrame(bool Reload) override;
    void ChangeSkin() override;

    // --- Video calls (uDialogFrmVideo.cpp) ---
    // Some chat window of the program runs a call; at most one does.
    static bool VideoCallBusy;
    void MImg_VideoChatClick();
    // A call-control AUC of the session: sub-code as the third field.
    void ReceiveAUC(const QByteArray &Code, const QByteArray &SenderId, const QByteArray &SubCode,
                    const QByteArray &SessionCode, const QByteArray &ToIds);
    void AcceptVideoChat();
    void SetVideoChatActive(bool Active);
    // The three ends of a running call: the video button, the call window's close button, and
    // everything else (closing this window, the partner going offline, a busy answer).
    void CancelVideoChat();
    void CloseVideoChat();
    void TerminateAudioChat();
    // Offers the local call server's port to the partner (IPI "2"), or says there is none ("4").
    void WaitAudioChatConnection(bool Mode);
    // The partner's addresses: the call window connects once per call; false when not taken.
    bool ReceiveIPI(bool MarkerSet, const QString &AddressList, int Port, const QString &ExtraAddress);
    void SetStatusText(const QString &Text);
    // The call window's fields, packed: to and from the call's partner alone.
    void SendP2PCommand(const QByteArray &Packed);
    void ReceiveP2PCommand(const QByteArray &SenderId, const QByteArray &Data);
    // The call window this window opened for its session, or null.
    TfrmVChatMain *CallWindow() const;

    bool VideoChatActive = false;
    QByteArray VideoPartnerId; // local id
    QString PeerAddresses, PeerPublicAddress;
    QPushButton *MImg_VideoChat = nullptr;
    QWidget *Pnl_AudioChat_MessageInfo = nullptr;
    QLabel *Lbl_AudioChat_MessageInfo = nullptr;

    // --- State, read by the main window's routing and by tests ---
    bool MiniMode = false;
    bool MakeSessionFlag = false;
    QByteArray MakeSessionText;
    bool SessionRequested = false;
    QString MSAddress;
    quint16 MSPort = 0;
    QByteArray SessionCode;
    QByteArray PartnerId;
    // The partner of a one-to-one window left the session (his EXS, or his connection's end as
    // the server tells it); his record stays so that he can be invited back.
    bool PartnerLeft = false;
    TArrBuddyInfo RequestedBuddies;
    // Users this window invited into its session who have not entered it yet: the window names
    // them (caption and participant list, marked as waited for) and holds lines for them.
    TArrBuddyInfo InvitedBuddies;
    TArrBuddyInfo SessionMembers;
    int RequestedCount = 0;
    QStringList AwayAnsweredUsers;
    QByteArray LastSenderId;
    QDateTime OwnLineTime, LastRecvTime;
    QFont ChatFont;
    QColor ChatColor;
    bool Sending = false;
    bool ShowSuppressed = false;
    bool AutoScroll = true;
    QStringList AttachFiles;
    QByteArray SelectedPictureId, SelectedPictureInfo;
    QByteArray LastFlashconSender;
    QString LastFlashconName;

    // Controls.
    TMTransparentRichEdit *MRedt_View = nullptr;
    TMTransparentRichEdit *MREdt_Contents = nullptr;
    TRichEdit *REdt_Foo = nullptr;
    QLabel *Lbl_Info = nullptr;
    QLabel *Img_Typing = nullptr;
    QComboBox *Cb_Man2Man = nullptr;
    QTreeWidget *TV_Buddy = nullptr;
    QPushButton *MImg_Send = nullptr;
    QPushButton *Btn_Send = nullptr;
    QWidget *Pnl_Top = nullptr;
    QWidget *Pnl_Man2Man = nullptr;
    QWidget *Pnl_ContentsSend = nullptr;
    QList<QPushButton *> InputButtons; // invite, send file, attach, voice, emoticon, flash emoticon
    QTimer *Tm_LastRecvTime = nullptr;
    QTimer *Tm_Typing = nullptr;
    QTimer *Tm_Flash = nullptr;
    QTimer *Tm_Hide = nullptr;
    QTimer *Tm_ScrollBottom = nullptr;
    QTimer *Tm_Refresh_Shake = nullptr;
    QTimer *Tm_PlayFlashcon = nullptr;
    // The wait for the other side: the session joined from an invitation, or the partner invited
    // back to take a held line (TConversationContext::AnswerWaitMs).
    QTimer *Tm_Answer = nullptr;
    TFontToolBar *FontBar = nullptr;
    QWidget *Pnl_ContentsMenu = nullptr;
    QMenu *Pmu_Buddy_PopBuddy = nullptr;
    TWindowShake *ShakeState = nullptr;
    TInkChat *Ink = nullptr;
    TChatMiniLayout *Mini = nullptr;
    QWidget *Pnl_Main = nullptr;
    QWidget *PnlTool = nullptr;
    QWidget *Pnl_Bottom = nullptr;
    QWidget *Pnl_Send = nullptr;
    QPushButton *MBimg_TextMode = nullptr;
    QPushButton *MBImg_InkMode = nullptr;

    // Number of times the window asked for attention (tests read it).
    int FlashCount = 0;
    chatlines::TypingThrottle Typing;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class TChatMiniLayout;
    void BuildControls();
    void BuildInk();
    void BuildVideo();
    // The sender's tree caption and a text, after bringing the window to notice.
    void WriteVideoLine(const TBuddyInfo &Sender, const QString &Text);
    // The online participant the call is with, or null.
    const TBuddyInfo *OnlineVideoPartner();
    void EndVideoChat(const QString &Text);
    // Busy: AUC "1"/"2" to the member who asked.
    void SendBusyAnswer(const QByteArray &RequesterId);
    bool FVideoRequestPending = false; // a request went out and awaits its answer
    bool FVideoQuestionOpen = false;   // the person is being asked about a request
    QPointer<TfrmVChatMain> FCallWindow;
    bool FPeerAddressesTaken = false;
    void SendInk();
    // The header caption of a line's sender: the user himself or a participant.
    QString SenderCaption(const QByteArray &Sender, const TBuddyInfo *Member) const;
    static QTextCharFormat HeaderFormat();
    void PlaceAtCreation();
    void ArrangeParticipantPanel();
    void CloseByProgram();
    void LeaveSession();
    int ParticipantCount() const;
    int OnlineParticipantCount() const;
    bool IsOwnMember(const TBuddyInfo &Member) const;
    void MemberEntered(const TBuddyInfo &Member, bool FromERS);
    // A participant already listed entered again: the partner who had left is back, and the lines
    // written meanwhile go out now.
    void MemberBack(const TBuddyInfo &Member);
    // The line's packet, frame by frame, on the session's connection; false when a frame reached
    // no connection.
    bool SendChatLine(const chatlines::TChatLine &Line);
    // Lines written while nobody else was in the session; they are sent once the partner is back
    // or an invited user enters.
    std::vector<chatlines::TChatLine> FHeldLines;
    bool FPartnerInvited = false; // an invitation is out and awaited (the partner back, or the invited)
    // Nobody to send to yet, though someone is awaited: the partner who left, or the invited users
    // while nobody entered.
    bool AwaitingSomeone() const;
    // The awaited who are online, by id; and their names as the view writes them.
    QByteArrayList AwaitedIds() const;
    QString AwaitedCaption() const;
    // Sends the held lines into the session, now that someone is there.
    void SendHeldLines();
    // Joining the session of an invitation: the window's own entry is not yet accepted.
    bool FJoining = false;
    // The session ended with the connection; until a new one is made or joined, what the input
    // holds counts as not delivered.
    bool FSessionLost = false;
    // That session's code: an invitation back into it (the partner's window may still be there)
    // is declined, so that both sides meet in the new one.
    QByteArray FLostSession;
    // Signed in again after the session was lost: the line is held and a new session with the
    // same people is made; it goes out once one of them enters.
    void HoldForNewSession(const chatlines::TChatLine &Line);
    // The input holds a line that could not be sent (put back when the partner did not answer, or
    // refused for want of anyone online to take it); until the input is sent, what it holds counts
    // as not delivered.
    bool FInputUndelivered = false;
    void WaitForAnswer();
    void AnswerWaitEnded();
    // The window cannot enter its session: it says so and closes (by the program).
    void JoinFailed();
    // The partner did not come back in time: the held lines go back into the input.
    void ReturnHeldLines();
    // At a close: what the partner never got is stored as not delivered and the person told (the
    // log says it at the program's end, when no box can wait).
    void KeepUndelivered();
    // Left by LeaveAllSessions: an end that nobody may be there to answer asks no question, and
    // the staged lines of the talk stay staged for the history to keep.
    bool FLeavingAll = false;
    TBuddyInfo *FindMember(const QByteArray &Id);
    bool InputKeyPress(QKeyEvent *event);
    void ShowLastRecvTime();
    void ApplyChatFontToInput();
    void BuildToolBar(QWidget *ToolBar);
    void BuildBuddyMenu();
    // Someone online, or a group window with participants: a file, remote or attachment action
    // may go ahead; otherwise the line says why.
    bool ReachableOrSay();
    bool DragEvent(QEvent *event);
    TBuddyInfo *FindRequested(const QByteArray &Id);
    void AttachToComposer(TFrm_SendMsg &Composer);
    QByteArray FMenuBuddyId;
    // View writing.
    QTextCursor NewLine(int IndentPoints);
    void AfterViewChange();
    void WriteNameHeader(const QString &Text);
    QString TreeCaption(const TBuddyInfo &Buddy) const;
    // With Invited, also the invited users who never entered (a line kept for them).
    TRcvUserInfoList MembersForHistory(bool Invited = false) const;
    // A received chat line into the history, before the view shows it.
    void StoreReceivedLine(const TMsgPacketData &Msg, const QString &Header);
    // By the auto-save setting, or kept whatever it says (Keep); false when not stored.
    bool StoreLine(const QString &Session, const QByteArray &Sender, const QString &Contents, const QString &Title,
                   const QString &SenderInfo, const QByteArray &Packet, const QString &Kind, bool Members,
                   bool Keep = false);

    // The code the session's lines are stored under: its own, unless the history already holds a
    // chat of other people under it (a server that hands out a code again).
    QString FilingCode();
    // The session the window files now, and the code it files it under.
    QByteArray FFiledSession;
    QString FFiledAs;

    // Local-text ids as one comma-separated UTF-8 field.
    static QByteArray FieldIds(const QByteArrayList &localIds);
    // The user's id as the records keep it.
    static QByteArray OwnId();
    // Who a line, drawing or shake goes to: the whispered participant (code "10") or every
    // participant (code "0"), then the user himself; empty when nobody is there.
    QByteArrayList LineTargets(QByteArray &Code);

    TConversationContext &FContext;
    bool FClosing = false;
    bool FPassEnter = false;
    QDateTime FNextPositionSave;
    QVBoxLayout *FOuter = nullptr;
    QVBoxLayout *FTopStripSlot = nullptr;
    QHBoxLayout *FRightSlot = nullptr;
};
