// Answers to a stored note from the message box: reply, forward, send again, the note list's
// double-click (a sent note into a composer again, a received one into its own window) and
// adding the sender of a received note to a group.
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/MButtonImage.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "history/HistoryServices.h"
#include "history/MessageBoxServices.h"
#include "history/NoteListModel.h"
#include "history/StoredNote.h"
#include "history/uHistoryFrm.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

namespace {

QString Local(const QByteArray &text)
{
    return Cp949::toUnicode(text);
}

// Both ends count, so 101 and 107 are note boxes while 100 and 108 are not. Reply and forward are
// refused outside this range.
bool IsNoteBox(int box)
{
    return box >= 101 && box <= 107;
}

// The stored frame read and deciphered; false when it is empty or has no blank line after its
// header.
bool ReadStored(const QByteArray &packet, std::unique_ptr<TMsgPacketRecv> &note)
{
    if (packet.isEmpty())
        return false;
    note = std::make_unique<TMsgPacketRecv>(packet, true);
    return !note->Frame.isEmpty() && note->Packet.Text.contains("\r\n\r\n");
}

} // namespace

// The selection model does not promise its rows in list order, so the smallest row number is
// searched for: with rows 7, 3 and 5 selected the result is 3. With nothing selected the result is
// -1, which callers test as row < 0.
int TFrm_History::SelectedNoteRow() const
{
    const QModelIndexList rows = LV_List_MSG->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex &index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    // A row beyond the model's count is answered as no selection, so callers may pass the result
    // to FNoteModel->At once they have ruled out a negative value.
    return first < FNoteModel->Count() ? first : -1;
}

// True means that the user has been told and the caller must stop. The name of the refused action
// takes the place of %1 in the message.
bool TFrm_History::RefuseLegacy(const TMsgHistory &note, const QString &what)
{
    if (!StoredNote::IsLegacySender(note.SenderID))
        return false;
    FServices->ShowInformation(QStringLiteral("이 메시지는 이전 포맷인 관계로 %1 기능을 지원하지 않습니다.").arg(what));
    return true;
}

void TFrm_History::MImg_ReplyClick()
{
    // The addressee comes from the selected list row, while the quoted content comes from FSelNote
    // and the preview's labels. The two must therefore describe the same note when this runs.
    const int row = SelectedNoteRow();
    if (!IsNoteBox(FBoxCode) || row < 0)
        return;
    const TMsgHistory &note = FNoteModel->At(row);
    // The legacy test stands first, so a legacy note gets its explanation whatever its Kind; a
    // note of another Kind is then passed over silently.
    if (RefuseLegacy(note, QStringLiteral("답장")) || note.Kind != "2")
        return;
    QWidget *composer = FServices->SendMsgToUserId(Local(note.SenderID), Local(note.SenderName));
    if (!composer)
        return;
    const TOriginalMsgTexts texts{Lbl_Title_RecvMSG->text(),    Lbl_Sender_RecvMSG->text(),
                                  Lbl_Recv_RecvMSG->text(),     Lbl_RefRecv_RecvMSG->text(),
                                  Lbl_SendDate_RecvMSG->text(), Lbl_RecvDate_RecvMSG->text()};
    FServices->LoadOriginalMsg(composer, FSelNote.Packet, FSelNote.Header, FSelNote.BodyText, TOriginalMsgMode::Reply,
                               texts);
}

void TFrm_History::MImg_TransperClick()
{
    const int row = SelectedNoteRow();
    if (!IsNoteBox(FBoxCode) || row < 0)
        return;
    const TMsgHistory &note = FNoteModel->At(row);
    if (RefuseLegacy(note, QStringLiteral("전달")) || note.Kind != "2")
        return;
    // The buddies may be confirmed after this window is gone. The guarded pointer is null by then
    // and the callback does nothing.
    QPointer<TFrm_History> self(this);
    FServices->SelectBuddies(this, QStringLiteral("쪽지 전달"), 5000, [self](const TArrBuddyInfo &buddies) {
        if (self)
            self->OnForwardSelect(buddies);
    });
}

