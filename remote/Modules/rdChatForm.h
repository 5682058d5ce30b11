#pragma once
// The chat window of one room: a box per participant in which the text shows up while that
// participant types, and a log of completed lines. The chat link's events become messages the
// window posts to itself (WM_USER+1..+5), so the window changes outside the link's event call.

#include "remote/Modules/RmtPChat.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TRdUserChatField;
class TRichEdit;
class TRmtPDesktopControl;
class TRmtPFileTransfer;

class TrdChatForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 WmUserJoined = 0x0400 + 1;
    static constexpr quint32 WmUserLeft = 0x0400 + 2;
    static constexpr quint32 WmInitChat = 0x0400 + 3;
    static constexpr quint32 WmEndChat = 0x0400 + 4;
    static constexpr quint32 WmPiece = 0x0400 + 5;
    // Longest text a box shows of a complete line.
    static constexpr int BoxTextLimit = 2048;
    // Largest history file loaded.
    static constexpr qint64 MaxHistoryFile = 8 * 1024 * 1024;

    explicit TrdChatForm(TRmtPDesktopControl *desktopControl = nullptr, TRmtPFileTransfer *fileTransfer = nullptr,
                         QWidget *parent = nullptr);
    ~TrdChatForm() override;

    TRmtPChatUI myUI;
    // The local login name; taken from the module's client when the chat starts.
    QString LocalUserName;
    std::function<void()> Beep;
    std::function<void(QWidget *parent, const QString &text)> ShowError;

    bool ChatReady() const { return FChatReady; }
    bool HideHistory() const { return FHideHistory; }
    bool HideTyping() const { return FHideTyping; }
    bool LockChatBoxes() const { return FLockChatBoxes; }
    bool StayOnTop() const { return FStayOnTop; }
    TRdUserChatField *MyChatBox() const { return FMyChatBox; }
    TRdUserChatField *UserBox(const QString &user) const;
    // Participants' boxes from top to bottom.
    QList<TRdUserChatField *> UserBoxesInOrder() const;
    TRichEdit *ChatLog() const { return mChatLog; }

    // Typing into the window (every key of the window comes here first).
    void FormKeyPress(QChar key);
    void btnClearHistoryClick();
    void btnHideHistoryClick();
    void btnHideTypingClick();
    void btnLockChatBoxesClick();
    void btnOnTopClick();
    void btnDesktopClick();
    void pTimerTimer();
    void Copy1Click();
    void Paste1Click();
    void miCopyHistoryClick();
    bool SaveHistory(const QString &fileName);
    bool LoadHistory(const QString &fileName);
    void DropFiles(const QStringList &paths);

    enum class LogKind { Own, Received, JoinedOrLeft };
    void AddLogLine(const QString &user, const QString &text, const QColor &color, LogKind kind);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void Post(quint32 msg, const QString &first, const QString &second = QString());
    void InitChat(const QString &prefix);
    void EndChat(const QString &prefix);
    void ReceivePiece(const QString &user, const QString &piece);
    TRdUserChatField *EnsureBox(const QString &user);
    void MoveBoxUp(TRdUserChatField *box);
    void RemoveBox(const QString &user);
    void Paste(const QString &clipboardText);
    // A whole line in one piece; a single character is followed by CR so that it arrives as a line.
    void SendWhole(const QString &text);
    void SendPiece(const QString &piece);
    void ApplyStayOnTop();
    void Relayout();
    QString RoomName() const { return myUI.UserName(); }
    void FormatCaption(const QString &name);
    void CopyPasteMouseEvent(QLabel *label, QMouseEvent *event);

    TRmtPDesktopControl *FDesktopControl;
    TRmtPFileTransfer *FFileTransfer;
    TRdUserChatField *FMyChatBox = nullptr;
    QHash<QString, TRdUserChatField *> *FUserBoxes = nullptr;
    bool FHideHistory = false, FHideTyping = false, FLockChatBoxes = false, FStayOnTop = false, FChatReady = false;
    bool FBlink = false;
    QString FLastSpeaker, FCaptionPrefix;
    int FColorCounter = 0;
    QPointer<QLabel> FMenuLabel;

    QToolButton *btnDesktop, *btnClearHistory, *btnHideHistory, *btnHideTyping, *btnLockChatBoxes, *btnOnTop;
    QWidget *pMain, *pSplit, *myBox;
    TRichEdit *mChatLog;
    QScrollArea *pBox;
    QVBoxLayout *FBoxLayout;
    QTimer *pTimer;
    QMenu *CopyPastePopupMenu, *HistoryPopupMenu;
};
