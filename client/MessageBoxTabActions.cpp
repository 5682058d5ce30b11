// The actions of the message-box page: opening an entry, the menus, deletion, send cancel, the
// cancellations the servers report and the list updates of other windows.
#include "client/MessageBoxTab.h"
#include "client/MessageBoxTabHost.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/EncryptClass.h"
#include "core/UserInfo.h"
#include "history/HistoryServices.h"
#include "history/HistoryText.h"
#include "protocol/uMsgPacket.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QUrl>

namespace {

// The stored frame read and deciphered; false when it is empty or its text has no blank line
// after the header.
bool ReadStoredNote(const QByteArray &packet, std::unique_ptr<TMsgPacketRecv> &note)
{
    if (packet.isEmpty())
        return false;
    // The note is set even when the check below fails, so callers must go by the answer and not by
    // whether the pointer is filled.
    note = std::make_unique<TMsgPacketRecv>(packet, true);
    return !note->Frame.isEmpty() && note->Packet.Text.contains("\r\n\r\n");
}

// The records of the people of a header id list (escaped items, each after a blank).
TArrBuddyInfo BuddiesOf(const QByteArray &idList)
{
    // Without UserInfo the answer is an empty list, so a composer can still open, only without
    // recipients.
    TArrBuddyInfo buddies;
    if (!UserInfo)
        return buddies;
    // Splitting " kim lee" at blanks gives "", "kim" and "lee"; the empty first item is skipped.
    for (const QByteArray &id : idList.split(' ')) {
        if (id.isEmpty())
            continue;
        // An id that FindBuddy does not know is left out, so the result can be shorter than the
        // header's list.
        if (const TBuddyInfo *buddy = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1, 2, 3})))
            buddies.push_back(*buddy);
    }
    return buddies;
}

// A cancellation's key naming the sender of the unread notes it strikes. A server names the code
// alone, and a code may come again for another sender: his note of it, read and still open, is
// not the one cancelled.
QByteArray StruckKey(HistoryServices &history, const QByteArray &key)
{
    // A key that already names its sender needs no look-up and is returned unchanged.
    if (!HistoryText::SplitNoteKey(key).Sender.isEmpty())
        return key;
    QStringList senders, sessions, uniques, dates, protects;
    history.GetListUnreadMSG(senders, sessions, uniques, dates, protects);
    // The lists run in parallel, one entry per note; the bound on both sizes keeps the index valid
    // in either. The first unread note that the key names decides: key "77" and an unread note 77
    // from kim give "77|kim".
    for (qsizetype i = 0; i < senders.size() && i < sessions.size(); ++i) {
        const QByteArray sender = Cp949::fromUnicode(senders[i]);
        if (HistoryText::NoteKeyNames(key, sender, Cp949::fromUnicode(sessions[i])))
            return HistoryText::SplitNoteKey(key).Code + '|' + sender;
    }
    // No unread note matches, so the key goes back without a sender.
    return key;
}

// Makes a text fit for a query value: its UTF-8 bytes go through Base64Text, and percent-encoding
// then covers the '+', '/' and '=' that Base64 uses and a query would misread, so '+' becomes
// "%2B".
QByteArray UrlPart(const QString &text)
{
    return QUrl::toPercentEncoding(QString::fromLatin1(TEncryptClass::Base64Text(text.toUtf8(), true)));
}

} // namespace

// Opens a note only when exactly one row is selected. The older-format check comes before the
// split into sent and received, so it holds for both.
void TMessageBoxTab::LV_List_MSGDblClick()
{
    const QList<int> rows = SelectedRows(PageNotes);
    if (rows.size() != 1)
        return;
    const TMsgHistory *row = FModels[PageNotes]->Note(rows.first());
    if (!row)
        return;
    if (MsgBoxRows::IsOlderFormat(row->SenderID, true)) {
        FHost.ShowNotice(OlderFormatNotice);
        return;
    }
    // Kind "1" marks a sent note throughout these actions; FindNoteRow is given "2" for received
    // ones.
    if (row->Kind == "1")
        OpenSentNote(*row);
    else
        OpenReceivedNote(*row);
}

