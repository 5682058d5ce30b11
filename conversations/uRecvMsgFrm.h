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
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTextCursor;
class QTreeWidgetItem;
class THttpDownloadThread;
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

    // Stores and shows a note that has just arrived; false when it could not be stored, and then
    // the note must not be acknowledged: the window closes, or, when the history keeps the note to
    // store it later (a full disk), it stays open and shows the note.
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
    // Another open window, not closing, shows the same note.
    bool HasTwin() const;
    static TFrm_RecvMsg *FindByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                   const QByteArray &UniqueCode);
    static int ReadFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode, const QByteArray &UniqueCode);
    static int ReadAllForms(bool CloseAfter);
    static void CloseFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode, const QByteArray &UniqueCode);
    static void CloseFormBySession(const QByteArray &SessionCode);
    // The first open window of that note that is not closing shows the mark.
    static void ProtectFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                 const QByteArray &UniqueCode, bool Value);
    static void ImportantFormByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                   const QByteArray &UniqueCode, bool Value);
    static bool ShowNoActivateByKey(const QByteArray &SenderId, const QByteArray &SessionCode,
                                    const QByteArray &UniqueCode);
    // A hidden window of that kind for a stored note, with the date it arrived and its marks;
    // null when the stored frame does not make a whole note.
    static TFrm_RecvMsg *OpenStored(QWidget *Owner, TConversationContext &context, const TMsgPacketRecv &Stored,
                                    int Kind, const QDateTime &RecvTime, bool Protected, bool Important);
    // Windows for at most MaxCount unread stored notes (all of them below 1).
    static void OpenUnreadMsgForms(QWidget *Owner, TConversationContext &context, int MaxCount);
    // The text of a read receipt of the user's own note (RecvMsgConfirm.cpp): "[쪽지 수신 확인]",
    // the reader's name as PacketText (the stored note) lists ConfirmerId, and DateText read as
    // a date-time, on three lines. UnlistedName stands for a reader the note does not list.
    static QString MakeConfirmText(const QByteArray &ConfirmerId, const QString &DateText,
                                   const QByteArray &PacketText, const QString &UnlistedName = QString());
    // The name the stored note lists for that reader among its recipients, copy and hidden copy
    // recipients; empty when it lists none or its lists do not pair up.
    static QString ListedReaderName(const QByteArray &PacketText, const QByteArray &ReaderId);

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

    // --- Commands (RecvMsgActions.cpp) ---
    void MImg_DeleteClick();
    void MImg_ReplyClick();
    void MImg_ReplyAllClick();
    void MImg_PassClick();
    void MImg_DialogClick();
    void MImg_ProtectClick();
    void MImg_ImportantClick();
    void MImg_Send_MemvoClick();
    void Img_SubMenu_OnOffClick();
    // The sender's menu as it would open now (items shown and enabled by presence).
    QMenu *SenderMenu();
    QMenu *RegistMenu();
    // The rows title, sender, recipients, copies, send date, receive date: caption and value.
    QList<QPair<QString, QString>> HeaderLines() const;

    // --- Save and print (RecvMsgSavePrint.cpp) ---
    void MImg_SaveClick();
    void MImg_PrintClick();
    // The note as a text file (filterIndex 1, UTF-8) or RTF (2).
    bool SaveTo(const QString &path, int filterIndex) const;
    void PrintTo(QPrinter &printer) const;

    // --- Attachments (RecvMsgDownload.cpp) ---
    void OpenAttachment(QTreeWidgetItem *item);
    void SaveAttachment(QTreeWidgetItem *item);
    void SaveAllAttachments();
    void MImg_FileCancelClick();
    bool Downloading() const { return FThread != nullptr || FResolving; }
    // A name from a note as a plain file name inside a folder.
    static QString SafeFileName(const QString &name);

    // The dialogs and the shell, replaced by tests.
    struct TDialogs
    {
        // A folder, or empty when cancelled.
        std::function<QString(QWidget *over, const QString &caption, const QString &start, const QPoint &at)>
            ChooseFolder;
        // The save dialog in a folder with a proposed name; the chosen path (empty: cancelled) and
        // the chosen filter's number from 1.
        std::function<QString(QWidget *over, const QString &proposed, const QString &filter, const QString &defaultExt,
                              int &filterIndex)>
            ChooseSaveFile;
        // 0 ready, 1 no printer installed, 2 no default printer.
        std::function<int()> PrinterState;
        // The print dialog on printer: the copies asked for, 0 when cancelled.
        std::function<int(QWidget *over, QPrinter &printer)> ChoosePrint;
        // Asked before a downloaded file that could run is opened.
        std::function<bool(QWidget *over, const QString &path)> ConfirmOpen;
        std::function<bool(const QString &path)> OpenFile;
        // Shows a file selected in the file manager, or a folder.
        std::function<void(const QString &path)> ShowInFolder;
    };
    TDialogs Dialogs;

    QProgressBar *PB_File = nullptr;
    QLabel *Lbl_Percent = nullptr;
    QLabel *Pnl_Info = nullptr;
    QWidget *Pnl_Progress = nullptr;
    QWidget *Pnl_SubMenu = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildControls();
    void PlaceAtCreation();
    // askStatus: a sender outside the buddy list has the session server asked for his presence.
    void ShowSender(bool askStatus = true);
    void ShowHeader(const QString &RecvTimeText, bool WithBody = true);
    // The note's body as it shows, into a cursor's document.
    void FillBody(QTextCursor &cursor) const;
    void ShowBody();
    QString BodyPlainText() const;
    void ColourAsNew(bool New);
    int AddPeople(const QByteArray &Ids, const QByteArray &Names, const QString &Kind, QStringList &Shown);
    QLabel *Value(const char *Name) const;
    QPushButton *ButtonNamed(const char *Name) const;
    // The "받은 사람 전체 보기" buttons show where a list does not fit its row.
    void UpdateMoreButtons();
    void BuildSubMenu(QWidget *bar);
    void BuildAttachmentPanel();
    void SetDefaultDialogs();
    // Reply and reply to all: fill the composer the main window opened as a reply, then close.
    void FillReply(QWidget *composer);
    TBuddyInfo RecordFor(const QString &id, const QString &name) const;
    // Runs the download of these rows into the folder (asking about existing files).
    void SaveRows(const QList<int> &rows);
    void DownloadInto(const QList<int> &rows, const QString &folder);
    void Fetch(const QList<int> &rows, const QStringList &targets, const QString &folder);
    void StartDownload(const QStringList &urls, const QStringList &targets);
    void DownloadEnded(int state);
    void SetDownloadControls(bool running);
    void StopDownload();
    QString ReceivedFolder() const;

    TConversationContext &FContext;
    QList<QWidget *> FRows; // title, sender, recipients, copies, send date, receive date
    THttpDownloadThread *FThread = nullptr;
    QString FFileToOpen, FFirstFile, FDownloadFolder;
    QStringList FDownloaded;
    qint64 FWorkMax = 0;
    int FFileIndex = -1;
    quint64 FDownloadRun = 0; // the URL answers of an older run are dropped
    bool FResolving = false;  // waiting for the download addresses
};
