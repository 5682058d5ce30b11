#pragma once
// The note composer "쪽지 보내기": recipients, Ref and hidden-Ref copies, a title and the text of
// a note, its attachments, voice clip, screen capture and delivery time, and its road: the
// checks, the upload of the attachments, a message server (RMS), the note session (MKR), the
// note packet (MES) stored as sent, the delivery confirmation (MSA) and the notices.
//
// uSendMsgFrm.cpp builds the window, keeps the class list and closes;
// uSendMsgFrmRecipients.cpp keeps the three lists (picker, drops, presence);
// uSendMsgFrmSend.cpp runs the send road; uSendMsgFrmFill.cpp fills a composer for another
// program (SendMsgTo, OpenSendMsgTo) and shows the delivery time.
// The attachments, the voice panel, the capture window and the delivery-time dialog are their
// own classes (SendMsgAttachments, SendMsgVoice, uCapture, uMsgReservation).

#include "contacts/ContactsServices.h"
#include "conversations/ConversationContext.h"
#include "conversations/SendMsgOriginal.h"
#include "core/BuddyInfoRecord.h"
#include "core/uListFormBase.h"

#include <QDateTime>
#include <QFont>
#include <QPointer>
#include <QSet>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QTextEdit;
class QTimer;
class TComposerEditorTools;
class TMTransparentRichEdit;
class TNodeDragObject;
class TNoteAttachments;
class TNoteVoicePanel;
class TFrm_Msg_Reservation;
struct TMsgHeader;
struct TMsgPacket;
class TMsgPacketSend;

class TFrm_SendMsg : public TListFormBase, public RecipientComposer
{
    Q_OBJECT
public:
    static constexpr int MaxRecipients = 5000;
    static constexpr int MaxTitle = 200;
    static constexpr int RowHeight = 20; // an address row at the common font size; larger fonts get more
    static constexpr int PickerWidth = 608;
    // A note that is not confirmed this long after it left gives the window back to the user.
    static constexpr int DeliveryWaitMs = 60000;

    TFrm_SendMsg(QWidget *AOwner, TConversationContext &context);
    ~TFrm_SendMsg() override;

    // --- Class list ---
    static const std::vector<TFrm_SendMsg *> &Forms();
    static int SendMsgFormCount();
    static int ConnectedFormCount();
    static int FormCountOfMS(const QString &Address, quint16 Port);
    static TFrm_SendMsg *FindFormBySession(const QByteArray &SessionCode);
    static TFrm_SendMsg *FindFormByKey(const QByteArray &Key);
    // The newest composer that is not sending and not closing (leave out one being destroyed).
    static TFrm_SendMsg *LastUsable(const TFrm_SendMsg *Except = nullptr);

