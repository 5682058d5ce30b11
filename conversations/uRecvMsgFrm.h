#pragma once
// The received-note window "받은 쪽지": sender, recipients, copies, title, dates, the formatted
// content and the attachment rows of one note. A note that arrives is stored in the history
// before it is shown (and only a stored note is acknowledged to its server); the first
// activation marks it read and sends the read confirmation.

#include "conversations/ConversationContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/uListFormBase.h"
#include "history/RcvUserInfo.h"

#include <QDateTime>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class TMTransparentRichEdit;
class TMsgPacketData;
class TMsgPacketRecv;

class TFrm_RecvMsg : public TListFormBase
{
    Q_OBJECT
public:
    struct TAttachRow
    {
        QString Name;
        int Number = 0;
        QString Info;
        QString ServerPath;
    };

    TFrm_RecvMsg(QWidget *AOwner, TConversationContext &context, const TMsgPacketData &Msg, int Kind);
    ~TFrm_RecvMsg() override;

    // Stores and shows a note that has just arrived; false when it could not be stored (the
    // window is then closed and the note must not be acknowledged).
    bool ViewMsg(bool CloseAfterStore, bool Show = true);
    // Shows a stored note.
    void DisplayMsg(const QDateTime &RecvTime);
    void MarkRead(bool CloseAfter);
    void SetProtected(bool Value);
    void SetImportant(bool Value);

    // Window-base hooks: the own presence going offline closes the window; the sender's presence
    // follows on the chat button; the display names follow the option.
    void ChangeMyStatus() override;
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyDisplay() override;

    // --- Class list ---
    static const std::vector<TFrm_RecvMsg *> &Forms();
    static TFrm_RecvMsg *FindByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                   const QByteArray &UniqueCode);
    static int ReadFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode, const QByteArray &UniqueCode);
    static int ReadAllForms(bool CloseAfter);
    static void CloseFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode, const QByteArray &UniqueCode);
    static void CloseFormBySession(const QByteArray &SessionCode);
    static bool ShowNoActivateByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                    const QByteArray &UniqueCode);
    // A hidden window of that kind for a stored note, with the date it arrived and its marks;
    // null when the stored frame does not make a whole note.
    static TFrm_RecvMsg *OpenStored(QWidget *Owner, TConversationContext &context, const TMsgPacketRecv &Stored,
                                    int Kind, const QDateTime &RecvTime, bool Protected, bool Important);
    // Windows for at most MaxCount unread stored notes (all of them below 1).
    static void OpenUnreadMsgForms(QWidget *Owner, TConversationContext &context, int MaxCount);

    // Where a new window goes: the form size it asks for (kept inside the work area), the user's
    // corner when it is new, the cascade from the previous window, and back to (10, 10) when
    // it would leave the work area.
    struct TPlacement
    {
        QRect Start; // the window after its stored position was applied
        QRect WorkArea;
        QString FormSize; // "width height", "-1 -1" for the whole work area
        bool ViewMsgSize = true;
        bool ByCorner = false; // a new note with the ViewMsg setting on
        int ViewMsgPos = 4;
        std::optional<QPoint> Previous; // the previous window's top left
    };
    static QRect Place(const TPlacement &p);

    std::unique_ptr<TMsgPacketData> Msg;
    int Kind = 0;
    bool Closing = false;
    bool SavePosition = true;
    bool AdminSender = false;
    bool Protected = false, Important = false;
    TBuddyInfo SenderBuddy;
    TRcvUserInfoList Recipients;
    QList<TAttachRow> AttachRows;
    int FileCount = 0, VoiceCount = 0;

    TMTransparentRichEdit *MREdt_Contents = nullptr;
    QTreeWidget *VST_File = nullptr;
    QTimer *Tm_View = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildControls();
    void PlaceAtCreation();
    // askStatus: a sender outside the buddy list has the session server asked for his presence.
    void ShowSender(bool askStatus = true);
    void ShowHeader(const QString &RecvTimeText, bool FileNamesOnly);
    void ColourAsNew(bool New);
    int AddPeople(const QByteArray &Ids, const QByteArray &Names, const QString &Kind, QStringList &Shown);
    QLabel *Value(const char *Name) const;

    TConversationContext &FContext;
    QList<QWidget *> FRows; // title, sender, recipients, copies, send date, receive date
};