// Finishes the forward once the recipients are chosen. FSelNote is read at that moment, not when
// the button was clicked. The result is null when no composer was opened.
QWidget *TFrm_History::OnForwardSelect(const TArrBuddyInfo &Buddies)
{
    QWidget *composer = FServices->OpenSendMsgWindow(Buddies);
    if (composer)
        FServices->LoadOriginalMsg(composer, FSelNote.Packet, FSelNote.Header, FSelNote.BodyText,
                                   TOriginalMsgMode::Forward, {});
    return composer;
}

void TFrm_History::MImg_RetryClick()
{
    const int row = SelectedNoteRow();
    if ((FBoxCode != 101 && FBoxCode != 103) || row < 0)
        return;
    // A copy rather than a reference into the model, so the note stays the same while windows
    // open, even if the list is reloaded meanwhile.
    const TMsgHistory note = FNoteModel->At(row);
    if (RefuseLegacy(note, QStringLiteral("재전송")) || note.Kind != "1")
        return;
    ResendNote(note);
}

// Acts on exactly one selected row. Kind "1" goes back into a composer through ResendNote, and
// other kinds open as received notes.
void TFrm_History::LV_List_MSGDblClick()
{
    if (LV_List_MSG->selectionModel()->selectedRows().size() != 1)
        return;
    const int row = SelectedNoteRow();
    if (row < 0)
        return;
    const TMsgHistory note = FNoteModel->At(row);
    if (RefuseLegacy(note, QStringLiteral("더블클릭")))
        return;
    if (note.Kind == "1")
        ResendNote(note);
    else
        OpenReceivedNote(note);
}

// Turns two parallel, space-separated lists of encoded ids and names into buddies. Entry i of one
// list belongs to entry i of the other; entries are decoded, read as UTF-8 and converted to code
// page 949, the form in which FindBuddy is given the id.
TArrBuddyInfo TFrm_History::BuddiesOf(const QByteArray &ids, const QByteArray &names) const
{
    TArrBuddyInfo buddies;
    QByteArrayList idList, nameList;
    SplitToList(ids, " ", idList);
    SplitToList(names, " ", nameList);
    // With unequal counts, such as three ids and two names, pairing by position would put names on
    // the wrong people, so the result is empty.
    if (idList.size() != nameList.size())
        return buddies;
    for (int i = 0; i < idList.size(); ++i) {
        const QByteArray id = Cp949::fromUnicode(QString::fromUtf8(DecodeDOP(idList[i])));
        const QByteArray name = Cp949::fromUnicode(QString::fromUtf8(DecodeDOP(nameList[i])));
        if (id.isEmpty())
            continue;
        // Someone already in the buddy list is taken over with the data held there, and the name
        // stored in the note is ignored. The code after this block runs for unknown ids.
        if (const TBuddyInfo *known = FBuddyList->FindBuddy(id, "-1", KindSet({1, 2, 3}))) {
            buddies.push_back(*known);
            continue;
        }
        // For an unknown id the organisation part is split off and its display name and order are
        // asked from the services, so that the buddy can be built without a list entry.
        QByteArray org, rest;
        SplitIDPrefix(id, org, rest);
        QString orgName, orgOrder;
        FServices->GetTopClassInfo(Local(org), orgName, orgOrder);
        TBuddyInfo buddy;
        TBuddyInfoList::MakeBuddyInfo(org, Cp949::fromUnicode(orgName), Cp949::fromUnicode(orgOrder), StripIDPrefix(id),
                                      id, name, QByteArray(), QByteArray(), buddy);
        buddy.SetNickNameToName();
        buddy.SetStatusCode("ONL");
        buddy.SetRelationState(quint8(3));
        buddies.push_back(buddy);
    }
    return buddies;
}