// Shows a received note from the store. A cancelled one is refused before the store is asked, so
// ViewInRecvMSG is not called for it.
void TMessageBoxTab::OpenReceivedNote(const TMsgHistory &row)
{
    if (MsgBoxRows::IsCancelled(row)) {
        FHost.ShowNotice(CancelledNotice);
        return;
    }
    HistoryServices *history = FHost.History();
    if (!history)
        return;
    QByteArray packet;
    history->ViewInRecvMSG(QString::fromLatin1(row.SenderID), QString::fromLatin1(row.SessionCode),
                           QString::fromLatin1(row.UniqueCode), packet);
    std::unique_ptr<TMsgPacketRecv> note;
    if (!ReadStoredNote(packet, note))
        return;
    // A window already open for this note is used first; a new one opens only when the host finds
    // none. The key comes from the stored packet, not from the list row.
    if (FHost.ShowRecvNoteByKey(note->Packet.SenderID, note->Packet.SessionCode, note->Packet.UniqueCode))
        return;
    FHost.OpenStoredRecvNote(*note, row);
}

// A sent note opens in the composer for re-sending, not in a reading window. The three id lists of
// its header are turned into buddy records, and the stored note goes along for the text.
void TMessageBoxTab::OpenSentNote(const TMsgHistory &row)
{
    HistoryServices *history = FHost.History();
    if (!history)
        return;
    QByteArray packet;
    history->ViewInSendMSG(QString::fromLatin1(row.SenderID), QString::fromLatin1(row.SessionCode),
                           QString::fromLatin1(row.UniqueCode), packet);
    std::unique_ptr<TMsgPacketRecv> note;
    if (!ReadStoredNote(packet, note))
        return;
    FHost.OpenResendComposer(BuddiesOf(note->Header.RecvID), BuddiesOf(note->Header.RefRecvID),
                             BuddiesOf(note->Header.HrefRecvID), *note);
}

void TMessageBoxTab::LV_List_DialogDblClick()
{
    // The row is not checked here: with no single selection the code relies on Dialog() giving
    // null. The file and notification handlers below do the same.
    const int row = SingleSelectedRow(PageDialogs);
    const TDialogHistory *dialog = FModels[PageDialogs]->Dialog(row);
    if (!dialog)
        return;
    if (MsgBoxRows::IsOlderFormat(dialog->SenderID, false)) {
        FHost.ShowNotice(OlderFormatNotice);
        return;
    }
    FHost.ShowDialogViewer(*dialog);
}

void TMessageBoxTab::LV_List_FileDblClick()
{
    const int row = SingleSelectedRow(PageFiles);
    const TFileHistory *file = FModels[PageFiles]->File(row);
    if (!file)
        return;
    if (MsgBoxRows::IsOlderFormat(file->SenderID, false)) {
        FHost.ShowNotice(OlderFormatNotice);
        return;
    }
    // The other party depends on the direction: for a sent file (Kind "1") it is the receiver,
    // otherwise the sender.
    if (file->Kind == "1")
        FHost.ResendFileFromHistory(file->RecvID, file->RecvName, file->SessionCode, file->UniqueCode);
    else
        FHost.OpenRecvFileFromHistory(file->SenderID, file->SenderName, file->SessionCode, file->UniqueCode);
}

