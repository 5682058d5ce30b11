#pragma once
// The main window's message-box page TS_MsgBox: six page buttons over four compact lists of the
// history store (received and sent notes, dialogs, received and sent files, notifications), the
// newest first. A list is loaded from a 10 ms timer after the waiting panel is shown, so the
// panel is painted before the query runs. Double-click opens an entry, the menus write a note to
// its people, delete entries and cancel sent notes; other windows keep the rows in step through
// the list-update operations.
//
// Implementation: MessageBoxTab.cpp (controls, pages, loading), MessageBoxTabActions.cpp
// (double-click, menus, deletion, send cancel, cancellations and the list updates),
// MessageBoxDelegate.cpp (drawing a row).

#include "client/MessageBoxLists.h"

#include <QDate>
#include <QWidget>
#include <array>

class MessageBoxTabHost;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;
class TMButtonImage;

class TMessageBoxTab : public QWidget
{
    Q_OBJECT
public:
    // FMsgBoxPage values, which are also PC_Top's pages.
    enum { PageNotes = 0, PageDialogs = 1, PageFiles = 2, PageNotify = 3 };
    // FMsgBoxKind values.
    enum { KindRecvMsg = 0, KindSendMsg = 1, KindDialog = 2, KindRecvFile = 3, KindSendFile = 4, KindNotify = 5 };

    static const QString DeleteQuestion;          // "삭제하시겠습니까?"
    static const QString ProtectedNoteQuestion;   // "보호된 쪽지입니다. 삭제하시겠습니까?"
    static const QString ImportantNoteQuestion;   // "중요 쪽지입니다. 삭제하시겠습니까?"
    static const QString ProtectedDialogQuestion; // "보호된 대화입니다. 삭제하시겠습니까?"
    static const QString ProtectedNotifyQuestion; // "보호된 알림입니다. 삭제하시겠습니까?"
    static const QString OlderFormatNotice; // "이 메시지는 메시지함에서만 내용을 확인할 수 있습니다."
    static const QString CancelledNotice;   // "발신 취소된 메세지입니다."
    static const QString CancelOneQuestion; // "발신 취소하시겠습니까?"
    static const QString CancelManyQuestion;

    TMessageBoxTab(MessageBoxTabHost &host, QWidget *parent = nullptr);
    ~TMessageBoxTab() override;

    int FMsgBoxPage() const { return FPage; }
    int FMsgBoxKind() const { return FKind; }
    // The tab switch: the waiting panel, both note and dialog lists emptied, the period from one
    // calendar month back to today.
    void ResetMsgBox(const QDate &today = QDate::currentDate());
    // The page and kind the tab switch sets (0, 0 for the buddy, school-group and message tabs).
    void SetPageAndKind(int page, int kind);
    QDate PeriodStart() const { return FStart; }
    QDate PeriodEnd() const { return FEnd; }

    // Page buttons, refresh and showing a page.
    void MImg_MSGbox_RecvMsg_Click();
    void MImg_MSGbox_SendMsg_Click();
    void MImg_MSGbox_Dialog_Click();
    void MImg_MSGbox_RecvFile_Click();
    void MImg_MSGbox_SendFile_Click();
    void MImg_MSGbox_NotifyClick();
    void MImg_MSGbox_RefleshClick();
    void MImg_MsgBox_SearchClick();
    void Tm_MsgBox_ViewListTimer();
    QTimer *Tm_MsgBox_ViewList() const { return FTimer; }

    // The lists (LV_List_MSG, LV_List_Dialog, LV_List_File, LV_List_Notify) and their models.
    QListView *List(int page) const { return FLists[size_t(page)]; }
    TMsgBoxListModel *Model(int page) const { return FModels[size_t(page)]; }
    QListView *ShownList() const { return List(FPage); }

    // Double-click of the selected row of each list.
    void LV_List_MSGDblClick();
    void LV_List_DialogDblClick();
    void LV_List_FileDblClick();
    void LV_List_NotifyDblClick();
    // The menu of the current kind for a right-click, or null (notifications have none).
    QMenu *PopupMenu() const;
    void Pmu_MainBoxSendMsgPopup();
    bool CanCancelSend() const;
    void NMain_SendBoxSendMsgClick();
    void MImg_MsgBox_DeleteSelectedClick();
    void Mui_SelectAllClick();
    void NMain_SendBoxCancelClick();

    // The cancellations confirmed by the servers and the list updates of other windows.
    void MarkSendMsgCancelled(const QByteArray &sessionCode);
    void MarkRecvMsgCancelled(const QByteArray &sessionCode);
    void MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode, const QByteArray &sessionCode);
    void MsgBox_DeleteSendMsg(const QByteArray &senderId, const QByteArray &uniqueCode, const QByteArray &sessionCode);
    void MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                  const QByteArray &sessionCode, bool value);
    void MsgBox_SetSendMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                  const QByteArray &sessionCode, bool value);
    void MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                    const QByteArray &sessionCode, bool value);
    void MsgBox_SetSendMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                    const QByteArray &sessionCode, bool value);
    void MsgBox_SetDialogProtect(const QByteArray &sessionCode, bool value);
    void MsgBox_SetRecvMsgRead(const QByteArray &senderId, const QByteArray &uniqueCode, const QByteArray &sessionCode);
    void MsgBox_SetNotifyRead(const QString &code, const QString &notifyType);
    void RefreshNotifyList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    QListView *BuildList(int page, const char *pageName, const char *listName, TMsgBoxListKind kind);
    void BuildMenus();
    void ShowPage(int page, int kind);
    QList<int> SelectedRows(int page) const;
    int SingleSelectedRow(int page) const;
    void OpenReceivedNote(const TMsgHistory &row);
    void OpenSentNote(const TMsgHistory &row);
    // Deletes the selected rows of the shown list, last first; false when a No ended it.
    bool DeleteSelected();
    // The first note row with these keys and kind ("2" received, "1" sent), or -1; only while the
    // page shows notes.
    int FindNoteRow(const QByteArray &kind, const QByteArray &senderId, const QByteArray &uniqueCode,
                    const QByteArray &sessionCode) const;

    MessageBoxTabHost &FHost;
    int FPage = 0;
    int FKind = 0;
    QDate FStart, FEnd;
    std::array<TMButtonImage *, 6> FPageButtons{};
    QLabel *FLbl_MsgBoxInfo = nullptr;
    QWidget *FPnl_Waiting_MsgBox = nullptr;
    QStackedWidget *FPC_Top = nullptr;
    std::array<QListView *, 4> FLists{};
    std::array<TMsgBoxListModel *, 4> FModels{};
    QTimer *FTimer = nullptr;
    std::array<QMenu *, 5> FMenus{};
    QAction *FCancelSeparator = nullptr;
    QAction *FCancelItem = nullptr;
};
