// The message box's actions on the selected rows: write a note or start a chat with their
// people, delete, protect, important, reservation cancel, send cancel, the member lists, the
// dialog viewer, and the list updates other windows ask for.
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/DialogFileModels.h"
#include "history/HistoryServices.h"
#include "history/HistoryText.h"
#include "history/MessageBoxServices.h"
#include "history/NoteListModel.h"
#include "history/StoredNote.h"
#include "history/uDialogViewer.h"
#include "history/uHistoryFrm.h"
#include "protocol/BasePacketBase.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTreeView>
#include <algorithm>
#include <optional>

namespace {

// The records keep their text as CP949 bytes, while the store and the services take QString, so
// fields pass through here on their way out.
QString Local(const QByteArray &text)
{
    return Cp949::toUnicode(text);
}

bool IsNoteBox(int box)
{
    return box >= 101 && box <= 107;
}

// Tells ids of the older format, which carry no dot: "kim" has no prefix, "1.kim" has one. The
// whole field is searched, so in a list of several ids one dot is enough; an empty field counts as
// having none.
bool HasNoPrefix(const QByteArray &id)
{
    return !id.contains('.');
}

const QString MoreThanOne = QStringLiteral("선택된 항목이 하나 이상입니다. ");

} // namespace

// The ascending order is relied on: rows.first() is the topmost selected row, and the deleting
// loops walk the list from its end. With rows 2, 5, 8 the removal of 8 leaves 2 and 5 at their
// numbers; from the front, removing 2 would shift the others. No selection model gives an empty
// list.
QList<int> TFrm_History::SelectedRows(QTreeView *list) const
{
    QList<int> rows;
    if (list->selectionModel())
        for (const QModelIndex &index : list->selectionModel()->selectedRows())
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// --- Write a note, start a chat ---

std::optional<TFrm_History::TRowPeople> TFrm_History::SelectedRowPeople() const
{
    if (IsNoteBox(FBoxCode)) {
        const int row = SelectedNoteRow();
        if (row < 0)
            return std::nullopt;
        const TMsgHistory &note = FNoteModel->At(row);
        // A legacy sender gives no people, so the write and chat buttons then do nothing.
        if (StoredNote::IsLegacySender(note.SenderID))
            return std::nullopt;
        // A sent note is answered to its receivers, who may be several, so Many is set; a received
        // one goes to its sender alone.
        if (note.Kind == "1")
            return TRowPeople{Local(note.RecvID), Local(note.RecvName), true};
        return TRowPeople{Local(note.SenderID), Local(note.SenderName), false};
    }
    if (FBoxCode == 201) {
        const QList<int> rows = SelectedRows(LV_List_Dialog);
        if (rows.isEmpty())
            return std::nullopt;
        const TDialogHistory &dialog = FDialogModel->At(rows.first());
        if (HasNoPrefix(dialog.SenderID))
            return std::nullopt;
        // A dialog keeps its participants in SenderID and SenderName, hence Many.
        return TRowPeople{Local(dialog.SenderID), Local(dialog.SenderName), true};
    }
    if (FBoxCode == 301 || FBoxCode == 302) {
        const QList<int> rows = SelectedRows(LV_List_File);
        if (rows.isEmpty())
            return std::nullopt;
        const TFileHistory &file = FFileModel->At(rows.first());
        if (HasNoPrefix(file.SenderID))
            return std::nullopt;
        if (FBoxCode == 301)
            return TRowPeople{Local(file.SenderID), Local(file.SenderName), false};
        return TRowPeople{Local(file.RecvID), Local(file.RecvName), false};
    }
    // The notification box has no people to write to, and both callers return quietly on the empty
    // value.
    return std::nullopt;
}

void TFrm_History::MImg_SendMsgClick()
{
    const std::optional<TRowPeople> people = SelectedRowPeople();
    if (!people)
        return;
    // Many chooses the service that takes a whole list of ids; the chat button makes the same
    // choice.
    if (people->Many)
        FServices->SendMsgToUserIds(people->Ids, people->Names);
    else
        FServices->SendMsgToUserId(people->Ids, people->Names);
}

void TFrm_History::MImg_DialogClick()
{
    const std::optional<TRowPeople> people = SelectedRowPeople();
    if (!people)
        return;
    if (people->Many)
        FServices->OpenDialogToUserIds(people->Ids);
    else
        FServices->OpenDialogToUserId(people->Ids, people->Names);
}

// --- Delete ---

void TFrm_History::MImg_DeleteClick()
{
    const int page = PC_Top->currentIndex();
    // PC_Top's page number indexes this list, so its order must follow the pages. DeleteOthers
    // relies on the same numbers: 1 dialogs, 2 files, otherwise notifications.
    const QList<QTreeView *> lists{LV_List_MSG, LV_List_Dialog, LV_List_File, LV_List_Notify};
    const QList<int> rows = SelectedRows(lists[page]);
    if (rows.isEmpty())
        return;
    if (!FServices->AskQuestion(rows.size() == 1 ? QStringLiteral("삭제하시겠습니까?")
                                                 : MoreThanOne + QStringLiteral("모두 삭제하시겠습니까?")))
        return;
    if (page == 0)
        DeleteNotes(rows);
    else
        DeleteOthers(page, rows);
    // Rows whose deletion was refused are still in the list and would stay selected.
    lists[page]->clearSelection();
}

// Deletes from the last row up, inside one transaction that is interrupted for questions. The
// store answers 1 for deleted, -1 for a protected and -2 for an important note. An answer holds
// for the rest of the selection, so at most two questions are asked however many notes are chosen.
void TFrm_History::DeleteNotes(const QList<int> &rows)
{
    ClearMsgView();
    FLastMsgItem = 0;
    // A question is never asked inside a transaction: a note arriving meanwhile is stored whole.
    enum Answer { NotAsked, Yes, No };
    Answer protectedAnswer = NotAsked, importantAnswer = NotAsked;
    auto ask = [this](const QString &text) {
        // The deletions made so far are committed before the question, so a No does not bring them
        // back; it only spares the notes it is about.
        FStore.CommitTrans();
        const bool yes = FServices->AskQuestion(text);
        FStore.BeginTrans();
        return yes ? Yes : No;
    };
    FStore.BeginTrans();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const TMsgHistory note = FNoteModel->At(*it);
        const bool sent = note.Kind == "1";
        const QString sender = Local(note.SenderID), unique = Local(note.UniqueCode), session = Local(note.SessionCode);
        // The answers are captured by reference and read at each call, so repeating the same call
        // after a Yes passes the new permission.
        auto remove = [&] {
            return sent
                       ? FStore.DeleteInSendMsg(sender, unique, session, protectedAnswer == Yes, importantAnswer == Yes)
                       : FStore.DeleteInRecvMsg(sender, unique, session, protectedAnswer == Yes,
                                                importantAnswer == Yes);
        };
        int result = remove();
        // Asked for the first protected note only. After a No, later ones return -1 again and are
        // skipped without a question; after a Yes the first call already carries the permission.
        if (result == -1 && protectedAnswer == NotAsked) {
            protectedAnswer = ask(QStringLiteral("보호된 쪽지가 있습니다. 보호된 쪽지도 삭제하시겠습니까?"));
            if (protectedAnswer == Yes)
                result = remove();
        }
        // Tests the result of the repeated call too, so this is not an else: a note may give -1,
        // then after a Yes -2, and after a second Yes 1.
        if (result == -2 && importantAnswer == NotAsked) {
            importantAnswer = ask(QStringLiteral("중요 쪽지가 있습니다. 중요 쪽지도 삭제하시겠습니까?"));
            if (importantAnswer == Yes)
                result = remove();
        }
        // The note window and the lists are touched only once the store has really deleted the
        // note; otherwise the row stays.
        if (result != 1)
            continue;
        FServices->CloseNoteWindow(sent, sender, session, unique);
        FServices->MsgBox_DeleteMsg(sent, sender, unique, session);
        FNoteModel->RemoveRecord(*it);
    }
    FStore.CommitTrans();
}