// Marks a notification read and then follows its link, if it has one. A notification that was
// already read still opens its link.
void TMessageBoxTab::LV_List_NotifyDblClick()
{
    const int row = SingleSelectedRow(PageNotify);
    TNotifyHistory *notify = FModels[PageNotify]->Notify(row);
    if (!notify)
        return;
    // Closing an open pop-up also marks the notice read, so only this list's row is left to
    // update.
    if (FHost.CloseNoticePopup(notify->Code, notify->NotifyType)) {
        notify->UnRead = false;
        FModels[PageNotify]->RowChanged(row);
    } else if (notify->UnRead) {
        // With no pop-up open, the read mark has to be set in each place here: the row, the store
        // and the message-box window.
        notify->UnRead = false;
        if (HistoryServices *history = FHost.History())
            history->ReadInNotify(notify->Code, notify->NotifyType);
        FHost.MarkNotifyReadInMessageBox(notify->Code, notify->NotifyType);
        FModels[PageNotify]->RowChanged(row);
    }
    if (notify->LinkURL.isEmpty())
        return;
    // For type "1001" LinkURL is not opened as an address; it becomes the docno value of a page
    // under the base address. Any other type opens it directly.
    if (notify->NotifyType != QLatin1String("1001")) {
        FHost.OpenLink(notify->LinkURL);
        return;
    }
    // Both values go into one arg() call on purpose. They hold percent codes, and with two chained
    // calls a "%2B" inside the first value would be taken for the place marker %2. The base
    // address is added after the filling, so its own percent signs are left alone.
    const QString url = FHost.BizletterBaseUrl() + QStringLiteral("bizletter/common/alarm_view.jsp?docno=%1&userid=%2")
                                                       .arg(QString::fromLatin1(UrlPart(notify->LinkURL)),
                                                            QString::fromLatin1(UrlPart(FHost.UserID())));
    FHost.ShowMailPage(url);
}

// Builds one menu for each of the kinds 0 to 4. The order of the names must follow the kind
// values, because PopupMenu() picks the menu by FKind. The menus are children of the tab and are
// deleted with it.
void TMessageBoxTab::BuildMenus()
{
    static const char *names[5] = {"Pmu_MainBoxRecvMsg", "Pmu_MainBoxSendMsg", "Pmu_MainBoxDialog",
                                   "Pmu_MainBoxRecvfile", "Pmu_MainBoxSendFile"};
    for (int i = 0; i < 5; ++i) {
        auto *menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(names[i]));
        QAction *write = menu->addAction(QString::fromUtf8("쪽지보내기"));
        write->setObjectName(QStringLiteral("NMain_SendBoxSendMsg"));
        connect(write, &QAction::triggered, this, &TMessageBoxTab::NMain_SendBoxSendMsgClick);
        QAction *remove = menu->addAction(QString::fromUtf8("삭제"));
        remove->setObjectName(QStringLiteral("Mui_DeleteSelected"));
        connect(remove, &QAction::triggered, this, &TMessageBoxTab::MImg_MsgBox_DeleteSelectedClick);
        // This item deletes the whole list, although its object name speaks of selecting:
        // Mui_SelectAllClick selects every row and then runs the normal deletion.
        QAction *all = menu->addAction(QString::fromUtf8("전체삭제"));
        all->setObjectName(QStringLiteral("Mui_SelectAll"));
        connect(all, &QAction::triggered, this, &TMessageBoxTab::Mui_SelectAllClick);
        // Only the sent-notes menu gets the cancel item. The item and its separator are kept as
        // members so that Pmu_MainBoxSendMsgPopup can show or hide them together.
        if (i == KindSendMsg) {
            FCancelSeparator = menu->addSeparator();
            FCancelSeparator->setObjectName(QStringLiteral("NMain_SendBoxBr1"));
            FCancelItem = menu->addAction(QString::fromUtf8("발신 취소"));
            FCancelItem->setObjectName(QStringLiteral("NMain_SendBoxCancel"));
            connect(FCancelItem, &QAction::triggered, this, &TMessageBoxTab::NMain_SendBoxCancelClick);
        }
        FMenus[size_t(i)] = menu;
    }
}

// Gives null for a kind outside 0 to 4, which also keeps the index inside FMenus; callers must
// check for it.
QMenu *TMessageBoxTab::PopupMenu() const
{
    return FKind >= 0 && FKind < 5 ? FMenus[size_t(FKind)] : nullptr;
}

// One note that is not yet cancelled is enough: with three selected and two of them cancelled the
// answer is still true. An empty selection gives false.
bool TMessageBoxTab::CanCancelSend() const
{
    for (int row : SelectedRows(PageNotes)) {
        const TMsgHistory *note = FModels[PageNotes]->Note(row);
        if (note && !MsgBoxRows::IsCancelled(*note))
            return true;
    }
    return false;
}

