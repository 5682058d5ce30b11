#pragma once
// The chat window "대화 하기": one chat session on a message server, one-to-one or with up to 25
// other participants. It makes the session itself (MKS) or joins one it was invited to (ERS),
// shows every line the message server hands back (its own included), sends the user's lines
// as MES packets, and leaves the session (EXS) when it closes, or only hides (CFS) while the
// partner of a one-to-one chat is still there.
//
// uDialogFrm.cpp builds the window and keeps the class list; uDialogFrmSession.cpp runs the
// session and the participants; uDialogFrmLines.cpp the input, the lines and the history.

#include "conversations/ChatLines.h"
#include "conversations/ConversationContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/uListFormBase.h"
#include "history/RcvUserInfo.h"

#include <QDateTime>
#include <QFont>
#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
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
class QVBoxLayout;

class TFrm_Dialog : public TListFormBase
{
    Q_OBJECT
public:
    static constexpr int MaxParticipants = 25;
    static constexpr int NormalWidth = 407, NormalHeight = 450;

    TFrm_Dialog(QWidget *AOwner, TConversationContext &context, bool MakeSession, bool MiniMode);
    ~TFrm_Dialog() override;

    // --- Class list ---
    static const std::vector<TFrm_Dialog *> &Dialogs();
    static TFrm_Dialog *ExistDialogSession(const QByteArray &BuddyId);
    static TFrm_Dialog *FindDialogBySession(const QByteArray &SessionCode);
    static TFrm_Dialog *FindDialogByKey(const QByteArray &Key);
    static int DialogCount();
    static int ConnectedDialogCount();
    static bool IsMSInUse(const QString &Address, quint16 Port);
    static int DialogCountOfMS(const QString &Address, quint16 Port);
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

    // --- State, read by the main window's routing and by tests ---
    bool MiniMode = false;
    bool MakeSessionFlag = false;
    QByteArray MakeSessionText;
    bool SessionRequested = false;
    QString MSAddress;
    quint16 MSPort = 0;
    QByteArray SessionCode;
    QByteArray PartnerId;
    TArrBuddyInfo RequestedBuddies;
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

private:
    void BuildControls();
    void PlaceAtCreation();
    void ArrangeParticipantPanel();
    void CloseByProgram();
    void LeaveSession();
    int ParticipantCount() const;
    int OnlineParticipantCount() const;
    bool IsOwnMember(const TBuddyInfo &Member) const;
    void MemberEntered(const TBuddyInfo &Member, bool FromERS);
    TBuddyInfo *FindMember(const QByteArray &Id);
    bool InputKeyPress(QKeyEvent *event);
    void ShowLastRecvTime();
    void ApplyChatFontToInput();
    // View writing.
    QTextCursor NewLine(int IndentPoints);
    void AfterViewChange();
    void WriteNameHeader(const QString &Text);
    QString TreeCaption(const TBuddyInfo &Buddy) const;
    TRcvUserInfoList MembersForHistory() const;
    void StoreLine(const QString &Session, const QByteArray &Sender, const QString &Contents, const QString &Title,
                   const QString &SenderInfo, const QByteArray &Packet, const QString &Kind, bool Members);

    // Local-text ids as one comma-separated UTF-8 field.
    static QByteArray FieldIds(const QByteArrayList &localIds);

    TConversationContext &FContext;
    bool FClosing = false;
    bool FPassEnter = false;
    QDateTime FNextPositionSave;
    QVBoxLayout *FTopStripSlot = nullptr;
    QHBoxLayout *FRightSlot = nullptr;
};