void TFrm_History::DeleteOthers(int page, const QList<int> &rows)
{
    if (page == 1)
        ClearDialogView();
    else if (page == 2)
        ClearFileView();
    else
        ClearNotifyView();
    // Forgotten before rows go, since the remembered rows may be among them.
    FLastDialogItem = FLastFileItem = FLastNotifyItem = 0;
    enum Answer { NotAsked, Yes, No };
    // Only dialogs are asked about; the files and notifications below are deleted without a
    // question about protection.
    Answer protectedAnswer = NotAsked;
    FStore.BeginTrans();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        int result = 0;
        if (page == 1) {
            const QString session = Local(FDialogModel->At(*it).SessionCode);
            result = FStore.DeleteInDialog(session, protectedAnswer == Yes);
            if (result == -1 && protectedAnswer == NotAsked) {
                // As in DeleteNotes, the transaction is closed while the question is open and a
                // new one begun after it.
                FStore.CommitTrans();
                protectedAnswer =
                    FServices->AskQuestion(QStringLiteral("보호된 대화가 있습니다. 보호된 대화도 삭제하시겠습니까?"))
                        ? Yes
                        : No;
                FStore.BeginTrans();
                if (protectedAnswer == Yes)
                    result = FStore.DeleteInDialog(session, true);
            }
            if (result == 1)
                FDialogModel->RemoveRecord(*it);
        } else if (page == 2) {
            const TFileHistory &file = FFileModel->At(*it);
            const QString session = Local(file.SessionCode);
            // The record's own Kind, not the box code, chooses between the sent and the received
            // files.
            if (file.Kind == "1" ? FStore.DeleteInSendFile(session) : FStore.DeleteInRecvFile(session))
                FFileModel->RemoveRecord(*it);
        } else {
            const TNotifyHistory &notify = FNotifyModel->At(*it);
            // A result other than 1 leaves the notification in the list.
            if (FStore.DeleteInNotify(notify.Code, notify.NotifyType, false) == 1)
                FNotifyModel->RemoveRecord(*it);
        }
    }
    FStore.CommitTrans();
}