// Fits the cancel item to the current selection, so it has to run each time before the menu is
// shown. BuildMenus must have run first, since both pointers are used unchecked.
void TMessageBoxTab::Pmu_MainBoxSendMsgPopup()
{
    const bool can = CanCancelSend();
    FCancelSeparator->setVisible(can);
    FCancelItem->setVisible(can);
    FCancelItem->setEnabled(can);
}

// Starts a new note to the other side of the selected entry. Who that is depends on FKind; when
// the row look-up gives no record, nothing opens.
void TMessageBoxTab::NMain_SendBoxSendMsgClick()
{
    QWidget *opened = nullptr;
    switch (FKind) {
    case KindRecvMsg:
    case KindSendMsg: {
        // A received note is answered to its one sender, while a sent note may have had several
        // receivers and so takes the opener for id lists.
        const TMsgHistory *note = FModels[PageNotes]->Note(SingleSelectedRow(PageNotes));
        if (note)
            opened = FKind == KindRecvMsg ? FHost.SendMsgToUserId(note->SenderID, note->SenderName)
                                          : FHost.SendMsgToUserIds(note->RecvID, note->RecvName);
        break;
    }
    case KindDialog:
        // A dialog's SenderID goes to the opener for id lists, unlike that of a received note or
        // file.
        if (const TDialogHistory *dialog = FModels[PageDialogs]->Dialog(SingleSelectedRow(PageDialogs)))
            opened = FHost.SendMsgToUserIds(dialog->SenderID, dialog->SenderName);
        break;
    case KindRecvFile:
    case KindSendFile:
        if (const TFileHistory *file = FModels[PageFiles]->File(SingleSelectedRow(PageFiles)))
            opened = FKind == KindRecvFile ? FHost.SendMsgToUserId(file->SenderID, file->SenderName)
                                           : FHost.SendMsgToUserId(file->RecvID, file->RecvName);
        break;
    }
    Q_UNUSED(opened);
}

void TMessageBoxTab::MImg_MsgBox_DeleteSelectedClick()
{
    // The range check protects the FLists and FModels indexes used from here on, and an empty
    // selection ends before any question is asked.
    if (FPage < 0 || FPage > 3 || SelectedRows(FPage).isEmpty())
        return;
    if (!FHost.AskQuestion(DeleteQuestion))
        return;
    // After a refused follow-up question the selection is kept, so the user still sees which rows
    // are left.
    if (DeleteSelected())
        FLists[size_t(FPage)]->clearSelection();
}