    // --- Recipients (uSendMsgFrmRecipients.cpp) ---
    int AddRecvBuddy(const TBuddyInfo &Buddy, bool CheckLimit);
    int AddRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit);
    int AddHRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit);
    int RecvBuddyCount() const;
    void DisplayRecvBuddies();
    void DisplayRefBuddies();
    void DisplayHRefBuddies();
    // Empty the list, then add the usable people of Buddies (with an id, not unconfirmed buddies)
    // up to the first refusal; the picker's answers.
    QWidget *SetRecvBuddies(const TArrBuddyInfo &Buddies, const QVariant &Context = QVariant());
    QWidget *SetRefBuddies(const TArrBuddyInfo &Buddies, const QVariant &Context = QVariant()) override;
    QWidget *SetHRefBuddies(const TArrBuddyInfo &Buddies, const QVariant &Context = QVariant()) override;
    // The add buttons: 0 recipients, 1 Ref, 2 hidden Ref.
    void OpenPicker(int Mode);
    // Which list a drop on that control fills: 0 recipients, 1 Ref, 2 hidden Ref.
    int DropTarget(const QWidget *Control) const;
    bool CanDrop(int Target, const QMimeData *Data) const;
    // Adds the dragged people and groups to the list; false when it stopped at a refusal.
    bool DropNodes(int Target, const TNodeDragObject *Chain);
    // Opens or closes the Ref and hidden-Ref rows (stored as the user's choice).
    void SetRefView(bool Open);
    bool RefViewOpen() const { return FRefView; }

    // --- Attachments ---
    // Adds files as attachments (voice clips with Voice); false when it stopped at a folder or a
    // limit. The chat window's attach button and other programs' notes come here too.
    bool AddAttachFiles(const QStringList &Files, bool Voice);
    TNoteAttachments *Attachments() const { return FAttachments; }
    TNoteVoicePanel *VoicePanel() const { return FVoice; }
    void ShowVoicePanel();
    // Opens the capture window over the monitor under the mouse.
    QWidget *StartCapture();

    // --- Delivery time (uSendMsgFrmFill.cpp) ---
    void SetReservation(bool On, const QDateTime &DateTime = QDateTime());
    // The tool button "쪽지 예약": the composer's dialog with the proposed time.
    TFrm_Msg_Reservation *OpenReservation();
    bool ReservationOn = false;

    // --- Filled by another program (uSendMsgFrmFill.cpp) ---
    struct TFill
    {
        TArrBuddyInfo Buddies;
        const QFont *Font = nullptr;
        QColor FontColor;
        bool Instruction = false;
        int OfflineMode = 0;
        bool Confirm = false;
        QStringList Files;
        QString Text;
    };
    // Opens a hidden composer and sends at once when every recipient was taken and the text goes
    // alone; otherwise the composer comes forward for the user. The sender is always the user.
    static TFrm_SendMsg *SendMsgTo(QWidget *Owner, TConversationContext &context, const TFill &Fill);
    // A filled composer in front, left to the user.
    static TFrm_SendMsg *OpenSendMsgTo(QWidget *Owner, TConversationContext &context, const TFill &Fill);

    // --- The road (uSendMsgFrmSend.cpp) ---
    void Btn_SendClick();
    void RequestMS();
    void RequestMKR(quint8 Kind, const QByteArray &ResultCode, const QString &Address);
    void SaveInSendMSG(const QByteArray &SessionCode);
    void ReceiveMSA(const QByteArray &SessionCode);
    void SetSending(bool Value);

    void ShowForeground() override;
    // A note being written stays through a lost connection or a sign-out; one on its way before it
    // left is given back with the reason.
    void ChangeLoginState() override;

    QByteArray UniqueCode; // the window key
    QByteArray SenderId;   // local text
    TArrBuddyInfo RecvBuddies, RefBuddies, HRefBuddies;
    QByteArray RecvIds, RefIds, HRefIds; // UTF-8, as addressed
    QString MSAddress;
    quint16 MSPort = 0;
    bool MSRequested = false;
    QByteArray NoteSessionCode;
    QDateTime ReservationTime; // invalid: send now
    bool ForwardMode = false;
    quint8 OfflineSendMode = 0;
    bool SendToOffline = false;
    bool Sending = false;
    bool Closing = false;
    QFont ContentsFont;
    QColor ContentsColor;

    // Controls.
    QTextEdit *EditRcvUser = nullptr;
    QTextEdit *EditRcvRefUser = nullptr;
    QTextEdit *EditRcvHRefUser = nullptr;
    QPushButton *Btn_AddRecv = nullptr, *Btn_AddRef = nullptr, *Btn_AddHRef = nullptr;
    QPushButton *MImg_RefView = nullptr;
    QLabel *Lbl_RecvID = nullptr;
    QWidget *Pnl_Ref = nullptr, *Pnl_HRef = nullptr;
    QLineEdit *EditTitle = nullptr;
    QWidget *Pnl_Reservation = nullptr;
    QLabel *Lbl_ReservationTime = nullptr;
    QPushButton *MImg_ReservationCancel = nullptr;
    // The tool-bar row above the text: the editor tools sit on its left, the attachment tools
    // (file, voice, capture, delivery time) on its right.
    QWidget *Pnl_ToolBar = nullptr;
    QHBoxLayout *EditToolLayout = nullptr;
    QPushButton *MImg_AttachFile = nullptr, *MImg_Voice = nullptr, *MImg_Capture = nullptr, *MImg_Reservation = nullptr;
    QWidget *Pnl_Main = nullptr; // the text area
    TMTransparentRichEdit *MREdt_Contents = nullptr;
    TComposerEditorTools *EditorTools = nullptr; // the tool bar and menus of the text
    QCheckBox *Chk_Confirm = nullptr;
    QCheckBox *Chk_Instruction = nullptr;
    QLabel *Lbl_Status = nullptr;
    QPushButton *MImg_Send = nullptr;
    QPushButton *MImg_Close = nullptr;
    QTimer *Tm_Delivery = nullptr;

    // --- A note answered, forwarded or opened again (uSendMsgFrmOriginal.cpp) ---
    // Contents (rich text) in place of the header's PlainMessage when given. Forward keeps the
    // source's unique code (the window key follows) and its stored attachments; Reopen uploads
    // them anew; Reply quotes the source under four empty lines, the caret at the start.
    void LoadOriginalMsg(const TMsgPacket &Packet, const TMsgHeader &Header, const QString &Contents, bool Forward,
                         bool Reply, bool Reopen, const TQuoteTexts &Texts);
    // Names every attachment in the note; the send road calls it once every file is stored.
    void AddAttachmentsTo(TMsgPacketSend &Packet) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyInfo(const QString &Id, const QByteArray &Detail) override;
    void ChangeBuddyPicture(const QString &Id, const QByteArray &Picture) override;
    void ChangeBuddyDisplay() override;

private:
    void BuildControls();
    QWidget *BuildRecipientRows();
    void BuildToolBar();
    void PlaceAtCreation();
    void WireDrops();
    // What a run of adds to one list knows, so that thousands of adds stay linear.
    struct TTally
    {
        QSet<QByteArray> Ids; // of the list
        int InList = 0;
        int InAll = 0; // over the three lists
    };
    TTally Tally(const TArrBuddyInfo &List) const;
    int AddTo(TArrBuddyInfo &List, const TBuddyInfo &Buddy, bool CheckLimit, TTally *Known = nullptr);
    int Refill(TArrBuddyInfo &List, const TArrBuddyInfo &Buddies);
    TArrBuddyInfo &ListOf(int Target);
    bool RightAllows(const TBuddyInfo &Buddy, int PeopleListed);
    int PeopleInLists() const;
    void Refuse(const QString &Text);
    // Its writer is signed in: the note can go.
    bool WriterSignedIn() const;
    // The road gives up: the window is the user's again, its connection released once.
    void GiveBack(const QString &Text);
    void ReleaseConnection();
    void CloseClick();
    void AttachFileClick();
    void UploadFailed();

    TConversationContext &FContext;
    TNoteAttachments *FAttachments = nullptr;
    TNoteVoicePanel *FVoice = nullptr;
    QPointer<TFrm_Msg_Reservation> FReservation;
    bool FRefView = true;
};