// Rebuilds a composer from the stored frame of a sent note. The lookup goes by session and unique
// code under the user's own id; a frame that is missing or unreadable ends the method without a
// message.
void TFrm_History::ResendNote(const TMsgHistory &note)
{
    QByteArray packet;
    FStore.ViewInSendMSG(FUser.UserID, Local(note.SessionCode), Local(note.UniqueCode), packet);
    std::unique_ptr<TMsgPacketRecv> stored;
    if (!ReadStored(packet, stored))
        return;
    // These references point into the frame owned by stored, which must outlive the calls below.
    const TMsgHeader &h = stored->Header;
    const TArrBuddyInfo recipients = BuddiesOf(h.RecvID, h.RecvName);
    const TArrBuddyInfo copies = BuddiesOf(h.RefRecvID, h.RefRecvName);
    const TArrBuddyInfo hidden = BuddiesOf(h.HrefRecvID, h.HrefRecvName);
    QWidget *composer = FServices->OpenSendMsgWindow(recipients);
    if (!composer)
        return;
    FServices->LoadOriginalMsg(composer, stored->Packet, h, stored->BodyText, TOriginalMsgMode::Resend, {});
    // The composer was opened with the main recipients alone; the copy and hidden ones are handed
    // over separately, so that they keep their roles.
    FServices->AddCopyRecipients(composer, copies, hidden);
}

void TFrm_History::OpenReceivedNote(const TMsgHistory &note)
{
    // A cancelled note is refused before the store is read, so its content is not loaded.
    if (NoteListModel::IsCancelled(note)) {
        FServices->ShowInformation(QStringLiteral("발신 취소된 메세지입니다."));
        return;
    }
    QByteArray packet;
    FStore.ViewInRecvMSG(Local(note.SenderID), Local(note.SessionCode), Local(note.UniqueCode), packet);
    std::unique_ptr<TMsgPacketRecv> stored;
    if (!ReadStored(packet, stored))
        return;
    const TMsgPacket &p = stored->Packet;
    // True ends the method here, so the stored frame is not opened on top of it. The key comes
    // from the deciphered packet, not from the list row.
    if (FServices->ShowRecvMsgByKey(Local(p.SenderID), Local(p.SessionCode), Local(p.UniqueCode)))
        return;
    // Stays an invalid date when the text of the row cannot be parsed; the note is opened all the
    // same.
    QDateTime received;
    try {
        received = TCommonClass::TextToDateTime(Local(note.Date));
    } catch (const std::exception &) {
    }
    // Protect and Important come from the list row, not from the stored frame.
    FServices->OpenStoredRecvMsg(*stored, received, note.Protect, note.Important);
}

// --- Adding the sender to a group ---

void TFrm_History::MImg_RegistClick()
{
    // The point (0, height) is the button's lower left corner, so the menu drops down directly
    // beneath it.
    Pmu_Regist->popup(MImg_Regist->mapToGlobal(QPoint(0, MImg_Regist->height())));
}

void TFrm_History::Mui_AddInGroupClick()
{
    // The entries are rebuilt for the present sender; without clearing, those of the previous call
    // would remain in the menu.
    Mui_AddInGroup->clear();
    QPointer<TFrm_History> self(this);
    FServices->BuildGroupSubMenu(Mui_AddInGroup, Local(FSelNote.Packet.SenderID), [self](const QString &groupId) {
        if (self)
            self->OnAddToGroupSelect(groupId);
    });
}

void TFrm_History::OnAddToGroupSelect(const QString &GroupId)
{
    // The sender is read again at the moment of choice. An empty sender, an administrator id or an
    // empty group sends nothing.
    const QByteArray sender = FSelNote.Packet.SenderID;
    if (sender.isEmpty() || IsAdminID(sender) || GroupId.isEmpty())
        return;
    FServices->SendBAD(Local(sender), GroupId, QStringLiteral("1"));
}

void TFrm_History::Mui_AddInNewGroupClick()
{
    const QByteArray sender = FSelNote.Packet.SenderID;
    if (sender.isEmpty() || IsAdminID(sender))
        return;
    // Id and kind are the two values set here; the group form receives this buddy as its single
    // entry.
    TBuddyInfo buddy;
    buddy.SetUID(sender);
    buddy.SetKind(quint8(1));
    FServices->ShowAddGroupForm(this, {buddy});
}