// Deletes the selected rows of the current page from the store and then from the list. False means
// the user refused a follow-up question: the run stops there, but rows handled before it stay
// deleted.
bool TMessageBoxTab::DeleteSelected()
{
    HistoryServices *history = FHost.History();
    if (!history)
        return true;
    TMsgBoxListModel *model = FModels[size_t(FPage)];
    QList<int> rows = SelectedRows(FPage);
    // Goes from the last row to the first, because a removal moves up everything below it. With
    // rows 2 and 5, removing 5 leaves 2 in place; removing 2 first would turn 5 into 4. This needs
    // SelectedRows to give the rows in ascending order.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const int row = *it;
        int result = 0;
        if (const TMsgHistory *note = model->Note(row)) {
            const QString sender = QString::fromLatin1(note->SenderID), unique = QString::fromLatin1(note->UniqueCode),
                          session = QString::fromLatin1(note->SessionCode);
            // Both store methods take the same arguments, so one pointer serves the first try and
            // the repeats after a question.
            const auto remove =
                note->Kind == "1" ? &HistoryServices::DeleteInSendMsg : &HistoryServices::DeleteInRecvMsg;
            bool allowProtected = false;
            // The unique code stands before the session code here, the other way round than in
            // ViewInRecvMSG. All three are QStrings, so the compiler would not notice a swap.
            result = (history->*remove)(sender, unique, session, false, false);
            // The first try allows nothing special. An answer of -1 leads to the question about
            // protected notes, and a yes repeats the call with the first flag set.
            if (result == -1) {
                if (!FHost.AskQuestion(ProtectedNoteQuestion))
                    return false;
                allowProtected = true;
                result = (history->*remove)(sender, unique, session, true, false);
            }
            // Checked after the repeat as well, since a note can be both protected and important:
            // the calls then go (false, false), (true, false), (true, true). allowProtected
            // carries the first consent into the last call.
            if (result == -2) {
                if (!FHost.AskQuestion(ImportantNoteQuestion))
                    return false;
                result = (history->*remove)(sender, unique, session, allowProtected, true);
            }
            // Windows of the note are closed only once the store has deleted it, and before the
            // row is removed below, as the keys are still read from that row.
            if (result == 1)
                FHost.CloseNoteWindows(note->SenderID, note->SessionCode, note->UniqueCode);
        } else if (const TDialogHistory *dialog = model->Dialog(row)) {
            const QString session = QString::fromLatin1(dialog->SessionCode);
            // Dialogs have a single guard, so one question and one repeat are enough;
            // notifications work the same way.
            result = history->DeleteInDialog(session, false);
            if (result == -1) {
                if (!FHost.AskQuestion(ProtectedDialogQuestion))
                    return false;
                result = history->DeleteInDialog(session, true);
            }
        } else if (const TFileHistory *file = model->File(row)) {
            const QString session = QString::fromLatin1(file->SessionCode);
            // The file deletions answer only yes or no, which is turned into the 1 or 0 tested
            // below; files have no follow-up question.
            result =
                (file->Kind == "1" ? history->DeleteInSendFile(session) : history->DeleteInRecvFile(session)) ? 1 : 0;
        } else if (const TNotifyHistory *notify = model->Notify(row)) {
            result = history->DeleteInNotify(notify->Code, notify->NotifyType, false);
            if (result == -1) {
                if (!FHost.AskQuestion(ProtectedNotifyQuestion))
                    return false;
                result = history->DeleteInNotify(notify->Code, notify->NotifyType, true);
            }
        }
        // The row goes only when the store answered 1. After any other answer it stays, and the
        // loop moves on to the next one.
        if (result == 1)
            model->RemoveRowAt(row);
    }
    return true;
}

void TMessageBoxTab::Mui_SelectAllClick()
{
    // Any page other than notes and dialogs maps to PageFiles, so the comparison below fails for
    // the notification page.
    const int page = FPage == PageNotes ? PageNotes : FPage == PageDialogs ? PageDialogs : PageFiles;
    if (page != FPage)
        return; // the notification list has no menu
    // Deletion works on the selection, so selecting everything first turns it into deleting all,
    // with the same questions.
    FLists[size_t(page)]->selectAll();
    MImg_MsgBox_DeleteSelectedClick();
    // Clears the selection even when the user said no, so that a list selected only for this
    // command does not stay marked.
    FLists[size_t(page)]->clearSelection();
}

// Asks the servers to cancel the selected sent notes. The rows and the store are left as they are
// here; MarkSendMsgCancelled changes them for a session code.
void TMessageBoxTab::NMain_SendBoxCancelClick()
{
    const QList<int> rows = SelectedRows(PageNotes);
    if (rows.isEmpty())
        return;
    if (!FHost.AskQuestion(rows.size() == 1 ? CancelOneQuestion : CancelManyQuestion))
        return;
    HistoryServices *history = FHost.History();
    if (!history)
        return;
    QByteArrayList entries;
    for (int row : rows) {
        const TMsgHistory *note = FModels[PageNotes]->Note(row);
        if (!note)
            continue;
        QString ids;
        // The receivers are read from the store, not from the row, and the unique code comes first
        // in this call.
        history->GetUserIdsFromSendMsg(QString::fromLatin1(note->UniqueCode), QString::fromLatin1(note->SessionCode),
                                       ids);
        // Each entry is the session code, '|' and the receivers' ids; entries are joined by '/',
        // so two notes give "S1|ids1/S2|ids2" in a single request.
        entries << note->SessionCode + '|' + ids.toUtf8();
    }
    if (!entries.isEmpty())
        FHost.SendMCC(entries.join('/'));
}

// --- Cancellations and list updates ---