// --- Protect, important ---

void TFrm_History::MImg_ProtectClick()
{
    // The range ends at 106, unlike IsNoteBox: in box 107, as in the file and notification boxes,
    // the button does nothing.
    const bool notes = FBoxCode >= 101 && FBoxCode <= 106;
    if (!notes && FBoxCode != 201)
        return;
    const QList<int> rows = SelectedRows(notes ? LV_List_MSG : LV_List_Dialog);
    if (rows.isEmpty())
        return;
    if (rows.size() > 1 &&
        !FServices->AskQuestion(MoreThanOne + QStringLiteral("모두 보호 상태를 반대로 바꾸시겠습니까?")))
        return;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (notes) {
            // A reference into the model: the mark is changed in place and RowChanged then shows
            // it.
            TMsgHistory &note = FNoteModel->At(*it);
            const bool sent = note.Kind == "1";
            const QString sender = Local(note.SenderID), unique = Local(note.UniqueCode),
                          session = Local(note.SessionCode);
            // The store flips the state and returns the new one, 1 for on and 0 for off. Each row
            // is flipped from its own state, so a selection of on, off, on becomes off, on, off.
            const int value = sent ? FStore.ProtectInSendMsg(sender, unique, session)
                                   : FStore.ProtectInRecvMsg(sender, unique, session);
            if (value < 0)
                continue; // refused (a disk that takes no writes): the mark stays as stored
            note.Protect = value == 1;
            // The window and the message box follow the value the store returned, so they never
            // show a mark that was not stored.
            FServices->ProtectNoteWindow(sent, sender, session, unique, note.Protect);
            FServices->MsgBox_SetMsgProtect(sent, sender, unique, session, note.Protect);
            FNoteModel->RowChanged(*it);
        } else {
            TDialogHistory &dialog = FDialogModel->At(*it);
            const int value = FStore.ProtectInDialog(Local(dialog.SessionCode));
            if (value < 0)
                continue;
            dialog.Protect = value == 1;
            FServices->MsgBox_SetDialogProtect(Local(dialog.SessionCode), dialog.Protect);
            FDialogModel->RowChanged(*it);
        }
    }
}

