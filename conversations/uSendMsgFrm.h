#pragma once
// The note composer "쪽지 보내기": recipients, Ref and hidden-Ref copies, a title and the text of
// a note, and its road: the checks, a message server (RMS), the note session (MKR), the note
// packet (MES) stored as sent, the delivery confirmation (MSA) and the NMS notices.
//
// uSendMsgFrm.cpp builds the window, keeps the class list and the recipient lists;
// uSendMsgFrmSend.cpp runs the send road.

#include "conversations/ConversationContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/uListFormBase.h"

#include <QDateTime>
#include <QFont>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimer;
class TComposerEditorTools;
class TMTransparentRichEdit;

class TFrm_SendMsg : public TListFormBase
{
    Q_OBJECT
public:
    static constexpr int MaxRecipients = 5000;
    static constexpr int MaxTitle = 200;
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

    // --- Recipients ---
    int AddRecvBuddy(const TBuddyInfo &Buddy, bool CheckLimit);
    int AddRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit);
    int AddHRefBuddy(const TBuddyInfo &Buddy, bool CheckLimit);
    int RecvBuddyCount() const;
    void DisplayRecvBuddies();
    void DisplayRefBuddies();
    void DisplayHRefBuddies();

    // --- The road (uSendMsgFrmSend.cpp) ---
    void Btn_SendClick();
    void RequestMS();
    void RequestMKR(quint8 Kind, const QByteArray &ResultCode, const QString &Address);
    void SaveInSendMSG(const QByteArray &SessionCode);
    void ReceiveMSA(const QByteArray &SessionCode);
    void SetSending(bool Value);

    QByteArray UniqueCode; // the window key
    QByteArray SenderId;   // local text
    TArrBuddyInfo RecvBuddies, RefBuddies, HRefBuddies;
    QByteArray RecvIds, RefIds, HRefIds; // UTF-8, as addressed
    QString MSAddress;
    quint16 MSPort = 0;
    bool MSRequested = false;
    QByteArray NoteSessionCode;
    QDateTime ReservationTime; // invalid: send now
    quint8 OfflineSendMode = 0;
    bool SendToOffline = false;
    bool Sending = false;
    bool Closing = false;
    bool NoShow = false;
    QFont ContentsFont;
    QColor ContentsColor;

    // Controls.
    QTextEdit *EditRcvUser = nullptr;
    QTextEdit *EditRcvRefUser = nullptr;
    QTextEdit *EditRcvHRefUser = nullptr;
    QLabel *Lbl_RecvID = nullptr;
    QLineEdit *EditTitle = nullptr;
    TMTransparentRichEdit *MREdt_Contents = nullptr;
    TComposerEditorTools *EditorTools = nullptr; // the tool bar and menus of the text
    QCheckBox *Chk_Confirm = nullptr;
    QCheckBox *Chk_Instruction = nullptr;
    QLabel *Lbl_Status = nullptr;
    QPushButton *MImg_Send = nullptr;
    QPushButton *MImg_Close = nullptr;
    QTimer *Tm_Delivery = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildControls();
    void PlaceAtCreation();
    int AddTo(TArrBuddyInfo &List, const TBuddyInfo &Buddy, bool CheckLimit);
    bool RightAllows(const TBuddyInfo &Buddy);
    int PeopleInLists() const;
    void Refuse(const QString &Text);
    // The road gives up: the window is the user's again, its connection released once.
    void GiveBack(const QString &Text);
    void ReleaseConnection();
    void CloseClick();

    TConversationContext &FContext;
    bool FAskOnClose = false;
};