int TMessageBoxTab::FindNoteRow(const QByteArray &kind, const QByteArray &senderId, const QByteArray &uniqueCode,
                                const QByteArray &sessionCode) const
{
    // With the page hidden or another list showing, the answer is -1. That lets the update methods
    // below be called at any time, without their callers knowing what is on screen.
    if (!FHost.MsgBoxPageShown() || FPage != PageNotes)
        return -1;
    TMsgBoxListModel *model = FModels[PageNotes];
    for (int row = 0; row < model->rowCount(); ++row) {
        const TMsgHistory *note = model->Note(row);
        // All four values must agree, since a session code alone may come again for another
        // sender.
        if (note && note->Kind == kind && note->SenderID == senderId && note->UniqueCode == uniqueCode &&
            note->SessionCode == sessionCode)
            return row;
    }
    return -1;
}

// Records the cancellation of a sent note. The store comes first: unless it answers 1, neither
// this list nor the message-box window is changed.
void TMessageBoxTab::MarkSendMsgCancelled(const QByteArray &sessionCode)
{
    HistoryServices *history = FHost.History();
    if (!history || history->CancelInSendMsg(QString::fromLatin1(sessionCode), true) != 1)
        return;
    // The note page also serves received notes, so FKind is checked too before rows are compared
    // by session code alone.
    if (FHost.MsgBoxPageShown() && FPage == PageNotes && FKind == KindSendMsg) {
        TMsgBoxListModel *model = FModels[PageNotes];
        for (int row = 0; row < model->rowCount(); ++row) {
            TMsgHistory *note = model->Note(row);
            if (note && note->SessionCode == sessionCode) {
                note->FuncOption = HistoryText::SetCancelFuncOption(QString::fromLatin1(note->FuncOption)).toLatin1();
                model->RowChanged(row);
                break;
            }
        }
    }
    // Told whatever this page shows, because the message-box window has its own list.
    FHost.MessageBoxMarkSendCancel(sessionCode);
}

// Carries out a cancellation by the sender of a received note. The order matters: the struck note
// is identified while still unread, then the store is changed, and only after its answer of 1 are
// the server, the unread count, the windows and the lists brought up to date.
void TMessageBoxTab::MarkRecvMsgCancelled(const QByteArray &sessionCode)
{
    HistoryServices *history = FHost.History();
    if (!history)
        return;
    // Taken before the cancel, which marks the notes it strikes read.
    const QByteArray struck = StruckKey(*history, sessionCode);
    if (history->CancelInRecvMsg(QString::fromLatin1(sessionCode), true) != 1)
        return;
    FHost.SendMCN(sessionCode);
    // Recounted after the store has changed, so that the struck note no longer counts as unread.
    FHost.CheckNewMsg();
    // Uses the key completed by StruckKey, so that a window showing another sender's note of the
    // same code can be told apart.
    FHost.CloseRecvNoteBySession(struck);
    if (FHost.MsgBoxPageShown() && FPage == PageNotes && FKind == KindRecvMsg) {
        TMsgBoxListModel *model = FModels[PageNotes];
        for (int row = 0; row < model->rowCount(); ++row) {
            TMsgHistory *note = model->Note(row);
            // The key may name its sender: another sender's note of the same code stays.
            if (note && HistoryText::NoteKeyNames(sessionCode, note->SenderID, note->SessionCode) && note->UnRead) {
                // A cancelled note also stops being unread, in step with what the store did. Only
                // the first matching row is changed.
                note->UnRead = false;
                note->FuncOption = HistoryText::SetCancelFuncOption(QString::fromLatin1(note->FuncOption)).toLatin1();
                model->RowChanged(row);
                break;
            }
        }
    }
    FHost.MessageBoxMarkRecvCancel(sessionCode);
}

void TMessageBoxTab::MsgBox_DeleteRecvMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                                          const QByteArray &sessionCode)
{
    // FindNoteRow may give -1, which is passed on unchecked; RemoveRowAt has to take that as no
    // row. Only the list changes here, not the store.
    FModels[PageNotes]->RemoveRowAt(FindNoteRow("2", senderId, uniqueCode, sessionCode));
}

void TMessageBoxTab::MsgBox_DeleteSendMsg(const QByteArray &senderId, const QByteArray &uniqueCode,
                                          const QByteArray &sessionCode)
{
    // The same removal for a sent note, picked by kind "1".
    FModels[PageNotes]->RemoveRowAt(FindNoteRow("1", senderId, uniqueCode, sessionCode));
}