void TFrm_History::MImg_ImportantClick()
{
    // All note boxes are allowed here, 107 included, unlike for protection.
    if (!IsNoteBox(FBoxCode))
        return;
    const QList<int> rows = SelectedRows(LV_List_MSG);
    if (rows.isEmpty())
        return;
    if (rows.size() > 1 &&
        !FServices->AskQuestion(MoreThanOne + QStringLiteral("모두 중요 상태를 반대로 바꾸시겠습니까?")))
        return;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        TMsgHistory &note = FNoteModel->At(*it);
        const bool sent = note.Kind == "1";
        const QString sender = Local(note.SenderID), unique = Local(note.UniqueCode), session = Local(note.SessionCode);
        const int value = sent ? FStore.ImportantInSendMsg(sender, unique, session)
                               : FStore.ImportantInRecvMsg(sender, unique, session);
        // A negative value means the store did not change the mark, so the row and the windows
        // keep the old one.
        if (value < 0)
            continue;
        note.Important = value == 1;
        FServices->ImportantNoteWindow(sent, sender, session, unique, note.Important);
        FServices->MsgBox_SetMsgImportant(sent, sender, unique, session, note.Important);
        FNoteModel->RowChanged(*it);
    }
}

// --- Reservation cancel, send cancel ---

void TFrm_History::SelectRevCancelClick()
{
    if (FBoxCode != 103)
        return;
    const QList<int> rows = SelectedRows(LV_List_MSG);
    if (rows.isEmpty()) {
        FServices->ShowInformation(QStringLiteral("선택된 항목이 없습니다."));
        return;
    }
    // Taken once, so that all rows are judged against the same moment.
    const QDateTime now = FMachine.Now();
    QString keys, sender;
    int count = 0;
    for (int row : rows) {
        const TMsgHistory &note = FNoteModel->At(row);
        // Passes over notes whose reservation is already cancelled, notes whose Reserved holds at
        // most one character, and those whose time has come; a time equal to now counts as come.
        if (note.RevCancel == "Y" || note.Reserved.size() <= 1 || !(note.ReserveTime > now))
            continue;
        keys += Local(note.SessionCode) + QLatin1Char(' ');
        // The command has room for one sender, so the last counted row supplies it.
        sender = Local(note.SenderID);
        ++count;
    }
    if (count == 0) {
        FServices->ShowInformation(QStringLiteral("예약 항목이 없습니다."));
        return;
    }
    // The count of reservations decides the wording, not the selection: five selected rows with
    // one open reservation get the question for one.
    if (!FServices->AskQuestion(count > 1 ? MoreThanOne + QStringLiteral("모두 예약을 취소하시겠습니까?")
                                          : QStringLiteral("예약을 취소하시겠습니까?")))
        return;
    // For sender 1.kim and sessions A and B the text is "1.kim 2 A B " with a space after each
    // session; SendRMC puts "RMC " before it and the line end after it.
    SendRMC(sender + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ') + keys);
    LV_List_MSG->clearSelection();
}

void TFrm_History::SendRMC(const QString &Text)
{
    const QString address = FServices->SendRMS(2, Key);
    // An address of four characters or fewer is taken as no address, and nothing is sent.
    if (address.size() <= 4) {
        FServices->ShowInformation(QStringLiteral("유효한 MS 정보가 존재하지 않습니다."));
        return;
    }
    // Success only means that the command was handed over: no row is marked as cancelled here.
    if (!FServices->SendToMessageServer(address, "RMC " + Text.toUtf8() + "\r\n")) {
        show();
        FServices->PostShowMessage(QStringLiteral("MS 접속 주소가 정확하지 않습니다. 다시 시도해 주세요."));
    }
}

// One selected note that is not yet cancelled is enough; with no selection, or only cancelled
// notes, the answer is false. The row is checked against Count before At reads it.
bool TFrm_History::CanCancelSend() const
{
    for (const QModelIndex &index : LV_List_MSG->selectionModel()->selectedRows())
        if (index.row() < FNoteModel->Count() && HistoryText::GetCancelFuncOption(QString::fromLatin1(
                                                     FNoteModel->At(index.row()).FuncOption)) != QLatin1String("1"))
            return true;
    return false;
}

void TFrm_History::Pm_ListPopup()
{
    Mui_SendCancel->setVisible(FBoxCode == 103);
    // The box is tested first, so the selection is looked through only in the sent box.
    Mui_SendCancel->setEnabled(FBoxCode == 103 && CanCancelSend());
}

void TFrm_History::Mui_SendMsgCancelClick()
{
    const QList<int> rows = SelectedRows(LV_List_MSG);
    if (rows.isEmpty() ||
        !FServices->AskQuestion(rows.size() == 1 ? QStringLiteral("발신 취소하시겠습니까?")
                                                 : MoreThanOne + QStringLiteral("모두 발신 취소하시겠습니까?")))
        return;
    QStringList entries;
    for (int row : rows) {
        const TMsgHistory &note = FNoteModel->At(row);
        // Made anew for each row, so the receivers of one note do not run into the next entry.
        QString ids;
        FStore.GetUserIdsFromSendMsg(Local(note.UniqueCode), Local(note.SessionCode), ids);
        entries << Local(note.SessionCode) + QLatin1Char('|') + ids;
    }
    // Each entry is the session, a bar and the receivers, and entries are parted by slashes:
    // S1|ids/S2|ids.
    FServices->SendMCC(entries.join(QLatin1Char('/')));
}

// --- Member lists, the dialog viewer ---

void TFrm_History::MImg_MemberMoreClick()
{
    const QList<int> rows = SelectedRows(LV_List_Dialog);
    if (rows.isEmpty())
        return;
    const TDialogHistory &dialog = FDialogModel->At(rows.first());
    // The participants of a dialog are kept in its sender fields, so these are what the list
    // shows.
    FServices->ShowBuddyList(this, QStringLiteral("참여자 목록"), Local(dialog.SenderID), Local(dialog.SenderName));
}

void TFrm_History::MImg_RecvIDMoreClick()
{
    const int row = SelectedNoteRow();
    if (row >= 0) {
        const TMsgHistory &note = FNoteModel->At(row);
        // The ids are converted from CP949 by Local, but the result of GetNameList is read as
        // UTF-8.
        FServices->ShowBuddyList(this, QStringLiteral("받는 사람 목록"), Local(note.RecvID),
                                 QString::fromUtf8(TBasePacketBase::GetNameList(note.RecvName, " ")));
    }
}

void TFrm_History::MImg_RefRecvIDMoreClick()
{
    // The row only proves that a note is selected; the people come from FSelNote, the note held
    // for the preview.
    if (SelectedNoteRow() < 0)
        return;
    QStringList ids, names;
    for (const TStoredPerson &person : FSelNote.RefRecv.People) {
        ids << person.Id;
        names << person.Name;
    }
    FServices->ShowBuddyList(this, QStringLiteral("참조 목록"), ids.join(QLatin1Char(' ')),
                             names.join(QLatin1Char(' ')));
}

void TFrm_History::LV_List_DialogDblClick()
{
    const QList<int> rows = SelectedRows(LV_List_Dialog);
    if (rows.isEmpty())
        return;
    const TDialogHistory &dialog = FDialogModel->At(rows.first());
    // Dialogs of the older format cannot be opened in the viewer, so the user is told instead of
    // getting an empty window.
    if (HasNoPrefix(dialog.SenderID)) {
        FServices->ShowInformation(QStringLiteral("이 메시지는 이전 포맷인 관계로 더블클릭 기능을 지원하지 않습니다."));
        return;
    }
    // When this returns true the session is already being shown, and no second viewer is made.
    if (TFrm_DialogViewer::ShowOpenDialogViewer(Local(dialog.SessionCode)))
        return;
    auto *viewer = new TFrm_DialogViewer(this, FStore, FServices);
    // The pointer leads into the model's own record, which lives only as long as the row does.
    viewer->ViewDialog(&dialog);
    viewer->ShowForeground();
}

// --- What other windows ask ---

void TFrm_History::RefreshList()
{
    ShowBox();
}

void TFrm_History::SetRecvMsgImportant(const QString &SenderID, const QString &UniqueCode, const QString &SessionCode,
                                       bool Important)
{
    const int row = FNoteModel->FindReceived(SenderID, UniqueCode, SessionCode);
    if (row < 0)
        return;
    // Unlike MImg_ImportantClick, this neither flips the mark nor asks the store: the value passed
    // in is shown as it is.
    FNoteModel->At(row).Important = Important;
    FNoteModel->RowChanged(row);
}