namespace {
// Applies a change to one note of the list and then has the row redrawn through RowChanged. A row
// without a note, such as the -1 of a failed search, is meant to end at the null test. The store
// is not written.
template<class F> void UpdateNote(TMsgBoxListModel *model, int row, F &&change)
{
    if (TMsgHistory *note = model->Note(row)) {
        change(*note);
        model->RowChanged(row);
    }
}
} // namespace

void TMessageBoxTab::MsgBox_SetRecvMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                              const QByteArray &sessionCode, bool value)
{
    // The lambda runs before UpdateNote returns, so it needs no more than its own copy of value.
    UpdateNote(FModels[PageNotes], FindNoteRow("2", senderId, uniqueCode, sessionCode),
               [value](TMsgHistory &n) { n.Protect = value; });
}

void TMessageBoxTab::MsgBox_SetSendMsgProtect(const QByteArray &senderId, const QByteArray &uniqueCode,
                                              const QByteArray &sessionCode, bool value)
{
    // Kind "1" keeps a received note with the same keys from being changed instead.
    UpdateNote(FModels[PageNotes], FindNoteRow("1", senderId, uniqueCode, sessionCode),
               [value](TMsgHistory &n) { n.Protect = value; });
}

void TMessageBoxTab::MsgBox_SetRecvMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                                const QByteArray &sessionCode, bool value)
{
    UpdateNote(FModels[PageNotes], FindNoteRow("2", senderId, uniqueCode, sessionCode),
               [value](TMsgHistory &n) { n.Important = value; });
}

void TMessageBoxTab::MsgBox_SetSendMsgImportant(const QByteArray &senderId, const QByteArray &uniqueCode,
                                                const QByteArray &sessionCode, bool value)
{
    UpdateNote(FModels[PageNotes], FindNoteRow("1", senderId, uniqueCode, sessionCode),
               [value](TMsgHistory &n) { n.Important = value; });
}

void TMessageBoxTab::MsgBox_SetRecvMsgRead(const QByteArray &senderId, const QByteArray &uniqueCode,
                                           const QByteArray &sessionCode)
{
    // Sent and received notes share one page, so the search is skipped while sent notes are
    // listed.
    if (FKind != KindRecvMsg)
        return;
    UpdateNote(FModels[PageNotes], FindNoteRow("2", senderId, uniqueCode, sessionCode),
               [](TMsgHistory &n) { n.UnRead = false; });
}

void TMessageBoxTab::MsgBox_SetDialogProtect(const QByteArray &sessionCode, bool value)
{
    // Dialogs do not go through FindNoteRow, so the test that this page is showing is repeated
    // here.
    if (!FHost.MsgBoxPageShown() || FPage != PageDialogs)
        return;
    TMsgBoxListModel *model = FModels[PageDialogs];
    for (int row = 0; row < model->rowCount(); ++row) {
        TDialogHistory *dialog = model->Dialog(row);
        // The session code alone identifies a dialog; the first match ends the search.
        if (dialog && dialog->SessionCode == sessionCode) {
            dialog->Protect = value;
            model->RowChanged(row);
            return;
        }
    }
}

void TMessageBoxTab::MsgBox_SetNotifyRead(const QString &code, const QString &notifyType)
{
    if (!FHost.MsgBoxPageShown() || FPage != PageNotify || FKind != KindNotify)
        return;
    TMsgBoxListModel *model = FModels[PageNotify];
    for (int row = 0; row < model->rowCount(); ++row) {
        TNotifyHistory *notify = model->Notify(row);
        // Code and type are compared together, as they are when the store marks a notification
        // read.
        if (notify && notify->Code == code && notify->NotifyType == notifyType) {
            notify->UnRead = false;
            model->RowChanged(row);
            return;
        }
    }
}

void TMessageBoxTab::RefreshNotifyList()
{
    // Reloads by running the page's own click handler, and only while the notifications are on
    // screen.
    if (FHost.MsgBoxPageShown() && FPage == PageNotify && FKind == KindNotify)
        MImg_MSGbox_NotifyClick();
}
